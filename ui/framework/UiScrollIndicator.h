#pragma once
// The scroll indicator beside a long text inside a frame: a track with a
// thumb for the visible part and, above and below the track, a button icon
// with the name of the input that scrolls the text ("RB"/"RT" and the like
// on a pad icon, "PgUp"/"PgDn" and the like on a wider key icon). Not a UI
// object: a screen embeds one, lays it out at each draw from its own
// measurements, sets thumbPos from its scroll position (position x ratio x
// trackScale) and draws it after clipping its text.
//
// Threads: its owner's Draw (render thread); the constructor on the main
// thread. It owns its icon texture ("app:/Menu/LRButtons.dds": the pad icon
// in the first quarter of its width, the key icon 72 pixels wide from a
// quarter onwards); the frame it is laid out against is its owner's. Units:
// the frame's pixels.
#include <cstdint>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"

namespace ui {
class FrameBase;
}
namespace xgl::gs {
class Context;
}

class UiScrollIndicator {
public:
    static constexpr const char16_t* kIconTexture = u"app:/Menu/LRButtons.dds";
    static constexpr int32_t kLabelCount = 8;
    // Label indices from kFirstKeyLabel on name keyboard keys.
    static constexpr int32_t kFirstKeyLabel = 4;
    static constexpr float kKeyIconTexels = 72.0f;

    // The layout parameters, in order.
    struct LayoutParam {
        int32_t barWidth = 15;
        float xOffset = 0.0f;        // added to the track's x
        float top = 0.0f;            // where the visible area starts
        float contentLength = 100.0f;
        int32_t align = 0;           // 0 track at the frame's left edge, 1 at its right edge
        float bottomAdjust = 0.0f;   // added to the frame's height for where the visible area ends
        int32_t topLabel = -1;       // label index above the track, -1 none
        int32_t bottomLabel = -1;    // below the track
        int32_t sides = 3;           // bit 0 the track's left edge, bit 1 its right edge
    };
    struct Rect {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    // An icon's quad in frame pixels and its texture columns.
    struct IconQuad {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
        float u0 = 0.0f, u1 = 0.0f;
        bool key = false;
    };

    UiScrollIndicator();

    // The label's text ("RB", "RT", "LB", "LT", "PgUp", "PgDn", "Home",
    // "End"); "" outside 0 to 7.
    static const char16_t* LabelText(int32_t label);
    // The labels of page scrolling for the current input scheme: "RB" and
    // "RT" while UiPadPrompts is set, else "PgUp" and "PgDn".
    static void PageLabels(int32_t* top, int32_t* bottom);

    // Takes the frame's size and the parameters: nothing shows when the
    // content fits the visible area; otherwise the track loses room for the
    // icons and the thumb is the visible part of the track. A label outside
    // -1 to 7 is traced and taken as none.
    void Layout(const ui::FrameBase* frame, const LayoutParam& param);
    void Draw(xgl::gs::Context& context);

    // The owner's scroll position on the track, pixels.
    void SetThumbPos(int32_t pixels) { m_thumbPos = pixels; }
    bool IsVisible() const { return m_visible != 0; }
    const Rect& GetTrack() const { return m_track; }
    // {x, 0, width, length}: the thumb is placed by its position.
    const Rect& GetThumb() const { return m_thumb; }
    float GetRatio() const { return m_ratio; }
    float GetTrackScale() const { return m_trackScale; }
    float GetTop() const { return m_top; }
    // The icon above (top) or below the track for the last layout; a zero
    // quad when that label is none.
    IconQuad GetIcon(bool top) const;
    const char16_t* GetLabel(bool top) const { return LabelText(top ? m_topLabel : m_bottomLabel); }

private:
    float IconSize() const;
    void DrawLabel(xgl::gs::Context& context, const IconQuad& icon, const char16_t* text) const;

    const ui::FrameBase* m_frame = nullptr;
    int32_t m_barWidth = 15;
    float m_xOffset = 0.0f;
    float m_top = 0.0f;
    float m_contentLength = 100.0f;
    int32_t m_align = 0;
    float m_bottomAdjust = 0.0f;
    int32_t m_topLabel = -1;
    int32_t m_bottomLabel = -1;
    int32_t m_sides = 3;
    Rect m_thumb;  // {x, y 0, width, length}
    Rect m_track;
    int32_t m_thumbPos = 0;
    uint8_t m_visible = 1;
    float m_ratio = 0.0f;
    float m_trackScale = 0.0f;
    xgl::gs::TextureFile m_texture;
    xgl::gs::SamplerState m_sampler;
};
