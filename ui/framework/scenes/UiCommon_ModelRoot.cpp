/*
 * Gives the headquarters its turned, invisible frame and ties the lifetime of the views and panels
 * to it. The creators sit in one static pair which the constructor reads once, so a root uses what
 * was registered before it was made and later registrations don't touch its children. Closing
 * walks the weak handles.
 */
#include "ui/framework/scenes/UiCommon_ModelRoot.h"

#include <cmath>

#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"

namespace {

constexpr float kTurn = 0.5f;
constexpr float kPlace[3] = {-500.0f, 30.0f, -800.0f};
constexpr float kTransitionSeconds = 0.1f;

struct ChildFactories {
    UiCommon_ModelRoot::ModelViewFactory modelView;
    UiCommon_ModelRoot::StatusFactory status;
};

ChildFactories& Factories() {
    static ChildFactories factories;
    return factories;
}

// A child that has already closed is skipped.
void CloseChild(xgs::ui::ScreenObject* child) {
    // The null test also covers a weak handle whose object is already gone.
    if (!child || child->closing) return;
    child->OnCloseRequest();
    child->RequestClose();
}

}  // namespace

UiCommon_ModelRoot::UiCommon_ModelRoot(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-125, -300, 250, 600);
    // Only the x and z axes turn, with c about 0.878 and s about 0.479; the y row stays as in the
    // identity, so the frame remains upright. The fourth row holds the place.
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    const float c = std::cos(kTurn);
    const float s = std::sin(kTurn);
    transform.m[0][0] = c;
    transform.m[0][2] = -s;
    transform.m[2][0] = s;
    transform.m[2][2] = c;
    transform.m[3][0] = kPlace[0];
    transform.m[3][1] = kPlace[1];
    transform.m[3][2] = kPlace[2];
    SetTransform(transform);

    const int32_t players = GetGameData().GetLocalPlayerCount();
    const ChildFactories& factories = Factories();
    if (players > 0 && (!factories.modelView || !factories.status))
        tpk::DebugPrint("UiCommon_ModelRoot( no headquarters model views or status panels to make )\n");
    for (int32_t i = 0; i < players; ++i) {
        if (factories.modelView) m_views.push_back(factories.modelView(players, i));
    }
    // A second loop, so that every view exists before the first panel: two players give view 0,
    // view 1, panel 0, panel 1.
    for (int32_t i = 0; i < players; ++i) {
        if (factories.status) m_panels.push_back(factories.status(i));
    }
    m_transition.SetMatrices(nullptr, nullptr, nullptr, kTransitionSeconds);
    SetTransition(&m_transition);
    DisableInput();
}

// The transition is a member and dies before the base class does, so the base must let go of its
// pointer first.
UiCommon_ModelRoot::~UiCommon_ModelRoot() { SetTransition(nullptr); }

void UiCommon_ModelRoot::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiCommon_ModelRoot::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    EndFrameDraw(context);
}

void UiCommon_ModelRoot::AddChild(const tpk::ut::WeakPtr<xgs::ui::ScreenObject>& child) { m_extra.push_back(child); }

void UiCommon_ModelRoot::OnCloseRequest() {
    for (const auto& child : m_extra) CloseChild(child.Lock().Get());
    for (const auto& child : m_views) CloseChild(child.Lock().Get());
    for (const auto& child : m_panels) CloseChild(child.Lock().Get());
}

namespace ui {

void SetModelRootChildFactories(UiCommon_ModelRoot::ModelViewFactory modelView,
                                UiCommon_ModelRoot::StatusFactory status) {
    Factories() = {std::move(modelView), std::move(status)};
}

}  // namespace ui
