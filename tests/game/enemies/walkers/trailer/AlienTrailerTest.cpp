// The sample data's alien trailer (the files the sample-data builder makes
// with the data kit) in the nests' headless scene on a floor: the walk
// machine's direction and turn thresholds, root motion, planted feet, level
// scaling, sparks, the barrier test and the domes' machines and cues, the
// collapse, the AI's encounter rule, escort scoring and barrier time, the
// mended peer and file inputs, and the periodic record and events between
// an owner and its copy.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/walkers/AlienTrailerData.h"

namespace alien_trailer_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using T = AlienTrailer;
using B = AlienTrailer_Barrier;
using nesttest::KitAnt;

// Finds every preset, plays nothing and counts the plays by name.
class CueLog : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t*, const Vector&) override {}
    // An id is the number of names known when a name is first asked for, so the first gets 0 and
    // the next 1. A repeated name keeps its old id because emplace leaves an existing entry alone.
    // The id goes out as the cue id, which is all Play3D has to find the name again.
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        auto [it, added] = m_ids.emplace(name, static_cast<int32_t>(m_ids.size()));
        m_names[it->second] = name;
        out->bank = &m_bank;
        out->cueId = it->second;
        return true;
    }
    // The cue id must come from GetSePreset of this same log. An id it never handed out would
    // count under an empty name, since both maps insert on lookup. The returned handle is a
    // default one, as no sound is started.
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const Vector&) override {
        ++plays[m_names[preset.cueId]];
        return {};
    }
    // A name that was never played gives 0 and is not added to the map, so asking about a cue
    // leaves the log as it was.
    int Plays(const std::u16string& name) const {
        const auto it = plays.find(name);
        return it == plays.end() ? 0 : it->second;
    }
    std::map<std::u16string, int> plays;

private:
    std::map<std::u16string, int32_t> m_ids;
    std::map<int32_t, std::u16string> m_names;
    audio::SoundBankData m_bank;
};

// Puts the trailer's sample files, a flat floor at height 0 and a counting sound player around the
// nest scene. Tests make trailers with MakeTrailer or MakeDriven, move them with Drive and hurt
// them with Deliver, then read the counters and states the trailer and its barrier unit expose.
class AlienTrailerTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before anything is built on a scene that may not exist.
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::AlienTrailerEntries>()) Put(file.directory + "/" + file.name, file.data);
        // The archive is requested and flushed after its files are written and before a test makes
        // a trailer from it.
        m_manager->RequestLoad(u"app:/object/AlienTrailer.rab", 4, 0);
        m_manager->Flush();
        // The player is registered as a plain pointer to a member of this fixture, so TearDown has
        // to take it out again before the fixture dies.
        xgl::anm::SetSoundPresetPlayer(&m_cues);
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(), 0.0f);
    }
    void TearDown() override {
        // The online scope, the sound player and the floors are undone before the base class tears
        // down the scene, the reverse of the order in which they were set up over it.
        m_online.Leave();
        xgl::anm::SetSoundPresetPlayer(nullptr);
        m_floors.Clear();
        NestTest::TearDown();
    }
    void Put(std::string path, const std::vector<uint8_t>& data) {
        // The paths are written in upper case throughout. The cast to unsigned char matters
        // because toupper is undefined for a negative char value.
        for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        Write(path, data);
    }
    // Returns null when the object could not be made, so callers assert on the result before using
    // it. Each trailer joins team 1, which the encounter and escort tests rely on to make them
    // allies.
    T* MakeTrailer(float x = 0.0f, float z = 0.0f, const char16_t* path = u"app:/object/AlienTrailer.tpo") {
        T* trailer = Make<T>(path, x, 0.0f, z);
        if (trailer) trailer->SetTeam(1, true);
        return trailer;
    }
    // A trailer under the AI pass, standing still until Drive moves it.
    T* MakeDriven() {
        T* trailer = MakeTrailer();
        if (trailer) trailer->SetAiLevel(1.0f);
        return trailer;
    }
    // Steps with the AI pass on and the input given (the AI's record is
    // what the body reads while the pass is on).
    void Drive(T* trailer, const T::Input& input, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The input is written again before each single step, so whatever a step leaves in the
            // record does not reach the next one.
            trailer->aiInput = input;
            Frames(1);
        }
    }
    // Positive x is the trailer's left and positive z its front, as the direction cases below
    // show. A positive turn selects the left turn clip.
    static T::Input Move(float x, float z, float turn = 0.0f) {
        T::Input input;
        input.move = {x, 0.0f, z, 1.0f};
        input.turn = turn;
        return input;
    }
    // A hit on a ragdoll body of the trailer at its centre.
    static DamageInfo HitOn(T* trailer, const char16_t* name, float amount) {
        DamageInfo damage = walkertest::HitOnBody(trailer->Ragdoll(), name, amount);
        // The normal faces against the direction of travel, as on a surface struck from the front:
        // the hit moves along +z and the surface looks along -z. The count is tested first because
        // the entry is indexed.
        if (damage.parts.Count() > 0) damage.parts[0].normal = {0.0f, 0.0f, -1.0f, 0.0f};
        damage.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        return damage;
    }
    // A hit on a dome's phantom at `at`.
    static DamageInfo HitOnDome(T* trailer, int32_t which, const Vector& at, float amount) {
        DamageInfo damage;
        damage.amount = amount;
        // The point is stored both in the damage and in its one entry, so the entry lies at
        // distance zero from the hit. The entry's body is the dome's phantom, which marks this as
        // a dome hit and not a body hit.
        damage.position = at;
        RefPair part;
        part.position = at;
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        part.body.Set(trailer->BarrierUnit().Get(which).phantom.Get());
        damage.parts.Append(part);
        return damage;
    }
    // The damage is taken by value, so the handler works on a copy that lives for the call. A test
    // can therefore deliver the same DamageInfo again unchanged.
    static void Deliver(T* trailer, DamageInfo damage) { trailer->DeliverMessage(DamageInfo::kMessage, &damage); }

    CueLog m_cues;
    walkertest::Floors m_floors;
    // The link is declared before the online scope, so it is destroyed after it and outlives the
    // scope that was entered with it.
    netloop::LoopbackLink m_link;
    netloop::OnlineScope m_online;
};

