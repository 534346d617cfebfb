/*
 * Plays scene files, each a model with skeletal and material animation, as menu backgrounds and as
 * banners after a mission. UiBG_Scene owns the loaded data and offers placing, track and drawing
 * steps; UiBG_Main and the jingle base drive it from their own Update and Draw. Within an update
 * the order matters: the controller advances and poses the layer, the root is placed, clip
 * commands run, and only then are the world matrices copied to the palette that is drawn. A scene
 * that failed to open keeps a null model and negative indices, which the steps test, so it draws
 * nothing.
 */
#include "ui/framework/scenes/UiBG.h"

#include <new>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "framework/input/UiInput.h"
#include "framework/scene/SceneHooks.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/render/Context.h"
#include "ui/framework/UiFrame.h"

namespace {

constexpr const char16_t* kDefaultPlayKey = u"default_play_animation";
constexpr const char16_t* kTracksKey = u"material_animation";
constexpr const char16_t* kPositionKey = u"position";
constexpr const char16_t* kBgmFrameKey = u"bgm_frame";
// Turns elapsed seconds into the frames the controller and tracks count in: 0.5 s is 30 frames.
constexpr float kFramesPerSecond = 60.0f;
// Mode 2 of the material tracks: advanced by the frames the owner gives.
constexpr int32_t kTrackByFrames = 2;
// The menu buttons that end a skippable scene: back, menu, decide, cancel.
constexpr uint8_t kSkipButtons = 0xF0;
// The jingles' camera stands this far in front of the model's origin.
constexpr float kJingleCameraDistance = 60.0f;

// The offset goes into row 3, and the fourth component of the position is not used.
tpk::mt::Matrix Translation(const float (&at)[4]) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.m[3][0] = at[0];
    m.m[3][1] = at[1];
    m.m[3][2] = at[2];
    return m;
}

}  // namespace

UiBG_Scene::UiBG_Scene() = default;

UiBG_Scene::~UiBG_Scene() {
    // The model and the tracks may point into the file's bytes.
    m_tracks = tpm::MaterialAnimation();
    m_model.reset();
    m_document.Detach();
    m_file.Release();
}

bool UiBG_Scene::Open(const char16_t* path, const char16_t* owner) {
    m_model = ui::LoadFrameModel(path, m_file, m_document, owner);
    if (!m_model) return false;
    // The tracks are handed the model's own draw data, so the model must not be freed while they
    // are still in use.
    m_tracks.SetInstance(&m_model->Draw());
    return true;
}

// The index is kept only once GetTrack confirms it; on each failure m_firstTrack stays as it was,
// -1 in a fresh scene, and the other track methods then treat the scene as having no track.
bool UiBG_Scene::PlayFirstTrack() {
    if (!m_model) return false;
    const tpk::TpoValue* tracks = m_document.FindValue(kTracksKey);
    if (!tracks) return false;
    const int32_t first = m_tracks.Load(tracks);
    if (!m_tracks.GetTrack(first)) return false;
    m_firstTrack = first;
    m_tracks.Play(m_firstTrack, kTrackByFrames);
    return true;
}

tpm::MaterialAnimation::Track* UiBG_Scene::FirstTrack() {
    return m_firstTrack >= 0 ? m_tracks.GetTrack(m_firstTrack) : nullptr;
}

// Overwrites node 0 and carries the change down to the nodes below it, so it must come after
// ComputePose. Copying to the palette is left to the caller, which does it after the clip
// commands.
void UiBG_Scene::PlaceRoot() {
    if (!m_model) return;
    tpm::ModelGpuData& nodes = m_model->Nodes();
    if (nodes.nodes.empty()) return;
    nodes.nodes[0].world = Translation(position);
    nodes.UpdateWorldMatrices(0);
}

void UiBG_Scene::AdvanceTracks(float frames, float speed) {
    if (m_firstTrack >= 0) m_tracks.Update(0, frames * speed);
}

