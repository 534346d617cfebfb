/*
 * Runs a list of buttons that share one model file and differ by role. Initialize resets the list
 * and loads the models, AddButton pairs each cursor item with a label and flags under the same
 * index, and Update advances decisions, glide and tracks. Draw works in two passes, models and
 * icons first and labels second, both laid out by Place so that text and model agree. A decision
 * is spread over time: Decide starts the pressed track, and Update calls back once that track has
 * ended.
 */
#include "ui/framework/UiCursor_Model.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiFrame_HeaderModel.h"

namespace {

namespace gpu = pal::gpu;

constexpr float kPi = 3.14159265358979f;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Below this the slide has arrived.
constexpr float kSlideRest = 0.001f;

// GetButton returns this by reference for an unknown index, so it needs static lifetime.
const UiCursor_Model::ButtonInfo kNoButton{};

}  // namespace

const char16_t* const UiCursor_Model::kAnchorNodes[kAnchors] = {u"left", u"right"};

UiCursor_Model::UiCursor_Model() = default;

UiCursor_Model::~UiCursor_Model() {
    // The tracks use bytes of the file, so all slots are emptied before it is released.
    for (UiCursor_ModelSlot& slot : m_slots) slot.Release();
    m_file.Release();
}

void UiCursor_Model::Initialize(ui::FrameBase* frame, const char16_t* file, float modelScale, const Param& param) {
    SetFrame(frame);
    SetMode(kModeList);
    m_param = param;
    SetWrapMode(param.wrapMode);
    ClearItems();
    ResetSelection();
    // Buttons are keyed by item index and must be cleared together with the items, or a new item
    // would find an old button's entry.
    m_buttons.clear();
    // A new list starts without a slide left over from the old one.
    m_movedTo = m_movedFrom = Rect{-1, -1, -1, -1};
    m_modelScale = modelScale;
    m_slideOffset = 0.0f;
    if (!m_loaded) {
        // Set before loading, so the file is tried once per object, whether or not it succeeds.
        // Later calls rebuild the list and keep the models already there.
        m_loaded = true;
        Load(file);
    }
}

void UiCursor_Model::Load(const char16_t* file) {
    // A file that fails to open leaves the slots without models; their Draw returns at once, while
    // the labels are still drawn.
    if (!m_file.Open(file, "UiCursor_Model::Initialize")) return;
    // Each role gets its own copy of the model, so that its track can run independently of the
    // other three.
    for (int32_t role = 0; role < UiCursor_ModelSlot::kRoles; ++role) {
        if (!m_slots[role].Load(m_file.Document(), kAnchorNodes, kAnchors))
            tpk::DebugPrint(u"UiCursor_Model::Initialize( no button model : %ls)\n", file);
    }
    // The pressed track is not started here; Decide starts it from the beginning for each
    // decision.
    m_slots[UiCursor_ModelSlot::kRoleNormal].PlayTrack(UiCursor_ModelSlot::kRoleNormal, 1);
    m_slots[UiCursor_ModelSlot::kRoleDisabled].PlayTrack(UiCursor_ModelSlot::kRoleDisabled, 2);
    m_slots[UiCursor_ModelSlot::kRoleSelected].PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
    if (!m_param.arrowIcon && !m_param.mustClearIcon) return;
    const bool arrow = m_arrowTexture.Load(tpk::fs::PathKey(kArrowTexture));
    const bool mustClear = m_mustClearTexture.Load(tpk::fs::PathKey(kMustClearTexture));
    if (!arrow || !mustClear) tpk::DebugPrint("UiCursor_Model::Initialize( icon texture not loaded )\n");
    // This flag covers the sampler alone. A texture that failed to load is caught by the handle
    // test in DrawIcon.
    m_iconsLoaded = ui::CreateIconSampler(m_sampler);
}

int32_t UiCursor_Model::AddButton(const ItemDesc& item, const char16_t* label, bool decidable, bool mustClear) {
    const int32_t index = AddItem(item);
    m_buttons[index] = ButtonInfo{label ? label : u"", decidable, mustClear};
    return index;
}

const UiCursor_Model::ButtonInfo& UiCursor_Model::GetButton(int32_t index) const {
    // A find, not the map's operator[], so that looking up a missing index adds no entry.
    const auto found = m_buttons.find(index);
    return found == m_buttons.end() ? kNoButton : found->second;
}

void UiCursor_Model::Decide() {
    // A second press while the pressed track runs is ignored, so one decision gives one callback.
    if (m_deciding) return;
    Item* current = GetCurrent();
    if (!current) return;
    if (GetButton(GetIndex()).decidable) {
        m_deciding = 1;
        m_slots[UiCursor_ModelSlot::kRolePressed].PlayTrack(UiCursor_ModelSlot::kRolePressed, 1);
        ui::PlayMenuSe(ui::kCursorDecideSe);
        return;
    }
    // A button that is not decidable reports the refusal at once, without a sound or animation.
    if (m_param.refused) m_param.refused(current, m_param.context);
}

