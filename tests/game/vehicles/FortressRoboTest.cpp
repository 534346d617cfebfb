// The fortress robot's rules: the button-sequence matcher on its own, and
// the sample data's robot standing on a floor in the nests' headless scene:
// walking from a stand, the directional reaction and knock-down of a heavy
// hit, the transport messages, the staged destruction, the body that lets a
// marked body pass, and its online record and events (the rider-driven and
// AI-driven sends, a copy's input held 30 steps, peer data out of range).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "game/vehicles/Vehicle501_FortressRobo.h"
#include "platform/physics/Body.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/vehicles/VehicleSoundRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/FortressData.h"
#include "tools/sampledata/SoundData.h"

namespace fortress_robo_test {

namespace mt = tpk::mt;
using mt::Vector;
using F = Vehicle501_FortressRobo;
using datakit::TpoNode;

// The remaining fields keep their defaults, since the matcher cases below set no others. The
// predecessors are indices into the list the attack is put in, so {0} means "after the first
// attack of this case"; moving the attacks of a case about changes what its numbers point to.
F::Attack Attack(std::vector<uint32_t> masks, int32_t limit, uint32_t condition, std::vector<int32_t> after = {}) {
    F::Attack a;
    a.masks = std::move(masks);
    a.frameLimit = limit;
    a.condition = condition;
    a.predecessors = std::move(after);
    return a;
}

// One step of the robot's selection: the word of this step against the last.
struct Pad {
    // Starts at zero, so a button already down in the first word counts as a press.
    uint32_t last = 0;
    uint32_t Press(uint32_t word) {
        // Keeps the bits that are set now and were clear in the step before. The words 0x01, 0x01
        // give 0x01 and then 0; the words 0x01, 0x00, 0x01 give 0x01, 0 and 0x01, which is what
        // tells a held button from a second press.
        const uint32_t pressed = word & ~last;
        last = word;
        return pressed;
    }
};

// Each case feeds its button words through a Pad, one word a step, and hands the matcher the newly
// pressed bits, not the word itself. The state flags, the running attack and the readiness stay
// the same through all steps of a case.
TEST(FortressRoboRules, TheMatcherStartsOnAPressWithItsConditionAndPredecessorAndRestartsAfterATimeout) {
    struct Case {
        const char* name;
        std::vector<F::Attack> attacks;
        std::vector<uint32_t> words;  // the button word of each step
        uint32_t flags;
        int32_t current;
        bool ready;
        int32_t started;  // the attack started on the last step, -1 none
    } const kCases[] = {
        {"a press of button bit 4 in a stand", {Attack({0x01}, 10, 1)}, {0x01}, F::kFlagsStand, -1, true, 0},
        {"not without state bit 0", {Attack({0x01}, 10, 1)}, {0x01}, F::kFlagsMoving, -1, true, -1},
        {"lost while not ready", {Attack({0x01}, 10, 1)}, {0x01}, F::kFlagsStand, -1, false, -1},
        {"the other button", {Attack({0x01}, 10, 1)}, {0x02}, F::kFlagsStand, -1, true, -1},
        {"held: no repeat", {Attack({0x01}, 10, 1)}, {0x01, 0x01}, F::kFlagsStand, -1, true, -1},
        {"released and pressed again", {Attack({0x01}, 10, 1)}, {0x01, 0x00, 0x01}, F::kFlagsStand, -1, true, 0},
        {"no idle attack while one runs", {Attack({0x01}, 10, 0)}, {0x01}, F::kFlagsStand, 0, true, -1},
        {"the combo after its predecessor", {Attack({0x01}, 10, 1), Attack({0x02}, 10, 0, {0})}, {0x02},
         F::kFlagsBusy, 0, true, 1},
        {"the combo not from idle", {Attack({0x01}, 10, 1), Attack({0x02}, 10, 0, {0})}, {0x02}, F::kFlagsStand, -1,
         true, -1},
        {"the combo not after another", {Attack({0x01}, 10, 1), Attack({0x02}, 10, 0, {0}), Attack({0x04}, 10, 0)},
         {0x02}, F::kFlagsBusy, 2, true, -1},
        {"two steps within the limit", {Attack({0x04, 0x08}, 5, 0)}, {0x04, 0x00, 0x08}, F::kFlagsStand, -1, true, 0},
        {"two steps past the limit", {Attack({0x04, 0x08}, 2, 0)}, {0x04, 0, 0, 0, 0x08}, F::kFlagsStand, -1, true, -1},
        // The first try runs out; the same sequence right after succeeds.
        {"again after a timeout", {Attack({0x04, 0x08}, 2, 0)}, {0x04, 0, 0, 0, 0, 0x04, 0x08}, F::kFlagsStand, -1, true,
         0},
        {"again after a timeout, twice", {Attack({0x04, 0x08}, 2, 0)},
         {0x04, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0x04, 0x08}, F::kFlagsStand, -1, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The table is const, so each case runs on its own copy. All steps of the case share that
        // one list, so whatever progress the matcher notes in it lasts from one word to the next,
        // and none of it reaches the next case.
        std::vector<F::Attack> attacks = c.attacks;
        Pad pad;
        int32_t started = -1;
        // Each step overwrites the result, so the case judges the last word alone. In "held: no
        // repeat" the first word may well start the attack; the expected -1 belongs to the second,
        // where no bit is newly pressed.
        for (uint32_t word : c.words)
            started = F::SelectAttack(attacks, c.flags, pad.Press(word), c.current, c.ready);
        EXPECT_EQ(started, c.started);
    }
}

// The list is written as parameter bytes and read back, so the test covers the way from the file's
// layout to the indices. Names turn into positions: jab is 0, hook 1 and cross 2.
TEST(FortressRoboRules, TheListDropsAPredecessorItLacksAndANameItLacksIsNoAttack) {
    // Builds one entry in the order the reader expects: name, then the masks with their frame
    // limit, the predecessors' names, the condition, the body flag with clip and speed, and last
    // the damage group. The checks on attacks[1] below depend on these positions.
    auto attack = [](const char16_t* name, std::vector<const char16_t*> after) {
        std::vector<TpoNode> names;
        for (const char16_t* a : after) names.push_back(TpoNode::String(a));
        return TpoNode::Array({TpoNode::String(name),
                               TpoNode::Array({TpoNode::Array({TpoNode::Int(1), TpoNode::Int(2)}), TpoNode::Int(15)}),
                               TpoNode::Array(names), TpoNode::Int(1),
                               TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"clip"), TpoNode::Float(1.5f)}),
                               TpoNode::Array({TpoNode::Float(200.0f), TpoNode::Float(0.5f), TpoNode::Int(3)})});
    };
    datakit::TpoWriter writer;
    // Hook names one attack that is in the list and one that is not, so a single entry shows both
    // the resolved and the dropped predecessor.
    writer.Add(u"attack_list", TpoNode::Array({attack(u"jab", {}), attack(u"hook", {u"jab", u"uppercut"}),
                                               attack(u"cross", {u"hook"})}));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    // Has to exist before the list is read, because the message about the dropped name is traced
    // during the read.
    testsupport::TraceCapture trace;
    const std::vector<F::Attack> attacks = F::ReadAttackList(document.FindValue(u"attack_list"));
    ASSERT_EQ(attacks.size(), 3u);
    EXPECT_TRUE(trace.Contains("no predecessor uppercut, dropped"));
    // Jab resolves to index 0, and the unknown name must leave no entry at all. Had it been turned
    // into a default index 0, the vector would hold {0, 0} and the hook would still seem to work
    // after a jab.
    EXPECT_EQ(attacks[1].predecessors, std::vector<int32_t>({0})) << "not aliased to the first attack";
    EXPECT_EQ(attacks[2].predecessors, std::vector<int32_t>({1}));
    EXPECT_EQ(attacks[1].masks, std::vector<uint32_t>({1u, 2u}));
    EXPECT_EQ(attacks[1].frameLimit, 15);
    EXPECT_EQ(attacks[1].body, 1);
    EXPECT_EQ(attacks[1].animation, u"clip");
    EXPECT_FLOAT_EQ(attacks[1].speed, 1.5f);
    EXPECT_FLOAT_EQ(attacks[1].damage, 200.0f);
    EXPECT_EQ(attacks[1].hitClass, 3);
    EXPECT_EQ(F::FindAttack(attacks, u"cross"), 2);
    // -1 is the answer for a name not in the list. A caller has to test for it before using the
    // result as an index.
    EXPECT_EQ(F::FindAttack(attacks, u"ground_charge"), -1);
    // A null value, as for a parameter file without the key, reads as an empty list.
    EXPECT_TRUE(F::ReadAttackList(nullptr).empty());
}

