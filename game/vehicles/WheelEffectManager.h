#pragma once
// Dust and smoke thrown up behind a ground vehicle's wheels or tracks: per
// wheel entry two particle managers (VehicleEffectManager.h) riding the
// vehicle, dirt and smoke; every interval steps each entry whose wheel
// touches the ground hands the vehicle's factory the manager its ground asks
// for (soils, material codes 3 to 5, throw dirt; everything else smoke) with
// the wheel's contact and ground normal, and the factory emits.
//
// The wheel list of the effect's parameter value is either an integer n
// (tracks: n pairs of wheels counted from each end of the vehicle's wheel
// list) or pairs [wheel node name, "L" or "R"].
//
// Threads: main thread, in the vehicle's passes. Ownership: the vehicle
// owns the manager and its factory; the particle managers ride the vehicle.
// Units: steps of 1/60 s, world units.
#include <array>
#include <cstdint>
#include <vector>

#include "animation_physics/physics/VehicleInstance.h"
#include "game/vehicles/VehicleEffectManager.h"

namespace tpk {
struct TpoValue;
}
namespace tpm {
class ModelGpuData;
}
class HavokCarBase;

class WheelEffectManager {
public:
    static constexpr int32_t kDirt = 0;
    static constexpr int32_t kSmoke = 1;
    // The most wheel entries one vehicle makes (two managers each).
    static constexpr int32_t kMaxEntries = 32;

    struct Entry {
        int32_t wheel = -1;  // index into the vehicle's wheel list; -1 none
        int32_t side = 0;    // 1 right, 0 left
        std::array<VehicleEffectManager*, 2> managers{nullptr, nullptr};
    };

    // What the factory gets for one wheel.
    struct WheelFrame {
        VehicleEffectManager* manager = nullptr;
        const xgs::havok::VehicleWheelCollisionOutput* contact = nullptr;
        const tpk::mt::Vector* normal = nullptr;
        const Entry* entry = nullptr;
        uint32_t groundCode = 0;
    };

    // The vehicle's producer of wheel particles.
    class EffectFactoryInterface {
    public:
        virtual ~EffectFactoryInterface() = default;
        // The factory's values, the whole wheel-effect value, the wheel list.
        virtual void Setup(const tpk::TpoValue* values, const tpk::TpoValue* node,
                           const std::vector<int32_t>& wheelNodes) = 0;
        virtual void Emit(const WheelFrame& frame, const HavokCarBase& vehicle) = 0;

        int32_t countPerEmission = 1;
        int32_t lifetimeBase = 60;
        float lifetimeFactor = 1.0f;
    };

    // Keeps the factory (and sets it up with element 2), takes the interval
    // from element 0 and the entries from element 1, and makes the entries'
    // managers riding the vehicle. `nodes` (may be null) resolves names.
    void Setup(EffectFactoryInterface* factory, const tpk::TpoValue* value, const std::vector<int32_t>& wheelNodes,
               tpm::ModelGpuData* nodes, xgs::game::SceneObject& vehicle);
    // The entries alone (no managers), from element 1 of the value.
    static std::vector<Entry> BuildEntries(const tpk::TpoValue* wheelList, const std::vector<int32_t>& wheelNodes,
                                           tpm::ModelGpuData* nodes);
    // One step. `recordedNormals` (a tracked vehicle's) replaces each
    // wheel's contact normal when given.
    void Update(const std::vector<xgs::havok::VehicleWheelInfo>& wheels, const HavokCarBase& vehicle,
                const std::vector<tpk::mt::Vector>* recordedNormals = nullptr);

    std::vector<Entry> entries;
    int32_t interval = 0;
    int32_t stepCounter = 0;
    EffectFactoryInterface* factory = nullptr;
};