// A missing track counts as ended, so nobody waits for one that cannot finish. A track at time 120
// of length 120 has ended too.
bool UiBG_Scene::FirstTrackEnded() {
    const tpm::MaterialAnimation::Track* track = FirstTrack();
    return !track || !track->playing || track->state.time >= track->state.length;
}

float UiBG_Scene::FirstTrackLength() {
    const tpm::MaterialAnimation::Track* track = FirstTrack();
    return track ? track->state.length : 0.0f;
}

void UiBG_Scene::Draw(xgl::gs::Context& context) {
    if (m_model) ui::DrawFrameModel(context, *m_model);
}

// Without a default layer the root is still placed and the palette filled, so an unanimated model
// appears at its position. The total time grows even when there is no model.
void UiBG_Base::UpdateScene(float elapsed) {
    AnimationModel* model = m_scene.Model();
    if (model) {
        xgl::anm::CASController& controller = model->Controller();
        if (m_defaultLayer >= 0) {
            controller.Update(elapsed * kFramesPerSecond);
            controller.ComputePose(m_defaultLayer);
            controller.DispatchEvents();
            m_scene.PlaceRoot();
            controller.RunClipCommands(m_defaultLayer);
        } else {
            m_scene.PlaceRoot();
        }
        model->Nodes().CopyWorldMatricesToPalette();
    }
    if (m_materialAnimation) m_scene.AdvanceTracks(elapsed * kFramesPerSecond, m_materialSpeed);
    m_total += elapsed;
}

UiBG_Main::UiBG_Main(InitParamBase& param) : Ui3DSpace(param) {
    SetKind(kKindBackground, kSpaceMenuScaledText);
    // A parameter of another type leaves the file name and both switches at their defaults.
    if (const auto* own = dynamic_cast<InitParam*>(&param)) {
        m_sceneFile = own->sceneFile;
        m_closeOnInput = own->closeOnInput;
        m_closeAtEnd = own->closeAtEnd;
    }
    if (m_scene.Open(m_sceneFile.c_str(), u"UiBG_Main")) {
        const tpk::TpoDocument& document = m_scene.Document();
        xgl::anm::CASController& controller = m_scene.Model()->Controller();
        // Element 0 names the layer and element 1 the animation. If either is missing or the layer
        // is not found, m_defaultLayer stays -1 and UpdateScene skips the skeletal part.
        if (const tpk::TpoValue* play = document.FindValue(kDefaultPlayKey)) {
            const tpk::TpoValue* layer = play->GetElement(0);
            const tpk::TpoValue* animation = play->GetElement(1);
            m_layerName = layer ? layer->GetString() : nullptr;
            m_animationName = animation ? animation->GetString() : nullptr;
            if (m_layerName && m_animationName && controller.IsInitialized()) {
                m_defaultLayer = controller.FindLayer(m_layerName);
                if (m_defaultLayer >= 0) {
                    controller.PlayIndex(m_defaultLayer,
                                         controller.GetAnimationIndex(m_defaultLayer, m_animationName, true), 0);
                    if (auto* layerState = controller.GetLayer(m_defaultLayer)) layerState->speed = 1.0f;
                }
            }
        }
        // Decides more than playback: with a track present, AtEnd watches the track and not the
        // layer.
        m_materialAnimation = m_scene.PlayFirstTrack() ? 1 : 0;
        const tpk::TpoVector4 at = tpk::ReadTpoVector4(document.FindValue(kPositionKey));
        for (int i = 0; i < 4; ++i) m_scene.position[i] = at.v[i];
    }
    SetFieldOfView(kFieldOfView);
    if (m_closeOnInput)
        EnableInput(-1);
    else
        DisableInput();
}

UiBG_Main::~UiBG_Main() = default;

