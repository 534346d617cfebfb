#pragma once
// One local player's soldier in the headquarters: the model of the player's
// current soldier entry (the menu soldier file of the entry's picture node),
// the weapon of the highlighted slot in its hands (the pair of them for the
// dual-wielding class, kind 3), tinted with the player's two colours, lit by
// the menu lights, standing in its stand animation with random idles, and
// turned (Q/E or the right stick's x) and brought nearer or farther (R/F or
// the right stick's y) by its player.
//
// Made by the headquarters' model root (one per local player); the
// equipment screens steer it with screen messages: 3 {player, entry}
// rebuilds the soldier (the streaming thread paused meanwhile), 4 {player,
// slot, weapon} the weapons of that slot, 5 {player, colour 0 or 1, RGBA}
// replaces a colour, 6 {mode} shows (0, 3) or hides it (1 after one more
// drawn frame, 2 at once). 3 to 5 for another player change nothing; every
// one of them answers handled. The view never writes game data.
//
// A soldier or weapon file that cannot be read or built leaves that model
// out and the view draws the rest; a missing lighting file leaves the
// lights as they were.
//
// Threads: construction, messages and Update on the main thread; Draw on
// the render thread, from a copy of the models taken at the end of each
// update and let go after the draw, so that a rebuild between update and
// draw never frees a model being drawn. Units: the view's camera space
// (world units), radians, seconds; animation steps in 1/60 s frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/device/TextureFile.h"
#include "ui/framework/Ui3DSpace.h"
#include "ui/hq/HqColour.h"

class AnimationModel;

class UiHQ_3DModelView final : public Ui3DSpace {
public:
    static constexpr const char16_t* kLightingFile = u"app:/Menu/MenuModelLighting.tpo";
    static constexpr const char16_t* kEnvironmentFile = u"app:/Menu/ENV_NW_HILLYCITYLIGHT_FINE_SRC256.dds";
    static constexpr const char16_t* kGripTarget = u"v_weapon_grip_ik_target";
    static constexpr float kFieldOfView = 1.0f;
    static constexpr float kTurnStep = 0.025f;
    static constexpr float kZoomStep = 0.01f;
    static constexpr float kKeyInput = 2.0f;
    static constexpr float kFarDistance = 2.0f;
    static constexpr int32_t kDualWieldKind = 3;
    static constexpr int32_t kMaxSlots = 4;
    enum Visibility : int32_t { kShown = 0, kHidden = 1, kShowing = 2, kHiding = 3 };
    enum Message : uint32_t { kMessageSoldier = 3, kMessageWeapon = 4, kMessageColour = 5, kMessageVisibility = 6 };

    struct InitParam : InitParamBase {
        int32_t playerCount = 1;
        int32_t player = 0;
    };
    // The payload of message 5.
    // Message 5's record, as the colour screens send it.
    using ColourMessage = hq::ColourPreview;
    struct RandomAnimationEntry {
        std::u16string name;
        float weight = 0.0f;
    };

    // A loaded parameter file and the model it names; no model when either
    // could not be read or built.
    struct LoadedModel {
        tpk::fs::FileBufferHandle file;
        tpk::TpoDocument document;
        std::unique_ptr<AnimationModel> model;
        int32_t mainLayer = -1;
        bool Load(const char16_t* path);
        ~LoadedModel();
    };
    struct ModelViewSoldier : LoadedModel {
        std::vector<int32_t> weaponLayers;
        int32_t gripTarget = -1;
    };
    struct ModelViewWeapon : LoadedModel {
        int32_t attachNode = -1;
        std::vector<std::pair<int32_t, int32_t>> pairs;  // {soldier node, weapon node}
        tpk::mt::Matrix gripOffset = tpk::mt::kIdentityMatrix;
        int32_t gripNode = -1;
    };
    struct ModelViewSet {
        tpk::ut::SmartPtr<ModelViewSoldier> soldier;
        tpk::ut::SmartPtr<ModelViewWeapon> weapons[2];
        int32_t weaponCount = 1;
        uint8_t loading = 0;
        float colour0[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float colour1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };

    explicit UiHQ_3DModelView(InitParamBase& param);
    ~UiHQ_3DModelView() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    bool OnMessage(uint32_t type, void* message) override;

