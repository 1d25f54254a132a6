// One whole run of the numeric core, beside a loop that makes the same number of generator steps
// and nothing else: the ratio of the two is the cost of everything but the random numbers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "control/main_loop.h"
#include "core/card_source.h"
#include "core/run_state.h"
#include "simulation/hands.h"

namespace {

using tallymoor::RunState;

constexpr uint16_t kSeed = 12345;

struct Position {
    const char* name;
    int16_t card1, card2, phand, upcard;
    char choice;
};

const Position kPositions[] = {
    {"hit 16 v 10", 10, 6, 16, 10, 'h'},
    {"stand 20 v 6", 10, 10, 20, 6, 's'},
    {"split 8s v 10", 8, 8, 8, 10, 'p'},
    {"double 11 v 6", 6, 5, 11, 6, 'd'},
};

RunState entered(const Position& pos) {
    RunState rs;
    rs.card1 = pos.card1;
    rs.card2 = pos.card2;
    rs.phand = pos.phand;
    rs.upcard = pos.upcard;
    rs.choice = pos.choice;
    return rs;
}

void whole_run(RunState& rs) {
    tallymoor::srand(kSeed);
    tallymoor::init(rs);
    tallymoor::evaluate_position(rs);
}

// Generator steps that one run of this position takes: walk the stream from the seed until it
// reaches the state the run left.
int64_t steps_of(const Position& pos) {
    RunState rs = entered(pos);
    whole_run(rs);
    const uint32_t end = tallymoor::rand_state();
    uint32_t s = kSeed;
    int64_t n = 0;
    while (s != end) {
        s = s * 214013u + 2531011u;
        ++n;
    }
    return n;
}

void BM_WholeRun(benchmark::State& state, const Position& pos) {
    const RunState start = entered(pos);
    for (auto _ : state) {
        RunState rs = start;
        whole_run(rs);
        benchmark::DoNotOptimize(rs.evhit);
        benchmark::DoNotOptimize(rs.evstand);
    }
    state.counters["steps"] = static_cast<double>(steps_of(pos));
    state.counters["hands/s"] = benchmark::Counter(
        2.0 * start.nhand * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Baseline(benchmark::State& state, const Position& pos) {
    const int64_t steps = steps_of(pos);
    for (auto _ : state) {
        tallymoor::srand(kSeed);
        for (int64_t n = 0; n < steps; ++n)
            benchmark::DoNotOptimize(tallymoor::rand());
    }
    state.counters["steps"] = static_cast<double>(steps);
}

const bool registered = [] {
    for (const Position& pos : kPositions) {
        benchmark::RegisterBenchmark((std::string("WholeRun/") + pos.name).c_str(), BM_WholeRun,
                                     pos)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Baseline/") + pos.name).c_str(), BM_Baseline,
                                     pos)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
