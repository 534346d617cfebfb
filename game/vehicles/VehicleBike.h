#pragma once
// The two-seat motorbike (the table's "VehicleBike"), on the wheeled car:
// seat 0's rider steers, less the faster it goes ("motorbike_steering_speed":
// full lock at a standstill, the scale s1 from the speed s0 on); seat 1's
// gunner turns the gun on the model node "gun" with the view stick (both
// axes turn that node, within "bike_gun_ctrl") and fires it with the second
// trigger, the shot's aim recoil making the gun jump. The fork ("front_sus",
// with the handlebar "handle") stands along the front wheel's suspension,
// the swing arm ("rear_sus", "rear_sus2") reaches from its pivot to the rear
// wheel; the riders' poses carry the steering and the gun's aim. The
// headlight ("spotlight": the model entry, cone angle, range, colour; the
// mask "SpotlightMask01.dds") shines while seat 0 is taken or the AI rides.
// Hard knocks of its frame hurt it ("bike_contact_damage_scale", from 2 %
// of its strength on). In water it drowns at its submerge height straight
// up however far it leans, and its water sounds scale with 0.35 of its top
// speed. Online, seat 0's peer sends the rider's inputs, the pose and every
// second send the velocity, seat 1's peer the gun's angles; the others
// follow.
//
// The physics kit carries it on four ray wheels (two a side of each axle,
// close together) so that it stands; wheel 0 is the front one.
//
// Threads: main thread only, inside the scene passes (its self-damage
// procedure queues on the stepping thread). Ownership: the scene system's
// lists own it; it owns its gun aim (seat 1 points at it), headlight and
// self-damage procedure. Units: as the car; speeds in units per second.
#include <cstdint>

#include "animation_physics/animation/ModelLocator.h"
#include "game/effects/Spotlight.h"
#include "game/vehicles/RigidBodyContactSelfDamage.h"
#include "game/vehicles/VehicleCarDefault.h"
#include "game/vehicles/VehicleWeaponAim.h"

class VehicleBike : public VehicleCarDefault {
public:
    static constexpr const char16_t* kClassName = u"VehicleBike";
    static constexpr const char16_t* kKeySteeringSpeed = u"motorbike_steering_speed";
    static constexpr const char16_t* kKeyGunControl = u"bike_gun_ctrl";
    static constexpr const char16_t* kKeySpotlight = u"spotlight";
    static constexpr const char16_t* kKeyContactDamageScale = u"bike_contact_damage_scale";
    static constexpr const char16_t* kLightMask = u"SpotlightMask01.dds";
    static constexpr const char16_t* kGunNode = u"gun";
    static constexpr float kSelfDamageThreshold = 0.02f;
    static constexpr float kWaterSpeedShare = 0.35f;
    static constexpr float kFollowShare = 0.05f;

    // Frame nodes, in the order their indices are kept.
    enum FrameNode : int32_t { kHandle, kFrontFork, kFrontTire, kSwingArm, kSwingArmEnd, kRearTire, kFrameNodes };
    static constexpr const char16_t* kFrameNodeNames[kFrameNodes] = {u"handle",   u"front_sus", u"front_tire",
                                                                      u"rear_sus", u"rear_sus2", u"rear_tire"};

    // (s1 - 1) x f + 1 with f = |speed| / s0, 1 from s0 on (and for s0 0).
    static float SteeringScaleAt(float speed, float s0, float s1);
    // An aim angle as a pose value: its share of the limit on its side,
    // -1..1, 0 at rest.
    static float PoseOf(float angle, float minimum, float maximum);

    struct InitParam : VehicleCarDefault::InitParam {};

    explicit VehicleBike(InitParam& param);
    ~VehicleBike() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    void UpdateModel() override;
    // The car's set-up, the gun of [2] in slot 0, the self-damage, the water sounds.
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnWeaponFired(int32_t slot) override;
    void OnlineUpdate() override;

    // The network part: per seat, its state when produced here, else the
    // byte 31 (-1). False (nothing written) when wrecked.
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }

    int32_t GetFrameNode(FrameNode which) const { return m_frameNodes[which]; }
    float GetSteeringThreshold() const { return m_steeringThreshold; }
    float GetSteeringAtSpeed() const { return m_steeringAtSpeed; }
    bool HasHeadlightLocator() const { return m_lightLocator.IsValid(); }

    VehicleWeaponAimAddSe gun;
    RigidBodyContactSelfDamage selfDamage;
    Spotlight headlight;
    RemoteDrive remoteDrive;
    float contactDamageScale = 0.0f;

private:
    void ApplyBikeSetup(const tpk::TpoValue* setup);
    void UpdateFrame();

    float m_steeringThreshold = 0.0f;  // s0
    float m_steeringAtSpeed = 0.0f;    // s1
    int32_t m_frameNodes[kFrameNodes] = {-1, -1, -1, -1, -1, -1};
    tpm::ModelLocator m_lightLocator;
};