TEST(FortressRoboRules, TheButtonWordAndTheQuartersAndTheDestructionSchedule) {
    VehicleRiderInput in;
    // All eight button bits are set, so the expected word also proves that the low four are masked
    // out.
    in.buttons = 0x10 | 0x20 | 0x40 | 0x80 | 0x0F;
    // Exactly 0.5 lies on the line and does not count, while 0.51 does; so the second trigger
    // appears in the expected word and the first does not.
    in.triggers[0] = 0.5f;
    in.triggers[1] = 0.51f;
    EXPECT_EQ(F::AttackButtons(in), F::kButton4 | F::kButton5 | F::kTrigger2 | F::kButton6 | F::kButton7)
        << "triggers count above 0.5; bits 0-3 are the fire buttons";
    // The first argument is the sideways part and the second the part ahead. The quarters run 0
    // ahead, 1 towards +x, 2 behind and 3 towards -x, and the hit, walk and knock-down directions
    // in the tests below use the same numbers.
    EXPECT_EQ(F::Quarter(0.0f, 1.0f), 0);
    EXPECT_EQ(F::Quarter(1.0f, 0.0f), 1);
    EXPECT_EQ(F::Quarter(0.0f, -1.0f), 2);
    EXPECT_EQ(F::Quarter(-1.0f, 0.0f), 3);
    EXPECT_EQ(F::Quarter(0.99f, 1.0f), 0) << "just short of 45 degrees";
    EXPECT_EQ(F::Quarter(1.01f, 1.0f), 1);
    // Runs over the whole destruction, not just the burst window, so a burst before or after it
    // would show too. The multiples of 16 from 192 to 592 number (592 - 192) / 16 + 1 = 26.
    std::vector<int32_t> bursts;
    for (int32_t n = 0; n <= F::kRemoval; ++n)
        if (F::IsBurstStep(n)) bursts.push_back(n);
    ASSERT_EQ(bursts.size(), 26u);
    EXPECT_EQ(bursts.front(), 192) << "the first multiple of 16 from 181";
    EXPECT_EQ(bursts.back(), 592) << "the last up to 600";
    EXPECT_EQ(F::kFinalExplosion, 720);
    EXPECT_EQ(F::kRemoval, 960);
    // Feet: 10 ahead and 25 apart are the lines.
    EXPECT_EQ(F::FeetRelation(10.5f, 0.0f, 0.0f, 0.0f), 1);
    // A lead of exactly 10 still counts as level; 10.5 is past the line.
    EXPECT_EQ(F::FeetRelation(0.0f, 10.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(F::FeetRelation(0.0f, 10.5f, 0.0f, 0.0f), 2);
    // With neither foot ahead, the sideways gap decides: 13 and -13 are 26 apart, just over the 25
    // of the line.
    EXPECT_EQ(F::FeetRelation(0.0f, 0.0f, 13.0f, -13.0f), 3);
    // Both are filled in by the call. The foot starts at -1, which is no foot, so a call that left
    // it alone would fail the check.
    bool walk = false;
    int32_t foot = -1;
    F::WalkStepChoice(0, 0, true, walk, foot);
    EXPECT_FALSE(walk);
    EXPECT_EQ(foot, 1) << "a begun step leads with foot 1 when it is at least as far forward";
    F::WalkStepChoice(2, 1, true, walk, foot);
    EXPECT_TRUE(walk);
    EXPECT_EQ(foot, 0) << "backwards the foot is inverted";
    F::WalkStepChoice(3, 3, true, walk, foot);
    EXPECT_EQ(foot, 0);
}

TEST(FortressRoboRules, EverySoundItNamesIsAPresetOfTheSampleBanks) {
    const std::vector<datakit::CpkFileSpec> entries = testsupport::EntriesOnce<sampledata::SoundArchiveEntries>();
    ASSERT_EQ(entries.size(), 1u);
    std::vector<uint8_t> bytes = entries[0].data;
    tpk::TpoDocument presets;
    ASSERT_TRUE(presets.Attach(bytes.data(), bytes.size()));
    // Looks up each name the robot can play, then takes the first element of its preset as the
    // cue. A sound added to the robot without a preset in the sample banks fails here instead of
    // staying silent in the game.
    for (const char16_t* name : F::kSoundNames) {
        const tpk::TpoValue* preset = presets.FindValue(name);
        ASSERT_NE(preset, nullptr);
        const tpk::TpoValue* cue = preset->GetElement(0);
        ASSERT_NE(cue, nullptr);
        // A search from the end that may begin no later than position 0 can match there alone, so
        // this is a prefix test.
        EXPECT_EQ(std::u16string(cue->GetString(u"")).rfind(u"SE_", 0), 0u);
    }
}

TEST(FortressRoboRules, TheRecordFlagsOfRiderAndAi) {
    // The first 80 sends cover one full round of the slowest part, the AI state, and let the
    // position's rhythm of every second send show many times over.
    for (int32_t n = 1; n <= 80; ++n) {
        SCOPED_TRACE(n);
        const uint8_t rider = F::SendFlags(false, n, 0);
        // These three parts must go out with each send of a ridden robot. Nobody but the rider's
        // side knows the input, the actions and the sequence progress, so a copy has no other
        // source for them.
        EXPECT_EQ(rider & (F::kSendInput | F::kSendActions | F::kSendSequences),
                  F::kSendInput | F::kSendActions | F::kSendSequences);
        EXPECT_EQ((rider & F::kSendPosition) != 0, n % 2 == 0);
        const uint8_t ai = F::SendFlags(true, n, 0);
        EXPECT_EQ(ai & (F::kSendInput | F::kSendActions | F::kSendSequences), 0) << "never its action indices";
        EXPECT_EQ((ai & F::kSendAi) != 0, n == 80);
    }
    EXPECT_NE(F::SendFlags(true, 41, 127) & F::kSendKnockBack, 0) << "a still robot every 40th";
    EXPECT_EQ(F::SendFlags(true, 6, 127) & F::kSendKnockBack, 0);
}

// Adds the sample robot's files and a floor to the nest scene. A test usually gets its robot from
// Standing, changes inputs or sends messages, and runs steps with Frames or FramesUntil before it
// looks at the state.
class FortressRoboTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A fatal failure inside the base's SetUp returns from that function alone. Without this
        // check the code below would go on with a scene that was not fully built.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::FortressEntries>());
        // The files have to be written before the archive is asked for, and the request is flushed
        // here so that the model is at hand when a test makes its robot.
        m_manager->RequestLoad(u"app:/object/Fortress.rab", 4, 0);
        m_manager->Flush();
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(),
                     0.0f);
    }
    void TearDown() override {
        // The floors were added to the base's physics world, so they go before the base tears that
        // world down.
        m_floors.Clear();
        NestTest::TearDown();
    }
    // Gives back a robot settled in its stand, or null if it could not be made or its rider was
    // refused; hence the assertion after each call. Tests of the AI pass false for the rider, and
    // so do the online tests, which need to mark or choose the riders themselves.
    F* Standing(float x = 0.0f, bool rider = true) {
        // Set down half a unit above the floor, so that it does not start inside it; the steps
        // below let it settle.
        F* robo = Make<F>(u"app:/object/Fortress.tpo", x, 0.5f, 0.0f);
        if (!robo) return nullptr;
        // A rider in seat 0: an empty seat's inputs are cleared every step.
        auto* driver = rider ? Make<nesttest::KitAnt>(u"app:/ant.tpo", x, 0.0f, -30.0f) : nullptr;
        if (driver && !robo->SetRider(driver, 0, true)) return nullptr;
        Frames(20);
        return robo;
    }
    // The condition is tested before each step and once more after the last. A limit of 2 means
    // test, step, test, step, test; a condition that already holds costs no step, and a robot that
    // never gets there ends the wait instead of hanging the test.
    template <typename C>
    bool FramesUntil(C condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            Frames(1);
        }
        return condition();
    }
    // The direction is the way the blow travels, not where it comes from: +x is a hit from the
    // left. The flags choose the weight, and the tests below use 0x100 for a knock-down, 0x80 for
    // a flinch with the large sound and 0 for the small one.
    static DamageInfo Hit(const Vector& direction, uint16_t flags) {
        DamageInfo damage = Damage(10.0f, {0.0f, 40.0f, 0.0f, 1.0f});
        damage.kind = 4;
        damage.direction = direction;
        damage.flags = flags;
        return damage;
    }

    walkertest::Floors m_floors;
};

