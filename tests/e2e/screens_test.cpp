// The graphics screens as a user meets them: on a colour terminal through libvterm, on a
// terminal without colour, and on pipes in their plain-text form.
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <vector>

#include <algorithm>

#include "e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using tm_e2e::PtySession;

const std::string kPad(19, ' ');

PtySession::Options terminal(int cols, int rows, const char* term = "TERM=xterm-256color") {
    PtySession::Options o;
    o.cols = cols;
    o.rows = rows;
    o.env = {term, "LANG=C.UTF-8"};
    return o;
}
const std::string kNoAdapter = "This program requires a CGA, EGA, VGA, or Hercules card";

// `width` cells of the terminal from row `row`, column `col` (1-based), as text.
std::string cells(const PtySession& s, int row, int col, int width) {
    std::string t;
    for (int c = col - 1; c < col - 1 + width; ++c)
        t += s.cell(row - 1, c).text;
    return t;
}
std::string at_column_20(const PtySession& s, int row, std::size_t width) {
    return cells(s, row, 20, static_cast<int>(width));
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(PtyScreens, ColourTerminalShowsEveryScreenAndEndsInTextMode) {
    PtySession s(terminal(80, 30));
    const termios before = s.initial_tty_settings();

    // The title: its rows as real text at their cells, one terminal cell per text cell.
    ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
    EXPECT_EQ(at_column_20(s, 10, 44), " Blackjack Strategy Using Expected Value    ");
    EXPECT_EQ(at_column_20(s, 16, 44), "Play 4000 Hands ............. Graph Result  ");
    EXPECT_EQ(at_column_20(s, 20, 44), "             Hit Any Key                    ");
    // Yellow on black, whichever palette the terminal's colours are written in.
    const tm_e2e::Cell lead = s.cell(9, 20);
    EXPECT_TRUE(lead.fg == 11 || lead.fg == 227 || (lead.fg == -2 && lead.fg_rgb == 0xFFFF55))
        << lead.fg;
    EXPECT_TRUE(lead.bg == 0 || lead.bg == 16 || (lead.bg == -2 && lead.bg_rgb == 0)) << lead.bg;
    EXPECT_FALSE(s.cursor_visible());

    // A key moves on to the dialogue, in text mode with the cursor back.
    s.send("x");
    ASSERT_TRUE(s.wait_for_text(" 1st card your hand (1,2,...,11) ENTER")) << s.screen_text();
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.row_text(0), " 1st card your hand (1,2,...,11) ENTER"); // from a cleared screen
    ASSERT_TRUE(s.wait_for_line_wait());
    s.send("10\n6\n10\n");
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send("h");
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send("x");
    ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text(); // the chart
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(cells(s, 14, 50, 3), "hit"); // console text at the text cursor
    s.send("x");
    ASSERT_TRUE(s.wait_for_text(" press [q] to quit ")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send("q");

    ASSERT_TRUE(s.wait_for_key_wait());
    EXPECT_EQ(at_column_20(s, 8, 37), "A Simple Strategy Table with  .996 EV");
    EXPECT_EQ(at_column_20(s, 20, 37), "A's,7's,8's           split          ");
    EXPECT_EQ(at_column_20(s, 25, 44), "             Hit Any Key                    ");
    s.send("x");
    ASSERT_TRUE(s.wait_for_key_wait());
    EXPECT_EQ(at_column_20(s, 10, 44), std::string(44, ' '));
    EXPECT_EQ(at_column_20(s, 20, 44), "             Hit Any Key                    ");
    EXPECT_FALSE(s.cursor_visible());
    s.send("x");

    const auto st = s.wait_exit();
    ASSERT_TRUE(st) << s.screen_text();
    EXPECT_EQ(st->shell_status(), 0);
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.screen_text(), std::string(30, '\n')) << "left in a cleared text mode";
    EXPECT_TRUE(same_modes(before, s.tty_settings()));
}

TEST(PtyScreens, ResizeDuringAWaitPresentsAgainFromAClearedTerminal) {
    PtySession s(terminal(80, 30));
    ASSERT_TRUE(s.wait_for_key_wait());
    const std::size_t before = s.raw_output().size();
    s.resize(40, 100);
    auto again = [&] {
        const std::string_view after = std::string_view(s.raw_output()).substr(before);
        const std::size_t clear = after.find("\x1b[2J");
        return clear != std::string_view::npos &&
               after.find("Blackjack Strategy Using Expected Value", clear) !=
                   std::string_view::npos;
    };
    ASSERT_TRUE(s.wait_until(again)) << s.screen_text();
    EXPECT_FALSE(s.cursor_visible());
    s.send("x");
    EXPECT_TRUE(s.wait_for_text(" 1st card your hand"));
}

