// Camera paths: holds, moves with each easing kind and power, linear and
// Bezier positions, the field-of-view and roll curves, the duration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "script/mission/RmpaManager.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

using datakit::RmpaCameraKeySpec;
using datakit::RmpaCameraSpec;
using datakit::RmpaCurveKeySpec;

namespace {

// Loads one camera group with the given cameras and keeps the data alive.
struct Cameras {
    explicit Cameras(std::vector<RmpaCameraSpec> cameras) {
        datakit::RmpaSpec spec;
        spec.cameraGroups.push_back({u"cameras", std::move(cameras), {}});
        const std::vector<uint8_t> bytes = datakit::WriteRmpa(spec, datakit::Endian::Little);
        storage.assign(bytes.size() / 4 + 1, 0);
        std::memcpy(storage.data(), bytes.data(), bytes.size());
        EXPECT_TRUE(manager.Add(storage.data(), bytes.size()));
    }
    rmpa::CameraPath Find(const char16_t* name) const { return manager.FindCameraPath(name); }
    std::vector<uint32_t> storage;
    rmpaManager manager;
};

RmpaCameraKeySpec Key(float x, float hold, float move) {
    RmpaCameraKeySpec key;
    key.position = {x, 0.0f, 0.0f, 1.0f};
    key.lookAt = {x, 0.0f, 10.0f, 1.0f};
    key.holdTime = hold;
    key.moveTime = move;
    return key;
}

TEST(CameraPathTest, HoldsMovesAndTheEnd) {
    RmpaCameraSpec fly{u"Fly", {Key(0.0f, 1.0f, 2.0f), Key(10.0f, 0.5f, 9.0f)}, {}, {}, {}};
    fly.keys[0].easing = 0;
    fly.keys[0].power = 1.0f;
    // A held key is given as a point (w = 1) whatever its stored w.
    fly.keys[0].position[3] = 0.0f;
    Cameras cameras({fly});
    const rmpa::CameraPath path = cameras.Find(u"Fly");
    ASSERT_TRUE(path);
    // The last key's move time is not counted.
    EXPECT_FLOAT_EQ(CameraPathDuration(path), 3.5f);
    EXPECT_FLOAT_EQ(CameraPathDuration(rmpa::CameraPath()), -1.0f);

    const struct {
        float t;
        bool result;
        float x;
        float targetX;
    } kSamples[] = {
        {0.0f, true, 0.0f, 0.0f},
        {1.0f, true, 0.0f, 0.0f},     // still held
        {2.0f, true, 2.5f, 2.5f},     // u = 0.5, ease-in power 1: h = 0.25
        {2.999f, true, 9.990005f, 9.990005f},
        {3.0f, false, 10.0f, 10.0f},  // beyond the moves: the last key
        {50.0f, false, 10.0f, 10.0f},
    };
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.t);
        rmpa::CameraSample sample;
        EXPECT_EQ(SampleCameraPath(path, s.t, &sample), s.result);
        EXPECT_NEAR(sample.position.x, s.x, 1e-4f);
        EXPECT_NEAR(sample.target.x, s.targetX, 1e-4f);
        EXPECT_FLOAT_EQ(sample.target.z, 10.0f);
    }
    // Held up to the end of the hold, the last representable instant
    // included.
    for (float t : {0.5f, 1.0f}) {
        rmpa::CameraSample held;
        SampleCameraPath(path, t, &held);
        EXPECT_EQ(held.position.w, 1.0f);
        EXPECT_EQ(held.target.w, 1.0f);
    }
}

