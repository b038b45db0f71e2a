# cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=name
#       -DMAINTAINER="Name <address>" -P debian_changelog.cmake
#
# Writes the Debian changelog of a native package from the project's
# CHANGELOG.md: each "## VERSION (YYYY-MM-DD)" section becomes an entry, each
# "- " item a "  * " line (continuation lines indented by two more), the
# date the entry's trailer. Backticks are dropped; the items are already
# wrapped short enough for Debian's 80 columns.

# Day of the week of a date, 0 for Sunday (Sakamoto's method).
function(weekday year month day out)
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    if(month LESS 3)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR result "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
    set(${out} ${result} PARENT_SCOPE)
endfunction()

set(day_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

file(STRINGS ${CHANGELOG} lines)
set(result "")
set(open_entry "")
foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        math(EXPR month "${CMAKE_MATCH_3}")
        math(EXPR day "${CMAKE_MATCH_4}")
        weekday(${year} ${month} ${day} dow)
        list(GET day_names ${dow} day_name)
        math(EXPR month_index "${month} - 1")
        list(GET month_names ${month_index} month_name)
        string(APPEND result "${open_entry}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
        set(open_entry "\n -- ${MAINTAINER}  ${day_name}, ${CMAKE_MATCH_4} ${month_name} ${year} 12:00:00 +0000\n\n")
    elseif(open_entry AND line MATCHES "^- (.*)$")
        string(APPEND result "  * ${CMAKE_MATCH_1}\n")
    elseif(open_entry AND line MATCHES "^  (.*)$")
        string(APPEND result "    ${CMAKE_MATCH_1}\n")
    elseif(open_entry AND line MATCHES "^##? ")
        message(FATAL_ERROR "${CHANGELOG}: heading not of the form \"## VERSION (YYYY-MM-DD)\": ${line}")
    endif()
endforeach()
if(NOT open_entry)
    message(FATAL_ERROR "${CHANGELOG} has no version heading")
endif()
string(APPEND result "${open_entry}")
# One blank line between entries, none after the last.
string(REGEX REPLACE "\n\n$" "\n" result "${result}")
string(REPLACE "`" "" result "${result}")
file(WRITE ${OUTPUT} "${result}")
