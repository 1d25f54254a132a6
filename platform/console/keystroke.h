#pragma once
// Where one keystroke ends in the bytes a keyboard sends, and how a key is echoed.
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

// Bytes of the first keystroke in `pending`: one byte, an escape sequence (CSI, SS3, or Esc with
// one more character as Alt does), or one UTF-8 character. 0 means more bytes are needed to
// tell; once no more will come in time (`final`), whatever has arrived is one keystroke.
std::size_t keystroke_length(std::string_view pending, bool final);

// A terminal's late answer to one of our queries (device attributes "ESC [ ? ... c" or
// "ESC [ > ... c", cell size "ESC [ 6 ; h ; w t") rather than a key: no keyboard sends these.
bool is_terminal_reply(std::string_view keystroke);

// What the echo of a key shows: a printable ASCII or UTF-8 character as itself, nothing for
// Enter, and caret notation of the first byte (^C, ^[, ^?) for every other key, so that no raw
// control byte reaches the terminal. A byte that is no character at all shows as "?".
std::string key_echo(std::string_view keystroke);

} // namespace pc
