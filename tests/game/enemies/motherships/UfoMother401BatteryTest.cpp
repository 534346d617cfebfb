// Mothership 401's battery panels and their gun batteries on the sample
// data, in the nests' headless scene: the weighted draw of `parts_define`,
// batteries on the panel's mounts (riding, strength, team, placement, fire
// only while docked, armed and alive, ragdolls out of the world on
// release), the four kinds' bullet values, the rapid cannon's burst, the
// destroyed battery's burn, fall and blast, and the action events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <typeinfo>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "game/enemies/motherships/UfoMother401.h"
#include "game/enemies/motherships/UfoMother401_GunBattery.h"
#include "game/enemies/motherships/UfoMother401_Panel01.h"
#include "game/objects/GameNetworkLink.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoMother401Data.h"

namespace ufo_mother401_battery_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using Mother = UfoMother401;
using Battery = UfoMother401_GunBatteryBase;
using Rapid = UfoMother401_GunBattery_RapidCannon;
using Shot = UfoMother401_GunBatteryShot;

// Path of the small laser's parameter file. Tests that need only one kind of battery use this one.
const char16_t* const kLaser = u"app:/object/UfoMother401GunBattery_SmallLaser.tpo";

// Stands in for the network by keeping events in a list, in the order sent, so a test can count
// them and replay one into another battery.
class EventLink : public GameNetworkLink {
public:
    // The payload bytes are copied into a vector of their own, so a test can still read them once
    // the sender's stream is gone. The bool argument is ignored.
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool) override {
        events.push_back({&object, std::vector<uint8_t>(payload.Data(), payload.Data() + payload.Size())});
    }
    std::vector<std::pair<GameObjectBase*, std::vector<uint8_t>>> events;
};

// One row of a parts table: what to mount, then its weight. A null path writes the integer 0 where
// the path would stand, which makes a row that can be drawn but names no battery.
TpoNode Row(const char16_t* path, float weight) {
    return TpoNode::Array({path ? TpoNode::String(path) : TpoNode::Int(0), TpoNode::Float(weight)});
}
TpoNode Command(int32_t command) { return TpoNode::Array({TpoNode::Int(command)}); }

