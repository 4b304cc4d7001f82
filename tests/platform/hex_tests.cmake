kbconf_test(NAME test_platform_hex
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HexTest.cpp
  LIBS kbconf_platform)
