/*
 * Runs the window in which a player either uses all collected armour or sets a lower durability by
 * hand. The constructor reads the soldier's base durability, gain per point and stored points;
 * Update then moves between a choosing mode, driven by the button cursor, and an editing mode,
 * driven by left and right. Edited points stay in m_edited until the player decides, when
 * StoreSetting writes them to the equipment record and Finish starts the close. Draw only reads
 * this state, and the free functions in hq hold the step arithmetic.
 */
#include "ui/hq/UiHQEquipment_AdjustDurability.h"

#include <algorithm>
#include <cmath>

#include "audio_media/sound/SoundController.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqText.h"

namespace {

constexpr float kArmourCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
constexpr float kArmourWidth = 650.0f;
constexpr float kArrowScale = 35.0f;
constexpr float kPi = 3.14159265358979f;

struct ArmourButton {
    int32_t x, y, width, height;
    // Becomes the cursor item's value, which UpdateChoosing compares with kNoLimit and kEdit.
    int32_t value;
    const char16_t* key;
};
constexpr ArmourButton kArmourButtons[2] = {{150, 150, 300, 32, 0, u"EquipSel_ArmorNoLimit"},
                                            {150, 220, 300, 32, 1, u"EquipSel_ArmorEdit"}};

void PlaySingleSe(const char16_t* preset) {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySinglePresetSe(preset);
}

bool ValidPlayer(int32_t player) { return player == 0 || player == 1; }

}  // namespace

namespace hq {

int32_t ShownDurability(float points, float base, float perArmour) {
    const float value = points * perArmour + base;
    // Written as a negated range test so that NaN fails it too; the cast below is defined only for
    // values an int32_t can hold.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(std::trunc(value));
}

// Counts the whole points needed before the displayed integer changes. With base 200 and 0.25 per
// point, 10 points show 202 (202.5 cut); going up, 12 points show 203, so the result is 2, and
// going down, 7 points show 201, so it is 3.
int32_t PointsToNextDurability(float setting, int32_t direction, float base, float perArmour, float total) {
    if (!(perArmour > 0.0f) || !(total > 0.0f)) return 0;
    const auto e = static_cast<int64_t>(std::trunc(std::clamp(setting, 0.0f, total)));
    const auto bound = static_cast<int64_t>(std::trunc(total));
    // The points left in that direction; at either end this is 0 and there is nothing to search.
    const int64_t room = direction > 0 ? bound - e : e;
    if (room <= 0) return 0;
    const int32_t shown = ShownDurability(static_cast<float>(e), base, perArmour);
    // Bounded by the armour: a change that never comes within it stops at
    // the end of the range.
    for (int64_t k = 1; k <= room; ++k)
        if (ShownDurability(static_cast<float>(e + k * direction), base, perArmour) != shown)
            return static_cast<int32_t>(k);
    return static_cast<int32_t>(room);
}

float ArmourRepeatStep(float repeatSeconds, float minimum, float maximum) {
    if (repeatSeconds < 1.0f) return minimum;
    // The first second stays at the minimum, then the step grows with the cube of the time over
    // ten seconds. With a minimum of 1 and a maximum of 40, six seconds give t 0.5 and a step of 1
    // + 39 * 0.125 = 5.875; from eleven seconds on it is 40.
    const float t = std::clamp(repeatSeconds - 1.0f, 0.0f, 10.0f) / 10.0f;
    return minimum + (maximum - minimum) * t * t * t;
}

float StepArmourSetting(float setting, int32_t direction, float step, float base, float perArmour, float total) {
    const float points = static_cast<float>(PointsToNextDurability(setting, direction, base, perArmour, total));
    // The larger of the two distances is used: the point count makes even a small step change the
    // shown number, and the step takes over as a held key speeds up. The result may carry a
    // fraction, which later steps build on.
    const float moved = setting + static_cast<float>(direction) * std::max(points, step);
    return std::clamp(moved, 0.0f, std::max(total, 0.0f));
}

xgs::ui::ObjectWeak OpenAdjustDurability(int32_t player) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiHQEquipment_AdjustDurability::InitParam param;
    param.player = player;
    return system->Create<UiHQEquipment_AdjustDurability>(param);
}

}  // namespace hq

