// The sample data's armed panels of mothership 401 in the nests' headless
// scene, with the real bullet classes: the weak panel's blast, flash and
// chain; the big cannon's open, charge and beam; the final cannon's choice
// of attack, its genocide shot and lightning salvo; their strength table,
// and the action events between an owner and a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "game/bullets/BeamBullet01.h"
#include "game/bullets/LightningBullet01.h"
#include "game/effects/LightEffect.h"
#include "game/enemies/motherships/UfoMother401.h"
#include "game/enemies/motherships/UfoMother401_BigCannon01.h"
#include "game/enemies/motherships/UfoMother401_FinalCannon01.h"
#include "game/enemies/motherships/UfoMother401_WeakPanel.h"
#include "game/objects/GameNetworkLink.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoMother401Data.h"

namespace ufo_mother401_cannons_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using Mother = UfoMother401;
using Panel = UfoMother401_PanelBase;
using BigCannon = UfoMother401_BigCannon01;
using FinalCannon = UfoMother401_FinalCannon01;
using WeakPanel = UfoMother401_WeakPanel;

// Keeps the events the panels send.
class EventLink : public GameNetworkLink {
public:
    // Reads the code back through a second stream made from the payload's bytes, because the
    // payload is const and reading moves a cursor. The leading integer is kept and the rest of the
    // event is dropped; the sender is stored for comparing by address.
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool) override {
        tpk::SerialStream read(payload.Data(), payload.Size());
        events.push_back({&object, static_cast<int32_t>(read.ReadInt())});
    }
    std::vector<std::pair<GameObjectBase*, int32_t>> events;
};

// Kinds of the sample's panel table.
constexpr int32_t kPlain = 0;
// These numbers are indices into the panel table, so they hold while a test uses the sample's own
// table. A test that passes its own table counts from 0 in that one.
constexpr int32_t kWeak = 3;
constexpr int32_t kBig = 4;
constexpr int32_t kFinal = 5;

// Builds a layout action: the number 0, then a list of rows that here holds one row. Row({4, 5})
// becomes [0, [[4, 5]]], a big cannon in cell 0 and a final cannon in cell 1.
TpoNode Row(std::initializer_list<int32_t> kinds) {
    std::vector<TpoNode> cells;
    for (const int32_t kind : kinds) cells.push_back(TpoNode::Int(kind));
    return TpoNode::Array({TpoNode::Int(0), TpoNode::Array({TpoNode::Array(cells)})});
}
// An action that consists of its number alone, with no arguments after it.
TpoNode Command(int32_t command) { return TpoNode::Array({TpoNode::Int(command)}); }

// Angle in radians. Rounding can push the quotient a little past 1, where acos returns NaN, hence
// the clamp. A zero-length vector gives 0/0, which fmax turns into -1, so the angle comes out as
// pi and fails the callers' upper bounds.
float AngleBetween(const Vector& a, const Vector& b) {
    const float dot = tpk::mt::Vec3Dot(a, b) / (tpk::mt::Vec3Length(a) * tpk::mt::Vec3Length(b));
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, dot)));
}