void UiCursor_Model::Update(float elapsed) {
    // Without a pressed track TrackEnded is true at once, so the decision is reported at the next
    // Update. The flag falls after the callback, so a Decide made inside the callback is ignored.
    if (m_deciding && m_slots[UiCursor_ModelSlot::kRolePressed].TrackEnded(UiCursor_ModelSlot::kRolePressed)) {
        if (m_param.decided) m_param.decided(GetCurrent(), m_param.context);
        m_deciding = 0;
    }
    Follow();
    for (UiCursor_ModelSlot& slot : m_slots) slot.UpdateTracks(elapsed);
    if (m_param.arrowIcon) {
        m_arrowPhase += kArrowStep;
        // The angle is pi times the phase, so 2 is a full turn and taking it off causes no jump.
        if (m_arrowPhase > 2.0f) m_arrowPhase -= 2.0f;
    }
}

void UiCursor_Model::Follow() {
    if (const Item* current = GetCurrent()) m_displayed.Follow(current->rect);
}

void UiCursor_Model::OnJump(Item& item) {
    m_displayed.JumpTo(item.rect);
    // The button now resting selected is the one the next move slides back,
    // also when it was set directly (the first button, SetSelection).
    m_movedTo = item.rect;
}

void UiCursor_Model::OnMove(Item& item) {
    // The old target must be saved before it is overwritten: after moves from A to B to C, B is
    // the button that slides back.
    m_movedFrom = m_movedTo;
    m_movedTo = item.rect;
    m_slideOffset = kSlide;
    ui::PlayMenuSe(ui::kCursorMoveSe);
}

bool UiCursor_Model::Place(int32_t index, const Rect& current, const Rect& previous, Placement& out) const {
    const Item* item = GetItem(index);
    if (!item) return false;
    const Rect& r = item->rect;
    float y = static_cast<float>(r.y);
    if (m_param.scrollList) {
        const ui::FrameBase* frame = GetFrame();
        const int32_t frameHeight = frame ? frame->GetRect()->height : 0;
        const int32_t scrollY = frame ? frame->GetScrollOffset()[1] : 0;
        // Rows are placed by index, not by the item's y: index 3 with height 40 and a scroll of
        // 100 is drawn at y 20.
        const int32_t drawnY = index * r.height - scrollY;
        const int32_t top = m_param.clip ? 0 : -r.height;
        // With height 40 and a frame height of 200, clipping admits y from 0 to 160, whole buttons
        // only. Without it y may run from -40 to 199, so buttons cut by an edge are drawn too.
        const int32_t bottom = m_param.clip ? frameHeight - r.height + 1 : frameHeight;
        if (drawnY < top || drawnY >= bottom) return false;
        y = static_cast<float>(drawnY);
    }
    float slide = 0.0f;
    if (m_param.slide) {
        // The two offsets add up to kSlide: as m_slideOffset falls to 0, the current button moves
        // out to kSlide and the previous one returns to 0. The match uses the items' own
        // rectangles, not the scrolled position.
        if (r == current) slide = kSlide - m_slideOffset;
        else if (r == previous) slide = m_slideOffset;
    }
    out = Placement{item, index, static_cast<float>(r.x), y, slide};
    return true;
}

float UiCursor_Model::LabelRoom(const Placement& at, float left) const {
    // To the button's end (a centred label has its whole width), and inside
    // the frame when the frame clips its buttons.
    const float width = static_cast<float>(std::max(at.item->rect.width, kMinButtonWidth));
    // With the button at 100, no slide, width 300 and a label starting at 120, the right end is
    // 400. A clipping frame 380 wide cuts it to 380, leaving 260 less the end margin.
    float right = m_param.centerLabel ? left + width : at.x + at.slide + width;
    const ui::FrameBase* frame = GetFrame();
    if (m_param.clip && frame) right = std::min(right, static_cast<float>(frame->GetRect()->width));
    // The result stays at 1 or more because DrawCursorLabel takes a fitWidth of 0 as no limit.
    return std::max(1.0f, right - left - kLabelEndMargin);
}

