// The vehicle kit's cost in a world step: 16 cars on a flat ground, each a
// 1.5 t box chassis on four ray-cast wheels, driving circles (half throttle,
// a third of the steering) for 3600 steps (a minute of play), stepped by
// the world holder with the kits in its pre-step list (cars:1), against the
// same 16 chassis bodies as plain boxes resting on the ground (cars:0).
// Report BM_VehicleWorld/cars:1 / cars:0 (CPU time, median of runs); the
// counter "walks" is 1 when the world still walks its bodies itself:
//   taskset -c 4 bench_vehicles --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/RigidBody.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace {

using namespace xgs::havok;
namespace ph = pal::physics;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kCars = 16;
constexpr int kSteps = 3600;

class BenchStatus final : public VehicleDriverInputStatus {
public:
    std::unique_ptr<VehicleDriverInputStatus> Clone() const override { return std::make_unique<BenchStatus>(*this); }
    VehicleDriverInputOutput wish;
};

class BenchInput final : public VehicleDriverInput {
public:
    void CalcDriverInput(float, const VehicleInstance&, const VehicleDriverInputStatus* status,
                         VehicleDriverInputOutput& out) override {
        out = static_cast<const BenchStatus*>(status)->wish;
    }
};

ph::Ref<ph::RigidBody> Chassis(ph::World& world, float x, float z) {
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({0.9f, 0.3f, 2.0f, 0.0f});
    ph::RigidBodyInfo info;
    info.m_shape = box.Get();
    const float half[3] = {0.9f, 0.3f, 2.0f};
    SetBoxMassProperties(info, half, 1500.0f);
    info.m_position[0] = x;
    info.m_position[1] = 0.9f;
    info.m_position[2] = z;
    info.m_collisionFilterInfo = 6;
    ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
    world.AddEntity(body.Get());
    return body;
}

std::unique_ptr<VehicleInstance> Kit(ph::RigidBody* chassis, xgs::game::PhysicsWorld& holder) {
    auto v = std::make_unique<VehicleInstance>(chassis);
    v->data = std::make_unique<VehicleData>();
    v->data->numWheels = 4;
    v->data->gravity = {0.0f, -14.7f, 0.0f, 0.0f};
    v->data->wheelParams.resize(4);
    v->driverInput = std::make_unique<BenchInput>();
    auto status = std::make_unique<BenchStatus>();
    status->wish.acceleratorPedalInput = 0.5f;
    status->wish.steeringWheelInput = 0.33f;
    v->deviceStatus = std::move(status);
    v->steering = std::make_unique<VehicleSteering>();
    v->steering->doesWheelSteer = {1, 1, 0, 0};
    v->engine = std::make_unique<VehicleEngine>();
    v->engine->maxTorque = 400.0f;
    v->transmission = std::make_unique<VehicleTransmission>();
    v->transmission->gearsRatio = {2.0f, 1.5f, 1.0f, 0.75f};
    v->transmission->primaryTransmissionRatio =
        VehicleTransmission::CalculatePrimaryTransmissionRatio(30.0f, 0.4f, 7500.0f, 0.75f);
    v->transmission->wheelsTorqueRatio = {0.25f, 0.25f, 0.25f, 0.25f};
    v->brake = std::make_unique<VehicleBrake>();
    v->brake->wheelBrakingProperties.assign(4, {3000.0f, 0.9f, true});
    v->suspension = std::make_unique<VehicleSuspension>();
    const float corners[4][2] = {{0.8f, 1.3f}, {-0.8f, 1.3f}, {0.8f, -1.3f}, {-0.8f, -1.3f}};
    for (const auto& c : corners) {
        v->suspension->wheelParams.push_back({{c[0], -0.2f, c[1], 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 0.5f});
        v->suspension->wheelSpringParams.push_back({18.375f, 3.0f, 3.0f});
    }
    v->aerodynamics = std::make_unique<VehicleAerodynamics>();
    v->velocityDamper = std::make_unique<VehicleVelocityDamper>();
    v->wheelCollide = std::make_unique<VehicleWheelCollide>();
    v->wheelCollide->filterInfo = 19;
    v->tyreMarks = std::make_unique<TyremarksInfo>(4, 2, 1.0f, 80.0f);
    v->Init();
    v->AddToWorld(&holder);
    return v;
}

void BM_VehicleWorld(benchmark::State& state) {
    const bool cars = state.range(0) != 0;
    bool walks = true;
    for (auto _ : state) {
        state.PauseTiming();
        xgs::game::PhysicsWorld holder;
        holder.Create(nullptr);
        ph::World& world = *holder.GetWorld();
        ph::Ref<ph::Shape> ground = ph::CreateBoxShape({400.0f, 1.0f, 400.0f, 0.0f});
        ph::RigidBodyInfo info;
        info.m_shape = ground.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_position[1] = -1.0f;
        info.m_collisionFilterInfo = 15;
        ph::Ref<ph::RigidBody> floor = ph::RigidBody::Create(info);
        world.AddEntity(floor.Get());
        std::vector<ph::Ref<ph::RigidBody>> bodies;
        std::vector<std::unique_ptr<VehicleInstance>> kits;
        for (int i = 0; i < kCars; ++i) {
            bodies.push_back(Chassis(world, static_cast<float>(i % 4) * 40.0f - 60.0f,
                                     static_cast<float>(i / 4) * 40.0f - 60.0f));
            // Without its kit the chassis rests on its box, awake as a car.
            if (cars) kits.push_back(Kit(bodies.back().Get(), holder));
            else bodies.back()->SetNeverSleeps(true);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) holder.StepWorld(kDt);
        state.PauseTiming();
        walks = walks && world.WalksBodiesItself();
        kits.clear();
        holder.EmptyWorld();
        state.ResumeTiming();
    }
    state.counters["walks"] = walks ? 1.0 : 0.0;
}
BENCHMARK(BM_VehicleWorld)->ArgName("cars")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