// Shared setting for the cannon tests: it writes the sample files, loads the panels' archive and
// installs the recording link. The helpers build a docked and armed row, step until a condition
// holds and count live objects by class.
class UfoMother401CannonsTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so it has to be asked
        // for here before going on with a half-built scene.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoMother401Entries>());
        m_manager->RequestLoad(u"app:/object/UfoMother401Panel.rab", 4, 0);
        m_manager->Flush();
        // The global link points at a member of the fixture, so TearDown has to clear it before
        // the fixture goes.
        SetGameNetworkLink(&m_link);
    }
    void TearDown() override {
        // Cleared ahead of the base's teardown, so objects that go away there no longer reach
        // m_link through the global pointer.
        SetGameNetworkLink(nullptr);
        NestTest::TearDown();
    }
    // A mothership with one row of the given kinds, docked at once and armed.
    Mother* MakeArmedRow(std::initializer_list<int32_t> kinds, const TpoNode* panels = nullptr) {
        // The position in this list is the number a mission command names: 0 builds the row, 1
        // docks it, 2 arms it.
        const TpoNode list = TpoNode::Array({Row(kinds), Command(Mother::kCommandAllAtOnce), Command(Mother::kCommandArm)});
        // The parameter file has to be written before Make asks for it by name. A null panel table
        // leaves the kinds to the sample's own table.
        Write("KIT401C.TPO", sampledata::UfoMother401Parameters(panels, &list));
        Mother* mother = Make<Mother>(u"app:/kit401c.tpo", 0.0f, 0.0f, 0.0f);
        EXPECT_NE(mother, nullptr);
        if (!mother) return nullptr;
        // The order matters: the panels must exist before they can be docked or armed. The message
        // carries the address of the action's number, not the number itself.
        for (int32_t action = 0; action < 3; ++action) mother->DeliverMessage(GameObjectMessage::MissionCommand, &action);
        Frames(1);
        return mother;
    }
    // Checks before each step and once more after the last, so a condition that already holds
    // costs no step. With a limit of 3 there are up to 4 checks and 3 steps.
    bool StepUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    template <typename T>
    size_t Live() {
        size_t n = 0;
        // The cast also accepts classes derived from T, so those are counted as well.
        for (xgs::game::SceneObject* object : m_system->LiveObjects()) n += dynamic_cast<T*>(object) ? 1 : 0;
        return n;
    }
    // Written in one stream and handed out as a second one made from its bytes, so the receiver
    // starts reading at the first integer.
    static tpk::SerialStream Ints(std::initializer_list<int32_t> ints) {
        tpk::SerialStream stream;
        for (const int32_t v : ints) stream.WriteInt(v);
        return tpk::SerialStream(stream.Data(), stream.Size());
    }
    // Places a docked panel at a cell-frame position of its own.
    void MoveTo(Panel* panel, float x, float y, float z) {
        // Target and current position are set together: with no distance left between them, the
        // panel has nothing to approach and stays where the test puts it.
        panel->targetLocalPosition = panel->localPosition = {x, y, z, 1.0f};
    }

    EventLink m_link;
};

// ---- Weak panel ----

