#pragma once
// The "%i" conversion by the program's own rules, over text already in hand. The console's number
// read feeds it the rest of its line buffer; tests and fuzzers call it directly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct NumberScan {
    std::size_t consumed = 0;     // characters taken, white space included
    std::optional<int16_t> value; // empty when no digit was taken: the field keeps its value
};

// White space (blank, \t, \n, \v, \f, \r), an optional sign, then 0x/0X hex, leading-zero octal
// or decimal digits, accumulated in 32 bits and stored as the low 16 bits, signed. The first
// character that is not a digit of the base is not consumed. Without a digit nothing is stored,
// yet a sign, and a zero with its x, stay consumed.
NumberScan scan_number(std::string_view text);

constexpr bool is_number_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace pc