UiHQEquipment_AdjustDurability::UiHQEquipment_AdjustDurability(InitParamBase& param)
    : UiFrame_Model(param, u"app:/Menu/Window01.tpo", hq::kWindowBorder) {
    // A parameter block of another type leaves m_player as it was.
    if (auto* own = dynamic_cast<InitParam*>(&param)) m_player = own->player;
    hq::PlaceFrame(*this, -325, -150, 650, 300, 0.0f, 0.0f, 0.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 0);
    // Unlike hq::TakeMenuInput, the input group is the player's own number, and Update reads the
    // pad bindings under the same number.
    EnableInput(m_player);
    SetCovers(false);

    // The same values as hq::MenuButtonParam(0, 0) except for clip, which is 0 here.
    UiCursor_Model::Param settings;
    settings.scrollList = 0;
    settings.clip = 0;
    settings.slide = 1;
    settings.labelOffsetX = 0;
    settings.labelOffsetY = 0;
    settings.labelScaleX = settings.labelScaleY = 0.9f;
    settings.letterSpacing = 3.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, settings);

    GameDataMgr* data = GameDataMgr::GetInstance();
    m_entry = data ? data->GetSelectedSoldier(m_player) : 0;
    const tpk::TpoValue* soldier = data ? data->GetTable().GetSoldier(m_entry) : nullptr;
    // Element 3 of the soldier's row holds the base durability at 0 and the gain per armour point
    // at 1.
    const tpk::TpoValue* armour = soldier ? soldier->GetElement(3) : nullptr;
    m_base = TpoNumber(armour, 0);
    m_perArmour = TpoNumber(armour, 1);
    if (!std::isfinite(m_perArmour)) m_perArmour = 0.0f;
    if (!std::isfinite(m_base)) m_base = 0.0f;

    for (const ArmourButton& b : kArmourButtons) {
        ui::CursorBase::ItemDesc item;
        item.rect = {b.x, b.y, b.width, b.height};
        item.value = static_cast<uint64_t>(b.value);
        // Nothing to choose between when a point of armour adds nothing.
        m_cursor.AddButton(item, hq::Text(b.key).c_str(), b.value == kNoLimit || CanEdit(), false);
    }

    if (m_arrowFile.Open(kArrowFile, "UiHQEquipment_AdjustDurability")) {
        const char16_t* anchors[] = {u"Arrow01"};
        // Model 0 plays track 0 and model 1 plays track 1; Draw uses model 1 for the arrow of the
        // direction just moved.
        for (int32_t i = 0; i < 2; ++i)
            if (m_arrowModels[i].Load(m_arrowFile.Document(), anchors, 1)) m_arrowModels[i].PlayTrack(i, 2);
    }

    // Covers every index used in the two reads below; when it fails, items and setting both count
    // as 0.
    const bool valid = data && ValidPlayer(m_player) && m_entry >= 0 && m_entry < ProgressBlock::kSoldiers;
    const int32_t items = valid ? data->EquipmentRecord().armourItems[m_entry] : 0;
    const int32_t stored = valid ? data->EquipmentRecord().loadouts[m_player].durability[m_entry] : 0;
    m_total = static_cast<float>(std::max(items, 0));
    m_maxDurability = m_total * m_perArmour + m_base;
    // A stored setting above the armour now held, or below 0, is brought into range. Both members
    // start equal so that cancelling an edit can return to m_initial.
    m_initial = m_edited = std::clamp(static_cast<float>(stored), 0.0f, m_total);
    m_currentDurability = m_initial * m_perArmour + m_base;
    // CanEdit guards the division. The step is worth 0.8 of durability: at 0.25 per point it is
    // 3.2 points.
    m_minStep = CanEdit() ? 0.8f / m_perArmour : 0.0f;
    // Four hundredths of the armour, cut to whole points: 1000 items give 40. With 20 items it is
    // 0, and the point count in StepArmourSetting then carries the move.
    m_maxStep = std::trunc(m_total * 0.04f);
    m_repeatTime = 0.0f;
    m_mode = kChoosing;
}

UiHQEquipment_AdjustDurability::~UiHQEquipment_AdjustDurability() {
    for (UiCursor_ModelSlot& arrow : m_arrowModels) arrow.Release();
    m_arrowFile.Release();
}

void UiHQEquipment_AdjustDurability::StoreSetting(int32_t setting) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || !ValidPlayer(m_player) || m_entry < 0 || m_entry >= ProgressBlock::kSoldiers) return;
    data->EquipmentRecord().loadouts[m_player].durability[m_entry] = setting;
}

// UpdateChoosing writes 0 for no limit and 1 on entering the edit; UpdateEditing reads the flag
// back when the player decides.
void UiHQEquipment_AdjustDurability::SetLimitFlag(uint8_t flag) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || !ValidPlayer(m_player) || m_entry < 0 || m_entry >= ProgressBlock::kSoldiers) return;
    data->Progress().armourRaises[m_player][m_entry] = flag;
}

