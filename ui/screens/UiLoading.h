#pragma once
// The loading screen shown while a mission loads ("ui_loading", and the
// missions' ShowLoading), and the online flow's small sync indicator.
//
// UiLoading_Main draws nothing of its own. It draws two numbers from the
// global random seed: a background variant (1 to 4) and a tip (1 to N,
// N = "LoadingTipsNum" of "app:/Menu/LoadingImageSetting.tpo"; a missing
// file or value, or one below 1, counts as 1, and more than 999 tips as
// 999, the most the text keys number). It then makes four parts, back to
// front:
// - UiLoading_Model "app:/Menu/LoadingLarge_BGImage%02d.tpo" of the
//   variant, animated ("LoadingLarge_Default" of its layer "main");
// - UiLoading_TipsImage "app:/Menu/LoadingImage%02d.dds" of the tip: a
//   full-screen picture (z -988) that fades in over 2 s while it slides in
//   from 200 pixels to the right;
// - UiLoading_Tips: a window ("app:/Menu/Window03.tpo", 700 x 424 at
//   (-300, 80, -800)) with the title "Loading_Title_%03d" above a green
//   line and the tagged description "Loading_Desc_%03d" of the same tip;
// - UiLoading_Model "app:/Menu/LoadingLarge.tpo", not animated.
// The window's tip is drawn again from the screen's own state, so it is
// always the picture's. Notify (loading has finished) lets the parts go once
// the picture has fully faded in: the models play their closing track (the
// second of "material_animation") and close at its end, window and picture
// slide out over their fade time while the picture fades out; the screen
// closes when no part lives. ShowTip(n) replaces picture and window with
// tip n and a 4 s fade.
//
// Every loading object is of kind 1 (message group 1, layer 5) in space
// mode 2; a close request to group 1 closes them all.
//
// UiLoading_NetworkSync: the caption "Online_Syncing" with the model of
// "app:/Menu/SyncMini.tpo" under it, at the top left; it draws nothing for
// its first second.
//
// Threads: made and updated on the main thread (a mission's native, the
// game flow, the console), drawn on the render thread. Owned by the UI
// system core; the screen holds its parts by weak handles. Units: frame
// pixels, seconds; model tracks count frames of 1/60 s.
#include <cstdint>
#include <string>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/framework/Ui3DSpace.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiLoading_Model final : public Ui3DSpace {
public:
    static constexpr const char16_t* kLayer = u"main";
    static constexpr const char16_t* kDefaultAnimation = u"LoadingLarge_Default";
    static constexpr float kFieldOfView = 0.96f;
    static constexpr float kCameraDistance = 32.0f;
    // The longest a closing track is waited for.
    static constexpr float kClosingLimit = 10.0f;

    struct InitParam : InitParamBase {
        std::u16string path;
        bool animate = false;
    };

    explicit UiLoading_Model(InitParamBase& param);
    ~UiLoading_Model() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // "LoadingLarge_Default" of the layer "main" from its start at speed 1;
    // nothing when the model has no such layer or animation.
    void PlayDefaultAnimation();
    // The closing flag and the second track played once from 0: the model
    // closes when that track has ended (at once without one, after
    // kClosingLimit seconds when it never runs).
    void StartClosing();

    bool HasModel() const { return m_slot.HasModel(); }
    bool IsClosing() const { return m_closing; }
    int32_t GetMainLayer() const { return m_layer; }
    UiCursor_ModelSlot& Slot() { return m_slot; }

private:
    UiCursor_File m_file;
    UiCursor_ModelSlot m_slot;
    int32_t m_layer = -1;
    bool m_animate = false;
    bool m_closing = false;
    float m_closingAge = 0.0f;
};

class UiLoading_TipsImage final : public UiFrame_Transparent {
public:
    static constexpr float kDepth = -988.0f;
    static constexpr float kSlide = 200.0f;

    struct InitParam : InitParamBase {
        std::u16string path;
        float fadeSeconds = 2.0f;
    };

    explicit UiLoading_TipsImage(InitParamBase& param);
    ~UiLoading_TipsImage() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // Fade progress p in [0, 1] (1: fully faded in) and the alpha drawn.
    float GetProgress() const { return m_progress; }
    float GetAlpha() const { return m_alpha; }
    bool IsFadingIn() const { return m_fadingIn; }
    void SetFadingIn(bool fadingIn) { m_fadingIn = fadingIn; }
    float GetFadeSeconds() const { return m_fadeSeconds; }
    const std::u16string& GetPath() const { return m_path; }
    bool HasPicture() const { return m_pictureReady; }

private:
    UiTransition_Transform m_transition;
    xgl::gs::TextureFile m_picture;
    xgl::gs::SamplerState m_sampler;
    std::u16string m_path;
    float m_fadeSeconds = 2.0f;
    float m_progress = 0.0f;
    float m_alpha = 0.0f;
    bool m_fadingIn = true;
    bool m_pictureReady = false;
};

