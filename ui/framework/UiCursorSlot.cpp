/*
 * Supplies the parts a model cursor is assembled from: an open file, model slots built from its
 * document, a gliding rectangle, and label and sound helpers. Control runs from
 * UiCursor_File::Open to a slot's Load, then to track updates and Draw, which places the anchor
 * nodes before drawing the model. Labels form a bracket: BeginCursorLabels opens the menu font,
 * DrawCursorLabel may follow any number of times, and EndCursorLabels closes it and resets the
 * edge and spacing.
 */
#include "ui/framework/UiCursorSlot.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "graphics/font/Font.h"
#include "ui/framework/Base.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiFrame.h"

namespace {

constexpr const char16_t* kCursorModelKey = u"animation_model";
constexpr const char16_t* kTracksKey = u"material_animation";
constexpr float kFramesPerSecond = 60.0f;
constexpr float kLabelColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLabelEdgeColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

void UiCursor_DisplayedRect::JumpTo(const ui::CursorBase::Rect& rect) {
    v[0] = static_cast<float>(rect.x);
    v[1] = static_cast<float>(rect.y);
    v[2] = static_cast<float>(rect.width);
    v[3] = static_cast<float>(rect.height);
}

void UiCursor_DisplayedRect::Follow(const ui::CursorBase::Rect& rect) {
    const int32_t target[4] = {rect.x, rect.y, rect.width, rect.height};
    // Half the gap closes per call, whatever time has passed: from 0 towards 100 the value goes
    // 50, 75, 87.5.
    for (int i = 0; i < 4; ++i) v[i] += (static_cast<float>(target[i]) - v[i]) * 0.5f;
}

bool UiCursor_File::Open(const char16_t* path, const char* owner) {
    // Reopening drops the former document and buffer first, so a failed open leaves the object
    // closed and not on the old file.
    Release();
    const char16_t* name = path ? path : u"";
    if (!m_file.Open(tpk::fs::PathKey(name)) || !m_file.Data()) {
        tpk::DebugPrint("%s( cursor file not read : %ls)\n", owner, name);
        m_file.Release();
        return false;
    }
    // Attach names a blob of another kind or version ("invalid TPO data").
    if (!m_document.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) {
        m_file.Release();
        return false;
    }
    return true;
}

void UiCursor_File::Release() {
    // The document is attached to the buffer's bytes, so it must let go before the buffer does.
    m_document.Detach();
    m_file.Release();
}

UiCursor_ModelSlot::UiCursor_ModelSlot() = default;

UiCursor_ModelSlot::~UiCursor_ModelSlot() { Release(); }

bool UiCursor_ModelSlot::Load(const tpk::TpoDocument& document, const char16_t* const* anchors, int32_t anchorCount) {
    Release();
    // The model stays local until it has been created; on failure the slot remains as empty as
    // Release left it.
    auto model = std::make_unique<AnimationModel>();
    if (!model->CreateFromParameter(tpk::mt::kIdentityMatrix, document, kCursorModelKey, 0)) return false;
    for (int32_t i = 0; i < anchorCount && i < kMaxAnchors; ++i)
        m_anchors[i] = model->Nodes().FindNodeIndex(anchors[i]);
    m_model = std::move(model);
    m_tracks.SetInstance(&m_model->Draw());
    // Without the array m_firstTrack stays -1: Track then gives null, PlayTrack and UpdateTracks
    // do nothing, and TrackEnded answers true.
    if (const tpk::TpoValue* tracks = document.FindValue(kTracksKey)) m_firstTrack = m_tracks.Load(tracks);
    return true;
}

void UiCursor_ModelSlot::Release() {
    // The tracks point at the model's draw instance, so they are replaced before the model is
    // destroyed.
    m_tracks = tpm::MaterialAnimation();
    m_model.reset();
    for (int32_t& anchor : m_anchors) anchor = -1;
    m_firstTrack = -1;
}

tpm::MaterialAnimation::Track* UiCursor_ModelSlot::Track(int32_t track) {
    // Callers count tracks from the start of the file's array; the sum turns that into an index of
    // m_tracks.
    return m_firstTrack >= 0 && track >= 0 ? m_tracks.GetTrack(m_firstTrack + track) : nullptr;
}

void UiCursor_ModelSlot::PlayTrack(int32_t track, int32_t mode) {
    if (Track(track)) m_tracks.Play(m_firstTrack + track, mode);
}

bool UiCursor_ModelSlot::TrackEnded(int32_t track) {
    const tpm::MaterialAnimation::Track* t = Track(track);
    // A missing track counts as ended, so a caller waiting for the end of an animation is not held
    // up by a file without one.
    return !t || !t->playing || t->state.time >= t->state.length;
}

void UiCursor_ModelSlot::StopTracks() {
    for (int32_t track = 0; tpm::MaterialAnimation::Track* t = Track(track); ++track) t->playing = false;
}

void UiCursor_ModelSlot::UpdateTracks(float elapsed) {
    // An update of 1/30 s advances the tracks by 2 frames.
    if (m_firstTrack >= 0) m_tracks.Update(0, elapsed * kFramesPerSecond);
}

void UiCursor_ModelSlot::Draw(xgl::gs::Context& context, const float (*points)[2], int32_t count, float scale,
                              float turn) {
    if (!m_model) return;
    tpm::ModelGpuData& nodes = m_model->Nodes();
    const float c = turn == 0.0f ? 1.0f : std::cos(turn), s = turn == 0.0f ? 0.0f : std::sin(turn);
    for (int32_t i = 0; i < count && i < kMaxAnchors; ++i) {
        const int32_t node = m_anchors[i];
        // Anchors the model lacks are -1 and are skipped; the others are still placed.
        if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) continue;
        tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
        // Rows are axes and row 3 is the translation. With scale 2 and a quarter turn the x axis
        // becomes (0, 2) and the y axis (-2, 0).
        placement.m[0][0] = c * scale;
        placement.m[0][1] = s * scale;
        placement.m[1][0] = -s * scale;
        placement.m[1][1] = c * scale;
        placement.m[2][2] = scale;
        placement.m[3][0] = points[i][0];
        placement.m[3][1] = points[i][1];
        nodes.nodes[static_cast<size_t>(node)].world = placement;
    }
    // The copy comes after the loop and before the draw, so that the palette holds the placements
    // just written.
    nodes.CopyWorldMatricesToPalette();
    ui::DrawFrameModel(context, *m_model);
}

