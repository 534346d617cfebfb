// The trace camera: the traced camera's frame shifted 0.2 against its unit X
// axis, its lens copied, messages stored without effect on the view, the last
// view kept once the traced camera is gone.
#include "game/objects/cameras/TraceCamera.h"

#include <gtest/gtest.h>

namespace trace_camera_test {

namespace mt = tpk::mt;

// Drives a trace camera by hand, without a scene system: build a traced camera, hand over a weak
// pointer to it, call OnUpdate, then compare the matrices and lens values. The first test varies
// the traced X axis, and the second sends messages between updates and finally lets the traced
// camera go. The view changes only in OnUpdate, so each check on it follows such a call.
TEST(TraceCameraTest, FollowsTheTracedCameraShiftedAgainstItsXAxis) {
    struct Case {
        const char* name;
        mt::Vector x;
        mt::Vector shifted;
    };
    // The axis is normalised before the shift: (2, 0, 0) moves x from 1 to 0.8, not 0.6, and (0,
    // 0, -1) moves z from 3 to 3.2. A zero axis has no direction and must leave the position as it
    // is.
    const Case kCases[] = {
        {"a scaled X axis still shifts 0.2", {2, 0, 0, 0}, {0.8f, 2, 3, 1}},
        {"a turned X axis", {0, 0, -1, 0}, {1, 2, 3.2f, 1}},
        {"a zero X axis gives no shift", {0, 0, 0, 0}, {1, 2, 3, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        xgs::game::SceneCamera::InitParamBase tracedParam;
        tracedParam.world.SetRow(0, c.x);
        tracedParam.world.SetRow(3, {1, 2, 3, 1});
        auto* traced = new xgs::game::SceneCamera(tracedParam);
        // The trace camera gets only a weak pointer, so this handle keeps the traced camera alive
        // through the update.
        tpk::ut::SmartPtr<xgs::game::SceneCamera> tracedHandle = tracedParam.self;
        traced->fov = 0.5f;
        traced->baseFov = 1.2f;
        traced->zNear = 0.5f;
        traced->zFar = 300.0f;

        TraceCamera::InitParam param;
        param.viewIndex = 1;
        param.traced = tpk::ut::WeakPtr<xgs::game::SceneCamera>(tracedHandle);
        auto* trace = new TraceCamera(param);
        tpk::ut::SmartPtr<xgs::game::SceneCamera> handle = param.self;
        trace->OnUpdate(xgs::game::UpdateContext{});
        const mt::Matrix& world = trace->GetWorld();
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(world.m[3][k], (&c.shifted.x)[k]);
            EXPECT_EQ(world.m[0][k], traced->GetWorld().m[0][k]);
        }
        EXPECT_EQ(trace->fov, 0.5f);
        EXPECT_EQ(trace->baseFov, 1.2f);
        EXPECT_EQ(trace->zNear, 0.5f);
        EXPECT_EQ(trace->zFar, 300.0f);
    }
}

TEST(TraceCameraTest, MessagesAreStoredButNeverMoveTheViewAndTheLastViewStays) {
    xgs::game::SceneCamera::InitParamBase tracedParam;
    tracedParam.world.SetRow(3, {0, 0, 5, 1});
    new xgs::game::SceneCamera(tracedParam);
    tpk::ut::SmartPtr<xgs::game::SceneCamera> tracedHandle = tracedParam.self;
    TraceCamera::InitParam param;
    param.traced = tpk::ut::WeakPtr<xgs::game::SceneCamera>(tracedHandle);
    auto* trace = new TraceCamera(param);
    tpk::ut::SmartPtr<xgs::game::SceneCamera> handle = param.self;

    // The shake sits exactly where the trace camera will stand, the traced (0, 0, 5) less 0.2 on
    // x, so no distance lies between them.
    CameraShakeRequest shake{{-0.2f, 0, 5, 1}, 1.0f, 1.0f, 1};
    trace->OnUpdate(xgs::game::UpdateContext{});
    EXPECT_TRUE(trace->OnMessage(CameraMessage::Shake, &shake));
    CameraOverrideRequest request;
    request.point = {10, 0, 0, 1};
    request.steps = 20;
    EXPECT_TRUE(trace->OnMessage(CameraMessage::Override, &request));
    EXPECT_EQ(trace->GetShakeStrength(), 1.0f);
    trace->OnUpdate(xgs::game::UpdateContext{});
    EXPECT_EQ(trace->GetShakeStrength(), 1.0f) << "the base step does not run";
    EXPECT_FALSE(trace->IsOverrideActive());
    // The view still faces along z, although the override asked for the point (10, 0, 0).
    EXPECT_EQ(trace->GetWorld().m[2][2], 1.0f);

    tracedHandle.Reset();
    trace->OnUpdate(xgs::game::UpdateContext{});
    EXPECT_FLOAT_EQ(trace->GetWorld().m[3][0], -0.2f);
    EXPECT_FLOAT_EQ(trace->GetWorld().m[3][2], 5.0f);
}

}  // namespace trace_camera_test
