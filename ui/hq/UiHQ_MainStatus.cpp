/*
 * Draws one player's equipment panel from values cached by LoadSlots, which reads the class
 * entry's weapons, slot labels and armour out of the game data. The constructor fills the class
 * keys and text cells, OnMessage changes the entry, the visibility or the dimming, and Update
 * settles the visibility. Draw reloads the cache before it paints the lines, the texts and the
 * dimming quad in that order, and the text getters give what the last LoadSlots left.
 */
#include "ui/hq/UiHQ_MainStatus.h"

#include <algorithm>

#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"

namespace {

constexpr float kStatusGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kStatusBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr int32_t kStatusAligned = ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY;

void StatusVertices(xgl::gs::Context& context, const float (&colour)[4], pal::gpu::PrimitiveTopology topology,
                    const float (*points)[3], uint32_t count) {
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                static_cast<int32_t>(topology), points, count);
}

}  // namespace

void UiHQ_MainStatus::Placement(int32_t playerCount, int32_t player, float& x, float& y) {
    x = 500.0f;
    y = playerCount < 2 ? 165.0f : player == 0 ? -150.0f : 210.0f;
}

std::u16string UiHQ_MainStatus::LevelText(int32_t level) { return tpk::FormatWideString(u"Lv%d", std::max(level, 0)); }

UiHQ_MainStatus::UiHQ_MainStatus(InitParamBase& param) : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) m_player = own->player;
    float x = 0.0f, y = 0.0f;
    Placement(hq::PlayerCount(), m_player, x, y);
    hq::PlaceFrame(*this, -200, -85, 360, 170, kYaw, x, y);
    DisableInput();

    const GameDataMgr* data = GameDataMgr::GetInstance();
    if (!m_text.Open()) {
        // Traced by the text file; the panel keeps its window and lines.
        m_class = data ? data->GetSelectedSoldier(m_player) : 0;
        return;
    }
    if (data) {
        for (int32_t s = 0; s < data->GetTable().GetSoldierCount(); ++s) {
            const char16_t* key = TpoText(data->GetTable().GetSoldier(s), 1);
            // A soldier without a key still adds an empty string, so that a position in
            // m_classKeys equals the soldier entry that ClassText looks up.
            m_classKeys.emplace_back(key ? key : u"");
        }
    }
    LoadSlots(data ? data->GetSelectedSoldier(m_player) : 0);
    // Columns in the 360 wide frame: the title from 5 to 81, labels from 5 to 130, names from 131
    // to 301, levels from 311 to 355. The lower rows are computed from these same cells.
    m_rects[0] = {5.0f, 2.5f, 76.0f, 25.0f};
    m_rects[1] = {5.0f, 2.5f, 125.0f, 25.0f};
    m_rects[2] = {131.0f, 2.5f, 170.0f, 25.0f};
    m_rects[3] = {311.0f, 2.5f, 44.0f, 25.0f};
    m_normal = 1;
    m_visibility = kShown;
}

UiHQ_MainStatus::~UiHQ_MainStatus() = default;

// Sets every cached value anew, so nothing of the former entry survives: places past the slot
// count get weapon -1 and an empty label, and without game data the count is 0. OnMessage passes
// its entry on unchecked, which is why the durability read below tests it.
void UiHQ_MainStatus::LoadSlots(int32_t entry) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    m_class = entry;
    const tpk::TpoValue* soldier = data ? data->GetTable().GetSoldier(entry) : nullptr;
    m_slotCount = data ? std::clamp(data->GetTable().GetSlotCount(entry), 0, kMaxSlots) : 0;
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        m_weapons[i] = i < m_slotCount && data ? data->ReadLoadoutWeapon(m_player, entry, i) : -1;
        const char16_t* label = i < m_slotCount && data ? data->GetTable().ReadEntry(entry, i).slotName : nullptr;
        m_slotLabels[i] = label ? label : u"";
    }
    m_armour = 0.0f;
    // The durability array is indexed by player and entry, so both are tested first; when they
    // fail the armour stays 0. Element 3 of the soldier holds the base at 0 and the gain per point
    // at 1: 10 points with {200, 3} give 10 x 3 + 200 = 230.
    if (data && m_player >= 0 && m_player <= 1 && entry >= 0 && entry < GameDataTable::kMaxSoldiers) {
        const tpk::TpoValue* pair = soldier ? soldier->GetElement(3) : nullptr;
        const int32_t points = data->EquipmentRecord().loadouts[m_player].durability[entry];
        m_armour = static_cast<float>(points) * TpoNumber(pair, 1, 0.0f) + TpoNumber(pair, 0, 0.0f);
    }
}