class UfoMother401BatteryTest : public nesttest::NestTest {
protected:
    // A fatal assertion inside the base SetUp leaves only that function, so the check here stops
    // the rest from running on a scene that was never built.
    void SetUp() override {
        NestTest::SetUp();
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoMother401Entries>());
        SetGameNetworkLink(&m_link);
    }
    // The link is a member of this fixture while the game holds a plain pointer to it. It is unset
    // before the base teardown so that nothing can reach it there or after the fixture is gone.
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        NestTest::TearDown();
    }
    // A mothership with one battery plate, docked at once; action 2 arms.
    UfoMother401_Panel01* MakePlate(const TpoNode* parts, float x = 0.0f, float y = 0.0f) {
        // Each call overwrites the same two parameter files and replaces m_mother, so Action()
        // then speaks to the newest mothership while plates made earlier live on. Null parts give
        // the sample's own mixed table. Names are written in upper case and loaded in lower case,
        // so the lookup must ignore case.
        Write("OBJECT/UFOMOTHER401BATTERYPANEL.TPO", sampledata::UfoMother401BatteryPanelParameters(parts));
        // The battery plate as the one panel kind of a one-cell layout.
        const TpoNode panels = TpoNode::Array(
            {TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401BatteryPanel.tpo"), TpoNode::Int(0)})});
        const TpoNode layout = TpoNode::Array({TpoNode::Int(0), TpoNode::Array({TpoNode::Array({TpoNode::Int(0)})})});
        // Three entries, for the actions 0, 1 and 2 the tests send: the layout, command 2 and
        // command 5. Actions 0 and 1 are delivered below; action 2 is left to the test that needs
        // armed batteries.
        const TpoNode list = TpoNode::Array({layout, Command(2), Command(5)});
        Write("KIT401B.TPO", sampledata::UfoMother401Parameters(&panels, &list));
        m_mother = Make<Mother>(u"app:/kit401b.tpo", x, y, 0.0f);
        if (!m_mother) return nullptr;
        Action(0);
        Action(1);
        // Gives null when the panel is of another class, so callers assert the result before using
        // it.
        return dynamic_cast<UfoMother401_Panel01*>(m_mother->Panel(0));
    }
    // The message carries the address of the parameter, which is valid only during the call.
    // MakePlate must have set m_mother first.
    bool Action(int32_t action) { return m_mother->DeliverMessage(GameObjectMessage::MissionCommand, &action); }
    // The parameter file decides which kind is built. T is only the type the caller wants back, so
    // the base default serves for going through several kinds.
    template <typename T = Battery>
    T* MakeBattery(const char16_t* path, float y = 0.0f) {
        return Make<T>(path, 0.0f, y, 0.0f);
    }
    // Team 0 makes the ant an enemy of batteries put on team 1, so they have something to find.
    GameObjectBase* MakeTarget(float y) {
        GameObjectBase* ant = Make<GameObjectBase>(u"app:/ant.tpo", 0.0f, y, 0.0f);
        if (ant) ant->SetTeam(0, true);
        return ant;
    }
    // Tests the condition before each frame and once more after the last one. A condition that
    // already holds costs no frame, and one that is met on frame number limit still counts.
    bool StepUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // A table node as the panel reads it (kept alive by the fixture).
    const tpk::TpoValue* Table(const TpoNode& node) {
        // The returned value is used after the local document is gone, so it depends on the
        // written bytes alone. They go into a list, whose elements stay where they are when later
        // tables are added. Null when the bytes can't be attached.
        datakit::TpoWriter writer;
        writer.Add(u"t", node);
        m_tables.push_back(writer.Write(datakit::Endian::Little));
        tpk::TpoDocument document;
        if (!document.Attach(m_tables.back().data(), m_tables.back().size())) return nullptr;
        return document.FindValue(u"t");
    }
    // Builds an action event by hand. The head is the action's index plus 5, so 8 asks a laser for
    // action 3, its fire action; the integers that follow are the action's extra values, such as a
    // countdown.
    static tpk::SerialStream Event(int8_t head, std::initializer_list<int32_t> ints) {
        tpk::SerialStream stream;
        stream.WriteInt8(head);
        for (const int32_t v : ints) stream.WriteInt(v);
        return tpk::SerialStream(stream.Data(), stream.Size());
    }

    EventLink m_link;
    Mother* m_mother = nullptr;
    std::list<std::vector<uint8_t>> m_tables;
};

// ---- The draw ----

TEST_F(UfoMother401BatteryTest, PartsDefineDrawsByWeightOneDrawAPoint) {
    // The weights add up to 4, so the laser row should win 1 draw in 4 and the empty row 3 in 4.
    const tpk::TpoValue* table = Table(TpoNode::Array({Row(kLaser, 1.0f), Row(nullptr, 3.0f)}));
    ASSERT_NE(table, nullptr);
    int32_t laser = 0;
    for (uint64_t seed = 0; seed < 4000; ++seed) {
        // The result holds one row index for each mount point, here a single point. Index 0 is the
        // laser row.
        const std::vector<int32_t> pick = UfoMother401_Panel01::DrawParts(table, seed, 1);
        ASSERT_EQ(pick.size(), 1u);
        laser += pick[0] == 0 ? 1 : 0;
    }
    // For 4000 draws at 0.25 the standard deviation is about 0.007, so the margin is more than
    // three of them. The seeds are fixed, so the share is the same on each run.
    EXPECT_NEAR(laser / 4000.0, 0.25, 0.025) << "a quarter of the points carry the laser";
    // Three points take three consecutive draws of the one state.
    for (uint64_t seed : {7ull, 1234ull, 99991ull}) {
        uint64_t state = seed;
        std::vector<int32_t> expected;
        // Repeats the draw by hand: RandomFloat advances the state, and the result is scaled by
        // the total weight 4. A draw of 0.2 gives 0.8, within the first weight 1, so row 0; a draw
        // of 0.5 gives 2.0, so row 1.
        for (int32_t i = 0; i < 3; ++i) expected.push_back(tpk::mt::RandomFloat(state) * 4.0f <= 1.0f ? 0 : 1);
        EXPECT_EQ(UfoMother401_Panel01::DrawParts(table, seed, 3), expected) << seed;
    }
    EXPECT_EQ(UfoMother401_Panel01::DrawParts(nullptr, 5, 2), (std::vector<int32_t>{-1, -1})) << "no table, no batteries";
}

TEST_F(UfoMother401BatteryTest, AllZeroWeightsAlwaysChooseTheFirstRow) {
    // With a total of 0 the scaled draw is 0, and 0 <= 0 already holds for the first row. A strict
    // comparison would pass over both rows.
    const tpk::TpoValue* zero = Table(TpoNode::Array({Row(kLaser, 0.0f), Row(nullptr, 0.0f)}));
    ASSERT_NE(zero, nullptr);
    for (uint64_t seed = 0; seed < 50; ++seed)
        EXPECT_EQ(UfoMother401_Panel01::DrawParts(zero, seed, 3), (std::vector<int32_t>{0, 0, 0}));
}

// ---- On the panel ----

TEST_F(UfoMother401BatteryTest, BatteriesRideTheirMountsTakeTheStrengthAndJoinTheTeamThePanelRefuses) {
    // A single row leaves nothing to chance: each of the three points gets a laser.
    const TpoNode parts = TpoNode::Array({Row(kLaser, 1.0f)});
    UfoMother401_Panel01* plate = MakePlate(&parts, 0.0f, 300.0f);
    ASSERT_NE(plate, nullptr);
    ASSERT_EQ(plate->mountPoints, 3) << "three mounts under the rim";
    ASSERT_EQ(plate->MountCount(), 3u);
    Frames(2);
    ASSERT_TRUE(plate->docked);
    const Vector centre = plate->GetPosition();
    for (size_t i = 0; i < 3; ++i) {
        Battery* battery = plate->Battery(i);
        ASSERT_NE(battery, nullptr) << i;
        EXPECT_NE(dynamic_cast<UfoMother401_GunBattery_SmallLaser*>(battery), nullptr);
        EXPECT_EQ(battery->GetCarrier(), plate) << "it rides the panel";
        const Vector at = battery->GetPosition();
        // The mounts lie 11 below the panel's centre, on a circle of radius 55 about it. Measuring
        // the horizontal distance keeps the check independent of how the panel is turned.
        EXPECT_NEAR(at.y, centre.y - 11.0f, 0.01f);
        EXPECT_NEAR(std::hypot(at.x - centre.x, at.z - centre.z), 55.0f, 0.01f);
    }
    // Durability at the strength the battery came with. Strength enters as a factor k = strength /
    // 10, so 30 gives k = 3, three times this durability and a bullet damage of 3 x 5 = 15.
    const float ten = plate->Battery(0)->maxDurability;
    EXPECT_GT(ten, 0.0f);
    plate->SetStrength(30.0f);
    EXPECT_FLOAT_EQ(plate->Battery(2)->maxDurability, 3.0f * ten);
    EXPECT_FLOAT_EQ(plate->Battery(2)->BulletRecord().m_damage, 15.0f) << "k 3 x 5";

    // The team is set on the mothership alone and must reach the batteries, although the panel
    // between them stays without a team and unregistered.
    m_mother->SetTeam(1, true);
    EXPECT_EQ(plate->GetTeam(), kNoTeam) << "the panel joins no team";
    EXPECT_FALSE(plate->HasFlag(GameObjectFlags::Registered));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(plate->Battery(i)->GetTeam(), 1);
        EXPECT_TRUE(plate->Battery(i)->HasFlag(GameObjectFlags::Registered));
    }
    // Hits on its weak point still hurt the panel.
    const float full = plate->durability;
    DamageInfo weak = walkertest::HitOnBody(plate->Ragdoll(), u"weakpoint", 10.0f);
    plate->DeliverMessage(DamageInfo::kMessage, &weak);
    EXPECT_FLOAT_EQ(plate->durability, full - 10.0f);

    // Released, the batteries' hit volumes leave the world at once.
    ASSERT_GT(plate->Battery(0)->Ragdoll().GetBodyCount(), 0u);
    EXPECT_TRUE(plate->Battery(0)->IsRagdollInWorld());
    // The loop below runs before any frame, so the volumes must leave during Release itself and
    // not on the next step.
    plate->Release(1.0f);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(plate->Battery(i)->IsRagdollInWorld()) << i;
    Frames(2);
    EXPECT_FALSE(plate->Battery(0)->IsRagdollInWorld()) << "and stay out";
    // A weak pointer watches the battery without keeping it alive. Once it is empty, neither plate
    // nor its batteries may be used through the raw pointers.
    const auto weakBattery = tpk::ut::WeakPtr<xgs::game::SceneObject>(plate->Battery(0)->LockSelf());
    ASSERT_TRUE(StepUntil([&] { return !weakBattery.Lock(); }, 200)) << "gone with the panel";
}

