// What the headquarters tells a player about the play and keeps of it, in
// the program on its sample data with the game flow, the UI system, the
// store services and the save data as the program's entry plugs them in:
// - with a pad, S01 and S02 cleared on Normal, the boxes the ants leave
//   picked up on the way: each result screen lists the weapons and armour
//   picked up, and the Status screen then reads two missions played, two
//   offline, and the Normal clear ratios the clears the mission list's
//   medals show imply;
// - with a pad, Music raised and Attack 1 given the right bumper in the
//   headquarters' options, then Return to title and the program ended
//   there: started again, the saved slot chosen, the volume and the binding
//   are back, with no mission played.
// - every weapon of the sample's table reads its own name in the menus and
//   on the HUD, in Japanese and in English, never its table key, and its
//   file names an icon that is there.
// Headless on the null GPU backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "base/data/Tpo.h"
#include "base/fs/IoBase.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/DropItemManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "graphics/device/Device.h"
#include "tests/ui/framework/DrawnTextRig.h"
#include "ui/hq/HqEquipment.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/UiHQ_GameStatus.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionSelect.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfig.h"
#include "ui/options/player/UiHQ_Option.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiTitle.h"

namespace records_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

size_t Count(const testsupport::TraceCapture& trace, const std::string& fragment) {
    size_t n = 0;
    for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class RecordsProgramTest : public programgl::GameFlowSaveProgramTest {
protected:
    void Tap(testsupport::ProbedApplication& app, uint16_t buttons, int after = 12) { TapPad(app, buttons, after); }
    void ToAction(testsupport::ProbedApplication& app, uint64_t action) {
        UiHQ_Main* menu = LiveUi<UiHQ_Main>();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < 8 && menu->GetSelectedAction() != action; ++i)
            Tap(app, menu->GetSelectedAction() < action ? pal::pad::kDpadDown : pal::pad::kDpadUp, 4);
        ASSERT_EQ(menu->GetSelectedAction(), action);
    }
    // What a picked-up box of a mission became.
    struct Pickups {
        int32_t weapons = 0, armour = 0;
    };
    // From the headquarters menu: Start, the mission of that index, Normal,
    // then the mission played as a player in a hurry plays it (its
    // sequence skipped with Start, its ants killed, every box they leave
    // walked over) until its result screen opens; the boxes picked up.
    Pickups ClearOnNormal(testsupport::ProbedApplication& app, int32_t mission) {
        Pickups picked;
        ToAction(app, UiHQ_Main::kStart);
        Tap(app, pal::pad::kA, 30);
        UiHQ_MissionSelect* select = LiveUi<UiHQ_MissionSelect>();
        EXPECT_NE(select, nullptr);
        if (!select) return picked;
        for (int i = 0; i < 8 && select->GetCursor().GetIndex() != mission; ++i)
            Tap(app, select->GetCursor().GetIndex() < mission ? pal::pad::kDpadDown : pal::pad::kDpadUp, 4);
        EXPECT_EQ(select->GetCursor().GetIndex(), mission);
        Tap(app, pal::pad::kA, 30);
        UiHQ_MissionDifficulty* difficulty = LiveUi<UiHQ_MissionDifficulty>();
        EXPECT_NE(difficulty, nullptr);
        if (!difficulty) return picked;
        for (int i = 0; i < 5 && difficulty->GetHighlighted() != GameDataLink::kNormal; ++i)
            Tap(app, difficulty->GetHighlighted() < GameDataLink::kNormal ? pal::pad::kDpadDown : pal::pad::kDpadUp, 4);
        EXPECT_EQ(difficulty->GetHighlighted(), GameDataLink::kNormal);
        Tap(app, pal::pad::kA, 2);

        xgs::game::System* scene = xgs::game::System::GetInstance();
        DropItemManager* drops = DropItemManager::GetInstance();
        int frame = 0;
        EXPECT_TRUE(FramesUntil(app, [&] {
            const MissionMgr* missions = MissionMgr::GetInstance();
            const MissionScript* running = missions ? missions->GetMission() : nullptr;
            const bool sequence = running && running->IsSkippable() && running->GetState() == MissionScript::kRunning;
            if (sequence && frame++ % 6 == 0) Tap(app, pal::pad::kStart, 1);
            const std::vector<AssultSoldier*> players = LiveOf<AssultSoldier>(*scene);
            for (GiantAnt* ant : LiveOf<GiantAnt>(*scene))
                if (players.size() == 1) Blow(*ant, *players[0]);
            if (drops && players.size() == 1)
                for (const DropItemManager::UnitHandle& unit : drops->GetDrops())
                    if (unit && !unit->taken) drops->CheckPickup(players[0], unit->world.GetRow(3), 2.0f, false);
            if (drops) {
                picked.weapons = drops->weaponBoxes[0];
                picked.armour = drops->armourBoxes[0];
            }
            return LiveUi<UiMissionResult_Main>() != nullptr;
        }, 3000, 3)) << "mission " << mission << " cleared";
        return picked;
    }
    // The player's shot that fells the target, along the damage path a
    // shot takes (the kill is the player's, what it drops falls).
    static void Blow(GameObjectBase& target, AssultSoldier& player) {
        if (target.IsDead()) return;
        DamageInfo damage;
        damage.Reset();
        damage.kind = 1;
        damage.attackerTeam = player.team;
        damage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(player.LockSelf());
        damage.amount = target.maxDurability * 2.0f + 1000.0f;
        damage.position = target.GetPosition();
        damage.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        target.ApplyDamage(damage);
    }
    // The value drawn on the Status line whose label is `label`.
    static std::u16string StatusValue(const std::vector<drawntext::Drawn>& seen, const std::u16string& label) {
        for (const drawntext::Drawn& name : seen) {
            if (name.text != label || name.glyphs.empty()) continue;
            for (const drawntext::Drawn& value : seen)
                if (&value != &name && !value.glyphs.empty() && value.drawer == name.drawer &&
                    std::abs(value.glyphs[0].top - name.glyphs[0].top) < 1.0f)
                    return value.text.substr(0, value.text.find(u'\n'));
        }
        return u"(not drawn)";
    }

    drawntext::Tap m_tap;
};