void UiCursor_Model::Draw(xgl::gs::Context& context) {
    // The slide halves per draw, not by elapsed time, and before the mode test, so it also settles
    // while no list is shown. The first draw after a move already uses kSlide / 2.
    m_slideOffset *= 0.5f;
    if (m_slideOffset < kSlideRest) m_slideOffset = 0.0f;
    if (GetMode() != kModeList) return;

    const Rect none{-1, -1, -1, -1};
    // With the highlight hidden, current is null and matches no item, so decidable buttons take
    // the normal role and both slide rectangles are the unused one.
    const Item* current = m_hideHighlight ? nullptr : GetCurrent();
    const Rect currentRect = current ? current->rect : none;
    const Rect previousRect = m_hideHighlight ? none : m_movedFrom;
    const auto count = static_cast<int32_t>(ItemCount());
    for (int32_t i = 0; i < count; ++i) {
        Placement at{};
        if (!Place(i, currentRect, previousRect, at)) continue;
        const ButtonInfo& button = GetButton(i);
        int32_t role = UiCursor_ModelSlot::kRoleNormal;
        // Not decidable comes first: such a button keeps its disabled look even when it is the
        // current one, though it still slides.
        if (!button.decidable) role = UiCursor_ModelSlot::kRoleDisabled;
        else if (at.item == current)
            role = m_deciding ? UiCursor_ModelSlot::kRolePressed : UiCursor_ModelSlot::kRoleSelected;
        const float middle = at.y + static_cast<float>(at.item->rect.height) / 2.0f;
        const float width = static_cast<float>(std::max(at.item->rect.width, kMinButtonWidth));
        // Both anchors take the same slide, so the button moves sideways without changing its
        // width.
        const float anchors[kAnchors][2] = {{at.x + at.slide, middle}, {at.x + width + at.slide, middle}};
        m_slots[role].Draw(context, anchors, kAnchors, m_modelScale);
        // A button shows at most one icon. The arrow of a button that is not decidable wins over
        // the must-clear mark.
        if (m_param.arrowIcon && !button.decidable) DrawIcon(context, at, true);
        else if (button.mustClear && (m_param.arrowIcon || m_param.mustClearIcon)) DrawIcon(context, at, false);
    }
    // The labels after all the models, so that no button covers one.
    xgl::Font* font = ui::BeginCursorLabels(context, GetFrame(), m_param.edgeWidth, m_param.letterSpacing);
    // Without a font or a frame the models stand without labels, and no bracket is open.
    if (!font) return;
    ui::CursorLabel how;
    how.scaleX = m_param.labelScaleX;
    how.scaleY = m_param.labelScaleY;
    how.maxWidth = m_param.maxLabelWidth;
    how.widthFactor = kLabelWidthFactor;
    how.centre = m_param.centerLabel != 0;
    for (int32_t i = 0; i < count; ++i) {
        Placement at{};
        if (!Place(i, currentRect, previousRect, at)) continue;
        // The minimum width used for the model applies here too, so a centred label is centred on
        // the button as drawn.
        how.centreWidth = static_cast<float>(std::max(at.item->rect.width, kMinButtonWidth));
        const float left = at.x + at.slide + static_cast<float>(m_param.labelOffsetX);
        // The room depends on the slide and is worked out per button; the other label settings
        // above are common to the list.
        how.fitWidth = LabelRoom(at, left);
        ui::DrawCursorLabel(*font, context, GetButton(i).label, how, left, at.y + static_cast<float>(m_param.labelOffsetY));
    }
    ui::EndCursorLabels(*font, context);
}

void UiCursor_Model::DrawIcon(xgl::gs::Context& context, const Placement& at, bool arrow) {
    if (!m_iconsLoaded) return;
    const xgl::gs::TextureFile& texture = arrow ? m_arrowTexture : m_mustClearTexture;
    if (!texture.Handle()) return;
    const float cx = at.x + m_param.iconOffsetX + at.slide;
    const float cy = at.y + static_cast<float>(at.item->rect.height) / 2.0f;
    // One turn per 100 frames, against the clock.
    const float angle = arrow ? -kPi * m_arrowPhase : 0.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float half = kIconSize / 2.0f;
    // Corners as a strip: top-right, top-left, bottom-right, bottom-left.
    const float corners[4][4] = {{half, -half, 1.0f, 0.0f},
                                 {-half, -half, 0.0f, 0.0f},
                                 {half, half, 1.0f, 1.0f},
                                 {-half, half, 0.0f, 1.0f}};
    float quad[4][5];
    for (int i = 0; i < 4; ++i) {
        // The corner is turned about the icon's centre and then moved to it. At phase 0.5 the
        // angle is -90 degrees, c is 0 and s is -1, so the top-right corner lands at the top left
        // (cx - half, cy - half).
        quad[i][0] = cx + corners[i][0] * c - corners[i][1] * s;
        quad[i][1] = cy + corners[i][0] * s + corners[i][1] * c;
        quad[i][2] = 0.0f;
        quad[i][3] = corners[i][2];
        quad[i][4] = corners[i][3];
    }
    xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, texture);
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), quad, 4);
}

void UiCursor_Model::SetButtonText(int32_t index, const std::u16string& label) {
    // An index without a button gets an entry of its own (no cursor item):
    // screens may label a button before they add its item.
    m_buttons[index].label = label;
}
