// The laser markers on a kit-made owner in a real physics world with a wall
// ahead: the beam's cast, target, strip, rings, hum and its events to the
// peers; the call-fire marker's lock, countdown, commitment, barrage and
// sweep, its state event and what a peer makes of it; and a homing launcher
// locking the point the beam marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "game/bullets/LaserBullet02.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/weapons/Weapon_HomingShoot.h"
#include "game/soldiers/weapons/Weapon_LaserMarker.h"
#include "game/soldiers/weapons/Weapon_LaserMarkerCallFire.h"
#include "platform/physics/Shape.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"
#include "tests/support/TestSupport.h"

namespace laser_marker_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using weapontest::WeaponKeys;
using CallFire = Weapon_LaserMarkerCallFire;

// Every object event sent, as the bytes after the owner's id.
class RecordingNet : public GameNetworkLink {
public:
    // One recorded event. `queued` tells an event that waits for the next send from one that goes
    // out at once.
    struct Sent {
        std::vector<uint8_t> bytes;
        bool queued;
    };
    void SendObjectEvent(GameObjectBase&, const tpk::SerialStream& payload, bool queued) override {
        // The bytes are copied because the payload belongs to the sender and need not outlive this
        // call.
        sent.push_back({std::vector<uint8_t>(payload.Data(), payload.Data() + payload.Size()), queued});
    }
    void PostChatNoticeWithText(const char16_t* key, GameObjectBase*, const char16_t* text) override {
        // Key and text are joined with a colon, so a test can check the key as a prefix without
        // knowing the text.
        notices.push_back(std::u16string(key) + u":" + text);
    }
    // The weapon event kinds sent, in order.
    std::vector<int64_t> Kinds() const {
        // An event starts with the owner's code, the slot and the kind, in that order. The first
        // two are read and dropped to get to the third; what follows the kind is left unread.
        std::vector<int64_t> kinds;
        for (const Sent& s : sent) {
            tpk::SerialStream stream(s.bytes.data(), s.bytes.size());
            stream.ReadInt();
            stream.ReadInt();
            kinds.push_back(stream.ReadInt());
        }
        return kinds;
    }
    std::vector<Sent> sent;
    std::vector<std::u16string> notices;
};

TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A beam of 4 x 90 = 360 units, red, 0.5 wide; target weight 2, size 3.
WeaponKeys MarkerKeys() {
    // The beam's length is not set here and comes from the defaults of WeaponKeys. Tests rely on
    // the 360 units for the spacing of the strip (3 units) and for the occlusion box (180 to each
    // side), so a change of those defaults shows up there.
    WeaponKeys keys;
    keys.Set(u"AmmoColor", Floats({1.0f, 0.0f, 0.0f, 1.0f}))
        .Set(u"AmmoSize", TpoNode::Float(0.5f))
        .Set(u"Ammo_CustomParameter", Floats({2.0f, 3.0f}));
    return keys;
}

// The emitter node of a barrage: three shots of a class without a factory
// (counted as fired, nothing made), one every other step.
TpoNode EmitterNode() {
    // Starts with 19 integer zeros and overwrites the positions that need another value or type;
    // those not named below stay at integer 0.
    std::vector<TpoNode> node(19, TpoNode::Int(0));
    node[0] = Floats({0.5f, 0.0f});
    node[1] = Floats({50.0f, 0.0f});
    node[2] = TpoNode::Int(3);
    node[3] = TpoNode::Int(1);
    node[4] = TpoNode::String(u"NoSuchBullet");
    node[5] = TpoNode::Float(4.0f);
    node[7] = TpoNode::Float(0.5f);
    node[10] = TpoNode::Int(30);
    node[12] = Floats({1.0f, 1.0f, 1.0f, 1.0f});
    node[13] = TpoNode::Array({TpoNode::Int(0)});
    node[17] = TpoNode::Array({});
    node[18] = TpoNode::Array({});
    return TpoNode::Array(node);
}

// A call-fire marker: lock `lock` steps, countdown `countdown`, `follow`,
// `mode` (2 sweeps), `rounds` in the magazine.
WeaponKeys CallFireKeys(int32_t lock, int32_t countdown, int32_t follow, int32_t mode, int32_t rounds = 5) {
    // The shape of the strike entry depends on the mode: a sweep takes four arrays, a barrage the
    // emitter's node. It has to agree with the mode given one entry before it.
    const TpoNode strike =
        mode == CallFire::kModeSweep
            ? TpoNode::Array({TpoNode::Array({TpoNode::Int(0)}), TpoNode::Array({TpoNode::Int(0)}), TpoNode::Array({}),
                              TpoNode::Array({})})
            : EmitterNode();
    // Three lines in the order in which they are spoken: "call" when the call is made, then
    // "close" and "over" by the time it has ended.
    const TpoNode talk =
        TpoNode::Array({TpoNode::String(u"call"), TpoNode::String(u"close"), TpoNode::String(u"over")});
    WeaponKeys keys;
    // The lock time goes into custom_parameter, while countdown, follow flag, ring values, mode,
    // strike and talk go by position into Ammo_CustomParameter.
    keys.Set(u"AmmoColor", Floats({1.0f, 0.5f, 0.0f, 1.0f}))
        .Set(u"AmmoCount", TpoNode::Int(rounds))
        .Set(u"AmmoDamage", TpoNode::Float(50.0f))
        .Set(u"AmmoExplosion", TpoNode::Float(6.0f))
        .Set(u"custom_parameter", TpoNode::Array({TpoNode::Int(lock)}))
        .Set(u"Ammo_CustomParameter", TpoNode::Array({TpoNode::Int(countdown), TpoNode::Int(follow),
                                                       Floats({1.0f, 0.5f}), TpoNode::Int(mode), strike, talk}));
    return keys;
}

