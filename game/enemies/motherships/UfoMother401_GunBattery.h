#pragma once
// The four kinds of gun battery of mothership 401's battery panels, by the
// reference strength 10 (k = strength / 10; A x P the difficulty's attack
// and the player count's factors):
// - SmallLaser ("UfoMother401_GunBattery_SmallLaser"): range 700, every
//   60..119 steps a green laser 1.5 s after it lights up, k x 5 x A x P.
// - Sniper ("UfoMother401_GunBattery_Sniper"): range 500, every 300..419
//   steps a blue bolt 3 s after it lights up, almost dead on target.
// - PlasmaCannon ("UfoMother401_GunBattery_PlasmaCannon"): range 500, every
//   900..1259 steps a slow purple ball that bursts (radius about 10).
// - RapidCannon ("UfoMother401_GunBattery_RapidCannon"): range 500, every
//   5400..7559 steps a 5 s charge and then a 30 s burst, a bullet every
//   second step, the stream turning slowly toward its target.
// The single-shot kinds share UfoMother401_GunBatteryShot. Main thread only.
#include <cstdint>

#include "game/enemies/motherships/UfoMother401_GunBatteryBase.h"

// SmallLaser, Sniper and PlasmaCannon: idle (count down), fire (light up,
// one shot after a delay, back to idle).
class UfoMother401_GunBatteryShot : public UfoMother401_GunBatteryBase {
public:
    enum ShotAction : uint32_t { kActionIdle = kBaseActions, kActionFire, kShotActions };

    UfoMother401_GunBatteryShot(xgs::game::SceneObject::InitParamBase& param, float range, int32_t intervalMin,
                                int32_t intervalMax, float fireDelay, bool shotSound);

    void ActionIdle(int32_t phase, void* a, void* b);
    void ActionFire(int32_t phase, void* a, void* b);
    void WriteActionPayload(tpk::SerialStream& stream, uint32_t index) override;
    void ReadActionPayload(tpk::SerialStream& stream, uint32_t index) override;

    float fireDelay = 0.0f;
    uint8_t shotSound = 0;
};

class UfoMother401_GunBattery_SmallLaser : public UfoMother401_GunBatteryShot {
public:
    explicit UfoMother401_GunBattery_SmallLaser(xgs::game::SceneObject::InitParamBase& param);
    void OnStrengthSet(float strength) override;
};

class UfoMother401_GunBattery_Sniper : public UfoMother401_GunBatteryShot {
public:
    explicit UfoMother401_GunBattery_Sniper(xgs::game::SceneObject::InitParamBase& param);
    void OnStrengthSet(float strength) override;
};

class UfoMother401_GunBattery_PlasmaCannon : public UfoMother401_GunBatteryShot {
public:
    explicit UfoMother401_GunBattery_PlasmaCannon(xgs::game::SceneObject::InitParamBase& param);
    void OnStrengthSet(float strength) override;
};

class UfoMother401_GunBattery_RapidCannon : public UfoMother401_GunBatteryBase {
public:
    enum RapidAction : uint32_t { kActionIdle = kBaseActions, kActionCharge, kActionBurst, kRapidActions };
    static constexpr float kChargeSeconds = 5.0f;
    static constexpr float kBurstSeconds = 30.0f;
    static constexpr int32_t kShotEvery = 2;
    static constexpr int32_t kMarkEvery = 16;
    static constexpr float kChargeFade = 0.5f;
    static constexpr float kBurstFade = 0.13333334f;

    explicit UfoMother401_GunBattery_RapidCannon(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_GunBattery_RapidCannon() override;

    void OnStrengthSet(float strength) override;
    void ActionIdle(int32_t phase, void* a, void* b);
    void ActionCharge(int32_t phase, void* a, void* b);
    void ActionBurst(int32_t phase, void* a, void* b);
    void WriteActionPayload(tpk::SerialStream& stream, uint32_t index) override;
    void ReadActionPayload(tpk::SerialStream& stream, uint32_t index) override;

    tpk::mt::Vector burstDirection{0.0f, -1.0f, 0.0f, 0.0f};
    float trackingRate = 0.0f;

private:
    xgl::anm::SoundPlaybackHandle m_chargeSound;
    xgl::anm::SoundPlaybackHandle m_burstSound;
};
