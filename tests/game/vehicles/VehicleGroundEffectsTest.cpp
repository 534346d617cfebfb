// The vehicles' ground effects on the kit-made car (CarFiles.h): the wheel
// entries of both list forms, the wheel emission's interval, ground choice
// and skips, the particle managers riding the car, and the shock wave's
// strength and interval.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "game/vehicles/VehicleCarBasic.h"
#include "game/vehicles/VehicleEffectManager.h"
#include "game/vehicles/WheelEffectManager.h"
#include "platform/physics/Shape.h"
#include "tests/game/soldiers/SoldierRig.h"
#include "tests/game/vehicles/CarFiles.h"
#include "tests/support/TestSupport.h"

namespace vehicle_ground_effects_test {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using datakit::TpoNode;
using tpk::mt::Vector;

// A parameter value held in its own document.
class Value {
public:
    // The node is serialised into m_bytes and read back through the document, so a test reads its
    // parameters from written bytes. The buffer is a member declared before m_document, so it
    // outlives the document that was attached to it.
    explicit Value(TpoNode node) {
        datakit::TpoWriter writer;
        writer.Add(u"v", std::move(node));
        m_bytes = writer.Write(datakit::Endian::Little);
        m_ok = m_document.Attach(m_bytes.data(), m_bytes.size());
    }
    // Null when the bytes did not attach. The pointer comes from this object's own document, so
    // each test keeps its Value in a named local for as long as the pointer is in use.
    const tpk::TpoValue* Get() const { return m_ok ? m_document.FindValue(u"v") : nullptr; }

private:
    std::vector<uint8_t> m_bytes;
    tpk::TpoDocument m_document;
    bool m_ok = false;
};

// Counts what it is asked to produce.
class CountingProducer final : public VehicleEffectFactory {
public:
    // The effect object is left alone, so a test of the pacing counts calls without emitting a
    // particle.
    void Produce(VehicleEffectFuncObject&, float) override { ++produced; }
    int produced = 0;
};

// Keeps every frame it is handed.
class RecordingFactory final : public WheelEffectManager::EffectFactoryInterface {
public:
    void Setup(const tpk::TpoValue*, const tpk::TpoValue*, const std::vector<int32_t>&) override {}
    // The frame is copied, but the manager and normal inside it are pointers. They still point at
    // the car's managers and at the caller's wheel data, which have to be alive when the test
    // compares them.
    void Emit(const WheelEffectManager::WheelFrame& frame, const HavokCarBase&) override { frames.push_back(frame); }
    std::vector<WheelEffectManager::WheelFrame> frames;
};

TEST(WheelEffectEntries, TrackModeTakesPairsFromEachEndOfTheWheelList) {
    const std::vector<int32_t> six = {10, 11, 12, 13, 14, 15};
    struct Case {
        const char* name;
        int32_t pairs;
        std::vector<int32_t> wheels;
    };
    // One pair takes the first two of the six wheels and the last two: 0, 1, 4, 5. The second pair
    // moves inward from both ends and meets in the middle, so 2, 3 comes out twice and the
    // duplicates are kept. The numbers are places in the list, not the node values 10 to 15.
    const Case kCases[] = {{"one pair", 1, {0, 1, 4, 5}}, {"two pairs", 2, {0, 1, 4, 5, 2, 3, 2, 3}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A bare integer in the list selects the track form; the named form holds an array for
        // each wheel. The track form looks up no names, so the node list may be null.
        const Value list(TpoNode::Array({TpoNode::Int(c.pairs)}));
        const std::vector<WheelEffectManager::Entry> entries = WheelEffectManager::BuildEntries(list.Get(), six, nullptr);
        ASSERT_EQ(entries.size(), c.wheels.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].wheel, c.wheels[i]);
            EXPECT_EQ(entries[i].side, i % 2 == 0 ? 1 : 0) << "sides 1, 0, 1, 0";
        }
    }
    // The capture has to exist before BuildEntries runs, or the message about the pair count would
    // be missed.
    testsupport::TraceCapture trace;
    // At four entries a pair, 100 pairs would ask for 400 entries from six wheels. The list is cut
    // at kMaxEntries instead, and the requested number is reported.
    const Value many(TpoNode::Array({TpoNode::Int(100)}));
    const std::vector<WheelEffectManager::Entry> bounded = WheelEffectManager::BuildEntries(many.Get(), six, nullptr);
    EXPECT_EQ(bounded.size(), static_cast<size_t>(WheelEffectManager::kMaxEntries));
    EXPECT_TRUE(trace.Contains("100 track pairs"));
    for (const WheelEffectManager::Entry& entry : bounded) EXPECT_LT(entry.wheel, 6) << "no wheel past the list";
}

