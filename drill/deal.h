#pragma once
// What the drill deals: every starting position of the rules but the naturals, each with the
// chance that a real deal gives it and the exact value of every action; drawn at random in
// proportion to that chance times the schedule's weight of its cell.
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "drill/cell.h"
#include "drill/cli.h"
#include "exact/game.h"
#include "exact/rules.h"

namespace tallymoor::drill {

class Schedule;

// The drill's actions, in the order of exact::TableAction (stand, hit, double, split,
// surrender), by the keys that answer them.
constexpr int kDrillActions = 5;
constexpr char kActionKeys[kDrillActions] = {'s', 'h', 'd', 'p', 'r'};
constexpr const char* kActionWords[kDrillActions] = {"stand", "hit", "double", "split",
                                                     "surrender"};
// The index of an action key; -1 for any other key.
int action_index(char key);

// The exact values of one position, as tallymoor-exact gives them for the same rules: for the
// advisor's own game the best-play returns with the stake included (1 is break-even), for a
// real table the net per unit of the first stake.
struct Values {
    std::array<bool, kDrillActions> offered{};
    std::array<double, kDrillActions> value{};
    int best = 0;            // the index of the best action
    bool with_stake = false; // the advisor's game: values include the stake
    // What answering `action` costs: the best's value less its own, in units of the stake; 0
    // for the best and whatever comes within exact::kSameValue of it.
    double cost(int action) const;
};
Values values_of(const exact::Hand& hand, const exact::Rules& rules);

struct Deal {
    exact::Hand hand; // card1 <= card2, as exact::every_deal gives them
    Cell cell;
    double chance = 0.0; // of this deal among every starting deal of the rules, naturals too
    Values values;
};

class Dealer {
  public:
    // Every deal of the rules but the naturals, narrowed by `only`, and to `cells` where that
    // is given (--focus). `threads` for working out the values (0: every core).
    Dealer(const exact::Rules& rules, Only only,
           const std::optional<std::vector<Cell>>& cells = std::nullopt, unsigned threads = 0);
    const std::vector<Deal>& deals() const { return deals_; }
    bool empty() const { return deals_.empty(); }
    // The index of the next deal: drawn in proportion to chance times the schedule's weight,
    // or a position of the cell the schedule says is due back at once.
    std::size_t draw(std::mt19937_64& rng, const Schedule& schedule) const;

  private:
    std::vector<Deal> deals_;
};

// How a dealt card is shown: the rank ("A", "2".."9", and for a ten-count card "10", "J", "Q"
// or "K", picked at random) and a suit 0..3 (spades, hearts, diamonds, clubs).
struct Face {
    std::string rank;
    int suit = 0;
};
Face face_of(int card, std::mt19937_64& rng);

} // namespace tallymoor::drill
