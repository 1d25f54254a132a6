// The dialogue as a user meets it: the real program on a terminal, read back through libvterm,
// and the same program on pipes.
#include <csignal>
#include <gtest/gtest.h>
#include <termios.h>

#include "e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using tm_e2e::PtySession;

const std::string kFirst = " 1st card your hand (1,2,...,11) ENTER";
const std::string kSecond = " 2nd card your hand (1,2,...,11) ENTER";
const std::string kUpcard = " Dealers upcard (1,2,...,11) ENTER";
const std::string kAction = " h for hit s for stand  d for Double  p for Split    ENTER ";
const std::string kWait = " Please Wait !!";
const std::string kQuit = " press [q] to quit ";

// Past the title screen, to the first prompt.
void start_dialogue(PtySession& s) {
    ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
    s.send(" ");
    ASSERT_TRUE(s.wait_for_text(kFirst)) << s.screen_text();
    ASSERT_TRUE(s.wait_for_line_wait()) << s.screen_text();
}

TEST(PtyDialogue, SmokeStartsAndQuits) {
    PtySession s;
    start_dialogue(s);
    s.send("7\n");
    ASSERT_TRUE(s.wait_for_text(kSecond));
    s.send("5\n");
    ASSERT_TRUE(s.wait_for_text(kUpcard));
    s.send("10\n");
    ASSERT_TRUE(s.wait_for_text(kAction));
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send("h");
    ASSERT_TRUE(s.wait_for_text("hit"));
    s.send("\r");
    ASSERT_TRUE(s.wait_for_key_wait()); // the chart
    s.send(" ");
    ASSERT_TRUE(s.wait_for_text(kQuit)) << s.screen_text();
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send("q");
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send(" ");
    ASSERT_TRUE(s.wait_for_key_wait());
    s.send(" ");
    const auto st = s.wait_exit();
    ASSERT_TRUE(st) << s.screen_text();
    EXPECT_EQ(st->shell_status(), 0);
}

} // namespace