namespace ui {

xgl::Font* BeginCursorLabels(xgl::gs::Context& context, const FrameBase* frame, float edgeWidth, float letterSpacing) {
    xgl::Font* font = GetMenuFont();
    // Returns before BeginDraw, so a caller that gets null has no bracket to close.
    if (!font || !frame) return nullptr;
    font->BeginDraw(context, frame->GetViewMatrix(), frame->GetProjection());
    font->SetBorder(xgl::Font::kMaterialBordered, kLabelEdgeColour, edgeWidth);
    font->SetDrawLetterSpacing(letterSpacing);
    return font;
}

float DrawCursorLabel(xgl::Font& font, xgl::gs::Context& context, const std::u16string& label, const CursorLabel& how,
                      float x, float y) {
    // Measures on a copy of the font's parameters, which carries the letter spacing set by
    // BeginCursorLabels.
    xgl::Font::TextParam measure = font.DrawParam();
    measure.scaleX = how.scaleX;
    measure.scaleY = how.scaleY;
    float width = 0.0f, height = 0.0f;
    font.MeasureText(label.c_str(), &width, &height, measure, false);
    // No limit, or nothing to fit (an empty label would divide 0 by 0).
    float shrink = 1.0f;
    // A label 250 wide with factor 1.25 counts as 312.5; a maximum of 200 gives a shrink of 0.64.
    // Labels that fit stay at 1 and are not stretched.
    if (how.maxWidth > 0 && width > 0.0f)
        shrink = std::min(1.0f, static_cast<float>(how.maxWidth) / (width * how.widthFactor));
    if (how.fitWidth > 0.0f && width > 0.0f) {
        // The spacing after each character stays as it is at any x scale.
        const float spacing = static_cast<float>(label.size()) * measure.letterSpacing;
        const float glyphs = width - spacing;
        constexpr float kNarrowest = 0.1f;
        // Ten characters with spacing 2 and a total width of 220 have 200 of glyphs. To fit 120
        // they shrink to (120 - 20) / 200 = 0.5. If the spacing alone fills the room the quotient
        // is zero or negative, and the floor of 0.1 keeps the text from vanishing or mirroring.
        if (glyphs > 0.0f && glyphs * shrink + spacing > how.fitWidth)
            shrink = std::max(kNarrowest, (how.fitWidth - spacing) / glyphs);
    }
    const float scaleX = how.scaleX * shrink;
    font.SetDrawScale(scaleX, how.scaleY);
    float shift = 0.0f;
    if (how.centre) {
        // Measured again at the final scale, because the spacing part did not shrink with the
        // glyphs. A width of 120 centred in 300 shifts by 90.
        measure.scaleX = scaleX;
        font.MeasureText(label.c_str(), &width, &height, measure, false);
        shift = how.centreWidth / 2.0f - width / 2.0f;
    }
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    at.m[3][0] = x + shift;
    at.m[3][1] = y;
    font.DrawText(context, &at.m[0][0], kLabelColour, label.c_str());
    return scaleX;
}

void EndCursorLabels(xgl::Font& font, xgl::gs::Context& context) {
    font.EndDraw(context);
    font.SetBorder(xgl::Font::kMaterialPlain, kLabelEdgeColour, 0.0f);
    font.SetDrawLetterSpacing(0.0f);
}

bool PlayMenuSe(const char16_t* preset) {
    // Traced before the controller is looked up, so a request shows even when nothing can play it.
    tpk::DebugPrint(u"ui::PlayMenuSe(%ls)\n", preset);
    audio::SoundController* sound = audio::SoundController::GetInstance();
    return sound && sound->PlayPresetSe(preset);
}

}  // namespace ui
