// The program's start-up questions answered as real terminals answer them: each terminal's own
// reply to "what are you" (and, where it shows sixel images, to "how large is a cell"), taken
// from that terminal's source, written at once or a byte at a time. The reply must never be
// taken for typed keys: the title waits for a key, and the run reads exactly the typed position.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_texts.h"
#include "e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using tm_e2e::kAction;
using tm_e2e::kChart;
using tm_e2e::kFirst;
using tm_e2e::PtySession;
using tm_e2e::row_has_whole;

const std::string kAskAttributes = "\x1b[c";
const std::string kAskCellSize = "\x1b[16t";
// The cell size as xterm reports it (CSI 6 ; height ; width t); kitty, foot, WezTerm, mlterm,
// Windows Terminal and tmux answer in the same form.
const std::string kCellSize = "\x1b[6;16;8t";

struct Terminal {
    const char* name;
    std::string attributes; // the answer to CSI c; empty: the terminal answers nothing
    const char* source;     // where the answer is made
};

// clang-format off
const Terminal kTerminals[] = {
    // xterm, charproc.c, CASE_DA1: below 200 a VT100 answer; from vt220 up the level
    // (60 + decTerminalID / 100), then 1 2 [3 ReGIS] [4 sixel] 6 9 15 16 [17 18 21 from vt420]
    // 22 28; Debian's xterm 379 sends exactly these (no ReGIS). Its 8-bit form is what it
    // sends after S8C1T.
    {"XtermVt100",         "\x1b[?1;2c",                                  "xterm charproc.c"},
    {"XtermVt220",         "\x1b[?62;1;2;6;9;15;16;22;28c",               "xterm charproc.c"},
    {"XtermVt340Sixel",    "\x1b[?63;1;2;4;6;9;15;16;22;28c",             "xterm charproc.c"},
    {"XtermVt340ReGIS",    "\x1b[?63;1;2;3;4;6;9;15;16;22;28c",           "xterm charproc.c, OPT_REGIS_GRAPHICS"},
    {"XtermVt420",         "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",      "xterm charproc.c"},
    {"XtermVt420Sixel",    "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28c",    "xterm charproc.c"},
    {"XtermVt520",         "\x1b[?65;1;2;6;9;15;16;17;18;21;22;28c",      "xterm charproc.c"},
    {"XtermVt520Sixel",    "\x1b[?65;1;2;4;6;9;15;16;17;18;21;22;28c",    "xterm charproc.c"},
    {"XtermVt420EightBit", "\x9b?64;1;2;6;9;15;16;17;18;21;22;28c",       "xterm charproc.c"},
    {"Vte",                "\x1b[?65;1;9c",                               "vte src/vteseq.cc"},
    {"Konsole",            "\x1b[?62;1;4c",                               "konsole src/Vt102Emulation.cpp"},
    {"Kitty",              "\x1b[?62;c",                                  "kitty kitty/screen.c"},
    {"Foot",               "\x1b[?62;4;22;28c",                           "foot csi.c"},
    {"FootNoSixel",        "\x1b[?62;22;28c",                             "foot csi.c"},
    {"WezTerm",            "\x1b[?65;4;6;18;22c",                         "wezterm term/src/terminalstate"},
    {"ITerm2Vt200",        "\x1b[?62;1;2;4;6;22;28c",                     "iTerm2 sources/VT100Output.m"},
    {"ITerm2Vt400",        "\x1b[?64;1;2;4;6;17;18;21;22c",               "iTerm2 sources/VT100Output.m"},
    {"Mlterm",             "\x1b[?63;1;2;3;4;7;29c",                      "mlterm vtemu/vt_parser.c"},
    {"WindowsTerminal",    "\x1b[?61;4;6;7;14;21;22;23;24;28;32;42c",     "terminal src/terminal/adapter/adaptDispatch.cpp"},
    {"WindowsTerminalClip","\x1b[?61;4;6;7;14;21;22;23;24;28;32;42;52c",  "terminal adaptDispatch.cpp, later"},
    {"Tmux",               "\x1b[?1;2c",                                  "tmux input.c"},
    {"TmuxImages",         "\x1b[?1;2;4c",                                "tmux input.c, ENABLE_IMAGES"},
    {"GnuScreen",          "\x1b[?1;2c",                                  "screen ansi.c"},
    {"LinuxConsole",       "\x1b[?6c",                                    "linux drivers/tty/vt/vt.c VT102ID"},
    {"Silent",             "",                                            "a terminal that answers nothing"},
};
// clang-format on

