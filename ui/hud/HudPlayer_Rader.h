#pragma once
// The radar in the top-right corner of a player's view: around the
// player's soldier and turned with its facing, coloured blips of the
// objects the teams hold (hostiles red, civilians white, friendly units sky
// blue, vehicles yellow), the dropped items (green), class icons of the
// other players, the pings other parts of the game post through the
// camera message 0x8000001A (point markers, and area strips clipped to the
// radar's circle) and the outline of the movable area, also clipped.
//
// The widget's units: the radar's centre lies at (-96, 96) from the widget
// origin, which sits 50 pixels (of 1920 x 1080) in from the view's top-right
// corner at depth -600 (-800 with two local players) times the HUD-size
// factor; a world unit is 0.4 widget units and blips stop at the rim of
// 200 world units (80 widget units). The widget's +y runs down the screen.
//
// The frame model comes from "app:/Hud/Radar.tpo" (scaled by 20), the blip,
// point and area textures from the group "Texture" of "app:/Effect/Hud.rab".
// A missing file or texture is traced; the radar then draws without it
// (an untextured quad where a texture is missing).
//
// Threads as every HUD widget (HudBase.h): OnUpdate gathers on the main
// thread the positions the lists need (the team manager's lock is taken
// there); Draw, on the render thread, only draws what it kept. Pings age one
// per unpaused step.
#include <cstdint>
#include <vector>

#include "game/objects/GameObjectMessage.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/hud/HudBase.h"
#include "ui/hud/HudModel.h"

class HudPlayer_Rader : public HudBase {
public:
    static constexpr const char16_t* kFile = u"app:/Hud/Radar.tpo";
    static constexpr const char16_t* kTextureArchive = u"app:/Effect/Hud.rab";
    static constexpr const char16_t* kBlipTexture = u"Radar_item.dds";
    static constexpr const char16_t* kPointTexture = u"HudRaderPoint.dds";
    static constexpr const char16_t* kAreaTexture = u"HudRaderArea.dds";
    static constexpr uint32_t kPingMessage = 0x8000001A;
    static constexpr float kDepth = -600.0f;
    static constexpr float kDepthTwoPlayers = -800.0f;
    static constexpr float kAnchorInset = 50.0f;  // pixels of 1920 x 1080, from the top-right corner
    static constexpr float kCentreX = -96.0f;
    static constexpr float kCentreY = 96.0f;
    static constexpr float kScale = 0.4f;      // widget units per world unit
    static constexpr float kRange = 200.0f;    // world units to the rim
    static constexpr float kHeightScale = 0.36f;  // (1.5 x 0.4)^2
    static constexpr float kHeightLimit = 80.0f;
    static constexpr float kPitchLimit = 0.75f;
    static constexpr float kFrameScale = 20.0f;
    static constexpr float kBlipSize = 10.0f;
    static constexpr float kIconSize = 15.0f;
    static constexpr float kClipRadius = 72.5f;
    static constexpr int32_t kClipTriangles = 32;
    static constexpr size_t kReserved = 256;  // positions of the reused list
    // Pings kept at once: a flood of messages drops the oldest.
    static constexpr size_t kMaxPings = 256;
    // The team numbers the lists read.
    static constexpr int32_t kPlayersTeam = 0;
    static constexpr int32_t kFriendsTeam = 2;
    static constexpr int32_t kCiviliansTeam = 4;
    static constexpr int32_t kVehiclesTeam = 5;
    // The game mode kind that shows only hostiles and vehicles.
    static constexpr int32_t kVersusModeKind = 2;

    struct InitParam : HudSoldierInitParam {};

    // The blip lists in drawing order.
    enum List : int32_t { kCivilians = 0, kItems, kFriends, kHostiles, kVehicles, kListCount };
    static constexpr int32_t kPlayerIcons = kListCount;  // drawn after the lists
    // Whether a game mode kind shows a list (or the player icons): the
    // versus kind only hostiles and vehicles.
    static bool ListShown(int32_t list, int32_t modeKind) {
        return modeKind != kVersusModeKind || list == kHostiles || list == kVehicles;
    }
    static const float kListColours[kListCount][4];
    static const float kSlotColours[4][4];
    static const float kUnknownSlotColour[4];

