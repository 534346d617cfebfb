/*
 * Runs the loading screen and the sync indicator. The main screen seeds its own random state,
 * picks a background and a tip, and creates four separate UI objects that it afterwards reaches
 * only through weak handles. Notify merely raises a flag. Update acts on it once the picture's
 * fade progress has reached 1, starts the closing of the parts, and closes the screen itself when
 * no part is alive. The models end by a material track, while picture and window leave through
 * their transitions. Model files are opened before their slots load from them and are released
 * after them.
 */
#include "ui/screens/UiLoading.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "animation_physics/animation/AnimationModel.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "framework/app/GlobalRandom.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace {

constexpr float kLoadingFramesPerSecond = 60.0f;
// Mode 2 of the material tracks: advanced by the elapsed frames.
constexpr int32_t kLoadingTrackByTime = 2;
// Mode 0: played once, a frame per update, and stopped at its end.
constexpr int32_t kLoadingTrackOnce = 0;
constexpr int32_t kLoadingClosingTrack = 1;
// Alpha below this is drawn as exactly 0.
constexpr float kLoadingAlphaFloor = 0.0001f;
constexpr float kLoadingWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLoadingBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kLoadingGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
// The tip window: its frame, place, rule and text boxes.
constexpr int32_t kLoadingTipsRect[4] = {-350, -150, 700, 424};
constexpr float kLoadingTipsPlace[3] = {-300.0f, 80.0f, -800.0f};
constexpr float kLoadingTipsRuleY = 57.0f;
constexpr float kLoadingTipsMargin = 25.0f;
constexpr float kLoadingTipsTitleY = 12.5f;
constexpr float kLoadingTipsDescriptionY = 69.5f;
constexpr float kLoadingTipsDescriptionScale = 0.7f;
constexpr float kLoadingTipsOutline = 2.0f;

// Parts go into the core that owns the screen, and into the global system when the screen has no
// owner. The result is null when neither exists, so callers check it before creating anything.
xgs::ui::SystemCore* LoadingCoreOf(const xgs::ui::Object& object) {
    return object.GetOwner() ? object.GetOwner() : xgs::ui::System::GetInstance();
}

// Translation sits in the fourth row, so these matrices follow the row-vector convention.
tpk::mt::Matrix LoadingTranslation(float x, float y, float z) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A handle that was never filled, one whose object is gone and one whose object has closed all
// count as not alive. A part that could not be created therefore never holds the screen open.
bool LoadingPartAlive(const xgs::ui::ObjectWeak& weak) {
    const auto part = xgs::ui::LockUiBase(weak);
    return part && !part->IsClosed();
}

// The loading parts' shared settings: kind 1 (group 1, layer 5), mode 2.
void LoadingKind(ui::Base& object) {
    object.SetKind(ui::Base::kKindTips, ui::Base::kSpaceMenuScaledText);
    object.DisableInput();
}

// The nothrow form returns null when memory runs out instead of throwing. The parameter is passed
// on as it came, since UiLoading_Main reads no fields of its own from it.
class LoadingFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiLoading_Main::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        return new (std::nothrow) UiLoading_Main(param);
    }
};

// Advances a model's CAS layer (when it has one) and places its root at the
// origin; then the palette.
void LoadingPoseModel(AnimationModel& model, int32_t layer, float elapsed) {
    xgl::anm::CASController& controller = model.Controller();
    tpm::ModelGpuData& nodes = model.Nodes();
    if (layer >= 0) {
        // The controller counts in frames, not seconds: an update of 1/30 s advances it by 2
        // frames.
        controller.Update(elapsed * kLoadingFramesPerSecond);
        controller.ComputePose(layer);
        controller.DispatchEvents();
    }
    // The root is set after the pose was computed, so it ends at the origin whatever the pose gave
    // it, and the children follow from it. A model without nodes has no element 0 to write.
    if (!nodes.nodes.empty()) {
        nodes.nodes[0].world = tpk::mt::kIdentityMatrix;
        nodes.UpdateWorldMatrices(0);
    }
    if (layer >= 0) controller.RunClipCommands(layer);
    // Runs for unanimated models too (layer -1), because drawing needs a filled palette even when
    // no clip plays.
    nodes.CopyWorldMatricesToPalette();
}

}  // namespace

