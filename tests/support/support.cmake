# Unit tests read terminal output back through libvterm, as a user's terminal would show it.
target_link_libraries(tm_test_support ${support_scope} PkgConfig::VTERM)
