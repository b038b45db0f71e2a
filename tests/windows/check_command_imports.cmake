# Checks the import table of sendora.exe against expected_command_imports.txt
# (import_table.cmake says how): one file that loads on Windows XP SP3 as
# the library does.
execute_process(COMMAND i686-w64-mingw32-objdump -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/import_table.cmake)
check_import_table("${dump}" sendora.exe ${CMAKE_CURRENT_LIST_DIR}/expected_command_imports.txt import_count
                   dll_count)
message(STATUS "${import_count} imports from ${dll_count} DLLs as expected")
