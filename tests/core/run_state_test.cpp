#include "core/run_state.h"

#include <gtest/gtest.h>

namespace tallymoor {
namespace {

TEST(RunState, StartsAtZeroButForTheTwoBuiltInSettings) {
    const RunState rs;
    EXPECT_EQ(rs.nhand, 4000);
    EXPECT_EQ(rs.seed, 12345);
    EXPECT_EQ(rs.nrun, 0);
    EXPECT_EQ(rs.choice, 0);
    for (int16_t v : rs.dhist)
        EXPECT_EQ(v, 0);
    for (float v : rs.hvalues)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(rs.vc.adapter, 0);
    EXPECT_EQ(rs.textbuf.size(), 82u);
}

} // namespace
} // namespace tallymoor