// ---- UiLoading_Model ----

UiLoading_Model::UiLoading_Model(InitParamBase& param) : Ui3DSpace(param) {
    LoadingKind(*this);
    SetViewMatrix(LoadingTranslation(0.0f, 0.0f, -kCameraDistance));
    SetFieldOfView(kFieldOfView);
    // The parameter arrives as its base type. When it is not this class's own InitParam the object
    // still exists, but without a model, and Update and Draw pass over the missing model.
    const auto* own = dynamic_cast<const InitParam*>(&param);
    if (!own) {
        tpk::DebugPrint("UiLoading_Model( no model named )\n");
        return;
    }
    m_animate = own->animate;
    if (!m_file.Open(own->path.c_str(), "UiLoading_Model") || !m_slot.Load(m_file.Document(), nullptr, 0)) {
        tpk::DebugPrint(u"UiLoading_Model( no model : %ls )\n", own->path.c_str());
        return;
    }
    if (m_animate) {
        xgl::anm::CASController& controller = m_slot.Model()->Controller();
        // A layer of -1 is a valid state: PlayDefaultAnimation returns at once and the pose step
        // is skipped, so the model is still shown and its material track still runs.
        m_layer = controller.IsInitialized() ? controller.FindLayer(kLayer) : -1;
        if (m_layer < 0) tpk::DebugPrint(u"UiLoading_Model( no layer main : %ls )\n", own->path.c_str());
        PlayDefaultAnimation();
    }
    m_slot.PlayTrack(0, kLoadingTrackByTime);
    m_closing = false;
}

UiLoading_Model::~UiLoading_Model() {
    // The slot was loaded from the file's document, so it is released before the file.
    m_slot.Release();
    m_file.Release();
}

void UiLoading_Model::PlayDefaultAnimation() {
    if (m_layer < 0 || !m_slot.HasModel()) return;
    xgl::anm::CASController& controller = m_slot.Model()->Controller();
    const int32_t index = controller.GetAnimationIndex(m_layer, kDefaultAnimation, true);
    if (index < 0) return;
    controller.PlayIndex(m_layer, index, 1);
    // Set after the clip was started, so it plays at speed 1 whatever speed the layer held before.
    if (auto* layer = controller.GetLayer(m_layer)) layer->speed = 1.0f;
}

void UiLoading_Model::StartClosing() {
    m_closing = true;
    // The time limit counts from the latest call. Calling this again restarts both the wait and
    // the track, so it must not be called on every update.
    m_closingAge = 0.0f;
    // This mode moves one frame per update, so the closing time depends on the update rate: a
    // track of 60 frames takes 1 s at 60 updates a second and 2 s at 30. The limit in Update, by
    // contrast, is measured in real seconds.
    m_slot.PlayTrack(kLoadingClosingTrack, kLoadingTrackOnce);
}

void UiLoading_Model::Update(const UpdateParam& param) {
    if (IsClosed()) return;
    // Passing -1 leaves out the animation but still places the root and fills the palette.
    if (AnimationModel* model = m_slot.Model()) LoadingPoseModel(*model, m_animate ? m_layer : -1, param.elapsed);
    m_slot.UpdateTracks(param.elapsed);
    if (!m_closing) return;
    m_closingAge += param.elapsed;
    // Asked after UpdateTracks, so a track that reaches its end in this update closes the model in
    // the same update.
    if (m_slot.TrackEnded(kLoadingClosingTrack)) {
        RequestClose();
    } else if (m_closingAge > kClosingLimit) {
        // A track over materials the model lacks never runs: the model goes.
        tpk::DebugPrint("UiLoading_Model( closing track still running after %.0f s : closed )\n", kClosingLimit);
        RequestClose();
    }
}