TEST_F(AlienTrailerTest, TheSampleTrailerIsBuiltFromItsFilesAndStandsOnItsFeet) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    EXPECT_GE(trailer->MainLayer(), 0);
    EXPECT_GE(trailer->StandClip(), 0);
    // The index is printed on failure, so a missing clip can be told by its place in the enum.
    for (int32_t i = 0; i < T::kClipCount; ++i) EXPECT_GE(trailer->GetClip(static_cast<T::Clip>(i)), 0) << i;
    ASSERT_EQ(trailer->Feet().size(), 4u);
    for (const T::FootIk& foot : trailer->Feet()) {
        EXPECT_GE(foot.node, 0);
        EXPECT_GE(foot.entry, 0);
        EXPECT_NE(foot.phantom.Get(), nullptr);
    }
    EXPECT_GE(trailer->BarrierNode(), 0);
    B& unit = trailer->BarrierUnit();
    EXPECT_GE(unit.RollClip(), 0);
    EXPECT_EQ(unit.Collision().GetBodyCount(), 2u);
    for (int32_t which : {B::kSmall, B::kLarge}) {
        B::Barrier& dome = unit.Get(which);
        ASSERT_NE(dome.phantom.Get(), nullptr) << which;
        for (int32_t track : dome.tracks) EXPECT_GE(track, 0);
        EXPECT_TRUE(dome.IsState(&B::Barrier::State_Closed));
    }
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Stand));
    EXPECT_FLOAT_EQ(trailer->durability, sampledata::kTrailerDurability);
    // The small dome opens on the first step; the large one stays down.
    Frames(3);
    EXPECT_FALSE(unit.Get(B::kSmall).IsState(&B::Barrier::State_Closed));
    EXPECT_NE(unit.Get(B::kSmall).phantom->GetWorld(), nullptr);
    EXPECT_TRUE(unit.Get(B::kLarge).IsState(&B::Barrier::State_Closed));
    // A closed dome still has its phantom object, but the phantom is in no world. A non-null
    // pointer therefore does not tell whether the dome is up; GetWorld does.
    EXPECT_EQ(unit.Get(B::kLarge).phantom->GetWorld(), nullptr);
    EXPECT_EQ(trailer->footHits, 4) << "every foot finds the floor";
    EXPECT_NEAR(trailer->GetPosition().y, 0.0f, 0.5f);
}

// The input's length is compared with 0.5, which itself counts as a move. Any clear sideways part
// is then taken before the forward part: (-0.1, 0.9) is nine times more forward than sideways and
// still gives right.
TEST_F(AlienTrailerTest, TheMoveInputsDirectionCodeLetsTheSidewaysComponentWin) {
    struct Case {
        const char* name;
        Vector move;
        int32_t direction;
    } const kCases[] = {
        {"length 0.49", {0.0f, 0.0f, 0.49f, 1.0f}, T::kNoDirection},
        {"length 0.5", {0.0f, 0.0f, 0.5f, 1.0f}, T::kForward},
        {"left beats forward", {0.6f, 0.0f, 0.9f, 1.0f}, T::kLeft},
        {"right beats forward", {-0.1f, 0.0f, 0.9f, 1.0f}, T::kRight},
        {"back", {0.0f, 0.0f, -0.6f, 1.0f}, T::kBack},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(T::DirectionOf(c.move), c.direction);
    }
    T* trailer = MakeDriven();
    ASSERT_NE(trailer, nullptr);
    Frames(1);
    // The same rule is followed through the walk machine. A move of 0.6 left and 0.9 forward must
    // pick the left start, loop and stop clips as one set, and the start clip must be playing
    // after a single step.
    Drive(trailer, Move(0.6f, 0.9f), 1);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_WalkStart));
    EXPECT_EQ(trailer->walkSet.start, trailer->GetClip(T::kWalkLStart));
    EXPECT_EQ(trailer->walkSet.loop, trailer->GetClip(T::kWalkL));
    EXPECT_EQ(trailer->walkSet.stop, trailer->GetClip(T::kWalkLStop));
    EXPECT_EQ(trailer->CurrentMainClip(), trailer->GetClip(T::kWalkLStart));
}

