/*
 * Draws selectable panels and selection markers on a bound frame, either as four-corner models or
 * as a plain translucent quad. Selection changes arrive through OnJump and OnMove, while Follow
 * hands the current item's rectangle to m_displayed, from which the gliding markers are drawn.
 * Rectangles are kept unscrolled and the frame's scroll offset is subtracted at draw time. In the
 * panel field a press spans several frames: Decide starts the pressed track and raises m_deciding,
 * then Update waits for that track to end, runs the callback and lowers the flag.
 */
#include "ui/framework/UiCursor_Panel.h"

#include "graphics/deferred/DrawUtility.h"
#include "ui/framework/FrameBase.h"

namespace {

namespace gpu = pal::gpu;


// GetLabel returns a reference, so the answer for an index without a label has to be an object
// that outlives the call.
const std::u16string kNoLabel;

void ScrollOffset(const ui::FrameBase* frame, float& x, float& y) {
    // An unbound cursor counts as unscrolled, so callers need no null check of their own.
    x = frame ? static_cast<float>(frame->GetScrollOffset()[0]) : 0.0f;
    y = frame ? static_cast<float>(frame->GetScrollOffset()[1]) : 0.0f;
}

}  // namespace

// ---- UiCursor_PanelBase ----

const char16_t* const UiCursor_PanelBase::kAnchorNodes[kAnchors] = {u"LT", u"RT", u"LB", u"RB"};

UiCursor_PanelBase::UiCursor_PanelBase() = default;

UiCursor_PanelBase::~UiCursor_PanelBase() {
    // The slots were loaded from the document m_file holds, so they let go before the file does.
    // LoadPanels keeps the same order when it loads again.
    for (UiCursor_ModelSlot& slot : m_slots) slot.Release();
    m_file.Release();
}

void UiCursor_PanelBase::LoadPanels(const char16_t* file, const char* owner) {
    for (UiCursor_ModelSlot& slot : m_slots) slot.Release();
    // When the file does not open, the slots stay released and no track is started; the caller
    // gets no result and has to ask IsFileOpen.
    if (!m_file.Open(file, owner)) return;
    for (UiCursor_ModelSlot& slot : m_slots) slot.Load(m_file.Document(), kAnchorNodes, kAnchors);
    // Each only where that slot has material animation.
    m_slots[UiCursor_ModelSlot::kRoleNormal].PlayTrack(UiCursor_ModelSlot::kRoleNormal, 1);
    // The pressed role is left out here on purpose: its track is started by Decide, and Update
    // takes the end of that track as the end of the press.
    m_slots[UiCursor_ModelSlot::kRoleSelected].PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
    m_slots[UiCursor_ModelSlot::kRoleDisabled].PlayTrack(UiCursor_ModelSlot::kRoleDisabled, 2);
}

void UiCursor_PanelBase::UpdateTracks(float elapsed) {
    for (UiCursor_ModelSlot& slot : m_slots) slot.UpdateTracks(elapsed);
}

void UiCursor_PanelBase::Follow() {
    // Without a current item the displayed rectangle stays where it was last.
    if (const Item* current = GetCurrent()) m_displayed.Follow(current->rect);
}

void UiCursor_PanelBase::OnJump(Item& item) { m_displayed.JumpTo(item.rect); }

void UiCursor_PanelBase::OnMove(Item&) { ui::PlayMenuSe(ui::kCursorMoveSe); }

void UiCursor_PanelBase::DrawPanel(xgl::gs::Context& context, int32_t role, float x, float y, float width,
                                   float height) {
    // The corners must stand in the order of kAnchorNodes. The position is used as given, so the
    // caller has already taken off the scroll: x 10, y 20, width 100, height 40 gives (10,20),
    // (110,20), (10,60), (110,60).
    const float corners[kAnchors][2] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
    m_slots[role].Draw(context, corners, kAnchors, m_modelScale);
}

// ---- UiCursor_PanelCursor ----

