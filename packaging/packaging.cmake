# Installing, uninstalling and the Debian package. The programs are installed by the top-level
# list; the manual pages come from tm_man_pages, one line a page.

# Manual pages are installed compressed, as Debian keeps them; -n leaves the date out of the
# gzip header, so the same page always gives the same bytes.
set(tm_man_outputs "")
foreach(page ${tm_man_pages})
    get_filename_component(name ${page} NAME)
    string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${name})
    set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/${page}' > '${out}'"
        DEPENDS ${CMAKE_SOURCE_DIR}/${page}
        COMMENT "Compressing the manual page ${name}"
        VERBATIM)
    list(APPEND tm_man_outputs ${out})
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${tm_man_outputs})

# The licence and the history of the releases travel with the programs, in the files and formats
# Debian uses for them; the history compressed as the manual pages are.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(tm_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${tm_changelog}
    COMMAND sh -c "gzip -9nc '${CMAKE_CURRENT_LIST_DIR}/changelog' > '${tm_changelog}'"
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(changelog ALL DEPENDS ${tm_changelog})
install(FILES ${tm_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The compiler's and the C runtime's start files leave their names and versions in a .comment
# section, which a program has no use for: the installed programs go without it, stripped or not.
find_program(TM_OBJCOPY NAMES objcopy HINTS "${CMAKE_OBJCOPY}" REQUIRED)
install(CODE "
    set(tm_dir \"${TALLYMOOR_INSTALL_GAMESDIR}\")
    if(NOT IS_ABSOLUTE \"\${tm_dir}\")
        set(tm_dir \"\${CMAKE_INSTALL_PREFIX}/\${tm_dir}\")
    endif()
    foreach(tm_program ${tm_programs})
        execute_process(COMMAND \"${TM_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${tm_dir}/\${tm_program}\" RESULT_VARIABLE tm_rc)
        if(NOT tm_rc EQUAL 0)
            message(FATAL_ERROR \"objcopy could not drop the .comment section of \${tm_program}\")
        endif()
    endforeach()
")

# Removes what the last install from this build directory put in place, file by file, from the
# list CMake kept of it; under the same DESTDIR, as that list leaves it out. (make uninstall keeps
# its own list, with the DESTDIR of every install.)
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    COMMENT "Removing what the last install put in place"
    VERBATIM)

# The Debian package: the same install, under /usr, stripped, its dependencies worked out from
# the shared libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallymoor)
# The project's address, in the reserved domain .invalid: no mail host of anyone's is named.
set(CPACK_PACKAGE_VENDOR "Tallymoor developers")
set(CPACK_PACKAGE_CONTACT "Tallymoor developers <tallymoor@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
Type the player's two cards and the dealer's upcard and press a key for the
action to judge: hit, stand, double or split. The program plays 4000
simulated hands for the dealer and 4000 for the player from that position,
works out the expected value of standing and of the chosen action, and shows
a bar chart of how the hands finished.
.
The game: an infinite deck, the dealer stands on every 17, no peek, blackjack
pays 3 to 2. The screens are drawn in the terminal, as pictures where it shows
images and in Unicode block symbols elsewhere; piped, they are plain text.
.
tallymoor-exact gives the exact value of every action of the same game beside
the advisor's estimates, the whole strategy card and an audit of one run's
accuracy; and for real tables (a shoe of 1 to 8 decks or an infinite deck,
the common rules, exact splits) every action's value, the card, the house
edge and what each card removed does.
.
tallymoor-drill deals positions for the table's rules and scores every answer
by what the mistake costs, with a spaced-repetition schedule per cell of the
card and the learner's record in SQLite.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# No source package: CPack's would pack whatever lies in the source folder, build folders and all;
# the source is the repository (git archive gives it). Its configuration is written aside, so no
# package_source target is made.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CMakeFiles/CPackSourceConfig.unused.cmake)
include(CPack)
