// What a user may type that the dialogue never asked for, through the whole program on a
// scripted console: numbers at and past the 16-bit range, negatives in every field with every
// action key, megabyte lines, control bytes, broken UTF-8, escape sequences. Every run must
// still play all its hands into the tallies, finish its pairing and show its read-out; a number
// that does not convert leaves its field, and one too large keeps its low 16 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "control/main_loop.h"
#include "platform/display/display.h"
#include "support/scripted_console.h"

namespace {

using tallymoor::RunState;
using tm_test::ScriptedConsole;

// The low 16 bits of a typed value, read as signed: what the number read keeps of it.
int16_t low16(long long v) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu));
}

class BadInput : public ::testing::Test {
  protected:
    void SetUp() override { pc::force_adapter(8, 2); }
    void TearDown() override {
        pc::_setvideomode(pc::_DEFAULTMODE);
        pc::force_adapter(0, 0);
    }

    // The whole program over one run: title key, `numbers`, the action key, Enter, the chart's
    // key, q and the two closing screens' keys.
    static std::string session(const std::string& numbers, const std::string& key) {
        return "T" + numbers + key + "\n q" + "SA";
    }
};

int sum(const tallymoor::Tally& t) {
    return std::accumulate(t.begin(), t.end(), 0);
}

// What the last run must have left, whatever was typed.
void expect_run_complete(const RunState& rs) {
    EXPECT_EQ(sum(rs.dhist), rs.nhand);
    EXPECT_EQ(sum(rs.phist), rs.nhand);
    EXPECT_EQ(rs.dhist2, rs.dhist);
    EXPECT_EQ(rs.phist2, rs.phist);
    for (std::size_t b = 16; b <= 22; ++b) { // the pairing drained both pools
        EXPECT_EQ(rs.ppool[b], 0) << b;
        EXPECT_EQ(rs.dpool[b], 0) << b;
    }
    EXPECT_TRUE(rs.pbj == 0 || rs.pbj == rs.nhand) << rs.pbj;
    if (rs.choice != 's') {
        EXPECT_GE(rs.nwin, 0);
        EXPECT_GE(rs.ntie, 0);
        EXPECT_LE(rs.nwin + rs.ntie, rs.nhand);
    }
    EXPECT_TRUE(std::isfinite(rs.evstand) && std::isfinite(rs.evhit));
    for (float v : rs.hvalues)
        EXPECT_TRUE(v >= 0.0f && v <= 100.0f) << v;
}

// The read-out of the chart as the console shows it.
void expect_readout(const ScriptedConsole& con, const RunState& rs) {
    char up[32], hand[48];
    std::snprintf(up, sizeof up, "Dealers Upcard %d", rs.upcard);
    std::snprintf(hand, sizeof hand, "Your Hand %d %d", rs.card1, rs.card2);
    EXPECT_NE(con.output().find(up), std::string::npos) << up;
    EXPECT_NE(con.output().find(hand), std::string::npos) << hand;
    EXPECT_NE(con.output().find(" press [q] to quit "), std::string::npos);
}

struct Numbers {
    const char* name;
    std::string typed; // the lines of the three number reads
    int16_t card1, card2, upcard;
};

std::string ones(std::size_t n) {
    return std::string(n, '1');
}
// 111...1 with n ones, modulo 65536: what its low 16 bits are however wide the accumulator.
int16_t ones_low16(std::size_t n) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v * 10 + 1) & 0xFFFFu;
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

constexpr std::size_t kMega = 1 << 20;

TEST_F(BadInput, NumbersKeepTheirLow16BitsAndAFailedReadLeavesItsField) {
    // clang-format off
    const Numbers cases[] = {
        {"16-bit edges",             "-32768\n32767\n0\n",            -32768, 32767, 0},
        {"just past them",           "32768\n-32769\n65535\n",        -32768, 32767, -1},
        {"65536 wraps to 0",         "65536\n65537\n-65536\n",        0, 1, 0},
        {"beyond 32 bits",           "99999999999\n-99999999999\n4294967296\n",
                                     low16(99999999999LL), low16(-99999999999LL), 0},
        {"hex and octal past range", "0x10000 0x8000 0200001\n",      0, -32768, 1},
        {"megabyte of digits",       ones(kMega) + "\n5\n10\n",       ones_low16(kMega), 5, 10},
        {"megabyte of junk",         std::string(kMega, 'z') + "\n",  0, 0, 0},
        {"number then junk sticks",  "7 5 x10\n",                     7, 5, 0},
        {"NUL in the line",          std::string("7\0 5 10\n", 8),    7, 0, 0},
        {"control bytes",            "\x01\x02 7 5 10\n",             0, 0, 0},
        {"DEL and backspace",        "7\x7f\b 5 10\n",                7, 0, 0},
        {"invalid UTF-8",            "\xff\xfe\xc3 7 5 10\n",         0, 0, 0},
        {"a character after digits", "7\xc3\xa9 5 10\n",              7, 0, 0},
        {"escape sequence",          "\x1b[A7 5 10\n",                0, 0, 0},
        {"function key",             "7 \x1b[15~5 10\n",              7, 0, 0},
        {"lone minus, then numbers", "- 7 5\n",                       0, 7, 5},
        {"two signs",                "+-7 5 10\n",                    0, -7, 5},
        {"empty hex prefix",         "0x 5 10\n",                     0, 5, 10},
        {"carriage returns",         "7\r\n5\r\n10\r\n",               7, 5, 10},
    };
    // clang-format on
    for (const Numbers& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole con(session(c.typed, "h"));
        RunState rs;
        EXPECT_EQ(tallymoor::run_program(rs), 0);
        EXPECT_EQ(rs.card1, c.card1);
        EXPECT_EQ(rs.card2, c.card2);
        EXPECT_EQ(rs.upcard, c.upcard);
        EXPECT_EQ(rs.phand, tallymoor::wrap16(c.card1 + c.card2));
        expect_run_complete(rs);
        expect_readout(con, rs);
    }
}

