# kbconf-usbdev: the emulated keyboard as a USB/IP device for the VM bench, and
# its test, which plays the kernel's side of the connection.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET kbconf_sim_control_socket)
  return()
endif()

kbconf_library(kbconf_usbdev)
target_sources(kbconf_usbdev PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbIpProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbKeyboardModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/KeyReportState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbKeyboardDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbIpLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/VhciPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbKeyboardServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbDevCommands.cpp)
target_include_directories(kbconf_usbdev PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kbconf_usbdev PUBLIC kbconf_sim_control_socket)

add_executable(kbconf-usbdev ${CMAKE_CURRENT_LIST_DIR}/usbdev/main.cpp)
target_link_libraries(kbconf-usbdev PRIVATE kbconf_usbdev)

kbconf_test(NAME test_vm_usbdev
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usbdev/UsbDeviceTest.cpp
  LIBS kbconf_usbdev kbconf_platform_linux
  LABELS vm)
# Its cases run threads (the connection's reader, the control socket) too.
set(_file ${CMAKE_CURRENT_BINARY_DIR}/test_vm_usbdev_labels.cmake)
file(WRITE ${_file} "foreach(t IN LISTS test_vm_usbdev_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"vm;threads\")\nendforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