TEST_F(UfoMother401BatteryTest, OneSeedMountsTheSameBatteriesOnEveryPeer) {
    // The sample's mixed table on two plates with the same seed (two peers).
    UfoMother401_Panel01* first = MakePlate(nullptr, 40.0f, 0.0f);
    // The two plates differ only in height, and the assertion on partsSeed demands equal seeds, so
    // height must not enter the seed.
    UfoMother401_Panel01* second = MakePlate(nullptr, 40.0f, 500.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->partsSeed, second->partsSeed);
    ASSERT_EQ(first->MountCount(), second->MountCount());
    EXPECT_GT(first->MountCount(), 0u);
    for (size_t i = 0; i < first->MountCount(); ++i) {
        const Battery* a = first->Battery(i);
        const Battery* b = second->Battery(i);
        ASSERT_TRUE(a && b) << i;
        // The pointers are dereferenced so that typeid gives the class of the object itself. On
        // the pointers it would give the same type for both and prove nothing.
        EXPECT_EQ(typeid(*a), typeid(*b)) << i;
    }
}

// A row naming no battery file: its points stay empty, the others keep the
// mounts their own draws gave them.
TEST_F(UfoMother401BatteryTest, AFailedBatteryLeavesItsPointEmptyWithoutShiftingTheDraws) {
    const TpoNode broken = TpoNode::Array({Row(u"app:/object/NoSuchBattery.tpo", 1.0f), Row(kLaser, 1.0f)});
    // The x position is chosen for the draw it leads to: the test needs a seed that picks both
    // rows at least once among the three points.
    UfoMother401_Panel01* plate = MakePlate(&broken, 80.0f, 0.0f);
    ASSERT_NE(plate, nullptr);
    Frames(1);
    std::vector<size_t> laserPoints;
    // Repeats the plate's draw from its own seed to learn which points should carry a laser.
    const std::vector<int32_t> picks = UfoMother401_Panel01::DrawParts(Table(broken), plate->partsSeed, 3);
    for (size_t i = 0; i < picks.size(); ++i)
        if (picks[i] == 1) laserPoints.push_back(i);
    // With no laser there would be no position to check, and with three there would be no gap that
    // could shift the others.
    ASSERT_GT(laserPoints.size(), 0u) << "pick another seed";
    ASSERT_LT(laserPoints.size(), 3u) << "pick another seed";
    // Only mounted batteries are counted, so Battery(m) runs without gaps while laserPoints[m] is
    // the point it hangs on. Picks of 0, 1, 1 give two batteries, on points 1 and 2.
    ASSERT_EQ(plate->MountCount(), laserPoints.size());
    const tpk::mt::Matrix& frame = plate->GetWorld();
    const Vector centre = plate->GetPosition();
    for (size_t m = 0; m < laserPoints.size(); ++m) {
        const Vector d = tpk::mt::Vec3Sub(plate->Battery(m)->GetPosition(), centre);
        // Points sit at 90 degrees plus 120 for each index: 90, 210 and 330. Point 0 is therefore
        // 0 along the panel's first axis and 55 along its third. The offsets are taken along the
        // panel's own axes because it may be turned.
        const float a = 1.5707964f + 2.0943952f * static_cast<float>(laserPoints[m]);
        EXPECT_NEAR(tpk::mt::Vec3Dot(d, frame.GetRow(0)), 55.0f * std::cos(a), 0.05f) << m;
        EXPECT_NEAR(tpk::mt::Vec3Dot(d, frame.GetRow(2)), 55.0f * std::sin(a), 0.05f) << m;
    }
}

