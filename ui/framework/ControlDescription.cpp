/*
 * Chooses the text key of a footer line, splits the line's text into runs and icons, and places
 * them from left to right. Callers parse once, then lay out the items, which rewrites each x. When
 * a line may be too long, ControlDescriptionSqueeze comes first and its result goes into the
 * scaled layout. Both layouts share PlaceItems and differ only in how runs are measured.
 */
#include "ui/framework/ControlDescription.h"

#include <algorithm>

#include "graphics/font/Font.h"

namespace ui {

namespace {

struct KeyPair {
    const char16_t* pad;
    const char16_t* keyboard;
};

// Indexed by description type, so the order of the rows is fixed; a new type also needs
// kControlDescriptionCount raised.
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

// An unknown type gives an empty string, never null, so the result can be used as text directly.
const char16_t* GetControlDescriptionKey(int32_t type, bool pad) {
    if (type < 0 || type >= kControlDescriptionCount) return u"";
    return pad ? kKeys[type].pad : kKeys[type].keyboard;
}

// Reads the input scheme at each call, so a key fetched earlier does not follow a later change.
const char16_t* GetControlDescriptionKey(int32_t type) { return GetControlDescriptionKey(type, UiPadPrompts != 0); }

// "<A>Go <B>Back" becomes an empty run, icon A, "Go ", icon B and "Back". Runs and icons
// alternate, starting with a run.
void ParseControlDescription(std::u16string_view text, std::vector<ControlDescriptionItem>& items) {
    items.clear();
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find(u'<', pos);
        if (open == std::u16string_view::npos) {
            items.push_back({std::u16string(text.substr(pos)), 0, 0.0f});
            return;
        }
        const size_t close = text.find(u'>', open);
        // Items parsed before the unfinished bracket stay in the list.
        if (close == std::u16string_view::npos) return;
        items.push_back({std::u16string(text.substr(pos, open - pos)), 0, 0.0f});
        items.push_back({std::u16string(text.substr(open + 1, close - open - 1)), 1, 0.0f});
        pos = close + 1;
        // A line ending in ">" gets no empty run after it, whereas an empty text still yields one
        // empty run from the branch above.
        if (pos >= text.size()) return;
    }
}

namespace {

// Places each item from x: an icon takes its advance, a text its width as
// `measure` measures it, times `squeezeX`. Returns the line's end.
float PlaceItems(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x,
                 const xgl::Font::TextParam& measure, float squeezeX) {
    for (ControlDescriptionItem& item : items) {
        // Stored before the pen moves, so x is the item's left edge.
        item.x = x;
        if (item.isIcon) {
            x += kControlIconAdvance;
            continue;
        }
        float width = 0.0f, height = 0.0f;
        font.MeasureText(item.text.c_str(), &width, &height, measure, false);
        x += width * squeezeX;
    }
    return x;
}

}  // namespace

float LayOutControlDescription(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x, float scale,
                               float squeezeX) {
    return PlaceItems(font, items, x, font.LayoutParamAt(scale, scale, 0.0f), squeezeX);
}

// Solves for the factor on the runs alone. From x = 0 with two icons (61) and runs of 300 the end
// is 361; for right = 211 the result is (211 - 61) / 300 = 0.5.
float ControlDescriptionSqueeze(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x, float scale,
                                float right) {
    // This writes the unsqueezed positions into the items, so lay them out again with the returned
    // factor before drawing.
    const float end = LayOutControlDescription(font, items, x, scale, 1.0f);
    if (end <= right) return 1.0f;
    float icons = 0.0f;
    for (const ControlDescriptionItem& item : items) icons += item.isIcon ? kControlIconAdvance : 0.0f;
    const float runs = end - x - icons;
    // A line whose icons alone pass the end keeps a sliver of its words.
    constexpr float kNarrowest = 0.1f;
    // With the floor of 0.1 the line may still pass `right`. Without any run width there is
    // nothing to narrow, and the test also avoids dividing by zero.
    return runs > 0.0f ? std::max(kNarrowest, (right - x - icons) / runs) : 1.0f;
}

float LayOutControlDescription(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x) {
    return PlaceItems(font, items, x, font.MeasureParam(), 1.0f);
}

}  // namespace ui
