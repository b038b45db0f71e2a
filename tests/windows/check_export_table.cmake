# Checks the DLL's export table against expected_exports.txt (exactly those
# names, none decorated), and its import table against expected_imports.txt
# (import_table.cmake says how).
execute_process(COMMAND i686-w64-mingw32-objdump -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" names_part "${dump}")
string(REGEX REPLACE "\n\n.*" "" names_part "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${names_part}")
set(actual "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
    list(APPEND actual "${name}")
endforeach()
list(SORT actual)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/expected_exports.txt expected)
list(SORT expected)
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "exports differ\n  expected: ${expected}\n  actual:   ${actual}")
endif()
foreach(name IN LISTS actual)
    if(name MATCHES "@")
        message(FATAL_ERROR "decorated export ${name}")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/import_table.cmake)
check_import_table("${dump}" Sendora.dll ${CMAKE_CURRENT_LIST_DIR}/expected_imports.txt import_count dll_count)

list(LENGTH actual count)
message(STATUS "${count} exports and ${import_count} imports from ${dll_count} DLLs as expected")
