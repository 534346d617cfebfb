/*
 * Draws the parts of an option row from four model files held in slots. Load opens the files,
 * fills the slots and starts their tracks; Update then advances the tracks, and the Draw calls
 * hand pixel positions to the slot that suits the row's state. Normal and selected looks are
 * separate slots playing different tracks, except for the label panel, which is one slot
 * recoloured before each draw.
 */
#include "ui/options/OptionRowModels.h"

#include <bit>
#include <initializer_list>

#include "animation_physics/animation/AnimationModel.h"

namespace {

constexpr float kRowModelsPi = 3.14159265f;
// The order is left top, right top, left bottom, right bottom, and the position arrays in
// DrawLabelPanel and DrawValuePanel must list their points in the same order.
constexpr const char16_t* const kRowCorners[] = {u"LT", u"RT", u"LB", u"RB"};
constexpr const char16_t* const kRowButtonAnchors[] = {u"left", u"right"};
constexpr const char16_t* const kRowArrowNode[] = {u"Arrow01"};

void LoadRowSlots(UiCursor_File& file, const char16_t* path, const char* owner, const char16_t* const* anchors,
                  int32_t count, std::initializer_list<UiCursor_ModelSlot*> slots) {
    // A file that does not open leaves its own slots unloaded, while Load carries on with the
    // other files.
    if (!file.Open(path, owner)) return;
    for (UiCursor_ModelSlot* slot : slots) slot->Load(file.Document(), anchors, count);
}

}  // namespace

void OptionRowModels::Load(const char* owner) {
    LoadRowSlots(m_selectBaseFile, u"app:/Menu/SelectBase.tpo", owner, kRowCorners, 4, {&m_selectBase});
    LoadRowSlots(m_panelFile, u"app:/Menu/PanelButton01.tpo", owner, kRowCorners, 4, {&m_panelNormal, &m_panelSelected});
    LoadRowSlots(m_arrowFile, u"app:/Menu/Arrow01.tpo", owner, kRowArrowNode, 1, {&m_arrowNormal, &m_arrowFlash});
    LoadRowSlots(m_buttonFile, u"app:/Menu/Button01.tpo", owner, kRowButtonAnchors, 2,
                 {&m_buttonNormal, &m_buttonSelected});
    m_panelNormal.PlayTrack(UiCursor_ModelSlot::kRoleNormal, 2);
    m_panelSelected.PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
    m_arrowNormal.PlayTrack(0, 2);
    // The lit arrow plays track 1, the same number that RestartArrow restarts and DrawArrows asks
    // about; the three must agree.
    m_arrowFlash.PlayTrack(1, 2);
    m_buttonNormal.PlayTrack(UiCursor_ModelSlot::kRoleNormal, 2);
    m_buttonSelected.PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
}

bool OptionRowModels::HasModels() const {
    // One slot is asked per file, as the selected and lit slots load from the same documents as
    // their normal ones.
    return m_selectBase.HasModel() && m_panelNormal.HasModel() && m_arrowNormal.HasModel() && m_buttonNormal.HasModel();
}

void OptionRowModels::Update(float elapsed) {
    // The label panel is left out because it plays no track.
    for (UiCursor_ModelSlot* slot : {&m_panelNormal, &m_panelSelected, &m_arrowNormal, &m_arrowFlash, &m_buttonNormal,
                                     &m_buttonSelected})
        slot->UpdateTracks(elapsed);
}

void OptionRowModels::RestartArrow() { m_arrowFlash.PlayTrack(1, 2); }

void OptionRowModels::DrawLabelPanel(xgl::gs::Context& context, float top, float bottom, bool current) {
    if (AnimationModel* model = m_selectBase.Model()) {
        // The alpha is the highlight: 1 for the current row, 0 for the others. It is written on
        // each draw because one model serves all the rows and would otherwise keep the value of
        // the row drawn before.
        const float colour[4] = {1.0f, 1.0f, 1.0f, current ? 1.0f : 0.0f};
        uint32_t words[4];
        // The parameter is passed as raw 32-bit words, so the bits of each float are kept: 1.0
        // goes over as 0x3F800000, not as the integer 1.
        for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(colour[i]);
        model->SetMaterialParameter(u"SelectBase", u"prog_control_color", words);
    }
    const float label[4][2] = {{kLabelLeft, top}, {kValueLeft, top}, {kLabelLeft, bottom}, {kValueLeft, bottom}};
    m_selectBase.Draw(context, label, 4, kPanelScale);
}

void OptionRowModels::DrawValuePanel(xgl::gs::Context& context, float top, float bottom, bool current) {
    const float value[4][2] = {{kValueLeft, top}, {kValueRight, top}, {kValueLeft, bottom}, {kValueRight, bottom}};
    (current ? m_panelSelected : m_panelNormal).Draw(context, value, 4, kPanelScale);
}

void OptionRowModels::DrawButton(xgl::gs::Context& context, float x, float y, float width, bool current) {
    const float anchors[2][2] = {{x, y}, {x + width, y}};
    (current ? m_buttonSelected : m_buttonNormal).Draw(context, anchors, 2, kButtonScale);
}

void OptionRowModels::DrawArrows(xgl::gs::Context& context, uint64_t flags, float y, int32_t pressedSide) {
    // Both sides share one lit slot and one track, so pressedSide decides which arrow shows it.
    // Its values are not the flag bits: left is side 2 but flag 1, right is side 1 but flag 2.
    const bool flashing = !m_arrowFlash.TrackEnded(1);
    if (flags & 0x1) {
        const float at[1][2] = {{kLeftArrowX, y}};
        (pressedSide == kLeft && flashing ? m_arrowFlash : m_arrowNormal).Draw(context, at, 1, kArrowSize);
    }
    if (flags & 0x2) {
        const float at[1][2] = {{kRightArrowX, y}};
        (pressedSide == kRight && flashing ? m_arrowFlash : m_arrowNormal).Draw(context, at, 1, kArrowSize, kRowModelsPi);
    }
}