TEST(CameraPathTest, EasingKindsAndPowers) {
    const struct {
        const char* name;
        int32_t easing;
        float power;
        float u;
        float h;
    } kCases[] = {
        {"ease-in power 0 is u", 0, 0.0f, 0.25f, 0.25f},
        {"ease-in power 1 is u squared", 0, 1.0f, 0.25f, 0.0625f},
        {"power truncated toward zero", 0, 1.9f, 0.25f, 0.0625f},
        {"negative power counts as 0", 0, -3.0f, 0.25f, 0.25f},
        {"ease-out power 1", 1, 1.0f, 0.25f, 0.4375f},
        {"ease-in-out first half", 2, 1.0f, 0.25f, 0.125f},
        {"ease-in-out second half", 7, 1.0f, 0.75f, 0.875f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RmpaCameraSpec camera{u"Ease", {Key(0.0f, 0.0f, 1.0f), Key(100.0f, 0.0f, 0.0f)}, {}, {}, {}};
        camera.keys[0].easing = c.easing;
        camera.keys[0].power = c.power;
        Cameras cameras({camera});
        rmpa::CameraSample sample;
        EXPECT_TRUE(SampleCameraPath(cameras.Find(u"Ease"), c.u, &sample));
        EXPECT_NEAR(sample.position.x, 100.0f * c.h, 1e-3f);
        EXPECT_NEAR(sample.target.x, 100.0f * c.h, 1e-3f);
    }
}

TEST(CameraPathTest, BezierAndUnknownInterpolation) {
    RmpaCameraSpec curve{u"Curve", {Key(0.0f, 0.0f, 1.0f), Key(10.0f, 0.0f, 0.0f)}, {}, {}, {}};
    curve.keys[0].interpolation = 1;
    curve.keys[0].outHandle = {0.0f, 10.0f, 0.0f, 0.0f};
    curve.keys[1].inHandle = {10.0f, 10.0f, 0.0f, 0.0f};
    // The handles that belong to the other ends must not be used.
    curve.keys[0].inHandle = {-99.0f, -99.0f, -99.0f, 0.0f};
    curve.keys[1].outHandle = {99.0f, 99.0f, 99.0f, 0.0f};
    RmpaCameraSpec odd{u"Odd", {Key(0.0f, 0.0f, 1.0f), Key(10.0f, 0.0f, 0.0f)}, {}, {}, {}};
    odd.keys[0].interpolation = 7;
    Cameras cameras({curve, odd});

    rmpa::CameraSample sample;
    EXPECT_TRUE(SampleCameraPath(cameras.Find(u"Curve"), 0.5f, &sample));
    EXPECT_NEAR(sample.position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(sample.position.y, 7.5f, 1e-5f);
    EXPECT_NEAR(sample.target.x, 5.0f, 1e-5f);

    // Another interpolation value leaves the position as the caller had it.
    sample.position = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_TRUE(SampleCameraPath(cameras.Find(u"Odd"), 0.5f, &sample));
    EXPECT_EQ(sample.position.x, 9.0f);
    EXPECT_NEAR(sample.target.x, 5.0f, 1e-5f);
}

TEST(CameraPathTest, FieldOfViewAndRollCurves) {
    RmpaCameraSpec camera{u"Lens", {Key(0.0f, 10.0f, 0.0f)}, {}, {}, {}};
    // Hermite from 30 to 60 with a 45-degree outgoing tangent of weight 1.
    camera.fieldOfView.keys = {RmpaCurveKeySpec{0.0f, 30.0f, 1, 0.0f, 45.0f, 0.0f, 1.0f},
                               RmpaCurveKeySpec{2.0f, 60.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f}};
    // Linear, then step, then an unknown kind.
    camera.roll.keys = {RmpaCurveKeySpec{0.0f, 0.0f, 0}, RmpaCurveKeySpec{1.0f, 10.0f, 2},
                        RmpaCurveKeySpec{2.0f, 20.0f, 9}, RmpaCurveKeySpec{3.0f, 30.0f, 0}};
    RmpaCameraSpec tilt{u"Tilt", {Key(0.0f, 10.0f, 0.0f)}, {}, {}, {}};
    tilt.fieldOfView.constant = 55.0f;
    tilt.roll.keys = {RmpaCurveKeySpec{0.0f, 0.0f, 1, 0.0f, 45.0f, 0.0f, 1.0f}, RmpaCurveKeySpec{2.0f, 0.0f, 0}};
    Cameras cameras({camera, tilt});

    const struct {
        const char16_t* camera;
        float t;
        float fov;
        float roll;
    } kCases[] = {
        {u"Lens", -1.0f, 30.0f, 0.0f},  // before the first key: its value
        {u"Lens", 0.0f, 30.0f, 0.0f},
        {u"Lens", 1.0f, 39.375f, 10.0f},  // Hermite with tangent scale 45; roll at a key
        {u"Lens", 0.5f, 30.0f * 0.84375f + 60.0f * 0.15625f - 45.0f * 0.140625f, 5.0f},
        {u"Lens", 1.5f, 53.203125f, 10.0f},  // roll: step holds
        {u"Lens", 2.5f, 60.0f, 0.0f},      // roll: an unknown kind gives 0
        {u"Lens", 4.0f, 60.0f, 30.0f},     // after the last key: its value
        {u"Tilt", 1.0f, 55.0f, -3.75f},    // no keys: the constant; Hermite roll, scale 30
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.t);
        rmpa::CameraSample sample;
        SampleCameraPath(cameras.Find(c.camera), c.t, &sample);
        EXPECT_NEAR(sample.fieldOfView, c.fov, 2e-3f);
        EXPECT_NEAR(sample.roll, c.roll, 1e-4f);
    }
}

TEST(CameraPathTest, PathWithoutKeysGivesNothing) {
    Cameras cameras({RmpaCameraSpec{u"Empty", {}, {}, {}, {}}});
    rmpa::CameraSample sample;
    sample.position = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_FALSE(SampleCameraPath(cameras.Find(u"Empty"), 1.0f, &sample));
    EXPECT_EQ(sample.position.x, 0.0f);
    EXPECT_FLOAT_EQ(CameraPathDuration(cameras.Find(u"Empty")), 0.0f);
}

}  // namespace