TEST_F(FortressRoboTest, ItWalksFromAStandOnAQuarterStickAndStandsAgainWhenLetGo) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    EXPECT_EQ(robo->CurrentMove(), F::kStand);
    EXPECT_EQ(robo->StateFlags(), F::kFlagsStand);
    EXPECT_EQ(robo->CurrentUpper(), F::kUpperIdle);
    EXPECT_FALSE(robo->ReactionPlaying());
    EXPECT_EQ(robo->BoosterCount(), 2u);
    EXPECT_EQ(robo->Attacks().size(), 3u);
    EXPECT_EQ(robo->HitGroupCount(), 3);
    const Vector start = robo->GetPosition();
    EXPECT_NEAR(start.y, 0.0f, 1.0f) << "the capsule's foot on the floor";

    // Ahead is negative on the stick's y axis. The two values lie on either side of the threshold:
    // 0.24 is ignored and exactly 0.25 already walks.
    robo->seats[0].input.move = {0.0f, -0.24f, 0.0f, 1.0f};
    Frames(5);
    EXPECT_EQ(robo->CurrentMove(), F::kStand) << "below a quarter";
    robo->seats[0].input.move = {0.0f, -0.25f, 0.0f, 1.0f};
    Frames(2);
    EXPECT_EQ(robo->CurrentMove(), F::kWalk);
    EXPECT_EQ(robo->WalkDirection(), 0) << "ahead";
    EXPECT_EQ(robo->StateFlags() & (F::kFlagAttack | F::kFlagMove), 0u) << "a step clears bits 0 and 1";
    Frames(60);
    EXPECT_GT(robo->GetPosition().z - start.z, 5.0f) << "the steps carry it ahead";
    robo->seats[0].input.move = {0.0f, 0.0f, 0.0f, 1.0f};
    // Letting go need not end the walk at once, so the stand is waited for and not expected on the
    // next step.
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 120));

    // The view stick swings the hull; the pitch stays within its half
    // radian and the aim variable within 0 and 1.
    // 0.002 a step: a full half radian in 250 steps.
    robo->seats[0].input.aim = {0.0f, -1.0f, 0.0f, 1.0f};
    // Fifty steps more than the climb takes, so the target has run into its limit and the exact
    // comparison tests the clamp, not the rate.
    Frames(300);
    EXPECT_FLOAT_EQ(robo->PitchTarget(), F::kPitchLimit);
    EXPECT_LE(robo->AimAngle(), 1.0f);
    // Both axes at once: the y part now drives the pitch from one limit to the other, a whole
    // radian or 500 of the 600 steps below, while the x part turns the hull.
    robo->seats[0].input.aim = {1.0f, 1.0f, 0.0f, 1.0f};
    const float yaw = robo->Yaw();
    Frames(600);
    EXPECT_FLOAT_EQ(robo->PitchTarget(), -F::kPitchLimit);
    EXPECT_GE(robo->AimAngle(), 0.0f);
    // A turn to the right lowers the yaw.
    EXPECT_LT(robo->Yaw(), yaw - 0.5f) << "the view stick right turns the hull right";
}

TEST_F(FortressRoboTest, AHeavyDirectionalHitFlinchesAndKnocksItDownTheSameWayWithTheMediumSound) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    DamageInfo heavy = Hit({1.0f, 0.0f, 0.0f, 0.0f}, 0x100);
    // The reaction is called directly, so flinch, knock-down, sound and push can all be read
    // before a single step has run.
    robo->OnDamageReaction(heavy);
    EXPECT_TRUE(robo->ReactionPlaying());
    EXPECT_EQ(robo->ReactionDirection(), 1) << "from its left";
    EXPECT_EQ(robo->CurrentMove(), F::kDown);
    EXPECT_EQ(robo->DownDirection(), 1);
    EXPECT_EQ(robo->LastSound(), F::kSeHitMedium);
    EXPECT_FALSE(robo->AttackReady());
    EXPECT_GT(robo->KnockBack().x, 0.0f);
    // The push is kept level, whatever the height part of the blow.
    EXPECT_EQ(robo->KnockBack().y, 0.0f);
    // Light hits flinch only, with their classes' sounds.
    DamageInfo light = Hit({0.0f, 0.0f, -1.0f, 0.0f}, 0x80);
    // A second hit while the robot is down replaces the flinch and its sound, but must leave the
    // direction of the fall alone, since the down and get-up moves belong to the first hit's way.
    robo->OnDamageReaction(light);
    EXPECT_EQ(robo->ReactionDirection(), 2);
    EXPECT_EQ(robo->LastSound(), F::kSeHitLarge);
    EXPECT_EQ(robo->DownDirection(), 1) << "still down the first hit's way";
    // A direction far longer than a unit vector, with a large height part, to drive the push into
    // its cap. The cap holds for the level length of the sum, not for each axis by itself; the
    // small extra in the check allows for rounding.
    DamageInfo push = Hit({500.0f, 300.0f, 0.0f, 0.0f}, 0);
    robo->OnDamageReaction(push);
    EXPECT_EQ(robo->LastSound(), F::kSeHitSmall);
    EXPECT_LE(std::hypot(robo->KnockBack().x, robo->KnockBack().z), F::kKnockBackLimit + 1e-3f);
    // The way back is waited for in order, down to getting up and then to the stand. Attacks are
    // barred from the first heavy hit until the stand is reached.
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kGetUp; }, 200));
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
    EXPECT_TRUE(robo->AttackReady());
}

TEST_F(FortressRoboTest, TheTransportMessagesCarryDropAndAnswerTheAnchors) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    // The payload travels as an untyped pointer, so the fields must match what the message's
    // handler uses: the index goes in, the position comes back.
    struct Query {
        int32_t index;
        Vector position;
    };
    Vector anchors[4];
    for (int32_t k = 0; k < 4; ++k) {
        Query q{k, {}};
        EXPECT_TRUE(robo->OnMessage(F::kMsgAnchor, &q));
        anchors[k] = q.position;
        // The same anchor is read straight from the model's locator, so the answer is held against
        // the model and not against fixed numbers. Row 3 of the world matrix is its position.
        tpm::ModelLocator locator;
        ASSERT_TRUE(robo->Model().GetMabEntry(&locator, F::kAnchorNames[k]));
        mt::Matrix at;
        locator.GetWorldMatrix(at);
        EXPECT_NEAR(q.position.x, at.GetRow(3).x, 1e-3f) << k;
        EXPECT_NEAR(q.position.y, at.GetRow(3).y, 1e-3f) << k;
    }
    EXPECT_GT(std::fabs(anchors[3].x - anchors[0].x) + std::fabs(anchors[3].z - anchors[0].z), 10.0f)
        << "the fourth anchor is its own";
    // The position is filled with sevens beforehand. An index past the last anchor must leave the
    // payload as it was, which a zeroed one might not show.
    Query outside{4, {7.0f, 7.0f, 7.0f, 1.0f}};
    robo->OnMessage(F::kMsgAnchor, &outside);
    EXPECT_EQ(outside.position.x, 7.0f) << "no fifth anchor";

    EXPECT_TRUE(robo->OnMessage(F::kMsgCarried, nullptr));
    EXPECT_EQ(robo->CurrentMove(), F::kCarried);
    EXPECT_EQ(robo->walk.body.GetRigidBody()->GetWorld(), nullptr) << "out of the world while carried";
    // While it hangs it takes no damage.
    EXPECT_FALSE(robo->IsDamageable(Hit({1.0f, 0.0f, 0.0f, 0.0f}, 0)));
    // The rows are the side, up and forward axes and the position. With forward set to (1, 0, 0)
    // the yaw must come out as a quarter turn, about 1.5708; the second axis stays that of the
    // identity.
    mt::Matrix place = mt::kIdentityMatrix;
    place.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
    place.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
    place.SetRow(3, {10.0f, 30.0f, 5.0f, 1.0f});
    // No step runs between this message and the yaw check, so the turn must be done by the message
    // itself.
    robo->OnMessage(F::kMsgPlace, &place);
    EXPECT_NEAR(robo->Yaw(), 1.5707964f, 1e-4f) << "faces the matrix's forward at once";
    // Dropping from a height of 30 puts the body back into the world at once. The fall, the
    // landing and the stand then follow over the next steps and are waited for in that order.
    robo->OnMessage(F::kMsgDropped, nullptr);
    EXPECT_EQ(robo->CurrentMove(), F::kDropped);
    EXPECT_NE(robo->walk.body.GetRigidBody()->GetWorld(), nullptr) << "back in the world";
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kLanding; }, 200)) << robo->GetPosition().y;
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));

    // Dead, the messages move nothing.
    robo->durability = 0.0f;
    // The durability was cleared by hand and no step has run since, so the robot still stands; the
    // message must not start a carry that a destroyed robot could not end.
    robo->OnMessage(F::kMsgCarried, nullptr);
    EXPECT_EQ(robo->CurrentMove(), F::kStand);
}

