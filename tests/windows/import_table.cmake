# check_import_table(DUMP NAME EXPECTED_FILE COUNT_VAR DLL_COUNT_VAR): checks
# the import table in DUMP (the output of objdump -p) of the program NAME:
# only Windows system libraries (no libstdc++, libgcc or winpthread DLL
# beside it), and exactly the imports of EXPECTED_FILE (one DLL!function a
# line, the names as objdump prints them), so that a new import, one a
# Windows version we support may lack, shows in review.
function(check_import_table dump name expected_file count_var dll_count_var)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "DLL Name: " "" dll "${import}")
        string(TOLOWER "${dll}" dll)
        if(dll MATCHES "libstdc|libgcc|winpthread|mingw")
            message(FATAL_ERROR "${name} needs ${dll} beside it")
        endif()
    endforeach()

    # A "DLL Name:" line per library, then one line per function with its
    # hint and name. Brackets would stop CMake's list splitting.
    string(REGEX MATCH "The Import Tables[^\n]*\n(.*)" import_part "${dump}")
    string(REGEX REPLACE "\nThe Export Tables.*" "" import_part "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "[][;]" "_" import_part "${import_part}")
    string(REPLACE "\n" ";" import_lines "${import_part}")
    set(imported "")
    set(dll "")
    foreach(line IN LISTS import_lines)
        if(line MATCHES "^\tDLL Name: (.+)$")
            set(dll "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([^ ]+)")
            list(APPEND imported "${dll}!${CMAKE_MATCH_1}")
        elseif(dll AND line MATCHES "^\t[0-9a-f]+\t")
            list(APPEND imported "${dll}!?${line}")  # an entry of another shape, such as by ordinal
        endif()
    endforeach()
    list(SORT imported)
    file(STRINGS ${expected_file} expected_imports)
    list(SORT expected_imports)
    set(unexpected ${imported})
    list(REMOVE_ITEM unexpected ${expected_imports})
    set(missing ${expected_imports})
    list(REMOVE_ITEM missing ${imported})
    if(NOT imported STREQUAL expected_imports)
        list(JOIN unexpected "\n    " unexpected)
        list(JOIN missing "\n    " missing)
        get_filename_component(listed ${expected_file} NAME)
        message(FATAL_ERROR "imports of ${name} differ from ${listed}\n"
            "  imported but not listed:\n    ${unexpected}\n  listed but not imported:\n    ${missing}")
    endif()
    list(LENGTH imported import_count)
    list(LENGTH imports dll_count)
    set(${count_var} ${import_count} PARENT_SCOPE)
    set(${dll_count_var} ${dll_count} PARENT_SCOPE)
endfunction()
