#pragma once
// How figures and columns are written in the text reports of tallymoor-exact and tallymoor-drill.
#include <cstdio>
#include <string>

namespace tallymoor::exact {

inline std::string fixed(double v, int decimals = 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
inline std::string signed_fixed(double v, int decimals = 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+.*f", decimals, v);
    return buf;
}
// Left-aligned in `width` columns, or as it is where it is longer.
inline std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}
// Right-aligned in `width` columns.
inline std::string rpad(const std::string& s, std::size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}
// A share of 1 as "100.0%".
inline std::string percent(double share) {
    return fixed(100.0 * share, 1) + "%";
}

} // namespace tallymoor::exact
