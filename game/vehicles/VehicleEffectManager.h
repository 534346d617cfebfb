#pragma once
// The vehicles' ground effects: long-lived particle managers that ride
// along with their vehicle, one per texture (per wheel, or per vehicle for a
// helicopter's shock wave), into which dust and smoke are written instead of
// making an effect object per puff; and the effect objects that write into
// them: a producer (the owner's ground point, normal and reference
// direction), a running-value interval, and the shock wave that a hovering
// rotor blows outwards along the ground.
//
// Threads: main thread, in the owner's passes. Ownership: a manager is a
// scene object riding its vehicle (it lives and goes with it); effect
// objects hold plain pointers to managers and are owned by their vehicle.
// Units: world units, particle speeds per step, lives in steps, angles in
// radians.
#include <array>
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/ParticleObject.h"

namespace tpk {
struct TpoValue;
}

// A particle manager: the renderer's emitter stepped once a step (its
// interval emission, ageing, retirement), its bounds set once a frame at the
// identity. Update flags 5 (SafeUpdate and Update).
class VehicleEffectManager final : public xgs::game::SceneObject {
public:
    // A record of another type gives the emitter's defaults.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        ParticleEmitterCore::InitParam emitter;
    };

    static constexpr const char16_t* kDirtTexture = u"APP:\\EFFECT\\BASIC.RAB@土砂_01.DDS";
    static constexpr const char16_t* kSmokeTexture = u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";

    explicit VehicleEffectManager(xgs::game::SceneObject::InitParamBase& param);
    ~VehicleEffectManager() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    ParticleRender& Render() { return m_render; }
    ParticleEmitterCore& Emitter() { return m_render.GetCore(); }

    // Made through the scene system's typed creation and set riding the
    // vehicle; null without a scene or when its construction failed.
    static VehicleEffectManager* Create(xgs::game::SceneObject& vehicle, InitParam& param);
    // The record both ground-effect kinds start from: velocity damping 0.9
    // and the quad draw (0.0, 1.0, 0.5).
    static InitParam BaseRecord();

private:
    ParticleRender m_render;
};

class VehicleEffectFuncObject;

// What a producer hands an effect object: pointers to its ground point,
// ground normal and reference direction.
struct VehicleEffectFrame {
    const tpk::mt::Vector* point = nullptr;
    const tpk::mt::Vector* normal = nullptr;
    const tpk::mt::Vector* reference = nullptr;
};

class VehicleEffectFactory {
public:
    virtual ~VehicleEffectFactory() = default;
    virtual void Prepare() {}
    // Calls the effect's Emit with a frame.
    virtual void Produce(VehicleEffectFuncObject& effect, float value) = 0;
};

// The owner writes the three vectors before use.
class VehicleEffectFactoryBasic final : public VehicleEffectFactory {
public:
    void Produce(VehicleEffectFuncObject& effect, float value) override;

    tpk::mt::Vector groundPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector referenceDirection{1.0f, 0.0f, 0.0f, 0.0f};  // a unit vector in the ground plane
};

class VehicleEffectFuncObject {
public:
    virtual ~VehicleEffectFuncObject() = default;
    // Reads its elements from a parameter array; the number read.
    virtual int32_t Setup(const tpk::TpoValue* values) = 0;
    // Asks the producer to produce for it.
    virtual void Update(VehicleEffectFactory& producer, float value) { producer.Produce(*this, value); }
    // Hands the frame to every child.
    virtual void Emit(const VehicleEffectFrame& frame);

    std::vector<tpk::ut::SmartPtr<VehicleEffectFuncObject>> children;
};

// Produces whenever the running value has grown by the interval since the
// last production (every call for an interval of 0, or of 1 with a value
// that counts steps).
class VehicleEffectInterval : public VehicleEffectFuncObject {
public:
    void Update(VehicleEffectFactory& producer, float value) override;

    float lastValue = 0.0f;
    float accumulator = 0.0f;
    float interval = 0.0f;
};

// Five particles at a time blown outwards along the ground from a point
// around the producer's ground point, into the dirt (0) or smoke (1)
// manager; their size, speed and life grow with the strength (0..1), and a
// strength whose life rounds to no step emits nothing.
class EffectShockWave final : public VehicleEffectInterval {
public:
    static constexpr int32_t kParticles = 5;
    static constexpr float kLifeSteps = 90.0f;

    // [interval, speed factor, size factor]; returns 3.
    int32_t Setup(const tpk::TpoValue* values) override;
    void Emit(const VehicleEffectFrame& frame) override;
    // Both managers as riders of the vehicle: flat cones, white fading out,
    // life 90 steps, five particles every interval x 60 steps.
    bool CreateManagers(xgs::game::SceneObject& vehicle);

    std::array<VehicleEffectManager*, 2> managers{nullptr, nullptr};
    int32_t selected = 0;
    float strength = 0.0f;
    float sizeFactor = 1.0f;
    float speedFactor = 1.0f;
};