TEST_F(FortressRoboTest, ShotDownItBurstsInStagesExplodesAt720AndIsGoneAt960) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    // The loop and the last checks read the robot after it has been marked for removal. This
    // handle holds on to it until the test is over.
    const xgs::game::SceneObjectHandle held(robo->LockSelf());
    // The durability has to be zero before the reaction is called, because that is how the
    // reaction tells a fatal hit from an ordinary one.
    robo->durability = 0.0f;
    DamageInfo fatal = Damage(100.0f);
    robo->OnDamageReaction(fatal);
    ASSERT_EQ(robo->CurrentMove(), F::kDestroyed);
    EXPECT_EQ(robo->CurrentUpper(), F::kUpperNone);
    EXPECT_EQ(robo->SoundCount(F::kSeExplosionSmall), 1);
    Frames(100);
    const int32_t steps = robo->MoveSteps();
    robo->OnDamageReaction(fatal);
    // Had the second hit started the destruction anew, the step count would have gone back to zero
    // and the removal would come 100 steps late.
    EXPECT_EQ(robo->MoveSteps(), steps) << "a second fatal hit does not start it again";
    EXPECT_EQ(robo->SoundCount(F::kSeExplosionSmall), 1);
    std::vector<int32_t> bursts;
    int32_t large = -1;
    // The extra bound of five steps past the removal ends the loop even if the robot is never
    // removed, and leaves the failure to the checks below.
    while (!robo->IsRemoving() && robo->MoveSteps() < F::kRemoval + 5) {
        // The counts are taken before the step and compared after it. The move's own step count
        // has moved on by then, so a count that rose while it now reads 193 belongs to step 192.
        const int32_t tiny = robo->SoundCount(F::kSeExplosionTiny);
        const int32_t big = robo->SoundCount(F::kSeExplosionLarge);
        Frames(1);
        if (robo->SoundCount(F::kSeExplosionTiny) > tiny) bursts.push_back(robo->MoveSteps() - 1);
        if (robo->SoundCount(F::kSeExplosionLarge) > big) large = robo->MoveSteps() - 1;
    }
    ASSERT_FALSE(bursts.empty());
    for (int32_t n : bursts) EXPECT_TRUE(F::IsBurstStep(n)) << n;
    // The 100 steps run earlier lose nothing, as the first burst comes at 192. The full number
    // also means that no burst was skipped for want of a point to burst at.
    EXPECT_EQ(bursts.size(), 26u) << "every burst step found a point on the wreck";
    EXPECT_EQ(large, F::kFinalExplosion);
    EXPECT_TRUE(robo->IsRemoving());
    EXPECT_EQ(robo->MoveSteps(), F::kRemoval + 1) << "removed on step 960";
}

// Counts the contact points a body reports with one other body.
class ContactCounter final : public pal::physics::ContactListener {
public:
    // The other body is merely compared by address and is not owned.
    explicit ContactCounter(const pal::physics::RigidBody* other) : m_other(other) {}
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override {
        // The watched body may stand in either slot of the event, so both are compared.
        if (event.bodies[0] == m_other || event.bodies[1] == m_other) ++count;
    }
    int32_t count = 0;

private:
    const pal::physics::RigidBody* m_other;
};

TEST_F(FortressRoboTest, ABodyCarryingPropertyFiveNeverTouchesTheWalkingBody) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    pal::physics::RigidBody* own = robo->walk.body.GetRigidBody();
    ASSERT_NE(own, nullptr);
    // The control must not refuse a pair in which neither body is marked; otherwise the plain box
    // below would pass through as well.
    EXPECT_TRUE(F::KeyframeCollisionControl::Rejects(own, own, nullptr) == false);
    pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({2.0f, 2.0f, 2.0f, 0.0f});
    // A box set down inside the capsule's foot, below the wreck's bodies.
    auto place = [&](bool marked, ContactCounter& counter) {
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_mass = 5.0f;
        info.m_contactPointCallbackDelay = 0;
        const Vector at = robo->GetPosition();
        info.SetPlacement({at.x + 3.0f, 2.5f, at.z, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
        pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
        // Marked before it joins the world, so that the very first step already lets it pass.
        if (marked) body->AddProperty(F::kPassThroughProperty, 1);
        body->AddContactListener(&counter);
        World().AddEntity(body.Get());
        return body;
    };
    // Declared before the boxes, so the counters outlive them: the bodies hold plain pointers to
    // their listeners, and locals are destroyed in reverse order.
    ContactCounter plainContacts(own), markedContacts(own);
    pal::physics::Ref<pal::physics::RigidBody> plain = place(false, plainContacts);
    Frames(30);
    // The plain box has to be gone before the marked one is set in the same area. The two would
    // push each other, and the marked box could no longer be expected to stay in place.
    World().RemoveEntity(plain.Get());
    plain->RemoveContactListener(&plainContacts);
    // This is the counter-check for the next half: it proves that a box set here does meet the
    // walking body, so a count of zero for the marked one is not just a miss.
    EXPECT_GT(plainContacts.count, 0) << "a plain box is pushed by the walking body";
    pal::physics::Ref<pal::physics::RigidBody> marked = place(true, markedContacts);
    Frames(30);
    EXPECT_EQ(markedContacts.count, 0) << "a marked one never touches it";
    EXPECT_NEAR(marked->GetPosition().x, robo->GetPosition().x + 3.0f, 0.5f) << "and stays where it was set";
    World().RemoveEntity(marked.Get());
    marked->RemoveContactListener(&markedContacts);
}

TEST_F(FortressRoboTest, OnlineTheRiderSendsItsActionsTheAiNeverAndACopyStopsWithoutInput) {
    m_data.online = true;
    // Both are made without a rider, because the copy's rider has to be flagged as a remote one
    // before it takes the seat. The 80 units between the robots keep them out of each other's way.
    F* owner = Standing(-40.0f, false);
    F* copy = Standing(40.0f, false);
    ASSERT_TRUE(owner && copy);
    auto* rider = Make<nesttest::KitAnt>(u"app:/ant.tpo", -40.0f, 0.0f, -30.0f);
    auto* remote = Make<nesttest::KitAnt>(u"app:/ant.tpo", 40.0f, 0.0f, -30.0f);
    ASSERT_TRUE(rider && remote);
    remote->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    ASSERT_NE(owner->SetRider(rider, 0, true), nullptr);
    ASSERT_NE(copy->SetRider(remote, 0, true), nullptr);
    tpk::SerialStream none;
    // A machine may not send a robot whose seat 0 belongs to a rider elsewhere; two senders would
    // overwrite each other's input.
    EXPECT_FALSE(copy->Serialize(none)) << "seat 0 is driven elsewhere";
    owner->seats[0].input.move = {0.0f, -0.5f, 0.0f, 1.0f};
    // One record a step, each of which renews the copy's input. The last pass also runs one step
    // after its record, which the count of silent steps below includes.
    for (int send = 0; send < 6; ++send) {
        tpk::SerialStream out;
        ASSERT_TRUE(owner->Serialize(out));
        // The flags are read through a stream of their own, so that the one handed to the copy
        // starts untouched.
        tpk::SerialStream flags(out);
        const int64_t sent = flags.ReadInt();
        EXPECT_EQ(sent & (F::kSendInput | F::kSendActions | F::kSendSequences),
                  F::kSendInput | F::kSendActions | F::kSendSequences);
        tpk::SerialStream in(out);
        copy->Deserialize(in);
        EXPECT_FALSE(in.IsFailed());
        // The flags tell the reader which parts follow. A cursor exactly at the end shows that
        // writer and reader agree on those parts and their sizes; a part read too short or too
        // long would shift everything after it.
        EXPECT_EQ(in.Cursor(), in.Size()) << "read to its end";
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, -0.5f);
        Frames(1);
    }
    EXPECT_EQ(copy->CurrentMove(), F::kWalk) << "walking on the owner's input";
    // With the one step run after the last record this makes 30 silent steps, through which the
    // input is held. The next step is the first past them.
    Frames(29);
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, -0.5f) << "held through 30 silent steps";
    Frames(1);
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, 0.0f) << "cleared after them";
    EXPECT_TRUE(FramesUntil([&] { return copy->CurrentMove() == F::kStand; }, 120)) << "the copy stops walking";

    // Peer data out of range drops the record or the event.
    const int32_t move = copy->CurrentMove();
    // Each row breaks a single field and leaves the others in range, so each check has to refuse
    // the record by itself. The sample has three attacks, 0 to 2, which makes 3 the first bad
    // index.
    struct Bad {
        const char* name;
        int32_t move, upper, attack;
    } const kBad[] = {{"action", F::kMoveCount, 0, -1}, {"attack action", 0, F::kUpperCount, -1}, {"attack", 0, 0, 3}};
    for (const Bad& b : kBad) {
        SCOPED_TRACE(b.name);
        tpk::SerialStream out;
        out.WriteInt8(F::kSendActions);
        // Where the action is not the broken field, a knock-down is sent. The copy is standing, so
        // a record for the stand would look the same whether it was dropped or taken; a knock-down
        // would show.
        out.WriteInt8(static_cast<int8_t>(b.move == 0 ? F::kDown : b.move));
        out.WriteInt8(static_cast<int8_t>(b.upper));
        out.WriteInt(b.attack);
        out.WriteInt(-1);
        out.WriteInt8(9);
        tpk::SerialStream in(out);
        testsupport::TraceCapture trace;
        copy->Deserialize(in);
        EXPECT_TRUE(trace.Contains("out of range : dropped"));
        EXPECT_EQ(copy->CurrentMove(), move);
    }
    // The quarters run from 0 to 3, so these are the nearest values on either side. The other
    // direction in the event stays a valid 0: one bad field is enough to refuse the event as a
    // whole.
    for (const int32_t direction : {4, -1}) {
        tpk::SerialStream event;
        event.WriteInt(F::kEventReaction);
        event.WriteInt8(1);
        event.WriteInt(direction);
        event.WriteInt(0);
        event.WriteInt8(1);
        event.WriteVector3Half({0.0f, 1.0f, 0.0f, 1.0f});
        event.WriteVector3Half({1.0f, 0.0f, 0.0f, 0.0f});
        tpk::SerialStream in(event);
        copy->ReceiveEvent(in);
        EXPECT_EQ(copy->CurrentMove(), move) << direction;
        EXPECT_FALSE(copy->ReactionPlaying());
    }
    // The same event with both directions in range is taken. Without this, the refusals above
    // could come from a wrong layout and not from the range check.
    tpk::SerialStream good;
    good.WriteInt(F::kEventReaction);
    good.WriteInt8(1);
    good.WriteInt(3);
    good.WriteInt(3);
    good.WriteInt8(1);
    good.WriteVector3Half({0.0f, 1.0f, 0.0f, 1.0f});
    good.WriteVector3Half({1.0f, 0.0f, 0.0f, 0.0f});
    tpk::SerialStream in(good);
    copy->ReceiveEvent(in);
    EXPECT_EQ(copy->CurrentMove(), F::kDown);
    EXPECT_EQ(copy->DownDirection(), 3);
    EXPECT_EQ(copy->LastSound(), F::kSeHitMedium);
}

