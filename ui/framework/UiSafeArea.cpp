/*
 * Outlines the title-safe area over the whole screen and supplies the factory that makes this
 * overlay by name. The frame's rectangle is fixed at creation, while the safe area is read from
 * the device at each draw.
 */
#include "ui/framework/UiSafeArea.h"

#include <new>

#include "framework/ui/UiScreenFactories.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"

namespace {

class SafeAreaFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return u"ui_safearea"; }
    // A failed allocation gives null instead of an exception.
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return new (std::nothrow) UiSafeArea(param); }
};

// (x, y), (x, y + height), (x + width, y + height), (x + width, y), (x, y).
void OutlinePoints(int32_t x, int32_t y, int32_t width, int32_t height, float (&points)[5][3]) {
    // An area at (192, 108) of 1536 x 864 gives (192, 108), (192, 972), (1728, 972), (1728, 108)
    // and (192, 108) again. The first point is repeated because a line strip does not close
    // itself.
    const auto left = static_cast<float>(x);
    const auto top = static_cast<float>(y);
    const auto right = static_cast<float>(x + width);
    const auto bottom = static_cast<float>(y + height);
    const float corners[5][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
    for (int i = 0; i < 5; ++i) {
        points[i][0] = corners[i][0];
        points[i][1] = corners[i][1];
        points[i][2] = 0.0f;
    }
}

}  // namespace

UiSafeArea::UiSafeArea(InitParamBase& param) : FrameBase(param) {
    SetKind(kKindOverlay, kSpaceScreen);
    const ui::ScreenSize size = ui::GetScreenSize();
    SetRect(0, 0, size.width, size.height);
}

void UiSafeArea::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    // The frame bracket closes before the outline is drawn, so the outline does not depend on a
    // clip set within it.
    EndFrameDraw(context);
    const xgl::gs::Device::SafeArea& area = xgl::gs::Device::Get().GetSafeArea();
    float points[5][3];
    OutlinePoints(area.x, area.y, area.width, area.height, points);
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineStrip), points,
                                                5);
}

namespace ui {

bool ProvideSafeAreaFactory() { return xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<SafeAreaFactory>()); }

}  // namespace ui
