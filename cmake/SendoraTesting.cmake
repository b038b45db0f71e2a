# How tests are registered: one helper a kind, so that no folder keeps its
# own add_executable and add_test.

# The folder of the tests' small fixture files, one for every test.
set(SENDORA_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures/")

# add_unit_test(name [LIBRARIES library...] [PLATFORM implementation]
#               [FIXTURES fixture...] [PREFIX prefix])
# The native GoogleTest program ${name}.cpp beside the caller, registered
# with CTest as ${PREFIX}${name} (the program has that name too).
#   LIBRARIES  the layers it tests; every layer beneath the front ends when
#              none are named.
#   PLATFORM   the implementation of the platform seam beneath them; the
#              doubles with real files (sendora_fakes) when none is named.
#   FIXTURES   the CTest fixtures it needs set up first (site_pages: the
#              sample site's pages, written once a run).
# Every unit test knows the fixtures folder (SENDORA_FIXTURES_DIR), the
# written pages' folder (SENDORA_SITE_PAGES_DIR) and the project's version
# (SENDORA_TEST_VERSION).
function(add_unit_test name)
    cmake_parse_arguments(ARG "" "PLATFORM;PREFIX" "LIBRARIES;FIXTURES" ${ARGN})
    if(NOT ARG_LIBRARIES)
        set(ARG_LIBRARIES sendora_load sendora_xmltv)
    endif()
    if(NOT ARG_PLATFORM)
        set(ARG_PLATFORM sendora_fakes)
    endif()
    set(test ${ARG_PREFIX}${name})
    add_executable(${test} ${name}.cpp)
    target_link_libraries(${test} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    sendora_use_platform(${test} ${ARG_PLATFORM})
    target_compile_definitions(${test} PRIVATE "SENDORA_FIXTURES_DIR=\"${SENDORA_FIXTURES_DIR}\""
        "SENDORA_SITE_PAGES_DIR=\"${SENDORA_SITE_PAGES_DIR}\"" "SENDORA_TEST_VERSION=\"${PROJECT_VERSION}\"")
    add_test(NAME ${test} COMMAND ${test})
    if(ARG_FIXTURES)
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
endfunction()

# add_unit_tests([options of add_unit_test]): every *_test.cpp beside the
# caller, each with add_unit_test and these options, but for the tests the
# folder has already added itself (with options of their own). A new test
# file is a new test without a list to extend.
function(add_unit_tests)
    cmake_parse_arguments(ARG "" "PREFIX" "" ${ARGN})
    file(GLOB sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    list(SORT sources)
    foreach(source ${sources})
        string(REGEX REPLACE "\\.cpp$" "" name ${source})
        if(NOT TARGET ${ARG_PREFIX}${name})
            add_unit_test(${name} ${ARGN})
        endif()
    endforeach()
endfunction()

# add_windows_test(name [SOURCES ...] [LIBRARIES ...] [PLATFORM implementation]):
# a GoogleTest program run under Wine. LIBRARIES over the platform seam
# need a PLATFORM (sendora_win32). Tests that share the Wine registry run
# one at a time.
function(add_windows_test name)
    cmake_parse_arguments(ARG "" "PLATFORM" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${name}.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE windows_test_support gtest_main ${ARG_LIBRARIES})
    if(ARG_PLATFORM)
        sendora_use_platform(${name} ${ARG_PLATFORM})
    endif()
    target_link_options(${name} PRIVATE -static)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_registry TIMEOUT 900)
endfunction()