TEST_F(UfoMother401CannonsTest, AKilledWeakPanelFlashesAndDestroysPanelsWithin200HorizontallyWithin180Steps) {
    Mother* mother = MakeArmedRow({kWeak, kPlain, kPlain, kPlain, kWeak});
    ASSERT_NE(mother, nullptr);
    auto* weak = dynamic_cast<WeakPanel*>(mother->Panel(0));
    ASSERT_NE(weak, nullptr);
    EXPECT_EQ(mother->Slots()[0].group, Panel::kGroupWeakPanel);
    Panel* near = mother->Panel(1);
    Panel* high = mother->Panel(2);
    Panel* far = mother->Panel(3);
    auto* caught = dynamic_cast<WeakPanel*>(mother->Panel(4));
    ASSERT_TRUE(near && high && far && caught);
    // 150 to the side, 150 to the side and 400 up (horizontal distance
    // counts), 250 away, and a second weak panel 199 away.
    MoveTo(weak, 0.0f, 0.0f, 0.0f);
    MoveTo(near, 150.0f, 0.0f, 0.0f);
    // The case that tells the two measures apart: 150 away horizontally, but about 427 in a
    // straight line, so a blast measured in three dimensions would miss it.
    MoveTo(high, 0.0f, 400.0f, 150.0f);
    MoveTo(far, 0.0f, 0.0f, -250.0f);
    MoveTo(caught, -199.0f, 0.0f, 0.0f);
    // The positions above are in the cell frame; these frames let the panels' world positions
    // follow before the blast measures distances.
    Frames(2);

    const size_t lightsBefore = Live<StencilLight>();
    DamageInfo hit = walkertest::HitOnBody(weak->Ragdoll(), u"weakpoint", 1.0f);
    weak->DeliverMessage(DamageInfo::kMessage, &hit);
    EXPECT_EQ(weak->tracks.hitPlays, 1) << "a hit it survives";
    EXPECT_EQ(weak->chains, 0);
    // Read after the first hit, so the amount is what durability remains, not the full value.
    DamageInfo kill = walkertest::HitOnBody(weak->Ragdoll(), u"weakpoint", weak->durability);
    weak->DeliverMessage(DamageInfo::kMessage, &kill);
    // Chain, flash and destroyed track are all counted during delivery of the message, before
    // another frame runs.
    EXPECT_EQ(weak->chains, 1);
    EXPECT_EQ(weak->flashLights, 10);
    EXPECT_EQ(weak->tracks.destroyedPlays, 1);
    // Ten lights from radius 0 to 2700 at 20 below the panel, all for 180 steps.
    Frames(1);
    // Collects the radius of each stencil light alive in the scene; the count from before the kill
    // is added back in the size check below.
    std::vector<float> radii;
    for (xgs::game::SceneObject* object : m_system->LiveObjects())
        if (auto* light = dynamic_cast<StencilLight*>(object)) {
            ASSERT_EQ(light->Life(), 180u);
            radii.push_back(light->CurrentRadius());
            EXPECT_NEAR(light->Position().y, weak->GetPosition().y - 20.0f, 0.01f);
        }
    ASSERT_EQ(radii.size(), lightsBefore + 10);
    // Live objects come in no order the test relies on. Once sorted, index i stands for the light
    // that started at 300 x i.
    std::sort(radii.begin(), radii.end());
    // One step into their shrinking: 300 x i, a little less.
    EXPECT_NEAR(radii[1], 300.0f, 3.0f);
    // Compared with the second light rather than with 300, because one step of shrinking has
    // already happened to all of them by the same factor. If radii[1] were 299, radii[9] would
    // have to be 2691.
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], radii[1] * static_cast<float>(i), 0.01f) << i;
    // The cast gives the three pointers one type; without it the braced list has no common element
    // type to deduce.
    for (Panel* panel : {near, high, static_cast<Panel*>(caught)}) {
        EXPECT_TRUE(panel->releasedOrDestroyed);
        // Each caught panel waits its own delay, 0 to 179 steps, so the chain spreads over time
        // instead of going off at once.
        EXPECT_GE(panel->destroyDelay, 0);
        EXPECT_LE(panel->destroyDelay, 179);
    }
    EXPECT_FALSE(far->releasedOrDestroyed) << "250 away";
    // 181 steps cover the longest delay of 179 with a little room for the change of action.
    ASSERT_TRUE(StepUntil([&] { return near->IsAction(&Panel::ActionBurning) && high->IsAction(&Panel::ActionBurning) &&
                                       caught->IsAction(&Panel::ActionBurning); },
                          181));
    // The second weak panel was destroyed by the chain and not by a hit, and it is the killing hit
    // that starts a chain and its lights.
    EXPECT_EQ(caught->chains, 0) << "a chained weak panel starts no chain";
    EXPECT_EQ(caught->flashLights, 0);
    Frames(100);
    EXPECT_FALSE(far->releasedOrDestroyed);
    EXPECT_GT(far->durability, 0.0f);
}

// ---- Strength ----

