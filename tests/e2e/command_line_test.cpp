// The real program asked --help or --version on a terminal: answered at once, before any screen,
// query or terminal mode; any other argument is ignored and the program starts as ever.
#include <gtest/gtest.h>

#include "e2e/pty_harness.h"
#include "version.h"

namespace {

using tm_e2e::PtySession;

PtySession::Options with_args(std::vector<std::string> args) {
    PtySession::Options o;
    o.cols = 80;
    o.rows = 30;
    o.args = std::move(args);
    return o;
}

TEST(CommandLine, HelpAndVersionAnswerAtOnceAndTouchNothing) {
    for (const auto& [opt, first] :
         {std::pair<std::string, std::string>{"--help", "Usage: tallymoor [--help | --version]"},
          {"--version", std::string("tallymoor (Tallymoor) ") + TALLYMOOR_VERSION}}) {
        SCOPED_TRACE(opt);
        PtySession s(with_args({"10", opt}));
        const auto status = s.wait_exit(); // no key is pressed
        ASSERT_TRUE(status.has_value()) << s.screen_text();
        EXPECT_EQ(status->shell_status(), 0);
        s.sync_output();
        EXPECT_EQ(s.row_text(0), first);
        EXPECT_EQ(s.raw_output().find('\x1b'), std::string::npos) << "no query, no screen";
        EXPECT_FALSE(s.alt_screen());
    }
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
    PtySession s(with_args({"-h", "--", "--help", "x"}));
    ASSERT_TRUE(s.wait_for_key_wait()) << s.screen_text();
    EXPECT_TRUE(s.wait_for_text("Blackjack Strategy Using Expected Value"));
    s.send("x");
    EXPECT_TRUE(s.wait_for_text(" 1st card your hand (1,2,...,11) ENTER")) << s.screen_text();
}

} // namespace
