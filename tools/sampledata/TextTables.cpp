#include "tools/sampledata/TextTables.h"

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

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
    {u"VexMenu_TitleBar", u"Vexara"},
    {u"Sys_Control_Description", u"<\u25CB>Select <\u00D7>Back"},
    {u"Sys_Control_KeyboardDescription", u"Enter: Select  Esc: Back"},
    {u"OptionPlayer_NoAssign", u"(none)"},
    {u"Room_BeginGame", u"The operation has begun."},
    {u"Room_EndGame", u"The operation is over."},
    {u"%CHAT_APPEAL%", u"Gestures"},
    {u"%CHAT_KEYBOARD%", u"Type a message"},
    {u"%CHAT_FRIENDS%", u"Invite friends"},
    {u"%CHAT_PROFILES%", u"Squad profiles"},
    {u"%CHAT_PARTY_UI%", u"Friends"},
};

std::vector<uint8_t> TextTable() {
    datakit::TpoWriter table;
    for (const KeyText& entry : kTexts) table.Add(entry.key, datakit::TpoNode::String(entry.text));
    // The data tools store parameter files big-endian; the engine converts
    // them on load.
    return table.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> TextTableEntries() {
    return {ArchiveEntry("etc", "TextTable_steam.txt_tpo", TextTable()),
            ArchiveEntry("etc", "TextTable_steam_en.txt_tpo", TextTable()),
            ArchiveEntry("etc", "TextTable_steam_cn.txt_tpo", TextTable())};
}

}  // namespace sampledata