TEST_F(BadInput, AFailedReadKeepsThePreviousRunsWrappedValues) {
    ScriptedConsole con("T" + std::string("-32768 99999999999 65537\n") + "h\n n" + "#junk\n" +
                        "d\n q" + "SA");
    RunState rs;
    EXPECT_EQ(tallymoor::run_program(rs), 0);
    EXPECT_EQ(rs.nrun, 2);
    EXPECT_EQ(rs.card1, -32768);
    EXPECT_EQ(rs.card2, low16(99999999999LL));
    EXPECT_EQ(rs.upcard, 1);
    EXPECT_EQ(rs.choice, 'q');
    expect_run_complete(rs);
}

// ---- negatives in every field, with every action key ---------------------------------------

struct Negative {
    int field; // 0 card1, 1 card2, 2 upcard, 3 all three
    int16_t value;
    char key;
};

void PrintTo(const Negative& n, std::ostream* os) {
    static const char* const fields[] = {"card1", "card2", "upcard", "every field"};
    *os << fields[n.field] << " " << n.value << ", key " << n.key;
}

class NegativeFields : public BadInput, public ::testing::WithParamInterface<Negative> {};

TEST_P(NegativeFields, EveryHandIsPlayedAndThePairingEnds) {
    const Negative n = GetParam();
    int16_t typed[3] = {9, 7, 6};
    for (int f = 0; f < 3; ++f)
        if (n.field == f || n.field == 3) typed[f] = n.value;
    const std::string numbers = std::to_string(typed[0]) + " " + std::to_string(typed[1]) + " " +
                                std::to_string(typed[2]) + "\n";
    ScriptedConsole con(session(numbers, std::string(1, n.key)));
    RunState rs;
    EXPECT_EQ(tallymoor::run_program(rs), 0);
    EXPECT_EQ(rs.card1, typed[0]);
    EXPECT_EQ(rs.card2, typed[1]);
    EXPECT_EQ(rs.upcard, n.key == 'c' ? 0 : typed[2]);
    expect_run_complete(rs);
    expect_readout(con, rs);
}

std::vector<Negative> negatives() {
    std::vector<Negative> v;
    for (int field = 0; field < 4; ++field)
        for (int16_t value : {int16_t{-1}, int16_t{-11}, int16_t{-32768}})
            for (char key : {'h', 's', 'd', 'p', 'c', 'x'})
                v.push_back({field, value, key});
    return v;
}

std::string negative_name(const ::testing::TestParamInfo<Negative>& info) {
    static const char* const fields[] = {"Card1", "Card2", "Upcard", "All"};
    const Negative& n = info.param;
    return std::string(fields[n.field]) + "_Minus" + std::to_string(-static_cast<int>(n.value)) +
           "_" + n.key;
}

INSTANTIATE_TEST_SUITE_P(EveryFieldAndKey, NegativeFields, ::testing::ValuesIn(negatives()),
                         negative_name);

// ---- odd keys at every key wait -------------------------------------------------------------

TEST_F(BadInput, AnyKeystrokeAtAnyKeyWaitIsOneKey) {
    // One keystroke each: a control byte, NUL, DEL, broken and out-of-range UTF-8, a function
    // key, an escape sequence with modifiers, the start of a bracketed paste.
    const std::vector<std::string> keys = {
        std::string(1, '\0'),
        "\x01",
        "\x7f",
        "\x80",
        "\xff",
        "\xc3",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\x1bOP",
        "\x1b[1;5A",
        "\x1b[15~",
        "\x1b[200~",
        "\t",
    };
    for (const std::string& key : keys) {
        SCOPED_TRACE(testing::PrintToString(key));
        // The same key at the title, as the action key, as the Enter, at the chart, at the quit
        // prompt (a next run), then once more through a second run, and at both closing screens.
        const std::string run = "7 5 10\n" + key + key + key;
        ScriptedConsole con(key + run + key + run + "q" + key + key);
        RunState rs;
        EXPECT_EQ(tallymoor::run_program(rs), 0);
        EXPECT_EQ(rs.nrun, 2);
        EXPECT_EQ(con.unread(), "");
        EXPECT_EQ(rs.card1, 7);
        EXPECT_EQ(rs.upcard, 10);
        expect_run_complete(rs);
        // The key is played as a hit and its word is "error", as any key but h, s, d, p is.
        EXPECT_EQ(rs.phand, 12);
        const std::string& out = con.output();
        EXPECT_NE(out.find("ENTER \nerror\n Please Wait !!\n"), std::string::npos) << out;
    }
}

} // namespace