    // Where a view of that player stands with that many local players:
    // (3.42, -0.02, -5.5) alone; (2.5, 0.25, -4) and (2.5, -1.5, -4) for two.
    static tpk::mt::Vector StandingPosition(int32_t playerCount, int32_t player);
    // The entry of the table a uniform draw r picks by weight: the first
    // whose running sum exceeds r x the sum; -1 for an empty table or one
    // whose weights never exceed it (a sum of 0).
    static int32_t PickWeighted(const std::vector<RandomAnimationEntry>& table, float r);

    const tpk::mt::Vector& GetPosition() const { return m_position; }
    const tpk::mt::Vector& GetNear() const { return m_near; }
    const tpk::mt::Vector& GetFar() const { return m_far; }
    float GetYaw() const { return m_yaw; }
    float GetZoom() const { return m_zoom; }
    int32_t GetVisibility() const { return m_visibility; }
    int32_t GetPlayer() const { return m_player; }
    int32_t GetSoldierEntry() const { return m_class[Own()]; }
    int32_t GetSlotCount() const { return m_slotCount[Own()]; }
    int32_t GetWeaponId(int32_t slot) const { return slot >= 0 && slot < kMaxSlots ? m_weapons[Own()][slot] : -1; }
    // The weapon ids the current set holds, by weapon model (-1 when none).
    int32_t GetShownWeapon(int32_t model) const { return model >= 0 && model < 2 ? m_shownWeapons[model] : -1; }
    int32_t GetWeaponCount() const { return m_current.weaponCount; }
    bool IsDualWield() const { return m_dualWield != 0; }
    const float* GetColour(int32_t index) const { return index == 0 ? m_current.colour0 : m_current.colour1; }
    const std::vector<RandomAnimationEntry>& GetRandomTable() const { return m_randomTable; }
    const std::u16string& GetStandAnimation() const { return m_standAnimation; }
    bool HasLighting() const { return m_lighting.IsAttached(); }
    AnimationModel* SoldierModel() const;
    // How many random idles have started (a test's view of the picks).
    int32_t GetRandomPlays() const { return m_randomPlays; }
    // The draw copy would be drawn: not loading and not hidden.
    bool WouldDraw() const { return !m_drawCopy.loading && m_visibility != kHidden; }

private:
    int32_t Own() const { return m_player == 1 ? 1 : 0; }
    void SetModelSoldier(int32_t player, int32_t entry);
    void SetModelSoldierWeapon(int32_t player, int32_t slot);
    void SetupAnimations();
    void LoadColours();
    void UpdateSoldierAnimation(float elapsed);
    void UpdateWeapons(float elapsed);
    void PlaceWeapon(ModelViewWeapon& weapon);
    void UpdateRandomAnimation();
    void ReadInput(const UpdateParam& param);
    float NextRandom();
    // Plays an animation by name on a layer; absent names are traced.
    static void PlayByName(AnimationModel& model, int32_t layer, const std::u16string& name);

    ModelViewSet m_current;
    ModelViewSet m_drawCopy;
    float m_timer = 0.0f;
    float m_fieldOfView = kFieldOfView;
    float m_yaw = 0.0f;
    int32_t m_playerCount = 1;
    int32_t m_player = 0;
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_near{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_far{0.0f, 0.0f, 0.0f, 1.0f};
    float m_zoom = 0.0f;
    int32_t m_slotCount[2] = {};
    int32_t m_class[2] = {};
    int32_t m_weapons[2][kMaxSlots] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    int32_t m_shownWeapons[2] = {-1, -1};
    float m_nextRandom = 0.0f;
    float m_randomMin = 0.0f;
    float m_randomMax = 0.0f;
    std::vector<RandomAnimationEntry> m_randomTable;
    std::u16string m_standAnimation;
    uint64_t m_random = 1977;
    uint8_t m_animationEnded = 0;
    uint8_t m_dualWield = 0;
    int32_t m_visibility = kShown;
    int32_t m_randomPlays = 0;
    xgl::gs::TextureFile m_environment;
    tpk::fs::FileBufferHandle m_lightingFile;
    tpk::TpoDocument m_lighting;
};

namespace hq {
// The model root's children of the headquarters: the soldier views and the
// status panels (at start-up, with the UI's factories).
void ProvideModelRootChildren();
}  // namespace hq
