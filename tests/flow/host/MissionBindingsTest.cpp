// The mission sequence of the game-flow script over the sample game data:
// the pre-mission sequence (missing, already shown with the demo skip on,
// skipped by the skip input), the ending at the last mission only, and the
// booking of a cleared mission (items, clears, armour, durability, the next
// mission, the weapons taken along).
#include <gtest/gtest.h>

#include <string>

#include "FlowHostRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/MainScriptBindings.h"
#include "script/host/ScriptEngine.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "tools/datakit/bvm/BvmAssembler.h"

namespace {

using flowrig::Logged;
using Items = std::vector<DropItemManager::AcquiredItem>;

// The sample's first mission folder as the test file system names it.
constexpr const char* kBeforeFile = "MISSION/S01/BEFORE.BVM";

class MissionBindingsTest : public flowrig::FlowHostTest {
protected:
    void SetUp() override {
        flowrig::FlowHostTest::SetUp();
        // A failed ASSERT_TRUE leaves only the lambda, not SetUp, so the writing goes on with the
        // next file and the test is marked as failed.
        m_data = samplegamedata::Create([this](const std::string& path, const std::vector<uint8_t>& data) {
            ASSERT_TRUE(m_folder.dir.Write(path, data));
        });
        ASSERT_NE(m_data, nullptr);
        // With at least six missions the indexes 0, 3 and last are three different ones, and the
        // mission after the fourth, index 4, is not the last either. The ending and result tests
        // below rely on that.
        ASSERT_GE(m_data->GetMissionCount(), 6);
        ASSERT_NE(MissionMgr::CreateInstance(), nullptr);
    }
    void TearDown() override {
        flowrig::FlowHostTest::TearDown();
        GameDataMgr::DestroyInstance();
    }
    // A pre-mission sequence that runs for five seconds, then ends with 7.
    void WriteBefore() {
        const datakit::BvmAssembly before = datakit::AssembleBvm(
            ".function Main\n    NATIVE0 11\n    PUSHF 5.0\n    NATIVE0 72\n    PUSHI 7\n    NATIVE0 3\n    END\n");
        ASSERT_TRUE(before.Ok()) << before.error;
        ASSERT_TRUE(m_folder.dir.Write(kBeforeFile, before.image));
    }
    // One world step with the skip input given or not.
    void Step(bool skip) {
        // Scripts are resumed before the mission is stepped, so whatever the mission does in one
        // step reaches a waiting script in the next. The two calls are made directly because
        // GameFlowWorldStep takes no skip argument.
        m_host->GetEngine().GetContextManager().ResumeAll();
        UpdateMissionStep(skip);
    }

    GameDataMgr* m_data = nullptr;
};

// WriteBefore is not called here, so the sequence has no file; Before() then answers 0 within the
// same step and leaves no mission behind.
TEST_F(MissionBindingsTest, BeforeWithoutItsFileAnswersZeroAtTheFirstCall) {
    ASSERT_TRUE(RunMain("log(Before());"));
    Steps(1);
    EXPECT_EQ(Logged(), std::vector<int32_t>{0});
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr);
}

TEST_F(MissionBindingsTest, BeforeStartsNothingWhenShownAndTheDemoSkipIsOn) {
    struct Case {
        const char* name;
        uint8_t demoSkip;
        uint8_t shown;
        bool starts;
    };
    const Case kCases[] = {
        {"shown, demo skip on", 1, 1, false},
        {"shown, demo skip off", 0, 1, true},
        {"not shown, demo skip on", 1, 0, true},
    };
    WriteBefore();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The manager is created anew for each case so that a sequence started by the case before
        // is not mistaken for one started by this one.
        ASSERT_NE(MissionMgr::CreateInstance(), nullptr);
        m_data->Options().demoSkip = c.demoSkip;
        // Bit 0 of the first byte belongs to the first mission, the current one here. Only this
        // bit together with demoSkip holds the sequence back; either one alone lets it start.
        m_data->Progress().shownBits[0] = c.shown;
        ASSERT_TRUE(RunMain("Before();"));
        Steps(1);
        const MissionScript* mission = MissionMgr::GetInstance()->GetMission();
        EXPECT_EQ(mission != nullptr, c.starts);
        if (mission) {
            EXPECT_TRUE(mission->IsSkippable());
        }
        // The bit is set after every case, also the third, which began with 0: starting the
        // sequence marks it as shown.
        EXPECT_EQ(m_data->Progress().shownBits[0] & 1, 1);
    }
}

