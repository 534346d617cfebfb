/*
 * Runs a player's equipment menu: a column of buttons, a panel per button for the soldier and the
 * weapon slots, and a window describing the highlighted item. LoadSlots reads the soldier, class
 * and slot count, from which BuildLabels and then BuildCursor make the buttons, so the three must
 * run in that order. Update moves the highlight, opens the decided item's screen once the decide
 * animation is over, and polls the game data, so changes made in other screens show without a
 * message. The panels and the description are separate frames held by weak handles; each use locks
 * the handle first and skips a frame that is gone.
 */
#include "ui/hq/UiHQEquipment_Main.h"

#include <bit>
#include <cstring>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/font/Font.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Material.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/UiHQEquipment_SelectWeapon.h"

namespace {

// Item labels by soldier class: 0 and 1 carry two weapons, 2 a vehicle
// besides, 3 two in each hand.
constexpr const char16_t* kEquipLabels[3][UiHQEquipment_Main::kItems] = {
    {u"EquipSel_PlayerType", u"Weapon_Slot1", u"Weapon_Slot2", u"", u"", u"EquipSel_Custom", u"EquipSel_Armor"},
    {u"EquipSel_PlayerType", u"Weapon_Slot1", u"Weapon_Slot2", u"Weapon_SlotVehicle", u"", u"EquipSel_Custom",
     u"EquipSel_Armor"},
    {u"EquipSel_PlayerType", u"Weapon_Slot1L", u"Weapon_Slot1R", u"Weapon_Slot2L", u"Weapon_Slot2R",
     u"EquipSel_Custom", u"EquipSel_Armor"},
};
constexpr int32_t kEquipRowHeight = 64;
constexpr const char16_t* kEquipTextArea = u"UI_Window_Textarea";

// Shared by all equipment menus; an opener left empty makes OpenItem print a debug line instead of
// opening a screen.
hq::EquipmentScreenOpeners g_equipmentOpeners;

void EquipCloseChild(xgs::ui::ObjectWeak& child) { ui::CloseAndRelease(child); }

}  // namespace

namespace hq {
// Replaces the whole set, so an opener missing from the new set is lost.
void SetEquipmentScreenOpeners(EquipmentScreenOpeners openers) { g_equipmentOpeners = std::move(openers); }
const EquipmentScreenOpeners& GetEquipmentScreenOpeners() { return g_equipmentOpeners; }
}  // namespace hq

// Returns an empty string, not null, for an item out of range or without a label, so callers may
// test the first character directly. Classes up to 1 share the first row, class 2 takes the
// second, and higher ones the third.
const char16_t* UiHQEquipment_Main::LabelKey(int32_t soldierClass, int32_t item) {
    if (item < 0 || item >= kItems) return u"";
    const int32_t row = soldierClass <= 1 ? 0 : soldierClass == 2 ? 1 : 2;
    return kEquipLabels[row][item];
}

UiHQEquipment_Main::UiHQEquipment_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_player = own->player;
        m_returnFlag = own->returnFlag;
        m_owner = own->ownerHandle;
    }
    hq::PlaceFrame(*this, -125, -300, 250, 600, 0.5f, -500.0f, 30.0f);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);
    // Needs the player number taken from the parameters above.
    EnableInput(m_player);
    SetCovers(true);

    // Labels depend on the class and slot count, so the slots are loaded first.
    LoadSlots();
    BuildLabels();
    // A failure here leaves the child handles empty; the first Update then closes the menu. Labels
    // are already built, but no cursor or panel is.
    if (!m_text.Open()) {
        m_failed = 1;
        return;
    }

    const int32_t players = hq::PlayerCount();
    // With one player the title is general and lower on the screen; with two it names the player's
    // side.
    std::u16string title = hq::Text(players < 2 ? u"EquipSel_Title"
                                                : m_player == 0 ? u"VexMenu_Equipment2P1" : u"VexMenu_Equipment2P2");
    m_children[kHeader] = hq::OpenHeader(title, 284.0f, players < 2 ? 64.0f : 32.0f, 24.0f);
    m_children[kFooter] = hq::OpenFooter(hq::Text(hq::EquipmentFooterKey(m_player)), 690.0f, 0.7f, 740.0f, 30.0f);
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (system) {
        for (int32_t j = 0; j < kPanels; ++j) {
            UiHQEquipment_NowEquipment::InitParam panel;
            panel.position[0] = 0.0f;
            // Rows are 58 apart, starting at -230: panel 2 lies at -114.
            panel.position[1] = static_cast<float>(58 * j - 230);
            panel.position[2] = hq::kDepth;
            m_children[j] = system->Create<UiHQEquipment_NowEquipment>(panel);
        }
        m_children[kDescription] = system->Create<UiHQEquipment_MainDescription>();
    }
    FillPanels();
    BuildCursor();
    FillPanels();
    // Marks the buttons as matching this soldier; otherwise the first Update would rebuild them.
    m_builtEntry = m_entry;
    m_highlighted = kItemSoldier;
    Describe();
}

