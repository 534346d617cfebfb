// The soldier base: construction from kit-made files, the weapon sets and
// switching, the action lock and the weapon messages, and the per-step
// weapon handling, through the real scene, weapons and bullets.
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/soldiers/SoldierRig.h"

namespace soldier_base_test {

using soldierrig::SoldierScene;
using soldierrig::ShootKeys;
using soldierrig::TestSoldier;
using tpk::mt::Vector;

class SoldierBaseTest : public SoldierScene {};

// Done when: a kit-made soldier carries a Weapon_BasicShoot and a second
// weapon, switches with the next button through put-away and draw, and
// fires recorded bullets while byte 1 is held.
TEST_F(SoldierBaseTest, SwitchesThroughPutAwayAndDrawAndFiresWhileTriggerHeld) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    ASSERT_EQ(soldier->GetWeapons().size(), 2u);
    auto& set = soldier->GetWeaponSets()[0];
    WeaponBase* first = soldier->GetWeapons()[0];
    WeaponBase* second = soldier->GetWeapons()[1];
    ASSERT_NE(dynamic_cast<Weapon_BasicShoot*>(first), nullptr);
    EXPECT_EQ(set.current, first);
    EXPECT_TRUE(first->selected);
    EXPECT_FALSE(second->selected);
    EXPECT_EQ(soldier->GetPlayerIndex(), -1);

    PressStep(kNextAction);
    EXPECT_EQ(NamedSounds(SoldierBase::kSwitchSound), 1u);
    EXPECT_EQ(set.current, second);
    EXPECT_EQ(set.previous, first);
    EXPECT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::PutAway));
    const auto* layer = soldier->Model().Controller().GetLayer(set.layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->animation, first->changeDownAnimation);
    int steps = 0;
    while (set.agent.IsRunning(&SoldierBase::WeaponSet::PutAway) && steps < 30) Steps(1), ++steps;
    ASSERT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::Draw));
    EXPECT_EQ(soldier->Model().Controller().GetLayer(set.layer)->animation, second->changeUpAnimation);
    while (set.agent.IsRunning(&SoldierBase::WeaponSet::Draw) && steps < 60) Steps(1), ++steps;
    ASSERT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::Ready));

    // The drawn weapon starts no burst until the switch's fire block has
    // run out, then fires every FireInterval (10) steps while held.
    Hold(kTriggerAction, true);
    int sincePress = steps + 1;
    while (Bullets() == 0 && sincePress < 80) Steps(1), ++sincePress;
    EXPECT_GE(sincePress, SoldierBase::kSwitchFireBlock);
    Steps(25);
    Hold(kTriggerAction, false);
    EXPECT_EQ(Bullets(), 3u);
    EXPECT_EQ(second->ammo, 7);
    EXPECT_EQ(first->ammo, 10);
    Steps(15);
    EXPECT_EQ(Bullets(), 3u);
}

TEST_F(SoldierBaseTest, ConfigKeysAndAbsentKeysGiveTheirDefaults) {
    datakit::TpoWriter writer = SoldierParams({}, {}, false, false);
    writer.Add(SoldierBase::kKeyConfig, datakit::TpoNode::Array({datakit::TpoNode::Int(1), datakit::TpoNode::Int(1),
                                                                   datakit::TpoNode::Float(12.5f)}));
    TestSoldier* configured = MakeSoldier(writer, "config.tpo");
    ASSERT_NE(configured, nullptr);
    EXPECT_TRUE(configured->followerGauge);
    EXPECT_TRUE(configured->HasSquadHeal());
    EXPECT_FLOAT_EQ(configured->getUpMotionLimit, 12.5f);
    TestSoldier* plain = MakeSoldier(SoldierParams({}, {}, false, false), "plain.tpo");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->followerGauge);
    EXPECT_FALSE(plain->HasSquadHeal());
    EXPECT_FLOAT_EQ(plain->getUpMotionLimit, 50.0f);
    EXPECT_TRUE(plain->GetWeaponSets().empty());
    EXPECT_EQ(plain->GetGripVariable(), 0 + plain->Model().Controller().FindVariable(SoldierBase::kGripVariable));
}

