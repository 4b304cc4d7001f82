kbconf_test(NAME test_platform_key_router
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyRouterTest.cpp
  LIBS kbconf_platform)
