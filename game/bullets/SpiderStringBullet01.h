#pragma once
// The capturing spider string: a SpiderStringBase whose fastened points
// take the game objects they touch prisoner (capture mode 2 through a
// PhantomProbe each) and reel them towards the origin, kReelStep closer
// every step, biting them for half the string's damage every half second.
// The shooter asks TakeArrivedCapture every step for a prisoner that has
// reached its mouth. A prisoner that comes no closer for kStallLimit steps
// is let go. While a local player is caught the thread blinks red and the
// reeling sound "女郎蜘蛛糸巻中" follows him.
//
// Online, the machine that controls the shooter decides: it captures by
// touch, releases and ends the string, and tells the copies through the
// events kEventCapture, kEventRelease and kEventDelete; copies follow them.
// The string ends after its life once it holds no prisoner, when the
// shooter sets m_ending (its prisoners are let go), or once the shooter is
// gone (its prisoners are let go).
//
// Main thread, except Render (the base's). Owned by the scene's lists; the
// string owns its capture links. World units, lives in steps.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "game/bullets/SpiderStringBase.h"

class SpiderStringBullet01 : public SpiderStringBase {
public:
    using InitParam = SpiderStringBase::InitParam;

    enum : int32_t { kEventCapture = 4, kEventRelease = 5, kEventDelete = 6 };
    // Reference kinds of a capture event's body.
    enum : int32_t { kReferenceObjectKey = 0, kReferenceUniqueKey = 1, kReferenceOther = 2 };
    static constexpr float kReelStep = 0.05f;
    static constexpr int32_t kStallLimit = 600;
    // Progress counts only when the prisoner came this much closer.
    static constexpr float kProgressMargin = 1.0f;
    // A prisoner nearer than this (squared) to the origin has arrived.
    static constexpr float kArrivedSquared = 1.0f;
    static constexpr float kPhaseStep = 0.01f;
    static constexpr float kBiteFactor = 0.5f;
    static constexpr const char16_t* kReelSound = u"女郎蜘蛛糸巻中";

    struct Capture {
        std::unique_ptr<PhantomProbe> m_capture_link;
        int32_t m_point = 0;
        float m_distance = 0.0f;
        float m_best = 0.0f;
        int32_t m_stall = 0;
        bool m_remote_released = false;
    };

    explicit SpiderStringBullet01(InitParam& param);
    ~SpiderStringBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnStringAttached(int32_t point) override;
    void Network_OnReceive(tpk::SerialStream& stream) override;

    // The first prisoner (in list order) nearer than 1 to the origin that
    // this machine controls or that was released to us: released with flag
    // 1 (and the release event), its record dropped. Null when none.
    GameObjectBase* TakeArrivedCapture();

    // The events; sent only in an online game by the controlling machine.
    void Online_Capture(int32_t point);
    void Online_Release(GameObjectBase* prisoner, int32_t flag);
    void Online_Delete();

    // The prisoner of a record, or null once it is gone.
    GameObjectBase* Prisoner(const Capture& capture) const;
    const std::vector<Capture>& Captures() const { return m_captures; }
    bool PlayerCaught() const { return m_player_caught; }
    float Phase() const { return m_phase; }
    bool ReelSoundPlaying() const { return m_reel_sound && m_reel_sound->IsPlaying(); }

    bool m_ending = false;

private:
    bool RegisterCapture(int32_t point);
    // Lets the record's prisoner go with `flag` when it is still held by
    // this link (capture state 2); the record stays for the caller to drop.
    void LetGo(Capture& capture, int32_t flag);
    void DropAll(int32_t flag, bool keepRemoteReleased);
    void ReelSound(const GameObjectBase* player);
    void ReceiveCapture(tpk::SerialStream& stream);
    void ReceiveRelease(tpk::SerialStream& stream);

    std::vector<Capture> m_captures;
    float m_phase = 0.0f;
    bool m_player_caught = false;
    bool m_delete_received = false;
    xgl::anm::SoundPlaybackHandle m_reel_sound;
};
