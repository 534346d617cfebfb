#pragma once
// The medals of one mission: a row per soldier class (mode 0) or the first
// player's class alone on the fourth row's place (mode 1), each row the
// class's name in a 128 x 32 cell and five slots, Easy to Inferno, holding
// a medal model where the class cleared the mission on that difficulty and
// an empty box model where not; the medal's material track (the first of
// its file's "material_animation") plays in a loop. Takes no input; its owner sets the mission
// and the mode and reads the table's height.
//
// Main thread but for Draw (render thread), as ui::FrameBase. It owns both
// parameter files and their models.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/math/Matrix.h"
#include "graphics/model/MaterialAnimation.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class AnimationModel;

class UiHQ_MissionMedal : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kMedalFile = u"app:/Menu/Medal.tpo";
    static constexpr const char16_t* kBoxFile = u"app:/Menu/Medal_Box.tpo";
    static constexpr float kRowHeight = 32.0f;
    static constexpr float kLabelWidth = 128.0f;
    static constexpr float kSlotStart = 145.0f;  // label cell and a gap of 17
    static constexpr float kSlotStep = 34.0f;
    static constexpr float kModelScale = 25.0f;
    static constexpr int32_t kSingleRowPlace = 3;
    // The clear table's rows.
    static constexpr int32_t kMaxClasses = 10;

    struct InitParam : InitParamBase {
        float rect[4] = {};
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float placement[4] = {};  // table origin x, y; two values kept unused
        float yaw = 0.0f;
        tpk::mt::Matrix pose = [] {
            tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
            m.m[3][0] = 400.0f;
            return m;
        }();
        int32_t openDelay = 4;
    };

    // One medal slot to draw: its centre and whether the medal (else the box).
    struct Slot {
        float x = 0.0f, y = 0.0f;
        bool medal = false;
    };
    // A class label: its class and the cell's top-left corner.
    struct Label {
        int32_t soldierClass = 0;
        float x = 0.0f, y = 0.0f;
    };

    explicit UiHQ_MissionMedal(InitParamBase& param);
    ~UiHQ_MissionMedal() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetMission(int32_t mission) { m_mission = mission; }
    int32_t GetMission() const { return m_mission; }
    void SetMode(int32_t mode) { m_mode = mode == 0 ? 0 : 1; }
    int32_t GetMode() const { return m_mode; }
    // Mode 0: class count x 32; mode 1: 32.
    float GetTableHeight() const;
    // What a draw places, from the game data now.
    std::vector<Slot> LayOutSlots() const;
    std::vector<Label> LayOutLabels() const;
    bool HasModels() const { return m_medal && m_box; }
    // The medal's material track: its time in frames, -1 without one.
    float GetMedalTrackTime();

private:
    int32_t ClassCount() const;
    void DrawModel(xgl::gs::Context& context, AnimationModel& model, int32_t node, const Slot& slot);

    UiTransition_Transform m_transition;
    tpk::fs::FileBufferHandle m_medalFile, m_boxFile;
    tpk::TpoDocument m_medalDocument, m_boxDocument;
    std::unique_ptr<AnimationModel> m_medal, m_box;
    int32_t m_medalNode = -1, m_boxNode = -1;
    tpm::MaterialAnimation m_medalTracks;
    int32_t m_medalTrack = -1;
    float m_origin[2] = {0.0f, 0.0f};
    int32_t m_mode = 1;
    int32_t m_mission = 0;
};