TEST_F(RecordsProgramTest, TwoClearsOnNormalListTheirPickupsAndTheStatusReadsTwoPlaysAndTheirClearRatios) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ToTheHeadquartersMenu(run.app)) << testing::PrintToString(run.trace.Lines());

    int32_t pickedUp = 0;
    for (int32_t mission = 0; mission < 2; ++mission) {
        SCOPED_TRACE("mission " + std::to_string(mission));
        const Pickups picked = ClearOnNormal(run.app, mission);
        UiMissionResult_Main* result = LiveUi<UiMissionResult_Main>();
        ASSERT_NE(result, nullptr);
        // The result lists what was picked up: a row per weapon box (each
        // drew a weapon) and the armour count.
        int32_t weaponRows = 0;
        for (const UiMissionResult_Main::Row& row : result->Rows()) weaponRows += row.kind != 0 ? 1 : 0;
        EXPECT_EQ(weaponRows, picked.weapons);
        EXPECT_EQ(result->ArmourCount(), picked.armour);
        pickedUp += picked.weapons + picked.armour;
        const size_t saved = Count(run.trace, "MainScript: saved");
        ASSERT_TRUE(FramesUntil(run.app, [&] {
            if (LiveUi<UiMissionResult_Main>()) Tap(run.app, pal::pad::kA, 5);
            return Count(run.trace, "MainScript: saved") > saved;
        }, 600)) << "booked and saved";
        ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiHQ_Main>() != nullptr; }, 400));
        Frames(run.app, 20, 1);
    }
    EXPECT_GT(pickedUp, 0) << "the ants of S01 and S02 leave something that is picked up";

    // The medals' table: the Vuduvi's clears on Normal, S01 and S02.
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    const int32_t soldier = data->GetSelectedSoldier(0);
    int32_t normalClears = 0;
    for (int32_t m = 0; m < data->GetMissionCount(); ++m)
        normalClears += (data->Progress().clears[soldier][m] >> GameDataLink::kNormal) & 1u;
    ASSERT_EQ(normalClears, 2);

    ToAction(run.app, UiHQ_Main::kStatus);
    Tap(run.app, pal::pad::kA, 40);
    ASSERT_NE(LiveUi<UiHQ_GameStatus>(), nullptr);
    m_tap.Clear();
    Frames(run.app, 2, 1);
    xgl::gs::Device::Get().WaitIdle();
    const std::vector<drawntext::Drawn> seen = m_tap.Records();
    const int32_t missions = data->GetMissionCount();
    const int32_t soldiers = data->GetTable().GetSoldierCount();
    const auto percent = [](int32_t part, int32_t whole) { return std::to_string(part * 100 / whole) + "%"; };
    const struct {
        const char16_t* label;
        std::string value;
    } kLines[] = {
        {u"Missions played", "2 times"},
        {u"Played offline", "2 times"},
        {u"Cleared on Easy", "0%"},
        {u"Cleared on Normal", percent(normalClears, soldiers * missions)},
        {u"Vuduvi: Normal", percent(normalClears, missions)},
        {u"Vuduvi: Hard", "0%"},
    };
    for (const auto& line : kLines) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(line.label));
        EXPECT_EQ(tpk::text::Utf16ToUtf8(StatusValue(seen, line.label)), line.value);
    }
}

