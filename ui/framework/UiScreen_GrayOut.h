#pragma once
// A full-screen frame that darkens everything behind it ((0, 0, 0, 0.7)).
// Kind 2, flat screen space, layer 3, over the display's size at creation;
// its transform transition (all poses the identity moved 450 pixels right,
// 0.001 s) makes it fully visible at its first update and gone at once when
// it closes. Made by screens with SystemCore::Create<UiScreen_GrayOut>.
// Threads and ownership as ui::FrameBase; it owns its transition.
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiTransition.h"

class UiScreen_GrayOut : public ui::FrameBase {
public:
    explicit UiScreen_GrayOut(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

private:
    UiTransition_Transform m_transition;
};