TEST_F(UfoMother401CannonsTest, TheCannonsWeaponsFollowStrengthAndTheDifficultyFactors) {
    // Set before the mothership is made, so the panels' weapons are worked out with them. The
    // three factors differ on purpose: attack times players is 3, durability times players is 4.5,
    // so a weapon using the wrong one shows.
    m_data.factors.attack = 2.0f;
    m_data.factors.durability = 3.0f;
    m_data.players = 1.5f;
    Mother* mother = MakeArmedRow({kBig, kFinal});
    ASSERT_NE(mother, nullptr);
    auto* big = dynamic_cast<BigCannon*>(mother->Panel(0));
    auto* final = dynamic_cast<FinalCannon*>(mother->Panel(1));
    ASSERT_TRUE(big && final);
    EXPECT_EQ(big->group, Panel::kGroupBigCannon);
    EXPECT_EQ(final->group, Panel::kGroupNone);
    // Strength 10 (x = 1).
    EXPECT_FLOAT_EQ(big->beam.m_damage, 10.0f * 2.0f * 1.5f);
    EXPECT_FLOAT_EQ(big->beam.m_speed, 30.0f);
    EXPECT_EQ(big->beam.m_alive_time, 20);
    EXPECT_FLOAT_EQ(big->beam.m_size, 20.0f);
    EXPECT_FLOAT_EQ(big->beam.m_color.y, 1.5f);
    EXPECT_NE(big->beam.m_custom_parameter, nullptr) << "BulletCustomParam";
    EXPECT_NE(big->bulletFactory, nullptr);
    // 70 x 3 x 1.5 = 315: unlike the other two weapons, the genocide shot is scaled by the
    // durability factor and not by attack.
    EXPECT_FLOAT_EQ(final->genocide.m_damage, 70.0f * 3.0f * 1.5f);
    EXPECT_FLOAT_EQ(final->genocide.m_speed, 0.01f);
    EXPECT_EQ(final->genocide.m_alive_time, 1800);
    EXPECT_FLOAT_EQ(final->genocide.m_explosion, 60.0f);
    EXPECT_FLOAT_EQ(final->genocide.m_size, 100.0f);
    EXPECT_FLOAT_EQ(final->genocide.m_color.x, 100.0f);
    EXPECT_FLOAT_EQ(final->lightning.m_damage, 3.0f * 2.0f * 1.5f);
    EXPECT_FLOAT_EQ(final->lightning.m_speed, 5.1f);
    EXPECT_FLOAT_EQ(final->lightning.m_size, 5.1f);
    EXPECT_EQ(final->lightning.m_alive_time, 120);
    // The spread fits 0.1 - 0.0001 x strength: 0.099 at 10, and 0.09 at 100 further down.
    EXPECT_NEAR(final->spread, 0.099f, 1e-6f);
    EXPECT_NE(final->genocideFactory, nullptr);
    EXPECT_NE(final->lightningFactory, nullptr);
    EXPECT_GE(big->countdown, 0);
    EXPECT_LT(big->countdown, 1800);
    EXPECT_LT(final->countdown, 600);
    // A second SetStrength starts again from the base values. Ten times the strength gives ten
    // times the lightning damage, 90 instead of 9, with nothing compounded.
    final->SetStrength(100.0f);
    EXPECT_NEAR(final->spread, 0.09f, 1e-6f);
    EXPECT_FLOAT_EQ(final->lightning.m_damage, 30.0f * 2.0f * 1.5f);
    big->SetStrength(100.0f);
    EXPECT_FLOAT_EQ(big->beam.m_damage, 100.0f * 2.0f * 1.5f);
    // From 990 on the spread stays at its floor of 0.001; at 2000 the straight line would already
    // be negative. Just below, at 980, it is still above the floor.
    for (const float s : {990.0f, 2000.0f}) EXPECT_FLOAT_EQ(FinalCannon::SpreadOf(s), 0.001f) << s;
    EXPECT_GT(FinalCannon::SpreadOf(980.0f), 0.001f);
}

// ---- Big cannon ----

