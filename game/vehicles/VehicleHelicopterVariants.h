#pragma once
// The three helicopters on the helicopter base (VehicleHelicopter.h):
// - VehicleHelicopter302: the pilot fires two forward guns together with
//   his fire trigger and a third weapon with button 0x20.
// - VehicleHelicopter409: a gunship whose chin gatling aims itself at the
//   nearest hostile below it (LockOnTarget) and shows its line of fire with
//   a red laser sight (LaserSite); the pilot's trigger spins the barrels
//   up and they fire once spun; its landing gear comes down after two
//   slow seconds near the ground and goes up in flight.
// - VehicleHelicopter410: a transport whose two side cannons are each
//   aimed and fired by a gunner in seats 1 and 2; the pilot fires nothing.
//
// Threads: main thread inside the scene passes. Ownership: the helicopter
// owns its aims and lock; the laser sight is a scene object riding the
// 409, owned by the scene system's lists (the 409 keeps a weak handle).
// Units: world units, steps of 1/60 s, radians.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/EmitterParts.h"
#include "game/vehicles/VehicleHelicopter.h"
#include "game/vehicles/VehicleWeaponAim.h"
#include "graphics/deferred/DrawUtility.h"

class GameObjectBase;

class VehicleHelicopter302 final : public VehicleHelicopterBase {
public:
    static constexpr const char16_t* kClassName = u"VehicleHelicopter302";
    static constexpr float kLandingScale = 0.09f;
    static constexpr uint8_t kThirdWeaponButton = 0x20;
    struct InitParam : VehicleHelicopterBase::InitParam {};

    explicit VehicleHelicopter302(InitParam& param);

    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void ReadPilotInput() override;
    void FlightStep() override;
    void DeadAction(int32_t phase) override;
    // The 302 keeps no state of its own on the wire: nothing written,
    // nothing read.
    void WriteVariantState(tpk::SerialStream&) override {}
    bool ReadVariantState(tpk::SerialStream&) override { return true; }

    bool fire1 = false;
    bool fire2 = false;
};

// The 409's laser sight: a beam from the gun's tilt node along its Z row,
// cut at the first thing it meets other than the helicopter's own bodies
// near the muzzle, with a dot where it hits; re-cast every third step.
class HeliLaserSite final : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    static constexpr const char16_t* kTexture = u"Particle1_a.dds";
    static constexpr float kOwnReach = 1.85f;
    static constexpr int32_t kCastPeriod = 3;
    static constexpr uint32_t kRayFilter = 19;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneObject> owner;
        float length = 100.0f;
        float width = 0.05f;
        float dotSize = 0.5f;
        tpk::mt::Vector colour{1.0f, 0.2f, 0.2f, 1.0f};
        const tpk::mt::Matrix* node = nullptr;  // borrowed
        tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        pal::physics::World* physicsWorld = nullptr;
        RagdollController* ragdoll = nullptr;  // borrowed
    };

    explicit HeliLaserSite(InitParam& param);
    ~HeliLaserSite() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The beam's box: centre on the beam's middle; along X and Y the half
    // extent max(width, e x (|r.x| + |r.y| + |r.z|)), along Z that of the Z
    // row plus half the length, where e is the dot size when hit, else 0.
    static tpk::mt::Matrix Bounds(const tpk::mt::Matrix& frame, float length, float width, float dot, bool hit);
    // The beam's frame from the node and the offset.
    void FollowNode();
    void CastBeam();
    void SetEnabled(bool on);

    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    float fullLength = 100.0f;
    float length = 0.0f;
    float width = 0.05f;
    float dotSize = 0.5f;
    tpk::mt::Vector colour{1.0f, 0.2f, 0.2f, 1.0f};
    bool hit = false;
    int32_t countdown = 0;
    bool enabled = false;
    int32_t casts = 0;
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    xgl::ren::LinePoint line[3] = {};

private:
    const tpk::mt::Matrix* m_node = nullptr;
    tpk::mt::Vector m_offset{0.0f, 0.0f, 0.0f, 1.0f};
    pal::physics::Ref<pal::physics::World> m_world;
    RagdollController* m_ragdoll = nullptr;
    effects::EmitterTexture m_texture;
    bool m_created = false;
    // What the drawing reads, copied at the safe update (the render thread
    // draws while the steps change `enabled` and `hit`).
    bool m_drawEnabled = false;
    bool m_drawHit = false;
};

