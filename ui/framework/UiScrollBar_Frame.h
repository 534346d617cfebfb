#pragma once
// A scroll bar that follows another frame's vertical scroll offset: an
// outline the size of the bar and a thumb whose length is the part of the
// content the bar's height shows. It draws only while the content is longer
// than the bar (it stays open either way). Kind 2, space mode 2, layer 3,
// no input; it slides in with the default poses of
// UiTransition_Transform::SetMatrices over 0.1 s.
//
// The watched frame is held by a weak handle: when it has gone, the thumb
// stays where it was. Threads and ownership as ui::FrameBase; it owns its
// transition. Units: pixels of the bar's local space; the angle in radians.
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiTransition.h"

class UiScrollBar_Frame : public ui::FrameBase {
public:
    struct InitParam : InitParamBase {
        ui::FrameBase* frame = nullptr;  // the scrolled frame (not kept beyond its weak handle)
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // truncated to whole pixels
        float translation[4] = {0.0f, 0.0f, 0.0f, 1.0f};     // the bar's transform's translation row
        float contentLength = 0.0f;                           // pixels
        float angle = 0.0f;                                   // turn about the bar's y axis
    };

    explicit UiScrollBar_Frame(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    bool IsBarVisible() const { return m_visible != 0; }
    float GetRatio() const { return m_ratio; }
    int32_t GetThumbOffset() const { return m_thumbOffset; }
    int32_t GetThumbLength() const { return m_thumbLength; }

private:
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_frame;
    float m_contentLength = 0.0f;
    uint8_t m_visible = 0;
    float m_ratio = 1.0f;
    int32_t m_thumbOffset = 0;
    int32_t m_thumbX = 0;
    int32_t m_thumbY = 0;
    int32_t m_thumbWidth = 0;
    int32_t m_thumbLength = 0;
};