TEST(PtyScreens, InterruptDuringAGraphicsScreenRestoresTheTerminal) {
    PtySession s(terminal(80, 30));
    const termios before = s.initial_tty_settings();
    ASSERT_TRUE(s.wait_for_key_wait());
    EXPECT_FALSE(s.cursor_visible());
    s.send("\x03"); // Ctrl-C
    const auto st = s.wait_exit();
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->signaled);
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_TRUE(same_modes(before, s.tty_settings()));
    const std::string& raw = s.raw_output();
    EXPECT_GT(raw.rfind("\x1b[?7h"), raw.rfind("\x1b[?7l")) << "line wrapping back on";
}

TEST(PtyScreens, TerminalWithoutColourGetsTheMessageAndIsLeftAlone) {
    // TERM decides: a COLORTERM inherited from an outer terminal gives no colour to one without.
    const std::vector<std::vector<std::string>> envs = {
        {"TERM=dumb"},
        {"TERM=xterm-mono"},
        {"TERM="},
        {"TERM=vt100", "COLORTERM=truecolor"},
        {"TERM=vt220", "COLORTERM=truecolor"},
        {"TERM=vt52", "COLORTERM=24bit"},
        {"TERM=xterm-mono", "COLORTERM=truecolor"},
    };
    for (const std::vector<std::string>& env : envs) {
        SCOPED_TRACE(testing::PrintToString(env));
        PtySession::Options o = terminal(80, 25);
        o.env = env;
        o.env.push_back("LANG=C.UTF-8");
        PtySession s(o);
        const termios before = s.initial_tty_settings();
        const auto st = s.wait_exit();
        ASSERT_TRUE(st) << s.screen_text();
        EXPECT_EQ(st->shell_status(), 0);
        EXPECT_EQ(s.raw_output(), kNoAdapter + "\r\n"); // no query, no cursor or colour sequence
        EXPECT_TRUE(same_modes(before, s.tty_settings()));
    }
}

TEST(PtyScreens, SixteenColourTerminalGetsTheVgaScreens) {
    PtySession s(terminal(80, 30, "TERM=linux"));
    ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
    EXPECT_EQ(at_column_20(s, 10, 44), " Blackjack Strategy Using Expected Value    ");
    EXPECT_EQ(at_column_20(s, 20, 44), "             Hit Any Key                    ");
    const tm_e2e::Cell lead = s.cell(9, 20);
    EXPECT_EQ(lead.fg, 11); // the PC's yellow as the terminal's own bright yellow
}

// Every graphics screen of a session, a key at each: the title, a chart, strategy and about.
bool walk_every_screen(PtySession& s) {
    if (!s.wait_for_key_wait()) return false;
    s.send("x");
    if (!s.wait_for_line_wait()) return false;
    s.send("10\n6\n10\n");
    if (!s.wait_for_key_wait()) return false;
    s.send("h");
    if (!s.wait_for_key_wait()) return false;
    s.send("x");
    if (!s.wait_for_key_wait() || cells(s, 14, 50, 3) != "hit") return false; // the chart
    s.send("x");
    if (!s.wait_for_key_wait()) return false;
    s.send("q");
    if (!s.wait_for_key_wait()) return false;
    s.send("x");
    if (!s.wait_for_key_wait()) return false;
    s.send("x");
    const auto st = s.wait_exit();
    return st && st->shell_status() == 0;
}

// Where a character first stands on the screen, as (row, column); (-1, -1) where it does not.
std::pair<int, int> find_cell(const PtySession& s, const std::string& text) {
    for (int r = 0; r < s.rows(); ++r)
        for (int c = 0; c < s.cols(); ++c)
            if (s.cell(r, c).text == text) return {r, c};
    return {-1, -1};
}

// The title, strategy and about screens share one frame: in a terminal smaller than the
// screen its corners stand in the same cells on all three, wherever rows and columns are left
// out, down to the smallest size that shows the strategy table.
TEST(PtyScreens, FramedScreensStandInOnePlaceAtEverySize) {
    const std::pair<int, int> sizes[] = {{80, 24}, {80, 25}, {80, 29},
                                         {70, 24}, {62, 22}, {50, 15}};
    for (const auto& [cols, rows] : sizes) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        PtySession s(terminal(cols, rows));
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> frames;
        const auto corners = [&] {
            frames.push_back({find_cell(s, "\u2554"), find_cell(s, "\u255D")});
        };
        ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
        corners();
        s.send("x");
        ASSERT_TRUE(s.wait_for_line_wait());
        s.send("10\n6\n10\nh");
        ASSERT_TRUE(s.wait_for_key_wait());
        s.send("x"); // the chart, or the note that the terminal is too small for it
        ASSERT_TRUE(s.wait_for_key_wait());
        s.send("x");
        ASSERT_TRUE(s.wait_for_key_wait());
        s.send("q");
        ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
        corners();
        EXPECT_TRUE(s.wait_for_text("A's,7's,8's           split", std::chrono::milliseconds(0)))
            << s.screen_text();
        s.send("x");
        ASSERT_TRUE(s.wait_for_key_wait());
        corners();
        EXPECT_TRUE(s.wait_for_text("Every figure is an estimate", std::chrono::milliseconds(0)));
        s.send("x");
        ASSERT_TRUE(s.wait_exit());
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_NE(frames[0].first.first, -1) << "the title's frame";
        EXPECT_EQ(frames[1], frames[0]) << "the strategy table's frame against the title's";
        EXPECT_EQ(frames[2], frames[0]) << "the about screen's frame against the title's";
    }
}

