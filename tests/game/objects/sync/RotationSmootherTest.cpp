// A flying copy's rotation smoothing: it blends 5 % of the way toward the
// received rotation each step until the axes agree to 0.9999 (the forward
// axis for a heading, forward and up for a whole rotation), then it is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/math/Rotation.h"
#include "game/objects/sync/FlightSteering.h"

namespace rotation_smoother_test {

using tpk::mt::Quaternion;

Quaternion About(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

TEST(RotationSmootherTest, ItBlendsFivePercentUntilTheAxesAgreeToFourNines) {
    struct Case {
        const char* name;
        int32_t mode;
        Quaternion target;
        bool steps;
    };
    // acos(0.9999) is 0.014142 rad.
    const Case kCases[] = {
        {"heading just inside", net::RotationSync::kYaw, About(0, 1, 0, 0.0140f), false},
        {"heading just outside", net::RotationSync::kYaw, About(0, 1, 0, 0.0145f), true},
        {"a roll leaves the heading alone", net::RotationSync::kYaw, About(0, 0, 1, 0.5f), false},
        {"whole: a roll is a difference", net::RotationSync::kFull, About(0, 0, 1, 0.5f), true},
        {"whole: a pitch inside", net::RotationSync::kFull, About(1, 0, 0, 0.0140f), false},
        {"whole: a pitch outside", net::RotationSync::kFull, About(1, 0, 0, 0.0145f), true},
    };
    const Quaternion current = tpk::mt::kIdentityQuaternion;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net::RotationSmoother smoother;
        smoother.enabled = 1;
        smoother.mode = c.mode;
        smoother.Receive(c.target);
        Quaternion out = current;
        const bool stepped = c.mode == net::RotationSync::kYaw ? smoother.StepForward(out, current, 0.0f)
                                                               : smoother.StepFull(out, current, c.target);
        EXPECT_EQ(stepped, c.steps);
        EXPECT_EQ(smoother.done, c.steps ? 0 : 1);
        if (c.steps) {
            // A twentieth of the angle.
            const float angle = 2.0f * std::acos(std::clamp(c.target.w, -1.0f, 1.0f));
            EXPECT_NEAR(2.0f * std::acos(std::clamp(out.w, -1.0f, 1.0f)), 0.05f * angle, 2e-4f);
        }
    }
    // Not yet received, or the other mode: nothing.
    net::RotationSmoother idle;
    idle.enabled = 1;
    Quaternion out;
    EXPECT_FALSE(idle.StepForward(out, current, 0.0f));
    idle.Receive(About(0, 1, 0, 1.0f));
    EXPECT_FALSE(idle.StepFull(out, current, About(0, 1, 0, 1.0f)));
    EXPECT_TRUE(idle.StepForward(out, current, 0.0f));
}

}  // namespace rotation_smoother_test