TEST_F(MissionBindingsTest, TheSkipInputEndsARunningSequenceWithOne) {
    WriteBefore();
    ASSERT_TRUE(RunMain("log(Before());"));
    // The state is checked before each step, so the loop stops as soon as the sequence runs. The
    // limit of 30 turns a sequence that never gets there into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 30; ++i) {
        const MissionScript* mission = MissionMgr::GetInstance()->GetMission();
        if (mission && mission->GetState() == MissionScript::kRunning) break;
        Step(false);
    }
    ASSERT_NE(MissionMgr::GetInstance()->GetMission(), nullptr);
    ASSERT_EQ(MissionMgr::GetInstance()->GetMission()->GetState(), MissionScript::kRunning);
    EXPECT_TRUE(Logged().empty());
    // The skip ends the mission after the script has had its turn in this step, so one more step
    // is needed before Before() returns. The logged 1 comes from the skip; a sequence that ran to
    // its end would give 7.
    Step(true);
    Step(false);
    EXPECT_EQ(Logged(), std::vector<int32_t>{1});
}

TEST_F(MissionBindingsTest, EndingOpensOnlyAtTheLastMission) {
    struct Case {
        const char* name;
        int32_t mission;
        int32_t answer;
    };
    // Without a UI system no screen is made: -1 rather than a handle.
    const int32_t last = m_data->GetMissionCount() - 1;
    const Case kCases[] = {{"first", 0, 0}, {"fourth", 3, 0}, {"last", last, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_data->SetMissionIndex(c.mission);
        Logged().clear();
        // All three functions follow the same rule whatever their bool: 0 at any mission but the
        // last, and at the last an attempt to open the screen, which gives -1 here.
        ASSERT_TRUE(RunMain("log(Ending(false)); log(EndCredit(true)); log(OnlineEnding(false));"));
        Steps(1);
        EXPECT_EQ(Logged(), (std::vector<int32_t>{c.answer, c.answer, c.answer}));
    }
}

TEST_F(MissionBindingsTest, ApplyResultMovesOnAndStaysOnTheLastMission) {
    struct Case {
        const char* name;
        int32_t mission;
        int32_t next;
    };
    const int32_t last = m_data->GetMissionCount() - 1;
    const Case kCases[] = {{"first", 0, 1}, {"fourth", 3, 4}, {"last", last, last}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_data->SetMissionIndex(c.mission);
        // -5 is no mission index, so finding c.next there afterwards proves that the booking wrote
        // the field. At the last mission both values stay at last instead of moving past the
        // table.
        m_data->Progress().lastMission = -5;
        ASSERT_TRUE(RunMain("ApplyResult();"));
        Steps(1);
        EXPECT_EQ(m_data->GetMissionIndex(), c.next);
        EXPECT_EQ(m_data->Progress().lastMission, c.next);
    }
}

TEST_F(MissionBindingsTest, AWeaponFoundTwiceIsNewOnceAndOutsideTheTableIsSkipped) {
    EquipmentBlock& equipment = m_data->EquipmentRecord();
    ASSERT_EQ(equipment.weaponFlags[0], EquipmentBlock::kOwned) << "the sample's starting weapon";
    ASSERT_EQ(equipment.weaponFlags[1], 0);
    testsupport::TraceCapture trace;
    const int32_t outside = m_data->GetWeaponTableSize();
    // The table size is the first index past the table. It must be above 2 so that it cannot
    // coincide with weapons 0 and 1, which this test books as valid finds.
    ASSERT_GT(outside, 2) << "the sample weapon table";
    // The first number of an item is its kind, 1 for a weapon, and the second the weapon index.
    // The first {1, 1} sets owned and new on weapon 1 and the second changes nothing; weapon 0 was
    // owned already and gets no new mark; the last three indexes are skipped.
    BookMissionResult(*m_data, Items{{1, 1}, {1, 1}, {1, 0}, {1, outside}, {1, -1}, {1, 2048}}, true);
    EXPECT_EQ(equipment.weaponFlags[1], EquipmentBlock::kOwned | EquipmentBlock::kNew);
    EXPECT_EQ(equipment.weaponFlags[0], EquipmentBlock::kOwned) << "owned before: not new";
    // weaponFlags is longer than the sample table, so a flag written for this index would land
    // inside the record unnoticed; the check shows that it stays 0.
    EXPECT_EQ(equipment.weaponFlags[outside], 0);
    const std::string skipped = "ApplyResult skips weapon " + std::to_string(outside) + " outside the weapon table (" +
                                std::to_string(outside) + ")";
    EXPECT_TRUE(trace.Contains(skipped.c_str())) << skipped;
    EXPECT_TRUE(trace.Contains("ApplyResult skips weapon 2048"));
}

TEST_F(MissionBindingsTest, TwoPlayersOnOneSoldierEntryBookArmourTwice) {
    m_data->SetLocalPlayerCount(2);
    m_data->SetDifficulty(3);
    EquipmentBlock& equipment = m_data->EquipmentRecord();
    ProgressBlock& progress = m_data->Progress();
    equipment.loadouts[0].selectedSoldier = 1;
    equipment.loadouts[1].selectedSoldier = 1;
    // The first index is the player and the second the soldier entry: for entry 1, player 0 has 0
    // and player 1 has 1.
    progress.armourRaises[0][1] = 0;
    progress.armourRaises[1][1] = 1;
    // The starting values are kept because the checks below compare differences and must not
    // depend on what the sample data begins with.
    const int32_t armour = equipment.armourItems[1];
    const int32_t durability[2] = {equipment.loadouts[0].durability[1], equipment.loadouts[1].durability[1]};
    BookMissionResult(*m_data, Items{{0, 0}, {0, 0}, {0, 0}}, true);
    // The armour count belongs to the soldier entry, not to the player: three items booked for
    // each of two players on entry 1 add 6.
    EXPECT_EQ(equipment.armourItems[1], armour + 6);
    // Only player 0's byte lets the armour raise durability, in both sets.
    EXPECT_EQ(equipment.loadouts[0].durability[1], durability[0] + 3);
    EXPECT_EQ(equipment.loadouts[1].durability[1], durability[1] + 3);
    // A clear is kept as one bit per difficulty, so difficulty 3 gives 1 << 3 = 8. Both players
    // book the same entry, and the value is still 8 because the bit is set, not added.
    EXPECT_EQ(progress.clears[1][0], 1 << 3);
}

TEST_F(MissionBindingsTest, ASoldierEntryOutsideTheRecordsBooksNothing) {
    EquipmentBlock& equipment = m_data->EquipmentRecord();
    equipment.loadouts[0].selectedSoldier = 10;
    testsupport::TraceCapture trace;
    BookMissionResult(*m_data, Items{{0, 0}}, true);
    EXPECT_TRUE(trace.Contains("ApplyResult books nothing for soldier entry 10 of player 0"));
    // Every entry is checked, so a clear that slipped into another soldier's record would be found
    // as well.
    for (int32_t s = 0; s < ProgressBlock::kSoldiers; ++s) EXPECT_EQ(m_data->Progress().clears[s][0], 0) << s;
    EXPECT_EQ(m_data->GetMissionIndex(), 1) << "the mission is booked all the same";
}

TEST_F(MissionBindingsTest, AModeWithoutMissionsKeepsMissionZero) {
    // This manager takes the place of the one from SetUp, so the test goes on with empty and
    // leaves m_data alone. Its package does not exist, which gives a mission count of 0; the last
    // index would then be -1, and the mission index has to stay at 0 all the same.
    GameDataMgr* empty = GameDataMgr::CreateInstance(u"app:/absent.tpo");
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->GetMissionCount(), 0);
    BookMissionResult(*empty, {}, true);
    EXPECT_EQ(empty->GetMissionIndex(), 0);
    EXPECT_EQ(empty->Progress().lastMission, 0);
}

