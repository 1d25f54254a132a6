# cmake -DSOURCE=<source dir> -DSCRATCH=<scratch dir> -P configure_check.cmake
# What a user's and a distribution's configure get: with no build type, a Release build; a type
# given, such as Debian's None, kept; with BUILD_TESTING=OFF, no test at all.
cmake_minimum_required(VERSION 3.25)
function(configure dir)
    file(REMOVE_RECURSE "${dir}")
    execute_process(COMMAND ${CMAKE_COMMAND} -G "Unix Makefiles" -S "${SOURCE}" -B "${dir}" ${ARGN}
        OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "configure ${ARGN} failed: ${rc}\n${err}")
    endif()
endfunction()
function(cached dir name out)
    file(STRINGS "${dir}/CMakeCache.txt" line REGEX "^${name}:")
    string(REGEX REPLACE "^[^=]*=" "" line "${line}")
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The distribution's form first: a type given and the tests off.
configure("${SCRATCH}/none" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF)
cached("${SCRATCH}/none" CMAKE_BUILD_TYPE type)
if(NOT type STREQUAL "None")
    message(FATAL_ERROR "the build type given was not kept: ${type}")
endif()
file(GLOB_RECURSE testfiles "${SCRATCH}/none/CTestTestfile.cmake")
file(STRINGS "${SCRATCH}/none/Makefile" test_targets REGEX "^tallymoor_tests:")
if(testfiles OR test_targets)
    message(FATAL_ERROR "BUILD_TESTING=OFF still makes tests: ${testfiles} ${test_targets}")
endif()

configure("${SCRATCH}/plain")
cached("${SCRATCH}/plain" CMAKE_BUILD_TYPE type)
if(NOT type STREQUAL "Release")
    message(FATAL_ERROR "a plain configure gives the build type '${type}', not Release")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