TEST(PtyScreens, OutsideAUtf8LocaleNothingAboveSevenBitsIsWritten) {
    for (const char* locale : {"LANG=C", "LC_ALL=POSIX", "LANG=de_DE.ISO-8859-1"}) {
        SCOPED_TRACE(locale);
        PtySession::Options o = terminal(80, 30);
        o.env = {"TERM=xterm-256color", locale};
        PtySession s(o);
        ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
        EXPECT_EQ(at_column_20(s, 10, 44), " Blackjack Strategy Using Expected Value    ");
        EXPECT_EQ(s.cell(4, 8).text, "\u250C"); // the frame in the DEC line-drawing set
        ASSERT_TRUE(walk_every_screen(s)) << s.screen_text();
        const std::string& raw = s.raw_output();
        const auto high = std::find_if(
            raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_EQ(high, raw.end()) << "at " << (high - raw.begin());
    }
}

TEST(PtyScreens, NoColorScreensAreDrawnWithoutColour) {
    PtySession::Options o = terminal(80, 30);
    o.env.push_back("NO_COLOR=1");
    PtySession s(o);
    ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
    EXPECT_EQ(at_column_20(s, 10, 44), " Blackjack Strategy Using Expected Value    ");
    EXPECT_EQ(s.cell(9, 20).fg, -1); // the terminal's own colours
    EXPECT_EQ(s.cell(9, 20).bg, -1);
    ASSERT_TRUE(walk_every_screen(s)) << s.screen_text();
    const std::string& raw = s.raw_output();
    for (std::size_t at = raw.find("\x1b["); at != std::string::npos;
         at = raw.find("\x1b[", at + 1)) {
        const std::size_t end = raw.find_first_not_of("0123456789;?", at + 2);
        if (end == std::string::npos || raw[end] != 'm') continue;
        const std::string sgr = raw.substr(at + 2, end - at - 2);
        EXPECT_TRUE(sgr == "0" || sgr == "7" || sgr == "27" || sgr == "39") << sgr;
    }
}

TEST(PipedScreens, WholeSessionInPlainText) {
    const auto run = tm_e2e::run_piped("x10\n6\n10\nhxxqxx");
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status.shell_status(), 0);
    const std::string title = kPad + " Blackjack Strategy Using Expected Value\n" + kPad +
                              "Expected Value is Probability times Payout\n" + kPad +
                              "EV over 1 .................. Player Profit\n" + kPad +
                              "EV less than 1 .......... Casino Advantage\n" + kPad +
                              "Select .... Players Cards / Dealers Upcard\n" + kPad +
                              "Select ... Hit / Stand  /  Double  / Split\n" + kPad +
                              "Play 4000 Hands ............. Graph Result\n" + kPad +
                              "Learn Best Playing Strategy ... ie  MAX EV\n" + kPad +
                              "             Hit Any Key\n\n";
    const std::string strategy =
        kPad + "A Simple Strategy Table with  .996 EV\n" + kPad +
        "player     dealer     then     else\n"
        "\n" +
        kPad + "4-7                   hit\n" + kPad + "8-11       7-A        hit      double\n" +
        kPad + "12-14      7-A        hit      stand\n" + kPad +
        "15-16      A          hit      stand\n" + kPad + "17-20                 stand\n" + kPad +
        "A,2-6      7-A        hit      double\n" + kPad +
        "A,7        7-A        stand    double\n" + kPad + "A,8-10                stand\n" + kPad +
        "A's,7's,8's           split\n" + kPad + "             Hit Any Key\n\n";
    // The about screen: the program's name and the game's rules, then the notice.
    const std::string about = "\n" + kPad + "Tallymoor: infinite deck, no peek,\n" + kPad +
                              "dealer stands on every 17, blackjack 3 to 2,\n" + kPad +
                              "double = one card, split = one hand per bet\n" + kPad +
                              "Every figure is an estimate from 4000 hands\n" + kPad +
                              "             Hit Any Key\n\n";
    const std::string readout = "Dealers Upcard 10";
    std::string why;
    EXPECT_TRUE(
        tm_e2e::contains_in_order(run.out,
                                  {title, " 1st card your hand", "hit\n", readout, "Your Hand 10 6",
                                   "\n\n", " press [q] to quit \nq\n", strategy, about},
                                  &why))
        << why << "\n"
        << run.out;
    EXPECT_EQ(run.out.rfind(title, 0), 0u) << "the title comes first";
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no terminal sequence on a pipe";
    ASSERT_GE(run.out.size(), about.size());
    EXPECT_EQ(run.out.substr(run.out.size() - about.size()), about) << "the about screen ends it";
}

} // namespace