// The two thresholds differ so that an input wavering around one value cannot start and stop the
// turn on alternate steps. Starting needs more than 0.3, while a turn under way lasts until the
// input is smaller than 0.1.
TEST_F(AlienTrailerTest, ATurnStartsAboveThreeTenthsAndEndsBelowOneTenth) {
    T* trailer = MakeDriven();
    ASSERT_NE(trailer, nullptr);
    Frames(1);
    Drive(trailer, Move(0.0f, 0.0f, 0.3f), 3);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Stand));
    Drive(trailer, Move(0.0f, 0.0f, 0.31f), 1);
    ASSERT_TRUE(trailer->IsWalkState(&T::State_Turn));
    EXPECT_EQ(trailer->CurrentMainClip(), trailer->GetClip(T::kTurnL));
    // The input now has the opposite sign to the turn being played, and the turn still goes on.
    // Only its size is compared with the lower threshold, so -0.1 holds a left turn.
    Drive(trailer, Move(0.0f, 0.0f, -0.1f), 5);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Turn)) << "0.1 keeps the turn";
    Drive(trailer, Move(0.0f, 0.0f, 0.09f), 1);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Stand)) << "before the clip's end";
    // A new turn from standing takes its side from the sign, and negative means the right clip.
    Drive(trailer, Move(0.0f, 0.0f, -1.0f), 1);
    EXPECT_EQ(trailer->CurrentMainClip(), trailer->GetClip(T::kTurnR));
}

TEST_F(AlienTrailerTest, RootMotionWalksItAStrideAndTurnsItByTheClip) {
    T* trailer = MakeDriven();
    ASSERT_NE(trailer, nullptr);
    // The start position is read after two steps, so that settling on the floor is not counted as
    // walking.
    Frames(2);
    const Vector start = trailer->GetPosition();
    // Half a stride to start, a whole one in the loop and half to stop: the
    // input is let go before the loop's end.
    Drive(trailer, Move(0.0f, 1.0f), 30 + 50);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Walk));
    Drive(trailer, Move(0.0f, 0.0f), 60);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Stand));
    const Vector walked = tpk::mt::Vec3Sub(trailer->GetPosition(), start);
    // Half a stride from the start clip, one from the loop and half from the stop clip make 2
    // strides. Letting go during the loop does not cut it short, or the sum would fall below that.
    EXPECT_NEAR(walked.z, 2.0f * sampledata::kTrailerStride, 2.0f) << "start, loop and stop";
    EXPECT_NEAR(walked.x, 0.0f, 0.5f);
    EXPECT_GE(trailer->footHits, 3) << "the feet stay on the floor";

    // The turn input stays at full strength, so the state is left at the clip's end and not
    // through the lower threshold. The heading gained is then exactly one clip's worth, and the
    // limit of 200 steps keeps a stuck turn from hanging the test.
    const float heading = trailer->heading;
    int frames = 0;
    Drive(trailer, Move(0.0f, 0.0f, 1.0f), 1);
    ASSERT_TRUE(trailer->IsWalkState(&T::State_Turn));
    while (trailer->IsWalkState(&T::State_Turn) && frames++ < 200) Drive(trailer, Move(0.0f, 0.0f, 1.0f), 1);
    EXPECT_NEAR(trailer->heading - heading, sampledata::kTrailerTurn, 0.03f);
}

TEST_F(AlienTrailerTest, TheFeetAreRaisedOntoGroundAboveTheirClipPlaces) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    // The second floor is added at height 3 after the trailer was made at height 0, so the feet's
    // places in the clip lie below the ground.
    m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(), 3.0f);
    Frames(20);
    for (T::FootIk& foot : trailer->Feet()) {
        xgl::anm::CASController::Variable* entry = trailer->Model().Controller().GetVariable(foot.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->matrixSet, 1);
        // Row 3 of the matrix is the translation and element 1 its height. The foot's own offset
        // is added to the ground height because the node sits that far above the surface it stands
        // on.
        EXPECT_GE(entry->matrix.m[3][1], 3.0f + foot.heightOffset - 1e-3f) << "on the raised ground";
    }
}

TEST_F(AlienTrailerTest, LevelsScaleSparksWalkSpeedAndDurabilityByTheDamageFactor) {
    EXPECT_FLOAT_EQ(T::SparkFactorOf(10.0f), 0.25f);
    EXPECT_FLOAT_EQ(T::WalkFactorOf(10.0f), 1.0f);
    EXPECT_FLOAT_EQ(T::WalkFactorOf(50.0f), 1.4f);
    EXPECT_FLOAT_EQ(T::WalkFactorOf(1000.0f), 3.0f);
    // Level 0 is tried because a factor that divides by the level would turn infinite there.
    EXPECT_TRUE(std::isfinite(T::SparkFactorOf(0.0f)));
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    // The durability and attack factors get different values on purpose. At level 20 the expected
    // result is 2 * 3 * 0.5 = 3 times the file's durability, which uses the attack factor; the
    // durability factor of 2 would have given 2 times.
    m_data.factors.durability = 2.0f;
    m_data.factors.attack = 3.0f;
    m_data.players = 0.5f;
    trailer->ApplyLevel(20.0f);
    EXPECT_FLOAT_EQ(trailer->maxDurability, 20.0f / 10.0f * sampledata::kTrailerDurability * 3.0f * 0.5f);
    trailer->ApplyLevel(50.0f);
    EXPECT_FLOAT_EQ(trailer->WalkSpeed(), 1.4f);
    // A route speed of 10 does not come through in full: the walk speed stays at 6.
    trailer->routeSpeed = 10.0f;
    EXPECT_FLOAT_EQ(trailer->WalkSpeed(), 6.0f);
}