void UiLoading_Model::Draw(xgl::gs::Context& context) {
    SetupDrawState(context);
    if (AnimationModel* model = m_slot.Model()) ui::DrawFrameModel(context, *model);
}

// ---- UiLoading_TipsImage ----

UiLoading_TipsImage::UiLoading_TipsImage(InitParamBase& param) : UiFrame_Transparent(param) {
    LoadingKind(*this);
    // The frame is centred on the origin: 1920 x 1080 starting at (-960, -540).
    SetRect(-960, -540, 1920, 1080);
    SetTransform(LoadingTranslation(0.0f, 0.0f, kDepth));
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) {
        m_path = own->path;
        m_fadeSeconds = own->fadeSeconds;
    }
    tpk::mt::Matrix slide = LoadingTranslation(kSlide, 0.0f, 0.0f);
    // The duration is handed over here, so the fade time has to be read from the parameter first.
    m_transition.SetMatrices(&slide, &slide, &slide, m_fadeSeconds);
    // The frame is given a pointer to the member, so the transition must stay in place for as long
    // as the frame uses it.
    SetTransition(&m_transition);
    // A picture that fails to load does not end the object. Its progress still runs to 1, so
    // UiLoading_Main, which waits for that, is not held up; only the quad is left out in Draw.
    if (m_path.empty() || !m_picture.Load(tpk::fs::PathKey(m_path.c_str()))) {
        tpk::DebugPrint(u"UiLoading_TipsImage( picture not loaded : %ls )\n", m_path.c_str());
    } else {
        xgl::gs::Device& device = xgl::gs::Device::Get();
        xgl::gs::SamplerStateDesc desc;
        desc.Filter = pal::gpu::Filter::MinMagMipLinear;
        desc.AddressU = desc.AddressV = pal::gpu::AddressMode::Clamp;
        desc.AddressW = pal::gpu::AddressMode::Wrap;
        desc.MaxAnisotropy = 1;
        desc.MinLOD = -FLT_MAX;
        desc.MaxLOD = FLT_MAX;
        // True only when the texture loaded, the device exists and the sampler was created. Draw
        // relies on this before it binds either of them.
        m_pictureReady = device.IsCreated() && m_sampler.CreateFromDesc(device, desc);
    }
    m_progress = 0.0f;
    m_alpha = 0.0f;
    m_fadingIn = true;
}

UiLoading_TipsImage::~UiLoading_TipsImage() = default;

void UiLoading_TipsImage::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // A fade of no length (or none that makes a number) is over at once.
    const float step = m_fadeSeconds > 0.0f ? param.elapsed / m_fadeSeconds : 1.0f;
    if (m_fadingIn) {
        m_progress = std::min(1.0f, m_progress + step);
        // Alpha closes a growing share of the gap to 1 and so runs ahead of the progress. With a
        // step of 0.25 the progress goes 0.25, 0.5, 0.75, 1 and alpha goes 0.25, 0.625, 0.906, 1.
        // At progress 1 the whole remaining gap is added.
        m_alpha += (1.0f - m_alpha) * m_progress;
    } else {
        m_progress = std::max(0.0f, m_progress - step);
        // This amounts to alpha times progress. From 1 with a step of 0.25, alpha goes 0.75,
        // 0.375, 0.094, 0, so the picture darkens faster than the progress falls.
        m_alpha += (0.0f - m_alpha) * (1.0f - m_progress);
    }
    // Cuts off the faint tail of a fade-out. A fade-in gets past it, because from alpha 0 one
    // update adds the whole progress, which soon exceeds the floor.
    if (m_alpha < kLoadingAlphaFloor) m_alpha = 0.0f;
}