UiHQEquipment_Main::~UiHQEquipment_Main() = default;

// Refreshes the three fields the rest of the menu works from and tells whether the buttons were
// built for another soldier. Only the entry is compared, so a new slot count for the same entry
// does not ask for a rebuild. Without game data all three become 0.
bool UiHQEquipment_Main::LoadSlots() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    m_entry = data ? data->GetSelectedSoldier(m_player) : 0;
    m_class = data ? data->GetSoldierClass(m_player) : 0;
    // The clamp bounds the loops that use the count as an item or panel index.
    m_slotCount = data ? std::clamp(data->GetTable().GetSlotCount(m_entry), 0, kMaxSlots) : 0;
    return m_entry != m_builtEntry;
}

// True for a slot the player cannot change. For class 2, slot 2 is free and slot 3 fixed; for
// class 0 both are fixed. A negative slot counts as not fixed, so callers check the lower bound
// themselves.
bool UiHQEquipment_Main::IsFixedSlot(int32_t soldierClass, int32_t slot) {
    // The third and fourth slots belong to classes 2 and 3, the fourth to
    // class 3 alone.
    return !(slot < 2 || (slot == 2 && soldierClass >= 2) || (slot == 3 && soldierClass == 3));
}

void UiHQEquipment_Main::BuildLabels() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    for (int32_t i = 0; i < kItems; ++i) {
        const char16_t* key = LabelKey(m_class, i);
        m_labels[i] = *key ? hq::Text(key) : std::u16string();
        // A slot the table gives the soldier but the class does not choose:
        // its own title, on a button that is shown fixed.
        const int32_t slot = i - kItemSlot1;
        // For class 0 with three slots, item 3 has no label key and maps to slot 2, which is
        // fixed, so it takes the table's title. If the table has no title the label stays empty
        // and BuildCursor adds no button.
        if (!*key && slot >= 0 && slot < m_slotCount && IsFixedSlot(m_class, slot) && data) {
            const GameDataTable::SlotEntry entry = data->GetTable().ReadEntry(m_entry, slot);
            if (entry.slotName) m_labels[i] = hq::Text(entry.slotName);
        }
    }
}

// Makes the button list afresh from the current labels. It also sets which panels are visible,
// since both follow from the slot count.
void UiHQEquipment_Main::BuildCursor() {
    hq::InitializeListCursor(m_cursor, *this);
    auto add = [this](int32_t item) {
        const int32_t slot = item - kItemSlot1;
        const bool fixed = slot >= 0 && slot < m_slotCount && item < kItemColour && IsFixedSlot(m_class, slot);
        // A slot the class has no label for gets no button, unless the
        // soldier carries a weapon in it: then the button shows it fixed.
        if (!*LabelKey(m_class, item) && !(fixed && !m_labels[item].empty())) return;
        ui::CursorBase::ItemDesc button;
        // The row follows from the item number, not from how many buttons were added, so buttons
        // keep their places. With two slots there is a gap between the second weapon and the
        // colour button.
        button.rect = {0, kEquipRowHeight * item, 250, 32};
        // The item number travels as the button's value; Update reads it back as the highlight.
        button.value = static_cast<uint64_t>(item);
        m_cursor.AddButton(button, m_labels[item].c_str(), !fixed, false);
    };
    for (int32_t item = kItemSoldier; item <= m_slotCount; ++item) add(item);
    add(kItemColour);
    add(kItemArmour);
    // Panel 0 is the soldier's and slot i uses panel i + 1, so two slots show panels 0 to 2.
    for (int32_t j = 0; j < kPanels; ++j)
        if (auto panel = xgs::ui::LockAs<UiHQEquipment_NowEquipment>(m_children[j])) panel->SetVisible(j <= m_slotCount);
}

// Writes the current names and levels into the panels. It runs in each Update that gets past the
// decide step, so a weapon chosen in another screen appears without notice.
void UiHQEquipment_Main::FillPanels() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t language = hq::TextLanguage();
    if (auto panel = xgs::ui::LockAs<UiHQEquipment_NowEquipment>(m_children[0])) {
        const char16_t* key = data ? TpoText(data->GetTable().GetSoldier(m_entry), 1) : nullptr;
        panel->SetText(key ? hq::Text(key) : std::u16string());
        // A level of -1 leaves the level text empty; a soldier has none.
        panel->SetLevel(-1);
    }
    for (int32_t i = 0; i < m_slotCount; ++i) {
        auto panel = xgs::ui::LockAs<UiHQEquipment_NowEquipment>(m_children[i + 1]);
        if (!panel) continue;
        // Without game data the weapon is -1, and both lookups below are given that value.
        const int32_t weapon = data ? data->ReadLoadoutWeapon(m_player, m_entry, i) : -1;
        panel->SetText(m_text.Name(weapon, language));
        panel->SetLevel(hq::WeaponLevel(weapon));
    }
}

