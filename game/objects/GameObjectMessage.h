#pragma once
// The numbered messages game objects send each other, and the payload
// records of the ones the game-object core sends or reads. A sender always
// delivers with xgs::game::SceneObject::DeliverMessage (the receiver's
// network hook, OnMessage, the hook after it). Payloads belong to the sender
// and live for the call; positions are world units, durations steps.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

class GameObjectBase;
namespace xgs::game {
class SceneObject;
}
namespace pal::physics {
class WorldObject;
}
struct DamageInfo;

namespace GameObjectMessage {
enum : uint32_t {
    // A spawner announces itself to its own network part.
    SpawnAnnounce = 0x00000000u,
    // Object generators (their owners pass these to ObjectGenerator).
    GeneratorSetting = 0x00020100u,
    GeneratorTrigger = 0x00020101u,
    SpawnDirection = 0x00020102u,
    SpawnRegistration = 0x00020103u,
    // The network forms: a damage another peer decided (RemoteDamageInfo),
    // the generator setting and trigger from a peer's event, and the code a
    // damage becomes when this peer may not apply it.
    RemoteDamage = 0x04000001u,
    NetworkGeneratorSetting = 0x04000002u,
    NetworkGeneratorTrigger = 0x04000003u,
    RejectedDamage = 0x04000004u,

    Damage = 0x80000000u,
    EncountCheck = 0x80000001u,
    KillNotice = 0x80000002u,
    HealNotice = 0x80000003u,
    AirStrike = 0x80000004u,
    Capture = 0x80000005u,
    CapturePull = 0x80000006u,
    CaptureRelease = 0x80000007u,
    CaptureWeaponLock = 0x80000008u,
    MissionCommand = 0x80000009u,
    WebCommand = 0x8000000Au,
    Remove = 0x8000000Bu,
    VehicleNotice = 0x8000000Cu,
    VehicleExit = 0x80000011u,
    MothershipCommand = 0x80000012u,
    PartsCount = 0x80000013u,
    Appeal = 0x80000014u,
    AppealQuery = 0x80000015u,
    ChatVoice = 0x80000016u,
    HudPing = 0x8000001Au,
    Broadcast = 0x8000001Bu,
    WaterNotice = 0x8000001Cu,
};
}  // namespace GameObjectMessage

// 0x4000001: a damage decided by another peer, with the damage rate and the
// guard the object had there.
struct RemoteDamageInfo {
    float rate = 1.0f;
    uint8_t guard = 0;
    DamageInfo* damage = nullptr;
};

// 0x80000001: an ally was hit or met its target near `position`.
struct EncountCheckInfo {
    GameObjectBase* sender = nullptr;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
};

// 0x80000002, to the attacker of a killing hit.
struct KillNoticeInfo {
    DamageInfo* damage = nullptr;
    GameObjectBase* killed = nullptr;
};

// 0x80000003, to the healer: how much durability the heal restored.
struct HealNoticeInfo {
    GameObjectBase* healed = nullptr;
    float amount = 0.0f;
};

// 0x80000005 comes from the probes of capturing webs and enemies with
// PhantomProbe::CaptureRequest as its payload; GameObjectBase hands the
// capture rules (TryCapture) this view of it. `online` set: the controlling
// peer has already decided the capture.
struct CaptureInfo {
    int32_t state = 0;
    tpk::ut::WeakPtr<xgs::game::SceneObject> capturer;
    pal::physics::WorldObject* body = nullptr;
    uint8_t online = 0;
};

// 0x80000014: start the appeal (gesture) of that name; kind 1 comes with a
// talk line, kind 0 is passed on to the receiver's followers.
struct AppealInfo {
    int32_t kind = 1;
    const char16_t* name = nullptr;
};

// 0x8000001a, a camera message the cameras hand to their HUD widgets (the
// radar pings the point).
struct HudPingInfo {
    uint8_t active = 0;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector vector{0.0f, 0.0f, 0.0f, 1.0f};
    float size = 0.0f;
    int32_t duration = 0;  // steps
    tpk::mt::Vector colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// 0x8000001c, once per physics step to a game object whose body is in water.
struct WaterNoticeInfo {
    float height = 0.0f;  // the water surface's height
    pal::physics::WorldObject* body = nullptr;
};
