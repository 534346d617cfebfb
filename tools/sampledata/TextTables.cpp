/*
 * Builds the parameter files that map text keys to display texts, one per text language, and hands
 * them back as archive entries. The texts come from the constant arrays here and from the lists
 * that other sampledata modules return. TextTable pours these sources one after another into a
 * single writer and keeps the first text it meets for a key, so the order of its loops decides
 * which text wins. TextTableEntries calls it once per language and wraps the bytes under the path
 * of that language. Nothing is kept between the calls: the writer and the set of used keys live
 * inside each one.
 */
#include "tools/sampledata/TextTables.h"

#include <set>
#include <span>
#include <string>

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/LoadingData.h"
#include "tools/sampledata/KeyConfigTexts.h"
#include "tools/sampledata/OptionsData.h"
#include "tools/sampledata/ColourMenuData.h"
#include "tools/sampledata/RoomScreenTexts.h"
#include "tools/sampledata/ChatScreenTexts.h"
#include "tools/sampledata/VersusData.h"

namespace sampledata {

namespace {

// One row of a text array. Both pointers refer to string literals, which last for the whole run,
// so the arrays can be constexpr and rows need no owner. The key must not be null, because
// TextTable builds a std::u16string from it. A key that stands twice in one array compiles without
// complaint, and the earlier row is the one that counts.
struct KeyText {
    const char16_t* key;
    const char16_t* text;
};

// Keys the menus, dialogs and online screens look up first: the dialog
// buttons, the language-change notice, the room's system lines and the chat
// screens' special entries.
constexpr KeyText kTexts[] = {
    {u"Sys_Ok", u"OK"},
    {u"Sys_Yes", u"Yes"},
    {u"Sys_No", u"No"},
    {u"Sys_Detail", u"Details"},
    {u"Sys_Changing_Language", u"Switching the language. Please wait."},
    {u"Pause_Retry", u"Try again"},
    {u"Pause_Exit", u"Leave"},
    {u"Pause_ConfirmExitLobby", u"Leave this operation and return to the lobby?"},
    {u"GameOver_HostWait", u"The mission failed. Waiting for the host to decide..."},
    {u"Sys_Exit_Confirmation", u"Quit Vexara?"},
    {u"Sys_Exit_Game", u"Vexara will now close."},
    {u"VexMenu_TitleBar", u"Vexara"},
    {u"Sys_Control_Description", u"<\u25CB>Select <\u00D7>Back"},
    {u"Sys_Control_KeyboardDescription", u"Enter: OK  Esc: Back"},
    // The title's press-start line and the mode select.
    {u"PadAssign_PushStart", u"Press Start (or Return)"},
    {u"GameMode_Title", u"Game mode"},
    {u"GameMode_Campaign", u"Campaign"},
    {u"GameMode_CampaignDesc",
     u"Eight sample missions, from the first sortie against giant ants to the mothership.\n"
     u"One player, or two on one machine."},
    {u"GameMode_Online", u"Online"},
    {u"GameMode_OnlineDesc",
     u"The same missions with other players in an online room: make a room or join one from the lobby."},
    {u"GameMode_PlayerNumber", u"How many players?"},
    {u"GameMode_OnePlayer", u"1 player"},
    {u"GameMode_TwoPlayers", u"2 players"},
    {u"GameMode_Player2Assign", u"Player 2: press Start on your game pad."},
    // The developer's text window: wrapped words, colour tags (bare and
    // quoted), Japanese text that breaks between any two characters but
    // never before its full stops, and more lines than the window shows.
    {u"Dev_TextWindow_Sample",
     u"<color=#FFD040>Sample text window\n"
     u"<color=#FFFFFF>This window shows a long text from the sample text table, wrapped into the box word by "
     u"word. Hold up or down to scroll it; the bar at the right edge shows which part is in view, and the "
     u"icons above and below it name the inputs that scroll.\n\n"
     u"<color=%dq%#60FF60%dq%>A colour tag colours the whole line it stands in.\n"
     u"<color=#FFFFFF>This line turns <color=#60C0FF>blue in its middle, so all of it is blue.\n"
     u"<color=#FFFFFF>\u65e5\u672c\u8a9e\u306e\u6587\u306f\u3001\u3069\u306e\u6587\u5b57\u306e"
     u"\u9593\u3067\u3082\u6298\u308a\u8fd4\u3055\u308c\u307e\u3059\u304c\u3001\u53e5\u70b9"
     u"\u3084\u8aad\u70b9\u306f\u884c\u306e\u982d\u306b\u6765\u307e\u305b\u3093\u3002"
     u"\u5c0f\u3055\u306a\u3063\u3084\u30fc\u3082\u540c\u3058\u3067\u3059\u3002\n\n"
     u"A word too long for one line, such as Longwordswithoutanyspaces-running-on-past-the-edge-of-the-box, "
     u"is broken where the box ends.\n\n"
     u"Line 1 of the rest\nLine 2 of the rest\nLine 3 of the rest\nLine 4 of the rest\n"
     u"Line 5 of the rest\nLine 6 of the rest\nThe end."},
    {u"OptionPlayer_NoAssign", u"(none)"},
    {u"Room_BeginGame", u"The operation has begun."},
    {u"Room_EndGame", u"The operation is over."},
    {u"%CHAT_APPEAL%", u"Gestures"},
    {u"%CHAT_KEYBOARD%", u"Type a message"},
    {u"%CHAT_FRIENDS%", u"Invite friends"},
    {u"%CHAT_PROFILES%", u"Squad profiles"},
    {u"%CHAT_PARTY_UI%", u"Friends"},
    // The room chat's system notices.
    {u"OnlineSys_PlayerDown", u"%PLAYERNAME1% is down!"},
    {u"OnlineSys_PlayerRescue", u"%PLAYERNAME1% and %PLAYERNAME2%: a comrade is back on their feet."},
    {u"OnlineSys_IndirectRequest", u"%PLAYERNAME1% called in %WEAPON_NAME%."},
    {u"OnlineSys_VehicleRequest", u"%PLAYERNAME1% called in a vehicle: %WEAPON_NAME%."},
    {u"OnlineSys_JoinRoom", u"%PLAYERNAME1% joined the room."},
    {u"OnlineSys_LeaveRoom", u"%PLAYERNAME1% left the room."},
    {u"OnlineSys_PlayerOK", u"%PLAYERNAME1% is ready (%VALUE1% of %VALUE2%)."},
    {u"OnlineSys_MissionChanged", u"Operation: %MISSIONNAME% (%DIFFICULTY%)"},
    {u"OnlineSys_DifficultyChanged", u"Difficulty: %DIFFICULTY% (%MISSIONNAME%)"},
    {u"OnlineSys_WeaponCapLock", u"Weapon limit on: level %VALUE1% (%MISSIONNAME%, %DIFFICULTY%)"},
    {u"OnlineSys_WeaponCapUnlock", u"Weapon limit off (%MISSIONNAME%, %DIFFICULTY%)"},
    {u"OnlineSys_ArmorCapLock", u"Armour limit on: %VALUE1% for the %SOLDIERTYPE% (%MISSIONNAME%, %DIFFICULTY%)"},
    {u"OnlineSys_ArmorCapUnlock", u"Armour limit off (%MISSIONNAME%, %DIFFICULTY%)"},
    // The soldier HUD's prompts and the second local player's label.
    {u"HUD_BOARD_RESCUE", u"Rescue your comrade"},
    {u"HUD_BOARD_VEHICLE_RIDE", u"Board the vehicle"},
    {u"Online_PlayerTag_2P", u"Player 2"},
    // The invitation screens.
    {u"Sys_InviteAccepted", u"You accepted the invitation. Joining the squad's lobby."},
    {u"Sys_JoinGameAccepted", u"You are joining your friend's game."},
    {u"Sys_InviteFailed", u"The invitation could not be accepted."},
    {u"Sys_JoinGameFailed", u"Your friend's game could not be joined."},
    {u"RoomCreate_Join", u"Joining the room..."},
    // The headquarters: its menu, the mission select and the difficulties.
    {u"VexMenu_Start", u"Start a mission"},
    {u"VexMenu_Equipment", u"Equipment"},
    {u"VexMenu_Equipment2P1", u"Equipment: player 1"},
    {u"VexMenu_Equipment2P2", u"Equipment: player 2"},
    {u"VexMenu_Status", u"Status"},
    {u"VexMenu_Option", u"Options"},
    {u"VexMenu_SystemOption", u"System options"},
    {u"VexMenu_RetuenTitle", u"Return to title"},
    {u"VexMenuInfo_Start", u"Choose a mission and its difficulty, then deploy."},
    {u"VexMenuInfo_Equipment", u"Choose the soldier and the weapons to carry."},
    {u"VexMenuInfo_Status", u"Look at the records of the campaign."},
    {u"VexMenuInfo_Option", u"Sound volumes, camera, controls and display of each player."},
    {u"VexMenuInfo_SystemOption", u"Graphics, screen and language."},
    {u"VexMenuInfo_Return", u"Leave the headquarters and return to the title."},
    {u"VexMenu_ConfirmReturn", u"Return to the title? Progress not saved is lost."},
    {u"Sys_Control_EnableOnly", u"<\u25CB>Select"},
    {u"Sys_Control_KeyboardEnableOnly", u"Enter: Select"},
    {u"Sys_Control_Description_Mission", u"<\u25CB>Select <\u00D7>Back  Y: Medals  RT/RB: Scroll"},
    {u"Sys_Control_KeyboardDescription_Mission", u"Enter: OK  Esc: Back  Y: Medals  PgUp/Dn: Scroll"},
    {u"Sys_Control_Description_MissionView", u"<\u00D7>Back  Y: Medals"},
    {u"Sys_Control_KeyboardDescription_MissionView", u"Esc: Back  Y: Medals"},
    {u"MissionSelectTitleBar", u"Missions"},
    {u"MissionSelectNotOpen", u"This mission is not open yet."},
    {u"MissionSelect_NotOpenMissionDesc", u"Clear the missions before this one to open it."},
    {u"Vuduvi", u"Vuduvi"},
    {u"VuzErarid", u"Vuz Erarid"},
    {u"Dorozo", u"Dorozo"},
    {u"DazeVaver", u"Daze Vaver"},
    {u"LevelSelect_Easy", u"Easy"},
    {u"LevelSelect_Normal", u"Normal"},
    {u"LevelSelect_Hard", u"Hard"},
    {u"LevelSelect_Hardest", u"Hardest"},
    {u"LevelSelect_Inferno", u"Inferno"},
    {u"LevelSelect_Easy_Desc", u"Fewer and weaker enemies. For a first sortie."},
    {u"LevelSelect_Normal_Desc", u"The enemies as the mission intends."},
    {u"LevelSelect_Hard_Desc", u"Tougher enemies; better weapons drop."},
    {u"LevelSelect_Hardest_Desc", u"Far tougher enemies; rare weapons drop."},
    {u"LevelSelect_Inferno_Desc", u"The toughest enemies and the rarest weapons."},
    // The equipment menu, its weapon select and the weapon categories.
    {u"EquipSel_Title", u"Equipment"},
    {u"EquipSel_PlayerType", u"Soldier"},
    {u"EquipSel_Custom", u"Colours"},
    {u"EquipSel_Armor", u"Armour"},
    {u"EquipSel_PlayerTypeInfo", u"Choose the soldier to deploy as."},
    {u"EquipSel_WeaponInfo", u": choose the weapon this slot carries into the next mission."},
    {u"EquipSel_WeaponFixedInfo", u": this soldier carries the weapon its class gives this slot; it cannot be changed."},
    {u"EquipSel_CustomInfo", u"Choose the colours of the soldier's body and trim."},
    {u"EquipSel_ArmorInfo", u"Choose how much of the collected armour the soldier takes along."},
    {u"EquipSel_WeaponLv", u"Lv"},
    {u"EquipSel_WeaponLevel", u"Level"},
    {u"Weapon_Slot1", u"Weapon 1"},
    {u"Weapon_Slot2", u"Weapon 2"},
    {u"Weapon_Slot3", u"Weapon 3"},
    {u"Weapon_SlotVehicle", u"Vehicle"},
    {u"Weapon_Slot1L", u"Left hand 1"},
    {u"Weapon_Slot1R", u"Right hand 1"},
    {u"Weapon_Slot2L", u"Left hand 2"},
    {u"Weapon_Slot2R", u"Right hand 2"},
    {u"WeaponCategory_Rifle", u"Rifles"},
    {u"WeaponCategory_Laser", u"Lasers"},
    {u"WeaponCategory_Launcher", u"Launchers"},
    {u"WeaponCategory_Special", u"Special"},
    {u"WeaponCategory_Hammer", u"Hammers"},
    {u"WeaponCategory_Shield", u"Shields"},
    {u"WeaponCategory_Cannon", u"Cannons"},
    {u"WeaponCategory_Energy", u"Energy weapons"},
    // The soldier select and the status panels.
    {u"SoldierType_Title", u"Soldier Type"},
    {u"Vuduvi_Info", u"Vuduvi: the rifleman. Two weapons of any hand-held kind; sturdy and quick on foot."},
    {u"VuzErarid_Info", u"VuzErarid: the engineer. Two weapons and the field kit; lighter armour."},
    {u"Dorozo_Info", u"Dorozo: the heavy trooper. A hammer, a shield and a cannon; the thickest armour."},
    {u"DazeVaver_Info", u"DazeVaver: the winged soldier. An energy laser and a rifle; flies on its wings."},
    {u"PlayerPanel_SoldierType", u"Soldier"},
    {u"PlayerPanel_Armor", u"Armour"},
    // The online flow's note of a lost room.
    {u"Online_RoomLost", u"The connection to the room was lost."},
};

// The slot list, the save and load screens and the mission result: the
// rows' labels and descriptions, the time units (a save time reads
// "2026/12/17 9h5m3s", a play time "1h02m03s"), the nickname keyboard and
// the messages of the save folder.
constexpr KeyText kSaveScreenTexts[] = {
    {u"GameMode_SaveSlot", u"Save slots"},
    {u"LoadSaveInfo_Slot", u"Slot "},
    {u"LoadSaveInfo_SlotNew", u"(new game)"},
    {u"LoadSaveInfo_SlotNewDesc", u"An empty slot. Choose it to start a new game under a nickname."},
    {u"LoadSaveInfo_SlotCorrupt", u"(damaged)"},
    {u"LoadSaveInfo_SlotCorruptDesc", u"This slot's save files cannot be read. Delete the slot to use it again."},
    {u"LoadSaveInfo_SlotDesc", u"A saved game. Choose it to go on playing."},
    {u"LoadSaveInfo_PlayTime", u"Play time:"},
    {u"LoadSaveInfo_SaveTime", u"Saved:"},
    {u"LoadSaveInfo_Hours", u"h"},
    {u"LoadSaveInfo_HH", u"h"},
    {u"LoadSaveInfo_MM", u"m"},
    {u"LoadSaveInfo_SS", u"s"},
    {u"Sys_Control_Description_SlotSelect", u"<\u25CB>Select <\u00D7>Back  X: Rename  Y: Delete"},
    {u"Sys_Control_KeyboardDescription_SlotSelect", u"Enter: OK  Esc: Back  X: Rename  Y: Delete"},
    {u"Sys_Control_Description_BrokenSlot", u"<\u25CB>Select <\u00D7>Back  Y: Delete"},
    {u"Sys_Control_KeyboardDescription_BrokenSlot", u"Enter: OK  Esc: Back  Y: Delete"},
    {u"Nickname_TitleNew", u"Enter a nickname"},
    {u"Nickname_Default", u"Soldier"},
    {u"Nickname_BlankText", u"Enter a nickname of at least one character."},
    {u"Nickname_Confirm", u"Play under this nickname? "},
    {u"Contents_SlotBroken", u"This slot is damaged and cannot be loaded."},
    {u"Contents_SaveSlotDelete", u"Delete this slot? Its saved game is lost."},
    {u"Contents_SaveSlotDeleted", u"The slot was deleted."},
    {u"Contents_SaveFailed", u"Saving failed. Give up this save?"},
    {u"Contents_NotExistSaveDirectoryLoadFailed", u"The save folder was not found:\n%ls"},
    {u"Contents_NotExistSaveDirectorySaveFailed", u"The save folder cannot be written:\n%ls\nGive up this save?"},
    {u"Contents_SystemBrokenRemake", u"The system save is damaged and is made anew."},
    {u"LoadSave_LoadNg", u"Loading the saved game failed."},
    {u"MissionResult_TitleBar", u"Mission results"},
    {u"MissionResult_ItemArmor", u"Armour collected"},
    {u"MissionResult_ArmorNum", u" pcs"},
};

// The system options' texts; the Japanese table has its own, so a language
// change shows on every label.
constexpr KeyText kSystemOptionTexts[] = {
    {u"OptionSystem_AntiAlias", u"Anti-aliasing"},
    {u"OptionSystem_Shadow", u"Shadows"},
    {u"OptionSystem_TextureLevel", u"Texture filtering "},
    {u"OptionSystem_DisplaySetting", u"Display settings"},
    {u"OptionSystem_LanguageSetting", u"Language settings"},
    {u"OptionSystem_FullScreen", u"Full screen"},
    {u"OptionSystem_LetterBox", u"Letterbox (16:9)"},
    {u"OptionSystem_Resolution", u"Resolution"},
    {u"OptionSystem_Language", u"Text language"},
    {u"OptionSystem_VoiceLanguage", u"Voice language"},
    {u"OptionSystem_LanguageJapan", u"Japanese"},
    {u"OptionSystem_LanguageEnglish", u"English"},
    {u"OptionSystem_LanguageChainese", u"Chinese"},
    {u"RoomSetting_Apply", u"Apply"},
    {u"Sys_ConfirmChangeScreenMode", u"Screen mode changed"},
    {u"Sys_ConfirmChangeScreenModeText", u"Keep this screen mode? It returns to the last one in %d seconds."},
};
// Holds the same 16 keys as kSystemOptionTexts plus VexMenu_SystemOption, Option_ON and
// Option_OFF. Keys are matched letter for letter, so rename a key in both arrays together;
// otherwise the Japanese table would carry the old key in Japanese and the new one in English. The
// countdown text needs its single %d just as the English one does, and the blank at the end of the
// texture label is part of the text in both languages.
constexpr KeyText kSystemOptionTextsJapanese[] = {
    {u"OptionSystem_AntiAlias", u"アンチエイリアス"},
    {u"OptionSystem_Shadow", u"影"},
    {u"OptionSystem_TextureLevel", u"テクスチャ品質 "},
    {u"OptionSystem_DisplaySetting", u"画面設定"},
    {u"OptionSystem_LanguageSetting", u"言語設定"},
    {u"OptionSystem_FullScreen", u"フルスクリーン"},
    {u"OptionSystem_LetterBox", u"レターボックス (16:9)"},
    {u"OptionSystem_Resolution", u"解像度"},
    {u"OptionSystem_Language", u"表示言語"},
    {u"OptionSystem_VoiceLanguage", u"音声言語"},
    {u"OptionSystem_LanguageJapan", u"日本語"},
    {u"OptionSystem_LanguageEnglish", u"英語"},
    {u"OptionSystem_LanguageChainese", u"中国語"},
    {u"RoomSetting_Apply", u"適用"},
    {u"Sys_ConfirmChangeScreenMode", u"画面モードを変更しました"},
    {u"Sys_ConfirmChangeScreenModeText", u"この画面モードでよろしいですか？ %d 秒後に元に戻ります。"},
    {u"VexMenu_SystemOption", u"システムオプション"},
    {u"Option_ON", u"オン"},
    {u"Option_OFF", u"オフ"},
};

// The vehicles' seat names, which their riding positions name.
constexpr KeyText kSeatTexts[] = {
    {u"Vehicle_Driver", u"Driver"},
    {u"Vehicle_Gunner", u"Gunner"},
    {u"Vehicle_Passenger", u"Passenger"},
};
// Must name the same keys as kSeatTexts. TextTable reads one of the two arrays and never both, so
// a seat added only to the English one would get no text from here in the Japanese table, not even
// an English one.
constexpr KeyText kSeatTextsJapanese[] = {
    {u"Vehicle_Driver", u"運転手"},
    {u"Vehicle_Gunner", u"砲手"},
    {u"Vehicle_Passenger", u"同乗者"},
};

// Returns the finished file's bytes for one language. With japanese set, the Japanese rows go in
// ahead of the English ones, and the English rows then fill the keys that are left, so a key
// without a translation still has a text. Without it the table holds no row of the two Japanese
// arrays. A new source of texts needs its own loop here, placed by the priority its texts should
// have over the others.
std::vector<uint8_t> TextTable(bool japanese = false) {
    datakit::TpoWriter table;
    // Each key once: the Japanese texts first, and the others only for keys
    // not given yet.
    std::set<std::u16string> given;
    // Takes literal pointers from the arrays as well as the key and text types of the other
    // modules' lists, hence the auto parameters. The key is copied into a std::u16string so that
    // the set compares characters and not addresses. insert reports true only for a key it did not
    // hold yet, so a repeated key is dropped silently, with its text. Texts are passed on as they
    // stand: %d, %ls and names such as %PLAYERNAME1% are not filled in here.
    const auto add = [&](const auto& key, const auto& text) {
        if (given.insert(std::u16string(key)).second) table.Add(key, datakit::TpoNode::String(text));
    };
    // Has to stay the first loop, since a later row can't replace an earlier one. If it ran after
    // the next loop, the 16 shared option labels would already be taken by their English texts and
    // the language change would not show on them.
    if (japanese)
        for (const KeyText& entry : kSystemOptionTextsJapanese) add(entry.key, entry.text);
    // Runs for both languages. In the Japanese table all 16 rows are refused at present, because
    // their keys came in just before; a row added only to the English array would pass and show in
    // English.
    for (const KeyText& entry : kSystemOptionTexts) add(entry.key, entry.text);
    // The two arms are wrapped in spans to give them one type whatever the lengths of the arrays.
    // Bare arrays of different lengths would decay to pointers in the conditional, and a
    // range-based for can't walk a pointer. The span only views the constexpr arrays, so nothing
    // is copied.
    for (const KeyText& entry : japanese ? std::span<const KeyText>(kSeatTextsJapanese) : std::span<const KeyText>(kSeatTexts))
        add(entry.key, entry.text);
    // VexMenu_SystemOption shows the order at work. In the Japanese table the key was given by the
    // first loop, so the row "System options" here is refused and the Japanese label stays. In the
    // other tables the key is still free at this point and the English label goes in.
    for (const KeyText& entry : kTexts) add(entry.key, entry.text);
    // From here on a list can only add keys. Where one repeats a key of the arrays read above, its
    // text is ignored, so to change such a text edit the array and not the list.
    for (const auto& [key, text] : LoadingTexts()) add(key, text);
    // Blanks at the ends of these texts are kept, as in "Slot " and " pcs", because nothing on the
    // way to the writer trims them. They set the distance to whatever is shown next to the label.
    for (const KeyText& entry : kSaveScreenTexts) add(entry.key, entry.text);
    // Should this list or a later one carry Option_ON or Option_OFF, the Japanese table still
    // keeps the texts given for them in the first loop.
    for (const auto& [key, text] : OptionsTexts()) add(key, text);
    for (const auto& [key, text] : KeyConfigTexts()) add(key, text);
    for (const auto& [key, text] : ColourMenuTexts()) add(key, text);
    for (const auto& [key, text] : VersusTexts()) add(key, text);
    for (const auto& [key, text] : RoomScreenTexts()) add(key, text);
    // Last and therefore weakest: a text from this list is used only if no source above has given
    // its key.
    for (const auto& [key, text] : ChatScreenTexts()) add(key, text);
    // The data tools store parameter files big-endian; the engine converts
    // them on load.
    return table.Write(datakit::Endian::Big);
}

}  // namespace

// Rebuilds each table from its sources on every call. The place in the vector is the language's
// number as the header gives it, so a new language belongs at the end; put in the middle, it would
// shift the numbers of those after it.
std::vector<datakit::CpkFileSpec> TextTableEntries() {
    // Only the first entry asks for the Japanese rows. The other two take the default argument, so
    // they are made from the same English texts and differ only in their file names.
    return {ArchiveEntry("etc", "TextTable_steam.txt_tpo", TextTable(true)),
            ArchiveEntry("etc", "TextTable_steam_en.txt_tpo", TextTable()),
            ArchiveEntry("etc", "TextTable_steam_cn.txt_tpo", TextTable())};
}

}  // namespace sampledata
