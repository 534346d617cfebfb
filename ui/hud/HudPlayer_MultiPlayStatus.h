#pragma once
// The name plates of the soldier's allies: over every other player soldier
// of team 0 a plate with the player's lamp in his slot colour, his soldier
// class letters ("VU", "DV", "VE", "DO"), his name, his armour bar, the
// amber bar of the vehicle he rides, and the down icon (with a red name) at
// 0 armour or the blinking pinch icon. A plate whose player is far outside
// the view is held inside the central 60 % of the viewport, pulled along the
// line toward its centre, and gets an arrow toward the player that fades in
// as the pull grows from 1.2 to 2.2. An ally in the viewer's own vehicle
// gets his plate in a fixed column on the left (y 320 + 110 k of 1080
// lines, k his seat label) with the seat's name. No plates in a game mode
// whose kind is 2. Textures of "app:/Hud/OnlineHudTexture.rab".
//
// Threads as every HUD widget (HudBase.h): OnUpdate copies team 0 under the
// TeamManager's lock and reads every ally for Draw (render thread). Draw
// mode 2; positions in viewport pixels, the blink phase in seconds (0..pi).
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/hud/HudBase.h"

class HudPlayer_MultiPlayStatus : public MultiPlayHud_Base {
public:
    static constexpr int32_t kNoPlatesModeKind = 2;
    static constexpr int32_t kAlliesTeam = 0;
    static constexpr float kClampHalf = 0.3f;  // of the viewport, each axis
    static constexpr float kArrowStart = 1.2f;
    static constexpr float kDepth = -600.0f;
    static constexpr float kPlateWidth = 300.0f;
    static constexpr const char16_t* kClassLetters[4] = {u"VU", u"DV", u"VE", u"DO"};
    static constexpr const char16_t* kLampTexture = u"player_lamp.dds";
    static constexpr const char16_t* kCursorTexture = u"outcursor01.dds";
    static constexpr const char16_t* kFrameTexture = u"gauge_frame01.dds";
    static constexpr const char16_t* kBarTexture = u"gauge_01.dds";
    static constexpr const char16_t* kDownTexture = u"icon_Dead01.dds";
    static constexpr const char16_t* kPinchTexture = u"icon_Pinch01.dds";
    static const float kArmourColour[4];
    static const float kVehicleColour[4];

    enum State : int32_t { kNormal = 0, kDown = 1, kPinch = 2 };

    // One ally as OnUpdate read him.
    struct Plate {
        int32_t state = kNormal;
        int32_t slot = -1;
        int32_t soldierClass = -1;
        std::u16string name;
        int32_t seat = -1;  // seat label while he shares the viewer's vehicle
        std::u16string seatName;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        float armour = 0.0f;   // durability / maximum
        bool riding = false;   // he rides a vehicle
        float vehicle = 0.0f;  // its durability / maximum
    };
    struct Reading {
        bool alive = false;
        int32_t modeKind = 0;
        bool tallName = false;  // the platform name shown online: 25 high, not 20
        std::vector<Plate> plates;
    };
    static Reading Read(const SoldierBase* soldier);
    static int32_t StateOf(float durability, int32_t pinch);
    // The pinch blink at a phase: 1.5 cos(12 phase) held to 0..1.
    static float Blink(float phase);
    static bool RedName(int32_t state, float blink) { return state == kDown || (state == kPinch && blink > 0.5f); }

    // A free plate's placement from the projections of the ally's head
    // (raised 2.0, j) and chest (raised 1.5, k): its label rectangle, the
    // anchor, the pulls f and g and the arrow's alpha, direction and angle.
    struct Placement {
        HudLabelRects::Rect rect;
        float anchorX = 0.0f, anchorY = 0.0f;
        float f = 0.0f, g = 0.0f;
        float arrowAlpha = 0.0f;
        float arrowX = 0.0f, arrowY = 0.0f;
        float arrowAngle = 0.0f;
    };
    static Placement Place(const float (&j)[2], const float (&k)[2], const HudViewport& viewport, float frameWidth,
                           float height);

    explicit HudPlayer_MultiPlayStatus(const InitParam& param);

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // The plates of a reading and the blink phase moved by elapsed seconds
    // (not in a mode of kind 2, where no plate shows).
    void Step(const Reading& reading, float elapsed);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;

    const std::vector<Plate>& GetPlates() const { return m_reading.plates; }
    float GetPhase() const { return m_phase; }
    // The free plates' placements in the last Draw (tests, the debug view).
    const std::vector<Placement>& GetDrawRecord() const { return m_record; }

private:
    void DrawPlate(xgl::gs::Context& context, const HudViewport& viewport, const Plate& plate);
    void Quad(xgl::gs::Context& context, const xgl::gs::TextureFile& texture, const tpk::mt::Matrix& world,
              const float (&colour)[4], const float (&corners)[4], const float (&uv)[4]);

    Reading m_reading;
    float m_phase = 0.0f;
    std::vector<Placement> m_record;
    xgl::gs::TextureFile m_lamp, m_cursor, m_frame, m_bar, m_down, m_pinch;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerMade = false;
};

// Whether players' platform names are shown online. The store's identity
// has no such setting yet: false.
bool IsPlatformNameShown();
