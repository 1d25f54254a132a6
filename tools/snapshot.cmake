# tallymoor_snapshot: plays a scripted session and writes each presented frame as a PNG.
pkg_check_modules(PNG ${tm_need} IMPORTED_TARGET libpng)
if(NOT PNG_FOUND)
    message(STATUS "libpng not found: tools/snapshot left out")
    return()
endif()
add_executable(tallymoor_snapshot ${CMAKE_CURRENT_LIST_DIR}/snapshot.cpp)
target_link_libraries(tallymoor_snapshot PRIVATE tallymoor_lib PkgConfig::PNG tm_warnings)
set_target_properties(tallymoor_snapshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The tool's own check: a short session gives a PNG picture of the title screen.
if(tm_build_tests)
    set(tm_snapshot_check ${CMAKE_BINARY_DIR}/snapshot_check.cmake)
    file(WRITE ${tm_snapshot_check} [=[
execute_process(COMMAND ${tool} -f 1 -o ${out} x RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tallymoor_snapshot failed: ${rc}")
endif()
file(READ ${out} signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${out} is no PNG file: ${signature}")
endif()
file(SIZE ${out} size)
if(size LESS 1000)
    message(FATAL_ERROR "${out} is too small to hold the title screen: ${size} bytes")
endif()
]=])
    add_test(NAME snapshot.title_screen_as_png
        COMMAND ${CMAKE_COMMAND} -Dtool=$<TARGET_FILE:tallymoor_snapshot>
                -Dout=${CMAKE_BINARY_DIR}/snapshot_check.png -P ${tm_snapshot_check})
endif()
