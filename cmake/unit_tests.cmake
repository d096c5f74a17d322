# The unit tests of every layer and module, and the host's own rules, in one binary.
# cpp-httplib: the tests' own HTTP client and the stand-in release host.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
get_property(unit_test_sources GLOBAL PROPERTY VELDO_TEST_SOURCES)
add_executable(veldo_tests ${unit_test_sources})
target_link_libraries(veldo_tests PRIVATE veldo_wiring veldo_host PkgConfig::HTTPLIB GTest::gtest GTest::gtest_main
                      GTest::gmock)
target_compile_definitions(veldo_tests PRIVATE VELDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
include(GoogleTest)
gtest_discover_tests(veldo_tests DISCOVERY_TIMEOUT 60)

# No source includes from a layer above its own (cmake/check_layers.cmake).
add_test(NAME layers COMMAND "${CMAKE_COMMAND}" "-DROOT=${PROJECT_SOURCE_DIR}" -P
                             "${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake")
