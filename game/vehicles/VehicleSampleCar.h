#pragma once
// The class of vehicle.bat's sample armoured car, beside the table's
// wheeled cars (VehicleStriker reads the car's own keys): the plain
// drivable car on the car base with turret aims
// (one a seat, with the motor's loop and stop sound), the sound table
// (engine idle while manned and its drive loop by the speed, doors, impacts,
// collisions of its chassis body, water), the shots' recoil and, when
// destroyed, the wreck sequence after which it removes itself.
// It reads the keys the tanks read for these parts ("tank_cannon_ctrl",
// "tank_pilot_ctrl_weapon_table", "tank_se_table" with the tank's rows and
// the turret motor's rows 13 and 14, "tank_se_damage_scaling",
// "vehicle_dead_effect" for a burst, flames, a second burst and a pause,
// "mission_setup" [2] for the weapons), so a tank class can take its files
// over. Wrecked, it lets the kit go and its bodies fall loose. Registered as
// "VehicleSampleCar" beside the factory table.
//
// Threads: main thread only, inside the scene passes (its contact procedure
// queues on the stepping thread). Ownership: the scene system's lists own
// it; it owns its aims, sound table, wreck tasks and contact procedure.
// Units: as VehicleBase; turret limits in degrees in the file.
#include <cstdint>
#include <vector>

#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleCarBasic.h"
#include "game/vehicles/VehicleEffectTaskManager.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "game/vehicles/VehicleWeaponAim.h"

class VehicleSampleCar : public VehicleCarBasic {
public:
    static constexpr const char16_t* kClassName = u"VehicleSampleCar";
    static constexpr const char16_t* kKeyCannonControl = u"tank_cannon_ctrl";
    static constexpr const char16_t* kKeyWeaponTable = u"tank_pilot_ctrl_weapon_table";
    static constexpr const char16_t* kKeySoundTable = u"tank_se_table";
    static constexpr const char16_t* kKeyDamageScaling = u"tank_se_damage_scaling";
    static constexpr const char16_t* kKeyDeadEffect = u"vehicle_dead_effect";
    // Rows of the sound table.
    enum SeRow : int32_t {
        kSeEngineIdle = 0,
        kSeEngineDrive = 1,
    };
    using enum vehicle_se::Row;
    static constexpr int32_t kIdleFadeFrames = 180;
    // The drive loop plays from this forward speed on (units per second)
    // and is at its highest pitch and loudest from the second on.
    static constexpr float kDriveSoundSpeed = 1.0f;
    static constexpr float kDriveSoundFullSpeed = 20.0f;
    static constexpr int32_t kStandbySeconds = 5;

    struct InitParam : VehicleCarBasic::InitParam {};

    explicit VehicleSampleCar(InitParam& param);
    ~VehicleSampleCar() override;

    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void UpdateModel() override;
    // The base's set-up, then the weapons of [2] into the slots still empty.
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    // The base's feedback; alive, the slot's recoil kicks the chassis body or
    // the aim that fires the slot.
    void OnWeaponFired(int32_t slot) override;
    void OnlineUpdate() override;

    bool IsWrecked() const { return m_wrecked; }

    std::vector<VehicleWeaponAimAddSe> aims;
    SeManager sounds;
    VehicleEffectTaskManager wreck;
    VehicleSeHelper::ContactPlaySeProcedure contactSound;
    VehicleSeHelper::VehicleWaterSe water;
    VehicleSeHelper::ImpactScaling impactScaling;
    uint8_t waterState = 0;

private:
    void BeginWreck();

    bool m_wrecked = false;
};