std::u16string UiHQ_MainStatus::TitleText() const {
    if (hq::PlayerCount() < 2) return hq::Text(u"PlayerPanel_SoldierType");
    return hq::Text(m_player == 0 ? u"PlayerPanel_1P" : u"PlayerPanel_2P");
}

// Gives an empty text for an entry without a key. That includes every entry when the weapon text
// did not open, because the constructor then returns before filling the keys.
std::u16string UiHQ_MainStatus::ClassText() const {
    return m_class >= 0 && m_class < static_cast<int32_t>(m_classKeys.size())
               ? hq::Text(m_classKeys[static_cast<size_t>(m_class)])
               : std::u16string();
}

std::u16string UiHQ_MainStatus::ArmourText() const {
    return tpk::FormatWideString(u"%d", static_cast<int32_t>(m_armour));
}

std::u16string UiHQ_MainStatus::SlotLabel(int32_t slot) const {
    return slot >= 0 && slot < m_slotCount ? hq::Text(m_slotLabels[slot]) : std::u16string();
}

std::u16string UiHQ_MainStatus::WeaponName(int32_t slot) const {
    return slot >= 0 && slot < m_slotCount ? m_text.Name(m_weapons[slot], hq::TextLanguage()) : std::u16string();
}

std::u16string UiHQ_MainStatus::WeaponLevelText(int32_t slot) const {
    return slot >= 0 && slot < m_slotCount ? LevelText(hq::WeaponLevel(m_weapons[slot])) : std::u16string();
}

bool UiHQ_MainStatus::OnMessage(uint32_t type, void* message) {
    const auto* words = static_cast<const int32_t*>(message);
    switch (type) {
    case hq::kMessageClassPreview:
        // Here the player is the first word and the entry the second; the dimming message below
        // has the player second.
        if (words && words[0] == m_player) LoadSlots(words[1]);
        return true;
    case hq::kMessageViewVisibility:
        if (words) {
            // The commands are not the Visibility values: command 2 stores kHidden, which is 1.
            // Command 1 skips a panel already hidden, since kHiding passes the test in Draw and
            // would bring it back for a moment. No player is compared, so a panel obeys whichever
            // player it belongs to.
            if (words[0] == 0 || words[0] == 3) m_visibility = kShown;
            else if (words[0] == 1 && m_visibility != kHidden) m_visibility = kHiding;
            else if (words[0] == 2) m_visibility = kHidden;
        }
        return true;
    case hq::kMessageStatusDim:
        if (words && words[1] == m_player) m_normal = words[0] != 0 ? 0 : 1;
        return true;
    default:
        return UiFrame_Model::OnMessage(type, message);
    }
}

void UiHQ_MainStatus::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // kHiding lasts until this step, which lets Draw paint the panel before kHidden stops it.
    if (m_visibility == kShowing) m_visibility = kShown;
    else if (m_visibility == kHiding) m_visibility = kHidden;
}