TEST_F(AlienTrailerTest, BodyHitsSparkFromAQuarterAndDomeHitsAreAbsorbed) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    Frames(3);
    const float full = trailer->durability;
    // The spark size is the damage times 0.25 here, so 0.99 gives 0.2475, just under the quarter
    // needed, and 1.0 gives exactly 0.25. The damage is taken off in both cases; the limit applies
    // to the spark and its cue alone.
    Deliver(trailer, HitOn(trailer, u"hull", 0.99f));
    EXPECT_EQ(trailer->sparks, 0);
    EXPECT_EQ(m_cues.Plays(T::kDamageCue), 0);
    EXPECT_FLOAT_EQ(trailer->durability, full - 0.99f);
    Deliver(trailer, HitOn(trailer, u"hull", 1.0f));
    EXPECT_EQ(trailer->sparks, 1);
    EXPECT_FLOAT_EQ(trailer->lastSparkSize, 0.25f);
    EXPECT_EQ(m_cues.Plays(T::kDamageCue), 1);
    EXPECT_EQ(trailer->hitFlag, 1);

    // The small dome is up: a hit on it is absorbed and flashes it.
    const float before = trailer->durability;
    B::Barrier& small = trailer->BarrierUnit().Get(B::kSmall);
    // Row 3 is the barrier node's world position, and the point 8 above it is used as a place on
    // the small dome.
    const Vector top = tpk::mt::Vec3Add(trailer->BarrierUnit().NodeWorld().GetRow(3), {0.0f, 8.0f, 0.0f, 0.0f});
    Deliver(trailer, HitOnDome(trailer, B::kSmall, top, 40.0f));
    EXPECT_FLOAT_EQ(trailer->durability, before);
    EXPECT_EQ(trailer->BarrierUnit().impacts, 1);
    EXPECT_EQ(small.hitTracksStarted, 1);
    // Without hit entries the damage is absorbed too, unless it is forced.
    DamageInfo bare;
    bare.amount = 10.0f;
    Deliver(trailer, bare);
    EXPECT_FLOAT_EQ(trailer->durability, before);
    // The same damage without entries now passes, so the Forced flag alone makes the difference
    // between absorbed and taken.
    bare.flags = DamageFlags::Forced;
    Deliver(trailer, bare);
    EXPECT_FLOAT_EQ(trailer->durability, before - 10.0f);
    // The nearest entry decides: a body hit beside a farther dome hit hurts.
    DamageInfo both = HitOn(trailer, u"cab", 5.0f);
    RefPair dome;
    dome.position = top;
    dome.body.Set(small.phantom.Get());
    // The dome entry is appended after the cab entry and the damage's position stays at the cab,
    // so the cab is nearest. The 5 points are taken on top of the forced 10, which gives the 15
    // below.
    both.parts.Append(dome);
    Deliver(trailer, both);
    EXPECT_FLOAT_EQ(trailer->durability, before - 15.0f);
    EXPECT_EQ(trailer->BarrierUnit().impacts, 2) << "the dome entry still splashes";
}

// The count is one for the first body plus half the number of entries, rounded down: no entries
// give 1, three give 1 + 1 = 2 and four give 1 + 2 = 3.
TEST_F(AlienTrailerTest, TheCollapseSetsLooseTheFirstBodyAndOneRandomHitBodyForEveryTwoEntries) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> hits;
        size_t bodies;
    } const kCases[] = {
        {"forced, no entries", {}, 1},
        {"three entries", {u"cab", u"knee_fl", u"knee_br"}, 2},
        {"four entries", {u"cab", u"knee_fl", u"knee_br", u"knee_fr"}, 3},
    };
    float x = 0.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        T* trailer = MakeTrailer(x);
        // The trailers of earlier cases are still in the scene, so each new one stands 100 further
        // along x.
        x += 100.0f;
        ASSERT_NE(trailer, nullptr);
        Frames(2);
        DamageInfo kill;
        kill.amount = trailer->durability + 1.0f;
        kill.flags = DamageFlags::Forced;
        for (const char16_t* name : c.hits) {
            // An amount of 0 is enough because only the entry is used; the killing amount is
            // already in the outer record. The position ends up at the last body named.
            DamageInfo one = HitOn(trailer, name, 0.0f);
            kill.parts.Append(one.parts[0]);
            kill.position = one.position;
        }
        Deliver(trailer, kill);
        EXPECT_TRUE(trailer->IsWalkState(&T::State_Down));
        ASSERT_EQ(trailer->collapseBodies.size(), c.bodies);
        EXPECT_EQ(trailer->collapseBodies[0], 0);
        const pal::physics::RigidBody* hull = trailer->Ragdoll().GetBody(0).rigidBody.Get();
        // 0.6015625 is 77/128, which a float holds exactly, so the damping can be compared without
        // a tolerance.
        EXPECT_EQ(hull->GetLinearDamping(), 0.6015625f);
        EXPECT_EQ(hull->GetAngularDamping(), 0.6015625f);
        EXPECT_EQ(trailer->Ragdoll().GetBody(0).mode, RagdollController::kModeDynamic);
        // The second delivery reaches a trailer that is already down. It must not pick more
        // bodies, so the list keeps its size.
        Deliver(trailer, kill);
        EXPECT_EQ(trailer->collapseBodies.size(), c.bodies) << "once only";
        EXPECT_TRUE(trailer->BarrierUnit().IsState(&B::State_Shutdown));
        EXPECT_TRUE(trailer->BarrierUnit().Get(B::kSmall).IsState(&B::Barrier::State_Broken));
        EXPECT_EQ(trailer->BarrierUnit().Get(B::kSmall).phantom->GetWorld(), nullptr);
    }
}

