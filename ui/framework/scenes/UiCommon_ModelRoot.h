#pragma once
// "ui_modelroot": the invisible frame of the headquarters that owns the
// soldier model views and the status panels of the local players. On
// creation it makes, for each local player i (the game data's count), a
// model view (player count, i), then for each a status panel (i), each an
// independent UI object it keeps a weak handle to; closing it closes every
// child still alive (the extra children first, then the views, then the
// panels) and then itself through its slide-out transition. Screens that
// the game flow hangs under it ("Create3DModelUi") join the extra children
// through AddChild.
//
// The headquarters screens make the views and panels: they register their
// creators with SetModelRootChildFactories; without them the root makes
// none (traced once per root).
//
// Kind 2, space mode 2, layer 3; the frame (-125, -300, 250 x 600) turned
// 0.5 rad about y and moved to (-500, 30, -800); no input; draws nothing.
// Main thread, but for Draw (render thread), as ui::FrameBase.
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/framework/FrameBase.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiCommon_ModelRoot final : public UiFrame_Transparent {
public:
    // (player count, player index) -> the model view made; (player index) ->
    // the status panel made.
    using ModelViewFactory = std::function<xgs::ui::ObjectWeak(int32_t playerCount, int32_t player)>;
    using StatusFactory = std::function<xgs::ui::ObjectWeak(int32_t player)>;

    explicit UiCommon_ModelRoot(InitParamBase& param);
    ~UiCommon_ModelRoot() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;
    void AddChild(const tpk::ut::WeakPtr<xgs::ui::ScreenObject>& child) override;

    const std::vector<xgs::ui::ObjectWeak>& ModelViews() const { return m_views; }
    const std::vector<xgs::ui::ObjectWeak>& StatusPanels() const { return m_panels; }
    size_t ExtraCount() const { return m_extra.size(); }

private:
    std::vector<tpk::ut::WeakPtr<xgs::ui::ScreenObject>> m_extra;
    std::vector<xgs::ui::ObjectWeak> m_views;
    std::vector<xgs::ui::ObjectWeak> m_panels;
    UiTransition_Transform m_transition;
};

namespace ui {

// Null functions take the creators back (the root then makes no children).
void SetModelRootChildFactories(UiCommon_ModelRoot::ModelViewFactory modelView,
                                UiCommon_ModelRoot::StatusFactory status);

}  // namespace ui
