#include "ui/framework/ControlDescription.h"

namespace ui {

namespace {

struct KeyPair {
    const char16_t* pad;
    const char16_t* keyboard;
};

constexpr KeyPair kKeys[kControlDescriptionCount] = {
    {u"Sys_Control_EnableOnly", u"Sys_Control_KeyboardEnableOnly"},
    {u"Sys_Control_Description", u"Sys_Control_KeyboardDescription"},
    {u"Sys_Control_Description_Mission", u"Sys_Control_KeyboardDescription_Mission"},
    {u"Sys_Control_Description_MissionView", u"Sys_Control_KeyboardDescription_MissionView"},
    {u"Sys_Control_Description_Color", u"Sys_Control_KeyboardDescription_Color"},
    {u"Sys_Control_Description_SlotSelect", u"Sys_Control_KeyboardDescription_SlotSelect"},
    {u"Sys_Control_Description_BrokenSlot", u"Sys_Control_KeyboardDescription_BrokenSlot"},
    {u"Sys_Control_Description_SlotSelectForInvite", u"Sys_Control_KeyboardDescription_SlotSelectForInvite"},
    {u"Sys_Control_Description_BrokenSlotForInvite", u"Sys_Control_KeyboardDescription_BrokenSlotForInvite"},
    {u"Sys_Control_Description_Room", u"Sys_Control_KeyboardDescription_Room"},
    {u"Sys_Control_Description_WeaponSelect", u"Sys_Control_KeyboardDescription_WeaponSelect"},
    {u"Sys_Control_Description_Search", u"Sys_Control_KeyboardDescription_Search"},
};

}  // namespace

const char16_t* GetControlDescriptionKey(int32_t type, bool pad) {
    if (type < 0 || type >= kControlDescriptionCount) return u"";
    return pad ? kKeys[type].pad : kKeys[type].keyboard;
}

const char16_t* GetControlDescriptionKey(int32_t type) { return GetControlDescriptionKey(type, UiPadPrompts != 0); }

}  // namespace ui