class VehicleGroundEffectsTest : public soldierrig::SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        // A fatal assertion in the base SetUp ends that function alone, so the failure is asked
        // for here before m_system and m_manager are used.
        if (HasFatalFailure()) return;
        // The system can make a VehicleCarBasic from the class name in a parameter file once this
        // factory is registered, so it comes before any MakeCar.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleCarBasic>>(u"VehicleCarBasic"));
        Write("CAR.RAB", carfiles::ModelArchive(u"Car.mdb"));
        Write("CAR.HKT", carfiles::Ragdoll());
        m_manager->RequestLoad(u"app:/car.rab", 4, 0);
        m_manager->Flush();
    }
    // Each call writes CAR.TPO anew from the given keys and then creates the car from it. The
    // result is null when creation fails or yields another class, which is why the tests assert on
    // it before going on.
    VehicleCarBasic* MakeCar(const carfiles::Keys& keys) {
        Write("CAR.TPO", carfiles::Write(keys));
        mt::Matrix world = mt::kIdentityMatrix;
        VehicleCarBasic::InitParam param;
        return dynamic_cast<VehicleCarBasic*>(m_system->CreateSceneObjectFromParameters(&world, u"app:/car.tpo", param));
    }
    carfiles::Keys Keys() { return carfiles::Parameters(u"VehicleCarBasic", u"app:/car.rab", u"app:/car.hkt"); }
    // A fixed body whose shape answers the material code.
    ph::Ref<ph::RigidBody> Ground(uint32_t code) {
        ph::Ref<ph::Shape> box = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
        // The wheel emission picks its manager by this code, so a test chooses the ground with a
        // single number.
        box->SetUserData(code);
        ph::RigidBodyInfo info;
        // The info takes a plain pointer, so box has to hold the shape until Create has returned.
        info.m_shape = box.Get();
        info.m_motionType = ph::MotionType::Fixed;
        return ph::RigidBody::Create(info);
    }
};

TEST_F(VehicleGroundEffectsTest, NamedWheelsFindTheirPlaceInTheWheelListAndRideTheCarWithTwoManagers) {
    VehicleCarBasic* car = MakeCar(Keys());
    ASSERT_NE(car, nullptr);
    // Each element is a node name and a side letter. The unknown name in the second place checks
    // that a failed lookup keeps its entry, with wheel -1, instead of shifting the ones after it.
    const Value named(TpoNode::Array({TpoNode::Array({TpoNode::String(u"Wheel_FL"), TpoNode::String(u"L")}),
                                      TpoNode::Array({TpoNode::String(u"Nope"), TpoNode::String(u"R")}),
                                      TpoNode::Array({TpoNode::String(u"Wheel_RR"), TpoNode::String(u"R")}),
                                      TpoNode::Array({TpoNode::String(u"Wheel_FR"), TpoNode::String(u"X")})}));
    const std::vector<WheelEffectManager::Entry> entries =
        WheelEffectManager::BuildEntries(named.Get(), car->GetWheelNodes(), &car->Model().Nodes());
    ASSERT_EQ(entries.size(), 4u);
    const int32_t wheels[4] = {0, -1, 3, 1};
    const int32_t sides[4] = {0, 1, 1, 0};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].wheel, wheels[i]);
        EXPECT_EQ(entries[i].side, sides[i]) << "anything but R is left";
    }

    // The car's own: four named wheels, a dirt and a smoke manager each,
    // riding the car and stepped by the scene, their own bursts off.
    WheelEffectManager& effects = car->WheelEffects();
    ASSERT_EQ(effects.entries.size(), 4u);
    EXPECT_EQ(effects.interval, 1);
    for (const WheelEffectManager::Entry& entry : effects.entries) {
        for (VehicleEffectManager* manager : entry.managers) {
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(manager->GetCarrier(), car);
            // The low five bits alone are compared: 5 means bits 0 and 2 are set and bits 1, 3 and
            // 4 are clear. Higher bits may hold anything.
            EXPECT_EQ(manager->GetRequestedFlags() & 0x1F, 5);
            EXPECT_FALSE(manager->Emitter().Param().m_emit_continuously);
            EXPECT_FLOAT_EQ(manager->Emitter().Param().m_velocity_damping, 0.9f);
            EXPECT_EQ(manager->Emitter().Param().m_life_max, 45u);
            EXPECT_GE(manager->Emitter().RingCapacity(), 2u);
        }
        // The two slots differ in the w of their start colour, 0.15 against 0.08, so managers
        // stored in the wrong slot would show up here.
        EXPECT_FLOAT_EQ(entry.managers[WheelEffectManager::kDirt]->Emitter().Param().m_color_start_a.w, 0.15f);
        EXPECT_FLOAT_EQ(entry.managers[WheelEffectManager::kSmoke]->Emitter().Param().m_color_start_a.w, 0.08f);
    }
}