// No sets and no weapons: next and previous only play the switch sound,
// 0x2004 answers true and the grip callback does nothing.
TEST_F(SoldierBaseTest, UnarmedSoldierOnlyPlaysTheSwitchSound) {
    TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    PressStep(kNextAction);
    PressStep(kPrevAction);
    EXPECT_EQ(NamedSounds(SoldierBase::kSwitchSound), 2u);
    EXPECT_TRUE(soldier->DeliverMessage(SoldierBase::kMsgWeaponsReady, nullptr));
    soldier->FollowWeaponGrip(0);
    EXPECT_EQ(soldier->GetWeapons().size(), 0u);
}

// A one-entry set still puts away and draws the same weapon, which stays in hand.
TEST_F(SoldierBaseTest, OneEntrySetPutsAwayAndDrawsTheSameWeapon) {
    WriteWeapon("rifle.tpo", ShootKeys());
    TestSoldier* soldier = MakeSoldier(SoldierParams({Set({0})}, {u"app:/rifle.tpo"}));
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    auto& set = soldier->GetWeaponSets()[0];
    WeaponBase* rifle = set.current;
    ASSERT_NE(rifle, nullptr);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        PressStep(kNextAction);
        EXPECT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::PutAway));
        EXPECT_EQ(set.current, rifle);
        EXPECT_EQ(set.previous, rifle);
        Steps(20);
        EXPECT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::Ready));
        EXPECT_TRUE(rifle->selected);
    }
}

// Next during a switch hides the weapon being put away at once and the
// current one becomes the one put away.
TEST_F(SoldierBaseTest, NextDuringSwitchHidesTheWeaponBeingPutAway) {
    WriteWeapon("third.tpo", ShootKeys());
    WriteWeapon("rifle.tpo", ShootKeys());
    WriteWeapon("second.tpo", ShootKeys());
    TestSoldier* soldier =
        MakeSoldier(SoldierParams({Set({0, 1, 2})}, {u"app:/rifle.tpo", u"app:/second.tpo", u"app:/third.tpo"}));
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    auto& set = soldier->GetWeaponSets()[0];
    const auto& w = soldier->GetWeapons();
    PressStep(kNextAction);
    ASSERT_EQ(set.previous, w[0]);
    PressStep(kNextAction);
    EXPECT_EQ(set.previous, w[1]);
    EXPECT_EQ(set.current, w[2]);
    EXPECT_FALSE(w[0]->selected);
    EXPECT_FALSE(w[1]->selected);
    EXPECT_TRUE(w[2]->selected);
}

// An index in two sets belongs, for its creation record, to the later set.
TEST_F(SoldierBaseTest, IndexListedByTwoSetsTakesTheLaterSetsLayer) {
    WriteWeapon("rifle.tpo", ShootKeys());
    WriteWeapon("second.tpo", ShootKeys());
    TestSoldier* soldier =
        MakeSoldier(SoldierParams({Set({0, 1}, u"main"), Set({1}, u"weapon")}, {u"app:/rifle.tpo", u"app:/second.tpo"}));
    ASSERT_NE(soldier, nullptr);
    const auto& w = soldier->GetWeapons();
    const auto& controller = soldier->Model().Controller();
    EXPECT_EQ(w[0]->GetOwnerWeaponLayer(), controller.FindLayer(u"main"));
    EXPECT_EQ(w[1]->GetOwnerWeaponLayer(), controller.FindLayer(u"weapon"));
}

