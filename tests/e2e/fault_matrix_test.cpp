// Everything that can befall a session from outside, at every point where it waits for the user:
// the signals that end a program, the end of input, the terminal going away, a suspend and a
// resume, a resize. One case per wait and fault. Afterwards the program either goes on as if
// nothing had happened, to its normal end, or it has ended at once and handed the terminal back
// exactly as it found it, ready for the shell's prompt.
#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <vector>

#include "e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tm_e2e::PtySession;

enum class Wait { title, card1, card2, upcard, action, enter, chart, quit, strategy, about };
enum class Fault { sigint, sigterm, sighup, end_of_input, hangup, suspend, resize };

constexpr int kCols = 80, kRows = 25;

struct WaitStep {
    Wait wait;
    const char* name;
    bool line;          // a number read (else a key read)
    bool graphics;      // a graphics screen shows during the wait
    const char* shows;  // on the screen once the wait has come ("" for no check)
    const char* answer; // what the user types to move on
};

// clang-format off
const WaitStep kSteps[] = {
    {Wait::title,    "Title",    false, true,  "Blackjack Strategy Using Expected Value", " "},
    {Wait::card1,    "Card1",    true,  false, " 1st card your hand (1,2,...,11) ENTER",  "7\r"},
    {Wait::card2,    "Card2",    true,  false, " 2nd card your hand (1,2,...,11) ENTER",  "5\r"},
    {Wait::upcard,   "Upcard",   true,  false, " Dealers upcard (1,2,...,11) ENTER",      "10\r"},
    {Wait::action,   "Action",   false, false, " h for hit s for stand",                  "h"},
    {Wait::enter,    "Enter",    false, false, "hit",                                     "\r"},
    {Wait::chart,    "Chart",    false, true,  "Players Hand Vs Dealers Upcard",          " "},
    {Wait::quit,     "Quit",     false, false, " press [q] to quit ",                     "q"},
    {Wait::strategy, "Strategy", false, true,  "A Simple Strategy Table with  .996 EV",   " "},
    {Wait::about,    "About",    false, true,  "Every figure is an estimate from 4000",   " "},
};
// clang-format on

const WaitStep& step(Wait w) {
    return kSteps[static_cast<int>(w)];
}

// The user's settings: the pty's defaults with marks of their own, so that settings put back
// from anywhere but the saved copy would show.
struct termios user_settings() {
    struct termios t {};
    cfmakeraw(&t);
    t.c_iflag = ICRNL | IXON | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOKE | IEXTEN;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = 28;
    t.c_cc[VERASE] = 8;
    t.c_cc[VKILL] = 21;
    t.c_cc[VEOF] = 4;
    t.c_cc[VSUSP] = 26;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VLNEXT] = 22;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    return t;
}

void expect_same_settings(const struct termios& want, const struct termios& got) {
    EXPECT_EQ(got.c_iflag, want.c_iflag);
    EXPECT_EQ(got.c_oflag, want.c_oflag);
    EXPECT_EQ(got.c_cflag, want.c_cflag);
    EXPECT_EQ(got.c_lflag, want.c_lflag);
    EXPECT_EQ(got.c_line, want.c_line);
    for (int i = 0; i < NCCS; ++i)
        EXPECT_EQ(got.c_cc[i], want.c_cc[i]) << "c_cc[" << i << "]";
    EXPECT_EQ(cfgetispeed(&got), cfgetispeed(&want));
    EXPECT_EQ(cfgetospeed(&got), cfgetospeed(&want));
}

// The wait has come: its kind of read, its screen.
bool reached(PtySession& s, const WaitStep& w) {
    if (w.wait == Wait::enter) {
        // The action word stands alone on the line after the action prompt.
        if (!s.wait_until([&] {
                for (int r = 0; r + 1 < s.rows(); ++r)
                    if (s.row_text(r).find(step(Wait::action).shows) != std::string::npos &&
                        s.row_text(r + 1) == w.shows)
                        return true;
                return false;
            }))
            return false;
    } else if (!s.wait_for_text(w.shows)) {
        return false;
    }
    return w.line ? s.wait_for_line_wait() : s.wait_for_key_wait();
}