TEST_F(AlienTrailerTest, CollapsedItBurnsFourToSixSecondsBlowsApartAndIsRemovedTenSecondsLater) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    Frames(2);
    // The handle is taken before the kill, so the removal can be watched through it without
    // touching the trailer itself at the end.
    const auto handle = trailer->LockSelf();
    DamageInfo kill;
    kill.amount = trailer->durability + 1.0f;
    kill.flags = DamageFlags::Forced;
    Deliver(trailer, kill);
    EXPECT_EQ(m_cues.Plays(T::kDownCue), 1);
    EXPECT_EQ(m_cues.Plays(T::kBurningCue), 1);
    int steps = 0;
    while (trailer->IsWalkState(&T::State_Down) && steps < 400) {
        Frames(1);
        ++steps;
    }
    // At 60 steps a second, four to six seconds are 240 to 360 steps, and one step is allowed on
    // either side. The loop's limit of 400 lies beyond that range, so a trailer that never
    // explodes fails here.
    EXPECT_GE(steps, 239);
    EXPECT_LE(steps, 361);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Explode));
    EXPECT_EQ(trailer->downSignals, 1);
    EXPECT_EQ(m_cues.Plays(T::kDownSignalCue), 1);
    // A small blast every 8 to 15 steps.
    EXPECT_GE(trailer->smallBlasts, steps / 15);
    // The longest gap gives the fewest blasts and the shortest the most. For 240 steps that is 240
    // / 15 = 16 at least and 240 / 8 + 1 = 31 at most, the extra one being for a blast near the
    // start.
    EXPECT_LE(trailer->smallBlasts, steps / 8 + 1);
    EXPECT_EQ(m_cues.Plays(T::kBlastCue), 1);
    EXPECT_EQ(trailer->explosions, 2);
    // Ten seconds are 600 steps. After 598 the trailer must still be there, and after 601 it must
    // be on its way out.
    Frames(598);
    EXPECT_FALSE(handle->IsRemoving());
    Frames(3);
    EXPECT_TRUE(handle->IsRemoving());
}

TEST_F(AlienTrailerTest, TheHighPowerSwitchPlaysEachCueOncePerChangeOfMode) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    B& unit = trailer->BarrierUnit();
    Frames(2);
    // The unit starts in low power, so asking for low power is no change and must stay silent.
    unit.SetHighPower(0);
    EXPECT_EQ(unit.startCues + unit.endCues, 0);
    EXPECT_EQ(m_cues.Plays(B::kStartCue) + m_cues.Plays(B::kEndCue), 0);
    unit.SetHighPower(1);
    unit.SetHighPower(1);
    EXPECT_EQ(m_cues.Plays(B::kStartCue), 1);
    EXPECT_EQ(unit.Get(B::kLarge).active, 1);
    // The domes take turns: high power makes the large one active and the small one inactive.
    EXPECT_EQ(unit.Get(B::kSmall).active, 0);
    unit.SetHighPower(0);
    EXPECT_EQ(m_cues.Plays(B::kEndCue), 1);
    // The walk machine's high-power states switch the unit on entry and exit.
    int32_t command = 0;
    // The command is passed as a pointer to an integer, where 0 raises the large dome and 1 lowers
    // it.
    trailer->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_HighPowerStart));
    for (int i = 0; i < 60 && !trailer->IsWalkState(&T::State_HighPower); ++i) Frames(1);
    ASSERT_TRUE(trailer->IsWalkState(&T::State_HighPower));
    // The log counts over the whole test, so 2 means one start cue from the direct calls above and
    // one more from the walk machine. The end cue is counted in the same way below.
    EXPECT_EQ(m_cues.Plays(B::kStartCue), 2);
    command = 1;
    trailer->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_HighPowerEnd));
    EXPECT_EQ(m_cues.Plays(B::kEndCue), 2);
}

TEST_F(AlienTrailerTest, ADomeSwitchedOffWhileOpeningOpensFullyThenCloses) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    B& unit = trailer->BarrierUnit();
    B::Barrier& large = unit.Get(B::kLarge);
    Frames(2);
    unit.SetHighPower(1);
    Frames(1);
    ASSERT_TRUE(large.IsState(&B::Barrier::State_Opening));
    // The phantom is already in the world while the dome is still opening, so hits can meet it
    // before it is fully up.
    EXPECT_NE(large.phantom->GetWorld(), nullptr);
    unit.SetHighPower(0);
    std::vector<std::string> seen;
    // The state is read before each step and stored only when it differs from the last one. The
    // list is thus the order of states and does not depend on how long each clip takes.
    for (int i = 0; i < 120 && !large.IsState(&B::Barrier::State_Closed); ++i) {
        const std::string state = large.IsState(&B::Barrier::State_Opening)   ? "opening"
                                  : large.IsState(&B::Barrier::State_Open)    ? "open"
                                  : large.IsState(&B::Barrier::State_Closing) ? "closing"
                                                                                : "other";
        if (seen.empty() || seen.back() != state) seen.push_back(state);
        Frames(1);
    }
    // The open state has to appear although the dome was switched off before reaching it; a direct
    // jump from opening to closing would leave it out.
    EXPECT_EQ(seen, (std::vector<std::string>{"opening", "open", "closing"}));
    EXPECT_TRUE(large.IsState(&B::Barrier::State_Closed));
    EXPECT_EQ(large.phantom->GetWorld(), nullptr);
}