// The track is asked first, so a scene with both closes when its track ends, even if the layer is
// still playing.
bool UiBG_Main::AtEnd() {
    if (m_materialAnimation) return m_scene.FirstTrackEnded();
    // No layer to watch (no model, no default animation and no track): the
    // scene has nothing to wait for.
    if (m_defaultLayer < 0) return true;
    // True when the layer plays nothing, or its animation has an end and the
    // next step reaches it; never for an animation without an end.
    return m_scene.Model()->Controller().IsFinished(m_defaultLayer);
}

void UiBG_Main::Update(const UpdateParam& param) {
    UpdateScene(param.elapsed);
    // The scene keeps moving while it closes, but leaving here stops a second close request from
    // being sent.
    if (IsClosed() || closing) return;
    // Only player 0's buttons count: 0x20 passes the mask and ends the scene, 0x08 does not.
    if (m_closeOnInput && param.activeInput && (param.activeInput->MenuButtons(0) & kSkipButtons)) {
        OnCloseRequest();
        RequestClose();
        return;
    }
    // The scene was advanced above, so this sees the time reached in this same update.
    if (m_closeAtEnd && AtEnd()) {
        OnCloseRequest();
        RequestClose();
    }
}

void UiBG_Main::Draw(xgl::gs::Context& context) {
    SetViewMatrix(tpk::mt::kIdentityMatrix);
    SetFieldOfView(kFieldOfView);
    SetupDrawState(context);
    m_scene.Draw(context);
}

// The base constructor has already opened the scene and started its animations at speed 1; this
// only rescales the speeds. An animation of 600 frames with music of 1200 gets 600 / 1200 = 0.5,
// so it lasts 1200 frames, or 20 s.
UiBG_Ending::UiBG_Ending(InitParamBase& param) : UiBG_Main(param) {
    const float music = m_scene.Model() ? m_scene.Document().GetFloat(kBgmFrameKey, 0.0f) : 0.0f;
    // Written as a negated test so that a NaN length is refused as well as zero and negative ones,
    // before anything is divided by it.
    if (!(music > 0.0f)) {
        if (m_scene.Model()) tpk::DebugPrint(u"UiBG_Ending( no music length : %ls)\n", GetSceneFile().c_str());
        return;
    }
    xgl::anm::CASController& controller = m_scene.Model()->Controller();
    if (m_defaultLayer >= 0) {
        xgl::anm::CASController::Layer* layer = controller.GetLayer(m_defaultLayer);
        const float length = layer ? controller.GetAnimationLength(m_defaultLayer, layer->animation) : -1.0f;
        if (layer && length > 0.0f) layer->speed = length / music;
    }
    if (m_materialAnimation) {
        const float length = m_scene.FirstTrackLength();
        // UpdateScene passes this speed to AdvanceTracks; the layer's speed above is applied apart
        // from it, as the two lengths may differ.
        if (length > 0.0f) m_materialSpeed = length / music;
    }
}

UiBG_MissionEndJingleBase::UiBG_MissionEndJingleBase(InitParamBase& param, const char16_t* sceneFile)
    : Ui3DSpace(param) {
    SetKind(kKindBackground, kSpaceMenuScaledText);
    if (m_scene.Open(sceneFile, u"UiBG_MissionEndJingleBase")) {
        xgl::anm::CASController& controller = m_scene.Model()->Controller();
        if (controller.IsInitialized()) {
            m_mainLayer = controller.FindLayer(u"main");
            if (m_mainLayer >= 0) {
                controller.PlayIndex(m_mainLayer, controller.GetAnimationIndex(m_mainLayer, u"default", true), 0);
                if (auto* layer = controller.GetLayer(m_mainLayer)) layer->speed = 1.0f;
            } else {
                tpk::DebugPrint(u"UiBG_MissionEndJingleBase( no layer main : %ls)\n", sceneFile);
            }
        }
        m_scene.PlayFirstTrack();
    }
    // A default place only: the constructors of the derived scenes run after this one and set
    // their own.
    SetPosition(0.0f, 0.0f, 20.0f);
}

UiBG_MissionEndJingleBase::~UiBG_MissionEndJingleBase() = default;