TEST_F(UfoMother401CannonsTest, TheBigCannonOpensChargesFiveSecondsAndFires301BeamsStraightDown) {
    Mother* mother = MakeArmedRow({kBig});
    ASSERT_NE(mother, nullptr);
    auto* big = dynamic_cast<BigCannon*>(mother->Panel(0));
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(big->docked && big->armed);
    EXPECT_TRUE(big->muzzle.HasMuzzle());
    // Disarmed, the countdown holds.
    mother->SetPanelsArmed(0);
    // Ten frames against a countdown of 3 would be ample to start an attack, so an unchanged 3
    // shows that a disarmed panel does not count.
    big->countdown = 3;
    Frames(10);
    EXPECT_EQ(big->countdown, 3);
    EXPECT_TRUE(big->IsKindAction(&BigCannon::ActionWait));
    mother->SetPanelsArmed(1);
    Frames(3);
    EXPECT_TRUE(big->IsKindAction(&BigCannon::ActionOpen)) << "the countdown ran out";
    // The next interval is drawn when the attack starts, from 1200 to 1799 steps. The very first
    // one may be as short as 0.
    EXPECT_GE(big->countdown, 1200);
    EXPECT_LT(big->countdown, 1800);
    // The hatch's clip (45 frames) before the charge.
    Frames(20);
    EXPECT_TRUE(big->IsKindAction(&BigCannon::ActionOpen));
    ASSERT_TRUE(StepUntil([&] { return big->IsKindAction(&BigCannon::ActionCharge); }, 60));
    EXPECT_TRUE(big->muzzle.IsGlowing());
    EXPECT_EQ(big->SoundCount(BigCannon::kSoundCharge), 1);
    // 299 frames after the charge was first seen it still runs; the change then has to come within
    // three more, which pins the length at about 300 steps.
    Frames(299);
    EXPECT_TRUE(big->IsKindAction(&BigCannon::ActionCharge)) << "5 s";
    ASSERT_TRUE(StepUntil([&] { return big->IsKindAction(&BigCannon::ActionFire); }, 3));
    EXPECT_EQ(big->SoundCount(BigCannon::kSoundFire), 1);
    // The step that switches to firing shoots nothing itself. The first beam belongs to the
    // following frame, and from there on every second step fires.
    EXPECT_EQ(big->beamShots, 0);
    Frames(1);
    EXPECT_EQ(big->beamShots, 1) << "step 0";
    Frames(1);
    EXPECT_EQ(big->beamShots, 1);
    Frames(1);
    EXPECT_EQ(big->beamShots, 2) << "step 2";
    EXPECT_GT(Live<BeamBullet01>(), 0u);
    const Vector down = big->lastShotDirection;
    EXPECT_NEAR(down.y, -1.0f, 1e-4f) << "straight down from the level panel";
    ASSERT_TRUE(StepUntil([&] { return big->IsKindAction(&BigCannon::ActionClose); }, 700));
    // 600 / 2 + 1 = 301, since both step 0 and step 600 fire.
    EXPECT_EQ(big->beamShots, 301) << "steps 0, 2 ... 600";
    EXPECT_EQ(big->bulletsMade, 301);
    EXPECT_FALSE(big->muzzle.IsGlowing());
    ASSERT_TRUE(StepUntil([&] { return big->IsKindAction(&BigCannon::ActionWait); }, 60)) << "after the close clip";
}

// With a bullet class name that cannot be found the factory stays null. The cannon must still run
// its fire action, counting shots without making bullets.
TEST_F(UfoMother401CannonsTest, ABigCannonWithoutItsBulletClassFiresNothing) {
    // A table of one entry, so kind 0 in the layout below means this bare cannon and not the
    // sample's plain panel.
    const TpoNode panels = TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/bare.tpo"), TpoNode::Int(0)})});
    Write("BARE.TPO", sampledata::UfoMother401PanelParameters(u"UfoMother401_BigCannon01", u"BigCannon", 1500.0f,
                                                                {{u"BulletFactory", TpoNode::String(u"NoSuchBullet")}}));
    Mother* mother = MakeArmedRow({0}, &panels);
    ASSERT_NE(mother, nullptr);
    auto* big = dynamic_cast<BigCannon*>(mother->Panel(0));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->bulletFactory, nullptr);
    EXPECT_EQ(big->beam.m_custom_parameter, nullptr) << "an absent custom parameter stays empty";
    // Goes straight to firing, skipping the hatch and the charge, because the shots are all that
    // matters here.
    big->ChangeAction(static_cast<uint32_t>(BigCannon::kActionFire));
    Frames(10);
    // Steps 0, 2, 4, 6 and 8 of the ten each count a shot.
    EXPECT_EQ(big->beamShots, 5);
    EXPECT_EQ(big->bulletsMade, 0);
    EXPECT_EQ(Live<BeamBullet01>(), 0u);
}

// ---- Final cannon ----

