#pragma once
// The plain drivable car on the car base (made by name as "VehicleCarBasic",
// beside the table of classes): seat 0's move stick drives it: forward
// accelerates, back brakes while it rolls forward and reverses once it
// (nearly) stands, sideways steers; buttons 0 and 1 pull the handbrake. Its
// wheels throw dust or smoke by the ground ("vehicle_wheel_effect"); its
// body is softened against what is no vehicle. The wheeled car classes
// with their sound, turrets and wreck build on the car base the same way.
//
// Threads: main thread, in the scene passes (the kit steps it in the
// physics pre-step). The scene system owns it; it owns its wheel effects'
// factory and its contact listener. Units: world units, seconds.
#include <cstdint>
#include <memory>

#include "game/vehicles/HavokCarBase.h"
#include "game/vehicles/WheelEffectManager.h"

class VehicleCarBasic : public HavokCarBase {
public:
    struct InitParam : VehicleBase::InitParam {};

    static constexpr const char16_t* kKeyWheelEffect = u"vehicle_wheel_effect";
    // Pulling back below this forward speed (units per second) reverses.
    static constexpr float kReverseBelow = 1.0f;
    static constexpr uint8_t kHandbrakeButtons = 0x03;

    // The pedals of a stick's forward axis (-1 full ahead) at a forward speed.
    struct Pedals {
        float accelerator = 0.0f;
        float brake = 0.0f;
        bool reverse = false;
    };
    static Pedals ComputePedals(float stickY, float forwardSpeed);

    explicit VehicleCarBasic(InitParam& param);
    ~VehicleCarBasic() override;

    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    void UpdateModel() override;

    WheelEffectManager& WheelEffects() { return m_wheelEffects; }
    bool IsBuilt() const { return m_built; }

private:
    class WheelDust;

    std::unique_ptr<WheelDust> m_dust;
    WheelEffectManager m_wheelEffects;
    std::unique_ptr<ContactCtrlContactLisner> m_contact;
    tpk::mt::Vector m_previous{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasPrevious = false;
    bool m_built = false;
};