TEST_F(UfoMother401BatteryTest, DockedBatteriesStaySilentUntilArmedAndStopWhenThePanelDies) {
    const TpoNode parts = TpoNode::Array({Row(kLaser, 1.0f)});
    UfoMother401_Panel01* plate = MakePlate(&parts, 0.0f, 200.0f);
    ASSERT_NE(plate, nullptr);
    m_mother->SetTeam(1, true);
    ASSERT_NE(MakeTarget(0.0f), nullptr);
    // Long enough for the batteries to find the ant, and far past the laser's longest interval of
    // 120 steps, so a shot would have shown if the unarmed state did not hold it back.
    Frames(400);
    ASSERT_TRUE(plate->docked);
    int32_t countdowns[3];
    for (size_t i = 0; i < 3; ++i) {
        Battery* battery = plate->Battery(i);
        EXPECT_EQ(battery->fireEnabled, 0) << "the mothership's armed flag is 0";
        EXPECT_EQ(battery->bulletsFired, 0);
        ASSERT_NE(battery->GetLiveTarget(), nullptr) << "it has found the ant";
        // Remembered for the check after the next 100 frames: a disabled battery may aim, but its
        // countdown must stand still.
        countdowns[i] = battery->fireCountdown;
    }
    Frames(100);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(plate->Battery(i)->fireCountdown, countdowns[i]) << "disabled: no count";

    EXPECT_TRUE(Action(2));
    Frames(1);
    EXPECT_EQ(plate->Battery(0)->fireEnabled, 1) << "armed on the next step";
    // The first countdown is below 120 steps, the firing action gets 90 more, and 5 are to spare.
    ASSERT_TRUE(StepUntil([&] { return plate->Battery(0)->bulletsFired > 0; }, 120 + 90 + 5)) << "fired";
    Battery* battery = plate->Battery(0);
    EXPECT_EQ(battery->BulletRecord().m_team, 1);
    EXPECT_GE(battery->SoundCount(Battery::kSoundShot), 1) << "the laser's report";

    DamageInfo kill = walkertest::HitOnBody(plate->Ragdoll(), u"weakpoint", 1e9f);
    plate->DeliverMessage(DamageInfo::kMessage, &kill);
    Frames(1);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(plate->Battery(i)->fireEnabled, 0) << "the panel died";
    const int32_t fired = plate->Battery(1)->bulletsFired;
    const int32_t left = plate->Battery(1)->fireCountdown;
    Frames(60);
    // A battery already in its firing action when the panel died may finish that shot, hence at
    // most one more bullet. Only an idle one must show a frozen countdown.
    if (plate->Battery(1)->CurrentActionIndex() == Shot::kActionIdle) {
        EXPECT_EQ(plate->Battery(1)->fireCountdown, left);
        EXPECT_LE(plate->Battery(1)->bulletsFired, fired + 1);
    }
}

// ---- Kinds ----

