# add_unit_test(name): the native unit test ${name}.cpp beside the caller,
# linked with the core and the platform doubles, registered with CTest.
function(add_unit_test name)
    add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE sendora_core sendora_fakes GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
endfunction()

# add_posix_test(name): the native test ${name}.cpp beside the caller, linked
# with the real POSIX services in place of the doubles, registered with CTest
# as posix_${name}.
function(add_posix_test name)
    add_executable(posix_${name} ${name}.cpp)
    target_link_libraries(posix_${name} PRIVATE sendora_posix GTest::gtest_main)
    add_test(NAME posix_${name} COMMAND posix_${name})
endfunction()

# add_windows_test(name [SOURCES ...]): a GoogleTest program run under Wine.
# Tests that share the Wine registry run one at a time.
function(add_windows_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${name}.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE windows_test_support gtest_main ${ARG_LIBRARIES})
    target_link_options(${name} PRIVATE -static)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_registry TIMEOUT 900)
endfunction()