// The burst's size is a tenth of the damage, so 0.1 gives 0.01 and 50 gives 5. At 500 it would be
// 50 but stays at 5.
TEST_F(AlienTrailerTest, AnImpactCuesAlwaysAndBurstsFromATenthToTheLargestAtFifty) {
    AddCamera();
    T* trailer = MakeTrailer(0.0f, 60.0f);
    ASSERT_NE(trailer, nullptr);
    B& unit = trailer->BarrierUnit();
    // The camera stands at z -20: a burst is drawn only within 150 times
    // its size of it.
    const Vector near{0.0f, 1.0f, -14.0f, 1.0f}, far{0.0f, 1.0f, 0.0f, 1.0f};
    const Vector normal{0.0f, 0.0f, -1.0f, 0.0f};
    struct Case {
        float damage;
        Vector at;
        bool burst;
        float size;
    } const kCases[] = {{0.05f, near, false, 0.0f}, {0.099f, near, false, 0.0f}, {0.1f, near, true, 0.01f},
                        {0.1f, far, false, 0.0f},   {50.0f, far, true, 5.0f},     {500.0f, far, true, 5.0f}};
    int cues = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.damage);
        const int bursts = unit.impactBursts;
        unit.SpawnImpact(c.at, normal, c.damage);
        // The expected count goes up in every case, including those without a burst, because the
        // cue depends neither on the damage nor on the camera.
        EXPECT_EQ(m_cues.Plays(B::kImpactCue), ++cues);
        EXPECT_EQ(unit.impactBursts, bursts + (c.burst ? 1 : 0));
        if (c.burst) EXPECT_FLOAT_EQ(unit.lastImpactSize, c.size);
    }
}

TEST_F(AlienTrailerTest, ACollisionFileWithoutABodyLeavesItsDomeWithoutAPhantom) {
    // Two different failures are set up: the small dome's file exists but holds no body, and the
    // large dome's file does not exist at all. Both must end in the same trace line and a null
    // phantom.
    datakit::RagdollSpec none;
    Put("object/Empty.hkt", datakit::WriteRagdollCollisionFile(none));
    Put("object/Variant.tpo",
        sampledata::AlienTrailerParameters({{u"small_barrier_collision", TpoNode::String(u"app:/object/Empty.hkt")},
                                            {u"large_barrier_collision", TpoNode::String(u"app:/object/Missing.hkt")}}));
    // The capture starts before the trailer is made, since the lines are written while it is being
    // built.
    testsupport::TraceCapture trace;
    T* trailer = MakeTrailer(0.0f, 0.0f, u"app:/object/Variant.tpo");
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->BarrierUnit().Get(B::kSmall).phantom.Get(), nullptr);
    EXPECT_EQ(trailer->BarrierUnit().Get(B::kLarge).phantom.Get(), nullptr);
    int lines = 0;
    for (const std::string& line : trace.Lines()) lines += line.find("no rigid body in the collision file") != std::string::npos;
    EXPECT_EQ(lines, 2) << "one line a dome";
    Frames(3);
    const float full = trailer->durability;
    // With neither dome having a phantom, a trailer still has to step and take body damage in
    // full.
    Deliver(trailer, HitOn(trailer, u"hull", 10.0f));
    EXPECT_FLOAT_EQ(trailer->durability, full - 10.0f);
}