void UiHQEquipment_AdjustDurability::Finish() {
    // From here on Update reads no more input, so a second decision cannot be made while the
    // window slides out.
    m_closing = true;
    OnCloseRequest();
    RequestClose();
}

float UiHQEquipment_AdjustDurability::EditedDurability() const {
    // Only whole points count, as in the value that gets stored: 13.2 points at 0.25 on a base of
    // 200 give 203.25.
    return std::trunc(m_edited) * m_perArmour + m_base;
}

bool UiHQEquipment_AdjustDurability::ShowsLowerArrow() const {
    // With no whole points left the edited durability equals the base, so the arrow disappears at
    // the lower end.
    return m_mode == kEditing && EditedDurability() > m_base;
}

bool UiHQEquipment_AdjustDurability::ShowsHigherArrow() const {
    // m_total is a whole number, so at the upper end both sides come from the same sum and the
    // arrow disappears.
    return m_mode == kEditing && m_maxDurability > EditedDurability();
}

void UiHQEquipment_AdjustDurability::Update(const UpdateParam& param) {
    // The transition moves first, so the closed test and ReadsInput below see this frame's state.
    UpdateTransition(param);
    if (IsClosed()) return;
    const bool reads = !m_closing && hq::ReadsInput(*this, param);
    const xgs::UiInput::DeviceSet* set = reads ? &param.activeInput->GetPadBindings(m_player) : nullptr;
    const uint32_t pressed = set ? set->words[xgs::UiInput::kPressed] : 0;
    const uint32_t repeat = set ? set->words[xgs::UiInput::kRepeat] : 0;
    // The mode is tested once per call. When UpdateChoosing switches to editing, UpdateEditing
    // first runs in the next Update, so the press that chose the button is not also taken as the
    // decision that ends the edit.
    if (m_mode == kChoosing) {
        if (set) UpdateChoosing(param, pressed, repeat);
        if (!m_closing) m_cursor.Update(param.elapsed);
    } else if (set) {
        UpdateEditing(param, pressed, repeat);
    }
    for (UiCursor_ModelSlot& arrow : m_arrowModels) arrow.UpdateTracks(param.elapsed);
}

void UiHQEquipment_AdjustDurability::UpdateChoosing(const UpdateParam&, uint32_t pressed, uint32_t repeat) {
    // The selection stands still while a decision is playing.
    if (!m_cursor.IsDeciding()) {
        int32_t dirs = 0;
        if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
        if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
        m_cursor.Move(dirs, 0);
    }
    if ((pressed & xgs::kUiDecide) && m_cursor.GetCurrent()) {
        const ui::CursorBase::Item* current = m_cursor.GetCurrent();
        // The value is taken before Decide is called, so the branches below do not depend on what
        // that does to the cursor.
        const auto value = static_cast<int32_t>(current->value);
        m_cursor.Decide();
        if (value == kNoLimit) {
            SetLimitFlag(0);
            // No limit is stored as all the armour held at this moment, in whole points.
            StoreSetting(static_cast<int32_t>(std::trunc(m_total)));
            Finish();
            return;
        }
        if (value == kEdit && CanEdit()) {
            SetLimitFlag(1);
            m_mode = kEditing;
            return;
        }
    }
    if (repeat & xgs::kUiCancel) {
        ui::PlayMenuSe(u"キャンセル");
        Finish();
    }
}

void UiHQEquipment_AdjustDurability::UpdateEditing(const UpdateParam& param, uint32_t pressed, uint32_t repeat) {
    // Cleared at the start so that the bits describe this call's move alone.
    m_arrows = 0;
    int32_t direction = 0;
    constexpr uint32_t kSides = xgs::kUiLeft | xgs::kUiRight;
    if (pressed & kSides) {
        // A new press restarts the acceleration, so the first move is made with the smallest step.
        m_repeatTime = 0.0f;
        m_step = m_minStep;
        // Left wins when both sides are down.
        direction = (pressed & xgs::kUiLeft) || (repeat & xgs::kUiLeft) ? -1 : 1;
    } else if (repeat & kSides) {
        m_repeatTime += param.elapsed;
        m_step = hq::ArmourRepeatStep(m_repeatTime, m_minStep, m_maxStep);
        direction = (repeat & xgs::kUiLeft) ? -1 : 1;
    }
    if (direction != 0 && CanEdit()) {
        const float before = m_edited;
        m_edited = hq::StepArmourSetting(m_edited, direction, m_step, m_base, m_perArmour, m_total);
        m_arrows |= direction < 0 ? kArrowDecreased : kArrowIncreased;
        // At either end the clamp leaves m_edited unchanged, and the move is silent.
        if (m_edited != before) PlaySingleSe(u"カーソル移動");
    }
    if (pressed & xgs::kUiCancel) {
        // The edited points have not been stored yet, so restoring the member is enough to drop
        // them. The return keeps a decide pressed in the same frame from storing anything.
        m_edited = m_initial;
        m_mode = kChoosing;
        PlaySingleSe(u"キャンセル");
        return;
    }
    if (pressed & xgs::kUiDecide) {
        GameDataMgr* data = GameDataMgr::GetInstance();
        const bool limited = data && ValidPlayer(m_player) && m_entry >= 0 && m_entry < ProgressBlock::kSoldiers &&
                             data->Progress().armourRaises[m_player][m_entry] == 1;
        // The edited points are stored only while the flag is 1; otherwise the setting the window
        // opened with is written back, held to the range.
        StoreSetting(static_cast<int32_t>(std::trunc(limited ? m_edited : m_initial)));
        PlaySingleSe(u"決定");
        Finish();
    }
}

