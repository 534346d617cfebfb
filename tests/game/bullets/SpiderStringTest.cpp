// The spider strings: the chain's pins and its quarter-step segment sweeps,
// sticking to what it crosses and following it, what it ignores, the plain
// string's life, the capture and reel of the capturing string with its bite,
// stall release, hand-over, lifetime wait, player blink and reeling sound,
// its events replayed on a remote copy, and a shooter that goes first.
#include <cmath>
#include <map>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/SerialStream.h"
#include "game/bullets/SpiderStringBullet01.h"
#include "game/bullets/SpiderStringBullet02.h"
#include "tests/game/bullets/BulletNetRig.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace spider_string_test {

using namespace bullettest;
using datakit::TpoNode;

// A character that holds a mouth matrix: the strings' shooter.
class TestSpider : public Character {
public:
    explicit TestSpider(InitParam& param) : Character(param) {}
    // StringRecord hands the address of this member to the string through m_link. Assigning here
    // moves the mouth for a string already in flight, and the address is good only while the
    // spider lives.
    tpk::mt::Matrix mouth = tpk::mt::kIdentityMatrix;
};

// A soldier that can be caught: it goes where the pull asks unless it is
// blocked, and keeps the steps of its damage and its release flags.
class TestSoldier : public Character {
public:
    // The flag marks him as something that can be caught, and TryCapture below then agrees to each
    // attempt, so whether he is caught depends on the string alone.
    explicit TestSoldier(InitParam& param) : Character(param) { flags |= GameObjectFlags::Capturable; }
    bool TryCapture(const CaptureInfo&) override { return true; }
    // The payload is read as a world matrix whose row 3 is the place he is asked to go. The pull
    // is counted before the blocked check, so a blocked soldier still counts pulls while he stays
    // where he is.
    void OnCapturePull(void* payload) override {
        ++pulls;
        if (!blocked && payload) MoveTo(static_cast<const tpk::mt::Matrix*>(payload)->GetRow(3));
    }
    // The payload is read as one int32 flag. A release without a payload is kept as -1, which
    // cannot be mistaken for the 0 and 1 the tests look for.
    void OnCaptureRelease(void* payload) override { releases.push_back(payload ? *static_cast<int32_t*>(payload) : -1); }
    bool blocked = false;
    int pulls = 0;
    std::vector<int32_t> releases;
};

// A playback that records where it was moved and whether it was stopped.
class ReelPlayback : public xgl::anm::SoundPlayback {
public:
    bool IsPlaying() const override { return !stopped; }
    // A fade counts as stopped at once, the same as Stop, so a test need not care which of the two
    // ended the sound.
    void FadeOut(float) override { stopped = true; }
    void Stop() override { stopped = true; }
    void SetPosition(const tpk::mt::Vector& at) override { positions.push_back(at); }
    bool stopped = false;
    std::vector<tpk::mt::Vector> positions;
};

// Puts itself in place as the process-wide preset player for as long as it lives and leaves none
// behind when it goes. A test declares it before the string makes any sound, and reads the
// recorded names and playbacks afterwards.
class ReelSounds : public xgl::anm::SoundPresetPlayer {
public:
    ReelSounds() { xgl::anm::SetSoundPresetPlayer(this); }
    ~ReelSounds() override { xgl::anm::SetSoundPresetPlayer(nullptr); }
    void PlayPresetSe(const char16_t*, const tpk::mt::Vector&) override {}
    // Answers each name with the same bank and cue and reports success, so the caller has a preset
    // to play. The name itself is kept in `asked`, as the preset does not carry it.
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        asked.push_back(name);
        out->bank = &bank;
        out->cueId = 1;
        return true;
    }
    // The list shares ownership of the playback with the caller, so a test can still read its
    // positions and its stopped flag after the string has dropped its handle.
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset&, const tpk::mt::Vector&) override {
        auto playback = tpk::ut::MakeShared<ReelPlayback>();
        started.push_back(playback);
        return playback;
    }
    audio::SoundBankData bank;
    std::vector<std::u16string> asked;
    std::vector<tpk::ut::SmartPtr<ReelPlayback>> started;
};

