/*
 * Keeps a fixed table of screen names and, beside it, one slot per row for the factory that
 * creates the screen. Higher layers fill the slots in whatever order they start; registration then
 * walks the table and hands the filled slots to an ObjectFactoryMap, so the order follows the
 * table. The name a factory reports is the sole link to its row. The slots keep their handles
 * after registering until they are cleared, so another map can be filled from them.
 */
#include "framework/ui/UiScreenFactories.h"

#include "base/text/DebugPrint.h"

namespace xgs::ui {

namespace {

constexpr const char16_t* kMissionClearFile = u"app:/Menu/MissionClear.tpo";

// The row count must match kUiScreenRows (32 + 13 = 45): a surplus row does not compile, while a
// missing one leaves a null name that RowOf would compare against. The five vehicle rows from
// drive to colossus share a class name but not a screen name, so each needs its own factory.
const UiScreenEntry kTable[kUiScreenRows] = {
    {u"ui_test", "UiTest", nullptr},
    {u"ui_3dtest", "Ui3DTest", nullptr},
    {u"ui_model_frame_test", "UiModelFrameTest", nullptr},
    {u"soldierselect", "UiSoldierSelect", nullptr},
    {u"weaponselect", "UiWeaponSelect", nullptr},
    {u"ui_3dmodel", "Ui3DModelView", nullptr},
    {u"ui_loading_test", "UiLoadingTest", nullptr},
    {u"ui_fade_screen_test", "UiFadeScreenTest", nullptr},
    {u"ui_modelroot", "UiCommon_ModelRoot", nullptr},
    {u"ui_loading", "UiLoading_Main", nullptr},
    {u"ui_title", "UiTitle_Main", nullptr},
    {u"ui_title_text", "UiTitle_Text", nullptr},
    {u"ui_hq", "UiHQ_Main", nullptr},
    {u"ui_bg", "UiBG_Main", nullptr},
    {u"ui_missionclear", "UiBG_MissionClear", kMissionClearFile},
    {u"ui_missionfailed", "UiBG_MissionFailed", u"app:/Menu/MissionFailed.tpo"},
    {u"ui_finalmissionclear", "UiBG_FinalMissionClear", kMissionClearFile},
    {u"ui_versus_1p_win", "UiBG_VersusPlayer1Win", u"app:/Menu/VS_1PWin.tpo"},
    {u"ui_versus_2p_win", "UiBG_VersusPlayer2Win", u"app:/Menu/VS_2PWin.tpo"},
    {u"ui_versus_draw", "UiBG_VersusDraw", u"app:/Menu/VS_Draw.tpo"},
    {u"ui_slotselect", "UiSlotSelect_Main", nullptr},
    {u"ui_modeselect", "UiModeSelect_Main", nullptr},
    {u"ui_onlinemodeselect", "UiOnlineModeSelect_Main", nullptr},
    {u"ui_missionresult", "UiMissionResult_Main", nullptr},
    {u"ui_versus", "UiVersus_Main", nullptr},
    {u"ui_online_room", "UiOnlineRoom_Main", nullptr},
    {u"ui_online_lobby", "UiOnlineLobby_Main", nullptr},
    // Stored data and scripts ask for this screen with a blank after "ui".
    {u"ui online_createroom", "UiOnlineLobby_CreateRoom", nullptr},
    {u"ui_chat_watchdog", "UiChat_WatchDog", nullptr},
    {u"ui_chattest", "UiChat_TestCall", nullptr},
    {u"ui_safearea", "UiSafeArea", nullptr},
    {u"ui_invite_join", "UiInvitationJoin", nullptr},
    // Opened by other screens: the pause menus open the player options
    // panels, the panels the key configuration.
    {u"ui_option", "UiHQ_Option", nullptr},
    {u"ui_option_keyboard", "UiHQ_OptionForKeyboard", nullptr},
    {u"ui_option_keyconfig", "UiHQ_OptionKeyConfig", nullptr},
    {u"ui_option_dorozo_keyconfig", "UiHQ_OptionDorozoKeyConfig", nullptr},
    {u"ui_option_keyconfig_keyboard", "UiHQ_OptionKeyConfigForKeyboard", nullptr},
    {u"ui_option_normal_keyconfig_keyboard", "UiHQ_OptionNormalKeyConfigForKeyboard", nullptr},
    {u"ui_option_dorozo_keyconfig_keyboard", "UiHQ_OptionDorozoKeyConfigForKeyboard", nullptr},
    {u"ui_option_vehicle_keyconfig_keyboard", "UiHQ_OptionVehicleKeyConfigForKeyboard", nullptr},
    {u"ui_option_drive_keyconfig_keyboard", "UiHQ_VehicleKeyConfigForKeyboard", nullptr},
    {u"ui_option_heli_keyconfig_keyboard", "UiHQ_VehicleKeyConfigForKeyboard", nullptr},
    {u"ui_option_walkrobo_keyconfig_keyboard", "UiHQ_VehicleKeyConfigForKeyboard", nullptr},
    {u"ui_option_crawler_keyconfig_keyboard", "UiHQ_VehicleKeyConfigForKeyboard", nullptr},
    {u"ui_option_colossus_keyconfig_keyboard", "UiHQ_VehicleKeyConfigForKeyboard", nullptr},
};

// Slot i belongs to kTable[i]; an empty handle means that no factory has arrived for that row.
tpk::ut::SmartPtr<ObjectFactoryBase> g_provided[kUiScreenRows];

// Exact, case-sensitive linear search: "ui_test" gives 0, "UI_TEST" gives -1.
int32_t RowOf(std::u16string_view name) {
    for (int32_t i = 0; i < kUiScreenRows; ++i) {
        if (name == kTable[i].name) return i;
    }
    return -1;
}

}  // namespace

bool ObjectFactoryMap::Register(const tpk::ut::SmartPtr<ObjectFactoryBase>& factory) {
    // An empty handle is turned into a null name, so one test covers both refusals.
    const char16_t* name = factory ? factory->GetName() : nullptr;
    if (!name) {
        tpk::DebugPrint("ObjectFactoryMap::Register( factory without a name )\n");
        return false;
    }
    m_factories[std::u16string(name)] = factory;
    return true;
}

// The transparent comparator looks the view up without building a string. The pointer is borrowed
// from the map's handle: the caller does not own it, and replacing the entry may end its life.
ObjectFactoryBase* ObjectFactoryMap::Find(std::u16string_view name) const {
    auto it = m_factories.find(name);
    return it == m_factories.end() ? nullptr : it->second.Get();
}

const UiScreenEntry* UiScreenTable() { return kTable; }

bool ProvideUiScreenFactory(const tpk::ut::SmartPtr<ObjectFactoryBase>& factory) {
    const char16_t* name = factory ? factory->GetName() : nullptr;
    int32_t row = name ? RowOf(name) : -1;
    if (row < 0) {
        tpk::DebugPrint(u"ProvideUiScreenFactory( not a screen name : %ls)\n", name ? name : u"");
        return false;
    }
    g_provided[row] = factory;
    return true;
}

void ClearUiScreenFactories() {
    // Only the slots are emptied; a map that was already filled keeps its own handles.
    for (auto& factory : g_provided) factory.Reset();
}

int32_t RegisterUiScreenFactories(ObjectFactoryMap& map) {
    int32_t registered = 0;
    for (int32_t i = 0; i < kUiScreenRows; ++i) {
        if (!g_provided[i]) {
            tpk::DebugPrint(u"RegisterUiScreenFactories( no factory : %ls)\n", kTable[i].name);
            continue;
        }
        // Counts accepted factories, not new map entries: with 43 of the 45 slots filled the
        // result is 43, also on a second call with the same map.
        if (map.Register(g_provided[i])) ++registered;
    }
    return registered;
}

}  // namespace xgs::ui
