# The terminal presenter draws images and knows terminals through libchafa.
target_link_libraries(tallymoor_lib PUBLIC PkgConfig::CHAFA)
