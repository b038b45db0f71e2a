# The packages users install, made by CPack from a Release build:
#   native: sendora_<version>_amd64.deb (the command, its manual page, the
#           licence as Debian's copyright file, the changelog);
#   win32:  sendora-<version>-win32.zip (Sendora.dll, sendora.exe, the user
#           guide, the licence and the licences of the runtime linked into
#           both, with Windows line ends).
# The target sendora_package_files builds everything the package holds, so a
# package build need not build the tests. Included last, after every target.

set(CPACK_PACKAGE_NAME sendora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Sendora developers")
set(CPACK_PACKAGE_CONTACT "The Sendora developers <kontakt@sendora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Danish TV schedule for conky, waybar and the command line")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_custom_target(sendora_package_files)
if(NOT TARGET sendora)
    message(WARNING "No target sendora (cli/): the packages will lack the sendora command")
endif()
set(generated ${CMAKE_BINARY_DIR}/package-files)

if(WIN32)
    install(TARGETS Sendora RUNTIME DESTINATION . ARCHIVE DESTINATION lib COMPONENT unpackaged EXCLUDE_FROM_ALL)
    add_dependencies(sendora_package_files Sendora)
    if(TARGET sendora)
        install(TARGETS sendora RUNTIME DESTINATION .)
        add_dependencies(sendora_package_files sendora)
    endif()
    # The guide is committed with CR LF; the licence gets them here, so that
    # Notepad on the oldest supported Windows shows both as lines.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(REPLACE "\n" "\r\n" licence "${licence}")
    file(WRITE ${generated}/LICENSE.txt "${licence}")
    install(FILES ${generated}/LICENSE.txt DESTINATION .)
    # Both programs carry the MinGW-w64 runtime (its start-up code and
    # winpthreads) linked in, whose licences ask for their notices beside a
    # binary; they come from the toolchain's own copyright file. Without it
    # the build still works, but no zip is made from it.
    find_file(SENDORA_MINGW_RUNTIME_COPYRIGHT copyright
        PATHS /usr/share/doc/mingw-w64-i686-dev /usr/share/doc/mingw-w64-common
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(SENDORA_MINGW_RUNTIME_COPYRIGHT)
        file(READ ${PROJECT_SOURCE_DIR}/docs/runtime-licences-intro.txt runtime_licences)
        file(READ ${SENDORA_MINGW_RUNTIME_COPYRIGHT} runtime_copyright)
        string(APPEND runtime_licences "\n${runtime_copyright}")
        string(REPLACE "\n" "\r\n" runtime_licences "${runtime_licences}")
        file(WRITE ${generated}/LICENSE-runtime.txt "${runtime_licences}")
        install(FILES ${generated}/LICENSE-runtime.txt DESTINATION .)
    else()
        install(CODE "message(FATAL_ERROR
            \"No copyright file of the MinGW-w64 runtime (mingw-w64-i686-dev): the zip needs its notices\")")
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.txt DESTINATION . RENAME README-Sendora.txt)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME sendora-${PROJECT_VERSION}-win32)
else()
    if(TARGET sendora)
        install(TARGETS sendora RUNTIME DESTINATION bin)
        add_dependencies(sendora_package_files sendora)
        # The stripped program still has the compiler's .comment section
        # (from the C runtime's start files too), which Debian's own strip
        # step removes as well.
        install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/sendora\" COMMAND_ERROR_IS_FATAL ANY)")
        # The shell completion, as the program itself prints it, in the
        # folders bash-completion and zsh look in.
        add_custom_command(OUTPUT ${generated}/completion/sendora ${generated}/completion/_sendora
            COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/completion
            COMMAND sendora completion bash > ${generated}/completion/sendora
            COMMAND sendora completion zsh > ${generated}/completion/_sendora
            DEPENDS sendora VERBATIM)
        add_custom_target(sendora_completion ALL DEPENDS ${generated}/completion/sendora
            ${generated}/completion/_sendora)
        add_dependencies(sendora_package_files sendora_completion)
        install(FILES ${generated}/completion/sendora DESTINATION share/bash-completion/completions)
        install(FILES ${generated}/completion/_sendora DESTINATION share/zsh/vendor-completions)
    endif()

    # Debian wants the manual page and the changelog compressed with
    # gzip -9n (no name or time stamp in the header, so a rebuild is the same
    # file), and the changelog of a native package in its own format.
    add_custom_command(OUTPUT ${generated}/sendora.1.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/sendora.1 ${generated}/sendora.1
        COMMAND gzip -9nf ${generated}/sendora.1
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/sendora.1 VERBATIM)
    add_custom_command(OUTPUT ${generated}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${generated}/changelog
            -DPACKAGE=${CPACK_PACKAGE_NAME} -DMAINTAINER=${CPACK_PACKAGE_CONTACT}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
        COMMAND gzip -9nf ${generated}/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake VERBATIM)
    add_custom_target(sendora_docs ALL DEPENDS ${generated}/sendora.1.gz ${generated}/changelog.gz)
    add_dependencies(sendora_package_files sendora_docs)
    install(FILES ${generated}/sendora.1.gz DESTINATION share/man/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/sendora RENAME copyright)
    install(FILES ${generated}/changelog.gz DESTINATION share/doc/sendora)

    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The command opens libcurl at its first download instead of linking it,
    # so dpkg-shlibdeps cannot see it: named here, at the first version with
    # every option it sets (CURLOPT_PROTOCOLS_STR came with 7.85.0). CPack
    # adds what dpkg-shlibdeps finds after it.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
    # The extended description; CPack puts the summary line before it.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The sendora command shows what is on Danish television: the show on now or
a later one on a channel, filled into a template of your own, the rest of
the day's listing, the path of the channel's logo, and an XMLTV document of
several days. It prints a line for conky, JSON for a waybar custom module,
or plain text for the command line, and keeps the listings as one cache
file per channel, so that most answers need no download.")
endif()

include(CPack)
