#pragma once
// The chat balloons in play with others: one balloon per speaker beside his
// head (a newer message replaces his balloon), each gone 10 seconds after it
// appeared or once the speaker is gone. A balloon is a nine-piece frame of
// the speaker's slot colour ("chat_Yellow.dds", "chat_Green.dds",
// "chat_Blue.dds", "chat_Red.dds" of "app:/Hud/OnlineHudTexture.rab") with a
// pointed tail toward the speaker; another player's balloon right of the
// middle sits left of him. Balloons are held inside the central 40 % of the
// view, pulled along the line toward its centre. Text a player wrote
// himself is not shown; fixed phrases are.
//
// It listens to HudChatFeed from construction to destruction. Threads as
// every HUD widget (HudBase.h): messages and OnUpdate on the main thread,
// which also reads each speaker for Draw (render thread). Draw mode 2.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/hud/HudBase.h"
#include "ui/hud/HudChatFeed.h"

class HudPlayer_Chat : public MultiPlayHud_Base, public HudChatListener {
public:
    static constexpr float kLifeSeconds = 10.0f;
    static constexpr float kHeadLift = 1.9f;
    static constexpr float kDepth = -600.0f;
    static constexpr float kTextScale = 0.65f;
    static constexpr float kWrapWidth = 400.0f;
    static constexpr float kClampHalf = 0.2f;  // of the viewport, each axis
    static constexpr float kEdgeX = 10.666656f;
    static constexpr float kEdgeY = 9.28f;
    static constexpr const char16_t* kSlotTextures[4] = {u"chat_Yellow.dds", u"chat_Green.dds", u"chat_Blue.dds",
                                                         u"chat_Red.dds"};

    struct HudChatEntry {
        float age = 0.0f;
        bool expired = false;
        int32_t other = 0;  // 1: the speaker is not this HUD's soldier
        tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
        std::u16string text;
    };

    // What OnUpdate reads of a balloon's speaker for Draw.
    struct Speaker {
        bool drawn = false;  // the speaker, the own soldier and a slot exist
        int32_t slot = -1;
        int32_t seat = -1;  // seat label while both share a vehicle
        bool down = false;  // durability 0 or below
        tpk::mt::Vector head{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector feet{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // The balloon's top-left corner and its tail's target in viewport
    // pixels, given the projected head and feet (x, y), the text size and
    // the window's size.
    struct Placement {
        float x = 0.0f, y = 0.0f;
        float targetX = 0.0f, targetY = 0.0f;
    };
    static Placement Place(bool other, const Speaker& speaker, const float (&head)[2], const float (&feet)[2],
                           float tw, float th, const HudViewport& viewport, float windowWidth, float windowHeight);

    explicit HudPlayer_Chat(const InitParam& param);
    ~HudPlayer_Chat() override;

    void AddMessage(const HudChatMessage& message) override;
    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // The balloons' ageing by `elapsed` seconds and the speakers' reading.
    void Step(float elapsed);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;

    const std::list<HudChatEntry>& GetBalloons() const { return m_balloons; }
    const std::vector<Speaker>& GetSpeakers() const { return m_speakers; }
    // The balloons' rectangles in the last Draw.
    const HudLabelRects& GetDrawnRects() const { return m_labels; }

private:
    void DrawBalloon(xgl::gs::Context& context, const HudViewport& viewport, const HudChatEntry& entry,
                     const Speaker& speaker);

    std::list<HudChatEntry> m_balloons;
    std::vector<Speaker> m_speakers;  // by balloon, rebuilt every step
    xgl::gs::TextureFile m_textures[4];
    xgl::gs::SamplerState m_sampler;
    bool m_samplerMade = false;
};