TEST_F(RecordsProgramTest, OptionsAndBindingsChangedInTheHeadquartersSurviveAQuitFromTheTitle) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    constexpr int32_t kRB = 8;
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheHeadquartersMenu(app)) << testing::PrintToString(trace.Lines());
        ToAction(app, UiHQ_Main::kOption);
        Tap(app, pal::pad::kA, 30);
        UiHQ_Option* panel = LiveUi<UiHQ_Option>();
        ASSERT_NE(panel, nullptr);
        // Music, one row down: five steps louder.
        Tap(app, pal::pad::kDpadDown, 2);
        ASSERT_EQ(panel->GetRow(panel->GetCurrentRow()).first, u"Music");
        for (int i = 0; i < 5; ++i) Tap(app, pal::pad::kDpadRight, 2);
        GameDataMgr* data = GameDataMgr::GetInstance();
        ASSERT_FLOAT_EQ(data->Volumes().bgm, 0.55f);
        // Key configuration: Attack 1 takes the right bumper.
        for (int i = 0; i < 20 && panel->GetCurrentRow() != 13; ++i) Tap(app, pal::pad::kDpadDown, 2);
        ASSERT_EQ(panel->GetRow(13).first, u"Key configuration");
        Tap(app, pal::pad::kA, 30);
        UiHQ_OptionKeyConfig* keys = LiveUi<UiHQ_OptionKeyConfig>();
        ASSERT_NE(keys, nullptr);
        ASSERT_EQ(keys->GetRow(0).first, u"Attack 1");
        Tap(app, pal::pad::kRightShoulder, 12);
        ASSERT_EQ(data->Options().players[0].bindings[0], kRB);
        for (int i = 0; i < 12 && keys->GetSelectedId() != -3; ++i) Tap(app, pal::pad::kDpadDown, 2);
        Tap(app, pal::pad::kA, 30);
        Tap(app, pal::pad::kB, 30);
        ASSERT_EQ(LiveUi<UiHQ_Option>(), nullptr);

        // Return to title, Yes; the program ends on the title.
        ToAction(app, UiHQ_Main::kReturnTitle);
        Tap(app, pal::pad::kA, 30);
        ASSERT_NE(LiveUi<UiCommonDialog_Message>(), nullptr);
        Tap(app, pal::pad::kDpadLeft, 4);
        Tap(app, pal::pad::kA, 4);
        ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiTitle_Text>() != nullptr; }, 600))
            << testing::PrintToString(trace.Lines());
        EXPECT_TRUE(trace.Contains("MainScript: headquarters kept"));
        EXPECT_FALSE(trace.Contains("MainScript: mission result")) << "no mission played";
    }
    trace.Clear();
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheHeadquartersMenu(app, true)) << testing::PrintToString(trace.Lines());
        GameDataMgr* data = GameDataMgr::GetInstance();
        EXPECT_FLOAT_EQ(data->Volumes().bgm, 0.55f) << "SYSTEM.CFG";
        EXPECT_EQ(data->Options().players[0].bindings[0], kRB) << "COMMON.CFG";
    }
}

TEST_F(RecordsProgramTest, EveryWeaponReadsItsOwnNameInBothLanguagesAndNamesAnIconThatIsThere) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ToTheHeadquartersMenu(run.app));
    GameDataMgr* data = GameDataMgr::GetInstance();
    hq::WeaponText text;
    ASSERT_TRUE(text.Open());
    ASSERT_GT(data->GetWeaponTableSize(), 0);
    for (int32_t weapon = 0; weapon < data->GetWeaponTableSize(); ++weapon) {
        const tpk::TpoValue* row = data->GetTable().GetWeapon(weapon);
        const std::u16string key = row && row->GetElement(0) ? row->GetElement(0)->GetString() : u"";
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(key));
        const std::u16string bare = key.substr(key.rfind(u'_') + 1);
        const std::u16string japanese = text.Name(weapon, 0), english = text.Name(weapon, 1);
        EXPECT_FALSE(english.empty());
        EXPECT_EQ(english.find(bare), std::u16string::npos) << "the menus' English name is not the key";
        EXPECT_NE(japanese, english) << "a Japanese name of its own";
        // The weapon's file: the HUD's names and its icon.
        const char16_t* file = data->GetWeaponFile(weapon);
        ASSERT_NE(file, nullptr);
        tpk::fs::IoBase io;
        ASSERT_TRUE(io.Open(tpk::fs::PathKey(file).Text(), tpk::fs::kIoModeRead));
        std::vector<uint32_t> words(static_cast<size_t>(io.GetSize() + 3) / 4);
        ASSERT_EQ(io.Read(words.data(), static_cast<uint32_t>(io.GetSize())), tpk::fs::kIoStatusDone);
        tpk::TpoDocument document;
        ASSERT_TRUE(document.Attach(words.data(), static_cast<size_t>(io.GetSize())));
        const tpk::TpoValue* names = document.FindValue(u"name");
        ASSERT_NE(names, nullptr);
        for (int32_t language = 0; language < 3; ++language) {
            const char16_t* name = names->GetElement(language) ? names->GetElement(language)->GetString() : nullptr;
            ASSERT_NE(name, nullptr);
            EXPECT_NE(std::u16string(name).find(u"BasicShoot"), 0u) << "not the rifle body's class";
        }
        // The HUD names the weapon the player chose, not another on its body.
        const char16_t* hudEnglish = names->GetElement(1) ? names->GetElement(1)->GetString() : u"";
        EXPECT_EQ(std::u16string(hudEnglish), english) << "the HUD's name is the menus' name";
        const char16_t* icon = document.GetString(u"WeaponIcon", u"");
        EXPECT_TRUE(*icon && tpk::fs::FileExists(icon)) << tpk::text::Utf16ToUtf8(icon);
        document.Detach();
    }
}

}  // namespace records_program_test