class UiLoading_Tips final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window03.tpo";
    static constexpr float kSlide = -900.0f;

    struct InitParam : InitParamBase {
        float fadeSeconds = 2.0f;
        int32_t tip = 1;
    };

    explicit UiLoading_Tips(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // The keys "Loading_Title_%03d" and "Loading_Desc_%03d" of the tip.
    void SetTip(int32_t tip);
    int32_t GetTip() const { return m_tip; }
    const std::u16string& GetTitleKey() const { return m_titleKey; }
    const std::u16string& GetDescriptionKey() const { return m_descriptionKey; }
    // The texts as last looked up (every update, so a change of language
    // shows at once).
    const std::u16string& GetTitle() const { return m_title; }
    const std::u16string& GetDescription() const { return m_description; }
    float GetFadeSeconds() const { return m_fadeSeconds; }

private:
    UiTransition_Transform m_transition;
    float m_fadeSeconds = 2.0f;
    int32_t m_tip = 1;
    std::u16string m_titleKey;
    std::u16string m_descriptionKey;
    std::u16string m_title;
    std::u16string m_description;
};

class UiLoading_NetworkSync final : public Ui3DSpace {
public:
    static constexpr const char16_t* kFile = u"app:/Menu/SyncMini.tpo";
    static constexpr const char16_t* kCaptionKey = u"Online_Syncing";
    static constexpr float kHiddenSeconds = 1.0f;
    static constexpr float kPosition[3] = {-18.4f, 11.9f, -30.0f};
    static constexpr float kTextScale = 0.03f;

    explicit UiLoading_NetworkSync(InitParamBase& param);
    ~UiLoading_NetworkSync() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    bool IsVisible() const { return m_visible; }
    float GetAge() const { return m_age; }
    bool HasModel() const { return m_slot.HasModel(); }

private:
    UiCursor_File m_file;
    UiCursor_ModelSlot m_slot;
    std::u16string m_caption;
    float m_age = 0.0f;
    bool m_visible = false;
};

class UiLoading_Main final : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFactoryName = u"ui_loading";
    static constexpr const char16_t* kSettingFile = u"app:/Menu/LoadingImageSetting.tpo";
    static constexpr const char16_t* kTipCountKey = u"LoadingTipsNum";
    static constexpr const char16_t* kLoadingModelFile = u"app:/Menu/LoadingLarge.tpo";
    static constexpr int32_t kBackgrounds = 4;
    static constexpr int32_t kMaxTips = 999;
    static constexpr uint64_t kOwnSeed = 1977;
    // r = ((global state >> 32) x 256256) >> 32 seeds the screen's draws.
    static constexpr int32_t kSeedRange = 256256;
    static constexpr float kFadeSeconds = 2.0f;
    static constexpr float kShowTipFadeSeconds = 4.0f;

    // The parts in the order the screen keeps them.
    enum Part : int32_t { kBackground = 0, kLoadingModel, kTipWindow, kTipPicture, kParts };

    // What MakeResourcePaths draws: the three paths and the two numbers.
    struct ResourcePaths {
        std::u16string background;
        std::u16string loading;
        std::u16string picture;
        int32_t variant = 1;
        int32_t tip = 1;
    };
    // From a state seeded with `seed`: the background variant (step, then
    // 1 + ((4 x (state >> 32)) >> 32)) and the tip (step, then
    // 1 + ((tips x (state >> 32)) >> 32)).
    static ResourcePaths MakeResourcePaths(uint64_t seed, int32_t tips);
    // "LoadingTipsNum" of the settings file, bounded to 1 ... 999.
    static int32_t ReadTipCount();

    explicit UiLoading_Main(InitParamBase& param);
    ~UiLoading_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    // Loading has finished; a second call changes nothing.
    void Notify() override;
    // Closes the current picture and window and shows tip n (1 to N; other
    // numbers are kept within that range) with a 4 s fade.
    void ShowTip(int32_t tip);

    const xgs::ui::ObjectWeak& GetPart(Part part) const { return m_parts[part]; }
    int32_t GetTipCount() const { return m_tipsPlusOne - 1; }
    int32_t GetTip() const { return m_tip; }
    int32_t GetVariant() const { return m_variant; }
    bool IsFinished() const { return m_finished; }

private:
    void MakeTipParts(int32_t tip, float fadeSeconds);
    void CloseParts();

    xgs::ui::ObjectWeak m_parts[kParts];
    int32_t m_tipsPlusOne = 2;
    uint64_t m_random = kOwnSeed;
    bool m_finished = false;
    int32_t m_tip = 1;
    int32_t m_variant = 1;
};

namespace ui {
// "ui_loading" into the UI layer's screen factories (UiStartup's install).
bool ProvideLoadingFactory();
// The loading screen of a mission's ShowLoading; empty without a UI system.
xgs::ui::ObjectWeak CreateLoadingScreen();
// The console's "loading_tips": a loading screen showing tip n; empty
// without a UI system.
xgs::ui::ObjectWeak ShowLoadingTip(int32_t tip);
// The online flow's sync indicator; empty without a UI system.
xgs::ui::ObjectWeak CreateSyncIndicator();
}  // namespace ui