// Pose 0x80 or any lock stops slot, next and previous.
TEST_F(SoldierBaseTest, PoseFlagOrLockBlocksSwitching) {
    struct Case {
        const char* name;
        uint32_t pose;
        int32_t lockLevel;
    };
    const Case kCases[] = {{"pose 0x80", 0x80, 0}, {"lock level 1", 0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* soldier = MakeArmed();
        ASSERT_NE(soldier, nullptr);
        Bind(soldier);
        auto& set = soldier->GetWeaponSets()[0];
        if (c.lockLevel) {
            ASSERT_TRUE(soldier->TakeActionLock(soldier->GetWeapons()[0], c.lockLevel));
        }
        for (int32_t action : {kNextAction, kPrevAction, 15}) {
            soldier->poseFlags |= c.pose;
            PressStep(action);
        }
        EXPECT_EQ(set.currentIndex, 0);
        EXPECT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::Ready));
        soldier->Remove();
        Steps(1);
    }
}

// The lock: pose 0x4 refuses; another owner needs a higher level and
// interrupts the holder; the holder may lower its own level.
TEST_F(SoldierBaseTest, ActionLockRules) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    WeaponBase* a = soldier->GetWeapons()[0];
    WeaponBase* b = soldier->GetWeapons()[1];
    WeaponBase::LockMessage take{a, 1};
    EXPECT_TRUE(soldier->DeliverMessage(SoldierBase::kMsgTakeLock, &take));
    WeaponBase::LockMessage equal{b, 1};
    EXPECT_FALSE(soldier->DeliverMessage(SoldierBase::kMsgCanTakeLock, &equal));
    EXPECT_FALSE(soldier->DeliverMessage(SoldierBase::kMsgTakeLock, &equal));
    a->ownerRequest = {1, 1, 0, 0, 1.0f, 3};
    WeaponBase::LockMessage higher{b, 2};
    EXPECT_TRUE(soldier->DeliverMessage(SoldierBase::kMsgCanTakeLock, &higher));
    EXPECT_EQ(soldier->GetLockOwner(), a);
    EXPECT_TRUE(soldier->DeliverMessage(SoldierBase::kMsgTakeLock, &higher));
    EXPECT_EQ(soldier->GetLockOwner(), b);
    EXPECT_EQ(a->ownerRequest.active, 0);
    EXPECT_EQ(a->ownerRequest.restart, 0);
    // The holder lowers its own level; the former holder cannot release it.
    EXPECT_TRUE(soldier->TakeActionLock(b, 1));
    EXPECT_EQ(soldier->GetLockLevel(), 1);
    EXPECT_FALSE(soldier->DeliverMessage(SoldierBase::kMsgReleaseLock, a));
    EXPECT_TRUE(soldier->DeliverMessage(SoldierBase::kMsgReleaseLock, b));
    EXPECT_EQ(soldier->GetLockLevel(), 0);
    EXPECT_EQ(soldier->GetLockOwner(), nullptr);
    soldier->poseFlags |= 0x4;
    EXPECT_FALSE(soldier->TakeActionLock(a, 5));
    EXPECT_FALSE(soldier->DeliverMessage(SoldierBase::kMsgCanTakeLock, &higher));
}

TEST_F(SoldierBaseTest, WeaponsReadyIsFalseWhileCapturedOrAWeaponIsBusy) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    EXPECT_TRUE(soldier->AreWeaponsReady());
    soldier->GetWeapons()[0]->readyFlag = 0;
    EXPECT_FALSE(soldier->AreWeaponsReady());
    soldier->GetWeapons()[0]->readyFlag = 1;
    for (int32_t capture : {1, 3}) {
        soldier->captureState = capture;
        EXPECT_FALSE(soldier->AreWeaponsReady());
    }
    soldier->captureState = 2;
    EXPECT_TRUE(soldier->AreWeaponsReady());
}