TEST_F(UfoMother401CannonsTest, TheFinalCannonDrawsItsIntervalFirstAndChoosesTheGenocideShotOneTimeInThree) {
    Mother* mother = MakeArmedRow({kFinal});
    ASSERT_NE(mother, nullptr);
    auto* final = dynamic_cast<FinalCannon*>(mother->Panel(0));
    ASSERT_NE(final, nullptr);
    int32_t genocide = 0;
    constexpr int32_t kAttacks = 600;
    for (int32_t i = 0; i < kAttacks; ++i) {
        // One step left, so the next frame starts an attack.
        final->countdown = 1;
        // What the panel's own state will draw: the interval, then the choice.
        uint64_t state = final->seed1;
        // The draws advance the local copy of the seed, so the panel's own stream is not
        // disturbed. The order must match the panel's, interval before choice, or both predictions
        // would be wrong.
        const int32_t interval = 400 + tpk::mt::RandomInt(state, 0, 200);
        // Uses the upper 32 bits of the draw. 0x55555556 is 2^32 / 3 rounded up, so about one
        // value in three lies below it.
        const bool expectGenocide = (tpk::mt::RandomStep(state) >> 32) < 0x55555556ull;
        Frames(1);
        ASSERT_EQ(final->countdown, interval) << i;
        if (expectGenocide) {
            ASSERT_TRUE(final->IsKindAction(&FinalCannon::ActionChargeGenocide)) << i;
            ++genocide;
        } else {
            ASSERT_TRUE(final->IsKindAction(&FinalCannon::ActionChargeLightning)) << i;
        }
        // Back to waiting by hand, which saves sitting through each charge.
        final->ChangeAction(static_cast<uint32_t>(FinalCannon::kActionWait));
    }
    EXPECT_EQ(final->genocideAttacks, genocide);
    // 200 of 600 are expected, and 0.06 allows 164 to 236, about three standard deviations. The
    // exact check is the prediction in the loop.
    EXPECT_NEAR(static_cast<float>(genocide) / kAttacks, 1.0f / 3.0f, 0.06f);
}

// Runs the salvo twice, first without a target and then with one. The bolts' directions must stay
// within the spread around straight down, and then around the line from the muzzle to the target.
TEST_F(UfoMother401CannonsTest, TheLightningSalvoHasSixBoltsStraightDownWithoutATargetAndAtItWithOne) {
    Mother* mother = MakeArmedRow({kFinal});
    ASSERT_NE(mother, nullptr);
    auto* final = dynamic_cast<FinalCannon*>(mother->Panel(0));
    ASSERT_NE(final, nullptr);
    // Far beyond the length of the test, so no attack of the panel's own interrupts the one
    // started here.
    final->countdown = 100000;
    final->ChangeAction(static_cast<uint32_t>(FinalCannon::kActionChargeLightning));
    EXPECT_TRUE(final->muzzle.IsGlowing());
    EXPECT_FLOAT_EQ(final->muzzle.GlowColour().z, 5.0f);
    EXPECT_EQ(final->SoundCount(FinalCannon::kSoundLightningCharge), 1);
    ASSERT_TRUE(StepUntil([&] { return final->IsKindAction(&FinalCannon::ActionFireLightning); }, 310));
    EXPECT_FLOAT_EQ(final->muzzle.GlowColour().z, 10.0f);
    std::vector<int32_t> boltSteps;
    // Notes the steps on which the bolt count rises. The loop ends as soon as the cannon is back
    // to waiting, and 120 only guards against it never getting there.
    for (int32_t step = 0; step < 120 && !final->IsKindAction(&FinalCannon::ActionWait); ++step) {
        const int32_t before = final->bolts;
        Frames(1);
        if (final->bolts != before) boltSteps.push_back(step);
    }
    // Sixteen steps between bolts: 5 x 16 = 80 for the sixth.
    EXPECT_EQ(boltSteps, (std::vector<int32_t>{0, 16, 32, 48, 64, 80}));
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionWait)) << "after the sixth";
    EXPECT_FALSE(final->muzzle.IsGlowing());
    EXPECT_EQ(final->bulletsMade, 6);
    const Vector down{0.0f, -1.0f, 0.0f, 0.0f};
    for (const Vector& d : final->boltDirections) EXPECT_LE(AngleBetween(d, down), final->spread + 1e-4f);

    // With a hostile target beside and below, the bolts go at it.
    auto* target = Make<nesttest::KitAnt>(u"app:/ant.tpo", 300.0f, -300.0f, 0.0f);
    ASSERT_NE(target, nullptr);
    target->durability = target->maxDurability = 100.0f;
    // The two must be on different teams for the target to be hostile to the cannon.
    target->SetTeam(0, true);
    final->SetTeam(1, true);
    Frames(1);
    final->SetTarget(target);
    // Drops the first salvo's directions, so the size check and the angles below concern the
    // second salvo alone.
    final->boltDirections.clear();
    final->ChangeAction(static_cast<uint32_t>(FinalCannon::kActionFireLightning));
    // The sixth bolt leaves on step 80, so 90 frames hold the whole salvo.
    Frames(90);
    ASSERT_EQ(final->boltDirections.size(), 6u);
    // Row 3 of the world matrix is its translation, that is, the point the bolts leave from.
    const Vector from = final->muzzle.World(*final).GetRow(3);
    const Vector aim{300.0f - from.x, -300.0f - from.y, -from.z, 0.0f};
    // The aim is worked out here from the target's starting place and the muzzle after the salvo,
    // so the margin is 0.02 rad instead of the 0.0001 used above.
    for (const Vector& d : final->boltDirections) EXPECT_LE(AngleBetween(d, aim), final->spread + 0.02f);
}