void UiCursor_PanelCursor::Initialize(ui::FrameBase* frame, float modelScale, const Param& param) {
    // Labels are keyed by item index, so they are cleared together with the items; otherwise a new
    // item 0 could show the label of the old one. Buttons therefore have to be added after this
    // call.
    SetFrame(frame);
    SetMode(kModeList);
    ClearItems();
    ResetSelection();
    m_labels.clear();
    m_param = param;
    LoadPanels(kFile, "UiCursor_PanelCursor::Initialize");
    m_deciding = 0;
    m_modelScale = modelScale;
}

int32_t UiCursor_PanelCursor::AddButton(const ItemDesc& item, const char16_t* label) {
    const int32_t index = AddItem(item);
    // A null label still makes an entry, with empty text. The entry itself matters, because Draw
    // shows an item without one in the disabled role.
    m_labels[index] = label ? label : u"";
    return index;
}

const std::u16string& UiCursor_PanelCursor::GetLabel(int32_t index) const {
    const auto found = m_labels.find(index);
    return found == m_labels.end() ? kNoLabel : found->second;
}

void UiCursor_PanelCursor::Decide(int32_t trackMode) {
    // The flag test keeps a second Decide from restarting the track in mid-press and so delaying
    // the callback.
    if (m_deciding || !GetCurrent()) return;
    ui::PlayMenuSe(ui::kCursorDecideSe);
    m_slots[UiCursor_ModelSlot::kRolePressed].PlayTrack(UiCursor_ModelSlot::kRolePressed, trackMode);
    m_deciding = 1;
}

void UiCursor_PanelCursor::Update(float elapsed) {
    // The end is tested before UpdateTracks, so a track that runs out during this call is noticed
    // by the next Update.
    if (m_deciding && m_slots[UiCursor_ModelSlot::kRolePressed].TrackEnded(UiCursor_ModelSlot::kRolePressed)) {
        // The item passed is the one current now, not one remembered from Decide. m_deciding is
        // still set while the callback runs, so IsDeciding answers true inside it and a Decide
        // made there is ignored.
        if (m_param.decided) m_param.decided(GetCurrent(), m_param.context);
        m_deciding = 0;
    }
    Follow();
    UpdateTracks(elapsed);
}

bool UiCursor_PanelCursor::Place(int32_t index, float& x, float& y) const {
    const Item* item = GetItem(index);
    if (!item) return false;
    const ui::FrameBase* frame = GetFrame();
    float scrollX = 0.0f, scrollY = 0.0f;
    ScrollOffset(frame, scrollX, scrollY);
    const float frameWidth = frame ? static_cast<float>(frame->GetRect()->width) : 0.0f;
    const float frameHeight = frame ? static_cast<float>(frame->GetRect()->height) : 0.0f;
    // Both results are written even when the item turns out to lie outside, so callers use them
    // only after a true return.
    x = static_cast<float>(item->rect.x) - scrollX;
    y = static_cast<float>(item->rect.y) - scrollY;
    const auto w = static_cast<float>(item->rect.width), h = static_cast<float>(item->rect.height);
    // Partly visible items pass, and so do those just touching an edge. For an item 100 wide on a
    // frame 640 wide, x may run from -100 to 640.
    return x >= -w && x <= frameWidth && y >= -h && y <= frameHeight;
}