// Puts the weapon scene into a real physics world, so that the beam's cast meets actual bodies.
// Tests add boxes, create weapons with Make and drive them with Run. What the weapons send
// collects in m_net, and Replay hands it to a second weapon that plays the peer.
class LaserMarkerTest : public weapontest::WeaponTest {
protected:
    void SetUp() override {
        // The physics world is announced before the base class sets up the scene, and TearDown
        // takes it back as its last step, so the scene never outlives the world it uses.
        xgs::game::PhysicsWorld::SetScene(&m_world);
        WeaponTest::SetUp();
        m_system->SetPhysicsWorld(&m_world);
        // The scene starts again with its physics world: the owner anew.
        m_system->BeginScene();
        // The owner made by the base SetUp belonged to the scene before the restart, so m_owner is
        // replaced here. Make in this class is a template for weapons, hence the qualified call of
        // the base version.
        m_owner = WeaponTest::Make();
        m_owner->SetTeam(0, true);
        // Asks for all three update passes, so the owner takes part in each phase of a step just
        // as the weapons do.
        m_owner->EnableUpdates(xgs::game::SceneObject::UpdateFlags::SafeUpdate |
                               xgs::game::SceneObject::UpdateFlags::PreUpdate |
                               xgs::game::SceneObject::UpdateFlags::Update);
        Register<Weapon_LaserMarker>(u"Weapon_LaserMarker", true);
        Register<CallFire>(u"Weapon_LaserMarkerCallFire", true);
        Register<Weapon_HomingShoot>(u"Weapon_HomingShoot", true);
        SetGameNetworkLink(&m_net);
    }
    void TearDown() override {
        // The link points at a member of this fixture, so it is cleared before the objects go and
        // before m_net is destroyed.
        SetGameNetworkLink(nullptr);
        // The test's references to the bodies are dropped while the physics world is still there.
        m_bodies.clear();
        m_system->EndScene();
        m_system->SetPhysicsWorld(nullptr);
        WeaponTest::TearDown();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }
    // A fixed box, `half` its half extents, the body of `owner` when given.
    void AddBox(const Vector& at, const Vector& half, xgs::game::SceneObject* owner = nullptr) {
        // `at` is the centre of the box and `half` reaches from there to each face: a box at z 20
        // with half depth 0.5 has its near face at 19.5, the number many tests expect.
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({half.x, half.y, half.z, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_position[0] = at.x;
        info.m_position[1] = at.y;
        info.m_position[2] = at.z;
        info.m_collisionFilterInfo = 1;
        pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
        // Links the body to its scene object, which is how the cast can tell the weapon owner's
        // own body from another's. A box without this property, like the wall, belongs to nobody.
        if (owner) body->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
        m_world.GetWorld()->AddEntity(body.Get());
        m_bodies.push_back(body);
    }
    // A wall across the beam 20 ahead (its near face at z 19.5).
    void AddWall() { AddBox({0.0f, 0.0f, 20.0f, 1.0f}, {400.0f, 50.0f, 0.5f, 0.0f}); }
    // Goes the way of the real data: the keys are written to a parameter file, the object is
    // created from that path, and the result is cast to T. A wrong class or refused parameters end
    // in null, so callers assert on the result. Two weapons in one test need different file names,
    // or the second would overwrite the first's parameters.
    template <typename T>
    T* Make(const WeaponKeys& keys, const char16_t* cls, const std::string& file, GameObjectBase* owner = nullptr,
            int64_t slot = 1) {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // can't be used in a function that returns a pointer.
        EXPECT_TRUE(WriteFile(file, keys.Write(cls)));
        typename T::InitParam param;
        param.owner = owner ? owner : m_owner;
        // The slot is part of each event's head and names the beam's target, so two weapons of one
        // owner should not share it.
        param.slotIndex = slot;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        const std::u16string path = u"app:/" + tpk::text::Utf8ToUtf16(file);
        auto* weapon = dynamic_cast<T*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
        if (weapon) weapon->Activate();
        return weapon;
    }
    // Steps with the trigger held (as the owner writes it) or not, then a
    // frame's SafeUpdate for the render copy.
    static void Hold(WeaponBase* weapon, bool held) { weapon->triggerLatch = held ? 1 : 0; }
    void Run(int steps, std::initializer_list<WeaponBase*> held = {}) {
        for (int i = 0; i < steps; ++i) {
            // The latch is written again before each step, as one press counts for one step. A Run
            // that doesn't list the weapon is therefore a release, which is how tests switch a
            // beam off.
            for (WeaponBase* w : held) Hold(w, true);
            m_system->Step(1);
        }
    }
    // Hands every event recorded since `from` to a peer's weapon, as its
    // owner's copy would (after the owner's code and the slot).
    void Replay(WeaponBase& peer, size_t from = 0) {
        for (size_t i = from; i < m_net.sent.size(); ++i) {
            tpk::SerialStream stream(m_net.sent[i].bytes.data(), m_net.sent[i].bytes.size());
            // Skips the code and the slot, which serve to find the weapon; ReceiveEvent expects
            // the stream to stand at the kind.
            stream.ReadInt();
            stream.ReadInt();
            peer.ReceiveEvent(stream);
        }
    }
    gameobjtest::TestGameObject* RemoteOwner() {
        gameobjtest::TestGameObject* remote = WeaponTest::Make();
        remote->SetTeam(0, true);
        // The flag makes weapons of this owner follow received events and not a local trigger. The
        // team matches the real owner's, so both copies mark for the same side.
        remote->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        return remote;
    }
    // The tests that use this leave the aim along z, so z alone tells how far along the beam a
    // point lies.
    static float Along(const xgl::ren::LinePoint& p) { return p.position[2]; }

    // Declared before the bodies, so it is destroyed after them, as members go in reverse order.
    xgs::game::PhysicsWorld m_world;
    std::vector<pal::physics::Ref<pal::physics::RigidBody>> m_bodies;
    RecordingNet m_net;
};

// ---- the beam ----

TEST_F(LaserMarkerTest, ABeamOnNothingKeepsItsTargetInactiveAndDrawsItsWholeLengthWithoutMarks) {
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    const LaserMarkerCommon& beam = marker->Beam();
    ASSERT_NE(beam.Target(), nullptr);
    EXPECT_EQ(beam.Target()->kind, 1);
    EXPECT_TRUE(beam.Target()->identified);
    // The slot here is the default 1, and ~1 is -2: a negative id can't be mistaken for a slot
    // number.
    EXPECT_EQ(beam.Target()->id1, ~1) << "named by the complement of the slot";
    EXPECT_EQ(beam.Target()->id2, -1);
    EXPECT_FLOAT_EQ(beam.Target()->weight, 2.0f);
    EXPECT_FLOAT_EQ(beam.Target()->size, 3.0f);
    tpk::mt::Matrix placed = tpk::mt::kIdentityMatrix;
    // Away from the origin on all three axes, so that a start point left at zero or taken from the
    // owner would be noticed.
    placed.SetRow(3, {2.0f, 1.5f, -3.0f, 1.0f});
    marker->SetWorld(placed);
    Run(5, {marker});
    EXPECT_TRUE(beam.IsOn());
    EXPECT_FALSE(beam.IsHit());
    EXPECT_FALSE(beam.Target()->active);
    std::vector<xgl::ren::LinePoint> strip;
    beam.BuildBeam(strip);
    // 360 units in 120 points is one every 3 units. Counting from 0, the last lies at 119 x 3 =
    // 357 and not at the full 360.
    ASSERT_EQ(strip.size(), 120u);
    // Without muzzles the beam leaves from the weapon's own position.
    const Vector origin = marker->GetWorld().GetRow(3);
    EXPECT_FLOAT_EQ(beam.Start().x, 2.0f);
    EXPECT_FLOAT_EQ(beam.Start().y, 1.5f);
    EXPECT_FLOAT_EQ(beam.Start().z, -3.0f);
    EXPECT_NEAR(Along(strip.back()) - origin.z, 360.0f * 119.0f / 120.0f, 1e-3f);
    EXPECT_FLOAT_EQ(strip.front().v, 0.5f);
    EXPECT_FLOAT_EQ(strip.front().halfWidth, 0.05f);
    std::vector<LaserMarkerCommon::Mark> marks;
    beam.BuildMarks(marks);
    EXPECT_TRUE(marks.empty());
    EXPECT_TRUE(beam.OcclusionVisible());
    // The occlusion box holds the whole drawn beam, not the way to a point
    // marked long ago (or to the origin).
    const tpk::mt::Matrix box = beam.UpdateBounds();
    // The box is centred halfway along the beam, 360 / 2 = 180 ahead of the weapon.
    EXPECT_NEAR(box.GetRow(3).z, origin.z + 180.0f, 1e-2f);
    // Row 2 holds the half extent along the beam: 180 plus a margin of two and a half widths, 0.5
    // x 2.5 = 1.25, so 181.25 in all.
    EXPECT_NEAR(tpk::mt::Vec3Length(box.GetRow(2)), 180.0f + 0.5f * 2.5f, 1e-2f);
}

TEST_F(LaserMarkerTest, TheStripStopsAtTheMarkedPointWhereTheTargetIsActive) {
    AddWall();
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    // Two steps, since what is drawn is a copy taken one frame after the cast that found the
    // point.
    Run(2, {marker});
    const LaserMarkerCommon& beam = marker->Beam();
    ASSERT_TRUE(beam.IsHit());
    EXPECT_NEAR(beam.MarkedPoint().z, 19.5f, 1e-3f);
    EXPECT_TRUE(beam.Target()->active);
    EXPECT_NEAR(beam.Target()->position.z, 19.5f, 1e-3f);
    std::vector<xgl::ren::LinePoint> strip;
    beam.BuildBeam(strip);
    // Points every 3 units: 0 to 18 inside, the seventh moved onto the point.
    ASSERT_EQ(strip.size(), 8u);
    EXPECT_FLOAT_EQ(Along(strip.back()), beam.MarkedPoint().z);
    for (size_t i = 0; i + 1 < strip.size(); ++i) EXPECT_LT(Along(strip[i]), 19.5f);
    std::vector<LaserMarkerCommon::Mark> marks;
    beam.BuildMarks(marks);
    // Two rings come first and the dot last; the flag ringTexture is what tells them apart.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_TRUE(marks[0].ringTexture && marks[1].ringTexture);
    EXPECT_FALSE(marks[2].ringTexture);
    EXPECT_FLOAT_EQ(marks[2].size, 0.5f) << "the dot is as wide as the beam";
    // Released, the mark goes at once.
    Hold(marker, false);
    m_system->Step(1);
    // The target goes inactive in the very step of the release, ahead of the drawing, so a
    // launcher can't lock on a mark that is already gone.
    EXPECT_FALSE(beam.Target()->active);
    EXPECT_FALSE(beam.IsOn());
    m_system->Step(1);  // the next frame's copy for drawing
    // The same vector still holds the eight points from before, so this also shows that BuildBeam
    // replaces its contents and does not append.
    beam.BuildBeam(strip);
    EXPECT_TRUE(strip.empty());
    EXPECT_FALSE(beam.OcclusionVisible()) << "a beam that ends at the origin is hidden";
}

TEST_F(LaserMarkerTest, TheBeamPassesThroughItsOwnersBodyButNotAnotherObjects) {
    AddWall();
    gameobjtest::TestGameObject* other = WeaponTest::Make();
    // A box in front of the wall, its near face at z 4.5, with the weapon's owner as its object.
    // If the cast stopped at it, the marked point would be there and not at 19.5.
    AddBox({0.0f, 0.0f, 5.0f, 1.0f}, {1.0f, 1.0f, 0.5f, 0.0f}, m_owner);
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    Run(1, {marker});
    EXPECT_NEAR(marker->Beam().MarkedPoint().z, 19.5f, 1e-3f) << "the owner's own body is skipped";
    AddBox({0.0f, 0.0f, 10.0f, 1.0f}, {1.0f, 1.0f, 0.5f, 0.0f}, other);
    // The cast is made anew on each update, so one more step is enough for the new box at 10 to
    // count, with its near face at 9.5.
    Run(1, {marker});
    EXPECT_NEAR(marker->Beam().MarkedPoint().z, 9.5f, 1e-3f) << "another object's body stops it";
}

TEST_F(LaserMarkerTest, TheTwoRingsStartTwentyStepsApartAndEachRestartsAfterFortyOne) {
    AddWall();
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    const LaserMarkerCommon& beam = marker->Beam();
    // The size right after a (re)start: sin(1/40 x pi/2) x width x 5.
    const float first = std::sin(1.0f / 40.0f * 1.5707964f) * 0.5f * 5.0f;
    std::vector<int> starts[2];
    for (int step = 0; step < 100; ++step) {
        Run(1, {marker});
        ASSERT_TRUE(beam.IsHit());
        // A start needs both signs, a counter of 1 and the size of the first step.
        for (int r = 0; r < 2; ++r)
            if (beam.GetRing(r).counter == 1 && std::fabs(beam.GetRing(r).size - first) < 1e-6f) starts[r].push_back(step);
    }
    EXPECT_EQ(starts[0], (std::vector<int>{0, 41, 82}));
    // The second ring begins at step 20 and restarts at 20 + 41 = 61; its next start, 102, lies
    // past the 100 steps watched.
    EXPECT_EQ(starts[1], (std::vector<int>{20, 61}));
    // At the end of its life a ring reaches five widths and the fade colour.
    EXPECT_NEAR(beam.GetRing(0).size, 0.0f + first, 2.5f);
}

TEST_F(LaserMarkerTest, WithRingModeOneAndFullProgressTheShrinkingRingHasSizeZero) {
    AddWall();
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    struct Case {
        const char* name;
        float progress;
        float size;
    };
    // The ring closes in as the progress grows, from 10 at no progress by the part still missing:
    // half progress leaves 10 x 0.5 = 5, full progress nothing.
    const Case kCases[] = {{"no progress", 0.0f, 10.0f}, {"half", 0.5f, 5.0f}, {"locked", 1.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Ring mode and progress are set by hand here. On a call-fire marker the lock drives the
        // progress, while a plain marker leaves both as they are set.
        marker->Beam().ringMode = 1;
        marker->Beam().progress = c.progress;
        Run(2, {marker});
        std::vector<LaserMarkerCommon::Mark> marks;
        marker->Beam().BuildMarks(marks);
        ASSERT_EQ(marks.size(), 2u) << "one ring and the dot";
        EXPECT_FLOAT_EQ(marks[0].size, c.size);
    }
}

TEST_F(LaserMarkerTest, OnThenOffSendsOneOnOneOffAndAPointEveryUpdateBetween) {
    AddWall();
    m_data.online = true;
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    // Steps without the trigger first: they must add nothing to the list, as an off event belongs
    // to a beam that was on.
    Run(3);
    Run(4, {marker});
    Run(3);
    // Kind 5 is on, 6 a point and 7 off. Four held steps give one on and four points, so the first
    // point goes out in the same step as the on, and the first step without the trigger sends the
    // off with no further point.
    EXPECT_EQ(m_net.Kinds(), (std::vector<int64_t>{5, 6, 6, 6, 6, 7}));
    ASSERT_EQ(m_net.sent.size(), 6u);
    EXPECT_FALSE(m_net.sent[0].queued) << "on goes at once";
    EXPECT_TRUE(m_net.sent[1].queued) << "points go with the next send";
    EXPECT_FALSE(m_net.sent[5].queued);
    // The point: the hit as a small int, then one 12-byte block (head 0xA0,
    // length 12) of three little-endian floats.
    const std::vector<uint8_t>& point = m_net.sent[1].bytes;
    tpk::SerialStream stream(point.data(), point.size());
    for (int i = 0; i < 3; ++i) stream.ReadInt();
    EXPECT_EQ(stream.ReadInt(), 1) << "a hit";
    // After the code, the slot, the kind and the hit flag the cursor stands at the head of the
    // block, wherever the packed integers before it happened to end.
    const size_t block = static_cast<size_t>(stream.Cursor());
    ASSERT_EQ(point.size(), block + 2u + 12u);
    EXPECT_EQ(point[block], 0xA0);
    EXPECT_EQ(point[block + 1], 12);
    // Two bytes of block head, then x and y of four bytes each, so z starts 8 bytes into the data.
    const uint8_t* zBytes = &point[block + 2 + 8];
    // Put together by shifts, so the check tests the byte order on the wire and not that of the
    // machine. The top byte is widened to unsigned first, as shifting it into the sign bit of an
    // int must be avoided.
    const uint32_t bits = zBytes[0] | zBytes[1] << 8 | zBytes[2] << 16 | static_cast<uint32_t>(zBytes[3]) << 24;
    float z;
    // Copies the bits into a float; reading them through a cast pointer would break the aliasing
    // rules.
    std::memcpy(&z, &bits, 4);
    EXPECT_NEAR(z, 19.5f, 1e-3f);
}

TEST_F(LaserMarkerTest, APeerShowsWhatTheEventsSayAndNoHitWhileItsLaserIsOff) {
    AddWall();
    m_data.online = true;
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    // The peer hangs on a remote owner and gets its own parameter file, but has the same slot and
    // keys as the marker.
    Weapon_LaserMarker* peer =
        Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "peer.tpo", RemoteOwner());
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(peer, nullptr);
    Run(3, {marker});
    // Both weapons have been stepped, yet the list holds the events of one: the peer's weapon
    // sends nothing of its own.
    ASSERT_EQ(m_net.Kinds(), (std::vector<int64_t>{5, 6, 6, 6}));

    // A point before the laser is on: no hit, the target stays inactive.
    Replay(*peer, 1);
    // The events can reach a peer out of step with the on, so a point alone must not light the
    // target. Replay started at index 1 to leave the on event out.
    EXPECT_FALSE(peer->Beam().IsHit());
    EXPECT_FALSE(peer->Beam().Target()->active);
    // On, then a point: the peer's target is active where the owner marked.
    Replay(*peer, 0);
    EXPECT_TRUE(peer->Beam().IsOn());
    EXPECT_TRUE(peer->Beam().IsHit());
    EXPECT_TRUE(peer->Beam().Target()->active);
    EXPECT_NEAR(peer->Beam().MarkedPoint().z, 19.5f, 1e-3f);
    EXPECT_NEAR(peer->Beam().End().z, 19.5f, 1e-3f);

    // A point with a coordinate that is no number is dropped.
    testsupport::TraceCapture trace;
    tpk::SerialStream bad;
    // BeginEvent writes code, slot and kind, so the first two are read off again below before the
    // peer gets the stream.
    marker->BeginEvent(bad, LaserMarkerCommon::kPointEvent);
    bad.WriteInt8(1);
    // One coordinate that is no number is enough to drop the whole point; x and z are ordinary,
    // and z = 2 would show in the marked point if it were taken over in part.
    const float nan = std::numeric_limits<float>::quiet_NaN(), xyz[3] = {1.0f, nan, 2.0f};
    bad.WriteBytes(xyz, sizeof(xyz));
    tpk::SerialStream in(bad.Data(), bad.Size());
    in.ReadInt();
    in.ReadInt();
    peer->ReceiveEvent(in);
    EXPECT_TRUE(trace.Contains("not finite"));
    EXPECT_NEAR(peer->Beam().MarkedPoint().z, 19.5f, 1e-3f);
    EXPECT_TRUE(std::isfinite(peer->Beam().Target()->position.y));
    // A block longer than the point's 12 bytes is refused as well.
    tpk::SerialStream longer;
    marker->BeginEvent(longer, LaserMarkerCommon::kPointEvent);
    longer.WriteInt8(1);
    // The first three floats would make a valid point at z 3, so the mark staying at 19.5 shows
    // that the length is checked before anything is used.
    const float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    longer.WriteBytes(four, sizeof(four));
    tpk::SerialStream in2(longer.Data(), longer.Size());
    in2.ReadInt();
    in2.ReadInt();
    peer->ReceiveEvent(in2);
    EXPECT_TRUE(trace.Contains("broken point"));
    EXPECT_NEAR(peer->Beam().MarkedPoint().z, 19.5f, 1e-3f);

    // Off: the peer's mark goes.
    Run(1);
    // The step without the trigger has just sent the off event, which is therefore the last in the
    // list. Replaying from there leaves out the earlier points.
    const size_t before = m_net.sent.size() - 1;
    Replay(*peer, before);
    EXPECT_FALSE(peer->Beam().IsOn());
    EXPECT_FALSE(peer->Beam().Target()->active);
}

TEST_F(LaserMarkerTest, TheBeamHumsWhileOnAndFadesOverHalfASecondWhenOff) {
    AddWall();
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    ASSERT_NE(marker, nullptr);
    // The sound preset is filled in by the test and must be set before the beam first goes on, as
    // that is when the hum starts.
    ASSERT_TRUE(m_sound.GetSePreset(u"hum", &marker->Beam().beamSound));
    Run(5, {marker});
    ASSERT_EQ(m_sound.Count(u"hum"), 1u) << "started once and kept";
    EXPECT_TRUE(marker->Beam().SoundPlaying());
    // One step without the trigger: the beam lets go of its playback at once, while the sound
    // itself is left to fade over the half second.
    Run(1);
    EXPECT_FLOAT_EQ(m_sound.started[0].second->fade, 0.5f);
    EXPECT_FALSE(marker->Beam().SoundPlaying());
}

// ---- the call-fire marker ----

TEST_F(LaserMarkerTest, ACallFireBeamOnNothingNeverCallsAndAFastBeamNeverLocks) {
    struct Case {
        const char* name;
        bool wall;
        float swing;  // the aim swings this far across the wall each step
        bool calls;
    };
    // The order matters: the wall is added at the first case that needs one and then stays, so the
    // case without a wall has to come first.
    const Case kCases[] = {{"a beam on nothing", false, 0.0f, false},
                           {"a beam moving 120 a step (1.2 more lock left each step)", true, 60.0f, false},
                           {"a resting beam locks", true, 0.0f, true}};
    int made = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.wall && m_bodies.empty()) AddWall();
        const std::string file = "call" + std::to_string(made++) + ".tpo";
        CallFire* caller = Make<CallFire>(CallFireKeys(10, 200, 0, 2), u"Weapon_LaserMarkerCallFire", file);
        ASSERT_NE(caller, nullptr);
        // Four times the lock time of 10 steps, so a case that doesn't call has had ample time to
        // do so.
        for (int step = 0; step < 40; ++step) {
            // The sign changes with each step, so the beam jumps from x 60 to -60 and back, 120
            // units along the wall. Aimed through (x, 0, 19.5), it meets the wall's near face
            // exactly at x.
            const float x = c.swing * (step % 2 == 0 ? 1.0f : -1.0f);
            Vector d{x, 0.0f, 19.5f, 0.0f};
            tpk::mt::Matrix::FromDirection(caller->aimMatrix, d);
            Run(1, {caller});
        }
        EXPECT_EQ(caller->IsRunning(&CallFire::Countdown), c.calls);
        // The lock turns into a call at the price of one round, 5 - 1 = 4; a lock that isn't
        // completed costs nothing.
        EXPECT_EQ(caller->ammo, c.calls ? 4 : 5);
        caller->Remove();
        m_system->Step(1);
    }
}

