// The real program asked -h/--help or -V/--version on a terminal: answered at once, before any
// screen, query or terminal mode; any other argument refused the same way, with status 2.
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
         {std::pair<std::string, std::string>{"--help",
                                              "Usage: tallymoor [-h | --help | -V | --version]"},
          {"-V", std::string("tallymoor (Tallymoor) ") + TALLYMOOR_VERSION}}) {
        SCOPED_TRACE(opt);
        PtySession s(with_args({opt, "10"}));
        const auto status = s.wait_exit(); // no key is pressed
        ASSERT_TRUE(status.has_value()) << s.screen_text();
        EXPECT_EQ(status->shell_status(), 0);
        s.sync_output();
        EXPECT_EQ(s.row_text(0), first);
        EXPECT_EQ(s.raw_output().find('\x1b'), std::string::npos) << "no query, no screen";
        EXPECT_FALSE(s.alt_screen());
    }
}

TEST(CommandLine, AnythingElseIsRefusedBeforeTheTerminalIsTouched) {
    for (const auto& [args, says] :
         {std::pair<std::vector<std::string>, std::string>{
              {"--foo"}, "tallymoor: unrecognized option '--foo'"},
          {{"10", "6", "10"}, "tallymoor: unexpected argument '10'"},
          {{"--hel=p"}, "tallymoor: option '--help' doesn't allow an argument"}}) {
        SCOPED_TRACE(args.front());
        PtySession s(with_args(args));
        const auto status = s.wait_exit();
        ASSERT_TRUE(status.has_value()) << s.screen_text();
        EXPECT_EQ(status->shell_status(), 2);
        s.sync_output();
        EXPECT_EQ(s.row_text(0).rfind(says, 0), 0u) << s.row_text(0);
        EXPECT_EQ(s.row_text(1), "Try 'tallymoor --help' for more information.");
        EXPECT_EQ(s.raw_output().find('\x1b'), std::string::npos) << "no query, no screen";
        EXPECT_FALSE(s.alt_screen());
    }
}

} // namespace
