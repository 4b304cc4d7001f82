# The VM bench's observer and key driver, copied into the guest by
# scripts/vm-test (see tests/vm/VmProbe.cpp).
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
add_executable(kbconf-vmprobe ${CMAKE_CURRENT_LIST_DIR}/VmProbe.cpp)
target_link_libraries(kbconf-vmprobe PRIVATE kbconf_sim_control_socket kbconf_platform_linux)

# Misbehaving clients of kbconf-helper and a hand on the event nodes (LEDs,
# repeat), see tests/vm/VmClient.cpp.
add_executable(kbconf-vmclient ${CMAKE_CURRENT_LIST_DIR}/VmClient.cpp)
target_link_libraries(kbconf-vmclient PRIVATE kbconf_platform_linux Threads::Threads)

# The key-assignment dialog recording from the USB keyboard on the linux
# platform (see tests/vm/VmRecord.cpp).
if(KBCONF_GUI)
  add_executable(kbconf-vmrecord ${CMAKE_CURRENT_LIST_DIR}/VmRecord.cpp)
  target_link_libraries(kbconf-vmrecord PRIVATE kbconf_assigndlg kbconf_platform_linux kbconf_sim_control_socket)
endif()
