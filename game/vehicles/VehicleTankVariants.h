#pragma once
// The tanks of the tables beyond the plain 301: the 403 (a main turret and
// secondary turrets, a recoil cylinder "cannon_sub_cylinder" that lifts
// as the main gun dips below 10 degrees), the 404 (turrets, and a chassis
// that breaks every map object it touches), the rocket vehicle (a
// launcher frame "Rocketcannon_prop" that follows the launcher's pitch) and
// the rescue vehicle (an ambulance: it heals its wounded passengers from
// a supply shown as the count of its slot-0 weapon, spins its signal light
// "revolving" and sounds its siren while driven, and online keeps one seat
// per player). They drive, sink, wreck, follow their route and go online as
// the tank does; the rescue vehicle sends no turret angles.
//
// Threads: main thread only, inside the scene passes. Ownership: the scene
// system's lists own them. Units: as the tank; the signal speed in radians
// per second, heal amounts in durability.
#include <cstdint>
#include <vector>

#include "game/vehicles/VehicleTank.h"

class VehicleTank403 : public VehicleTank {
public:
    static constexpr const char16_t* kClassName = u"VehicleTank403";
    static constexpr const char16_t* kCylinderNode = u"cannon_sub_cylinder";
    // The main gun's pitch below which the cylinder turns: 10 degrees.
    static constexpr float kCylinderPitch = 0.17453292f;
    struct InitParam : VehicleTank::InitParam {};
    explicit VehicleTank403(InitParam& param);

    // The cylinder's turn about X for the main gun's pitch: 3 x (10 degrees
    // - pitch) below 10 degrees, else 0.
    static float CylinderAngle(float mainPitch);

    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnWeaponFired(int32_t slot) override;
    int32_t GetCylinderNode() const { return m_cylinder; }

protected:
    void UpdateTracksAndSound() override;

private:
    int32_t m_cylinder = -1;
};

class VehicleTank404 : public VehicleTank {
public:
    static constexpr const char16_t* kClassName = u"VehicleTank404";
    struct InitParam : VehicleTank::InitParam {};
    explicit VehicleTank404(InitParam& param);

protected:
    void UpdateTracksAndSound() override;
};

class VehicleRocket : public VehicleTank {
public:
    static constexpr const char16_t* kClassName = u"VehicleRocket";
    static constexpr const char16_t* kFrameNode = u"Rocketcannon_prop";
    struct InitParam : VehicleTank::InitParam {};
    explicit VehicleRocket(InitParam& param);

    int32_t GetFrameNode() const { return m_frame; }
    float GetPitchOffset() const { return m_pitchOffset; }

protected:
    void UpdateTracksAndSound() override;

private:
    int32_t m_frame = -1;
    float m_pitchOffset = 0.0f;
    tpk::mt::Vector m_frameAt{0.0f, 0.0f, 0.0f, 1.0f};
};

class VehicleRescueTank : public VehicleTank {
public:
    static constexpr const char16_t* kClassName = u"VehicleRescueTank";
    static constexpr const char16_t* kSignalName = u"revolving";
    static constexpr const char16_t* kLightMaterial = u"signal_light";
    static constexpr const char16_t* kLightVariable = u"light_color";
    static constexpr int32_t kSeSiren = 13;
    static constexpr int32_t kSeHealing = 14;
    static constexpr float kSirenFall = 0.05f;
    static constexpr float kSignalSpeed = 2.75f;   // radians per second while driven
    static constexpr float kSignalRate = 0.02f;    // share of the gap closed a step
    static constexpr int32_t kHealEvent = 2;
    static constexpr int32_t kResendChanged = 20;  // steps to the next send after a change
    static constexpr int32_t kResendQuiet = 120;

    // The supply: whole heal amounts left and the part of one beyond them.
    struct Supply {
        float amount = 0.0f;
        int32_t units = 0;
        float remainder = 0.0f;
    };
    // A passenger as the heal step sees it; the step writes durability,
    // `given` (what it restored) and `notice` (whether the driver hears).
    struct Patient {
        float durability = 0.0f;
        float maximum = 0.0f;
        float floor = 0.0f;
        bool dead = false;
        bool present = true;
        bool treated = false;  // counted as healed this step
        float given = 0.0f;
        bool notice = false;
    };
    // Supply of s in amounts of a: whole units and the part beyond.
    static Supply MakeSupply(float amount, float supply);
    // One heal step over the passengers in seat order; true when anyone was
    // treated. Nothing when the supply is spent.
    static bool HealStep(Supply& supply, std::vector<Patient>& patients);
    // The siren's level towards `target`: it rises at once and falls by the
    // fall factor while the drop is 0.01 or more.
    static float SirenLevel(float level, float target);
    // Online: the units left when every peer has taken `counts`.
    static int32_t UnitsLeft(int32_t setupUnits, const std::vector<int32_t>& counts);

    // The rescue vehicle's rule for an online rider (the armoured car uses it
    // too): a soldier with an online player record may take seat 0 or the
    // seat after his player index; any other rider the base rule.
    static VehicleSeat* TryEnterShared(VehicleBase& vehicle, GameObjectBase* rider);

    struct HealRecord {
        int32_t count = 0;
        int32_t lastSent = 0;
        int32_t dirty = 0;
    };

    struct InitParam : VehicleTank::InitParam {};
    explicit VehicleRescueTank(InitParam& param);
    ~VehicleRescueTank() override;

    void SafeUpdate() override;
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    VehicleSeat* TryEnter(GameObjectBase* rider) override;
    void OnlineUpdate() override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    const Supply& GetSupply() const { return m_supply; }
    int32_t GetSetupUnits() const { return m_setupUnits; }
    bool HealedThisStep() const { return m_healed; }
    float GetSirenLevel() const { return m_siren; }
    float GetSignalSpeed() const { return m_signalSpeed; }
    float GetSignalAngle() const { return m_signalAngle; }
    float GetLightIntensity() const { return m_light; }
    int32_t GetSignalNode() const { return m_signalNode; }
    const std::vector<HealRecord>& GetHealRecords() const { return m_records; }
    int32_t GetResendCountdown() const { return m_resend; }
    // Writes the heal event when any record is dirty; false when none was.
    bool SendHealEvent();

protected:
    void UpdateDrive() override;
    void UpdateTracksAndSound() override;
    void WriteAims(tpk::SerialStream& stream) const override;
    bool ReadAims(tpk::SerialStream& stream) override;

private:
    void ApplyRescueSetup(const tpk::TpoValue* setup);
    void HealPassengers();
    void ShowSupply();

    Supply m_supply;
    int32_t m_setupUnits = 0;
    int32_t m_signalBody = -1;
    int32_t m_signalNode = -1;
    tpm::MaterialParameter m_lightColor;
    bool m_healed = false;
    float m_siren = 0.0f;
    float m_signalSpeed = 0.0f;
    float m_signalAngle = 0.0f;
    float m_light = 0.0f;
    std::vector<HealRecord> m_records;
    int32_t m_resend = 0;
};
