if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
kbconf_test(NAME test_platform_linux_fnkeys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinuxFnkeysTest.cpp
  LIBS kbconf_platform_linux kbconf_fnkeys kbconf_platform_sim
  LABELS linux)

kbconf_test(NAME test_platform_termination_signal
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TerminationSignalTest.cpp
  LIBS kbconf_platform_linux
  LABELS linux)