// Nobody rides, so the robot's own AI drives it on the sending side. Input, actions and sequence
// progress are then not for the record, and a copy learns the AI's countdown, set and random state
// instead.
TEST_F(FortressRoboTest, UnderItsAiItsRecordNeverCarriesActionIndicesAndBringsItsAiStateEvery80th) {
    m_data.online = true;
    F* robo = Standing(0.0f, false);
    ASSERT_NE(robo, nullptr);
    robo->SetTeam(2, true);
    robo->SetAiLevel(1.0f);
    Frames(1);
    int32_t sent = 0, aiState = 0;
    // No step runs between the calls, so the rhythm seen here counts sends and not steps. A call
    // with nothing to send returns false and is passed over, yet it still moves the rhythm on: the
    // AI state turns up twice in 160 calls.
    for (int n = 0; n < 160; ++n) {
        tpk::SerialStream out;
        if (!robo->Serialize(out)) continue;
        ++sent;
        tpk::SerialStream read(out);
        const int64_t flags = read.ReadInt();
        EXPECT_EQ(flags & (F::kSendInput | F::kSendActions | F::kSendSequences), 0) << n;
        if (flags & F::kSendAi) ++aiState;
    }
    EXPECT_GT(sent, 80) << "positions every second send at least";
    EXPECT_EQ(aiState, 2) << "its AI state every 80th";

    // A peer's random state: taken, stepped once, and with no set chosen
    // the set is drawn from it at once.
    ASSERT_EQ(robo->AiSet(), -1);
    const uint64_t state = 0x123456789ABCDEFull;
    tpk::SerialStream event;
    event.WriteInt(F::kEventRandom);
    event.WriteInt64(static_cast<int64_t>(state));
    tpk::SerialStream in(event);
    robo->ReceiveEvent(in);
    // Repeats by hand what the robot must do, in the same order: take the peer's state, step it
    // once, and draw the set from the stepped state. Drawing before the step would give another
    // set than the peer's.
    uint64_t expected = state;
    tpk::mt::RandomStep(expected);
    EXPECT_EQ(robo->seed2, expected);
    EXPECT_EQ(robo->AiSet(), tpk::mt::RandomIntOf(expected, 0, 2));
    EXPECT_EQ(robo->AiCountdown(), 0);
    EXPECT_EQ(robo->AiSetStep(), 0);
}

TEST_F(FortressRoboTest, ADamageEventArmsItsVolumeOnlyWhileAnAttackRuns) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    // The "damage" callback the sample's clips are bound to.
    const std::vector<xgl::anm::EventBinding*> bindings = robo->Model().Controller().CollectEventBindings(u"damage");
    // The callback is invoked by hand below, so the test does not depend on when a clip reaches
    // its event.
    ASSERT_FALSE(bindings.empty());
    ASSERT_NE(bindings[0]->callback.Get(), nullptr);
    datakit::TpoWriter writer;
    // The event's parameters name the hit group to arm; the rest of the robot's groups are not
    // touched by it.
    writer.Add(u"group", TpoNode::String(u"fist_r"));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument parameters;
    ASSERT_TRUE(parameters.Attach(bytes.data(), bytes.size()));
    // A reference, not a copy, so the checks after each call see what the callback changed. A name
    // missing from the map would throw here.
    const PartStateMap::Group& fist = robo->hitGroups.groups.at(u"fist_r");
    ASSERT_EQ(robo->CurrentAttack(), -1);
    bindings[0]->callback->Invoke(&parameters, nullptr);
    EXPECT_EQ(fist.forced, 0) << "no attack, no damage to give";
    EXPECT_EQ(fist.record.amount, 0.0f);
    // With an attack running, the same callback and the same parameters must arm the group. The
    // damage comes from that attack, scaled by the robot's weapon power, and not from the event.
    robo->StartAttack(0);
    ASSERT_EQ(robo->CurrentAttack(), 0);
    bindings[0]->callback->Invoke(&parameters, nullptr);
    EXPECT_EQ(fist.forced, 1);
    EXPECT_FLOAT_EQ(fist.record.amount, robo->Attacks()[0].damage * robo->weaponPowerScale);
}

TEST_F(FortressRoboTest, UnderItsAiAnEmptySetListChoosesNoSetAndStartsNoAttack) {
    m_data.online = true;
    F* robo = Standing(0.0f, false);
    ASSERT_NE(robo, nullptr);
    datakit::TpoWriter writer;
    writer.Add(u"ai_attack_setting", TpoNode::Array({}));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    // The empty list replaces the sample's sets before the team and level bring the AI to life, so
    // it cannot have drawn a set from the sample's own list.
    robo->SetAiSetsForTest(document.FindValue(u"ai_attack_setting"));
    robo->SetTeam(2, true);
    robo->SetAiLevel(1.0f);
    ASSERT_TRUE(robo->IsAiDriven());
    auto* ant = Make<nesttest::KitAnt>(u"app:/ant.tpo", 0.0f, 0.0f, 20.0f);
    ASSERT_NE(ant, nullptr);
    ant->SetTeam(1, true);
    // Remembers whether the countdown ever reached zero. Without that, 400 steps with no set would
    // prove nothing, as the moment of choosing might not have come.
    bool counted = false;
    for (int i = 0; i < 400; ++i) {
        robo->SetTarget(ant);
        Frames(1);
        counted = counted || robo->AiCountdown() == 0;
        ASSERT_EQ(robo->AiSet(), -1) << i;
        ASSERT_EQ(robo->CurrentAttack(), -1) << i;
    }
    EXPECT_TRUE(counted) << "near its target the countdown ran out";
    // A peer's random state is taken, and still no set is drawn.
    tpk::SerialStream event;
    // The other way to a set is a peer's random state. It must be taken and stepped as usual, but
    // a draw from a list of no sets has no valid result, so the set stays at -1.
    event.WriteInt(F::kEventRandom);
    event.WriteInt64(77);
    tpk::SerialStream in(event);
    robo->ReceiveEvent(in);
    uint64_t expected = 77;
    tpk::mt::RandomStep(expected);
    EXPECT_EQ(robo->seed2, expected);
    EXPECT_EQ(robo->AiSet(), -1);
}