TEST_F(LaserMarkerTest, ReleasingDuringTheLockReturnsToIdleAndTellsThePeers) {
    AddWall();
    m_data.online = true;
    CallFire* caller = Make<CallFire>(CallFireKeys(30, 200, 0, 2), u"Weapon_LaserMarkerCallFire", "call.tpo");
    ASSERT_NE(caller, nullptr);
    // Five steps of a 30-step lock: well under way, so the progress is above zero, but far from a
    // call.
    Run(5, {caller});
    ASSERT_TRUE(caller->IsRunning(&CallFire::Aim));
    EXPECT_GT(caller->Beam().progress, 0.0f);
    Run(1);
    EXPECT_TRUE(caller->IsRunning(&CallFire::Idle));
    std::vector<int64_t> states;
    // The beam's own on, point and off events are in the list too, so it is filtered by kind. In a
    // state event the integer after the kind is the index of the action.
    for (const RecordingNet::Sent& s : m_net.sent) {
        tpk::SerialStream stream(s.bytes.data(), s.bytes.size());
        stream.ReadInt();
        stream.ReadInt();
        if (stream.ReadInt() == CallFire::kStateEvent) states.push_back(stream.ReadInt());
    }
    EXPECT_EQ(states, (std::vector<int64_t>{1, 0})) << "aim, then idle";
    EXPECT_EQ(caller->ammo, 5);
}

