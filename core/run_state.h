#pragma once
// The one record of all the program's state. Every procedure takes it by reference and reads or
// writes its fields by name; there is no other shared data.
//
// Numbers follow the program's own rules: integer fields are 16-bit and wrap; counts convert to
// floating point as signed values and nhand as unsigned; quotients are worked out in double and
// rounded to float once, at the store.
#include <array>
#include <cstdint>

#include "platform/display/videoconfig.h"

namespace tallymoor {

// 23 counters indexed by a hand's final total; entry 22 stands for every total over 21.
using Tally = std::array<int16_t, 23>;
constexpr int kBust = 22;

// Chart value table: 2 series (0 player, 1 dealer) by 7 categories, stored series by series.
constexpr int kSeries = 2;
constexpr int kCategories = 7; // "17" "18" "19" "20" "21" "BJ" "BUST"
using ChartValues = std::array<float, kSeries * kCategories>;

struct RunState {
    // Settings
    uint16_t nhand = 4000;
    uint16_t seed = 12345;
    int16_t nrun = 0;

    // Hand as entered
    int16_t card1 = 0;
    int16_t card2 = 0;
    int16_t phand = 0;
    int16_t upcard = 0;
    char choice = 0;

    // Simulation working values
    int16_t side = 0;
    int16_t total = 0;
    int16_t card = 0;
    int16_t dsoft = 0;
    int16_t psoft = 0;

    // Tallies and counts
    Tally dhist{};
    Tally phist{};
    int16_t dbj = 0;
    int16_t pbj = 0;

    // Evaluation
    float pdbust = 0.0f;
    float evstand = 0.0f;
    Tally dhist2{};
    Tally phist2{};
    Tally dpool{};
    Tally ppool{};
    int16_t nwin = 0;
    int16_t ntie = 0;
    float evhit = 0.0f;

    // Chart
    ChartValues hvalues{};

    // Screen set-up
    pc::videoconfig vc{};
    int16_t maxx = 0;
    int16_t maxy = 0;
    std::array<char, 82> textbuf{};
};

// The word for an action key: the dialogue's answer to the key and the chart's name for the
// action. Every key but the four actions is an "error", the hidden c among them.
constexpr const char* action_word(char choice) {
    switch (choice) {
    case 'h':
        return "hit";
    case 's':
        return "stand";
    case 'd':
        return "double";
    case 'p':
        return "split";
    default:
        return "error";
    }
}

// Wrapping 16-bit arithmetic, spelled once.
constexpr int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

} // namespace tallymoor
