#include "control/command_line.h"

#include <string>

#include "platform/cli/command_line.h"
#include "platform/cli/printable.h"

namespace tallymoor {
namespace {

constexpr std::string_view kHelp =
    "Usage: tallymoor [-h | --help | -V | --version]\n"
    "\n"
    "Advises one blackjack decision. Type the player's two cards and the dealer's\n"
    "upcard (2 to 10, an ace as 1 or 11), then h, s, d or p and Enter for the action\n"
    "to judge: hit, stand, double or split. The program plays 4000 hands for each\n"
    "side from that position and charts how they finished, with the expected value\n"
    "(EV) of standing and of the action, stake included: 1.00 is break-even.\n"
    "\n"
    "The game: an infinite deck, the dealer stands on every 17, no peek, blackjack\n"
    "pays 3 to 2; a double is one card, a split one hand, both per unit staked.\n"
    "\n"
    "When standard output is not a terminal, the screens are written as text:\n"
    "  printf ' 10 6 10\\nh\\r q  ' | tallymoor\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "It takes no other argument: anything else is refused with status 2.\n"
    "\n"
    "The manual: man 6 tallymoor\n";

constexpr const char* kProgram = "tallymoor";

} // namespace

std::string_view help_text() {
    return kHelp;
}

int answer_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    const cli::Parsed p = cli::parse(kProgram, {}, argc, argv);
    if (p.action != cli::Action::run) return cli::answer(kProgram, p, kHelp, out, err);
    if (!p.operands.empty()) {
        const std::string why = "unexpected argument '" + cli::printable(p.operands.front()) +
                                "': the cards are typed once the program runs";
        std::fputs(cli::usage_error(kProgram, why).c_str(), err);
        return cli::kUsageStatus;
    }
    return -1;
}

} // namespace tallymoor
