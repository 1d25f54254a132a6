#include "control/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "version.h"

namespace tallymoor {
namespace {

constexpr std::string_view kHelp =
    "Usage: tallymoor [--help | --version]\n"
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
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "Every other argument is ignored.\n"
    "\n"
    "The manual: man 6 tallymoor\n";

constexpr std::string_view kVersion =
    "tallymoor (Tallymoor) " TALLYMOOR_VERSION "\n" TALLYMOOR_COPYRIGHT "\n"
    "MIT licence: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

int answer(std::string_view text, std::FILE* out, std::FILE* err) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fflush(out) == 0 && written && !std::ferror(out)) return 0;
    const int e = errno;
    std::fprintf(err, "tallymoor: write error: %s\n", e ? std::strerror(e) : "output failed");
    return 1;
}

} // namespace

int answer_info_options(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help") return answer(kHelp, out, err);
        if (arg == "--version") return answer(kVersion, out, err);
    }
    return -1;
}

} // namespace tallymoor
