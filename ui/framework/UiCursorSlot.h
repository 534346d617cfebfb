#pragma once
// What the model cursors (UiCursor_Model.h, UiCursor_Panel.h) are made of:
// - UiCursor_File: a cursor file (a parameter file with an "animation_model"
//   node and a "material_animation" array) held open while its models live;
// - UiCursor_ModelSlot: one model role of a cursor: the file's model with
//   its own material-animation tracks (one per entry of the array) and the
//   indices of its anchor nodes. Each slot plays the track whose number is
//   its role (0 normal, 1 pressed, 2 disabled, 3 selected), so one file
//   gives a cursor four looks;
// - UiCursor_DisplayedRect: the rectangle a cursor glides with;
// - ui::PlayMenuSe: the menu's sound presets ("カーソル移動", "決定") through
//   the sound front.
//
// Threads: loading, tracks and sounds on the main thread (the owning
// screen's construction and Update); Draw on the render thread from the
// screen's Draw, never at the same time (the frame loop keeps them apart).
// A slot owns its model and tracks; the tracks' blocks lie in the file's
// bytes, so the file must outlive the slots. Units: anchor points in pixels
// of the bound frame; the model scale multiplies the anchor nodes; track
// time in frames of 1/60 s.
#include <cstdint>
#include <memory>
#include <string>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "graphics/model/MaterialAnimation.h"
#include "ui/framework/CursorBase.h"

class AnimationModel;

namespace xgl {
class Font;
}
namespace xgl::gs {
class Context;
}
namespace ui {
class FrameBase;
}

// The rectangle a cursor shows (x, y, width, height): it jumps to an item
// when the selection is set and otherwise moves half of the remaining way
// to the current item at each Follow.
struct UiCursor_DisplayedRect {
    float v[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    void JumpTo(const ui::CursorBase::Rect& rect);
    void Follow(const ui::CursorBase::Rect& rect);
};

class UiCursor_File {
public:
    UiCursor_File() = default;
    ~UiCursor_File() { Release(); }
    UiCursor_File(const UiCursor_File&) = delete;
    UiCursor_File& operator=(const UiCursor_File&) = delete;

    // False, traced with the owner's name, for a file that cannot be read or
    // is not a parameter document of our version ("invalid TPO data").
    bool Open(const char16_t* path, const char* owner);
    void Release();
    bool IsOpen() const { return m_document.IsAttached(); }
    const tpk::TpoDocument& Document() const { return m_document; }

private:
    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
};

class UiCursor_ModelSlot {
public:
    enum Role : int32_t {
        kRoleNormal = 0,
        kRolePressed = 1,
        kRoleDisabled = 2,
        kRoleSelected = 3,
    };
    static constexpr int32_t kRoles = 4;
    static constexpr int32_t kMaxAnchors = 5;

    UiCursor_ModelSlot();
    ~UiCursor_ModelSlot();
    UiCursor_ModelSlot(const UiCursor_ModelSlot&) = delete;
    UiCursor_ModelSlot& operator=(const UiCursor_ModelSlot&) = delete;

    // Builds the model from the file's "animation_model" and its tracks from
    // "material_animation"; anchor i is the node named anchors[i] (-1 when
    // the model lacks it). False without a model (the slot then draws
    // nothing).
    bool Load(const tpk::TpoDocument& document, const char16_t* const* anchors, int32_t anchorCount);
    void Release();

    bool HasModel() const { return m_model != nullptr; }
    AnimationModel* Model() const { return m_model.get(); }
    int32_t AnchorNode(int32_t anchor) const {
        return anchor >= 0 && anchor < kMaxAnchors ? m_anchors[anchor] : -1;
    }
    // The first track's index, -1 when the file has no "material_animation".
    int32_t FirstTrack() const { return m_firstTrack; }
    bool HasMaterialAnimation() const { return m_firstTrack >= 0; }
    // Track number `track` of the file (null when there is none).
    tpm::MaterialAnimation::Track* Track(int32_t track);
    // Starts that track from time 0 in a mode of tpm::MaterialAnimation
    // (1: a frame per update, 2: by the elapsed frames).
    void PlayTrack(int32_t track, int32_t mode);
    // True when the track is not playing or has reached its end (also when
    // there is no such track).
    bool TrackEnded(int32_t track);
    // Every track of the file stops where it is.
    void StopTracks();
    // By the UI update's elapsed seconds (tracks count frames of 1/60 s).
    void UpdateTracks(float elapsed);

    // Render thread: each anchor node's world matrix becomes a uniform scale
    // by `scale`, turned by `turn` radians about the view axis, moved to its
    // point (z 0); then the model is drawn in render phases 1 and 2 with
    // depth testing and writing off.
    void Draw(xgl::gs::Context& context, const float (*points)[2], int32_t count, float scale, float turn = 0.0f);

private:
    std::unique_ptr<AnimationModel> m_model;
    tpm::MaterialAnimation m_tracks;
    int32_t m_anchors[kMaxAnchors] = {-1, -1, -1, -1, -1};
    int32_t m_firstTrack = -1;
};

namespace ui {

// The presets the cursors play.
inline constexpr const char16_t* kCursorMoveSe = u"カーソル移動";
inline constexpr const char16_t* kCursorDecideSe = u"決定";

// How a cursor draws one label: its scale, the widest it may be drawn (0:
// no limit) as if it were `widthFactor` times as wide as measured, the room
// its drawn width must fit in whatever that limit gave (0: none; the x
// scale narrows the glyphs, not the letter spacing) and, when `centre` is
// set, the width it is centred in.
struct CursorLabel {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t maxWidth = 0;
    float widthFactor = 1.0f;
    float fitWidth = 0.0f;
    bool centre = false;
    float centreWidth = 0.0f;
};

// Render thread, inside the frame's draw: the menu font's draw bracket
// through the frame's camera with a black edge of the width and the letter
// spacing; null (nothing opened) without a menu font or a frame.
xgl::Font* BeginCursorLabels(xgl::gs::Context& context, const FrameBase* frame, float edgeWidth, float letterSpacing);
// Draws the label as text (never as a format) in white at (x, y) of the
// frame, its x scale shrunk to fit the maximum width; an empty label keeps
// its scale. Returns the x scale it was drawn with.
float DrawCursorLabel(xgl::Font& font, xgl::gs::Context& context, const std::u16string& label,
                      const CursorLabel& how, float x, float y);
// Closes the bracket; the font's edge and letter spacing go back to none.
void EndCursorLabels(xgl::Font& font, xgl::gs::Context& context);

// Plays a sound preset of the menus through the sound front (nothing
// without one); traced as "ui::PlayMenuSe(<name>)". False when nothing
// played. Main thread.
bool PlayMenuSe(const char16_t* preset);

}  // namespace ui