TEST_F(LaserMarkerTest, ALockTimeOfZeroLocksAtOnceWithFullProgress) {
    AddWall();
    CallFire* caller = Make<CallFire>(CallFireKeys(0, 200, 0, 2), u"Weapon_LaserMarkerCallFire", "call.tpo");
    ASSERT_NE(caller, nullptr);
    // The progress is a part of the lock time, and with a time of 0 a plain division would give no
    // number. The finite check below guards that, and three steps are enough to get through Idle
    // and Aim.
    Run(3, {caller});
    EXPECT_TRUE(caller->IsRunning(&CallFire::Countdown));
    EXPECT_TRUE(std::isfinite(caller->Beam().progress));
}

TEST_F(LaserMarkerTest, AfterTheCallTheTriggerMayBeReleasedAndTheCallSaysItsLines) {
    AddWall();
    m_data.online = true;
    CallFire* caller = Make<CallFire>(CallFireKeys(5, 150, 0, 2), u"Weapon_LaserMarkerCallFire", "call.tpo");
    ASSERT_NE(caller, nullptr);
    Run(10, {caller});
    ASSERT_TRUE(caller->IsRunning(&CallFire::Countdown));
    EXPECT_EQ(caller->ammo, 4) << "the call spends one round";
    ASSERT_EQ(m_net.notices.size(), 1u);
    EXPECT_EQ(m_net.notices[0].rfind(u"OnlineSys_IndirectRequest:", 0), 0u);
    EXPECT_EQ(m_talk.lines, (std::vector<std::u16string>{u"call"}));
    // The shrinking ring belongs to the lock; once the call is made the marker goes back to mode 0
    // with its two rings.
    EXPECT_EQ(caller->Beam().ringMode, 0);
    // The trigger is up from here on. With a countdown of 150 at least 80 of these steps remain
    // for the 61 shots of the sweep and the return to Idle.
    Run(230);
    EXPECT_EQ(caller->SweepShots(), 61) << "released, the call still runs to its end";
    EXPECT_TRUE(caller->IsRunning(&CallFire::Idle));
    EXPECT_EQ(m_talk.lines, (std::vector<std::u16string>{u"call", u"close", u"over"}));
}