void UiHQEquipment_AdjustDurability::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (m_mode == kChoosing) m_cursor.Draw(context);
    // Vertices are taken in pairs: rules across the window at y 47 and 119, an upright at x 300
    // between them, and a rule at y 84 that splits the right-hand part into maximum and minimum.
    const float lines[8][3] = {{0.0f, 47.0f, 0.0f},   {650.0f, 47.0f, 0.0f},  {300.0f, 47.0f, 0.0f},
                               {300.0f, 119.0f, 0.0f}, {0.0f, 119.0f, 0.0f},  {650.0f, 119.0f, 0.0f},
                               {300.0f, 84.0f, 0.0f},  {650.0f, 84.0f, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kArmourCyan,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), lines, 8);
    const float edited = EditedDurability();
    // The scope belongs to this if statement, so the font's draw is closed before the arrow models
    // are drawn.
    if (hq::MenuTextScope text(context, *this, 2.0f, 2.0f, 0.8f); text.Active()) {
        const auto at = [&](const std::u16string& s, float scale, float x, float y, int32_t flags = 0) {
            // The scale stays set from one string to the next, so each call sets its own.
            text.SetScale(scale);
            text.Draw(s.c_str(), x, y, kArmourWidth, 40.0f, flags);
        };
        const auto number = [](float v) {
            // Clamping to a billion either way keeps large values within what the cast to int32_t
            // can take.
            return tpk::FormatWideString(u"%d", static_cast<int32_t>(std::trunc(std::clamp(v, -1e9f, 1e9f))));
        };
        at(hq::Text(u"EquipSel_Armor"), 0.8f, 0.0f, 15.0f, ui::kTextCenterX);
        at(hq::Text(u"EquipSel_ArmorCurrent"), 0.7f, 30.0f, 70.0f);
        at(number(m_currentDurability), 0.8f, 170.0f, 70.0f);
        at(hq::Text(u"EquipSel_ArmorMax"), 0.6f, 314.0f, 53.0f);
        at(number(m_maxDurability), 0.8f, 450.0f, 53.0f);
        at(hq::Text(u"EquipSel_ArmorMin"), 0.6f, 314.0f, 89.0f);
        at(number(m_base), 0.8f, 450.0f, 89.0f);
        if (m_mode == kEditing) {
            at(u"-", 0.8f, 68.0f, 175.0f);
            // The edited figure shrinks to the room between the arrows.
            text.SetScale(0.8f);
            // The box runs from x 170 to 480, between the arrows at 150 and 500.
            text.Draw(number(edited).c_str(), 170.0f, 175.0f, kArmourWidth - 340.0f, 40.0f,
                      ui::kTextCenterX | ui::kTextShrinkX);
            at(u"+", 0.8f, kArmourWidth - 100.0f, 175.0f);
        }
    }
    if (m_mode == kEditing) {
        const float lower[1][2] = {{150.0f, 191.0f}};
        const float higher[1][2] = {{kArmourWidth - 150.0f, 191.0f}};
        if (ShowsLowerArrow())
            m_arrowModels[(m_arrows & kArrowDecreased) ? 1 : 0].Draw(context, lower, 1, kArrowScale);
        // The right arrow uses the same two models as the left one, with kPi, half a turn, as the
        // added argument.
        if (ShowsHigherArrow())
            m_arrowModels[(m_arrows & kArrowIncreased) ? 1 : 0].Draw(context, higher, 1, kArrowScale, kPi);
    }
    EndFrameDraw(context);
}