TEST_F(MissionBindingsTest, SetUsedWeaponMarksTheLoadoutAndClearsEveryNewMark) {
    EquipmentBlock& equipment = m_data->EquipmentRecord();
    // The soldier is read from the record rather than set, because both the number of slots and
    // the row of weapons below depend on it.
    const int32_t soldier = equipment.loadouts[0].selectedSoldier;
    const int32_t slots = m_data->GetTable().GetSlotCount(soldier);
    ASSERT_GT(slots, 0);
    // The marks are put on the first weapon, one near it and index 2047, so the clearing has to
    // cover the whole array and not just the weapons carried. The |= keeps flags such as owned.
    for (int32_t w : {0, 3, 2047}) equipment.weaponFlags[w] |= EquipmentBlock::kNew;
    ASSERT_TRUE(RunMain("SetUsedWeapon();"));
    Steps(1);
    // ASSERT rather than EXPECT stops at the first mark left over, instead of reporting a failure
    // for each weapon in a long array.
    for (int32_t w = 0; w < EquipmentBlock::kWeapons; ++w) ASSERT_EQ(equipment.weaponFlags[w] & EquipmentBlock::kNew, 0) << w;
    for (int32_t slot = 0; slot < slots; ++slot) {
        const int32_t weapon = equipment.loadouts[0].weapons[soldier][slot];
        // A negative entry is an empty slot and must not be used as an index into weaponFlags.
        if (weapon >= 0) {
            EXPECT_EQ(equipment.weaponFlags[weapon] & 0x2, 0x2) << slot;
        }
    }
}

}  // namespace