TEST_F(UfoMother401BatteryTest, KindsAtStrengthTenFollowTheTable) {
    // Attack factor 2 times player factor 1.5 gives the 3 in ap, by which each kind's base damage
    // is multiplied. Both are set before the batteries are made, because the checks read the
    // bullet values without running a frame.
    m_data.factors.attack = 2.0f;
    m_data.players = 1.5f;
    const float ap = 3.0f;
    auto* laser = MakeBattery<UfoMother401_GunBattery_SmallLaser>(kLaser);
    auto* sniper = MakeBattery<UfoMother401_GunBattery_Sniper>(u"app:/object/UfoMother401GunBattery_Sniper.tpo");
    auto* plasma = MakeBattery<UfoMother401_GunBattery_PlasmaCannon>(u"app:/object/UfoMother401GunBattery_PlasmaCannon.tpo");
    auto* rapid = MakeBattery<Rapid>(u"app:/object/UfoMother401GunBattery_RapidCannon.tpo");
    ASSERT_TRUE(laser && sniper && plasma && rapid);
    // This local type hides the helper function Row inside this test. Its members are in the order
    // the table below fills them, so the two must change together.
    struct Row {
        Battery* battery;
        float range, speed, size, blast, damage, push, cone;
        int32_t alive, intervalMin, intervalMax;
        uint64_t actions;
    };
    // Damage is the base value times ap: 15 for the laser, 1.5 for the sniper, 60 for the plasma
    // cannon and 0.75 for the rapid cannon. Intervals are in steps, 60 to the second, so the rapid
    // cannon waits 90 to 126 s. It has a fifth action because its shot is split into charge and
    // burst.
    const Row rows[] = {
        {laser, 700.0f, 30.0f, 1.0f, 0.0f, 5.0f * ap, 0.05f, 0.23f, 60, 60, 120, 4},
        {sniper, 500.0f, 5.5f, 3.8f, 0.0f, 0.5f * ap, 0.05f, 0.01f, 180, 300, 420, 4},
        {plasma, 500.0f, 0.55f, 6.0f, 9.55f, 20.0f * ap, 1.0f, 0.1f, 600, 900, 1260, 4},
        {rapid, 500.0f, 40.0f, 2.0f, 0.0f, 0.25f * ap, 0.005f, 0.16f, 15, 5400, 7560, 5},
    };
    for (const Row& row : rows) {
        const BulletBase::InitParam& b = row.battery->BulletRecord();
        SCOPED_TRACE(row.intervalMin);
        EXPECT_FLOAT_EQ(row.battery->range, row.range);
        EXPECT_FLOAT_EQ(b.m_speed, row.speed);
        EXPECT_FLOAT_EQ(b.m_size, row.size);
        EXPECT_FLOAT_EQ(b.m_explosion, row.blast);
        EXPECT_FLOAT_EQ(b.m_damage, row.damage);
        EXPECT_FLOAT_EQ(b.m_hit_impulse_adjust, row.push);
        EXPECT_NEAR(row.battery->aimCone, row.cone, 1e-6f);
        EXPECT_EQ(b.m_alive_time, row.alive);
        EXPECT_EQ(row.battery->intervalMin, row.intervalMin);
        EXPECT_EQ(row.battery->intervalMax, row.intervalMax);
        EXPECT_GE(row.battery->fireCountdown, 0);
        // The minimum interval does not apply to this first wait, so it may be shorter than
        // intervalMin, down to 0.
        EXPECT_LT(row.battery->fireCountdown, row.intervalMax) << "the first countdown is rand(maximum)";
        EXPECT_EQ(row.battery->ActionCount(), row.actions);
        EXPECT_NE(row.battery->BulletFactory(), nullptr) << "the sample's bullet class exists";
    }
    EXPECT_FLOAT_EQ(rapid->trackingRate, 0.0004f);
    EXPECT_FLOAT_EQ(rapid->BulletRecord().m_damage_param, 0.95f);
    EXPECT_FLOAT_EQ(laser->BulletRecord().m_damage_param, 0.5f);
    EXPECT_FLOAT_EQ(sniper->BulletRecord().m_color.z, 1.2f);
    EXPECT_EQ(laser->CurrentActionIndex(), Shot::kActionIdle);
    EXPECT_EQ(rapid->CurrentActionIndex(), Rapid::kActionIdle);
    // Strength 20 doubles the laser's damage and narrows its cone.
    laser->SetStrength(20.0f);
    EXPECT_FLOAT_EQ(laser->BulletRecord().m_damage, 10.0f * ap);
    EXPECT_NEAR(laser->aimCone, 0.21f, 1e-6f);
    // Strength 0 counts as 0.1: nothing divides by nothing, the battery lives.
    laser->SetStrength(0.0f);
    // 0.1 / 10 gives k = 0.01, so the damage is 0.01 x 5 x 3 = 0.15.
    EXPECT_FLOAT_EQ(laser->BulletRecord().m_damage, 0.01f * 5.0f * ap);
    EXPECT_GT(laser->durability, 0.0f);
}

