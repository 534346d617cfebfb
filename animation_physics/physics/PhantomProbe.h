#pragma once
// A capture holder (the jaws of ants, spiders and dragons, a string shot, a
// web): an AABB phantom that senses the game objects around a moving point,
// asks the first hostile (or teamless) living one to be captured, pulls its
// capture to a hold matrix every step, keeps a captured player out of walls,
// damages the capture at a fixed interval and lets it go on request. An
// owner's function hears captures and releases; the state travels to the
// peers of an online game through the compact serial stream.
//
// Main thread only, in the owner's passes; its queries run between world
// steps. Messages go to game objects through the three-step delivery.
// Holds one reference to its phantom. Seconds and world units.
#include <cstdint>
#include <map>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "platform/physics/World.h"

namespace xgs::game {
class SceneObject;
}

class PhantomProbe {
public:
    // Message codes of the capture conversation.
    static constexpr uint32_t kMessageCapture = 0x80000005u;
    static constexpr uint32_t kMessagePull = 0x80000006u;
    static constexpr uint32_t kMessageRelease = 0x80000007u;
    static constexpr uint32_t kMessageEvent = 0x80000008u;
    // Events of onEvent.
    static constexpr int32_t kEventCaptured = 0;
    static constexpr int32_t kEventReleased = 1;
    static constexpr int32_t kEventStateOnly = 2;
    // Capture mode 2 does no damage at the moment of capture.
    static constexpr int32_t kModeNoCaptureDamage = 2;
    static constexpr uint32_t kWallRayFilter = 19;
    static constexpr float kWallOffset = 0.1f;
    // Body-part values: -1 no body given, -2 a body without a part property.
    static constexpr int32_t kNoBody = -1;
    static constexpr int32_t kNoPart = -2;
    // The largest part a peer may name.
    static constexpr int32_t kMaxPart = 0xFFFF;

    // The data of a capture request.
    struct CaptureRequest {
        int32_t mode = 0;
        tpk::ut::WeakPtr<xgs::game::SceneObject> captor;
        pal::physics::RigidBody* body = nullptr;
        int32_t remote = 0;
    };

    using EventFunction = void (*)(PhantomProbe* probe, int32_t event, int32_t remote, uint64_t userData);

    PhantomProbe() = default;
    ~PhantomProbe();
    PhantomProbe(const PhantomProbe&) = delete;
    PhantomProbe& operator=(const PhantomProbe&) = delete;

    // A new (empty) phantom with the filter word; the owner adds it to the
    // world itself, and the probe senses only while it is in one.
    void Create(int32_t mode, xgs::game::SceneObject* owner, pal::physics::World* world, uint32_t filterWord,
                float radius);
    // One step: sense at point, or pull the capture to hold, keep a held
    // player out of walls seen from origin (null: no test), bite at the
    // interval.
    void Update(const tpk::mt::Vector& point, const tpk::mt::Matrix& hold, const tpk::mt::Vector* origin,
                const float* dt);
    bool RequestCapture(xgs::game::SceneObject* object, pal::physics::RigidBody* body, int32_t remote);
    void Release(int32_t remote);
    // Takes the phantom out of its world and forgets who refused.
    void StopProbing();
    void DamageCaptured(float amount, int32_t kind);
    void SendDamage(xgs::game::SceneObject* object, float amount, int32_t kind);
    void SendCaptureEvent(int32_t value);
    bool IsTargetAiActive() const;
    bool IsTargetAlive() const;
    // The online state: target key, part, sequence and the owner's flags
    // (bit 0 dead, bit 1 a copy of another machine's object). False, nothing
    // written, without a target that has a key.
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);

    pal::physics::AabbPhantom* GetPhantom() const { return phantom.Get(); }

    tpk::ut::WeakPtr<xgs::game::SceneObject> target;
    int32_t part = kNoBody;
    xgs::havok::PhysicsRef<pal::physics::AabbPhantom> phantom;
    int32_t mode = 0;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector previousPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    xgs::game::SceneObject* owner = nullptr;
    pal::physics::World* world = nullptr;
    uint32_t filterWord = 0;
    uint8_t justCaptured = 0;
    float captureDamage = 10.0f;
    float holdDamage = 1.0f;
    float holdInterval = 0.5f;
    float holdTimer = 0.5f;
    audio::SePreset captureSound;
    audio::SePreset holdSound;
    std::map<tpk::ut::SmartPtrControlBlock*, tpk::ut::WeakPtr<xgs::game::SceneObject>> refused;
    int32_t sequence = 0;
    EventFunction onEvent = nullptr;
    uint64_t userData = 0;

private:
    bool Deliver(xgs::game::SceneObject* object, uint32_t code, void* data);
};
