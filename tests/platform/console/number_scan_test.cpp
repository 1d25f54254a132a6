// The "%i" rules of the number read, and glibc's sscanf as a second opinion.
#include "platform/console/number_scan.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace {

using pc::scan_number;

struct Case {
    const char* input;
    std::optional<int16_t> value; // nullopt: nothing stored
    const char* left;             // what stays for the next read
};

// clang-format off
const Case kCases[] = {
    {"7\n",          7,      "\n"},
    {"012\n",        10,     "\n"},     // leading zero: octal
    {"010",          8,      ""},
    {"0x1A\n",       26,     "\n"},
    {"0X1a",         26,     ""},
    {"08\n",         0,      "8\n"},    // 0 is an octal digit, 8 is not
    {"0\n",          0,      "\n"},
    {"-0",           0,      ""},
    {"-\n",          {},     "\n"},     // the sign is consumed, nothing stored
    {"+\n",          {},     "\n"},
    {"- 5",          {},     " 5"},
    {"0x\n",         {},     "\n"},     // zero and x consumed, nothing stored
    {"0xg",          {},     "g"},
    {"0x",           {},     ""},
    {"-0x\n",        {},     "\n"},
    {"99999\n",      -31073, "\n"},     // 99999 = 0x1869F, low 16 bits
    {"-32769\n",     32767,  "\n"},
    {"32768",        -32768, ""},
    {"65536",        0,      ""},
    {"-1",           -1,     ""},
    {"0xFFFF",       -1,     ""},
    {"4294967296",   0,      ""},       // 2^32 wraps in the 32-bit accumulator
    {"7.5\n",        7,      ".5\n"},
    {"abc\n",        {},     "abc\n"},  // a failure that consumes nothing sticks
    {" \t\v\f\r\n 42 ", 42,  " "},
    {"12abc",        12,     "abc"},
    {"0789",         7,      "89"},
    {"+0x7fff",      32767,  ""},
    {"",             {},     ""},
    {"   ",          {},     ""},
    {"\xff",         {},     "\xff"},
};
// clang-format on

TEST(NumberScan, FollowsThePercentIRules) {
    for (const Case& c : kCases) {
        const std::string in = c.input;
        const pc::NumberScan r = scan_number(in);
        EXPECT_EQ(r.value, c.value) << "input \"" << in << "\"";
        EXPECT_EQ(in.substr(r.consumed), c.left) << "input \"" << in << "\"";
    }
}

// Random inputs of the kinds a user types: white space, signs, prefixes, digits of every base,
// junk. Values stay within 32 bits, where glibc and the rules agree on the arithmetic.
std::string random_input(std::mt19937& rng) {
    static const char* const kPrefix[] = {"", "", "", "0", "0x", "0X", "00"};
    static const char* const kSpace[] = {"", "", " ", "\t", "\n", " \n \r\v\f"};
    static const char kDigits[] = "0123456789abcdefABCDEF";
    static const char kJunk[] = "xX.+- \n\tgz8907";
    std::uniform_int_distribution<int> pick(0, 99);
    std::string s = kSpace[pick(rng) % 6];
    const int sign = pick(rng) % 4;
    if (sign == 1) s += '-';
    if (sign == 2) s += '+';
    s += kPrefix[pick(rng) % 7];
    const int ndigits = pick(rng) % 9; // at most 8 digits: within 32 bits in every base
    for (int i = 0; i < ndigits; ++i)
        s += kDigits[pick(rng) % 22];
    const int njunk = pick(rng) % 3;
    for (int i = 0; i < njunk; ++i)
        s += kJunk[pick(rng) % 14];
    return s;
}

struct Libc {
    bool stored;
    int value;
    int consumed;
};

Libc libc_scan(const std::string& s) {
    int v = 0, n = -1;
    const int got = std::sscanf(s.c_str(), "%i%n", &v, &n);
    return {got == 1, v, n};
}

// Where glibc parts from the rules: "0x" before a character that is no hex digit. glibc takes
// the zero as the number and stores 0; the rules store nothing. Both consume the zero and the x.
bool glibc_known_difference(const std::string& s) {
    std::size_t i = s.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return false;
    if (s[i] == '+' || s[i] == '-') ++i;
    if (i + 1 >= s.size() || s[i] != '0' || (s[i + 1] != 'x' && s[i + 1] != 'X')) return false;
    return i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 2]));
}

TEST(NumberScan, AgreesWithGlibcSscanfOutsideTheListedDifference) {
    std::mt19937 rng(20261222);
    int compared = 0, differing = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string s = random_input(rng);
        const pc::NumberScan ours = scan_number(s);
        const Libc theirs = libc_scan(s);
        if (glibc_known_difference(s)) {
            ++differing;
            EXPECT_FALSE(ours.value.has_value()) << s;
            continue;
        }
        ++compared;
        ASSERT_EQ(ours.value.has_value(), theirs.stored) << "input \"" << s << "\"";
        if (!theirs.stored) continue; // %n is not reached after a failed conversion
        EXPECT_EQ(*ours.value, static_cast<int16_t>(static_cast<uint16_t>(theirs.value)))
            << "input \"" << s << "\"";
        EXPECT_EQ(ours.consumed, static_cast<std::size_t>(theirs.consumed))
            << "input \"" << s << "\"";
    }
    EXPECT_GT(compared, 150000);
    EXPECT_GT(differing, 1000); // the generator does reach the difference
}

// The listed difference, input by input: glibc's result beside the rules' result.
TEST(NumberScan, GlibcStoresZeroForAnEmptyHexPrefixWhereTheRulesStoreNothing) {
    struct Row {
        const char* input;
        int glibc_value; // glibc: stored, with %n at the consumed count
        int glibc_consumed;
        std::size_t rules_consumed; // the rules: nothing stored
    };
    // clang-format off
    const Row rows[] = {
        {"0x",    0, 2, 2},
        {"0xg",   0, 2, 2},
        {"0x\n",  0, 2, 2},
        {"-0x.",  0, 3, 3},
        {" 0X z", 0, 3, 3},
    };
    // clang-format on
    for (const Row& r : rows) {
        const Libc theirs = libc_scan(r.input);
        EXPECT_TRUE(theirs.stored) << r.input;
        EXPECT_EQ(theirs.value, r.glibc_value) << r.input;
        EXPECT_EQ(theirs.consumed, r.glibc_consumed) << r.input;
        const pc::NumberScan ours = scan_number(r.input);
        EXPECT_FALSE(ours.value.has_value()) << r.input;
        EXPECT_EQ(ours.consumed, r.rules_consumed) << r.input;
    }
}

} // namespace