// Every kind's bullets read their custom parameters from the battery's file
// (the shots of files without them hit with no effect or flash).
TEST_F(UfoMother401BatteryTest, EachKindsBulletFindsTheCustomParametersItsClassReads) {
    const char16_t* const kinds[] = {kLaser, u"app:/object/UfoMother401GunBattery_Sniper.tpo",
                                     u"app:/object/UfoMother401GunBattery_PlasmaCannon.tpo",
                                     u"app:/object/UfoMother401GunBattery_RapidCannon.tpo"};
    float y = 100.0f;
    for (const char16_t* kind : kinds) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(kind)));
        Battery* battery = MakeBattery(kind, y);
        // Raised before the shot is placed, so the bullet starts 50 above its battery: for the
        // first kind, the battery at 100 and the bullet at 150.
        y += 50.0f;
        ASSERT_NE(battery, nullptr);
        ASSERT_NE(battery->BulletFactory(), nullptr);
        EXPECT_NE(battery->BulletRecord().m_custom_parameter, nullptr);
        // Capturing starts before the bullet is made, so a complaint about its parameters is
        // caught both on creation and in the two frames after it.
        testsupport::TraceCapture trace;
        BulletBase::InitParam record = battery->BulletRecord();
        tpk::mt::Matrix shot = tpk::mt::kIdentityMatrix;
        shot.SetRow(3, {0.0f, y, 0.0f, 1.0f});
        ASSERT_NE(m_system->CreateSceneObject(&shot, battery->BulletFactory(), record), nullptr);
        Frames(2);
        EXPECT_FALSE(trace.Contains("custom parameter")) << testing::PrintToString(trace.Lines());
    }
}

TEST_F(UfoMother401BatteryTest, AMissingBulletClassMakesNoBullets) {
    // The laser's usual parameters with a bullet class name that does not exist, so the factory
    // lookup is the one thing that differs.
    Write("OBJECT/NOBULLET.TPO", sampledata::UfoMother401GunBatteryParameters(sampledata::kGunBatterySmallLaser, u"NoSuchBullet"));
    auto* laser = MakeBattery<UfoMother401_GunBattery_SmallLaser>(u"app:/object/nobullet.tpo", 100.0f);
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->BulletFactory(), nullptr);
    laser->SetTeam(1, true);
    // There is no panel here to pass on an armed flag, so the battery is enabled by hand.
    laser->fireEnabled = 1;
    Frames(1);
    // Counted after a frame has run and before the firing action begins, so a bullet would be the
    // only addition.
    const size_t before = m_system->LiveObjects().size();
    laser->ChangeAction(Shot::kActionFire);
    // Covers the whole firing action, about 90 steps, with a few to spare, so the battery is back
    // in idle.
    Frames(95);
    EXPECT_EQ(laser->bulletsFired, 1) << "the shot is taken";
    EXPECT_EQ(laser->CurrentActionIndex(), Shot::kActionIdle);
    EXPECT_EQ(m_system->LiveObjects().size(), before) << "but makes nothing";
}

TEST_F(UfoMother401BatteryTest, TheRapidCannonChargesFiveSecondsAndBurstsEverySecondStepForThirtySeconds) {
    auto* rapid = MakeBattery<Rapid>(u"app:/object/UfoMother401GunBattery_RapidCannon.tpo", 200.0f);
    ASSERT_NE(rapid, nullptr);
    rapid->SetTeam(1, true);
    rapid->ChangeAction(Rapid::kActionCharge);
    EXPECT_TRUE(rapid->IsGlowing());
    // One step short of 5 s at 60 steps to the second. The change must then come within the next
    // three frames.
    Frames(299);
    EXPECT_EQ(rapid->CurrentActionIndex(), Rapid::kActionCharge);
    ASSERT_TRUE(StepUntil([&] { return rapid->CurrentActionIndex() == Rapid::kActionBurst; }, 3)) << "after 5 s";
    EXPECT_FALSE(rapid->IsGlowing());
    const Vector before = rapid->burstDirection;
    int32_t steps = 0;
    int32_t evenMiss = 0;
    const Vector down{0.0f, -1.0f, 0.0f, 0.0f};
    // Rounding can push the dot product of two unit vectors just above 1, where acos gives NaN.
    // The minimum prevents that.
    auto angle = [&](const Vector& d) { return std::acos(std::min(1.0f, tpk::mt::Vec3Dot(d, down))); };
    EXPECT_LE(angle(before), 0.16f + 1e-4f) << "within the cone about straight down";
    int32_t marked = 0, even = 0;
    // The step limit ends the loop if the burst never does; the checks after it then fail.
    while (rapid->CurrentActionIndex() == Rapid::kActionBurst && steps < 2000) {
        // Read before the frame, so n is the number of the step that Frames(1) is about to run.
        // Which shots and sounds are due depends on it.
        const int32_t n = rapid->ActionSteps();
        const int32_t fired = rapid->bulletsFired;
        const int32_t sounded = rapid->soundedBullets;
        const float was = angle(rapid->burstDirection);
        Frames(1);
        ++steps;
        if ((rapid->bulletsFired - fired) != (n % 2 == 0 ? 1 : 0)) ++evenMiss;
        // Bullets leave on each second step and one in eight carries the sound, which makes one
        // sound in 16 steps.
        EXPECT_EQ(rapid->soundedBullets - sounded, n % 16 == 0 ? 1 : 0) << n;
        marked += n % 16 == 0 ? 1 : 0;
        even += n % 2 == 0 ? 1 : 0;
        // Without a target it turns toward straight down by the tracking rate at most.
        EXPECT_GE(angle(rapid->burstDirection), was - 0.0004f - 1e-3f) << n;
    }
    EXPECT_EQ(evenMiss, 0) << "a bullet on every even step, none on odd ones";
    EXPECT_NEAR(steps, 1800, 1) << "30 s";
    EXPECT_EQ(rapid->bulletsFired, even);
    EXPECT_NEAR(rapid->bulletsFired, 900, 1);
    EXPECT_EQ(rapid->soundedBullets, marked) << "one in eight carries the sound";
    EXPECT_NEAR(marked, 112, 1) << "steps 16, 32, ... 1792";
    EXPECT_EQ(rapid->CurrentActionIndex(), Rapid::kActionIdle);
    // At 0.0004 a step, even the widest start of 0.16 is turned back in about 400 of the 1800
    // steps.
    EXPECT_LT(angle(rapid->burstDirection), 1e-3f) << "straight down by the end";
}

