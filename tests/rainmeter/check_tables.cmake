# Checks the plug-in's export table against expected_exports.txt (exactly
# those names, none decorated) and its import table against
# expected_imports_${BITS}.txt (tests/windows/import_table.cmake says how),
# and the stand-in Rainmeter.dll's exports against expected_host_exports.txt:
# the functions the plug-in imports from it, under the same names.
cmake_policy(SET CMP0057 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/../windows/import_table.cmake)

function(export_names dll out)
    execute_process(COMMAND ${OBJDUMP} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "objdump failed on ${dll}")
    endif()
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" names_part "${dump}")
    string(REGEX REPLACE "\n\n.*" "" names_part "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${names_part}")
    set(names "")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
        if(name MATCHES "@")
            message(FATAL_ERROR "decorated export ${name} of ${dll}")
        endif()
        list(APPEND names "${name}")
    endforeach()
    list(SORT names)
    set(${out} "${names}" PARENT_SCOPE)
    set(dump_of_dll "${dump}" PARENT_SCOPE)
endfunction()

function(expect_names actual list_file what)
    file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/${list_file} expected)
    list(SORT expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${what} differ from ${list_file}\n  expected: ${expected}\n  actual:   ${actual}")
    endif()
endfunction()

export_names(${PLUGIN} plugin_exports)
expect_names("${plugin_exports}" expected_exports.txt "exports of the plug-in")
check_import_table("${dump_of_dll}" Plugins/Sendora.dll ${CMAKE_CURRENT_LIST_DIR}/expected_imports_${BITS}.txt
                   import_count dll_count)

export_names(${STANDIN} standin_exports)
expect_names("${standin_exports}" expected_host_exports.txt "exports of the stand-in Rainmeter.dll")
# Every function the plug-in takes from Rainmeter.dll is one the stand-in has.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/expected_imports_${BITS}.txt imports REGEX "^Rainmeter\\.dll!")
foreach(import IN LISTS imports)
    string(REPLACE "Rainmeter.dll!" "" name "${import}")
    if(NOT name IN_LIST standin_exports)
        message(FATAL_ERROR "the stand-in Rainmeter.dll lacks ${name}")
    endif()
endforeach()
list(LENGTH plugin_exports count)
message(STATUS "${count} exports and ${import_count} imports from ${dll_count} DLLs as expected")
