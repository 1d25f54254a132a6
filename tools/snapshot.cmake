# tallymoor_snapshot: plays a scripted session and writes each presented frame as a PNG.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
add_executable(tallymoor_snapshot ${CMAKE_CURRENT_LIST_DIR}/snapshot.cpp)
target_link_libraries(tallymoor_snapshot PRIVATE tallymoor_lib PkgConfig::PNG tm_warnings)
set_target_properties(tallymoor_snapshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