// Two machines in one process: the events of a bullet go to its copy, and
// while they are read there the keys name the copy machine's objects and
// bodies.
class TwoMachines : public LoopbackNet {
public:
    // The flag is up just for the base call, which delivers the payload to the copy. It must be
    // down again before the sending string goes on, or that string's own lookups would find the
    // copy machine's objects.
    void PostBulletEvent(BulletBase& bullet, const tpk::SerialStream& payload) override {
        m_in_copy = true;
        LoopbackNet::PostBulletEvent(bullet, payload);
        m_in_copy = false;
    }
    // The same key gives a different object depending on which machine is reading. A key in
    // neither table, such as the 99 of the broken events, gives null.
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override {
        const auto& table = m_in_copy ? copyObjects : localObjects;
        const auto it = table.find(key);
        return it == table.end() ? nullptr : it->second;
    }
    // Outside delivery the base class looks in its own `bodies` table. During delivery only
    // copyBodies counts, and a missing pair of key and part gives null and does not fall back to
    // the local body.
    pal::physics::WorldObject* FindBody(int32_t key, int32_t part) const override {
        if (!m_in_copy) return LoopbackNet::FindBody(key, part);
        const auto it = copyBodies.find({key, part});
        return it == copyBodies.end() ? nullptr : it->second;
    }
    // The same object on both machines under one key.
    void Share(int32_t key, Character* local, Character* copy) {
        // Both pointers map to one key, so either machine writes the same number for its own
        // soldier. The bodies are entered as part 0, the phantom of the first volume element, so
        // both characters must have been built before this call.
        keys[local] = key;
        keys[copy] = key;
        localObjects[key] = local;
        copyObjects[key] = copy;
        bodies[{key, 0}] = local->volume.GetElement(0).phantom.Get();
        copyBodies[{key, 0}] = copy->volume.GetElement(0).phantom.Get();
    }
    // Delivers a hand-written payload straight to a bullet as if it had come over the net, with
    // lookups switched to the copy machine. The bytes go into a new stream, so reading is separate
    // from the stream that was written.
    void Feed(BulletBase& bullet, const tpk::SerialStream& payload) {
        m_in_copy = true;
        tpk::SerialStream received(payload.Data(), static_cast<size_t>(payload.Size()));
        bullet.Network_OnReceive(received);
        m_in_copy = false;
    }

    std::map<int32_t, xgs::game::SceneObject*> localObjects, copyObjects;
    std::map<std::pair<int32_t, int32_t>, pal::physics::WorldObject*> copyBodies;

private:
    bool m_in_copy = false;
};

float Distance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class SpiderStringTest : public SolidScene {
protected:
    template <typename T>
    T* Make(const char16_t* name, const Vector& at, TeamID team, float radius = 0.5f) {
        // The factory is looked up in the current scene, so the first use of a name registers it
        // and later calls reuse it. A test that starts a new scene halfway gets it registered
        // there again.
        if (!m_scene->GetSceneObjectFactory(name))
            m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<T>>(name));
        tpk::mt::Matrix world = Translation(at);
        typename T::InitParam param;
        auto* object = static_cast<T*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(name), param));
        object->Build(&TheWorld(), at, radius, &m_ids);
        // Passing kNoTeam leaves the team that construction gave the object.
        if (team != kNoTeam) object->SetTeam(team, true);
        return object;
    }
    TestSpider* Spider(const Vector& mouth, TeamID team = 0) {
        // The body sits 3 below and 3 behind the mouth: a mouth at (0, 1, 0) puts it at (0, -2,
        // -3), about 4.2 away. With a radius of 0.5 it stays clear of a thread that starts at the
        // mouth.
        TestSpider* spider = Make<TestSpider>(u"TestSpider", {mouth.x, mouth.y - 3.0f, mouth.z - 3.0f, 1.0f}, team);
        spider->mouth = Translation(mouth);
        return spider;
    }
    // A string record: speed 1 per step, no spread (the chain stays on the
    // launch line), damage 10, size 0.05.
    BulletBase::InitParam StringRecord(SceneObject* shooter, int32_t life) {
        BulletBase::InitParam param = Record(shooter, 1.0f);
        param.m_size = 0.05f;
        param.m_alive_time = life;
        // The record holds a pointer into m_no_spread, which is a member of the fixture so that
        // the node outlives the strings a test makes. A test that wants the default spread sets
        // this back to null.
        param.m_custom_parameter = m_no_spread.Get();
        // Only a TestSpider has a mouth to link to. With a null shooter the cast gives null and
        // m_link keeps its initial value.
        if (auto* spider = dynamic_cast<TestSpider*>(shooter))
            param.m_link = reinterpret_cast<uintptr_t>(&spider->mouth);
        return param;
    }
    template <typename T>
    T* String(const char16_t* kind, BulletBase::InitParam& param, const Vector& from, const Vector& direction) {
        return Shoot<T>(kind, param, from, direction);
    }
    // Steps until the capturing string holds a prisoner (at most `limit`).
    int StepUntilCaught(SpiderStringBullet01* string, int limit = 60) {
        // Returns the number of steps taken, counted from 1, or -1 when the limit runs out, which
        // is why callers assert a result above 0. At least one step is made even if a prisoner is
        // already held.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (!string->Captures().empty()) return i;
        }
        return -1;
    }

    const ParamNode m_no_spread{TpoNode::Array({TpoNode::Float(0.0f)})};
};

