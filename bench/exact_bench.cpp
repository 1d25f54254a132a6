// tallymoor-exact: one position's exact values, the whole strategy card with both returns, and
// the audit with the default runs on every core.
#include <benchmark/benchmark.h>

#include <thread>

#include "exact/audit.h"
#include "exact/game.h"
#include "exact/runs.h"

namespace {

using namespace tallymoor::exact;

// Every figure of a pair against 10, the split included: the dealer's outcomes and the player's
// values by every way of playing.
void BM_ExactPosition(benchmark::State& state) {
    const Rules rules;
    const Hand eights{8, 8, 10};
    for (auto _ : state)
        benchmark::DoNotOptimize(position_values(eights, rules));
}
BENCHMARK(BM_ExactPosition)->Unit(benchmark::kMicrosecond);

void BM_StrategyCard(benchmark::State& state) {
    const Rules rules;
    for (auto _ : state)
        benchmark::DoNotOptimize(strategy_card(rules));
}
BENCHMARK(BM_StrategyCard)->Unit(benchmark::kMillisecond);

// 340 positions, 100 runs of the advisor for each of their actions, on every core.
void BM_AuditDefaultRuns(benchmark::State& state) {
    const Rules rules;
    for (auto _ : state)
        benchmark::DoNotOptimize(run_audit(rules, kDefaultRuns));
    state.counters["threads"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_AuditDefaultRuns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
