// The players' soldiers made from the game data's equipment: durability from
// the armour, weapons from the weapon table, the online player's record and
// the ids a peer may send.
#include "tests/game/soldiers/SoldierRig.h"

namespace soldier_players_test {

using datakit::TpoNode;
using soldierrig::ShootKeys;
using soldierrig::SoldierScene;
using soldierrig::TestSoldier;

// Fixture that puts two weapon files, one soldier file and the data rows pointing at them in place
// before each test. Tests then alter single fields of m_data and create a soldier from it, so the
// values set here are the baseline for their expected numbers.
class SoldierPlayersTest : public SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the writes below would run on a half-built scene.
        if (HasFatalFailure()) return;
        WriteWeapon("rifle.tpo", ShootKeys());
        WriteWeapon("second.tpo", ShootKeys());
        // One set on the weapon layer listing the four class slots.
        Write("PLAYER.TPO", SoldierParams({Set({0, 1, 2, 3})}, {}, true, false).Write(datakit::Endian::Little));
        // Equipment refers to weapons by index into this list, so with two entries only 0 and 1
        // are valid.
        m_data.weapons = {u"app:/rifle.tpo", u"app:/second.tpo"};
        GameDataLink::SoldierRow row;
        // The file was written as PLAYER.TPO; the tests rely on this lower-case path still finding
        // it.
        row.file = u"app:/player.tpo";
        row.baseDurability = 100.0f;
        row.durabilityPerArmour = 2.5f;
        row.weaponSlots = {0, 1};
        m_data.rows[0] = row;
        GameDataLink::Equipment& eq = m_data.local[0];
        eq.soldierClass = 0;
        eq.weapons[0][0] = 0;
        eq.weapons[0][1] = 1;
        eq.armour[0] = 40.0f;
    }
};

TEST_F(SoldierPlayersTest, LocalPlayerSoldierTakesArmourAndWeapons) {
    auto* soldier = dynamic_cast<TestSoldier*>(CreatePlayerSoldier(0, tpk::mt::kIdentityMatrix));
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetPlayerIndex(), 0);
    // durability = armour x per point + base
    EXPECT_FLOAT_EQ(soldier->maxDurability, 40.0f * 2.5f + 100.0f);
    EXPECT_FLOAT_EQ(soldier->durability, soldier->maxDurability);
    ASSERT_EQ(soldier->GetWeapons().size(), 2u);
    // The weapon in the first slot starts as the current one.
    EXPECT_EQ(soldier->GetWeaponSets()[0].current, soldier->GetWeapons()[0]);
    for (WeaponBase* w : soldier->GetWeapons()) EXPECT_EQ(w->bulletRecord.m_player_weapon, 1);
}

TEST_F(SoldierPlayersTest, NonSoldierObjectIsReturnedAsMade) {
    datakit::TpoWriter plain = humanrig::HumanScene::HumanParams(u"app:/soldier.cas", {}, u"PlainHuman");
    Write("PLAIN.TPO", plain.Write(datakit::Endian::Little));
    // Only the file changes; the row keeps its armour figures, yet the object below must still
    // have the default durability, as it is not a soldier.
    m_data.rows[0].file = u"app:/plain.tpo";
    xgs::game::SceneObject* made = CreatePlayerSoldier(0, tpk::mt::kIdentityMatrix);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dynamic_cast<SoldierBase*>(made), nullptr);
    EXPECT_FLOAT_EQ(static_cast<GameObjectBase*>(static_cast<HumanBase*>(static_cast<soldierrig::PlainHuman*>(made)))
                        ->durability,
                    GameObjectBase::kDefaultDurability);
    // No file of this name was written, so creation must give null.
    m_data.rows[0].file = u"app:/nothing.tpo";
    EXPECT_EQ(CreatePlayerSoldier(0, tpk::mt::kIdentityMatrix), nullptr);
}

TEST_F(SoldierPlayersTest, OnlinePlayerEquipmentIsCheckedAndTheRecordKept) {
    m_data.online = true;
    struct Case {
        const char* name;
        int32_t first;
        int32_t second;
        bool made;
        size_t weapons;
    };
    // A negative first weapon refuses the whole soldier, while any other bad index just drops that
    // weapon. With a table of two, {5, 1} still gives a soldier carrying one weapon.
    const Case kCases[] = {
        {"both", 0, 1, true, 2},
        {"first below 0", -1, 1, false, 0},
        {"second below 0", 0, -1, true, 1},
        {"second past the table", 0, 9, true, 1},
        {"first past the table", 5, 1, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The index must equal the record's slot set below, as that is how the equipment is found.
        GameDataLink::Equipment& eq = m_data.remote[2];
        eq.soldierClass = 0;
        eq.weapons[0][0] = c.first;
        eq.weapons[0][1] = c.second;
        eq.armour[0] = 4.0f;
        auto record = tpk::ut::MakeShared<OnlinePlayerRecord>();
        record->slot = 2;
        record->name = u"Guest";
        testsupport::TraceCapture trace;
        auto* soldier = dynamic_cast<TestSoldier*>(CreateOnlinePlayerObject(record, tpk::mt::kIdentityMatrix));
        // Checked before the null test, so the refused case must leave this trace too.
        EXPECT_TRUE(trace.Contains("CreateOnlinePlayerObject(Guest)(2) ::"));
        ASSERT_EQ(soldier != nullptr, c.made);
        if (!soldier) continue;
        EXPECT_EQ(soldier->GetWeapons().size(), c.weapons);
        // 4 x 2.5 + 100 = 110, whichever weapons were dropped.
        EXPECT_FLOAT_EQ(soldier->maxDurability, 110.0f);
        EXPECT_TRUE(soldier->IsPlayer());
        EXPECT_EQ(soldier->GetOnlinePlayer().Get(), record.Get());
        // Removes this case's soldier and steps the scene once before the next case reuses the
        // same slot.
        soldier->Remove();
        Steps(1);
    }
}

// An online player's soldier removes itself once its record reports the player gone.
TEST_F(SoldierPlayersTest, OnlineSoldierRemovesItselfWhenThePlayerLeaves) {
    m_data.online = true;
    m_data.remote[1] = m_data.local[0];
    auto record = tpk::ut::MakeShared<OnlinePlayerRecord>();
    record->slot = 1;
    // The record counts as present before the test has set either of its flags.
    EXPECT_TRUE(IsOnlinePlayerPresent(record));
    auto* soldier = dynamic_cast<TestSoldier*>(CreateOnlinePlayerObject(record, tpk::mt::kIdentityMatrix));
    ASSERT_NE(soldier, nullptr);
    // The raw pointer can't be used once the soldier is gone, so its lifetime is watched through a
    // weak one.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> watch(soldier->LockSelf());
    {
        // The guard's scope ends before the scene is stepped, so the lock isn't held while the
        // soldier updates.
        std::lock_guard<std::recursive_mutex> guard(record->lock);
        record->initialised = true;
        record->present = true;
    }
    Steps(2);
    // Shows that stepping alone doesn't remove the soldier, so the removal below comes from the
    // cleared flag.
    EXPECT_TRUE(watch.Lock());
    {
        std::lock_guard<std::recursive_mutex> guard(record->lock);
        record->present = false;
    }
    EXPECT_FALSE(IsOnlinePlayerPresent(record));
    Steps(3);
    EXPECT_FALSE(watch.Lock());
}

}  // namespace soldier_players_test