// The trailer stands at the origin, so the x given to the check is the distance itself. The lower
// limit is exclusive, as 50 does not raise but 50.5 does, and the upper one inclusive, as the
// range itself still raises.
TEST_F(AlienTrailerTest, AnEncounterCheckRaisesTheBarrierOnlyBeyondFiftyAndWithinRange) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    T* other = MakeTrailer(300.0f);
    ASSERT_NE(other, nullptr);
    struct Case {
        const char* name;
        float distance;
        bool self;
        bool ai;
        bool raises;
    } const kCases[] = {
        {"at 50", 50.0f, false, true, false},       {"just beyond 50", 50.5f, false, true, true},
        {"at the range", sampledata::kTrailerBarrierRange, false, true, true},
        {"beyond the range", sampledata::kTrailerBarrierRange + 1.0f, false, true, false},
        {"from itself", 100.0f, true, true, false}, {"without the AI", 100.0f, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.ai) trailer->SetAiLevel(1.0f);
        if (!c.ai) trailer->DisableUpdates(T::UpdateFlags::AiUpdate);
        // The request is cleared for each case, so one left from the case before cannot pass for a
        // new one.
        trailer->barrierRequest = 0;
        EncountCheckInfo check;
        check.sender = c.self ? trailer : other;
        check.position = {c.distance, 0.0f, 0.0f, 1.0f};
        check.radius = 1.0f;
        trailer->DeliverMessage(GameObjectMessage::EncountCheck, &check);
        EXPECT_EQ(trailer->barrierRequest, c.raises ? 1 : 0);
    }
    // After its own encounter, and from beyond the alarm's radius, the
    // team's checks still reach it.
    trailer->SetAiLevel(1.0f);
    trailer->encountered = true;
    trailer->barrierRequest = 0;
    // The alarm is raised 100 away with a radius of only 1, so the trailer is far outside it and
    // already encountered, and the request must still be set.
    other->AlertAllies(1, {100.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_EQ(trailer->barrierRequest, 1);
}

// Which of the team's objects the enumeration reaches first.
class FirstOf final : public TeamManager::EnumCallback {
public:
    // Trailers are skipped because the searching trailer and the other one on the team are
    // enumerated too and are no candidates. The first other object is kept and later ones are
    // ignored.
    void Invoke(GameObjectBase* object) override {
        if (!first && !dynamic_cast<AlienTrailer*>(object)) first = object;
    }
    GameObjectBase* first = nullptr;
};

// A met ally scores its distance and an unmet one five times its distance plus 50. The ally at 10
// therefore scores 10 * 5 + 50 = 100 and loses to the met one at 90.
TEST_F(AlienTrailerTest, TheEscortIsTheAllyOfSmallestScoreAndAnUnmetAllyCountsFiveTimesAndFifty) {
    T* trailer = MakeTrailer();
    ASSERT_NE(trailer, nullptr);
    auto ally = [&](float x, bool met) {
        KitAnt* a = Make<KitAnt>(u"app:/ant.tpo", x, 0.0f, 0.0f);
        if (a) {
            a->SetTeam(1, true);
            a->encountered = met;
        }
        return a;
    };
    KitAnt* unmet = ally(10.0f, false);
    KitAnt* met = ally(90.0f, true);
    ASSERT_NE(met, nullptr);
    ASSERT_NE(unmet, nullptr);
    // At a distance of 5 this trailer would score 75 at most and beat both ants, so the result
    // shows that it is left out.
    ASSERT_NE(MakeTrailer(5.0f), nullptr) << "another trailer is never escorted";
    trailer->SearchEscortTarget();
    EXPECT_EQ(trailer->escortValid, 1);
    EXPECT_FLOAT_EQ(trailer->escortTarget.x, 90.0f) << "100 loses to 90";
    // With both allies unmet, the far one scores 90 * 5 + 50 = 500 against 100, and the choice
    // changes to the near one.
    met->encountered = false;
    trailer->SearchEscortTarget();
    EXPECT_FLOAT_EQ(trailer->escortTarget.x, 10.0f);
    // Equal scores: the one enumerated first stays.
    met->Remove();
    unmet->Remove();
    Frames(1);
    KitAnt* left = ally(-40.0f, true);
    KitAnt* right = ally(40.0f, true);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    FirstOf order;
    TeamManager::GetInstance()->EnumerateFriends(1, order);
    // The order of enumeration is read from the team manager and not assumed. If an ant that was
    // removed above still came first, this would give null and the test would stop here.
    GameObjectBase* first = order.first == left || order.first == right ? order.first : nullptr;
    ASSERT_NE(first, nullptr);
    trailer->SearchEscortTarget();
    // Both allies score 40, and only the sign of x tells which one was chosen.
    EXPECT_FLOAT_EQ(trailer->escortTarget.x, first->GetPosition().x);
}

TEST_F(AlienTrailerTest, TheBarrierActionHoldsTenSecondsAfterTheLastRequest) {
    T* trailer = MakeDriven();
    ASSERT_NE(trailer, nullptr);
    trailer->encountered = true;
    Frames(1);
    trailer->ChangeAi(&T::AiBarrier);
    Frames(60);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_HighPower) || trailer->IsWalkState(&T::State_HighPowerStart));
    // A request at 9 s: ten more seconds from there.
    trailer->aiRecord.time = 9.0f;
    trailer->barrierRequest = 1;
    Frames(1);
    EXPECT_TRUE(trailer->IsAi(&T::AiBarrier));
    // The request restarts the clock, so it reads no more than a few steps' time and not 9 seconds
    // and more.
    EXPECT_LT(trailer->aiRecord.time, 0.05f);
    // The clock is compared before it advances. The first step still sees 9.99 and keeps the
    // action while the clock moves to about 10.007; the second step sees that and ends it.
    trailer->aiRecord.time = 9.99f;
    Frames(1);
    EXPECT_TRUE(trailer->IsAi(&T::AiBarrier));
    Frames(1);
    EXPECT_TRUE(trailer->IsAi(&T::AiBarrierEnd));
    for (int i = 0; i < 120 && !trailer->IsAi(&T::AiEscort); ++i) Frames(1);
    EXPECT_TRUE(trailer->IsAi(&T::AiEscort)) << "after the dome came down";
    EXPECT_TRUE(trailer->IsWalkState(&T::State_HighPowerEnd) || trailer->IsWalkState(&T::State_Stand));
}