TEST_F(UfoMother401BatteryTest, ADestroyedBatteryBurnsFallsAndExplodesSixtyStepsBeforeItGoes) {
    auto* laser = MakeBattery<UfoMother401_GunBattery_SmallLaser>(kLaser, 300.0f);
    ASSERT_NE(laser, nullptr);
    // Both durations are drawn per battery, 120 to 239 steps of burning and 180 to 299 of falling,
    // so the frame counts below are derived from the drawn values.
    EXPECT_GE(laser->burnDuration, 120);
    EXPECT_LT(laser->burnDuration, 240);
    EXPECT_GE(laser->fallDuration, 180);
    EXPECT_LT(laser->fallDuration, 300);
    DamageInfo hit = nesttest::NestTest::Damage(1.0f);
    laser->DeliverMessage(DamageInfo::kMessage, &hit);
    EXPECT_EQ(laser->SoundCount(Battery::kSoundHit), 1);
    DamageInfo kill = nesttest::NestTest::Damage(1e9f);
    laser->DeliverMessage(DamageInfo::kMessage, &kill);
    // The second killing hit arrives when the battery is already destroyed. It must not restart
    // the action or play the sound again.
    laser->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_EQ(laser->CurrentActionIndex(), Battery::kActionDestroyed);
    EXPECT_EQ(laser->SoundCount(Battery::kSoundDestroyed), 1) << "latched";
    const int32_t burn = laser->burnDuration, fall = laser->fallDuration;
    const float y = laser->GetPosition().y;
    // The action changes only when its step count is greater than the duration. With a burn of 150
    // it still burns after 151 frames and falls on the 152nd.
    Frames(burn + 1);
    EXPECT_EQ(laser->CurrentActionIndex(), Battery::kActionDestroyed);
    Frames(1);
    ASSERT_EQ(laser->CurrentActionIndex(), Battery::kActionFalling) << "once the steps exceed the burn";
    EXPECT_EQ(laser->detached, 1);
    EXPECT_NEAR(laser->GetPosition().y, y, 0.01f) << "it burned in place";
    // Tries to lift it to 900, as a carrier placing its mount would. A detached battery must keep
    // to its own fall.
    laser->SetPlacement(animtest::Translation(0.0f, 900.0f, 0.0f));
    EXPECT_LT(laser->GetPosition().y, y + 1.0f) << "detached: placement ignored";
    const auto weak = tpk::ut::WeakPtr<xgs::game::SceneObject>(laser->LockSelf());
    // With a fall of 200 there is no blast after 139 frames, the blast comes on the 140th, the
    // battery still exists after 200 and is gone after 202.
    Frames(fall - 60 - 1);
    EXPECT_EQ(laser->blasts, 0);
    Frames(1);
    EXPECT_EQ(laser->blasts, 1) << "at fall duration - 60";
    EXPECT_EQ(laser->SoundCount(Battery::kSoundExplosion), 1);
    EXPECT_LT(laser->GetPosition().y, y - 10.0f) << "it fell";
    Frames(60);
    EXPECT_TRUE(weak.Lock()) << "still there at the fall duration";
    Frames(2);
    EXPECT_FALSE(weak.Lock()) << "removed once the steps exceed it";
}

