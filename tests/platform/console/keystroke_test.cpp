// One key press is one keystroke, whatever bytes it sends; and its echo never sends raw control
// bytes to the terminal.
#include "platform/console/keystroke.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Keystroke, SplitsTheBytesOfKeyPresses) {
    struct Row {
        std::string pending;
        bool final;
        std::size_t length; // 0: wait for more
    };
    // clang-format off
    const Row rows[] = {
        {"h",                false, 1},
        {"hq",               false, 1},
        {"\n7",              false, 1},
        {"\x1b",             false, 0},  // a lone Esc, until its timeout
        {"\x1b",             true,  1},
        {"\x1b[A",           false, 3},  // arrow up
        {"\x1b[Ah",          false, 3},
        {"\x1b[15~",         false, 5},  // F5
        {"\x1b[1;5C",        false, 6},  // Ctrl-Right
        {"\x1b[1;5",         false, 0},
        {"\x1b[1;5",         true,  5},
        {"\x1bOP",           false, 3},  // F1
        {"\x1bO",            false, 0},
        {"\x1bx",            false, 2},  // Alt-x
        {"\x1b\x1b[A",       false, 1},  // Esc, then an arrow
        {"\x1b[1\x01",       false, 3},  // a control byte breaks off a sequence
        {"\xc3\xa9!",        false, 2},  // é
        {"\xe2\x82\xac",     false, 3},  // €
        {"\xf0\x9f\x82\xa1", false, 4},  // a playing card
        {"\xe2\x82",         false, 0},
        {"\xe2\x82",         true,  2},
        {"\xe2h",            false, 1},  // a broken lead byte stands alone
        {"\x80h",            false, 1},
        {"\xffh",            false, 1},
        {"",                 true,  0},
    };
    // clang-format on
    for (const Row& r : rows)
        EXPECT_EQ(pc::keystroke_length(r.pending, r.final), r.length)
            << "pending \"" << r.pending << "\" final " << r.final;
}

TEST(Keystroke, RunawaySequenceIsCut) {
    const std::string run = "\x1b[" + std::string(100, '1');
    EXPECT_EQ(pc::keystroke_length(run, false), 32u);
}

TEST(Keystroke, EchoShowsCharactersAndCaretNotationForControls) {
    struct Row {
        std::string key;
        std::string echo;
    };
    // clang-format off
    const Row rows[] = {
        {"q",            "q"},
        {"Q",            "Q"},
        {" ",            " "},
        {"~",            "~"},
        {"\n",           ""},     // Enter: the cursor stays
        {"\r",           ""},
        {"\x03",         "^C"},
        {"\t",           "^I"},
        {std::string(1, '\0'), "^@"},
        {"\x7f",         "^?"},
        {"\x1b",         "^["},
        {"\x1b[A",       "^["},
        {"\x1bx",        "^["},
        {"\xc3\xa9",     "\xc3\xa9"},
        {"\xf0\x9f\x82\xa1", "\xf0\x9f\x82\xa1"},
        {"\xc2\x9b",     "?"},    // C1 CSI, a control to many terminals
        {"\xe2\x82",     "?"},    // cut short
        {"\xff",         "?"},
        {"\xe0\x80\xaf", "?"},    // overlong: a terminal may take it for a slash, or for garbage
        {"\xf0\x80\x80\xaf", "?"},
        {"\xed\xa0\x80", "?"},    // a UTF-16 surrogate is no character
        {"\xf4\x90\x80\x80", "?"}, // past U+10FFFF
        {"\xed\x9f\xbf", "\xed\x9f\xbf"}, // the last character before the surrogates
        {"\xf4\x8f\xbf\xbd", "\xf4\x8f\xbf\xbd"},
    };
    // clang-format on
    for (const Row& r : rows)
        EXPECT_EQ(pc::key_echo(r.key), r.echo) << "key \"" << r.key << "\"";
}

} // namespace