TEST_F(AlienTrailerTest, TheRecordCarriesTheAiStateAndTheCopyRedrawsTheSendersWander) {
    m_online.Enter(m_link);
    T* owner = MakeTrailer();
    T* copy = MakeTrailer(100.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(owner, copy, 9);
    owner->OnAiActivate();
    copy->OnAiActivate();
    owner->PickWander();
    // Each field gets a different value, so two fields exchanged in the record would show up on
    // the copy.
    owner->idleTurn = 321;
    owner->turnLock = 2;
    owner->approachRepick = 77;
    owner->wanderDuration = 1234;
    owner->allySearch = 55;
    owner->online.serializeCounter = 79;
    ASSERT_TRUE(m_link.SyncAs<T>(*owner));
    EXPECT_EQ(copy->idleTurn, 321);
    EXPECT_EQ(copy->turnLock, 2);
    EXPECT_NEAR(copy->approachDistance, owner->approachDistance, 0.05f) << "a half float";
    EXPECT_EQ(copy->approachRepick, 77);
    EXPECT_EQ(copy->wanderDuration, 1234);
    EXPECT_EQ(copy->allySearch, 55);
    EXPECT_EQ(copy->seed2, owner->seed2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->online.seeds[i], owner->online.seeds[i]) << i;
    // The sign and the pause match because the copy draws them again from the sender's seeds, so
    // the seeds have to arrive before the draw is made.
    EXPECT_EQ(copy->wanderSign, owner->wanderSign);
    EXPECT_EQ(copy->wanderPause, owner->wanderPause);
    // Both draw the same from here on.
    owner->PickApproach();
    copy->PickApproach();
    // The distance now agrees exactly and not just to a half float's precision, as each side has
    // drawn it afresh from the same seed.
    EXPECT_FLOAT_EQ(copy->approachDistance, owner->approachDistance);
    EXPECT_EQ(copy->seed2, owner->seed2);
    // A broken record changes nothing.
    const int32_t turn = copy->idleTurn;
    const uint8_t broken[] = {0x04, 0x01};
    tpk::SerialStream stream(broken, sizeof(broken));
    // The stream ends after two bytes. Deserialize has to report the failure and leave the fields
    // as they were, which the idle turn saved above confirms.
    EXPECT_FALSE(copy->Deserialize(stream));
    EXPECT_EQ(copy->idleTurn, turn);
}

TEST_F(AlienTrailerTest, ActionEventsReachTheCopyWhichLowersItsOwnDomeFirstAndIgnoresUnknownActions) {
    m_online.Enter(m_link);
    T* owner = MakeTrailer();
    T* copy = MakeTrailer(100.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(owner, copy, 9);
    owner->SetAiLevel(1.0f);
    copy->SetAiLevel(1.0f);
    // Events sent while the trailers were set up are dropped, so the one counted below can only
    // come from the change of action.
    m_link.sent.clear();
    owner->ChangeAi(&T::AiBarrier);
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsAi(&T::AiBarrier));
    owner->ChangeAi(&T::AiEscort);
    m_link.Deliver();
    EXPECT_TRUE(copy->IsAi(&T::AiBarrierEnd)) << "not straight back to the escort";
    owner->ChangeAi(&T::AiRetreat);
    m_link.Deliver();
    EXPECT_TRUE(copy->IsAi(&T::AiBarrierEnd)) << "it stays until its dome is down";
    // The copy is put into a known action that no valid event in this test asks for, so a change
    // caused by a bad index would be seen.
    copy->ChangeAi(&T::AiWait);
    testsupport::TraceCapture trace;
    // There are six actions, numbered 0 to 5, so 6 is the first index past the end and 200 is far
    // beyond it.
    for (int32_t index : {6, 200}) {
        tpk::SerialStream event;
        event.WriteInt(T::kEventAction);
        event.WriteInt(index);
        tpk::SerialStream read(event.Data(), event.Size());
        copy->ReceiveEvent(read);
        EXPECT_TRUE(copy->IsAi(&T::AiWait)) << index;
    }
    EXPECT_TRUE(trace.Contains("AlienTrailer::ReceiveEvent( action 6 of 6 ignored )"));
    // The copy's hit goes to the owner, which backs away.
    owner->ChangeAi(&T::AiEscort);
    m_link.sent.clear();
    // Setting the flag by hand stands for a hit on the copy. The first step turns it into a
    // pending request and a retreat of its own, and the second sends the request.
    copy->hitFlag = 1;
    Frames(1);
    EXPECT_EQ(copy->online.pending, T::kRequestHit);
    EXPECT_TRUE(copy->IsAi(&T::AiRetreat));
    Frames(1);
    EXPECT_EQ(copy->online.pending, 0) << "sent";
    m_link.Deliver();
    EXPECT_TRUE(owner->IsAi(&T::AiRetreat));
}

TEST_F(AlienTrailerTest, BodyHitsReachTheCopyAsOneEventTwentyStepsAfterTheFirst) {
    m_online.Enter(m_link);
    T* owner = MakeTrailer();
    T* copy = MakeTrailer(100.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(owner, copy, 9);
    Frames(2);
    m_link.sent.clear();
    // The two equal hits land on the same body at the same place, so the second joins the waiting
    // one and does not add an entry.
    Deliver(owner, HitOn(owner, u"hull", 40.0f));
    Deliver(owner, HitOn(owner, u"hull", 40.0f));
    EXPECT_EQ(owner->online.bodyHits.Count(), 1) << "merged within 2.5";
    Frames(20);
    EXPECT_TRUE(m_link.sent.empty());
    // The twentieth step must still be silent and the next one sends. The test would fail on an
    // event one step early or late.
    Frames(1);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_TRUE(m_link.sent[0].queued);
    const int sparks = copy->sparks;
    m_link.Deliver();
    EXPECT_EQ(copy->sparks, sparks + 1);
    // One spark arrives for two hits, with the size of a single one. The merged entry carries 40
    // and not the sum of 80, which would double the size; the tolerance leaves room for the
    // precision lost on the way.
    EXPECT_NEAR(copy->lastSparkSize, 40.0f * copy->sparkFactor, 0.5f);
}

}  // namespace alien_trailer_test