void UiLoading_TipsImage::Draw(xgl::gs::Context& context) {
    // When the frame does not begin, nothing is drawn and EndFrameDraw is not called either; the
    // two belong together.
    if (!BeginFrameDraw(context)) return;
    if (m_pictureReady && m_picture.Handle()) {
        const auto w = static_cast<float>(GetRect()->width);
        const auto h = static_cast<float>(GetRect()->height);
        // Each vertex is x, y, z, u, v. In this strip order the two triangles share the diagonal
        // from (0, 0) to (w, h); swapping vertices would break the rectangle.
        const float quad[4][5] = {
            {w, 0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {w, h, 0.0f, 1.0f, 1.0f}, {0.0f, h, 0.0f, 0.0f, 1.0f}};
        const float colour[4] = {1.0f, 1.0f, 1.0f, m_alpha};
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_picture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                    static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
    }
    EndFrameDraw(context);
}

// ---- UiLoading_Tips ----

UiLoading_Tips::UiLoading_Tips(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 10.0f) {
    LoadingKind(*this);
    SetRect(kLoadingTipsRect[0], kLoadingTipsRect[1], kLoadingTipsRect[2], kLoadingTipsRect[3]);
    SetTransform(LoadingTranslation(kLoadingTipsPlace[0], kLoadingTipsPlace[1], kLoadingTipsPlace[2]));
    // Tip 1 stands when the parameter is not this class's own type.
    int32_t tip = 1;
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) {
        m_fadeSeconds = own->fadeSeconds;
        tip = own->tip;
    }
    tpk::mt::Matrix slide = LoadingTranslation(kSlide, 0.0f, 0.0f);
    m_transition.SetMatrices(&slide, &slide, &slide, m_fadeSeconds);
    SetTransition(&m_transition);
    SetTip(tip);
}

void UiLoading_Tips::SetTip(int32_t tip) {
    m_tip = tip;
    // Numbers are padded to three digits: tip 7 gives "Loading_Title_007". The texts are looked up
    // here as well as in Update, so they are filled before the first update.
    m_titleKey = tpk::FormatWideString(u"Loading_Title_%03d", tip);
    m_descriptionKey = tpk::FormatWideString(u"Loading_Desc_%03d", tip);
    m_title = ui::DialogText(m_titleKey.c_str());
    m_description = ui::DialogText(m_descriptionKey.c_str());
}

void UiLoading_Tips::Update(const UpdateParam& param) {
    UpdateTransition(param);
    m_title = ui::DialogText(m_titleKey.c_str());
    m_description = ui::DialogText(m_descriptionKey.c_str());
}

void UiLoading_Tips::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const auto w = static_cast<float>(GetRect()->width);
    const auto h = static_cast<float>(GetRect()->height);
    const float rule[2][3] = {{0.0f, kLoadingTipsRuleY, 0.0f}, {w, kLoadingTipsRuleY, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kLoadingGreen,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), rule, 2);
    if (xgl::Font* font = ui::GetMenuFont()) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // The menu font is shared, so the border set here is put back to plain with width 0 after
        // the text; otherwise later text drawn with this font would keep the outline.
        font->SetBorder(xgl::Font::kMaterialBordered, kLoadingBlack, kLoadingTipsOutline);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 1.0f;
        // Both text boxes start one margin in and are two margins narrower than the frame: 700 - 2
        // x 25 = 650.
        ui::DrawTextAligned(text, {kLoadingTipsMargin, kLoadingTipsTitleY, w - 2.0f * kLoadingTipsMargin, 32.0f}, m_title.c_str(),
                            ui::kTextCenterY | ui::kTextShrinkX);
        text.scale = kLoadingTipsDescriptionScale;
        ui::DrawTaggedText(text, {kLoadingTipsMargin, kLoadingTipsDescriptionY, w - 2.0f * kLoadingTipsMargin, h - 7.0f},
                           m_description.c_str(), true);
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kLoadingBlack, 0.0f);
    }
    EndFrameDraw(context);
}

// ---- UiLoading_NetworkSync ----

