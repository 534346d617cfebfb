// The vehicle sound table and the sounds every vehicle shares: smoothed
// levels and the level curve, loops driven by play requests, impacts scaled
// by the damage, the water sounds and the collision sound's procedure.
#include <gtest/gtest.h>

#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "tests/game/vehicles/VehicleSoundRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace se_manager_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using vehiclesound::FakePlayer;

// A table of the given row names (a string, or anything else for no cue).
class Table {
public:
    // Writes the rows as an array under the key "table" and attaches a document to the bytes. The
    // bytes are a member, so they live as long as the document; declared first, they are also
    // destroyed after it. A constructor returns no value, which rules out ASSERT_TRUE here, so a
    // failed attach is reported and construction goes on.
    explicit Table(std::vector<TpoNode> rows) {
        datakit::TpoWriter writer;
        writer.Add(u"table", TpoNode::Array(std::move(rows)));
        m_bytes = writer.Write(datakit::Endian::Little);
        EXPECT_TRUE(m_document.Attach(m_bytes.data(), m_bytes.size()));
    }
    const tpk::TpoValue* Value() const { return m_document.FindValue(u"table"); }

private:
    std::vector<uint8_t> m_bytes;
    tpk::TpoDocument m_document;
};

TEST(LevelCurveTest, TheCurveRunsThroughItsPointAndSmallDropsApplyAtOnce) {
    // The curve is the parabola a v² + (1 - a) v, which passes through (0, 0), (x, y) and (1, 1).
    // For the point (0.25, 0.5), a is -4/3, so v = 0.5 gives -1/3 + 7/6 = 0.8333. For (0.5, 1), a
    // is -2 and v = 0.75 would give 1.125, hence the clamp to 1. With x at 0 or 1 no such a can be
    // solved for, and the level passes through unchanged.
    struct Case {
        const char* name;
        float v, x, y, expected;
    };
    const Case kCases[] = {
        {"start", 0.0f, 0.25f, 0.5f, 0.0f},
        {"the point", 0.25f, 0.25f, 0.5f, 0.5f},
        {"between", 0.5f, 0.25f, 0.5f, 0.8333333f},
        {"end", 1.0f, 0.25f, 0.5f, 1.0f},
        {"clamped above", 0.75f, 0.5f, 1.0f, 1.0f},
        // The water sound's default point: no parabola, the straight line.
        {"point (1, 1)", 0.5f, 1.0f, 1.0f, 0.5f},
        {"point (0, 0)", 0.3f, 0.0f, 0.0f, 0.3f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(LevelCurve(c.v, c.x, c.y), c.expected, 1e-6f);
    }
    // The arguments are the current level, the target and the share of the gap taken per call.
    // From 1.0 to 0.98 a tenth of 0.02 is taken off, giving 0.998; a gap of 0.015 is still
    // smoothed, while 0.005 is closed in one call.
    EXPECT_FLOAT_EQ(SmoothLevel(1.0f, 0.995f, 0.1f), 0.995f) << "a drop of 0.005 at once";
    EXPECT_FLOAT_EQ(SmoothLevel(1.0f, 0.98f, 0.1f), 0.998f) << "a drop of 0.02 by a tenth";
    EXPECT_FLOAT_EQ(SmoothLevel(1.0f, 0.985f, 0.1f), 0.9985f);
    EXPECT_FLOAT_EQ(SmoothLevel(0.2f, 0.9f, 0.1f), 0.9f) << "rises at once";
}

TEST(SeManagerTest, ALoopStartsMovesRestartsWhenEndedAndFadesOut) {
    FakePlayer player;
    testsupport::TraceCapture trace;
    // Only row 0 names a cue. The other three still count as rows, so a row's index is its place
    // in the array whether or not it can play.
    const Table rows({TpoNode::String(u"engine"), TpoNode::String(u""), TpoNode::Int(3), TpoNode::String(u"none")});
    SeManager table;
    table.Load(rows.Value());
    ASSERT_EQ(table.RowCount(), 4);
    EXPECT_TRUE(table.GetPreset(0)->HasCue());
    for (int32_t row = 1; row < 4; ++row) EXPECT_FALSE(table.GetPreset(row)->HasCue()) << row;
    // A loop needs a handle slot to keep its playback between updates, so the count is set before
    // the first request.
    table.SetHandleCount(0, 1);
    table.SetFadeOutFrames(0, 180);

    VehicleSePlayRequest request;
    request.on = true;
    request.pitchScale = 1.5f;
    request.volumeScale = 0.5f;
    request.position = {1.0f, 2.0f, 3.0f, 1.0f};
    // The arguments after the request are the row, the handle slot and whether to restart a loop
    // that is already running.
    EXPECT_EQ(table.Update(request, 0, 0, false), SeManager::kPlaying);
    ASSERT_EQ(player.starts.size(), 1u);
    EXPECT_FLOAT_EQ(player.starts[0].volume, 0.25f) << "the preset's 0.5 x 0.5";
    EXPECT_FLOAT_EQ(player.starts[0].pitch, 3.0f) << "the preset's 2 x 1.5";
    EXPECT_FLOAT_EQ(player.starts[0].position.z, 3.0f);

    // Running: moved and rescaled in place.
    request.volumeScale = 1.0f;
    request.position.x = 9.0f;
    table.Update(request, 0, 0, false);
    ASSERT_EQ(player.starts.size(), 1u);
    EXPECT_FLOAT_EQ(player.starts[0].playback->volume, 0.5f);
    EXPECT_FLOAT_EQ(player.starts[0].playback->pitch, 3.0f);
    EXPECT_FLOAT_EQ(player.starts[0].playback->position.x, 9.0f);

    // A playback that ended by itself starts again on the next request.
    player.starts[0].playback->playing = false;
    table.Update(request, 0, 0, false);
    ASSERT_EQ(player.starts.size(), 2u);
    // A restart replaces the running loop.
    table.Update(request, 0, 0, true);
    // The new start is the third, and the second playback was stopped, so the slot never leaves
    // two loops running.
    ASSERT_EQ(player.starts.size(), 3u);
    EXPECT_TRUE(player.starts[1].playback->stopped);

    request.on = false;
    EXPECT_EQ(table.Update(request, 0, 0, false), 0u);
    // The row's fade is set in frames but reaches the player in seconds, at 60 frames a second:
    // 180 / 60 = 3.
    EXPECT_FLOAT_EQ(player.starts[2].playback->fade, 3.0f) << "180 frames";
    EXPECT_FALSE(table.GetRow(0)->handles[0]) << "the handle is let go";
    // With the slot already empty, a second request that is off has nothing to fade and must not
    // start anything.
    table.Update(request, 0, 0, false);
    EXPECT_EQ(player.starts.size(), 3u);

    // A row without cue reports on and plays nothing; a row without handles
    // is traced once.
    table.SetHandleCount(1, 1);
    request.on = true;
    // Row 1 has a slot but no cue, row 2 has neither, and row 7 lies past the four rows. Only the
    // first reports playing; the other two return 0 rather than fail.
    EXPECT_EQ(table.Update(request, 1, 0, false), SeManager::kPlaying);
    EXPECT_EQ(table.Update(request, 2, 0, false), 0u);
    EXPECT_EQ(table.Update(request, 7, 0, false), 0u);
    EXPECT_EQ(player.starts.size(), 3u);
    size_t traced = 0;
    for (const std::string& line : trace.Lines())
        traced += line.find("SeManager::Update( no handle") != std::string::npos;
    // The count covers both calls that returned 0, for rows 2 and 7 together.
    EXPECT_EQ(traced, 1u);

    // The loop was faded out above, so it is started again to give StopAll a running playback.
    // StopAll uses the row's own fade time and empties the slot without removing it, so the row
    // can play again without a new SetHandleCount.
    table.Update(request, 0, 0, false);
    table.StopAll();
    EXPECT_FLOAT_EQ(player.starts.back().playback->fade, 3.0f);
    EXPECT_FALSE(table.GetRow(0)->handles[0]);
    EXPECT_EQ(table.GetRow(0)->handles.size(), 1u) << "the slots stay";
}

TEST(SeManagerTest, AnImpactOfAFifthOfTheDurabilityIsLightAtFullScalingAndMoreIsHeavy) {
    FakePlayer player;
    const Table rows({TpoNode::String(u"light"), TpoNode::String(u"heavy")});
    SeManager table;
    table.Load(rows.Value());
    // The order is lowest and highest volume, then lowest and highest pitch, as factors on the
    // preset's 0.5 and 2.
    const VehicleSeHelper::ImpactScaling scaling{0.2f, 1.0f, 0.5f, 1.5f};
    struct Case {
        const char* name;
        float amount, durability;
        bool scaled;
        const char16_t* cue;
        float volume, pitch;
    };
    // With a = (amount / durability) / 0.2, a damage of 50 out of 500 gives a = 0.5: volume factor
    // 0.2 + 0.5 x 0.8 = 0.6 and pitch factor 0.5 + 0.5 x 1.0 = 1.0. Above a = 1 the heavy row
    // plays at the plain preset: its pitch stays 2, not the 3 that the top of the scaling would
    // give.
    const Case kCases[] = {
        {"a fifth: a = 1", 100.0f, 500.0f, true, u"light", 0.5f * 1.0f, 2.0f * 1.5f},
        {"half a fifth", 50.0f, 500.0f, true, u"light", 0.5f * 0.6f, 2.0f * 1.0f},
        {"nothing", 0.0f, 500.0f, true, u"light", 0.5f * 0.2f, 2.0f * 0.5f},
        {"above a fifth", 101.0f, 500.0f, true, u"heavy", 0.5f, 2.0f},
        {"no scaling", 50.0f, 500.0f, false, u"light", 0.5f, 2.0f},
        {"durability 0 counts as a = 5", 1.0f, 0.0f, true, u"heavy", 0.5f, 2.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        player.starts.clear();
        DamageInfo damage;
        damage.amount = c.amount;
        damage.position = {4.0f, 5.0f, 6.0f, 1.0f};
        // The rows are passed light first, then heavy. No handle count was set on this table, so
        // an impact plays without a slot.
        VehicleSeHelper::PlayImpactSe(table, 0, 1, damage, c.durability, c.scaled ? &scaling : nullptr);
        ASSERT_EQ(player.starts.size(), 1u);
        EXPECT_EQ(player.starts[0].cue, c.cue);
        EXPECT_NEAR(player.starts[0].volume, c.volume, 1e-6f);
        EXPECT_NEAR(player.starts[0].pitch, c.pitch, 1e-6f);
        EXPECT_FLOAT_EQ(player.starts[0].position.y, 5.0f);
    }
}

TEST(SeManagerTest, TheSplashIsAsLoudAsTheFallWasFastAndTheWadingLoopFollowsTheSpeed) {
    FakePlayer player;
    const Table rows({TpoNode::String(u"splash"), TpoNode::String(u"wade"), TpoNode::String(u"exit")});
    SeManager table;
    table.Load(rows.Value());
    // Only the wading row gets a slot, because its loop must be found again to be moved and
    // stopped; the splash and the exit sound are started and left alone.
    table.SetHandleCount(1, 1);
    pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(0.5f);
    pal::physics::RigidBodyInfo info;
    info.m_shape = sphere.Get();
    pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
    ASSERT_TRUE(body);
    VehicleSeHelper::VehicleWaterSe water;
    water.splashRow = 0;
    water.wadingRow = 1;
    water.exitRow = 2;
    // Speeds are divided by this scale and capped at 1: falling at 5 gives 0.5, times the preset's
    // 0.5 is 0.25, while falling at 20 is capped and gives 0.5.
    water.linearSpeedScale = 10.0f;
    water.angularSpeedScale = 1.0f;

    struct Case {
        const char* name;
        float vy;
        float splashVolume;  // 0: no splash started
    };
    const Case kCases[] = {{"falling at 5", -5.0f, 0.25f},
                           {"falling at 20", -20.0f, 0.5f},
                           {"at rest", 0.0f, 0.0f},
                           {"rising", 3.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        player.starts.clear();
        // The level is carried from one update to the next, so it is cleared to keep a fast fall
        // from colouring the next case.
        water.level = 0.0f;
        body->SetLinearVelocity({0.0f, c.vy, 0.0f, 0.0f});
        water.Update(table, 1, body.Get());
        // Starts are counted by cue, so a start of the wading loop in the same update would not be
        // taken for a splash.
        EXPECT_EQ(player.Count(u"splash"), c.splashVolume > 0.0f ? 1u : 0u);
        for (const vehiclesound::Start& s : player.starts) {
            if (s.cue == u"splash") {
                EXPECT_FLOAT_EQ(s.volume, c.splashVolume);
            }
        }
    }

    // Wading at 5 units a second: the loop at half volume; out of the water
    // the exit sound at the level's volume and the loop off.
    table.StopAll();
    player.starts.clear();
    body->SetLinearVelocity({5.0f, 0.0f, 0.0f, 0.0f});
    // From 0 the level rises to 0.5 in one update, since rises are not smoothed; that is why the
    // loop's first volume is already 0.5 x 0.5.
    water.level = 0.0f;
    water.Update(table, 3, body.Get());
    ASSERT_EQ(player.Count(u"wade"), 1u);
    EXPECT_FLOAT_EQ(player.starts[0].volume, 0.25f);
    // The body still moves at 5, yet out of the water the level heads for 0: 0.5 - 0.05 x 0.5 =
    // 0.475.
    water.Update(table, 2, body.Get());
    EXPECT_EQ(player.Count(u"exit"), 1u);
    EXPECT_FLOAT_EQ(player.starts.back().volume, 0.5f * 0.475f) << "the level fell by 0.05 of the gap";
    EXPECT_FALSE(player.starts[0].playback->playing) << "the wading loop stopped";
}

// The collision sound: a map object owns the other body.
class MapLink : public xgs::havok::GameObjectLink {
public:
    // Only addresses are compared, so the object need not be a real scene object. While map is
    // null a null object would match, so map is set before the link is used.
    bool IsMapObject(const xgs::game::SceneObject* object) const override { return object == map; }
    const xgs::game::SceneObject* map = nullptr;
};

TEST(ContactPlaySeProcedureTest, OneSoundAtMostEveryTwelveStepsAndNoneInTheFirstTwelve) {
    FakePlayer player;
    const Table rows({TpoNode::Int(0), TpoNode::String(u"light"), TpoNode::String(u"heavy")});
    SeManager table;
    table.Load(rows.Value());
    VehicleSeHelper::ContactPlaySeProcedure procedure;
    // The last two arguments are the light and the heavy row. Row 0 has no cue, so neither sound
    // can come from it.
    procedure.Attach(nullptr, &table, nullptr, 1, 2);
    auto contact = [](float velocity, bool breaks) {
        RigidBodyContactProcedure::ContactInfo info;
        info.position = {1.0f, 0.0f, 0.0f, 1.0f};
        info.separatingVelocity = velocity;
        auto data = std::make_unique<VehicleSeHelper::ExtendContactData>();
        data->breaksObject = breaks;
        info.userData = std::move(data);
        return info;
    };
    int32_t firstStep = -1;
    size_t sounds = 0;
    for (int32_t step = 1; step <= 36; ++step) {
        procedure.Tick();
        // Three contacts a step, each hard enough to sound, show that the limit holds within a
        // step too: the first one that plays uses up the wait for the rest.
        for (int i = 0; i < 3; ++i) {
            RigidBodyContactProcedure::ContactInfo info = contact(-10.0f, false);
            procedure.OnContact(info);
        }
        if (player.starts.size() > sounds && firstStep < 0) firstStep = step;
        // The starts are not cleared in this loop, so this is a running total.
        sounds = player.starts.size();
    }
    EXPECT_EQ(firstStep, 12) << "the first sound only after 12 steps";
    EXPECT_EQ(sounds, 3u) << "steps 12, 24 and 36";

    struct Case {
        const char* name;
        float velocity;
        bool breaks;
        const char16_t* cue;
        float volume;
    };
    // Here a is the closing speed divided by 5. A speed of 2 gives 0.4 and the light sound; 10
    // gives 2 and the heavy one. When the contact breaks the object the light row is kept, and a
    // is not capped: 0.5 x 2 = 1.0.
    const Case kCases[] = {
        {"hard: heavy at full volume", -10.0f, false, u"heavy", 0.5f},
        {"soft: light at a", -2.0f, false, u"light", 0.5f * 0.4f},
        {"exactly a = 1: light", -5.0f, false, u"light", 0.5f},
        {"breaking the object: light at a", -10.0f, true, u"light", 0.5f * 2.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        player.starts.clear();
        // Fills the wait by hand; otherwise the sound of the last step or the previous case would
        // silence this one.
        procedure.repeatCounter = procedure.repeatInterval;
        RigidBodyContactProcedure::ContactInfo info = contact(c.velocity, c.breaks);
        procedure.OnContact(info);
        ASSERT_EQ(player.starts.size(), 1u);
        EXPECT_EQ(player.starts[0].cue, c.cue);
        EXPECT_FLOAT_EQ(player.starts[0].volume, c.volume);
    }

    // Queued: only contacts that close in, with a map object.
    MapLink link;
    int mapObject = 0;
    // The address of a plain int stands for the map object. It serves only as an identity, matched
    // against the owner stored on the body below, and must not be dereferenced.
    link.map = reinterpret_cast<const xgs::game::SceneObject*>(&mapObject);
    xgs::havok::SetGameObjectLink(&link);
    pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(0.5f);
    pal::physics::RigidBodyInfo info;
    info.m_shape = sphere.Get();
    pal::physics::Ref<pal::physics::RigidBody> other = pal::physics::RigidBody::Create(info);
    other->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(&mapObject));
    EXPECT_TRUE(procedure.Accept(other.Get(), contact(-1.0f, false)));
    // The velocity must be strictly negative: a contact at rest is refused as well as one moving
    // apart.
    EXPECT_FALSE(procedure.Accept(other.Get(), contact(0.0f, false))) << "not closing in";
    EXPECT_FALSE(procedure.Accept(other.Get(), contact(1.0f, false)));
    // The same closing velocity as the accepted contact, so the missing owner alone causes the
    // refusal.
    other->SetProperty(xgs::havok::kPropertyOwner, 0);
    EXPECT_FALSE(procedure.Accept(other.Get(), contact(-1.0f, false))) << "no map object";
    // The link is global and points at a local object, so it is reset before that object goes out
    // of scope. The checks above are all EXPECTs, so a failing one still reaches this line.
    xgs::havok::SetGameObjectLink(nullptr);
}

}  // namespace se_manager_test
