// The soldier HUD's builder over soldiers made from kit-written files: the
// widgets of each kind of soldier in their order (weapon panels per weapon,
// sights where slot 0's weapon has none of its own, reload gauges by
// "gauge_setting" and the number of slots), none for an object that is no
// soldier, and the builder registered as the cameras' hook; the label of a
// second local player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/cameras/SoldierHudHook.h"
#include "ui/hud/HudLabels.h"
#include "tests/game/soldiers/SoldierRig.h"
#include "ui/hud/HudPlayer_Chat.h"
#include "ui/hud/HudPlayer_CrossHair.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"
#include "ui/hud/HudPlayer_FollowerDurability.h"
#include "ui/hud/HudPlayer_MultiPlayStatus.h"
#include "ui/hud/HudPlayer_Rader.h"
#include "ui/hud/HudPlayer_ReloadGauge.h"
#include "ui/hud/HudPlayer_RescueMessage.h"
#include "ui/hud/HudPlayer_Vehicle.h"
#include "ui/hud/HudPlayer_Weapon.h"
#include "ui/hud/SoldierHud.h"

namespace soldier_hud_test {

using datakit::TpoNode;

// One line per widget: its kind and the record values that tell it apart.
std::vector<std::string> Describe(const xgs::game::SceneCamera& camera) {
    // A null handle fails each cast below and comes out as "?", so a dead widget shows up as a
    // mismatch instead of being skipped.
    std::vector<std::string> out;
    for (const auto& handle : const_cast<xgs::game::SceneCamera&>(camera).HudList()) {
        xgs::game::Hud* widget = handle.Get();
        const auto n = [](uint32_t v) { return std::to_string(v); };
        if (auto* w = dynamic_cast<HudPlayer_Weapon*>(widget)) {
            const HudPlayer_Weapon::InitParam& r = w->GetRecord();
            // Only flags that are set add a word: slot 0, weapon 1 with both set reads "weapon 0 1
            // first gauge".
            out.push_back("weapon " + n(r.slot) + " " + n(r.weapon) + (r.firstSlot ? " first" : "") +
                          (r.gaugeSetting ? " gauge" : ""));
        } else if (auto* c = dynamic_cast<HudPlayer_CrossHair*>(widget)) {
            out.push_back("sight " + n(c->GetSlot()) + " " + n(c->GetWeapon()));
        } else if (auto* g = dynamic_cast<HudPlayer_ReloadGauge*>(widget)) {
            out.push_back("reload " + n(g->GetSlot()) + " " + n(g->GetWeapon()) + " at " +
                          std::to_string(g->GetPlacement()));
        } else if (dynamic_cast<HudPlayer_FollowerDurability*>(widget)) {
            out.push_back("followers");
        } else if (dynamic_cast<HudPlayer_RescueMessage*>(widget)) {
            out.push_back("prompt");
        } else if (dynamic_cast<HudPlayer_DurabilityGauge*>(widget)) {
            out.push_back("armour");
        } else if (dynamic_cast<HudPlayer_Rader*>(widget)) {
            out.push_back("radar");
        } else if (dynamic_cast<HudPlayer_Vehicle*>(widget)) {
            out.push_back("vehicle");
        } else if (dynamic_cast<HudPlayer_MultiPlayStatus*>(widget)) {
            out.push_back("status");
        } else if (dynamic_cast<HudPlayer_Chat*>(widget)) {
            out.push_back("chat");
        } else {
            out.push_back("?");
        }
    }
    return out;
}

// Adds two weapon files and a camera to the soldier scene. One camera exists at a time, and it is
// released before the scene goes down.
class SoldierHudTest : public soldierrig::SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before any files are written.
        if (HasFatalFailure()) return;
        WriteWeapon("rifle.tpo", soldierrig::ShootKeys());
        // A gun with a sight model of its own.
        WriteWeapon("scoped.tpo", soldierrig::ShootKeys().Set(u"Sight_animation_model", TpoNode::Array({})));
    }
    void TearDown() override {
        // The camera goes first, while the scene it was made in still stands.
        m_camera.Reset();
        SoldierScene::TearDown();
    }
    // Gives a fresh camera with an empty widget list, which each case needs because the builder
    // appends to what is there. The reference dies at the next call or at tear-down.
    xgs::game::SceneCamera& Camera() {
        m_camera.Reset();
        xgs::game::SceneCamera::InitParamBase param;
        param.rect = {0, 0, 1280, 720};
        // The pointer from new is not kept: the constructor leaves the owning handle in
        // param.self, so that is read only afterwards.
        new xgs::game::SceneCamera(param);
        m_camera = param.self;
        return *m_camera;
    }
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_camera;
};