// A weapon file that makes no weapon keeps a null slot: the indices of the
// later weapons stay aligned and every walk skips it.
TEST_F(SoldierBaseTest, FileWithoutWeaponKeepsANullSlot) {
    testsupport::TraceCapture trace;
    WriteWeapon("rifle.tpo", ShootKeys());
    TestSoldier* soldier =
        MakeSoldier(SoldierParams({Set({0, 1, 7})}, {u"app:/missing.tpo", u"app:/rifle.tpo"}));
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    ASSERT_EQ(soldier->GetWeapons().size(), 2u);
    EXPECT_EQ(soldier->GetWeapons()[0], nullptr);
    EXPECT_NE(soldier->GetWeapons()[1], nullptr);
    EXPECT_TRUE(trace.Contains("SoldierBase::AddWeapon( no weapon made : app:/missing.tpo )"));
    auto& set = soldier->GetWeaponSets()[0];
    EXPECT_EQ(set.current, nullptr);
    // Through the null entry, the real one and the index past the list.
    for (int i = 0; i < 4; ++i) {
        PressStep(kNextAction);
        Steps(20);
    }
    EXPECT_EQ(set.currentIndex, 1);
    EXPECT_EQ(set.current, soldier->GetWeapons()[1]);
    soldier->CancelWeaponActions();
    soldier->MarkPlayerWeapons();
    EXPECT_EQ(soldier->GetWeapons()[1]->bulletRecord.m_player_weapon, 1);
}

// A set whose layer does not exist plays nothing but still switches.
TEST_F(SoldierBaseTest, SetWithoutLayerSkipsItsAnimationSteps) {
    testsupport::TraceCapture trace;
    WriteWeapon("rifle.tpo", ShootKeys());
    WriteWeapon("second.tpo", ShootKeys());
    TestSoldier* soldier = MakeSoldier(SoldierParams({Set({0, 1}, u"nolayer")}, {u"app:/rifle.tpo", u"app:/second.tpo"}));
    ASSERT_NE(soldier, nullptr);
    EXPECT_TRUE(trace.Contains("SoldierBase::InitializeWeapon( cas player not found. nolayer)"));
    Bind(soldier);
    auto& set = soldier->GetWeaponSets()[0];
    EXPECT_EQ(set.layer, -1);
    PressStep(kNextAction);
    Steps(3);
    EXPECT_TRUE(set.agent.IsRunning(&SoldierBase::WeaponSet::Ready));
    EXPECT_EQ(set.currentIndex, 1);
}

// Events of the base layer go to the set named by "weapon_set"; a name of no
// set drops the event.
TEST_F(SoldierBaseTest, BaseLayerEventNamingNoSetIsDropped) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    testsupport::TraceCapture trace;
    datakit::TpoWriter blob;
    blob.Add(u"name", datakit::TpoNode::String(u"unknown"));
    blob.Add(u"weapon_set", datakit::TpoNode::Int(5));
    std::vector<uint8_t> bytes = blob.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    WeaponBase* rifle = soldier->GetWeapons()[0];
    rifle->ownerRequest = {1, 0, 0, 0, 1.0f, 4};
    xgl::anm::EventInfo info{static_cast<uint32_t>(soldier->mainLayer), 4, 0};
    soldier->OnWeaponAnimationEvent(&document, &info);
    EXPECT_TRUE(trace.Contains("no weapon set 5"));
    EXPECT_FALSE(trace.Contains("unknown event"));
}

