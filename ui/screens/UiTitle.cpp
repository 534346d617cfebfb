/*
 * Shows the title as two screens: an animated 3D model, and a text line that waits for the first
 * button press. The text screen reads two pads, then keyboard and mouse, and turns the press into
 * a start or a quit question. A start fixes the global input scheme and pad order that later
 * screens use, then closes the text screen. The two screens share no data and are made by separate
 * factories registered together.
 */
#include "ui/screens/UiTitle.h"

#include <new>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "flow/store/StoreSystemService.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/font/Font.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace {

// Converts elapsed seconds to animation frames: half a second advances the tracks by 30.
constexpr float kTitleFramesPerSecond = 60.0f;
constexpr float kTitleTextY = 345.0f;

// The pad buttons that start the game; B asks to quit.
constexpr const char16_t* kTitleStartButtons[] = {u"A",  u"X",           u"Y",            u"Back",      u"Start",     u"LB",
                                             u"RB", u"LeftTrigger", u"RightTrigger", u"LeftThumb", u"RightThumb"};
constexpr const char16_t* kTitleKeyboardStart[] = {u"KeyReturn", u"KeySpace", u"MouseL", u"MouseM"};
constexpr const char16_t* kTitleKeyboardExit[] = {u"KeyEscape", u"MouseR"};

// A name without a binding in the set counts as not pressed.
bool TitlePressed(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->pressed;
}

// The array length is deduced, so the name lists above can grow without a count to keep in step.
template <size_t N>
bool TitleAnyPressed(const xgs::UiInput::DeviceSet& set, const char16_t* const (&names)[N]) {
    for (const char16_t* name : names)
        if (TitlePressed(set, name)) return true;
    return false;
}

// The scheme a start decides; the pads connected later no longer change it.
void TitleDecideScheme(uint8_t usePad) {
    // Without a controller manager the flag is written directly, so code that reads UsePadScheme
    // still sees the decision.
    if (xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance())
        controllers->DecideScheme(usePad);
    else
        xgs::controller::UsePadScheme = usePad;
}

void TitleAskToQuit() {
    if (steam_SystemService* service = steam_SystemService::GetInstance()) {
        service->OpenExitScreen();
        return;
    }
    tpk::DebugPrint("UiTitle_Text( no store service : the exit question is not asked )\n");
}

class TitleFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiTitle_Main::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        return new (std::nothrow) UiTitle_Main(param);
    }
};

class TitleTextFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiTitle_Text::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        return new (std::nothrow) UiTitle_Text(param);
    }
};

}  // namespace

// ---- UiTitle_Main ----

UiTitle_Main::UiTitle_Main(InitParamBase& param) : Ui3DSpace(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetViewMatrix(tpk::mt::kIdentityMatrix);
    SetFieldOfView(kFieldOfView);
    // The model at its depth, its root node further back (no rotation, so
    // the two places add up).
    m_scene.position[2] = kDepth + kRootDepth;
    // If the file does not open, no track is started; Update tests for the model before it touches
    // the nodes.
    if (m_scene.Open(kFile, u"UiTitle_Main")) m_scene.PlayFirstTrack();
}

UiTitle_Main::~UiTitle_Main() = default;

void UiTitle_Main::Update(const UpdateParam& param) {
    if (AnimationModel* model = m_scene.Model()) {
        // The root is placed before the matrices are copied, so the palette includes its position.
        // The tracks advance after the copy, so this step shows in the palette from the next
        // Update on.
        m_scene.PlaceRoot();
        model->Nodes().CopyWorldMatricesToPalette();
    }
    m_time += param.elapsed;
    m_scene.AdvanceTracks(param.elapsed * kTitleFramesPerSecond, 1.0f);
}

void UiTitle_Main::Draw(xgl::gs::Context& context) {
    SetupDrawState(context);
    m_scene.Draw(context);
}

// ---- UiTitle_Text ----

UiTitle_Text::UiTitle_Text(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-300, -50, 600, 100);
    tpk::mt::Matrix place = tpk::mt::kIdentityMatrix;
    place.m[3][1] = kTitleTextY;
    place.m[3][2] = -800.0f;
    SetTransform(place);
    EnableInput(0);
    // Pad 0 on the first device while the player decides.
    TitleDecideScheme(1);
}

// Returns the first match, so order is priority. On one pad a start button beats B, but B on pad 0
// beats a start on pad 1, and the keyboard and mouse count only when neither pad matched. They
// report pad -1.
UiTitle_Text::Press UiTitle_Text::Read(const xgs::UiInput& input) {
    for (int32_t pad = 0; pad < 2; ++pad) {
        const xgs::UiInput::DeviceSet& set = input.sets[pad];
        if (TitleAnyPressed(set, kTitleStartButtons)) return {Press::kStart, pad};
        if (TitlePressed(set, u"B")) return {Press::kExit, pad};
    }
    // The keyboard and the mouse are the first device's.
    const xgs::UiInput::DeviceSet& keys = input.sets[0];
    if (TitleAnyPressed(keys, kTitleKeyboardStart)) return {Press::kStart, -1};
    if (TitleAnyPressed(keys, kTitleKeyboardExit)) return {Press::kExit, -1};
    return {};
}

void UiTitle_Text::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (!param.activeInput) return;
    // Cleared on each Update that has input, so the value left by an earlier quit press does not
    // last. An Update without input returns above and leaves it alone.
    xgs::controller::SwapPads = 0;
    const Press press = Read(*param.activeInput);
    switch (press.kind) {
    case Press::kNone:
        return;
    case Press::kStart:
        ui::PlayMenuSe(ui::kCursorDecideSe);
        // A start on pad 1 selects the pad scheme and sets SwapPads to 1; a start with Enter
        // selects the keyboard scheme and leaves SwapPads at the 0 set above.
        TitleDecideScheme(press.pad >= 0 ? 1 : 0);
        if (press.pad >= 0) xgs::controller::SwapPads = press.pad;
        OnCloseRequest();
        RequestClose();
        return;
    case Press::kExit:
        // Counted for each quit press, even when no store service exists to ask the question. The
        // screen stays open, so the player can still start.
        ++m_exitRequests;
        TitleAskToQuit();
        if (press.pad >= 0) xgs::controller::SwapPads = press.pad;
        return;
    }
}

void UiTitle_Text::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    xgl::Font* font = ui::GetMenuFont();
    if (font) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const std::u16string text = ui::DialogText(kTextKey);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, kOutline);
        font->SetDrawScale(1.0f, 1.0f);
        // A copy of the font's parameters with the same scale of 1 as the drawing, so the measured
        // size matches what is drawn.
        xgl::Font::TextParam measure = font->DrawParam();
        measure.scaleX = measure.scaleY = 1.0f;
        float width = 0.0f, height = 0.0f;
        font->MeasureText(text.c_str(), &width, &height, measure, false);
        const Rect& rect = *GetRect();
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        // Centres the text in the 600 by 100 rect: a text 200 wide and 40 high starts at x 300 -
        // 100 = 200 and y 50 - 20 = 30.
        at.m[3][0] = static_cast<float>(rect.width) / 2.0f - width / 2.0f;
        at.m[3][1] = static_cast<float>(rect.height) / 2.0f - height / 2.0f;
        font->DrawText(context, &at.m[0][0], kWhite, text.c_str());
        font->EndDraw(context);
        // The menu font is shared with other screens, so the outline is taken off again; otherwise
        // their text would be drawn with it.
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}

namespace ui {

// Registers both factories, which makes the two screens available under their kFactoryName.
void ProvideTitleFactories() {
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<TitleFactory>());
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<TitleTextFactory>());
}

}  // namespace ui