class VehicleHelicopter409 final : public VehicleHelicopterBase {
public:
    static constexpr const char16_t* kClassName = u"VehicleHelicopter409";
    static constexpr const char16_t* kKeyGatlingControl = u"heli_gatling_ctrl";
    static constexpr float kLandingScale = 0.05f;
    static constexpr float kBarrelStep = 0.075f;
    static constexpr float kBarrelMax = 2.0f;
    static constexpr float kGearTime = 2.0f;
    static constexpr float kGearSpeed = 3.5f;
    static constexpr float kGearStep = 0.025f;
    static constexpr int32_t kSearchPeriod = 60;
    static constexpr float kBarrelFall = 0.09f;
    struct InitParam : VehicleHelicopterBase::InitParam {};

    // The lock on the nearest hostile below the pivot.
    struct LockOnTarget {
        tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
        GameObjectBase* target = nullptr;
        int32_t countdown = kSearchPeriod;
        // |d| when the candidate lies below the pivot (d . down >= 0) and
        // strictly nearer than the limit, else -1.
        static float TestCandidate(const tpk::mt::Vector& candidate, const tpk::mt::Vector& pivot,
                                   const tpk::mt::Vector& down, float limit);
    };

    explicit VehicleHelicopter409(InitParam& param);
    ~VehicleHelicopter409() override;

    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void UpdateSound() override;
    void ReadPilotInput() override;
    void FlightStep() override;
    void UpdateAnimation() override;
    void DeadAction(int32_t phase) override;
    void WriteVariantState(tpk::SerialStream& stream) override;
    bool ReadVariantState(tpk::SerialStream& stream) override;

    // One step of the barrels: up by 0.075 with the trigger, down by 0.075
    // without, within [0, 2]; true (they fire) when the trigger finds them
    // already held at 2.
    static bool StepBarrels(float& spin, bool trigger);
    // One step of the landing gear (wheel ratio 1 up, 0 down).
    static void StepGear(float& ratio, float& slowTime, bool boarded, float speed, bool groundBelow);
    // The search and the angles towards the locked target: pitch and yaw,
    // both 0 without one.
    void TrackTarget(float& pitch, float& yaw);

    bool fire1 = false, fire2 = false, remoteFire = false;
    float barrelSpin = 0.0f;
    float wheelRatio = 0.0f;
    float slowTime = kGearTime;
    float lockRange = 100.0f;
    VehicleWeaponAimAddSe gun;
    LockOnTarget lock;
    float barrelLevel = 0.0f;
    int32_t shotsRequested = 0;
    HeliLaserSite* Laser();

private:
    int32_t m_gatlingLayer = -1, m_wheelVar = -1, m_balkanMain = -1, m_balkanRoll = -1, m_balkanTilt = -1, m_bodyNode = -1;
    float m_gatlingPhase = 0.0f;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_laser;
};

class VehicleHelicopter410 final : public VehicleHelicopterBase {
public:
    static constexpr const char16_t* kClassName = u"VehicleHelicopter410";
    static constexpr float kLandingScale = 0.05f;
    struct InitParam : VehicleHelicopterBase::InitParam {};

    // A side cannon: the turret turns (roll B), the barrel tilts (A).
    class CannonAim final : public VehicleWeaponAimAddSe {
    public:
        void GetMatrices(tpk::mt::Matrix& turret, tpk::mt::Matrix& barrel) const override;
        tpk::mt::Vector cameraRest{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t cameraNode = -1;
    };
    struct Gunner {
        float aimX = 0.0f, aimY = 0.0f;
        bool fire = false;
        int32_t seat = 1;
    };

    explicit VehicleHelicopter410(InitParam& param);
    ~VehicleHelicopter410() override;

    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnWeaponFired(int32_t slot) override;
    void UpdateSound() override;
    void ReadPilotInput() override;
    void FlightStep() override;
    void UpdateAnimation() override;
    void DeadAction(int32_t phase) override;
    void WriteVariantState(tpk::SerialStream& stream) override;
    bool ReadVariantState(tpk::SerialStream& stream) override;

    // The body ratio: 0 from 60 % of the hover spin down, 1 in the air.
    static float BodyRatio(float gravityY, float gravityFactor, float hoverDamping, float spin, float liftPerStep,
                           bool groundContact);

    Gunner gunners[2];
    CannonAim cannons[2];
    float bodyRatio = 1.0f;

private:
    int32_t m_bodyRatioVar = -1;
};