TEST_F(VehicleGroundEffectsTest, WheelsThatTouchEmitEveryIntervalIntoTheManagerOfTheirGround) {
    VehicleCarBasic* car = MakeCar(Keys());
    ASSERT_NE(car, nullptr);
    WheelEffectManager& effects = car->WheelEffects();
    RecordingFactory recorder;
    // This is a plain pointer to a local, while the car belongs to the fixture's scene and
    // outlives the test body. It is therefore cleared again at the end.
    effects.factory = &recorder;
    // A fifth entry with null managers: Update has to pass over wheel -1 before it indexes the
    // wheel infos or uses a manager.
    effects.entries.push_back({-1, 0, {nullptr, nullptr}});  // an unknown wheel
    // The contacts below store plain pointers, so this vector keeps the bodies alive for the whole
    // test.
    std::vector<ph::Ref<ph::RigidBody>> grounds = {Ground(3), Ground(0), Ground(5), Ground(6)};
    std::vector<xgs::havok::VehicleWheelInfo> wheels(4);
    for (size_t i = 0; i < 4; ++i) {
        wheels[i].contact.hasContact = true;
        wheels[i].contact.contactObject = grounds[i].Get();
        wheels[i].contact.contactNormal = {0.0f, 1.0f, 0.0f, 0.0f};
    }
    // The contact object stays set, so the missing frame shows that hasContact decides and not the
    // pointer.
    wheels[3].contact.hasContact = false;

    struct Case {
        const char* name;
        int32_t interval;
        int32_t steps;
        size_t emissions;
    };
    // Intervals 0 and 1 both emit on every step. Interval 3 emits twice in seven steps, which fits
    // steps 3 and 6; emitting on the first step as well would give three, at 1, 4 and 7.
    const Case kCases[] = {{"interval 0", 0, 4, 4}, {"interval 1", 1, 4, 4}, {"interval 3", 3, 7, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        effects.interval = c.interval;
        // Without the reset, steps counted in the case before would bring the first emission
        // forward.
        effects.stepCounter = 0;
        recorder.frames.clear();
        for (int32_t i = 0; i < c.steps; ++i) effects.Update(wheels, *car);
        // Three touching wheels an emission; the lifted one and wheel -1 none.
        ASSERT_EQ(recorder.frames.size(), 3 * c.emissions);
    }
    // The frames left are those of the last case, interval 3. Within one emission they follow the
    // order of the entries, so frames 0, 1 and 2 belong to entries 0, 1 and 2.
    const WheelEffectManager::Entry& first = effects.entries[0];
    EXPECT_EQ(recorder.frames[0].manager, first.managers[WheelEffectManager::kDirt]) << "code 3 is soil";
    EXPECT_EQ(recorder.frames[0].groundCode, 3u);
    EXPECT_EQ(recorder.frames[1].manager, effects.entries[1].managers[WheelEffectManager::kSmoke]) << "code 0";
    EXPECT_EQ(recorder.frames[2].manager, effects.entries[2].managers[WheelEffectManager::kDirt]) << "code 5";
    // Compared by address: without recorded normals the frame points straight at the contact's own
    // vector.
    EXPECT_EQ(recorder.frames[0].normal, &wheels[0].contact.contactNormal);

    // A tracked vehicle's recorded normals stand in for the contacts'.
    wheels[3].contact.hasContact = true;
    wheels[3].contact.contactObject = grounds[3].Get();
    // One normal for each wheel. Its z of 0.6 tells it from the contact normals set above, whose z
    // is 0.
    const std::vector<Vector> recorded(4, Vector{0.0f, 0.8f, 0.6f, 0.0f});
    recorder.frames.clear();
    effects.interval = 0;
    effects.Update(wheels, *car, &recorded);
    ASSERT_EQ(recorder.frames.size(), 4u);
    EXPECT_EQ(recorder.frames[3].manager, effects.entries[3].managers[WheelEffectManager::kSmoke]) << "code 6";
    EXPECT_FLOAT_EQ(recorder.frames[3].normal->z, 0.6f);
    effects.factory = nullptr;
}

TEST_F(VehicleGroundEffectsTest, TheShockWaveEmitsFiveParticlesByItsStrengthAndItsInterval) {
    VehicleCarBasic* car = MakeCar(Keys());
    ASSERT_NE(car, nullptr);
    EffectShockWave wave;
    // The first value is the interval, followed by the speed factor and the size factor. Setup
    // comes before CreateManagers because the managers' emit interval is derived from it.
    const Value setup(TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(0.4f), TpoNode::Float(2.0f)}));
    EXPECT_EQ(wave.Setup(setup.Get()), 3);
    EXPECT_FLOAT_EQ(wave.speedFactor, 0.4f);
    EXPECT_FLOAT_EQ(wave.sizeFactor, 2.0f);
    ASSERT_TRUE(wave.CreateManagers(*car));
    for (VehicleEffectManager* manager : wave.managers) {
        EXPECT_EQ(manager->GetCarrier(), car);
        EXPECT_FLOAT_EQ(manager->Emitter().Param().m_cone_angle_min, 1.5707964f);
        // The product 59.999996 is cut to a whole number, not rounded, hence 59 and not 60.
        EXPECT_EQ(manager->Emitter().Param().m_emit_interval, 59) << "the interval 1 in steps: 1 x 59.999996";
    }
    EXPECT_EQ(std::u16string(wave.managers[0]->Emitter().Param().m_texture_name),
              u"APP:\\EFFECT\\BASIC.RAB@土砂_01.DDS");
    VehicleEffectFactoryBasic producer;
    producer.groundPoint = {5.0f, 0.0f, 5.0f, 1.0f};

    struct Case {
        const char* name;
        float strength;
        uint64_t particles;
    };
    // Full strength gives a life of 90 steps, as checked below. A strength of 0.011 would give
    // 0.99, less than one whole step, and nothing is emitted. The full case stays last because the
    // checks after the loop read the parameters it leaves behind.
    const Case kCases[] = {{"no strength", 0.0f, 0}, {"just below 1/90", 0.011f, 0}, {"full", 1.0f, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        wave.selected = 1;
        wave.strength = c.strength;
        // Counted before each Emit, so that a case is judged by what it adds and not by earlier
        // emissions.
        const uint64_t before = wave.managers[1]->Emitter().RingCount();
        wave.Emit({&producer.groundPoint, &producer.groundNormal, &producer.referenceDirection});
        EXPECT_EQ(wave.managers[1]->Emitter().RingCount() - before, c.particles);
    }
    EXPECT_EQ(wave.managers[1]->Emitter().Param().m_life_max, 90u);
    // At strength 1 the size and the speed equal the factors given to Setup, 2.0 and 0.4.
    EXPECT_FLOAT_EQ(wave.managers[1]->Emitter().Param().m_size_max, 2.0f);
    EXPECT_FLOAT_EQ(wave.managers[1]->Emitter().Param().m_size_growth, 0.5f);
    EXPECT_FLOAT_EQ(wave.managers[1]->Emitter().Param().m_speed_max, 0.4f);

    // Driven by a running step count: interval 0 or 1 every step, 2 every other.
    struct Pace {
        float interval;
        int expected;
    };
    for (const Pace& pace : {Pace{0.0f, 6}, Pace{1.0f, 6}, Pace{2.0f, 3}}) {
        SCOPED_TRACE(pace.interval);
        wave.interval = pace.interval;
        // Update is given the running count and not a difference, so the last value has to go back
        // to 0 with the accumulator. Otherwise the next case would start at 1 after a remembered
        // 6.
        wave.lastValue = 0.0f;
        wave.accumulator = 0.0f;
        CountingProducer counter;
        // At interval 2 the six steps of 1 add up to three productions.
        for (int step = 1; step <= 6; ++step) wave.Update(counter, static_cast<float>(step));
        EXPECT_EQ(counter.produced, pace.expected);
    }
    // The basic producer hands the wave its three vectors.
    const uint64_t before = wave.managers[1]->Emitter().RingCount();
    wave.interval = 0.0f;
    // The count goes on from 6 to 7. The strength is still 1 and manager 1 is still selected, so
    // the five particles appear in the same ring as before.
    wave.Update(producer, 7.0f);
    EXPECT_EQ(wave.managers[1]->Emitter().RingCount() - before, 5u);
}

}  // namespace vehicle_ground_effects_test
