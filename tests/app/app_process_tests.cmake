# The kbconf binary itself, started and ended as a session would.
if(KBCONF_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Network)
  kbconf_test(NAME test_app_process LABELS e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppProcessTest.cpp
    LIBS kbconf_app kbconf_test_support Qt6::Network)
  add_dependencies(test_app_process kbconf)
endif()