void UiBG_MissionEndJingleBase::SetPosition(float x, float y, float z) {
    m_scene.position[0] = x;
    m_scene.position[1] = y;
    m_scene.position[2] = z;
    m_scene.position[3] = 1.0f;
}

// Layer and track keep different clocks. An update of 0.05 s moves the layer by 1 frame but the
// material track by 0.05 x 60 = 3 frames.
void UiBG_MissionEndJingleBase::Update(const UpdateParam& param) {
    AnimationModel* model = m_scene.Model();
    if (model) {
        if (m_mainLayer >= 0) {
            // One frame per update, however long the update was: the jingle
            // keeps pace with its music, which counts frames too.
            xgl::anm::CASController& controller = model->Controller();
            controller.Update(1.0f);
            controller.ComputePose(m_mainLayer);
            controller.DispatchEvents();
            m_scene.PlaceRoot();
            controller.RunClipCommands(m_mainLayer);
        } else {
            m_scene.PlaceRoot();
        }
        model->Nodes().CopyWorldMatricesToPalette();
    }
    m_scene.AdvanceTracks(param.elapsed * kFramesPerSecond, 1.0f);
    m_elapsed += param.elapsed;
}

void UiBG_MissionEndJingleBase::Draw(xgl::gs::Context& context) {
    SetFieldOfView(UiBG_Main::kFieldOfView);
    tpk::mt::Matrix view = tpk::mt::kIdentityMatrix;
    // Moves the world away from the camera: a model placed at z 0 lands at -60 in view space, one
    // at z 20 at -40.
    view.m[3][2] = -kJingleCameraDistance;
    SetViewMatrix(view);
    SetupDrawState(context);
    m_scene.Draw(context);
}

UiBG_MissionClear::UiBG_MissionClear(InitParamBase& param)
    : UiBG_MissionEndJingleBase(param, u"app:/Menu/MissionClear.tpo") {
    SetPosition(0.0f, 10.0f, 0.0f);
    // Paired with the call in the destructor, so the request lasts as long as the banner; a change
    // to one needs the same change to the other.
    xgs::game::WantLastPicture(true);
}
UiBG_MissionClear::~UiBG_MissionClear() { xgs::game::WantLastPicture(false); }
// Shows the same file at the same place as UiBG_MissionClear and makes the same paired request.
UiBG_FinalMissionClear::UiBG_FinalMissionClear(InitParamBase& param)
    : UiBG_MissionEndJingleBase(param, u"app:/Menu/MissionClear.tpo") {
    SetPosition(0.0f, 10.0f, 0.0f);
    xgs::game::WantLastPicture(true);
}
UiBG_FinalMissionClear::~UiBG_FinalMissionClear() { xgs::game::WantLastPicture(false); }
// Unlike the clear banners it does not ask for the last picture, so it needs no destructor of its
// own.
UiBG_MissionFailed::UiBG_MissionFailed(InitParamBase& param)
    : UiBG_MissionEndJingleBase(param, u"app:/Menu/MissionFailed.tpo") {
    SetPosition(0.0f, 10.0f, 0.0f);
}
// The three versus scenes differ only in their file; each sets the same place as the base's
// default, so a change to that default does not move them.
UiBG_VersusPlayer1Win::UiBG_VersusPlayer1Win(InitParamBase& param)
    : UiBG_MissionEndJingleBase(param, u"app:/Menu/VS_1PWin.tpo") {
    SetPosition(0.0f, 0.0f, 20.0f);
}
UiBG_VersusPlayer2Win::UiBG_VersusPlayer2Win(InitParamBase& param)
    : UiBG_MissionEndJingleBase(param, u"app:/Menu/VS_2PWin.tpo") {
    SetPosition(0.0f, 0.0f, 20.0f);
}
UiBG_VersusDraw::UiBG_VersusDraw(InitParamBase& param) : UiBG_MissionEndJingleBase(param, u"app:/Menu/VS_Draw.tpo") {
    SetPosition(0.0f, 0.0f, 20.0f);
}