TEST_F(FortressRoboTest, APeersSoundClassOrAiSetOutOfRangeIsRefused) {
    m_data.online = true;
    F* robo = Standing(0.0f, false);
    ASSERT_NE(robo, nullptr);
    // Builds a reaction in which everything but the sound is valid, so a refusal can come from the
    // sound alone.
    auto reaction = [&](int32_t sound) {
        tpk::SerialStream event;
        event.WriteInt(F::kEventReaction);
        event.WriteInt8(0);
        event.WriteInt(1);
        event.WriteInt(1);
        event.WriteInt8(static_cast<int8_t>(sound));
        event.WriteVector3Half({0.0f, 30.0f, 0.0f, 1.0f});
        event.WriteVector3Half({1.0f, 0.0f, 0.0f, 0.0f});
        tpk::SerialStream in(event);
        robo->ReceiveEvent(in);
    };
    // The small explosion is a sound the robot does play, yet it is no hit class. The check must
    // therefore be against the hit sounds and not against the whole sound table.
    for (const int32_t sound : {static_cast<int32_t>(F::kSeExplosionSmall), -1}) {
        SCOPED_TRACE(sound);
        testsupport::TraceCapture trace;
        reaction(sound);
        EXPECT_TRUE(trace.Contains("broken reaction : dropped"));
        EXPECT_FALSE(robo->ReactionPlaying());
        EXPECT_EQ(robo->LastSound(), -1);
    }
    // The counterpart to the refusals: the highest hit class, sent through the same event, is
    // still accepted.
    reaction(F::kSeHitLarge);
    EXPECT_TRUE(robo->ReactionPlaying()) << "the last hit class is taken";
    EXPECT_EQ(robo->LastSound(), F::kSeHitLarge);

    // The AI part of a record: countdown, set, random state, set step.
    auto record = [&](int32_t set) {
        // The flags announce the AI part alone, so the reader takes exactly these four numbers and
        // then stops.
        tpk::SerialStream out;
        out.WriteInt8(F::kSendAi);
        out.WriteInt(40);
        out.WriteInt(set);
        out.WriteInt(1234);
        out.WriteInt(1);
        tpk::SerialStream in(out);
        robo->Deserialize(in);
    };
    // The sample has two sets.
    for (const int32_t set : {2, -2}) {
        // With sets 0 and 1 in the sample, 2 is the first index past the end. The lower value is
        // -2 because -1 already stands for "no set".
        SCOPED_TRACE(set);
        testsupport::TraceCapture trace;
        record(set);
        EXPECT_TRUE(trace.Contains("AI set out of range : dropped"));
        EXPECT_EQ(robo->AiSet(), -1);
        // The countdown comes before the set on the wire. The reader therefore has to hold it back
        // until the set is checked, or a refused record would leave half its values behind.
        EXPECT_NE(robo->AiCountdown(), 40) << "nothing of the record taken";
    }
    // No step runs between the record and the checks, so the countdown is still the 40 that was
    // sent.
    record(1);
    EXPECT_EQ(robo->AiSet(), 1) << "the sample's second set";
    EXPECT_EQ(robo->AiCountdown(), 40);
    EXPECT_EQ(robo->AiSetStep(), 1);
}

TEST_F(FortressRoboTest, OnlineItsHitsReachTheCopyAsSparksAtTheSamePointsOfItsHull) {
    m_data.online = true;
    netloop::LoopbackLink link;
    SetGameNetworkLink(&link);
    // Clears the global link at the end of the test, also when an assertion returns early. It is
    // declared after the link, so it is destroyed first and the global pointer never outlives what
    // it points to.
    struct Unlink {
        ~Unlink() { SetGameNetworkLink(nullptr); }
    } unlink;
    F* owner = Standing(-40.0f, false);
    F* copy = Standing(40.0f, false);
    ASSERT_TRUE(owner && copy);
    // Both turned a quarter, set down by the transport messages: the hit
    // points travel in the hull's own frame.
    for (F* robo : {owner, copy}) {
        mt::Matrix place = mt::kIdentityMatrix;
        place.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
        place.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
        place.SetRow(3, {robo->GetPosition().x, 2.0f, 0.0f, 1.0f});
        // The order matters: the carry takes the robot out of the world, the placement turns it
        // and sets it down at a height of 2, and the drop hands it back to the physics.
        robo->OnMessage(F::kMsgCarried, nullptr);
        robo->OnMessage(F::kMsgPlace, &place);
        robo->OnMessage(F::kMsgDropped, nullptr);
    }
    ASSERT_TRUE(FramesUntil([&] { return owner->CurrentMove() == F::kStand && copy->CurrentMove() == F::kStand; }, 400));
    ASSERT_NEAR(copy->Yaw(), 1.5707964f, 1e-3f);
    link.Pair(owner, copy, 7);
    // Carrying and landing may have sent events of their own; what is left in the list from here
    // on belongs to the hits.
    link.sent.clear();
    // Offsets from the robot's feet, with different signs on x and z, so that a swapped or
    // mirrored axis on the way would show.
    const Vector offsets[] = {{3.0f, 40.0f, 2.0f, 0.0f}, {-6.0f, 25.0f, -4.0f, 0.0f}};
    // Both hits land without a step between them, so they wait in the same buffer and go out in
    // one event.
    for (const Vector& offset : offsets) {
        DamageInfo hit = Damage(10.0f, mt::Vec3Add(owner->GetPosition(), offset));
        hit.kind = 1;
        hit.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        owner->OnDamageReaction(hit);
    }
    // Finds the owner's first sparks event, or null. Each look reads through a stream of its own,
    // so the stored bytes stay whole for the full reading below.
    auto sparksSent = [&]() -> const netloop::LoopbackLink::Sent* {
        for (const netloop::LoopbackLink::Sent& s : link.sent) {
            tpk::SerialStream read(s.bytes.data(), s.bytes.size());
            if (s.object == owner && read.ReadInt() == F::kEventSparks) return &s;
        }
        return nullptr;
    };
    int32_t steps = 0;
    while (!sparksSent() && steps < 60) {
        Frames(1);
        ++steps;
    }
    const netloop::LoopbackLink::Sent* sent = sparksSent();
    ASSERT_NE(sent, nullptr);
    EXPECT_GE(steps, F::kHitSendDelay) << "held for its delay";
    EXPECT_EQ(owner->hitSync.Count(), 0) << "and the buffer emptied";

    // On the wire, oldest first: each point one direction word whose top
    // byte is its length in 255ths of the model's box scale; the normal and
    // the direction words; the damage relative to the full durability.
    const float scale = owner->HitPointScale();
    const mt::Matrix& box = owner->Model().Nodes().box;
    // The scale is the length of the box's three axes added up, the height taken twice. Axes of
    // (10, 0, 0), (0, 25, 0) and (0, 0, 8), for example, add up to (10, 50, 8), which is about
    // 51.6 long.
    const Vector halfAxes = mt::Vec3Add(mt::Vec3Add(box.GetRow(0), mt::Vec3Scale(box.GetRow(1), 2.0f)), box.GetRow(2));
    EXPECT_NEAR(scale, mt::Vec3Length(halfAxes), 1e-3f) << "its height counts twice";
    // Makes sure the axis counted twice is really the tall one; with a small or tipped box the
    // check on the scale would say little.
    ASSERT_GT(std::fabs(box.GetRow(1).y), 20.0f) << "a giant's box, upright";
    EXPECT_FLOAT_EQ(copy->HitPointScale(), scale) << "the copy sizes the same model alike";
    tpk::SerialStream wire(sent->bytes.data(), sent->bytes.size());
    EXPECT_EQ(wire.ReadInt(), F::kEventSparks);
    ASSERT_EQ(wire.ReadInt(), 2);
    for (const Vector& offset : offsets) {
        const uint32_t point = static_cast<uint32_t>(wire.ReadInt());
        // The first offset is about 40.16 long, the root of 9 + 1600 + 4, so its top byte should
        // be near 40.16 * 255 / scale. The 1 allows for rounding to a whole step.
        EXPECT_NEAR(static_cast<float>(point >> 24), mt::Vec3Length(offset) * 255.0f / scale, 1.0f);
        // Steps over the normal and the direction, so that the damage is read from its own place.
        wire.ReadInt();
        wire.ReadInt();
        EXPECT_NEAR(wire.ReadFloat(), 10.0f / owner->maxDurability, 0.005f * 10.0f / owner->maxDurability);
    }
    EXPECT_FALSE(wire.IsFailed());
    EXPECT_EQ(wire.Cursor(), wire.Size()) << "nothing more";

    link.Deliver();
    const std::vector<Vector>& sparks = copy->ReceivedSparks();
    ASSERT_EQ(sparks.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // A byte of length and a signed byte per axis.
        const float within = scale / 255.0f + mt::Vec3Length(offsets[i]) * 2.0f / 127.0f;
        // The error allowed is one step of the length byte plus two steps of a direction byte over
        // the whole length; for the first offset that second part is about 0.63. The robots stand
        // apart but face the same way, so their offsets can be compared in world axes.
        const Vector relative = mt::Vec3Sub(sparks[i], copy->GetPosition());
        EXPECT_NEAR(relative.x, offsets[i].x, within);
        EXPECT_NEAR(relative.y, offsets[i].y, within);
        EXPECT_NEAR(relative.z, offsets[i].z, within);
    }
}

