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

# The licence travels with the programs, in the file and format Debian uses for it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(CPACK_PACKAGE_VENDOR "The Tallymoor developers")
set(CPACK_PACKAGE_CONTACT "The Tallymoor developers")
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
accuracy.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