// The charge is started directly instead of waiting for the random choice. Glow, sound, bullet
// count and the return to waiting are then checked around the single shot.
TEST_F(UfoMother401CannonsTest, TheGenocideShotIsOneHugeSlowBulletStraightDownAfterFiveSeconds) {
    Mother* mother = MakeArmedRow({kFinal});
    ASSERT_NE(mother, nullptr);
    auto* final = dynamic_cast<FinalCannon*>(mother->Panel(0));
    ASSERT_NE(final, nullptr);
    final->countdown = 100000;
    final->ChangeAction(static_cast<uint32_t>(FinalCannon::kActionChargeGenocide));
    EXPECT_FLOAT_EQ(final->muzzle.GlowColour().x, 10.0f);
    Frames(299);
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionChargeGenocide));
    ASSERT_TRUE(StepUntil([&] { return final->genocideShots > 0; }, 5));
    EXPECT_EQ(final->SoundCount(FinalCannon::kSoundGenocideFire), 1);
    // The shot and the return to waiting fall within the same frame, so by the time the count is
    // seen the fire action is already over.
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionWait)) << "back to waiting after the one shot";
    EXPECT_FALSE(final->muzzle.IsGlowing());
    EXPECT_EQ(final->bulletsMade, 1);
    // Thirty more frames give a repeated shot the chance to show.
    Frames(30);
    EXPECT_EQ(final->genocideShots, 1);
}

// Every hit counts on the final cannon; only the weak point on the big one.
TEST_F(UfoMother401CannonsTest, TheFinalCannonTakesHitsAnywhereAndTheBigCannonOnlyOnItsWeakPoint) {
    Mother* mother = MakeArmedRow({kBig, kFinal});
    ASSERT_NE(mother, nullptr);
    Panel* big = mother->Panel(0);
    Panel* final = mother->Panel(1);
    ASSERT_TRUE(big && final);
    const float bigFull = big->durability, finalFull = final->durability;
    // The same hit on the same body is given to both cannons, so the difference lies in their rule
    // for which bodies count.
    DamageInfo plateOnBig = walkertest::HitOnBody(big->Ragdoll(), u"plate", 10.0f);
    big->DeliverMessage(DamageInfo::kMessage, &plateOnBig);
    EXPECT_FLOAT_EQ(big->durability, bigFull);
    DamageInfo plateOnFinal = walkertest::HitOnBody(final->Ragdoll(), u"plate", 10.0f);
    final->DeliverMessage(DamageInfo::kMessage, &plateOnFinal);
    EXPECT_LT(final->durability, finalFull);
    EXPECT_EQ(final->SoundCount(Panel::kSoundHit), 1);
    // Killed, it burns and falls like any panel: the attack stops.
    final->ChangeAction(static_cast<uint32_t>(FinalCannon::kActionChargeLightning));
    DamageInfo kill = walkertest::HitOnBody(final->Ragdoll(), u"plate", final->durability);
    final->DeliverMessage(DamageInfo::kMessage, &kill);
    // No frame has run since the kill, so it is the change of action itself that puts the glow
    // out.
    EXPECT_FALSE(static_cast<FinalCannon*>(final)->muzzle.IsGlowing()) << "leaving the charge";
    EXPECT_EQ(static_cast<FinalCannon*>(final)->muzzle.tracks.destroyedPlays, 1);
    Frames(2);
    EXPECT_TRUE(final->IsAction(&Panel::ActionBurning));
}