UiLoading_NetworkSync::UiLoading_NetworkSync(InitParamBase& param) : Ui3DSpace(param) {
    LoadingKind(*this);
    // With an identity view, kPosition is already in camera space, 30 units in front of the
    // camera.
    SetViewMatrix(tpk::mt::kIdentityMatrix);
    SetFieldOfView(UiLoading_Model::kFieldOfView);
    if (m_file.Open(kFile, "UiLoading_NetworkSync") && m_slot.Load(m_file.Document(), nullptr, 0))
        m_slot.PlayTrack(0, kLoadingTrackByTime);
    m_caption = ui::DialogText(kCaptionKey);
}

UiLoading_NetworkSync::~UiLoading_NetworkSync() {
    m_slot.Release();
    m_file.Release();
}

void UiLoading_NetworkSync::Update(const UpdateParam& param) {
    m_age += param.elapsed;
    // Visibility is only ever switched on, never off again. Until then the tracks stand still, so
    // the model's animation starts from its beginning when the indicator appears, and an indicator
    // closed within the first second is never seen.
    if (m_age > kHiddenSeconds) m_visible = true;
    if (!m_visible) return;
    m_caption = ui::DialogText(kCaptionKey);
    m_slot.UpdateTracks(param.elapsed);
}

void UiLoading_NetworkSync::Draw(xgl::gs::Context& context) {
    if (!m_visible) return;
    SetupDrawState(context);
    // Both stay 0 without a menu font; the model then sits at kPosition itself.
    float w = 0.0f, h = 0.0f;
    if (xgl::Font* font = ui::GetMenuFont()) {
        font->MeasureText(m_caption.c_str(), &w, &h, font->DrawParam(), false);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        at.m[0][0] = kTextScale;
        // Text runs downwards in y while this space runs upwards, so y is mirrored to keep the
        // caption upright.
        at.m[1][1] = -kTextScale;
        at.m[3][0] = kPosition[0];
        at.m[3][1] = kPosition[1];
        at.m[3][2] = kPosition[2];
        font->DrawText(context, &at.m[0][0], kLoadingWhite, m_caption.c_str());
        font->EndDraw(context);
    }
    AnimationModel* model = m_slot.Model();
    if (!model) return;
    tpm::ModelGpuData& nodes = model->Nodes();
    // Placed while drawing, because the position depends on the caption's measured size. A caption
    // of 200 x 40 units puts the model at x = -18.4 + 200 x 0.03 x 0.5 = -15.4 and y = 11.9 - 40 x
    // 0.03 = 10.7.
    if (!nodes.nodes.empty()) {
        // Under the caption, at the middle of its width.
        nodes.nodes[0].world =
            LoadingTranslation(kPosition[0] + w * kTextScale * 0.5f, kPosition[1] - h * kTextScale, kPosition[2]);
        nodes.UpdateWorldMatrices(0);
        nodes.CopyWorldMatricesToPalette();
    }
    ui::DrawFrameModel(context, *model);
}

// ---- UiLoading_Main ----

int32_t UiLoading_Main::ReadTipCount() {
    UiCursor_File file;
    int32_t tips = 0;
    if (file.Open(kSettingFile, "UiLoading_Main")) {
        const tpk::TpoValue* value = file.Document().FindValue(kTipCountKey);
        tips = value ? value->GetInt(0) : 0;
    }
    // A file that does not open and a missing key both arrive here as 0. Callers can rely on at
    // least 1, which the random ranges and the clamp in ShowTip need.
    if (tips < 1) {
        tpk::DebugPrint("UiLoading_Main( LoadingTipsNum %d : 1 tip )\n", tips);
        return 1;
    }
    if (tips > kMaxTips) {
        tpk::DebugPrint("UiLoading_Main( LoadingTipsNum %d : %d tips )\n", tips, kMaxTips);
        return kMaxTips;
    }
    return tips;
}