// From the start to the wait, answering every wait before it.
void go_to(PtySession& s, Wait target) {
    for (const WaitStep& w : kSteps) {
        ASSERT_TRUE(reached(s, w)) << "waiting for " << w.name << "\n" << s.screen_text();
        if (w.wait == target) return;
        s.send(w.answer);
    }
}

// From the wait on, as a user who goes through to the end; the program ends normally. With
// `seen`, the wait `from` has been made sure of already (its text may be gone from the screen).
void finish_from(PtySession& s, Wait from, bool seen = false) {
    for (const WaitStep& w : kSteps) {
        if (static_cast<int>(w.wait) < static_cast<int>(from)) continue;
        if (!(seen && w.wait == from)) {
            ASSERT_TRUE(reached(s, w)) << "waiting for " << w.name << "\n" << s.screen_text();
        }
        s.send(w.answer);
    }
}

// Ended at once, with `status`, the terminal as the program found it and ready for a prompt.
void expect_clean_end(PtySession& s, Clock::time_point since, int status, bool terminal_kept) {
    const auto st = s.wait_exit(1s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
    ASSERT_TRUE(st.has_value()) << "still running after 1 s\n" << s.screen_text();
    EXPECT_LE(took.count(), 1000);
    EXPECT_EQ(st->shell_status(), status);
    if (!terminal_kept) return; // the terminal is gone; nothing more can be seen of it

    expect_same_settings(s.initial_tty_settings(), s.tty_settings());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_TRUE(s.pen_plain()) << "attributes or colours left on";
    const std::string& raw = s.raw_output();
    const std::size_t wrap_off = raw.rfind("\x1b[?7l");
    EXPECT_TRUE(wrap_off == std::string::npos || raw.rfind("\x1b[?7h") > wrap_off)
        << "line wrapping left off";
    const std::size_t sync_on = raw.rfind("\x1b[?2026h");
    EXPECT_TRUE(sync_on == std::string::npos || raw.rfind("\x1b[?2026l") > sync_on)
        << "synchronised update left on";
    // The shell's prompt comes at the start of a line of its own, with nothing of the program's
    // below it to run into.
    EXPECT_EQ(s.cursor_col(), 0) << s.screen_text();
    for (int r = s.cursor_row(); r < s.rows(); ++r)
        EXPECT_EQ(s.row_text(r), "") << "row " << r << " below the end\n" << s.screen_text();
}

int signal_of(Fault f) {
    switch (f) {
    case Fault::sigint:
        return SIGINT;
    case Fault::sigterm:
        return SIGTERM;
    default:
        return SIGHUP;
    }
}

// The screen of a wait once more after it was disturbed: the same rows.
void expect_same_screen(PtySession& s, const WaitStep& w, const std::vector<std::string>& before) {
    ASSERT_TRUE(w.line ? s.wait_for_line_wait() : s.wait_for_key_wait()) << s.screen_text();
    EXPECT_EQ(s.screen_rows(), before) << "before:\n"
                                       << testing::PrintToString(before) << "\nafter:\n"
                                       << s.screen_text();
}

// The program must have drawn the frame again since `mark` and be waiting once more.
bool redrawn_since(PtySession& s, std::size_t mark, const WaitStep& w) {
    return s.wait_until([&] {
        return s.raw_output().find("\x1b[2J", mark) != std::string::npos &&
               s.raw_output().find("\x1b[?2026l", mark) != std::string::npos;
    }) && (w.line ? s.wait_for_line_wait() : s.wait_for_key_wait());
}

struct Case {
    Wait wait;
    Fault fault;
};
const char* const kFaultNames[] = {"Sigint", "Sigterm", "Sighup", "EndOfInput",
                                   "Hangup", "Suspend", "Resize"};
void PrintTo(const Case& c, std::ostream* os) {
    *os << step(c.wait).name << " x " << kFaultNames[static_cast<int>(c.fault)];
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    return std::string("At") + step(info.param.wait).name + "_" +
           kFaultNames[static_cast<int>(info.param.fault)];
}

std::vector<Case> all_cases() {
    std::vector<Case> v;
    for (const WaitStep& w : kSteps)
        for (Fault f : {Fault::sigint, Fault::sigterm, Fault::sighup, Fault::end_of_input,
                        Fault::hangup, Fault::suspend, Fault::resize})
            v.push_back({w.wait, f});
    return v;
}

class FaultMatrix : public testing::TestWithParam<Case> {};

TEST_P(FaultMatrix, EndsCleanlyOrGoesOn) {
    const Case c = GetParam();
    const WaitStep& w = step(c.wait);
    PtySession::Options o;
    o.cols = kCols;
    o.rows = kRows;
    o.tty = user_settings();
    PtySession s(o);
    ASSERT_NO_FATAL_FAILURE(go_to(s, c.wait));
    const std::vector<std::string> before = s.screen_rows();
    const auto t0 = Clock::now();

    switch (c.fault) {
    case Fault::sigint:
    case Fault::sigterm:
    case Fault::sighup:
        s.signal(signal_of(c.fault));
        expect_clean_end(s, t0, 128 + signal_of(c.fault), true);
        break;

    case Fault::end_of_input:
        s.send("\x04"); // the terminal's end-of-input key, on an empty line
        if (!w.line) {
            expect_clean_end(s, t0, 0, true);
            break;
        }
        // A number read meets the end: nothing is stored, the later numbers fail alike and
        // the keys still wait; the session goes on to its end.
        ASSERT_TRUE(reached(s, step(Wait::action))) << s.screen_text();
        ASSERT_NO_FATAL_FAILURE(finish_from(s, Wait::action));
        expect_clean_end(s, Clock::now(), 0, true);
        break;

    case Fault::hangup: {
        s.close_terminal();
        const auto st = s.wait_exit(1s);
        ASSERT_TRUE(st.has_value()) << "still running 1 s after the hang-up";
        EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(),
                  1000);
        // Whichever comes first: the hang-up signal, or the end of input that it makes.
        EXPECT_TRUE(st->shell_status() == 128 + SIGHUP || st->shell_status() == 0)
            << st->shell_status();
        break;
    }

    case Fault::suspend: {
        s.signal(SIGTSTP);
        ASSERT_TRUE(s.wait_until([&] { return s.stopped(); }, 1s)) << "not stopped";
        s.sync_output(); // what was written just before the stop
        // The shell gets its terminal back while the program is stopped.
        expect_same_settings(s.initial_tty_settings(), s.tty_settings());
        EXPECT_TRUE(s.cursor_visible());
        EXPECT_TRUE(s.pen_plain());
        const std::size_t mark = s.raw_output().size();
        s.signal(SIGCONT);
        if (w.graphics) {
            ASSERT_TRUE(redrawn_since(s, mark, w)) << s.screen_text();
        }
        expect_same_screen(s, w, before);
        if (!w.graphics) {
            EXPECT_EQ(s.raw_output().size(), mark) << "written on resume";
        }
        ASSERT_NO_FATAL_FAILURE(finish_from(s, c.wait));
        expect_clean_end(s, Clock::now(), 0, true);
        break;
    }

    case Fault::resize: {
        std::size_t mark = s.raw_output().size();
        s.resize(12, 40);
        if (w.graphics) {
            ASSERT_TRUE(redrawn_since(s, mark, w)) << "not drawn at 40x12\n" << s.screen_text();
        } else {
            s.pump(50ms);
            EXPECT_EQ(s.raw_output().size(), mark) << "text mode written on a resize";
        }
        mark = s.raw_output().size();
        s.resize(kRows, kCols);
        if (w.graphics) {
            ASSERT_TRUE(redrawn_since(s, mark, w)) << "not drawn at 80x25\n" << s.screen_text();
            expect_same_screen(s, w, before);
        } else {
            // The terminal itself keeps or loses text rows on a resize; the program leaves them.
            s.pump(50ms);
            EXPECT_EQ(s.raw_output().size(), mark) << "text mode written on a resize";
            ASSERT_TRUE(w.line ? s.wait_for_line_wait() : s.wait_for_key_wait());
        }
        ASSERT_NO_FATAL_FAILURE(finish_from(s, c.wait, true));
        expect_clean_end(s, Clock::now(), 0, true);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWait, FaultMatrix, testing::ValuesIn(all_cases()), case_name);

} // namespace

// ---- every signal that ends a program ---------------------------------------------------------

struct EndingSignal {
    const char* name;
    int sig;
};

// Every signal whose default action ends the process, the core-dumping ones among them: each
// restores the terminal first and then ends the program by itself, so the shell sees it.
std::vector<EndingSignal> ending_signals() {
    std::vector<EndingSignal> v = {
        {"Sigquit", SIGQUIT},   {"Sigill", SIGILL},     {"Sigtrap", SIGTRAP},
        {"Sigabrt", SIGABRT},   {"Sigbus", SIGBUS},     {"Sigfpe", SIGFPE},
        {"Sigusr1", SIGUSR1},   {"Sigsegv", SIGSEGV},   {"Sigusr2", SIGUSR2},
        {"Sigpipe", SIGPIPE},   {"Sigalrm", SIGALRM},   {"Sigstkflt", SIGSTKFLT},
        {"Sigxcpu", SIGXCPU},   {"Sigxfsz", SIGXFSZ},   {"Sigvtalrm", SIGVTALRM},
        {"Sigprof", SIGPROF},   {"Sigio", SIGIO},       {"Sigpwr", SIGPWR},
        {"Sigsys", SIGSYS},     {"Sigrtmin", SIGRTMIN}, {"Sigrtmin5", SIGRTMIN + 5},
        {"Sigrtmax", SIGRTMAX},
    };
    return v;
}

struct SignalCase {
    Wait wait;
    EndingSignal signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << step(c.wait).name << " x " << c.signal.name;
}

std::vector<SignalCase> signal_cases() {
    std::vector<SignalCase> v;
    for (Wait w : {Wait::title, Wait::card1, Wait::quit})
        for (const EndingSignal& e : ending_signals())
            v.push_back({w, e});
    return v;
}

class EndingSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignals, RestoreTheTerminalAndEndByThatSignal) {
    const SignalCase c = GetParam();
    PtySession::Options o;
    o.cols = kCols;
    o.rows = kRows;
    o.tty = user_settings();
    // A sanitizer's own handlers of the fault signals would answer a sent SIGSEGV with a report
    // of its own; here the signal is what a user sends, and its status is what is checked.
    o.env.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
    PtySession s(o);
    ASSERT_NO_FATAL_FAILURE(go_to(s, c.wait));
    const auto t0 = Clock::now();
    s.signal(c.signal.sig);
    expect_clean_end(s, t0, 128 + c.signal.sig, true);
}

