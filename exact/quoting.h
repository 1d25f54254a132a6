#pragma once
// A text field as each of tallymoor-exact's script formats writes it, each by its own rules and
// each lossless: a reader of the format gets back the very bytes.
#include <string>
#include <string_view>

namespace tallymoor::exact {

// A JSON string: in double quotes, '"' and '\' escaped, every control character (U+0000 to
// U+001F, and DEL) as \n, \r, \t, \b, \f or \u00XX; the rest, UTF-8 included, as it is.
std::string json_string(std::string_view s);

// A CSV field (RFC 4180): as it is where it holds no comma, double quote, line break or other
// control character and starts and ends with no space; else in double quotes with each double
// quote doubled.
std::string csv_field(std::string_view s);

} // namespace tallymoor::exact
