#pragma once
// The armoured car with a cannon turret (the table's "VehicleStriker"), on
// the wheeled car: its driver both drives (move stick) and aims (view
// stick) in the same step: the turret ("Battery") turns about its yaw axis
// and the barrel ("Barrel") about its pitch axis within the limits of
// "striker_cannon_ctrl", to the motor's loop (sound row 13) and its stop
// knock (row 14); the driver's second trigger fires the cannon of the
// set-up's [2] (weapon slot 0), and each shot's body recoil throws the car
// back along the barrel. Online, the peer of its driver sends the driver's
// inputs, the pose, every second send the velocity, and the turret's
// angles; the other peers follow them. Online players are seated by the
// rescue vehicle's seat rule.
//
// Threads: main thread only, inside the scene passes. Ownership: the scene
// system's lists own it; it owns its turret aim (seat 0 points at it).
// Units: as the car; angles in radians (degrees in the parameter file).
#include <cstdint>

#include "game/vehicles/VehicleCarDefault.h"
#include "game/vehicles/VehicleWeaponAim.h"

class VehicleStriker : public VehicleCarDefault {
public:
    static constexpr const char16_t* kClassName = u"VehicleStriker";
    static constexpr const char16_t* kKeyCannonControl = u"striker_cannon_ctrl";
    static constexpr const char16_t* kYawNode = u"Battery";
    static constexpr const char16_t* kPitchNode = u"Barrel";
    static constexpr float kFollowShare = 0.08f;
    // Bit 8 of a send's flags: the turret's angles.
    static constexpr int32_t kSendTurret = 8;

    // The turret's limits in radians: [0] pitch minimum, [1] pitch maximum;
    // with exactly three elements the yaw runs from -|[2]| to |[2]|, else
    // from [2] to [3]. `ok` is false (all 0) for fewer than three.
    struct CannonLimits {
        float pitchMinimum = 0.0f, pitchMaximum = 0.0f;
        float yawMinimum = 0.0f, yawMaximum = 0.0f;
        bool ok = false;
    };
    static CannonLimits ReadCannonLimits(const tpk::TpoValue* value);

    struct InitParam : VehicleCarDefault::InitParam {};

    explicit VehicleStriker(InitParam& param);
    ~VehicleStriker() override;

    void UpdateModel() override;
    // The car's set-up, the cannon of [2] in slot 0, the water sounds.
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnWeaponFired(int32_t slot) override;
    VehicleSeat* TryEnter(GameObjectBase* rider) override;
    void OnlineUpdate() override;

    // The network part: false (nothing written) when wrecked or when the
    // driver's inputs are produced on another peer.
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }

    VehicleWeaponAimAddSe turret;
    RemoteDrive remoteDrive;

private:
    void ApplyStrikerSetup(const tpk::TpoValue* setup);
};
