// What the programs' messages show of text from outside: printable characters as they are,
// and never a byte that a terminal would act on.
#include <gtest/gtest.h>

#include <string>

#include "platform/cli/printable.h"

namespace tallymoor::cli {
namespace {

TEST(Printable, ControlBytesAndBrokenUtf8AreEscapedAndTextIsKept) {
    struct Case {
        const char* name;
        std::string in, shown;
    };
    const Case cases[] = {
        {"plain", "10 6 --runs=x", "10 6 --runs=x"},
        {"utf8 kept", "k\xc3\xb6nig \xe2\x82\xac \xf0\x9f\x82\xa1",
         "k\xc3\xb6nig \xe2\x82\xac \xf0\x9f\x82\xa1"},
        {"escape sequence", "\x1b[2J\x1b]0;t\x07", "\\e[2J\\e]0;t\\x07"},
        {"named controls", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"nul and del", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"c1 in utf8",
         "\xc2\x9b"
         "2J\xc2\x85\xc2\xa0",
         "\\xc2\\x9b2J\\xc2\\x85\xc2\xa0"},
        {"c1 raw",
         "\x9b"
         "2J",
         "\\x9b2J"},
        {"stray and bad lead bytes", "\x80\xbf\xc0\xc1\xf5\xff", "\\x80\\xbf\\xc0\\xc1\\xf5\\xff"},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"cut short", "x\xe2\x82", "x\\xe2\\x82"},
        {"backslash as it is", "a\\b", "a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printable(c.in), c.shown);
    }
}

} // namespace
} // namespace tallymoor::cli