// ---- Events ----

TEST_F(UfoMother401BatteryTest, TheFireEventCarriesTheCountdownAndACopyTakesItAndFires) {
    m_data.online = true;
    auto* owner = MakeBattery<UfoMother401_GunBattery_SmallLaser>(kLaser, 100.0f);
    auto* copy = MakeBattery<UfoMother401_GunBattery_SmallLaser>(kLaser, 100.0f);
    ASSERT_TRUE(owner && copy);
    // Marks the second battery as the local image of one owned elsewhere: it takes events but
    // sends none of its own.
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // 85 is the laser's minimum interval 60 plus 25, and the event carries only the 25. The
    // receiver adds its own minimum back.
    owner->fireCountdown = 85;
    owner->ChangeAction(Shot::kActionFire);
    ASSERT_EQ(m_link.events.size(), 1u);
    tpk::SerialStream sent(m_link.events[0].second.data(), m_link.events[0].second.size());
    // A second stream over the same bytes, because reading moves the position. The one passed to
    // the copy must still be at its start.
    tpk::SerialStream peek(m_link.events[0].second.data(), m_link.events[0].second.size());
    EXPECT_EQ(peek.ReadInt(), 8) << "ActionFire (3) + 5";
    EXPECT_EQ(peek.ReadInt(), 25) << "the countdown past the minimum 60";
    copy->ReceiveEvent(sent);
    EXPECT_EQ(copy->fireCountdown, 85);
    EXPECT_EQ(copy->CurrentActionIndex(), Shot::kActionFire);
    EXPECT_TRUE(copy->IsGlowing());
    copy->ChangeAction(Shot::kActionIdle);
    // Emptied after the return to idle, so the check that follows concerns the fire action alone.
    m_link.events.clear();
    copy->ChangeAction(Shot::kActionFire);
    EXPECT_TRUE(m_link.events.empty()) << "a copy sends nothing";

    // A copy given head 8 with 17 counts from 77 and fires.
    tpk::SerialStream eight = Event(8, {17});
    // Back to idle first, so that finding it in the fire action afterwards can only be the event's
    // doing.
    copy->ChangeAction(Shot::kActionIdle);
    copy->ReceiveEvent(eight);
    // 17 on top of the minimum 60.
    EXPECT_EQ(copy->fireCountdown, 77);
    EXPECT_EQ(copy->CurrentActionIndex(), Shot::kActionFire);
}

TEST_F(UfoMother401BatteryTest, HeadsBelowFiveOrPastTheTableAndEventsForTheDeadAreDropped) {
    auto* laser = MakeBattery<UfoMother401_GunBattery_SmallLaser>(kLaser, 100.0f);
    auto* rapid = MakeBattery<Rapid>(u"app:/object/UfoMother401GunBattery_RapidCannon.tpo", 100.0f);
    ASSERT_TRUE(laser && rapid);
    struct Case {
        Battery* battery;
        int8_t head;
        uint8_t action;  // the action afterwards
        int32_t dropped;
    };
    // A head is valid from 5 up to 4 plus the number of actions: 5 to 8 for the laser with four, 5
    // to 9 for the rapid cannon with five. So 9 is dropped by one and starts the burst in the
    // other. Head 5 is action 0, destroyed; it comes last because it ends the laser for further
    // cases.
    const Case cases[] = {
        {laser, 4, Shot::kActionIdle, 1},  {laser, 0, Shot::kActionIdle, 1},   {laser, 9, Shot::kActionIdle, 1},
        {laser, 127, Shot::kActionIdle, 1}, {rapid, 10, Rapid::kActionIdle, 1}, {rapid, 9, Rapid::kActionBurst, 0},
        {laser, 5, Battery::kActionDestroyed, 0},
    };
    for (const Case& c : cases) {
        // The counter keeps growing over the cases that share a battery, so only the difference is
        // compared.
        const int32_t before = c.battery->eventsDropped;
        tpk::SerialStream stream = Event(c.head, {3});
        c.battery->ReceiveEvent(stream);
        EXPECT_EQ(c.battery->CurrentActionIndex(), c.action) << static_cast<int32_t>(c.head);
        EXPECT_EQ(c.battery->eventsDropped - before, c.dropped) << static_cast<int32_t>(c.head);
    }
    // Dead, it ignores action events.
    DamageInfo kill = nesttest::NestTest::Damage(1e9f);
    // The rapid cannon is still in the burst its last accepted event started, so the kill must
    // also break off a running action.
    rapid->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_EQ(rapid->CurrentActionIndex(), Battery::kActionDestroyed);
    // Head 7 is within the rapid cannon's valid range, so only its being dead can explain why the
    // action stays.
    tpk::SerialStream idle = Event(7, {});
    rapid->ReceiveEvent(idle);
    EXPECT_EQ(rapid->CurrentActionIndex(), Battery::kActionDestroyed);
}

}  // namespace ufo_mother401_battery_test
