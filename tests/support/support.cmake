# The tests' shared helpers: one place for the QApplication start-up, the
# screenshot folder and the wait on the event loop. kbconf_test links it into
# every GUI test program.
if(KBCONF_GUI)
  add_library(kbconf_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/TestApp.cpp)
  target_include_directories(kbconf_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(kbconf_test_support PUBLIC Qt6::Widgets PRIVATE Qt6::Test)
  target_compile_definitions(kbconf_test_support PRIVATE KBCONF_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()