    // The radar offset of a world point P seen from the soldier at Q.
    struct Offset {
        float x = 0.0f, y = 0.0f;  // widget units, before the radar's turn
        float h = 0.0f;            // vertical lift in widget units (negative: up the screen)
        bool outOfRange = false;   // clamped to the rim
    };
    static Offset RadarOffset(const tpk::mt::Vector& p, const tpk::mt::Vector& q, bool clamp);
    // The radar's yaw from the soldier's forward and up axes: the yaw of the
    // forward axis, of the up axis when it points down past the pitch limit,
    // of the reversed up axis when it points up past it.
    static float RadarYaw(const tpk::mt::Vector& forward, const tpk::mt::Vector& up);
    // The cap angle of a strip end at `from` away from `to`: pi/2 when the
    // two coincide (the cap at the other end then takes -pi/2).
    static float StripAngle(const tpk::mt::Vector& from, const tpk::mt::Vector& to);

    // What a step reads of the soldier and the game.
    struct Icon {
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t slot = -1;
        int32_t soldierClass = -1;
    };
    struct Reading {
        bool alive = false;
        bool radarOn = true;   // the player's radar switch
        int32_t uiSize = 0;
        int32_t modeKind = 0;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
        tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 0.0f};
        std::vector<tpk::mt::Vector> lists[kListCount];
        std::vector<Icon> icons;
        tpk::mt::Vector areaMin{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector areaMax{0.0f, 0.0f, 0.0f, 1.0f};
        bool hasArea = false;
    };
    // Fills `out` (its lists cleared, their storage kept); dead or missing
    // (null) soldiers read as not alive. Main thread.
    static void Read(SoldierBase* soldier, Reading& out);

    // One drawn piece of the last frame (tests, the debug view).
    struct Drawn {
        enum Kind : int32_t { kBlip, kIcon, kPoint, kClip, kStrip, kOutline };
        Kind kind = kBlip;
        float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float x = 0.0f, y = 0.0f;  // centre in widget units (raised by h)
        float angle = 0.0f;        // blips and pings: turn before the radar's; strips: the cap angle
        float length = 0.0f;       // strips: band length
        bool outOfRange = false;
        bool stencilEqual = false;  // drawn only inside the clip circle
        int32_t cell = 0;           // icons: the texture cell
    };

    explicit HudPlayer_Rader(const InitParam& param);

    bool OnMessage(uint32_t code, void* data) override;
    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // One step from a reading: pings age unless paused or the soldier is gone.
    void Step(const Reading& reading, bool paused);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    const std::vector<HudPingInfo>& GetPings() const { return m_pings; }
    const std::vector<Drawn>& GetDrawRecord() const { return m_record; }
    float GetDrawnDepth() const { return m_drawnDepth; }
    float GetDrawnYaw() const { return m_drawnYaw; }
    uint32_t GetStencilReference() const { return m_stencilReference; }
    const HudModel& GetModel() const { return m_model; }
    bool HasTextures() const;

private:
    void DrawQuad(xgl::gs::Context& context, const xgl::gs::TextureFile& texture, const tpk::mt::Matrix& world,
                  const float (&colour)[4], const float (&corners)[4], const float (&uv)[4]);
    void DrawLine(xgl::gs::Context& context, const tpk::mt::Matrix& world, const float (&colour)[4],
                  const float (*points)[3], uint32_t count);
    void DrawBlips(xgl::gs::Context& context, const std::vector<tpk::mt::Vector>& positions, const float (&colour)[4]);
    void DrawIcons(xgl::gs::Context& context);
    void DrawPoint(xgl::gs::Context& context, const HudPingInfo& ping);
    void DrawClipCircle(xgl::gs::Context& context);
    void DrawStrip(xgl::gs::Context& context, const HudPingInfo& ping);
    void DrawOutline(xgl::gs::Context& context);

    HudSoldierLink m_soldier;
    HudModel m_model;
    xgl::gs::TextureFile m_blipTexture;
    xgl::gs::TextureFile m_pointTexture;
    xgl::gs::TextureFile m_areaTexture;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerMade = false;
    float m_depth = kDepth;
    Reading m_reading;
    Reading m_scratch;  // what OnUpdate reads into, its storage reused
    std::vector<HudPingInfo> m_pings;
    // The radar's turn (V) and centre (T) of the frame being drawn.
    tpk::mt::Matrix m_turn = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix m_turnCentre = tpk::mt::kIdentityMatrix;
    std::vector<Drawn> m_record;
    bool m_clipping = false;
    float m_drawnDepth = 0.0f;
    float m_drawnYaw = 0.0f;
    uint32_t m_stencilReference = 0;
};
