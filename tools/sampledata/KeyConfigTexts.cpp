/*
 * Keeps one fixed table that pairs a text key with the English words shown for it. The single
 * function builds the table on its first call and hands callers a reference to the same vector, so
 * there is no order of calls to keep and no copy to pay for. The rows are grouped by screen, with
 * a comment where a group starts.
 */
#include "tools/sampledata/KeyConfigTexts.h"

namespace sampledata {

// The reference stays good until the program's statics are destroyed. Several threads may make the
// first call at once, since C++ initialises a local static only once. The vector is const, so a
// caller that wants more rows has to copy it first.
const std::vector<std::pair<const char16_t*, const char16_t*>>& KeyConfigTexts() {
    // Both halves of a pair are pointers to literals, so a key must be compared by its characters,
    // not by the pointer. Several keys share a label ("Jump" stands under five of them), so the
    // key, not the label, tells rows apart. In keys ending in two numbers the first picks the side
    // and the second the fire: Attack1_2 is the right side's second fire, Attack2_1 the left
    // side's first.
    static const std::vector<std::pair<const char16_t*, const char16_t*>> kTexts = {
        // The pad screens of the standard classes and of the Dorozo.
        {u"OptionPlayer_TechAttack1", u"Attack 1"},
        {u"OptionPlayer_TechAttack2", u"Attack 2"},
        {u"OptionPlayer_TechJump", u"Jump"},
        {u"OptionPlayer_TechWeaponSelect", u"Change weapon"},
        {u"OptionPlayer_TechReload", u"Reload"},
        {u"OptionPlayer_TechRideRescue", u"Board / rescue"},
        {u"OptionPlayer_TechSpot", u"Spot"},
        {u"OptionPlayer_TechChatShortcuts", u"Chat shortcuts"},
        {u"OptionPlayer_DorozoAttack1_1", u"Right weapon"},
        {u"OptionPlayer_DorozoAttack2_1", u"Left weapon"},
        {u"OptionPlayer_DorozoAttack1_2", u"Right weapon, second fire"},
        {u"OptionPlayer_DorozoAttack2_2", u"Left weapon, second fire"},
        {u"OptionPlayer_DorozoJump", u"Jump"},
        {u"OptionPlayer_DorozoWeaponSelect", u"Change weapon"},
        {u"OptionPlayer_DorozoReload", u"Reload"},
        {u"OptionPlayer_DorozoRideRescue", u"Board / rescue"},
        {u"OptionPlayer_DorozoSpot", u"Spot"},
        {u"OptionPlayer_DorozoChatShortcuts", u"Chat shortcuts"},
        {u"OptionPlayer_DorozoDefault", u"Restore defaults"},
        {u"OptionPlayer_DorozoReturn", u"Return"},
        // The keyboard screen of the standard classes.
        {u"OptionPlayer_KeyboardTechAttack1", u"Attack 1"},
        {u"OptionPlayer_KeyboardTechAttack2", u"Attack 2"},
        {u"OptionPlayer_KeyboardTechJump", u"Jump"},
        {u"OptionPlayer_KeyboardTechWeaponSelect", u"Change weapon"},
        {u"OptionPlayer_KeyboardTechReload", u"Reload"},
        // The vehicle menu and the vehicles' keyboard screens.
        {u"OptionPlayer_KeyConfigDrive", u"Drive"},
        {u"OptionPlayer_KeyConfigHeli", u"Helicopter"},
        {u"OptionPlayer_KeyConfigWalkRobo", u"Walking robot"},
        {u"OptionPlayer_KeyConfigCrawler", u"Crawler"},
        {u"OptionPlayer_KeyConfigColossus", u"Colossus"},
        {u"OptionPlayer_KeyboardVehicleAttack1", u"Main gun"},
        {u"OptionPlayer_KeyboardVehicleAttack2", u"Second gun"},
        {u"OptionPlayer_KeyboardVehicleBrake", u"Brake"},
        {u"OptionPlayer_KeyboardHeliAttack1", u"Main gun"},
        {u"OptionPlayer_KeyboardHeliAttack2", u"Second gun"},
        {u"OptionPlayer_KeyboardHeliFlight", u"Climb"},
        {u"OptionPlayer_KeyboardWalkRoboAttack1_1", u"Right arm"},
        {u"OptionPlayer_KeyboardWalkRoboAttack2_1", u"Left arm"},
        {u"OptionPlayer_KeyboardWalkRoboAttack1_2", u"Right arm, second fire"},
        {u"OptionPlayer_KeyboardWalkRoboAttack2_2", u"Left arm, second fire"},
        {u"OptionPlayer_KeyboardWalkRoboJump", u"Jump"},
        {u"OptionPlayer_KeyboardCrawlerAttack1_1", u"Right weapon"},
        {u"OptionPlayer_KeyboardCrawlerAttack2_1", u"Left weapon"},
        {u"OptionPlayer_KeyboardCrawlerAttack1_2", u"Right weapon, second fire"},
        {u"OptionPlayer_KeyboardCrawlerAvoid", u"Dodge"},
        {u"OptionPlayer_KeyboardCrawlerJump", u"Jump"},
        {u"OptionPlayer_KeyboardColossusAttack1_1", u"Right arm"},
        {u"OptionPlayer_KeyboardColossusAttack2_1", u"Left arm"},
        {u"OptionPlayer_KeyboardColossusAttack1_2", u"Right arm, second fire"},
        {u"OptionPlayer_KeyboardColossusAttack2_2", u"Left arm, second fire"},
        {u"OptionPlayer_KeyboardColossusPose", u"Pose"},
        {u"OptionPlayer_KeyboardColossusSub", u"Shoulder weapon"},
    };
    return kTexts;
}

}  // namespace sampledata
