#include "core/run_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace tallymoor {
namespace {

// A record in static storage is zeroed to the last padding byte before its initialisers run,
// so its bytes can be held against a block of zeros with only the two settings written in: a
// field added with any other start value, or a setting that changes, shows here.
const RunState fresh_record;

TEST(RunState, StartsAsZerosButForFourThousandHandsAndSeed12345) {
    static_assert(std::is_trivially_copyable_v<RunState>);
    unsigned char want[sizeof(RunState)] = {};
    const uint16_t nhand = 4000, seed = 12345;
    std::memcpy(want + offsetof(RunState, nhand), &nhand, sizeof nhand);
    std::memcpy(want + offsetof(RunState, seed), &seed, sizeof seed);
    EXPECT_EQ(std::memcmp(&fresh_record, want, sizeof want), 0);
}

TEST(Wrap16, KeepsTheLowSixteenBitsAsTwosComplement) {
    struct Row {
        int32_t v;
        int16_t want;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0}, {32767, 32767}, {32768, -32768}, {65535, -1}, {65536, 0}, {65541, 5},
        {-1, -1}, {-32768, -32768}, {-32769, 32767}, {-65536, 0}, {2147483647, -1},
    };
    // clang-format on
    for (const Row& r : rows)
        EXPECT_EQ(wrap16(r.v), r.want) << r.v;
}

// The words the dialogue answers a key with and the chart names the action by.
TEST(ActionWord, FourActionsAndErrorForEveryOtherKey) {
    EXPECT_STREQ(action_word('h'), "hit");
    EXPECT_STREQ(action_word('s'), "stand");
    EXPECT_STREQ(action_word('d'), "double");
    EXPECT_STREQ(action_word('p'), "split");
    for (const char key : std::string("cxHSDP q\n\0\x1b", 11))
        EXPECT_STREQ(action_word(key), "error") << static_cast<int>(key);
}

} // namespace
} // namespace tallymoor