INSTANTIATE_TEST_SUITE_P(AtThreeWaits, EndingSignals, testing::ValuesIn(signal_cases()),
                         [](const testing::TestParamInfo<SignalCase>& i) {
                             return std::string("At") + step(i.param.wait).name + "_" +
                                    i.param.signal.name;
                         });

// ---- an allocation that fails -----------------------------------------------------------------

// A sixel terminal of 300x100 cells of 10x20 pixels asks for a picture of 3000x2000 pixels; with
// the address space held to 12 MB its buffers cannot be had. The program says so in one line and
// hands the terminal back, instead of aborting with the terminal raw.
TEST(OutOfMemory, EndsWithOneLineTheTerminalRestoredAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and answers a failed "
                    "allocation with its own report";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer answers a failed allocation with its own report";
#endif
#endif
    PtySession::Options o;
    o.cols = 300;
    o.rows = 100;
    o.xpixel = 3000;
    o.ypixel = 2000;
    o.env = {"TERM=foot", "LANG=C.UTF-8"};
    o.tty = user_settings();
    o.address_space_kb = 12000;
    PtySession s(o);
    const auto st = s.wait_exit(10s);
    ASSERT_TRUE(st.has_value()) << s.screen_text();
    EXPECT_EQ(st->shell_status(), 1) << s.screen_text();
    expect_same_settings(s.initial_tty_settings(), s.tty_settings());
    EXPECT_TRUE(s.cursor_visible());
    // Standard error is the terminal here: after the restore, the message is the last line.
    const std::string& raw = s.raw_output();
    const std::string want = "tallymoor: out of memory\r\n";
    EXPECT_TRUE(raw.size() >= want.size() &&
                raw.compare(raw.size() - want.size(), want.size(), want) == 0)
        << testing::PrintToString(raw.substr(raw.size() > 200 ? raw.size() - 200 : 0));
    EXPECT_EQ(s.cursor_col(), 0);
}