TEST_F(FortressRoboTest, UnderItsAiItCountsDownOnlyNearItsTargetAndPlaysASet) {
    F* robo = Standing(0.0f, false);
    ASSERT_NE(robo, nullptr);
    robo->SetTeam(2, true);
    robo->SetAiLevel(1.0f);
    ASSERT_TRUE(robo->IsAiDriven());
    Frames(1);
    // The countdown is drawn from the base up to base plus spread. One step has already run and
    // may have taken one off, hence the minus one.
    EXPECT_GE(robo->AiCountdown(), F::kCountdownBase - 1);
    EXPECT_LT(robo->AiCountdown(), F::kCountdownBase + F::kCountdownSpread);
    EXPECT_EQ(robo->AiSet(), -1);
    // An ant 60 units ahead: seen, walked at, but no countdown.
    auto* ant = Make<nesttest::KitAnt>(u"app:/ant.tpo", 0.0f, 0.0f, 60.0f);
    ASSERT_NE(ant, nullptr);
    ant->SetTeam(1, true);
    robo->SetTarget(ant);
    Frames(2);
    const int32_t countdown = robo->AiCountdown();
    EXPECT_FALSE(robo->AiSeeking());
    for (int i = 0; i < 10; ++i) {
        robo->SetTarget(ant);
        Frames(1);
    }
    // Compared as squares, so kAiNear is a squared distance. The robot walks towards the ant all
    // the while, so the test must first make sure it has not come near enough to start counting.
    const Vector gap = mt::Vec3Sub(ant->GetPosition(), robo->GetPosition());
    ASSERT_GE(mt::Vec3Dot(gap, gap), F::kAiNear) << "still 50 units or more away";
    EXPECT_EQ(robo->AiCountdown(), countdown) << "no countdown from 50 units or more";
    EXPECT_NE(robo->CurrentMove(), F::kStand) << "walking at it";
    // Close by, it counts down, chooses a set and starts its first attack.
    mt::Matrix near = mt::kIdentityMatrix;
    near.SetRow(3, {0.0f, 0.0f, 20.0f, 1.0f});
    // Moved in one go to 20 ahead, well within the near distance, where the countdown may run.
    ant->SetWorld(near);
    bool attacked = false;
    // Long enough for the countdown to run out and for the chosen set's first attack; the loop
    // ends as soon as an attack is seen.
    for (int i = 0; i < 400 && !attacked; ++i) {
        robo->SetTarget(ant);
        Frames(1);
        attacked = robo->CurrentAttack() >= 0;
    }
    EXPECT_TRUE(attacked) << "countdown " << robo->AiCountdown() << " set " << robo->AiSet();
    EXPECT_GE(robo->AiSet(), 0);
}

TEST_F(FortressRoboTest, ThePunchStartsOnItsButtonAndTheSweepFollowsOnlyAfterItsCancelPoint) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    // One step down and one step up. The release matters, because the matcher reacts to newly
    // pressed bits and a button left down would not count the next time.
    auto press = [&](uint8_t buttons) {
        robo->seats[0].input.buttons = buttons;
        Frames(1);
        robo->seats[0].input.buttons = 0;
        Frames(1);
    };
    press(0x20);
    EXPECT_EQ(robo->CurrentAttack(), -1) << "the sweep needs the punch before it";
    press(0x10);
    ASSERT_EQ(robo->CurrentAttack(), 0) << "the punch";
    EXPECT_EQ(robo->CurrentUpper(), F::kUpperAttack);
    EXPECT_FALSE(robo->AttackReady());
    // A press before the cancel point is thrown away, not saved up. The check after the wait still
    // finds the punch running, and it takes a fresh press to get the sweep.
    press(0x20);
    EXPECT_EQ(robo->CurrentAttack(), 0) << "before the punch's cancel point the press is lost";
    ASSERT_TRUE(FramesUntil([&] { return robo->AttackReady(); }, 30)) << "the action_cancel event";
    EXPECT_EQ(robo->CurrentAttack(), 0);
    press(0x20);
    EXPECT_EQ(robo->CurrentAttack(), 1) << "the sweep after the punch";
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentUpper() == F::kUpperIdle; }, 120));
    EXPECT_EQ(robo->CurrentAttack(), -1);
    // Walking, bit 0 is clear: the punch (condition 1) does not start.
    robo->seats[0].input.move = {0.0f, -1.0f, 0.0f, 1.0f};
    // A few steps to leave the stand, since the punch must be tried while the walk has cleared the
    // state bit it asks for.
    Frames(3);
    ASSERT_EQ(robo->CurrentMove(), F::kWalk);
    press(0x10);
    EXPECT_EQ(robo->CurrentAttack(), -1);
    // The stomp: left trigger, then right, the whole body.
    robo->seats[0].input.move = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
    Frames(2);
    // The two triggers have to become pressed one after the other, so the left one is let go in
    // the same step in which the right one goes down. Each is held for two steps, within the limit
    // of the sequence.
    robo->seats[0].input.triggers[0] = 1.0f;
    Frames(2);
    robo->seats[0].input.triggers[0] = 0.0f;
    robo->seats[0].input.triggers[1] = 1.0f;
    Frames(2);
    robo->seats[0].input.triggers[1] = 0.0f;
    EXPECT_EQ(robo->CurrentAttack(), 2);
    EXPECT_EQ(robo->CurrentMove(), F::kBodyAttack);
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
    EXPECT_EQ(robo->CurrentUpper(), F::kUpperIdle);
    // A mission's command 0 starts the attack named "ground_charge".
    int32_t command = 0;
    // The mission needs no button sequence: the attack is looked up by its name and started at
    // once, here the same third attack as before.
    EXPECT_TRUE(robo->OnMessage(GameObjectMessage::MissionCommand, &command));
    EXPECT_EQ(robo->CurrentAttack(), 2);
    EXPECT_EQ(robo->CurrentMove(), F::kBodyAttack);
}

TEST_F(FortressRoboTest, GettingUpAndAStompEndWithEveryServoSoundFadedOverTwoSeconds) {
    // Set up before the robot is made, so that no sound of its gets past the fake player.
    vehiclesound::FakePlayer sounds;
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    // The constant counts steps, 60 to the second, while the playback records its fade in seconds.
    constexpr float kFade = F::kMotionSoundFade / 60.0f;
    // Picks the servo sounds out of all that was started, in the order they started: index 0 is
    // the one from getting up, index 1 the one from the stomp.
    auto servos = [&] {
        std::vector<vehiclesound::FakePlayback*> started;
        for (const vehiclesound::Start& s : sounds.starts)
            if (s.cue == sampledata::kFortressServoSound) started.push_back(s.playback.Get());
        return started;
    };
    // Knocked down, it gets up with its servos straining (channel 0).
    DamageInfo heavy = Hit({0.0f, 0.0f, 1.0f, 0.0f}, 0x100);
    robo->OnDamageReaction(heavy);
    ASSERT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kGetUp; }, 200));
    ASSERT_TRUE(FramesUntil([&] { return !servos().empty(); }, 10)) << "the up clip's sound";
    ASSERT_EQ(robo->Model().GetPlayingSe().size(), 1u);
    EXPECT_EQ(robo->Model().GetPlayingSe()[0].channel, 0);
    ASSERT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
    // The sound must be stopped with its fade when the move ends, and also leave the model's list
    // of playing sounds; a looped strain would otherwise go on while the robot stands.
    EXPECT_FALSE(servos()[0]->playing);
    EXPECT_FLOAT_EQ(servos()[0]->fade, kFade);
    EXPECT_TRUE(robo->Model().GetPlayingSe().empty());

    // A mission's command 0, delivered as every sender does, stomps: its
    // sound has no channel and fades all the same when the stomp ends.
    int32_t command = 0;
    EXPECT_TRUE(robo->DeliverMessage(GameObjectMessage::MissionCommand, &command));
    EXPECT_EQ(robo->CurrentMove(), F::kBodyAttack);
    ASSERT_TRUE(FramesUntil([&] { return servos().size() == 2; }, 10)) << "the stomp's sound";
    ASSERT_EQ(robo->Model().GetPlayingSe().size(), 1u);
    // No channel means that stopping the sounds channel by channel would pass this one over.
    // Ending the move has to reach it too.
    EXPECT_EQ(robo->Model().GetPlayingSe()[0].channel, -1);
    ASSERT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
    EXPECT_FALSE(servos()[1]->playing);
    EXPECT_FLOAT_EQ(servos()[1]->fade, kFade);
    EXPECT_TRUE(robo->Model().GetPlayingSe().empty());
}