enum class Delivery { whole, byte_by_byte, slowly };

// Feature 4 of the device attributes: sixel graphics, after which the program asks the cell size.
bool offers_sixel(const std::string& attributes) {
    const std::size_t at = attributes.find('?');
    if (at == std::string::npos || attributes.back() != 'c') return false;
    std::string list = ";" + attributes.substr(at + 1);
    list.back() = ';'; // the final byte
    return list.find(";4;") != std::string::npos;
}

void answer(PtySession& s, const std::string& reply, Delivery how) {
    if (how == Delivery::whole) {
        s.send(reply);
        return;
    }
    const auto gap = how == Delivery::slowly ? 150ms : 5ms;
    for (char c : reply) {
        s.send(std::string(1, c));
        std::this_thread::sleep_for(gap);
    }
}

// Waits for the program to ask `question` and answers it.
void expect_asked(PtySession& s, const std::string& question, const std::string& reply,
                  Delivery how, std::size_t& from) {
    ASSERT_TRUE(
        s.wait_until([&] { return s.raw_output().find(question, from) != std::string::npos; }, 5s))
        << "never asked " << testing::PrintToString(question);
    from = s.raw_output().find(question, from) + question.size();
    answer(s, reply, how);
}

// The last sixel image written (DCS ... ST), or "".
std::string last_image(const std::string& raw) {
    const std::size_t at = raw.rfind("\x1bP");
    if (at == std::string::npos) return {};
    const std::size_t end = raw.find("\x1b\\", at);
    return end == std::string::npos ? std::string() : raw.substr(at, end + 2 - at);
}

struct Outcome {
    bool sixel = false;
    std::string chart_image; // when the chart came as a sixel image
};