TEST_F(SoldierHudTest, EachKindOfSoldierGetsItsWidgetsInTheirOrder) {
    struct Case {
        const char* name;
        // Each set is one slot, and its numbers index into files. With {0, 1} and {2, 3}, "weapon
        // 1 0" is files[2]: the second number counts within the slot.
        std::vector<TpoNode> sets;
        std::vector<std::u16string> files;
        int32_t gaugeSetting;  // -1: the key left out
        std::vector<std::string> widgets;
    };
    const std::vector<std::u16string> twoRifles = {u"app:/rifle.tpo", u"app:/rifle.tpo"};
    // In the second case slot 0's first weapon is the scoped one, yet "sight 0 0" stays and "sight
    // 1 0" is missing, although files[2] is a plain rifle. A second slot's sight thus depends on
    // slot 0's weapon of the same index. Reload gauges sit at 2 with a single slot; with two, slot
    // 0 takes 1 and slot 1 takes 0.
    const Case kCases[] = {
        {"one slot of two weapons",
         {Set({0, 1})},
         twoRifles,
         0,
         {"followers", "prompt", "weapon 0 0 first", "weapon 0 1 first", "sight 0 0", "sight 0 1", "armour", "radar",
          "reload 0 0 at 2", "reload 0 1 at 2", "vehicle", "status", "chat"}},
        {"two slots of two, a sight model on slot 0's first weapon only",
         {Set({0, 1}, u"main"), Set({2, 3})},
         {u"app:/scoped.tpo", u"app:/rifle.tpo", u"app:/rifle.tpo", u"app:/rifle.tpo"},
         0,
         {"followers", "prompt", "weapon 0 0 first", "weapon 0 1 first", "weapon 1 0", "weapon 1 1", "sight 0 0",
          "sight 0 1", "sight 1 1", "armour", "radar", "reload 0 0 at 1", "reload 0 1 at 1", "reload 1 0 at 0",
          "reload 1 1 at 0", "vehicle", "status", "chat"}},
        {"gauge setting 1: no reload gauges, the panels told",
         {Set({0, 1})},
         twoRifles,
         1,
         {"followers", "prompt", "weapon 0 0 first gauge", "weapon 0 1 first gauge", "sight 0 0", "sight 0 1", "armour",
          "radar", "vehicle", "status", "chat"}},
        {"no gauge setting: read as 0",
         {Set({0})},
         {u"app:/rifle.tpo"},
         -1,
         {"followers", "prompt", "weapon 0 0 first", "sight 0 0", "armour", "radar", "reload 0 0 at 2", "vehicle",
          "status", "chat"}},
    };
    // Numbers the files soldier0.tpo to soldier3.tpo, so no case shares its parameters with
    // another.
    int made = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::TpoWriter writer = SoldierParams(c.sets, c.files);
        if (c.gaugeSetting >= 0) writer.Add(u"gauge_setting", TpoNode::Array({TpoNode::Int(c.gaugeSetting)}));
        soldierrig::TestSoldier* soldier = MakeSoldier(writer, "soldier" + std::to_string(made++) + ".tpo");
        ASSERT_NE(soldier, nullptr);
        xgs::game::SceneCamera& camera = Camera();
        // Started after the soldier and camera are made and dropped with each pass, so only the
        // builder's own messages count.
        testsupport::TraceCapture trace;
        BuildSoldierHud(camera, *soldier);
        EXPECT_EQ(Describe(camera), c.widgets);
        // Checked both ways: a missing key must be reported, and an explicit 0, which builds the
        // same kinds of widgets, must not be.
        EXPECT_EQ(trace.Contains("no \"gauge_setting\""), c.gaugeSetting < 0);
    }
}

