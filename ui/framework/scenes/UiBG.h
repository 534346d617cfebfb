#pragma once
// Full-screen 3-D scenes behind menus and after missions: a model with its
// skeletal and material animations in a 3-D UI space of its own.
// - UiBG_Main ("ui_bg"): any scene named by a parameter file ("animation_model",
//   "default_play_animation" {layer, animation}, "material_animation",
//   "position"); it may close on a menu button (bits 4 to 7 of player 0's
//   pressed menu buttons) and, with close-at-end, when its animation ends
//   (the first material track when the file has one, else the default
//   layer: at once when it plays nothing, never when its animation has no
//   end).
// - UiBG_Ending: a UiBG_Main whose animation and material track are
//   stretched to the music's length ("bgm_frame", frames); a length of 0 or
//   less, or a layer or animation not found, leaves the speeds as they are.
// - UiBG_MissionEndJingleBase and its six scenes ("ui_missionclear", ...):
//   the "main" layer's "default" animation, one frame per update whatever
//   the elapsed time; a model without "main" stands still at its place.
// Kind 4 (menu backgrounds, layer 2), space mode 2. The game flow opens and
// closes them; the music is the flow's.
//
// Threads: construction and Update on the main thread, Draw on the render
// thread after the frame's updates (the frame loop keeps them apart). Each
// scene owns its file, model and tracks (the tracks' blocks lie in the
// file's bytes, so the file outlives them). Units: times in frames of 1/60 s
// (the controller and the tracks), elapsed in seconds; positions in world
// units of the scene's camera (identity view, or 60 units back for the
// jingles; field of view 0.96 rad).
#include <cstdint>
#include <memory>
#include <string>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "graphics/model/MaterialAnimation.h"
#include "ui/framework/Ui3DSpace.h"

class AnimationModel;

// What a scene file gives: the opened file, its model, the first material
// track and the model's place. Shared by the background and jingle scenes.
class UiBG_Scene {
public:
    UiBG_Scene();
    ~UiBG_Scene();
    UiBG_Scene(const UiBG_Scene&) = delete;
    UiBG_Scene& operator=(const UiBG_Scene&) = delete;

    // Opens the file and builds its model; false (traced with the owner's
    // name) when the file cannot be read, is no parameter document or names
    // no model: the scene then shows nothing and has no animation.
    bool Open(const char16_t* path, const char16_t* owner);
    // Loads "material_animation" and plays its first track in mode 2 from 0;
    // false when the file has none.
    bool PlayFirstTrack();
    // The world matrices from node 0 placed at the position (identity
    // rotation), then the palette.
    void PlaceRoot();
    // By the given frames at `speed`.
    void AdvanceTracks(float frames, float speed);
    // True when the first track is not playing or has reached its length.
    bool FirstTrackEnded();
    float FirstTrackLength();
    // Render thread: phases 1 and 2 with depth testing and writing off.
    void Draw(xgl::gs::Context& context);

    const tpk::TpoDocument& Document() const { return m_document; }
    AnimationModel* Model() const { return m_model.get(); }
    bool HasTrack() const { return m_firstTrack >= 0; }
    tpm::MaterialAnimation::Track* FirstTrack();

    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    std::unique_ptr<AnimationModel> m_model;
    tpm::MaterialAnimation m_tracks;
    int32_t m_firstTrack = -1;
};

// The second base of UiBG_Main: its scene, the default layer and the
// material-animation speed.
class UiBG_Base {
public:
    virtual ~UiBG_Base() = default;

    // One update: the default layer (when there is one) advanced by
    // elapsed x 60 frames, posed, its events delivered, the root placed and
    // its clip commands run; the material track by the elapsed frames at
    // its speed; the total time.
    void UpdateScene(float elapsed);

    UiBG_Scene& Scene() { return m_scene; }
    int32_t GetDefaultLayer() const { return m_defaultLayer; }
    bool HasMaterialAnimation() const { return m_materialAnimation != 0; }
    float GetMaterialSpeed() const { return m_materialSpeed; }
    float GetTotalTime() const { return m_total; }

protected:
    UiBG_Scene m_scene;
    int32_t m_defaultLayer = -1;
    uint8_t m_materialAnimation = 0;
    float m_materialSpeed = 1.0f;
    float m_total = 0.0f;
};

class UiBG_Main : public Ui3DSpace, public UiBG_Base {
public:
    static constexpr float kFieldOfView = 0.96f;
    struct InitParam : InitParamBase {
        std::u16string sceneFile;
        uint8_t closeOnInput = 0;
        uint8_t closeAtEnd = 0;
    };

    explicit UiBG_Main(InitParamBase& param);
    ~UiBG_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    bool ClosesOnInput() const { return m_closeOnInput != 0; }
    bool ClosesAtEnd() const { return m_closeAtEnd != 0; }
    const std::u16string& GetSceneFile() const { return m_sceneFile; }

private:
    bool AtEnd();

    std::u16string m_sceneFile;
    uint8_t m_closeOnInput = 0;
    uint8_t m_closeAtEnd = 0;
    const char16_t* m_layerName = nullptr;
    const char16_t* m_animationName = nullptr;
};

class UiBG_Ending : public UiBG_Main {
public:
    explicit UiBG_Ending(InitParamBase& param);
};

class UiBG_MissionEndJingleBase : public Ui3DSpace {
public:
    UiBG_MissionEndJingleBase(InitParamBase& param, const char16_t* sceneFile);
    ~UiBG_MissionEndJingleBase() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetMainLayer() const { return m_mainLayer; }
    float GetElapsed() const { return m_elapsed; }
    UiBG_Scene& Scene() { return m_scene; }

protected:
    void SetPosition(float x, float y, float z);

private:
    UiBG_Scene m_scene;
    int32_t m_mainLayer = -1;
    float m_elapsed = 0.0f;
};

// The clear banners stand over the last picture of the mission's scene
// (game::WantLastPicture while they live).
class UiBG_MissionClear final : public UiBG_MissionEndJingleBase {
public:
    explicit UiBG_MissionClear(InitParamBase& param);
    ~UiBG_MissionClear() override;
};
class UiBG_FinalMissionClear final : public UiBG_MissionEndJingleBase {
public:
    explicit UiBG_FinalMissionClear(InitParamBase& param);
    ~UiBG_FinalMissionClear() override;
};
class UiBG_MissionFailed final : public UiBG_MissionEndJingleBase {
public:
    explicit UiBG_MissionFailed(InitParamBase& param);
};
class UiBG_VersusPlayer1Win final : public UiBG_MissionEndJingleBase {
public:
    explicit UiBG_VersusPlayer1Win(InitParamBase& param);
};
class UiBG_VersusPlayer2Win final : public UiBG_MissionEndJingleBase {
public:
    explicit UiBG_VersusPlayer2Win(InitParamBase& param);
};
class UiBG_VersusDraw final : public UiBG_MissionEndJingleBase {
public:
    explicit UiBG_VersusDraw(InitParamBase& param);
};

namespace ui {

// Hands the factories of "ui_bg", the six jingle scenes, "ui_3dmodel" and
// "ui_modelroot" to the screen table (UiScreenFactories.h).
void ProvideMenuSceneFactories();

}  // namespace ui