// A whole session on a terminal that answers `attributes`: the title, the position 10 6 10
// judged as a hit, the chart, quit. Failures are reported as they happen.
Outcome run_session(const std::string& attributes, Delivery how) {
    Outcome out;
    PtySession::Options opt;
    opt.answer_queries = false; // the test answers, as the terminal named does
    // Cells of 8x16 pixels: 31 rows hold the 480-pixel picture at its own size and a row below.
    opt.rows = 31;
    PtySession s(opt);
    std::size_t from = 0;
    expect_asked(s, kAskAttributes, attributes, how, from);
    out.sixel = offers_sixel(attributes);
    if (out.sixel) {
        expect_asked(s, kAskCellSize, kCellSize, how, from);
    }
    if (testing::Test::HasFatalFailure()) return out;

    // The title waits for a key: nothing of the answer was taken for one. (Drawn first: a
    // program that still waits for the rest of an answer sleeps in a key read too.)
    if (out.sixel) {
        EXPECT_TRUE(s.wait_until(
            [&] { return s.raw_output().find("\x1bP", from) != std::string::npos; }, 10s));
    } else {
        EXPECT_TRUE(s.wait_for_text("Blackjack Strategy Using Expected Value")) << s.screen_text();
    }
    EXPECT_TRUE(s.wait_for_key_wait(10s)) << s.screen_text();
    s.pump(300ms);
    EXPECT_EQ(s.raw_output().find(kFirst), std::string::npos) << "the title did not wait\n"
                                                              << s.screen_text();
    if (!out.sixel) {
        EXPECT_EQ(s.raw_output().find(kAskCellSize), std::string::npos) << "no sixel offered";
    }
    s.send(" ");
    EXPECT_TRUE(s.wait_for_text(kFirst)) << s.screen_text();
    EXPECT_TRUE(s.wait_for_line_wait()) << "the first card did not wait\n" << s.screen_text();
    s.send("10 6 10\r");
    EXPECT_TRUE(s.wait_for_text(kAction)) << s.screen_text();
    EXPECT_TRUE(s.wait_for_key_wait()) << s.screen_text();
    s.send("h\r");
    if (out.sixel) {
        EXPECT_TRUE(s.wait_until(
            [&] {
                return s.raw_output().rfind("\x1bP") > s.raw_output().rfind(kAction) &&
                       s.raw_output().rfind("\x1bP") != std::string::npos;
            },
            10s));
        EXPECT_TRUE(s.wait_for_key_wait());
        out.chart_image = last_image(s.raw_output());
        EXPECT_NE(out.chart_image, "") << "no chart image";
    } else {
        EXPECT_TRUE(s.wait_for_text(kChart)) << s.screen_text();
        EXPECT_TRUE(s.wait_for_key_wait());
        EXPECT_TRUE(row_has_whole(s, "Your Hand 10 6")) << s.screen_text();
        EXPECT_TRUE(row_has_whole(s, "Dealers Upcard 10")) << s.screen_text();
    }
    s.send(" ");
    EXPECT_TRUE(s.wait_for_text(tm_e2e::kQuit)) << s.screen_text();
    s.send("q  ");
    const auto st = s.wait_exit(10s);
    EXPECT_TRUE(st.has_value()) << "still running\n" << s.screen_text();
    if (st) {
        EXPECT_EQ(st->shell_status(), 0);
    }
    return out;
}

// The chart of 10 6 10, hit, as a sixel image, from a terminal that answers in five bytes.
const std::string& reference_chart_image() {
    static const std::string image = run_session("\x1b[?4c", Delivery::whole).chart_image;
    return image;
}

struct Case {
    const Terminal* terminal;
    Delivery how;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.terminal->name;
}

class RealTerminalReplies : public testing::TestWithParam<Case> {};

TEST_P(RealTerminalReplies, TitleWaitsAndTheRunReadsTheTypedPosition) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.terminal->source);
    const Outcome out = run_session(c.terminal->attributes, c.how);
    if (out.sixel && !HasFailure()) {
        // The same picture as from a short answer: the same position was read.
        EXPECT_TRUE(out.chart_image == reference_chart_image()) << "the chart differs";
    }
}

std::vector<Case> every_case() {
    std::vector<Case> cases;
    for (const Terminal& t : kTerminals) {
        cases.push_back({&t, Delivery::whole});
        cases.push_back({&t, Delivery::byte_by_byte});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FromTheirSource, RealTerminalReplies, testing::ValuesIn(every_case()),
                         [](const testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.terminal->name) +
                                    (i.param.how == Delivery::whole ? "AtOnce" : "ByteByByte");
                         });

// Answers no terminal above gives, but a slow line or a broken terminal may.
TEST(OddTerminalReplies, ASlowAnswerIsReadWhole) {
    run_session("\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", Delivery::slowly); // 150 ms a byte
}

TEST(OddTerminalReplies, AKibibyteAnswerIsReadWhole) {
    std::string attributes = "\x1b[?64";
    while (attributes.size() < 1100)
        attributes += ";" + std::to_string(100 + attributes.size() % 800);
    run_session(attributes + "c", Delivery::whole);
}

TEST(OddTerminalReplies, AnUnfinishedAnswerIsDroppedWholeAndTheProgramGoesOn) {
    for (Delivery how : {Delivery::whole, Delivery::byte_by_byte}) {
        SCOPED_TRACE(how == Delivery::whole ? "at once" : "byte by byte");
        run_session("\x1b[?63;4", how);
    }
}

} // namespace