UiLoading_Main::ResourcePaths UiLoading_Main::MakeResourcePaths(uint64_t seed, int32_t tips) {
    // The draws run on a copy, so the caller's seed stays as it was. The constructor depends on
    // this when it repeats the tip draw.
    uint64_t state = seed;
    ResourcePaths paths;
    // The upper bound is exclusive, hence the + 1. With 4 backgrounds, a state whose upper half is
    // 0x80000000 gives 1 + 2 = 3.
    paths.variant = tpk::mt::RandomInt(state, 1, kBackgrounds + 1);
    // A count below 1 would make the range empty, so it is raised to 1.
    paths.tip = tpk::mt::RandomInt(state, 1, std::max(tips, 1) + 1);
    paths.background = tpk::FormatWideString(u"app:/Menu/LoadingLarge_BGImage%02d.tpo", paths.variant);
    paths.loading = kLoadingModelFile;
    // Two digits are the minimum, not a limit: tip 7 gives "LoadingImage07.dds" and tip 123 gives
    // "LoadingImage123.dds".
    paths.picture = tpk::FormatWideString(u"app:/Menu/LoadingImage%02d.dds", paths.tip);
    return paths;
}

UiLoading_Main::UiLoading_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    m_random = kOwnSeed;
    const uint64_t global = tpk::mt::RandomStep(xgs::GlobalRandomSeed());
    // The seed lies in 0 to 256255; an upper half of 0x80000000 gives 128128.
    m_random = static_cast<uint64_t>(tpk::mt::RandomIntOf(global, 0, kSeedRange));
    // Kept one above the count, as the exclusive bound of a draw; GetTipCount takes the 1 off
    // again. It must be set before the first GetTipCount below.
    m_tipsPlusOne = ReadTipCount() + 1;
    const ResourcePaths paths = MakeResourcePaths(m_random, GetTipCount());
    m_variant = paths.variant;
    LoadingKind(*this);
    xgs::ui::SystemCore* core = LoadingCoreOf(*this);
    // Without a core no part is made, and the first Update then closes the screen.
    if (core) {
        UiLoading_Model::InitParam background;
        background.path = paths.background;
        background.animate = true;
        m_parts[kBackground] = core->Create<UiLoading_Model>(background);
    }
    // The window's tip is drawn again the way the picture's was: the same.
    tpk::mt::RandomStep(m_random);
    // The step before this stands in for the variant draw in MakeResourcePaths, so this draw meets
    // the same state as the tip draw there. Any draw added ahead of the tip there needs a matching
    // step here.
    m_tip = tpk::mt::RandomInt(m_random, 1, GetTipCount() + 1);
    MakeTipParts(m_tip, kFadeSeconds);
    if (core) {
        UiLoading_Model::InitParam loading;
        loading.path = paths.loading;
        loading.animate = false;
        m_parts[kLoadingModel] = core->Create<UiLoading_Model>(loading);
    }
    m_finished = false;
}

UiLoading_Main::~UiLoading_Main() = default;

void UiLoading_Main::MakeTipParts(int32_t tip, float fadeSeconds) {
    // The two slots are simply overwritten, so whoever calls this again has to close the old parts
    // first, as ShowTip does. CloseParts could no longer reach a part whose handle was lost.
    xgs::ui::SystemCore* core = LoadingCoreOf(*this);
    if (!core) return;
    UiLoading_TipsImage::InitParam picture;
    picture.path = tpk::FormatWideString(u"app:/Menu/LoadingImage%02d.dds", tip);
    picture.fadeSeconds = fadeSeconds;
    m_parts[kTipPicture] = core->Create<UiLoading_TipsImage>(picture);
    UiLoading_Tips::InitParam window;
    window.fadeSeconds = fadeSeconds;
    window.tip = tip;
    m_parts[kTipWindow] = core->Create<UiLoading_Tips>(window);
    // A tip shown later still draws behind the loading model: picture, then
    // window, then the model.
    const auto model = xgs::ui::LockUiBase(m_parts[kLoadingModel]);
    // During construction the loading model does not exist yet and the order of creation is
    // enough, so this returns. From ShowTip the model is already there, and the new parts have to
    // be anchored behind it.
    if (!model) return;
    if (auto made = xgs::ui::LockUiBase(m_parts[kTipWindow])) made->SetAnchor(m_parts[kLoadingModel]);
    if (auto made = xgs::ui::LockUiBase(m_parts[kTipPicture])) made->SetAnchor(m_parts[kTipWindow]);
}

