/*
 * Supplies the wording of the room settings screens as one constant table of key and text pairs.
 * The table is built inside the accessor on its first call, and later calls hand back the same
 * object, so callers share it and never own it.
 */
#include "tools/sampledata/RoomScreenTexts.h"

namespace sampledata {

// The returned reference stays valid until static objects are destroyed at program exit, and its
// const type keeps callers from altering the shared table. Pairs come in the order written below,
// which is not sorted by key.
const std::vector<std::pair<const char16_t*, const char16_t*>>& RoomScreenTexts() {
    // A function-local static is initialised once, even when several threads make the first call
    // together. The pairs hold bare pointers, which works because string literals live as long as
    // the program; a pointer into a temporary string would dangle. Names between percent signs, as
    // in "%PLAYERNAME%'s room", are stored as they stand, and the vector does not reject a key
    // entered twice.
    static const std::vector<std::pair<const char16_t*, const char16_t*>> kTexts = {
        {u"RoomCreate_Title", u"Create a room"},
        {u"RoomCreate_Cancel", u"Stop creating the room and go back?"},
        {u"RoomSetting_Name", u"Room name"},
        {u"RoomSetting_Name_Title", u"Enter the room's name"},
        {u"RoomSetting_PublicCount_Title", u"Players"},
        {u"RoomSetting_PublicCount", u"Open places"},
        {u"RoomSetting_PrivateCount", u"Places for friends"},
        {u"RoomSetting_CountUnit", u" players"},
        {u"RoomSetting_CountUnits", u"players"},
        {u"RoomSetting_UGC", u"Player texts"},
        {u"RoomSetting_UGCButton", u"Show the names and words players write in this room?"},
        {u"RoomSetting_UGCEnable", u"Shown"},
        {u"RoomSetting_UGCDisable", u"Hidden"},
        {u"RoomSetting_Chat", u"Chat"},
        {u"RoomSetting_ChatButton", u"Allow chat in this room?"},
        {u"RoomSetting_ChatEnable", u"Allowed"},
        {u"RoomSetting_ChatDisable", u"Not allowed"},
        {u"RoomSetting_Mission", u"Mission"},
        {u"RoomSetting_Difficulty", u"Difficulty"},
        {u"RoomSetting_WeaponCap", u"Weapon limit"},
        {u"RoomSetting_HelthCap", u"Armour limit"},
        {u"RoomSetting_Weapon_Confirmation", u"Hold the players' weapons to the mission's limit?"},
        {u"RoomSetting_Armor_Confirmation", u"Hold the players' armour to the mission's limit?"},
        {u"RoomSetting_Weapon_Yes", u"Limited"},
        {u"RoomSetting_Weapon_No", u"Free"},
        {u"RoomSetting_FixedPhrase1", u"Greetings"},
        {u"RoomSetting_Free_Title", u"Free words"},
        {u"RoomSetting_CreateRoom", u"Create the room"},
        {u"RoomFilter_None", u"Any"},
        {u"Online_DefaultRoomName", u"%PLAYERNAME%'s room"},
        {u"Online_DefaultFreeWord", u"Anyone welcome"},
        {u"Online_UGC_RoomName", u"A room"},
        {u"Online_UGC_Freeword", u"(hidden)"},
        {u"Online_Phrase_None", u"(none)"},
        {u"FilterSetting_FixedPhrase1", u"Phrase 1"},
        {u"FilterSetting_FixedPhrase2", u"Phrase 2"},
        {u"FilterSetting_OK", u"OK"},
        {u"FilterSetting_Category", u"Category"},
        {u"FilterSetting_info", u"Phrases"},
        {u"Online_StringVerify", u"Checking the texts..."},
        {u"Online_StringVerifyError", u"\"%INPUTWORD%\" cannot be used."},
        {u"Online_StringVerify_ServerErr", u"The texts could not be checked. Please try again."},
        {u"OnlineError_RoomError", u"The room could not be entered."},
        {u"OnlineError_RoomFull", u"The room is full."},
        {u"Lobby_NotHaveContents", u"This room plays content you do not have."},
        {u"GameMode_OnlineFailed", u"You are not signed in to the store, so online play is not available."},
    };
    return kTexts;
}

}  // namespace sampledata
