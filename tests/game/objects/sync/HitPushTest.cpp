// A saucer's hit push: pushes of more than 3.0 go out (mode 2) at most every
// 30 steps; weaker ones are dropped when their turn comes.
#include <gtest/gtest.h>

#include "game/objects/sync/HitPush.h"

namespace hit_push_test {

using tpk::mt::Vector;

TEST(HitPushTest, APushOverThreeGoesOutAsModeTwoAndTheNextWaitsThirtySteps) {
    struct Case {
        float push;
        bool sent;
    };
    const Case kCases[] = {{3.0f, false}, {3.01f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.push);
        net::HitPushCountdown countdown;
        // Two hits of one step add up; the point is the last one's.
        countdown.Add({0.0f, 0.0f, c.push - 1.0f, 0.0f}, {5.0f, 0.0f, 0.0f, 1.0f});
        countdown.Add({0.0f, 0.0f, 1.0f, 0.0f}, {6.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_EQ(countdown.Step(), c.sent);
        EXPECT_EQ(countdown.mode, c.sent ? 2 : 0);
        if (c.sent) {
            EXPECT_FLOAT_EQ(countdown.sentPush.z, c.push);
            EXPECT_FLOAT_EQ(countdown.sentPoint.x, 6.0f);
        }
        EXPECT_EQ(countdown.pending, 0);
        EXPECT_EQ(countdown.countdown, 30);
        EXPECT_FLOAT_EQ(countdown.push.z, 0.0f);
        countdown.Add({0.0f, 10.0f, 0.0f, 0.0f}, {});
        for (int i = 0; i < 30; ++i) EXPECT_FALSE(countdown.Step()) << "step " << i;
        EXPECT_TRUE(countdown.Step()) << "the thirty-first";
        EXPECT_FLOAT_EQ(countdown.sentPush.y, 10.0f);
    }
    // Nothing pending: nothing to wait for either.
    net::HitPushCountdown idle;
    EXPECT_FALSE(idle.Step());
    EXPECT_EQ(idle.countdown, 0);
}

TEST(HitPushTest, TheAccumulatorSumsHowFarBothPointsWerePushed) {
    net::HitPushAccumulator push;
    push.flag = 1;
    push.referenceA = {1.0f, 0.0f, 0.0f, 1.0f};
    push.referenceB = {0.0f, 2.0f, 0.0f, 1.0f};
    push.Accumulate({3.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 1.0f, 1.0f});
    push.Accumulate({2.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(push.accumulatedA.x, 3.0f);
    EXPECT_FLOAT_EQ(push.accumulatedB.z, 2.0f);
    EXPECT_EQ(push.flag, 0);
}

}  // namespace hit_push_test