// The closing itself happens in a later Update; the flag stays raised while the picture is still
// fading in.
void UiLoading_Main::Notify() { m_finished = true; }

void UiLoading_Main::ShowTip(int32_t tip) {
    // With 12 tips, 0 becomes 1 and 40 becomes 12.
    const int32_t shown = std::clamp(tip, 1, GetTipCount());
    if (shown != tip) tpk::DebugPrint("UiLoading_Main::ShowTip( tip %d of %d : tip %d )\n", tip, GetTipCount(), shown);
    ui::CloseAndRelease(m_parts[kTipPicture]);
    ui::CloseAndRelease(m_parts[kTipWindow]);
    m_tip = shown;
    // The new picture starts at progress 0, so a screen already told that loading has finished
    // waits for this longer fade as well.
    MakeTipParts(shown, kShowTipFadeSeconds);
}

void UiLoading_Main::CloseParts() {
    for (Part model : {kBackground, kLoadingModel}) {
        // The models' handles are kept, so Update goes on counting them as alive until their
        // closing tracks have ended.
        if (auto part = xgs::ui::LockAs<UiLoading_Model>(m_parts[model])) part->StartClosing();
    }
    ui::CloseAndRelease(m_parts[kTipWindow]);
    if (auto picture = xgs::ui::LockAs<UiLoading_TipsImage>(m_parts[kTipPicture])) {
        // Turned round before the close request, so that alpha falls while the picture slides out.
        picture->SetFadingIn(false);
        picture->OnCloseRequest();
        picture->RequestClose();
    }
}

void UiLoading_Main::Update(const UpdateParam&) {
    if (IsClosed()) return;
    bool any = false;
    for (const xgs::ui::ObjectWeak& part : m_parts) any = any || LoadingPartAlive(part);
    // Also reached before Notify, when no part could be made or all of them were closed from
    // outside.
    if (!any) {
        OnCloseRequest();
        RequestClose();
        return;
    }
    if (!m_finished) return;
    const auto picture = xgs::ui::LockAs<UiLoading_TipsImage>(m_parts[kTipPicture]);
    // The screen stays until its picture has fully faded in. Without a
    // picture nothing would ever let the models go: they go at once.
    if (picture && !picture->IsClosed() && picture->GetProgress() < 1.0f) return;
    CloseParts();
    // One Notify starts one closing. If the flag stayed up, StartClosing could run again and
    // restart the models' tracks and time limit. IsFinished therefore reads false again from here
    // on.
    m_finished = false;
}

// ---- creation ----

namespace ui {

bool ProvideLoadingFactory() { return xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<LoadingFactory>()); }

xgs::ui::ObjectWeak CreateLoadingScreen() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    xgs::ui::ObjectInitParamBase param;
    return system->Create<UiLoading_Main>(param);
}

xgs::ui::ObjectWeak ShowLoadingTip(int32_t tip) {
    xgs::ui::ObjectWeak made = CreateLoadingScreen();
    // The screen first comes up with its random tip, whose picture and window are closed at once
    // in favour of the requested one. An empty handle fails the lock and is returned as it is.
    if (auto screen = xgs::ui::LockAs<UiLoading_Main>(made)) screen->ShowTip(tip);
    return made;
}

// The indicator's own Update never closes it, so the caller needs the returned handle to end it.
xgs::ui::ObjectWeak CreateSyncIndicator() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    xgs::ui::ObjectInitParamBase param;
    return system->Create<UiLoading_NetworkSync>(param);
}

}  // namespace ui