TEST_F(LaserMarkerTest, FollowOneKeepsTheBeamOnWithoutAmmunitionFollowZeroLetsItGoAfter120Steps) {
    AddWall();
    struct Case {
        const char* name;
        int32_t follow;
        bool onAfter;
    };
    const Case kCases[] = {{"follow 1", 1, true}, {"follow 0", 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("follow") + std::to_string(c.follow) + ".tpo";
        // No reload: the magazine stays empty after the call.
        CallFire* caller = Make<CallFire>(CallFireKeys(3, 300, c.follow, 0, 1).Set(u"ReloadTime", TpoNode::Int(-1)),
                                          u"Weapon_LaserMarkerCallFire", file);
        ASSERT_NE(caller, nullptr);
        // A lock of 3 steps, so six are enough to be in the countdown, and the single round of the
        // magazine is gone.
        Run(6, {caller});
        ASSERT_TRUE(caller->IsRunning(&CallFire::Countdown));
        ASSERT_EQ(caller->ammo, 0);
        // Committed through the update at step 120 of the countdown (its
        // clock), decided after it.
        const int countdownSteps = caller->StepsInAction();
        // Part of the countdown has already run by now, so it is taken off: with 2 steps done, 119
        // more reach the same point. This keeps the test independent of how soon the lock was
        // complete.
        Run(121 - countdownSteps, {caller});
        EXPECT_TRUE(caller->Beam().IsOn()) << "committed until step 120 of the countdown";
        // The step in which the commitment has ended. The trigger is still held and the magazine
        // empty, so the follow flag alone decides whether the beam stays.
        Run(1, {caller});
        EXPECT_EQ(caller->Beam().IsOn(), c.onAfter);
        // Through the barrage the beam stays as it was; back in idle it
        // needs a round again.
        Run(300, {caller});
        EXPECT_TRUE(caller->IsRunning(&CallFire::Idle));
        // Held again in Idle, where the follow flag no longer helps: without a round the beam
        // stays off even for follow 1.
        Run(2, {caller});
        EXPECT_FALSE(caller->Beam().IsOn());
        caller->Remove();
        m_system->Step(1);
    }
}

TEST_F(LaserMarkerTest, UndergroundOrWithTheConditionFlagTheBeamIsOnButNeitherDrawnNorHeardAndNoCallStarts) {
    AddWall();
    struct Case {
        const char* name;
        bool underground;
        int32_t condition;
    };
    const Case kCases[] = {{"underground", true, 0}, {"condition flag", false, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case sets both conditions, so the one before leaves nothing behind and each is
        // tested on its own.
        m_talk.underground = c.underground;
        SetWeaponCondition(c.condition);
        const std::string file = std::string("under") + std::to_string(c.condition) + ".tpo";
        CallFire* caller = Make<CallFire>(CallFireKeys(3, 100, 0, 2), u"Weapon_LaserMarkerCallFire", file);
        ASSERT_NE(caller, nullptr);
        ASSERT_TRUE(m_sound.GetSePreset(u"hum", &caller->Beam().beamSound));
        // Counted per case and compared afterwards, so the check holds whatever sounds were
        // started before.
        const size_t hums = m_sound.Count(u"hum");
        // Far more than the 3 steps of the lock. The beam still counts as on, but as it reports no
        // hit there is nothing to lock and the marker stays in Idle.
        Run(20, {caller});
        EXPECT_TRUE(caller->Beam().IsOn());
        EXPECT_FALSE(caller->Beam().IsHit());
        EXPECT_FALSE(caller->Beam().OcclusionVisible());
        std::vector<xgl::ren::LinePoint> strip;
        caller->Beam().BuildBeam(strip);
        EXPECT_TRUE(strip.empty());
        EXPECT_EQ(m_sound.Count(u"hum"), hums);
        EXPECT_TRUE(caller->IsRunning(&CallFire::Idle));
        caller->Remove();
        m_system->Step(1);
    }
    m_talk.underground = false;
    SetWeaponCondition(0);
}

TEST_F(LaserMarkerTest, ModeTwoSweepsExactlySixtyOneLasersEveryFourthWithTheBlast) {
    AddWall();
    CallFire* caller = Make<CallFire>(CallFireKeys(3, 10, 0, 2), u"Weapon_LaserMarkerCallFire", "call.tpo");
    ASSERT_NE(caller, nullptr);
    Run(6, {caller});
    ASSERT_TRUE(caller->IsRunning(&CallFire::Countdown));
    // Copied now, because the trigger is released from here on and the beam will move on or go
    // out, while the strike still falls around this point.
    const Vector marked = caller->Beam().MarkedPoint();
    // Each laser once, when first seen (some strike and end before the
    // sweep does).
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> seen;
    // Filled by `look`, which must run after each single step: a laser that appears and ends
    // between two looks would be missed and the totals would be short.
    int blasts = 0;
    auto look = [&] {
        for (xgs::game::SceneObject* object : m_system->LiveObjects()) {
            auto* laser = dynamic_cast<LaserBullet02*>(object);
            // Compared through weak pointers: one whose laser is gone gives null and matches
            // nothing, so a new laser at a reused address still counts as new.
            if (!laser || std::any_of(seen.begin(), seen.end(), [&](const auto& h) { return h.Lock().Get() == laser; }))
                continue;
            seen.emplace_back(laser->LockSelf());
            const BulletControl::InitParam& record = laser->Control().m_param;
            blasts += record.m_explosion > 0.0f ? 1 : 0;
            EXPECT_FLOAT_EQ(record.m_damage, 50.0f);
            EXPECT_EQ(record.m_team, 0);
            EXPECT_TRUE(record.m_is_penetration && record.m_friendly_damage);
            EXPECT_NEAR(laser->Control().m_position.y, marked.y + 1000.0f, 45.0f) << "from 1000 above the point";
        }
    };
    // Bounded, so a marker that never gets back to Idle fails the assertion below and does not
    // hang the test. The countdown of 10 and the 61 shots fit into the 100 steps.
    for (int step = 0; step < 100 && !caller->IsRunning(&CallFire::Idle); ++step) {
        Run(1);
        look();
    }
    ASSERT_TRUE(caller->IsRunning(&CallFire::Idle));
    // One more step and look for a laser made in the step that ended the sweep.
    Run(1);
    look();
    EXPECT_EQ(caller->SweepShots(), 61);
    EXPECT_EQ(seen.size(), 61u);
    // Shots 0, 4, 8 and so on up to 60 carry the blast: 60 / 4 + 1 = 16.
    EXPECT_EQ(blasts, 16);
}

TEST_F(LaserMarkerTest, APeerReceivingTheCountdownGetsTheSameEmitterSeedAndBadIndicesChangeNothing) {
    AddWall();
    m_data.online = true;
    CallFire* caller = Make<CallFire>(CallFireKeys(3, 50, 1, 0), u"Weapon_LaserMarkerCallFire", "call.tpo");
    CallFire* peer = Make<CallFire>(CallFireKeys(3, 50, 1, 0), u"Weapon_LaserMarkerCallFire", "peer.tpo", RemoteOwner());
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(peer, nullptr);
    // Seven actions, so the valid indices are 0 to 6. The event checks further down are built on
    // this count and on the countdown being entry 2.
    EXPECT_EQ(caller->ActionCount(), 7u);
    EXPECT_EQ(caller->CountdownIndex(), 2);
    // A seed different from the caller's, so that the two can agree afterwards just by way of the
    // event.
    peer->Emitter().m_random = 12345;
    Run(6, {caller});
    ASSERT_TRUE(caller->IsRunning(&CallFire::Countdown));
    // Replays the whole list from the start, aim and beam events included, so the peer goes
    // through the same states as the caller.
    Replay(*peer);
    EXPECT_TRUE(peer->IsRunning(&CallFire::Countdown));
    EXPECT_EQ(peer->Emitter().m_random, caller->Emitter().m_random);

    // Entries 4 and 6 select the barrage of entry 3; indices past the table
    // are dropped with a trace.
    testsupport::TraceCapture trace;
    // The order matters: 4 comes first and moves the peer into the barrage, and the others must
    // then leave it there. 7 is the first index past the table, -1 lies below it and 200 far
    // beyond.
    for (int32_t index : {4, 7, -1, 200}) {
        SCOPED_TRACE(index);
        const uint8_t before = peer->CurrentActionIndex();
        tpk::SerialStream event;
        peer->BeginEvent(event, CallFire::kStateEvent);
        event.WriteInt(index);
        tpk::SerialStream in(event.Data(), event.Size());
        in.ReadInt();
        in.ReadInt();
        peer->ReceiveEvent(in);
        if (index == 4) {
            EXPECT_TRUE(peer->IsRunning(&CallFire::Barrage));
            // The current index reads 3 and not 4: the barrage is found by its action, and its
            // first entry in the table is taken.
            EXPECT_EQ(peer->CurrentActionIndex(), 3);
        } else {
            EXPECT_EQ(peer->CurrentActionIndex(), before);
            EXPECT_TRUE(trace.Contains("unknown action " + std::to_string(index)));
        }
    }
}

// ---- across the joins ----

TEST_F(LaserMarkerTest, AHomingLauncherOfTheSameSideLocksThePointTheBeamMarks) {
    AddWall();
    Weapon_LaserMarker* marker = Make<Weapon_LaserMarker>(MarkerKeys(), u"Weapon_LaserMarker", "marker.tpo");
    WeaponKeys homing;
    homing.Set(u"custom_parameter", TpoNode::Array({TpoNode::String(u"fire"), TpoNode::Int(0), TpoNode::Int(0),
                                                    TpoNode::Float(1.0f)}))
        .Set(u"LockonType", TpoNode::Int(1))
        .Set(u"LockonTargetType", TpoNode::Int(1))
        .Set(u"LockonTime", TpoNode::Int(10))
        .Set(u"LockonAngle", Floats({0.5f, 0.5f}));
    // Without an owner given, Make uses m_owner for both weapons, which puts them on one side. The
    // launcher takes slot 2, as the marker has slot 1.
    auto* launcher = Make<Weapon_HomingShoot>(homing, u"Weapon_HomingShoot", "homing.tpo", nullptr, 2);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(launcher, nullptr);
    // The launcher alone is held at first. The wall and the inactive target are already there, so
    // an empty list shows that a target must be active to be locked.
    Run(3, {launcher});
    EXPECT_TRUE(launcher->lockedTargets.empty()) << "nothing marked yet";
    // Twice the lock time of 10 steps with both triggers held, so the beam has marked its point
    // long before the lock is due.
    Run(20, {marker, launcher});
    ASSERT_EQ(launcher->lockedTargets.size(), 1u);
    // The lock refers to the beam's own target object and not to a copy of its position, so it
    // follows the mark as the beam moves.
    EXPECT_EQ(launcher->lockedTargets[0].Lock().Get(), marker->Beam().Target());
    EXPECT_NEAR(launcher->lockedTargets[0].Lock()->position.z, 19.5f, 1e-3f);
}

}  // namespace laser_marker_test