// Weapon slots get their own label in front of a general text, which differs for fixed slots; an
// item that fits no case clears the window.
void UiHQEquipment_Main::Describe() {
    std::u16string text;
    if (m_highlighted == kItemSoldier) text = hq::Text(u"EquipSel_PlayerTypeInfo");
    else if (m_highlighted == kItemColour) text = hq::Text(u"EquipSel_CustomInfo");
    else if (m_highlighted == kItemArmour) text = hq::Text(u"EquipSel_ArmorInfo");
    else if (m_highlighted >= kItemSlot1 && m_highlighted < kItemColour)
        text = m_labels[m_highlighted] + hq::Text(IsFixedSlot(m_class, m_highlighted - kItemSlot1)
                                                      ? u"EquipSel_WeaponFixedInfo"
                                                      : u"EquipSel_WeaponInfo");
    if (auto description = xgs::ui::LockAs<UiHQEquipment_MainDescription>(m_children[kDescription]))
        description->SetText(text);
}

// Weapon slots open their screen directly, the other items through the registered openers. Does
// nothing without a UI system.
void UiHQEquipment_Main::OpenItem(int32_t item) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    if (item >= kItemSlot1 && item < kItemColour) {
        const int32_t slot = item - kItemSlot1;
        // A fixed slot, or a stale highlight on a slot the class lacks,
        // opens nothing.
        if (IsFixedSlot(m_class, slot) || slot >= m_slotCount) return;
        UiHQEquipment_SelectWeapon::InitParam select;
        select.player = m_player;
        select.slot = slot;
        select.ownerHandle = m_owner;
        system->Create<UiHQEquipment_SelectWeapon>(select);
        return;
    }
    bool opened = false;
    if (item == kItemSoldier && g_equipmentOpeners.soldier) {
        g_equipmentOpeners.soldier(m_player, m_owner);
        opened = true;
    } else if (item == kItemColour && g_equipmentOpeners.colour) {
        g_equipmentOpeners.colour(m_player);
        opened = true;
    } else if (item == kItemArmour && g_equipmentOpeners.armour) {
        g_equipmentOpeners.armour(m_player);
        opened = true;
    }
    if (!opened) tpk::DebugPrint("UiHQEquipment_Main::OpenItem( item %d : no screen for it yet )\n", item);
}

void UiHQEquipment_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (m_failed) {
        // Nothing was built: the menu goes at once and the panels it dimmed
        // come back.
        m_failed = 0;
        OnCloseRequest();
        Close();
        return;
    }
    // While the decide animation runs, no input is read and neither highlight nor panels change,
    // so the item opened afterwards is the one that was decided.
    if (!m_cursor.IsDeciding()) {
        // The flag is cleared before opening so that one decision opens one screen.
        if (m_pending) {
            m_pending = 0;
            OpenItem(m_highlighted);
            return;
        }
        if (hq::ReadsInput(*this, param)) {
            const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
            const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
            const uint32_t pressed = set.words[xgs::UiInput::kPressed];
            int32_t dirs = 0;
            if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
            if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
            if (m_cursor.Move(dirs, 0) && m_cursor.GetCurrent()) {
                m_highlighted = static_cast<int32_t>(m_cursor.GetCurrent()->value);
                Describe();
            }
            if ((pressed & xgs::kUiDecide) && m_cursor.GetCurrent()) {
                // The item is not opened here: the flag is picked up by a later Update, once the
                // cursor is no longer deciding.
                m_pending = 1;
                m_cursor.Decide();
            }
            if (pressed & xgs::kUiCancel) {
                ui::PlayMenuSe(u"キャンセル");
                OnCloseRequest();
                RequestClose();
                return;
            }
        }
        // Checked without regard to input, because the soldier can change while another screen is
        // in front of this menu.
        if (LoadSlots()) {
            // Draw leaves the cursor out while this is set, since its buttons are being replaced.
            // The flag must be cleared last, after the new highlight has been described.
            m_rebuilding = 1;
            BuildLabels();
            BuildCursor();
            m_builtEntry = m_entry;
            // The rebuilt list may have other buttons, so the highlight is taken from the cursor
            // instead of being kept.
            if (const ui::CursorBase::Item* current = m_cursor.GetCurrent())
                m_highlighted = static_cast<int32_t>(current->value);
            Describe();
            m_rebuilding = 0;
        }
        // Panel numbers equal item numbers for the soldier and the slots. On the colour or armour
        // button no panel matches and all are unlit.
        for (int32_t j = 0; j < kPanels; ++j)
            if (auto panel = xgs::ui::LockAs<UiHQEquipment_NowEquipment>(m_children[j]))
                panel->SetHighlight(j == m_highlighted);
        FillPanels();
    }
    // Outside the block above, so that the decide animation advances and can end.
    m_cursor.Update(param.elapsed);
}