// All panels are drawn first and all labels after them, so a label is never covered by a
// neighbouring panel and the font is set up once for the whole batch.
void UiCursor_PanelCursor::Draw(xgl::gs::Context& context) {
    const Item* current = GetCurrent();
    const auto count = static_cast<int32_t>(ItemCount());
    float x = 0.0f, y = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (!Place(i, x, y)) continue;
        const Item* item = GetItem(i);
        int32_t role = UiCursor_ModelSlot::kRoleNormal;
        // A missing label entry outranks the selection: such an item looks disabled even while it
        // is current.
        if (m_labels.find(i) == m_labels.end()) role = UiCursor_ModelSlot::kRoleDisabled;
        else if (item == current)
            role = m_deciding ? UiCursor_ModelSlot::kRolePressed : UiCursor_ModelSlot::kRoleSelected;
        DrawPanel(context, role, x, y, static_cast<float>(item->rect.width), static_cast<float>(item->rect.height));
    }
    xgl::Font* font = ui::BeginCursorLabels(context, GetFrame(), kEdgeWidth, kLetterSpacing);
    // Without a font the panels already drawn remain and just the labels are left out.
    if (!font) return;
    ui::CursorLabel how;
    how.scaleX = m_param.labelScaleX;
    how.scaleY = m_param.labelScaleY;
    how.maxWidth = m_param.maxLabelWidth;
    how.centre = m_param.centerLabel != 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!Place(i, x, y)) continue;
        // Centring uses each item's own width, so this is set anew for each label while the other
        // settings are shared.
        how.centreWidth = static_cast<float>(GetItem(i)->rect.width);
        ui::DrawCursorLabel(*font, context, GetLabel(i), how, x, y + static_cast<float>(m_param.labelOffsetY));
    }
    ui::EndCursorLabels(*font, context);
}

// ---- UiCursor_SlidePanelCursor ----

void UiCursor_SlidePanelCursor::Initialize(ui::FrameBase* frame, int32_t layoutMode, const char16_t* file,
                                           float modelScale, const Param& param) {
    SetFrame(frame);
    SetMode(layoutMode);
    SetWrapMode(param.wrapMode);
    ClearItems();
    ClearRows();
    ResetSelection();
    LoadPanels(file, "UiCursor_SlidePanelCursor::Initialize");
    // Any role the owner picked earlier is dropped, so a different choice has to be made after
    // Initialize.
    shownRole = UiCursor_ModelSlot::kRoleSelected;
    m_modelScale = modelScale;
}

void UiCursor_SlidePanelCursor::UpdateAnimations(float elapsed) {
    Follow();
    UpdateTracks(elapsed);
}

void UiCursor_SlidePanelCursor::Draw(xgl::gs::Context& context) {
    // shownRole is a public field that indexes m_slots directly, so a value outside the roles
    // draws nothing instead of reading past the array.
    if (shownRole < 0 || shownRole >= UiCursor_ModelSlot::kRoles) return;
    float scrollX = 0.0f, scrollY = 0.0f;
    ScrollOffset(GetFrame(), scrollX, scrollY);
    const float* r = m_displayed.v;
    // Taking off the scroll here, and not in the stored rectangle, lets the marker move with the
    // list at once while it is still gliding between items.
    DrawPanel(context, shownRole, r[0] - scrollX, r[1] - scrollY, r[2], r[3]);
}

// ---- UiCursor_SimpleBox ----

void UiCursor_SimpleBox::Follow() {
    if (const Item* current = GetCurrent()) m_displayed.Follow(current->rect);
}

void UiCursor_SimpleBox::OnJump(Item& item) { m_displayed.JumpTo(item.rect); }

void UiCursor_SimpleBox::OnMove(Item&) { ui::PlayMenuSe(ui::kCursorMoveSe); }

void UiCursor_SimpleBox::Draw(xgl::gs::Context& context) {
    float scrollX = 0.0f, scrollY = 0.0f;
    ScrollOffset(GetFrame(), scrollX, scrollY);
    const float* r = m_displayed.v;
    const float left = r[0] - scrollX, top = r[1] - scrollY;
    const float right = left + r[2], bottom = top + r[3];
    // Strip order: the two triangles share the edge from left-top to right-bottom. A displayed
    // rectangle of 10, 20, 100, 40 with a vertical scroll of 5 spans 10 to 110 across and 15 to 55
    // down.
    const float box[4][3] = {{right, top, 0.0f}, {left, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}};
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kColor,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), box, 4);
}