TEST_F(FortressRoboTest, StandingTheHullsTurnStepsTheLegsRoundOnTheSpotAndTheAimAngleTiltsTheGuns) {
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    // Held still it never steps round.
    for (int i = 0; i < 120; ++i) {
        // The counter-check for the turns below: without a stick the hull and the legs stay
        // together, so nothing may set off a step round.
        Frames(1);
        ASSERT_EQ(robo->CurrentMove(), F::kStand) << i;
    }
    struct Case {
        float stick;  // the view stick sideways
        int32_t turn;
    };
    for (const Case& c : {Case{-1.0f, F::kTurnLeft}, Case{1.0f, F::kTurnRight}}) {
        SCOPED_TRACE(c.stick);
        robo->seats[0].input.aim = {c.stick, 0.0f, 0.0f, 1.0f};
        // Read before the first step, so the difference later holds all of the hull's turn up to
        // the moment the legs follow.
        const float yaw = robo->Yaw();
        ASSERT_TRUE(FramesUntil([&] { return robo->CurrentMove() != F::kStand; }, 200));
        EXPECT_EQ(robo->CurrentMove(), c.turn);
        EXPECT_GE(std::fabs(robo->Yaw() - yaw), sampledata::kFortressStandTurnReset - 0.01f)
            << "the hull winds up against the legs first";
        // The stick is let go as soon as the legs begin to step, so the hull does not wind up
        // again while they catch up. The 60 quiet steps after it would show a leftover twist as a
        // second turn.
        robo->seats[0].input.aim = {0.0f, 0.0f, 0.0f, 1.0f};
        ASSERT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
        Frames(60);
        EXPECT_EQ(robo->CurrentMove(), F::kStand) << "a turn unwinds it";
    }

    // The gun mount follows the aim angle: down at 0, up at 1.
    const tpm::ModelGpuData& nodes = robo->Model().Nodes();
    const int32_t guns = nodes.FindNodeIndex(u"guns"), body = nodes.FindNodeIndex(u"body");
    // A node that is not found has a negative index, which the cast to size_t in the lambda below
    // would turn into a huge one.
    ASSERT_GE(guns, 0);
    ASSERT_GE(body, 0);
    // The dot product of the guns' forward axis with the hull's up axis is the sine of the
    // barrels' rise. Measured against the hull, it does not change when the hull itself leans.
    auto tilt = [&] {
        const mt::Matrix& g = nodes.nodes[static_cast<size_t>(guns)].world;
        const mt::Matrix& b = nodes.nodes[static_cast<size_t>(body)].world;
        return mt::Vec3Dot(g.GetRow(2), b.GetRow(1));  // the barrels' rise in the hull's frame
    };
    for (float stick : {-1.0f, 1.0f}) {
        robo->seats[0].input.aim = {0.0f, stick, 0.0f, 1.0f};
        Frames(600);  // 0.002 a step: the whole radian in 500
        const float angle = robo->AimAngle();
        // Half way is level: an angle of 0 gives sin(-0.5), about -0.48, an angle of 1 about 0.48,
        // and 0.5 gives zero.
        EXPECT_NEAR(tilt(), std::sin(angle - 0.5f), 0.02f) << "aim angle " << angle;
        // Shows that the angle went close to an end. Guns and angle both stuck in the middle would
        // pass the check above, since the sine of zero is zero.
        EXPECT_GT(std::fabs(angle - 0.5f), 0.45f);
    }
}

TEST_F(FortressRoboTest, RestrictedByItsMissionItGoesOnlyForATargetAPlayerDrives) {
    F* robo = Standing(0.0f, false);
    ASSERT_NE(robo, nullptr);
    robo->SetTeam(2, true);
    robo->SetAiLevel(1.0f);
    auto* ant = Make<nesttest::KitAnt>(u"app:/ant.tpo", 0.0f, 0.0f, 60.0f);
    ASSERT_NE(ant, nullptr);
    ant->SetTeam(1, true);
    // Command 1 restricts the robot to targets that a player drives, while command 0 in the tests
    // above starts an attack.
    int32_t command = 1;
    EXPECT_TRUE(robo->DeliverMessage(GameObjectMessage::MissionCommand, &command));
    EXPECT_EQ(robo->restrictedTarget, 1);
    for (int i = 0; i < 10; ++i) {
        robo->SetTarget(ant);
        Frames(1);
    }
    // The ant is set as target before each step and is on another team, so it is the restriction
    // alone that keeps the robot seeking and standing.
    EXPECT_TRUE(robo->AiSeeking()) << "an ant no player drives is no target";
    EXPECT_EQ(robo->CurrentMove(), F::kStand);
    ant->inputListener.active = 1;  // as the controller system marks a bound pad's object
    robo->SetTarget(ant);
    Frames(2);
    EXPECT_FALSE(robo->AiSeeking());
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kWalk; }, 30)) << "it walks at the player";
    // The restriction is judged anew while the robot runs, not once when the target is first
    // taken, so a player letting go is enough to lose it.
    ant->inputListener.active = 0;
    robo->SetTarget(ant);
    Frames(2);
    EXPECT_TRUE(robo->AiSeeking()) << "let go, the ant no longer counts";
}

TEST_F(FortressRoboTest, AsACarrierWouldSendThemItHangsFollowsTheShipAndIsDroppedToLand) {
    // No transport ship exists yet: this drives the messages in the order
    // and with the payloads a carrier sends them, through the delivery
    // every sender uses.
    F* robo = Standing();
    ASSERT_NE(robo, nullptr);
    struct Query {
        int32_t index;
        Vector position;
    };
    ASSERT_TRUE(robo->DeliverMessage(F::kMsgCarried, nullptr));
    ASSERT_EQ(robo->CurrentMove(), F::kCarried);
    EXPECT_FALSE(robo->AttackReady());
    // The ship flies ahead and up over the floor, turning; each step it places its
    // load under itself and reads the four anchors to hang its cables.
    mt::Matrix ship = mt::kIdentityMatrix;
    // The ship turns by 0.01 a step and moves up and ahead by half a unit, so the last step has it
    // at a height of 89.5 and 29.5 ahead. Its forward row is (sin yaw, 0, cos yaw), which is the
    // yaw the robot is checked against.
    for (int step = 0; step < 60; ++step) {
        const float yaw = 0.01f * static_cast<float>(step);
        ship.SetRow(0, {std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f});
        ship.SetRow(2, {std::sin(yaw), 0.0f, std::cos(yaw), 0.0f});
        ship.SetRow(3, {0.0f, 60.0f + 0.5f * static_cast<float>(step), 0.5f * static_cast<float>(step), 1.0f});
        ASSERT_TRUE(robo->DeliverMessage(F::kMsgPlace, &ship));
        // The step runs after the placing and before the anchors are read, so the anchors are
        // checked at the pose of this same step.
        Frames(1);
        ASSERT_EQ(robo->CurrentMove(), F::kCarried) << step;
        for (int32_t k = 0; k < 4; ++k) {
            Query q{k, {}};
            ASSERT_TRUE(robo->DeliverMessage(F::kMsgAnchor, &q));
            EXPECT_GT(q.position.y, ship.GetRow(3).y) << "anchor " << k << " above the hung hull's feet";
            EXPECT_LT(std::hypot(q.position.x - ship.GetRow(3).x, q.position.z - ship.GetRow(3).z), 40.0f)
                << "anchor " << k << " on the hull under the ship";
        }
        EXPECT_NEAR(robo->Yaw(), yaw, 1e-3f) << "faces the ship's way";
    }
    EXPECT_NEAR(robo->GetPosition().z, ship.GetRow(3).z, 1.0f) << "carried along";
    EXPECT_GT(robo->GetPosition().y, 60.0f);
    ASSERT_TRUE(robo->DeliverMessage(F::kMsgDropped, nullptr));
    EXPECT_EQ(robo->CurrentMove(), F::kDropped);
    // The fall starts from nearly 90 up, not from the 30 of the other transport test, so it is
    // given 600 steps instead of 200.
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kLanding; }, 600)) << robo->GetPosition().y;
    EXPECT_NEAR(robo->GetPosition().y, 0.0f, 2.0f) << "on the floor";
    EXPECT_TRUE(FramesUntil([&] { return robo->CurrentMove() == F::kStand; }, 200));
    EXPECT_TRUE(robo->AttackReady());
}

}  // namespace fortress_robo_test