// ---- Online ----

class UfoMother401CannonsOnlineTest : public UfoMother401CannonsTest {
protected:
    void SetUp() override {
        UfoMother401CannonsTest::SetUp();
        // Set after the common SetUp and before a test makes its mothership.
        m_data.online = true;
    }
};

// Plays both sides on one mothership: the big cannon first acts as the owner and its events are
// recorded, then a flag turns each cannon into a copy that is driven by events.
TEST_F(UfoMother401CannonsOnlineTest, TheOwnerAnnouncesEveryPhaseAndACopyFollowsWithoutCountingDown) {
    Mother* mother = MakeArmedRow({kBig, kFinal});
    ASSERT_NE(mother, nullptr);
    auto* big = dynamic_cast<BigCannon*>(mother->Panel(0));
    auto* final = dynamic_cast<FinalCannon*>(mother->Panel(1));
    ASSERT_TRUE(big && final);
    // The owner: each phase of the big cannon goes out as 16 + its index.
    m_link.events.clear();
    big->countdown = 1;
    // The limit has to hold the hatch's clip and the 300 steps of charge.
    ASSERT_TRUE(StepUntil([&] { return big->IsKindAction(&BigCannon::ActionFire); }, 400));
    std::vector<int32_t> sent;
    // The link records the events of all objects, so those of other senders are filtered out here.
    for (const auto& [object, code] : m_link.events)
        if (object == big) sent.push_back(code);
    EXPECT_EQ(sent, (std::vector<int32_t>{16 + BigCannon::kActionOpen, 16 + BigCannon::kActionOpened,
                                          16 + BigCannon::kActionCharge, 16 + BigCannon::kActionFire}));

    // A copy given ChargeLightning charges at once, its own interval untouched.
    final->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    final->countdown = 100000;
    tpk::SerialStream charge = Ints({16 + FinalCannon::kActionChargeLightning});
    final->ReceiveEvent(charge);
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionChargeLightning));
    EXPECT_TRUE(final->muzzle.IsGlowing());
    EXPECT_EQ(final->countdown, 100000);
    // The copy does not end the charge itself; the owner's next phase does.
    Frames(400);
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionChargeLightning));
    tpk::SerialStream fire = Ints({16 + FinalCannon::kActionFireLightning});
    // One event is enough for the salvo: after it the copy counts its six bolts and returns to
    // waiting by itself.
    final->ReceiveEvent(fire);
    Frames(90);
    EXPECT_EQ(final->bolts, 6) << "the copy fires its own bolts";
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionWait));
    // Indices past the kind's table (11 actions) and cut events are dropped.
    for (const int32_t code : {16 + 11, 16 + 15}) {
        tpk::SerialStream beyond = Ints({code});
        final->ReceiveEvent(beyond);
        EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionWait)) << code;
    }
    // No integer to read at all: the event must be ignored, not taken as some code.
    tpk::SerialStream empty;
    final->ReceiveEvent(empty);
    EXPECT_TRUE(final->IsKindAction(&FinalCannon::ActionWait));

    // A big-cannon copy keeps firing until the owner announces the close.
    big->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    big->ChangeAction(static_cast<uint32_t>(BigCannon::kActionFire));
    // An owner closes after its 601 steps of firing; a copy is still firing after 700.
    Frames(700);
    EXPECT_TRUE(big->IsKindAction(&BigCannon::ActionFire));
    tpk::SerialStream close = Ints({16 + BigCannon::kActionClose});
    big->ReceiveEvent(close);
    EXPECT_TRUE(big->IsKindAction(&BigCannon::ActionClose));
}

}  // namespace ufo_mother401_cannons_test