// Ten points make nine segments, and bit i of the mask stands for segment i. The four masks share
// no bit and together give 0x1FF, so four steps in a row sweep each segment once: step 1 takes
// 0x022 (segments 1 and 5), step 4 takes 0x111 (0, 4 and 8).
TEST_F(SpiderStringTest, TheEndsArePinnedEveryStepAndTheSegmentsAreSweptAQuarterAtATime) {
    TestSpider* spider = Spider(P(0, 1, 0));
    BulletBase::InitParam param = StringRecord(spider, 300);
    param.m_custom_parameter = nullptr;  // the default spread: the chain bursts apart
    param.m_gravity_factor = 1.0f;
    auto* string = String<SpiderStringBullet02>(u"SpiderStringBullet02", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(string, nullptr);
    const uint32_t kMasks[4] = {0x111, 0x022, 0x044, 0x088};
    for (int step = 1; step <= 40; ++step) {
        SCOPED_TRACE(step);
        // The mouth moves; point 0 goes with it.
        spider->mouth = Translation(P(0.1f * static_cast<float>(step), 1, 0));
        Frames(1);
        ASSERT_EQ(string->Steps(), step);
        // The mouth was moved before the step, so point 0 must already show the new place and not
        // lag one step behind. Point 9 is compared with the head in the same way.
        EXPECT_LT(Distance(string->GetPoint(0).m_position, spider->mouth.GetRow(3)), 1e-5f);
        EXPECT_LT(Distance(string->GetPoint(9).m_position, string->m_control.m_position), 1e-5f);
        EXPECT_EQ(string->TestedSegments(), kMasks[step % 4]);
    }
}

// The soldier waits 3 to the side while the head flies past him to the wall, so the head cannot be
// what hits him. He is then put on the resting thread at z = 3, where only a segment sweep can
// find him.
TEST_F(SpiderStringTest, ASegmentAcrossASoldierDamagesHimOnceAndItsPointFollowsHim) {
    AddWallAtZ(6.0f);
    TestSpider* spider = Spider(P(0, 1, 0));
    Character* soldier = MakeCharacter(P(3, 1, 3), 1, 0.1f);
    BulletBase::InitParam param = StringRecord(spider, 600);
    auto* string = String<SpiderStringBullet02>(u"SpiderStringBullet02", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(string, nullptr);
    Frames(40);
    ASSERT_TRUE(string->m_control.m_finished) << "the head stopped at the wall";
    ASSERT_TRUE(soldier->hits.empty());
    soldier->MoveTo(P(0, 1, 3));
    int fastened = -1;
    // One full round of sweeps takes four steps, so eight steps give each segment two chances to
    // find him.
    for (int i = 0; i < 8 && fastened < 0; ++i) {
        Frames(1);
        for (int p = 0; p < SpiderStringBase::kPointCount; ++p)
            if (string->GetPoint(p).m_attached) fastened = p;
    }
    ASSERT_GE(fastened, 0);
    // Point 9 belongs to the head, which stopped at the wall, so a sweep has to fasten one of the
    // points before it.
    ASSERT_LT(fastened, 9);
    ASSERT_EQ(soldier->hits.size(), 1u);
    EXPECT_FLOAT_EQ(soldier->hits[0].amount, 10.0f);
    EXPECT_EQ(SpiderStringBase::ToGameObject(string->GetPoint(fastened).m_object), soldier);
    // Segment i joins points i and i + 1, so a point touches segments i - 1 and i. For point 3 the
    // mask is bits 2 and 3, 0x0C; point 0 has no segment before it and gives bit 0 alone.
    const uint32_t never = (1u << fastened) | (fastened > 0 ? 1u << (fastened - 1) : 0u);
    // Twelve steps are three full rounds, so each segment's turn comes up three times and a
    // skipped one cannot be mere timing.
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        EXPECT_EQ(string->TestedSegments() & never, 0u) << "the two segments at the fastened point";
    }
    // Each stretch hurts him once: one message per point fastened to him.
    size_t onHim = 0;
    // Other segments may catch him in those rounds too, so the expected number of hits is counted
    // from the points that hold him, not fixed at one.
    for (int p = 0; p < SpiderStringBase::kPointCount; ++p)
        if (SpiderStringBase::ToGameObject(string->GetPoint(p).m_object) == soldier) ++onHim;
    EXPECT_EQ(soldier->hits.size(), onHim);
    soldier->MoveTo(P(0, 2, 3));
    Frames(1);
    // m_hit_point keeps the place where the thread was fastened. He moved up from y = 1 to y = 2,
    // so the point must now lie exactly 1 above it.
    EXPECT_NEAR(string->GetPoint(fastened).m_position.y, string->GetPoint(fastened).m_hit_point.y + 1.0f, 1e-4f);
}

// While free, point 9 is pinned to the head. Once fastened to a soldier it goes with him, and the
// two part: he moves 2 along x, the point moves 2, and the head does not move.
TEST_F(SpiderStringTest, TheHeadOnASoldierFastensTheLastPointWhichFollowsHimNotTheHead) {
    TestSpider* spider = Spider(P(0, 1, 0));
    Character* soldier = MakeCharacter(P(0, 1, 5), 1);
    BulletBase::InitParam param = StringRecord(spider, 600);
    auto* string = String<SpiderStringBullet02>(u"SpiderStringBullet02", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(string, nullptr);
    Frames(10);
    ASSERT_TRUE(string->GetPoint(9).m_attached);
    const Vector head = string->m_control.m_position;
    const Vector before = string->GetPoint(9).m_position;
    soldier->MoveTo(P(2, 1, 5));
    Frames(1);
    EXPECT_NEAR(string->GetPoint(9).m_position.x, before.x + 2.0f, 1e-4f);
    EXPECT_NEAR(string->m_control.m_position.x, head.x, 1e-6f) << "the head stays where it stopped";
}

// In the second case the shooter is on team 1 while the record says team 0. Team alone would make
// him a target, so it has to be his being the owner that spares him.
TEST_F(SpiderStringTest, FriendsAndTheShooterAcrossTheThreadAreNotHit) {
    struct Case {
        const char* name;
        bool shooterIsTheObject;
        TeamID team;
    };
    const Case kCases[] = {{"a friend of the string's team", false, 0}, {"the shooting spider", true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AddWallAtZ(6.0f);
        TestSpider* spider = Spider(P(0, 1, 0), 0);
        TestSpider* other = Make<TestSpider>(u"TestSpider", P(4, 1, 3), c.team, 0.1f);
        TestSpider* shooter = c.shooterIsTheObject ? other : spider;
        shooter->mouth = Translation(P(0, 1, 0));
        BulletBase::InitParam param = StringRecord(shooter, 600);
        auto* string = String<SpiderStringBullet02>(u"SpiderStringBullet02", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(string, nullptr);
        Frames(40);
        other->MoveTo(P(0, 1, 3));
        // Three full rounds of sweeps, so each segment has had its turn with the object standing
        // on the thread.
        Frames(12);
        EXPECT_TRUE(other->hits.empty());
        for (int p = 0; p < SpiderStringBase::kPointCount; ++p) EXPECT_FALSE(string->GetPoint(p).m_attached) << p;
        string->Remove();
        // The next case needs an empty scene without this wall and these characters. SetUp runs
        // once per test and not once per case, so the kinds have to be registered again by hand.
        Stop();
        Start(0);
        RegisterKinds();
    }
}

// There is no shooter and the string flies straight up, so no mouth and no target can end it early
// and the life alone decides.
TEST_F(SpiderStringTest, APlainStringOfLife300GoesInIts300thUpdate) {
    BulletBase::InitParam param = StringRecord(nullptr, 300);
    auto* string = String<SpiderStringBullet02>(u"SpiderStringBullet02", param, P(0, 1, 0), P(0, 1, 0));
    ASSERT_NE(string, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(string);
    Frames(299);
    ASSERT_FALSE(handle.Expired());
    EXPECT_FALSE(string->IsRemoving());
    EXPECT_EQ(string->Steps(), 299);
    Frames(1);
    // Expired is asked first: if the update already destroyed the string, the raw pointer must not
    // be touched, and the short circuit sees to that.
    EXPECT_TRUE(handle.Expired() || string->IsRemoving());
}

TEST_F(SpiderStringTest, AStringWhoseSpiderIsGoneNoLongerReadsItsMouthAndEnds) {
    TestSpider* spider = Spider(P(0, 1, 0));
    BulletBase::InitParam param = StringRecord(spider, 600);
    auto* plain = String<SpiderStringBullet02>(u"SpiderStringBullet02", param, P(0, 1, 0), P(0, 0, 1));
    auto* capturing = String<SpiderStringBullet01>(u"SpiderStringBullet01", param, P(0, 1, 0), P(1, 0, 1));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(capturing, nullptr);
    // The strings are expected to be destroyed during the steps below, so the test watches them
    // through weak handles. Their life of 600 is far from over after eight steps, which leaves the
    // spider's removal as the cause.
    const tpk::ut::WeakPtr<SceneObject> plainHandle = Handle(plain), capturingHandle = Handle(capturing);
    Frames(5);
    spider->Remove();
    // The mouth matrix dies with the spider; the sanitizer sees any read.
    Frames(3);
    EXPECT_TRUE(plainHandle.Expired());
    EXPECT_TRUE(capturingHandle.Expired());
}

// ---- the capturing string ----

class CaptureTest : public SpiderStringTest {
protected:
    // A spider at the mouth (0, 1, 0) and a soldier 10 ahead of it; the
    // string shot at him.
    void Shoot(int32_t life = 600, float damage = 10.0f) {
        // This Shoot hides the template of the same name in SolidScene for the capture tests.
        // String is a member of the base fixture and still reaches the template.
        spider = Spider(P(0, 1, 0));
        soldier = Make<TestSoldier>(u"TestSoldier", P(0, 1, 10), 1);
        BulletBase::InitParam param = StringRecord(spider, life);
        param.m_damage = damage;
        string = String<SpiderStringBullet01>(u"SpiderStringBullet01", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(string, nullptr);
    }
    TestSpider* spider = nullptr;
    TestSoldier* soldier = nullptr;
    SpiderStringBullet01* string = nullptr;
};

// The allowed distance shrinks by 0.05 a step, so going from 10 to below 1 takes about 180 steps,
// well inside the limit of 400. The prisoner must keep to that distance, and the hand-over must
// come neither a step early nor a step late.
TEST_F(CaptureTest, ASoldierTenFromTheMouthIsReeledInAndTakenInTheFirstStepNearerThanOne) {
    Shoot();
    ASSERT_GT(StepUntilCaught(string), 0);
    EXPECT_EQ(soldier->captureState, 2);
    float allowed = string->Captures()[0].m_distance;
    EXPECT_NEAR(allowed, 10.0f, 0.6f) << "the head caught him about 10 from the mouth";
    GameObjectBase* taken = nullptr;
    int steps = 0;
    for (; steps < 400 && !taken; ++steps) {
        Frames(1);
        // If the string lost him in some other way, `taken` stays null and the assertion after the
        // loop reports it, instead of Captures()[0] being read from an empty list.
        if (string->Captures().empty()) break;
        const float now = string->Captures()[0].m_distance;
        EXPECT_NEAR(now, allowed - 0.05f, 1e-4f);
        allowed = now;
        const float d = Distance(soldier->GetPosition(), P(0, 1, 0));
        EXPECT_NEAR(d, now, 1e-4f) << "he is drawn to the allowed distance";
        taken = string->TakeArrivedCapture();
        EXPECT_EQ(taken != nullptr, d * d < 1.0f) << "taken exactly when nearer than 1";
    }
    ASSERT_EQ(taken, soldier);
    EXPECT_TRUE(string->Captures().empty());
    ASSERT_FALSE(soldier->releases.empty());
    EXPECT_EQ(soldier->releases.back(), 1);
    EXPECT_EQ(soldier->captureState, 0);
}

// A bite is half the damage of the record, 10 giving 5, which tells it apart from a thread's full
// 10. With the first bite by step 31 the third comes by step 91, inside the 95 steps; a fourth
// stays outside if the first is at step 6 or later (6 + 90 = 96).
TEST_F(CaptureTest, WithDamage10APrisonerTakes5Every30Steps) {
    Shoot(600, 10.0f);
    const int caught = StepUntilCaught(string);
    ASSERT_GT(caught, 0);
    // Threads crossing him on his way in hurt him once each (10); the bites
    // are the 5s.
    std::vector<int> biteSteps;
    for (int step = 1; step <= 95; ++step) {
        // Remembering the count before the step lets the loop look at new hits alone and give each
        // bite the step it fell in.
        const size_t before = soldier->hits.size();
        Frames(1);
        for (size_t i = before; i < soldier->hits.size(); ++i)
            if (soldier->hits[i].amount == 5.0f) biteSteps.push_back(step);
    }
    ASSERT_EQ(biteSteps.size(), 3u);
    EXPECT_EQ(biteSteps[1] - biteSteps[0], 30);
    EXPECT_EQ(biteSteps[2] - biteSteps[1], 30);
    EXPECT_LE(biteSteps[0], 31);
}

TEST_F(CaptureTest, ABlockedPrisonerIsReleased601StepsAfterHisLastProgressAndTheOverdueStringThenEnds) {
    LoopbackNet net;
    Shoot(60);
    // The key and the body entry let the string's events name the soldier, so the release event
    // can be checked for key 7.
    net.keys[soldier] = 7;
    net.bodies[{7, 0}] = soldier->volume.GetElement(0).phantom.Get();
    string->SetNetworkId(0x10);
    // He still accepts the pull but does not move, so his distance never improves on the one at
    // capture and the stall count runs from there.
    soldier->blocked = true;
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(string);
    // The step of the capture sets his best distance.
    ASSERT_GT(StepUntilCaught(string), 0);
    // Counted after the capture, so the capture's own event is left out and the two posts expected
    // below are the release and the delete.
    const size_t posts = net.posts.size();
    Frames(600);
    ASSERT_FALSE(handle.Expired()) << "the life is over, but the string waits for its prisoner";
    EXPECT_FALSE(string->IsRemoving());
    ASSERT_EQ(string->Captures().size(), 1u) << "600 steps without progress are still allowed";
    EXPECT_EQ(net.posts.size(), posts);
    Frames(1);
    // The soldier himself is told 1, while the event posted for the other machines carries 0 for
    // the same release.
    EXPECT_TRUE(soldier->releases.size() == 1 && soldier->releases[0] == 1);
    ASSERT_EQ(net.posts.size(), posts + 2) << "release 0, then delete";
    tpk::SerialStream release(net.posts[posts].data(), net.posts[posts].size());
    EXPECT_EQ(release.ReadInt(), SpiderStringBullet01::kEventRelease);
    EXPECT_EQ(release.ReadInt(), 7);
    EXPECT_EQ(release.ReadInt(), 0);
    tpk::SerialStream del(net.posts[posts + 1].data(), net.posts[posts + 1].size());
    EXPECT_EQ(del.ReadInt(), SpiderStringBullet01::kEventDelete);
    EXPECT_TRUE(handle.Expired() || string->IsRemoving());
}

TEST_F(CaptureTest, ACaughtPlayerMakesTheThreadBlinkAndTheReelingSoundFollowsHimUntilHeIsFree) {
    ReelSounds sounds;
    Shoot();
    xgs::ControllerManager::PlayerInput pad;
    // A soldier with player input counts as a player, and that is what the blinking depends on.
    // The pad is a local of this test, so the pointer is cleared at the end, before the fixture
    // takes the soldier down.
    soldier->playerInput = &pad;
    ASSERT_GT(StepUntilCaught(string), 0);
    Frames(1);
    EXPECT_TRUE(string->PlayerCaught());
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.asked.back(), std::u16string(SpiderStringBullet01::kReelSound));
    Frames(3);
    ASSERT_FALSE(sounds.started[0]->positions.empty());
    EXPECT_LT(Distance(sounds.started[0]->positions.back(), soldier->GetPosition()), 1e-4f);
    // The ribbon alternates between red and the thread's colour every 10 steps.
    bool red = false, own = false;
    // With phases of 10 steps, 25 steps take in both colours wherever in the cycle they begin.
    // Green is enough to tell them apart: 0 in red and 0.5 in the thread's colour, as Record sets
    // it.
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        const float g = string->Ribbon()[3].color[1];
        red |= g == 0.0f;
        own |= g == 0.5f;
    }
    EXPECT_TRUE(red && own);
    // TakeArrivedCapture gives null until he is near enough, so the loop steps on. The assertion
    // ends it with a failure if the string loses him on the way.
    while (!string->TakeArrivedCapture()) {
        Frames(1);
        ASSERT_FALSE(string->Captures().empty());
    }
    EXPECT_FALSE(sounds.started[0]->stopped) << "stopped only in the step after";
    Frames(1);
    EXPECT_TRUE(sounds.started[0]->stopped);
    EXPECT_FALSE(string->PlayerCaught());
    soldier->playerInput = nullptr;
}

TEST_F(CaptureTest, SpiderRemovedWhileReelingReleasesThePrisonerAndTheStringGoes) {
    Shoot();
    ASSERT_GT(StepUntilCaught(string), 0);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(string);
    Frames(5);
    spider->Remove();
    Frames(2);
    EXPECT_TRUE(handle.Expired());
    // Losing the spider releases him with 0, unlike the 1 he is given when he is handed over or
    // has stalled.
    ASSERT_EQ(soldier->releases.size(), 1u);
    EXPECT_EQ(soldier->releases[0], 0);
    EXPECT_EQ(soldier->captureState, 0);
}

// ---- the events on a remote copy ----

class RemoteCaptureTest : public CaptureTest {
protected:
    // The controlling machine's spider, soldier and string as in CaptureTest;
    // the copy machine's 20 to the side; the string's events reach the copy.
    void ShootBoth() {
        Shoot();
        // All of the copy machine's objects share the one physics world with the originals. The 20
        // units between them keep each string from touching the other side's soldier.
        copySpider = Spider(P(20, 1, 0), 0);
        copySpider->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        copySoldier = Make<TestSoldier>(u"TestSoldier", P(20, 1, 10), 1);
        copySoldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        net.Share(7, soldier, copySoldier);
        BulletBase::InitParam param = StringRecord(copySpider, 600);
        copy = String<SpiderStringBullet01>(u"SpiderStringBullet01", param, P(20, 1, 0), P(0, 0, 1));
        ASSERT_NE(copy, nullptr);
        // The two strings carry the same network id as one bullet seen on two machines, and the
        // `copies` entry is what leads the events of the first to the second.
        string->SetNetworkId(0x11);
        copy->SetNetworkId(0x11);
        net.copies[string] = copy;
    }
    TwoMachines net;
    TestSpider* copySpider = nullptr;
    TestSoldier* copySoldier = nullptr;
    SpiderStringBullet01* copy = nullptr;
};

TEST_F(RemoteCaptureTest, TheCopyCapturesThroughTheEventAndHandsOverOnlyAfterReleaseOne) {
    ShootBoth();
    ASSERT_GT(StepUntilCaught(string), 0);
    ASSERT_EQ(copy->Captures().size(), 1u) << "the capture event";
    EXPECT_EQ(copy->Captures()[0].m_point, string->Captures()[0].m_point);
    EXPECT_EQ(copySoldier->captureState, 2);
    // Both machines reel alike; the copy never takes a prisoner on its own.
    GameObjectBase* taken = nullptr;
    while (!taken) {
        Frames(1);
        // The copy is asked before the controlling string in each step, so it has to refuse even
        // in the step where its soldier is already near enough. Only the controlling string's
        // hand-over below sends the release that allows it.
        ASSERT_EQ(copy->TakeArrivedCapture(), nullptr);
        ASSERT_FALSE(string->Captures().empty());
        EXPECT_NEAR(Distance(copySoldier->GetPosition(), P(20, 1, 0)), Distance(soldier->GetPosition(), P(0, 1, 0)),
                    1e-3f);
        taken = string->TakeArrivedCapture();
    }
    ASSERT_EQ(copy->Captures().size(), 1u);
    EXPECT_TRUE(copy->Captures()[0].m_remote_released) << "release 1 keeps the record";
    EXPECT_EQ(copy->TakeArrivedCapture(), copySoldier);
    EXPECT_TRUE(copy->Captures().empty());
}

TEST_F(RemoteCaptureTest, BrokenCaptureEventsChangeNothing) {
    ShootBoth();
    Frames(1);
    struct Case {
        const char* name;
        int32_t point;
        int32_t key;
        bool withPoint;
    };
    // The chain's points run from 0 to 9, so 10 and -1 are the nearest values outside on either
    // side. Key 99 was never shared, so its lookup on the copy machine gives null.
    const Case kCases[] = {{"point 10", 10, 7, true},
                           {"point -1", -1, 7, true},
                           {"cut before the local point", 3, 7, false},
                           {"an unknown object", 3, 99, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream payload;
        payload.WriteInt(SpiderStringBullet01::kEventCapture);
        payload.WriteInt(c.key);
        payload.WriteInt(SpiderStringBullet01::kReferenceObjectKey);
        payload.WriteInt(c.key);
        payload.WriteInt(0);
        payload.WriteInt(c.point);
        // Left out in the third case, so the payload ends right after the point index and the copy
        // has to notice that the position is missing.
        if (c.withPoint) payload.WriteVector3Half({0.0f, 0.1f, 0.0f, 1.0f});
        net.Feed(*copy, payload);
        EXPECT_TRUE(copy->Captures().empty());
        EXPECT_EQ(copySoldier->captureState, 0);
        for (int p = 0; p < 9; ++p) EXPECT_FALSE(copy->GetPoint(p).m_attached) << p;
    }
    // The same event with a sound point index is taken.
    tpk::SerialStream good;
    // Same layout as the payloads above with nothing broken in it. That it is accepted shows the
    // refusals came from the bad field and not from a wrong order of fields.
    good.WriteInt(SpiderStringBullet01::kEventCapture);
    good.WriteInt(7);
    good.WriteInt(SpiderStringBullet01::kReferenceObjectKey);
    good.WriteInt(7);
    good.WriteInt(0);
    good.WriteInt(3);
    good.WriteVector3Half({0.0f, 0.0f, 0.0f, 1.0f});
    net.Feed(*copy, good);
    EXPECT_EQ(copy->Captures().size(), 1u);
}

// The event goes to the copy alone and no release 1 came before it, so the copy must free its
// prisoner itself, with 1. Its list is empty at once, and the string follows within two steps.
TEST_F(RemoteCaptureTest, DeleteLetsGoWhatWasNotReleasedToUsAndEndsTheCopyOnceEmpty) {
    ShootBoth();
    ASSERT_GT(StepUntilCaught(string), 0);
    ASSERT_EQ(copy->Captures().size(), 1u);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(copy);
    tpk::SerialStream del;
    del.WriteInt(SpiderStringBullet01::kEventDelete);
    net.Feed(*copy, del);
    EXPECT_TRUE(copy->Captures().empty());
    ASSERT_EQ(copySoldier->releases.size(), 1u);
    EXPECT_EQ(copySoldier->releases[0], 1);
    Frames(2);
    EXPECT_TRUE(handle.Expired());
}

}  // namespace spider_string_test