// Player colours: a mission soldier skips colour-slot entries and applies
// explicit ones; online a slot outside 0 and 1 is white.
TEST_F(SoldierBaseTest, ColoursBySourceAndPlayer) {
    using datakit::TpoNode;
    auto colours = [](TpoNode source) {
        return TpoNode::Array({TpoNode::Array({TpoNode::Array(
                                   {TpoNode::String(u"Body"), TpoNode::String(u"g_color")})}),
                               std::move(source)});
    };
    GameDataLink::Equipment& eq = m_data.local[0];
    eq.soldierClass = 1;
    eq.colours[1][1].entries[3] = {0.25f, 0.5f, 0.75f, 0.1f};
    eq.colours[1][1].selected = 3;
    m_data.remote[0] = eq;
    struct Case {
        const char* name;
        TpoNode source;
        int32_t player;
        bool online;
        int32_t applied;
        Vector colour;
    };
    const Case kCases[] = {
        {"explicit, mission", TpoNode::Array({TpoNode::Float(0.5f), TpoNode::Float(0.25f)}), -1, false, 1,
         {0.5f, 0.25f, 0.0f, 1.0f}},
        {"slot, mission", TpoNode::Int(1), -1, false, 0, {0, 0, 0, 1}},
        {"slot, player 0", TpoNode::Int(1), 0, false, 1, {0.25f, 0.5f, 0.75f, 1.0f}},
        {"online slot 1", TpoNode::Int(1), 0, true, 1, {0.25f, 0.5f, 0.75f, 1.0f}},
        {"online slot 2", TpoNode::Int(2), 0, true, 1, {1, 1, 1, 1}},
        {"online player 4", TpoNode::Int(0), 4, true, 1, {1, 1, 1, 1}},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_data.online = c.online;
        datakit::TpoWriter writer = SoldierParams({}, {}, false, false);
        writer.Add(SoldierBase::kKeyColor, TpoNode::Array({colours(c.source)}));
        const std::string file = "colour" + std::to_string(n++) + ".tpo";
        TestSoldier* soldier = MakeSoldier(writer, file);
        ASSERT_NE(soldier, nullptr);
        soldier->appliedColours = 0;
        soldier->lastAppliedColour = {0, 0, 0, 1};
        soldier->ApplySoldierColor(c.player);
        EXPECT_EQ(soldier->appliedColours, c.applied);
        EXPECT_FLOAT_EQ(soldier->lastAppliedColour.x, c.colour.x);
        EXPECT_FLOAT_EQ(soldier->lastAppliedColour.y, c.colour.y);
        EXPECT_FLOAT_EQ(soldier->lastAppliedColour.z, c.colour.z);
        EXPECT_FLOAT_EQ(soldier->lastAppliedColour.w, c.colour.w);
    }
}

// A bound player's soldier: "max_elevation" only grows, "elevation" follows.
TEST_F(SoldierBaseTest, ElevationAchievementsFollowTheHeight) {
    m_data.achievements[u"elevation"] = {1, 0, 0.0f};
    m_data.achievements[u"max_elevation"] = {1, 0, 0.0f};
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    world.SetRow(3, {0.0f, 5.0f, 0.0f, 1.0f});
    soldier->SetWorld(world);
    soldier->Update(xgs::game::UpdateContext{});
    const float high = m_data.achievements[u"max_elevation"].floatValue;
    EXPECT_FLOAT_EQ(m_data.achievements[u"elevation"].floatValue, soldier->GetPosition().y);
    world.SetRow(3, {0.0f, 1.0f, 0.0f, 1.0f});
    soldier->SetWorld(world);
    soldier->Update(xgs::game::UpdateContext{});
    EXPECT_FLOAT_EQ(m_data.achievements[u"max_elevation"].floatValue, high);
    EXPECT_FLOAT_EQ(m_data.achievements[u"elevation"].floatValue, soldier->GetPosition().y);
    EXPECT_LT(m_data.achievements[u"elevation"].floatValue, high);
    EXPECT_GE(m_data.checks, 4);
}

// The factory table binds the shooting kinds; soldiers count as humans.
TEST_F(SoldierBaseTest, FactoryTableMakesTheShootingKinds) {
    const SceneObjectFactoryRow* rows = SceneObjectFactoryTable();
    for (size_t row : {5u, 12u, 16u}) {
        SCOPED_TRACE(row);
        ASSERT_NE(rows[row].make, nullptr);
        auto factory = rows[row].make(rows[row].name);
        ASSERT_TRUE(factory);
        EXPECT_EQ(std::u16string(factory->GetName()), std::u16string(rows[row].name));
    }
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    EXPECT_TRUE(IsHumanObject(*soldier));
}

}  // namespace soldier_base_test
