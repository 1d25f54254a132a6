# cmake -DBUILD=<build dir> -DSTAGE=<empty scratch dir> -DVERSION=<x.y> -P install_check.cmake
# An install into a staging directory, the installed program asked its version, then the
# uninstall: every file it put there gone, and nothing else touched.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/usr/local/share/doc/someone-else")
set(ENV{DESTDIR} "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix /usr/local --strip
    OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT installed)
foreach(want usr/local/bin/tallymoor usr/local/share/man/man6/tallymoor.6.gz
        usr/local/share/doc/tallymoor/copyright)
    if(NOT want IN_LIST installed)
        message(FATAL_ERROR "not installed: ${want} (installed: ${installed})")
    endif()
endforeach()
file(SIZE "${STAGE}/usr/local/bin/tallymoor" stripped)
file(SIZE "${BUILD}/tallymoor" built)
if(NOT stripped LESS built)
    message(FATAL_ERROR "the installed program is not stripped: ${stripped} bytes, built ${built}")
endif()
execute_process(COMMAND "${STAGE}/usr/local/bin/tallymoor" --version OUTPUT_VARIABLE out
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^tallymoor \\(Tallymoor\\) ${VERSION}\n")
    message(FATAL_ERROR "the installed program's --version: status ${rc}, ${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${BUILD}/install_manifest.txt
    -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "uninstall failed: ${rc}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES false "${STAGE}/*")
if(left)
    message(FATAL_ERROR "left behind: ${left}")
endif()
if(EXISTS "${STAGE}/usr/local/share/doc/tallymoor")
    message(FATAL_ERROR "the emptied doc directory is left behind")
endif()
if(NOT IS_DIRECTORY "${STAGE}/usr/local/share/doc/someone-else")
    message(FATAL_ERROR "the uninstall removed a directory it did not make")
endif()
file(REMOVE_RECURSE "${STAGE}")
