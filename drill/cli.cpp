#include "drill/cli.h"

#include <charconv>
#include <getopt.h>

#include "exact/printable.h"
#include "version.h"

namespace tallymoor::drill {
namespace {

// The rule options, as tallymoor-exact takes them; each is handed to exact's own reader.
constexpr const char* kRuleFlags[] = {"infinite",      "h17",      "s17",   "peek",   "no-peek",
                                      "original-bets", "all-bets", "das",   "no-das", "rsa",
                                      "no-rsa",        "hsa",      "no-hsa"};
constexpr const char* kRuleValued[] = {"decks",       "removed",   "double",
                                       "split-hands", "surrender", "bj"};

// getopt_long's codes for the drill's own options; a rule option's code is kRule + its index.
enum Code {
    kHelp = 'h',
    kOnly = 1000,
    kFocus,
    kCount,
    kSeed,
    kDb,
    kStats,
    kCard,
    kPng,
    kCsv,
    kJson,
    kVersion,
    kRule = 2000,
};

template <class T> bool read_number(const char* s, T& v) {
    const std::string_view text(s);
    if (text.empty()) return false;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size();
}

} // namespace

Command parse_command(const std::vector<std::string>& args) {
    Command cmd;
    const auto fail = [&](std::string why) {
        cmd.error = std::move(why);
        return cmd;
    };

    std::vector<option> longopts = {
        {"help", no_argument, nullptr, kHelp},         {"version", no_argument, nullptr, kVersion},
        {"only", required_argument, nullptr, kOnly},   {"focus", no_argument, nullptr, kFocus},
        {"count", required_argument, nullptr, kCount}, {"seed", required_argument, nullptr, kSeed},
        {"db", required_argument, nullptr, kDb},       {"stats", no_argument, nullptr, kStats},
        {"card", no_argument, nullptr, kCard},         {"png", required_argument, nullptr, kPng},
        {"csv", no_argument, nullptr, kCsv},           {"json", no_argument, nullptr, kJson},
    };
    std::vector<std::string> rule_names;
    for (const char* name : kRuleFlags)
        rule_names.emplace_back(name);
    const std::size_t flags = rule_names.size();
    for (const char* name : kRuleValued)
        rule_names.emplace_back(name);
    for (std::size_t i = 0; i < rule_names.size(); ++i)
        longopts.push_back({rule_names[i].c_str(), i < flags ? no_argument : required_argument,
                            nullptr, kRule + static_cast<int>(i)});
    longopts.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> store;
    store.reserve(args.size() + 1);
    store.emplace_back("tallymoor-drill");
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    std::vector<exact::RuleOption> rule_options;
    std::vector<Report> reports;
    std::vector<ReportFormat> formats;
    bool drill_option = false;
    std::string drill_option_name;
    const auto note_drill_option = [&](const char* name) {
        if (!drill_option) drill_option_name = name;
        drill_option = true;
    };

    optind = 0; // a fresh scan, whoever scanned before
    opterr = 0; // the messages are ours
    const int argc = static_cast<int>(store.size());
    int index = -1;
    for (int c; (c = getopt_long(argc, argv.data(), ":h", longopts.data(), &index)) != -1;
         index = -1) {
        // The option as typed, for messages about it.
        const std::string typed =
            optind > 0 && optind <= argc ? store[static_cast<std::size_t>(optind - 1)] : "";
        switch (c) {
        case '?':
            if (optopt != 0 && optopt < 256)
                return fail("unknown option '-" +
                            exact::printable(std::string(1, static_cast<char>(optopt))) + "'");
            return fail("unknown option '" + exact::printable(typed) + "'");
        case ':': {
            const std::string name = typed.substr(0, typed.find('='));
            return fail("option '" + exact::printable(name) + "' needs a value");
        }
        case kHelp:
            cmd.mode = Command::Mode::help;
            return cmd;
        case kVersion:
            cmd.mode = Command::Mode::version;
            return cmd;
        case kOnly: {
            const std::string v = optarg;
            note_drill_option("--only");
            if (v == "hard")
                cmd.only = Only::hard;
            else if (v == "soft")
                cmd.only = Only::soft;
            else if (v == "pairs")
                cmd.only = Only::pairs;
            else if (v == "surrender")
                cmd.only = Only::surrender;
            else
                return fail("'" + exact::printable(v) +
                            "' is not one of the kinds --only takes: hard, soft, pairs or "
                            "surrender");
            break;
        }
        case kFocus:
            note_drill_option("--focus");
            cmd.focus = true;
            break;
        case kCount:
            note_drill_option("--count");
            if (!read_number(optarg, cmd.count) || cmd.count < 1)
                return fail("'" + exact::printable(optarg) +
                            "' is no count of deals: give a whole number from 1 up");
            break;
        case kSeed:
            note_drill_option("--seed");
            if (!read_number(optarg, cmd.seed))
                return fail("'" + exact::printable(optarg) +
                            "' is no seed: give a whole number from 0 to 18446744073709551615");
            cmd.seed_given = true;
            break;
        case kDb:
            if (*optarg == '\0') return fail("option '--db' needs a file name");
            cmd.db = optarg;
            break;
        case kStats:
            reports.push_back(Report::stats);
            break;
        case kCard:
            reports.push_back(Report::card);
            break;
        case kCsv:
            formats.push_back(ReportFormat::csv);
            break;
        case kJson:
            formats.push_back(ReportFormat::json);
            break;
        case kPng:
            if (*optarg == '\0') return fail("option '--png' needs a file name");
            cmd.png = optarg;
            break;
        default: {
            const std::size_t i = static_cast<std::size_t>(c - kRule);
            if (c < kRule || i >= rule_names.size()) return fail("unknown option");
            exact::RuleOption o{"--" + rule_names[i], std::nullopt};
            if (i >= flags) o.value = optarg;
            // Each option's own fault is said where it stands on the line.
            exact::Rules scratch;
            if (auto why = exact::apply_rule_option(scratch, o.name, o.value)) return fail(*why);
            rule_options.push_back(std::move(o));
            break;
        }
        }
    }
    if (optind < argc)
        return fail("'" + exact::printable(store[static_cast<std::size_t>(optind)]) +
                    "' is not an option: the drill deals its own positions");
    if (auto why = exact::read_rules(rule_options, cmd.rules)) return fail(*why);

    if (reports.size() > 1 && reports[0] != reports[1])
        return fail("--stats and --card are two reports: give one of them");
    if (formats.size() > 1 && formats[0] != formats[1])
        return fail("--csv and --json cannot be given together");
    if (!cmd.png.empty() && !reports.empty() && reports[0] != Report::card)
        return fail("--png draws the card of misses: give it alone or with --card");
    if (!cmd.png.empty() && !formats.empty())
        return fail("--png draws the card as a picture: --csv and --json do not go with it");
    if (!cmd.png.empty() && reports.empty()) reports.push_back(Report::card);
    // --csv and --json alone are the figures of --stats.
    if (!formats.empty() && reports.empty()) reports.push_back(Report::stats);
    if (!reports.empty()) {
        if (drill_option)
            return fail(drill_option_name + " is for a drill: it does not go with a report");
        cmd.report = reports[0];
        if (!formats.empty()) cmd.format = formats[0];
        cmd.mode = Command::Mode::report;
        return cmd;
    }
    if (cmd.only == Only::surrender && cmd.rules.surrender == exact::Surrender::none)
        return fail("--only surrender needs a table that offers it: give --surrender late or "
                    "early (with --decks N or --infinite)");
    return cmd;
}

std::string help_text() {
    return "Usage: tallymoor-drill [RULES] [--only KIND] [--focus] [--count N] [--seed N]\n"
           "                       [--db FILE]\n"
           "       tallymoor-drill [RULES] [--db FILE] --stats|--card|--csv|--json\n"
           "       tallymoor-drill [RULES] [--db FILE] [--card] --png FILE\n"
           "\n"
           "Practice the best play of a table's rules. Each deal shows your two cards and the\n"
           "dealer's upcard; answer with a key, and the answer screen shows the exact value of\n"
           "every action and what your choice cost, in units of the stake. Every answer is\n"
           "kept in the record, and the cells you miss come back sooner.\n"
           "\n"
           "Keys: h hit, s stand, d double, p split, r surrender; any key for the next deal;\n"
           "q to end with a summary.\n"
           "\n"
           "  --only KIND       deal only hard, soft, pairs or surrender hands\n"
           "  --focus           deal only the ten cells that have cost you most\n"
           "  --count N         end after N deals\n"
           "  --seed N          the deal's seed: the same seed, the same session\n"
           "  --db FILE         the record (default $XDG_STATE_HOME/tallymoor/drill.sqlite3,\n"
           "                    or ~/.local/state/tallymoor/drill.sqlite3)\n"
           "\n"
           "Reports of the record, for the rules given:\n"
           "  --stats           per cell: attempts, share right, cost per 100 hands; and the\n"
           "                    sessions over time\n"
           "  --card            the strategy card coloured by how often each cell is missed\n"
           "  --png FILE        the same card as a PNG picture\n"
           "  --csv, --json     the report for scripts (--stats by default)\n"
           "\n"
           "Rules: every rule option of tallymoor-exact, with its defaults (the advisor's own\n"
           "game; --decks N or --infinite for a real table). See tallymoor-exact --help:\n"
           "  --h17 --s17 --peek --no-peek --bj N:M --das --no-das --decks N --infinite\n"
           "  --removed CARDS --original-bets --all-bets --double any|9-11|10-11\n"
           "  --split-hands N --rsa --no-rsa --hsa --no-hsa --surrender none|late|early\n"
           "\n"
           "  --help            this text\n"
           "  --version         the version\n"
           "\n"
           "Exit status: 0 done, 1 the record could not be opened or written, 2 bad input.\n";
}

std::string version_text() {
    return "tallymoor-drill " TALLYMOOR_VERSION "\n";
}

} // namespace tallymoor::drill