TEST_F(SoldierHudTest, AnObjectThatIsNoSoldierGetsNoneAndTheHookBuildsThroughTheRegisteredBuilder) {
    // Written in capitals and requested below in lower case; the two names must stay equal apart
    // from case.
    Write("PLAIN.TPO", HumanParams(u"app:/human.cas", {}, u"PlainHuman").Write(datakit::Endian::Little));
    soldierrig::PlainHuman::InitParam param;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    xgs::game::SceneObject* plain = m_system->CreateSceneObjectFromParameters(&world, u"app:/plain.tpo", param);
    // Covers a failed creation as well as a wrong class, since casting null gives null.
    ASSERT_NE(dynamic_cast<soldierrig::PlainHuman*>(plain), nullptr);
    xgs::game::SceneCamera& camera = Camera();
    BuildSoldierHud(camera, *plain);
    EXPECT_TRUE(camera.HudList().empty());

    WriteWeapon("rifle.tpo", soldierrig::ShootKeys());
    soldierrig::TestSoldier* soldier = MakeSoldier(SoldierParams({Set({0})}, {u"app:/rifle.tpo"}));
    ASSERT_NE(soldier, nullptr);
    testsupport::TraceCapture quiet;
    // Goes through the hook, unlike the direct call above. With nothing registered it must leave
    // the list alone.
    BuildSoldierHudFor(camera, *soldier);
    EXPECT_TRUE(camera.HudList().empty()) << "no builder registered yet";
    InstallSoldierHud();
    BuildSoldierHudFor(camera, *soldier);
    // One slot with one weapon and no gauge setting: the same ten widgets as the last case of the
    // test above.
    EXPECT_EQ(camera.HudList().size(), 10u);
    // Twice gives two sets.
    BuildSoldierHudFor(camera, *soldier);
    EXPECT_EQ(camera.HudList().size(), 20u);
    // The registration is global to the process, and the "no builder registered yet" check relies
    // on none being left over. Only non-fatal checks stand between install and here, so this line
    // is reached.
    UninstallSoldierHud();
    EXPECT_EQ(GetSoldierHudBuilder(), nullptr);
}

TEST_F(SoldierHudTest, ASecondLocalPlayersLabelIsItsTagAndAGoneSoldierHasNone) {
    datakit::TpoWriter table;
    table.Add(u"Online_PlayerTag_2P", TpoNode::String(u"Two"));
    std::vector<uint8_t> blob = table.Write(datakit::Endian::Big);
    // The table is passed as a raw pointer and size; blob stays in scope until after the table is
    // unregistered.
    ASSERT_TRUE(m_manager->RegisterTextTable(tpk::fs::PathKey(u"hud.txt_tpo"), blob.data(), blob.size()));
    soldierrig::TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    // The index counts from 0 and the tag from 1, so player 1 is labelled by
    // "Online_PlayerTag_2P".
    soldier->playerIndex = 1;
    // A weak handle, so it does not keep the soldier alive and can expire below.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(soldier->LockSelf());
    // Slot starts at 7, which matches neither expected result (1, then -1), so an untouched output
    // fails.
    int32_t slot = 7, soldierClass = 7;
    std::u16string name;
    GetPlayerLabel(handle, slot, soldierClass, name);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(name, u"Two");
    EXPECT_EQ(soldierClass, GetGameData().GetSoldierClass(1));
    soldier->Remove();
    Steps(1);
    // Without this the second call might still see a living soldier and prove nothing about a gone
    // one.
    ASSERT_TRUE(handle.Expired());
    name = u"kept";
    GetPlayerLabel(handle, slot, soldierClass, name);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(soldierClass, -1);
    // For a gone soldier both numbers become -1 but the name is left as it was, so callers must go
    // by the slot, not by an empty name.
    EXPECT_EQ(name, u"kept");
    m_manager->UnregisterTextTable(tpk::fs::PathKey(u"hud.txt_tpo"));
}

}  // namespace soldier_hud_test
