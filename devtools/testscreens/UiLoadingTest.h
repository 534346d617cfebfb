#pragma once
// The developer's test of a loading notice in the 3-D UI space
// ("ui_loading_test"): "Ｌｏａｄｉｎｇ…" in the menu font, 800 units in
// front of the menu camera, tumbling about the horizontal axis (0.1 rad an
// update) at full size until Notify (the loading has finished); then it
// grows by a tenth and fades by a sixtieth every update and the screen
// closes itself at the 61st update after Notify. It never closes before
// Notify and takes no input (kind 1, space mode 2, layer 5).
//
// Threads as ui::Base: Notify and Update on the main thread, Draw on the
// render thread. Units: updates, radians.
#include <cstdint>

#include "base/math/Matrix.h"
#include "ui/framework/Base.h"

class UiLoadingTest final : public ui::Base {
public:
    static constexpr int32_t kFadeUpdates = 60;
    static constexpr float kTumblePerUpdate = 0.1f;
    static constexpr float kDepth = -800.0f;

    explicit UiLoadingTest(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void Notify() override { m_finished = true; }

    int32_t GetUpdateCount() const { return m_updates; }
    float GetFinishCount() const { return m_finishCount; }
    bool IsFinished() const { return m_finished; }
    // The text's transform and alpha for the current counts.
    tpk::mt::Matrix TextTransform() const;
    float TextAlpha() const;

private:
    int32_t m_updates = 0;
    float m_finishCount = 0.0f;
    bool m_finished = false;
};