void UiHQEquipment_Main::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (!m_rebuilding) m_cursor.Draw(context);
    EndFrameDraw(context);
}

// Called by this class before it closes, on cancel and after a failed construction. Empty child
// handles are therefore possible here.
void UiHQEquipment_Main::OnCloseRequest() {
    for (xgs::ui::ObjectWeak& child : m_children) EquipCloseChild(child);
    // The message goes out for each player, not just for this menu's. The view is made visible
    // again only if the opener passed a return flag of 0.
    for (int32_t player = 0; player < hq::PlayerCount(); ++player)
        hq::Broadcast(hq::kMessageStatusDim, {0, player});
    if (m_returnFlag == 0) hq::Broadcast(hq::kMessageViewVisibility, {1});
}

// ---- UiHQEquipment_MainDescription ----

UiHQEquipment_MainDescription::UiHQEquipment_MainDescription(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -300, -100, 600, 200, 0.0f, 0.0f, 180.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 4);
}

void UiHQEquipment_MainDescription::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiHQEquipment_MainDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (xgl::Font* font = UiResource::CurrentFont()) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 2.0f);
        font->SetScale(0.7f, 0.7f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.7f;
        text.letterSpacing = 2.0f;
        const float width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // The text area starts 25 pixels in from the left and top; subtracting 50 from the width
        // leaves the same margin on the right.
        ui::DrawTaggedText(text, {25.0f, 25.0f, width - 50.0f, height - 25.0f}, m_text.c_str(), true);
        font->EndDraw(context);
        // The font is shared with other frames, so the plain material is put back after drawing.
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}

// ---- UiHQEquipment_NowEquipment ----

UiHQEquipment_NowEquipment::UiHQEquipment_NowEquipment(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    float position[4] = {0.0f, 0.0f, hq::kDepth, 1.0f};
    // Another parameter type keeps the default position, the origin.
    if (auto* own = dynamic_cast<InitParam*>(&param)) std::memcpy(position, own->position, sizeof(position));
    hq::PlaceFrame(*this, -300, -16, 600, 32, 0.0f, position[0], position[1]);
    hq::AttachSlide(*this, m_transition, 0.0f, -400.0f, 4);
    // The highlight goes back to the window's own colour of the text area.
    if (AnimationModel* model = GetWindowModel()) {
        // SetHighlight needs this colour to undo the highlight. If the material or its parameter
        // is not found, the member keeps its initial value.
        tpm::InstanceMaterial* area = model->Draw().FindMaterial(kEquipTextArea);
        if (area && area->material) {
            const int64_t index = area->material->FindParameter("color");
            float colour[4];
            if (index >= 0 && area->material->GetParameter(index, colour, sizeof(colour)))
                std::memcpy(m_defaultColour, colour, sizeof(colour));
        }
    }
}

// Update calls this for each panel with on or off, so the colour is written again even when
// nothing changed. The flag is kept even if the window has no model.
void UiHQEquipment_NowEquipment::SetHighlight(bool on) {
    m_highlighted = on ? 1 : 0;
    AnimationModel* model = GetWindowModel();
    if (!model) return;
    const float* colour = on ? kHighlight : m_defaultColour;
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(colour[i]);
    model->SetMaterialParameter(kEquipTextArea, u"color", words);
}

// Level 0 is shown as "Lv0"; only negative levels give no text.
std::u16string UiHQEquipment_NowEquipment::LevelText() const {
    return m_level >= 0 ? tpk::FormatWideString(u"Lv%d", m_level) : std::u16string();
}

void UiHQEquipment_NowEquipment::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiHQEquipment_NowEquipment::Draw(xgl::gs::Context& context) {
    // Visibility is tested first, so a hidden panel never begins a frame draw that would need
    // ending.
    if (!m_visible || !BeginFrameDraw(context)) return;
    if (xgl::Font* font = UiResource::CurrentFont()) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 3.0f);
        font->SetScale(0.8f, 0.8f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.8f;
        text.letterSpacing = 4.0f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // A long name is shrunk to 440 pixels. In a panel 600 wide it ends by 445, which leaves
        // 155 for the level.
        ui::DrawTextAligned(text, {5.0f, 3.0f, 440.0f, 32.0f}, m_text.c_str(), ui::kTextShrinkX);
        const std::u16string level = LevelText();
        // Ending at the panel's right edge.
        if (!level.empty())
            ui::DrawTextAligned(text, {0.0f, 3.0f, static_cast<float>(GetRect()->width), 2000.0f}, level.c_str(),
                                ui::kTextRight);
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}