void UiHQ_MainStatus::DrawTexts(xgl::gs::Context& context) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font || !m_text.IsOpen()) return;
    font->SetBorder(xgl::Font::kMaterialBordered, kStatusBlack, 2.0f);
    ui::TextDrawParam text;
    text.context = &context;
    text.font = font;
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    auto draw = [&](const ui::TextRect& box, const std::u16string& line, int32_t flags, float scale, float spacing) {
        text.scale = scale;
        text.letterSpacing = spacing;
        font->SetScale(scale, scale);
        ui::DrawTextAligned(text, box, line.c_str(), flags);
    };
    const ui::TextRect& r0 = m_rects[0];
    const ui::TextRect& r1 = m_rects[1];
    const ui::TextRect& r2 = m_rects[2];
    const ui::TextRect& r3 = m_rects[3];
    draw(r0, TitleText(), ui::kTextCenterX | kStatusAligned, 0.7f, 2.0f);
    draw(r2, ClassText(), kStatusAligned, 0.7f, 2.0f);
    draw({r1.x, r1.y + r1.height + 5.0f, r1.width, r1.height}, hq::Text(u"PlayerPanel_Armor"), kStatusAligned, 0.5f,
         3.0f);
    draw({r2.x, r2.y + r2.height + 5.0f, r2.width, r2.height}, ArmourText(), kStatusAligned, 0.7f, 3.0f);
    for (int32_t i = 0; i < m_slotCount; ++i) {
        // Title and armour take the first two rows, hence + 2. With 25 pixel cells slot 0 starts
        // at 10 + 50 + 2.5 = 62.5 and slot 3 at 137.5, ending at 162.5 inside the 170 high frame.
        const float row = static_cast<float>(i + 2);
        draw({r1.x, 10.0f + r1.height * row + r1.y, r1.width, r1.height}, SlotLabel(i), kStatusAligned, 0.5f, 5.0f);
        draw({r2.x, 10.0f + r2.height * row + r2.y, r2.width, r2.height}, WeaponName(i), kStatusAligned, 0.5f, 5.0f);
        draw({r3.x, 10.0f + r3.height * row + r3.y, r3.width, r3.height}, WeaponLevelText(i), kStatusAligned, 0.5f,
             5.0f);
    }
    font->EndDraw(context);
    // Undoes the border set above, as the font comes from UiResource and other screens draw with
    // it too.
    font->SetBorder(xgl::Font::kMaterialPlain, kStatusBlack, 0.0f);
}

void UiHQ_MainStatus::Draw(xgl::gs::Context& context) {
    if (m_visibility == kHidden || !BeginFrameDraw(context)) return;
    // Equipment changed on other screens shows at once.
    LoadSlots(m_class);
    const float width = static_cast<float>(GetRect()->width);
    const float height = static_cast<float>(GetRect()->height);
    const ui::TextRect& r1 = m_rects[1];
    const float x = m_rects[2].x - 5.0f;
    // The horizontal lines fall at 25 + 2.5 + 2.5 = 30 and 2.5 + 50 + 5 = 57.5, above and below
    // the armour row; the vertical one stands at 131 - 5 = 126.
    const float lines[6][3] = {{0.0f, r1.height + r1.y + 2.5f, 0.0f},    {width, r1.height + r1.y + 2.5f, 0.0f},
                               {0.0f, r1.y + 2.0f * r1.height + 5.0f, 0.0f}, {width, r1.y + 2.0f * r1.height + 5.0f, 0.0f},
                               {x, 0.0f, 0.0f},                          {x, height, 0.0f}};
    StatusVertices(context, kStatusGreen, pal::gpu::PrimitiveTopology::LineList, lines, 6);
    DrawTexts(context);
    // Drawn last so that the quad covers the lines and texts as well.
    if (!m_normal) {
        const float quad[4][3] = {{width, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {width, height, 0.0f}, {0.0f, height, 0.0f}};
        StatusVertices(context, kDimColour, pal::gpu::PrimitiveTopology::TriangleStrip, quad, 4);
    }
    EndFrameDraw(context);
}
