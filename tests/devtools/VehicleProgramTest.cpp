// A vehicle in the running program, driven as a player drives it: the
// soldier batch's Vuduvi under the keyboard, and a test car class on the
// vehicle base (its parameter file by the data kit, its seat locators in a
// kit-written bundle, on the sample car's model) made with the console row
// `vehicle`. The Vuduvi walks up to its left side, enters with the ride key,
// drives it forward with the move key and gets out at the exit point; then,
// on the loopback pair, the seat note of the next ride seats his copy in
// the car's copy. And the sample batch's car takes him too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ProgramGlRig.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/fs/FileSystem.h"
#include "framework/debug/DebugSystem.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleSampleCar.h"
#include "tests/game/NetLoopback.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace vehicle_program_test {

namespace mt = tpk::mt;
using datakit::TpoNode;
using programgl::LiveOf;

// Drives along its forward axis by its driver's move stick (y -1 forward):
// a tenth of a unit a step at full stick.
class TestCar : public VehicleBase {
public:
    struct InitParam : VehicleBase::InitParam {};
    explicit TestCar(InitParam& param) : VehicleBase(param, RagdollController::kModeKeyframed) {}
    void Update(const xgs::game::UpdateContext& context) override {
        const float push = -seats[0].input.move.y * 0.1f;
        mt::Matrix world = GetWorld();
        for (int k = 0; k < 3; ++k) world.m[3][k] += world.m[2][k] * push;
        SetWorld(world);
        VehicleBase::Update(context);
    }
};

// The car's bundle: the driver enters 1.5 to its left (radius 1.5), sits
// inside and is seen from behind.
std::vector<uint8_t> CarBundle() {
    datakit::TpoWriter block;
    block.Add(u"Type", TpoNode::Int(1));
    block.Add(u"LookTarget", TpoNode::String(u"look"));
    std::vector<datakit::MabLocatorSpec> locators(4);
    std::vector<datakit::MabLocatorExtraSpec> extras(4);
    const struct {
        const char16_t* name;
        float at[3];
    } kPoints[] = {{u"enter", {-1.5f, 0.0f, 0.0f}},
                   {u"ride", {0.0f, 1.0f, 0.0f}},
                   {u"camera", {0.0f, 3.0f, -7.0f}},
                   {u"look", {0.0f, 1.5f, 2.0f}}};
    for (size_t i = 0; i < 4; ++i) {
        locators[i].name = kPoints[i].name;
        locators[i].node = u"Root";
        for (int k = 0; k < 3; ++k) locators[i].translation[k] = kPoints[i].at[k];
    }
    extras[0].radius = 1.5f;
    extras[2].params = block.Write(datakit::Endian::Little);
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators, extras);
}

std::vector<uint8_t> CarParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"TestCar"));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicle.rab"),
                                                                   TpoNode::String(u"SampleVehicle.mdb")}),
                                                   TpoNode::Int(0), TpoNode::Data(CarBundle())}));
    writer.Add(u"vehicle_riding_position",
               TpoNode::Array({TpoNode::Array(
                   {TpoNode::String(u"enter"), TpoNode::String(u"ride"),
                    TpoNode::Array({TpoNode::String(u"camera"), TpoNode::Float(0.2f), TpoNode::Float(0.2f)}),
                    TpoNode::String(u""), TpoNode::Int(1), TpoNode::Int(0)})}));
    return writer.Write(datakit::Endian::Little);
}

class VehicleProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
    void TearDown() override {
        m_online.Leave();
        ProgramGlTest::TearDown();
    }
    // The test car's class and its file in a folder bound over the archives.
    void AddTestCar(xgs::game::System& scene) {
        scene.RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<TestCar>>(u"TestCar"));
        const std::vector<uint8_t> bytes = CarParameters();
        ASSERT_TRUE(m_dir.Write("extra/OBJECT/TESTCAR.TPO", std::string(bytes.begin(), bytes.end())));
        const std::string folder = m_dir.Path() + "/extra";
        ASSERT_TRUE(tpk::fs::FileSystem::GetInstance()->Bind(folder.c_str(), tpk::fs::kBindFolder, 1));
    }
    bool Run(const char16_t* line) { return xgs::debug::System::GetInstance()->ExecuteLine(line); }
    void Press(int32_t action) {
        keys.buttons[action].held = 1;
        keys.buttons[action].pressed = 1;
        Frames(*m_app, 1, 1);
        keys.buttons[action].held = 0;
        keys.buttons[action].pressed = 0;
        Frames(*m_app, 1, 1);
    }
    // The player under the test's keyboard record walks forward until a
    // seat of the vehicle is in reach, and stops; false when it never was.
    bool WalkIntoReach(const VehicleBase& vehicle, SoldierBase& player) {
        keys.device = 0;
        player.playerInput = &keys;
        keys.buttons[kForward].held = 1;
        const bool reached = FramesUntil(
            *m_app, [&] { return vehicle.HasFreeSeatInReach(player); }, 120);
        keys.buttons[kForward].held = 0;
        Frames(*m_app, 10, 1);
        return reached && vehicle.HasFreeSeatInReach(player);
    }

    // Keyboard actions of the Vuduvi: 9 walks forward, 23 rides.
    static constexpr int32_t kForward = 9;
    static constexpr int32_t kRide = 23;
    xgs::ControllerManager::PlayerInput keys;
    netloop::LoopbackLink m_link;
    netloop::OnlineScope m_online;
};

TEST_F(VehicleProgramTest, TheVuduviEntersDrivesAndLeavesATestCarAndHisCopyIsSeatedByTheSeatNote) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);  // the batch ran; the Vuduvi landed
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(player, nullptr);
    AddTestCar(*scene);
    ASSERT_TRUE(Run(u"vehicle TestCar.tpo 3 0 4 0"));
    Frames(*m_app, 1, 1);
    const std::vector<TestCar*> cars = LiveOf<TestCar>(*scene);
    ASSERT_EQ(cars.size(), 1u);
    TestCar* car = cars[0];
    EXPECT_EQ(car->GetTeam(), VehicleBase::kEmptyTeam);

    // Walk forward until the seat's enter point (1.5, 0, 4) is in reach.
    ASSERT_TRUE(WalkIntoReach(*car, *player));
    Press(kRide);
    ASSERT_TRUE(player->IsInState(&HumanBase::Ride));
    EXPECT_EQ(car->seats[0].occupant, player);
    Frames(*m_app, 2, 1);
    EXPECT_EQ(car->GetTeam(), 0) << "the driver's team";

    // Drive: the move key reaches the seat and the car rolls forward with
    // its driver.
    const float startZ = car->GetPosition().z;
    keys.buttons[kForward].held = 1;
    Frames(*m_app, 20, 1);
    EXPECT_EQ(car->seats[0].input.move.y, -1.0f);
    keys.buttons[kForward].held = 0;
    Frames(*m_app, 2, 1);
    EXPECT_GT(car->GetPosition().z, startZ + 1.0f) << "driven forward";
    EXPECT_NEAR(player->GetPosition().z, car->GetPosition().z, 0.15f) << "seated in it";
    EXPECT_NEAR(player->GetPosition().y, car->GetPosition().y + 1.0f, 0.05f);

    // Leave at the exit point, the enter locator beside the car.
    Press(kRide);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
    EXPECT_EQ(car->seats[0].occupant, nullptr);
    EXPECT_EQ(car->leaveSequence, 1);
    EXPECT_NEAR(player->GetPosition().x, car->GetPosition().x - 1.5f, 0.2f);
    EXPECT_NEAR(player->GetPosition().z, car->GetPosition().z, 0.2f);
    Frames(*m_app, 2, 1);
    EXPECT_EQ(car->GetTeam(), VehicleBase::kEmptyTeam);

    // Online: his copy and the car's copy; he takes the seat again while the
    // car has no key yet, the car gets its key, and its seat note seats
    // the copy.
    m_online.Enter(m_link);
    mt::Matrix world = player->GetWorld();
    world.m[3][0] += 30.0f;
    auto* copy = dynamic_cast<SoldierBase*>(CreatePlayerSoldier(0, world));
    ASSERT_NE(copy, nullptr);
    copy->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
    m_link.Pair(player, copy, 7);
    ASSERT_TRUE(Run(u"vehicle TestCar.tpo 40 0 40 0"));
    Frames(*m_app, 1, 1);
    TestCar* carCopy = nullptr;
    for (TestCar* c : LiveOf<TestCar>(*scene))
        if (c != car) carCopy = c;
    ASSERT_NE(carCopy, nullptr);
    Press(kRide);
    ASSERT_TRUE(player->IsInState(&HumanBase::Ride));
    m_link.Pair(car, carCopy, 12);
    ASSERT_TRUE(FramesUntil(
        *m_app, [&] { return !m_link.notes.empty(); }, 6));
    EXPECT_EQ(m_link.DeliverNotes(), 1u);
    EXPECT_EQ(carCopy->seats[0].occupant, copy);
    EXPECT_TRUE(copy->IsInState(&HumanBase::Ride));
    m_online.Leave();
}

// What the vehicles play, passed on to the program's own player: each start
// by its preset's cue.
class RecordingSounds : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t* name, const mt::Vector& at) override {
        if (inner) inner->PlayPresetSe(name, at);
    }
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        return inner && inner->GetSePreset(name, out);
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const mt::Vector& at) override {
        started.emplace_back(preset.cueId, preset.pitch);
        return inner ? inner->Play3D(preset, at) : xgl::anm::SoundPlaybackHandle{};
    }
    xgl::anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const mt::Vector& at) override {
        return inner ? inner->PlaySurroundPresetSe(name, at) : xgl::anm::SoundPlaybackHandle{};
    }
    // How often the row's preset started at its own pitch (presets that
    // share a cue differ in their pitch).
    size_t Starts(SeManager& table, int32_t row) const {
        const audio::SePreset* preset = table.GetPreset(row);
        if (!preset || !preset->HasCue()) return 0;
        return static_cast<size_t>(
            std::count(started.begin(), started.end(), std::make_pair(preset->cueId, preset->pitch)));
    }
    xgl::anm::SoundPresetPlayer* inner = nullptr;
    std::vector<std::pair<int32_t, float>> started;
};

// The sample batch: the sample car ahead of the Vuduvi to his right, its
// driver's door on his way; its sounds heard through the program's player.
class VehicleBatchProgramTest : public VehicleProgramTest {
protected:
    const char* Batch() const override { return "vehicle.bat"; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kSoundPresets; }
    void InstallLayers() override {
        m_sounds.inner = xgl::anm::GetSoundPresetPlayer();
        xgl::anm::SetSoundPresetPlayer(&m_sounds);
    }
    void UninstallLayers() override { xgl::anm::SetSoundPresetPlayer(m_sounds.inner); }
    // The rider's pad: the right stick across and the right trigger.
    void Pad(float turn, float fire) {
        keys.device = 1;
        keys.axes[kRightStickX].value = turn;
        keys.axes[kRightTrigger].value = fire;
    }
    static constexpr int32_t kRightStickX = 2;
    static constexpr int32_t kRightTrigger = 11;
    RecordingSounds m_sounds;
};

TEST_F(VehicleBatchProgramTest, TheSampleCarTakesTheVuduviTurnsItsTurretFiresAndIsWrecked) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* car = programgl::OnlyOne<VehicleSampleCar>(*scene);
    ASSERT_TRUE(player && car);
    ASSERT_EQ(car->SeatCount(), 2);
    EXPECT_TRUE(car->Model().IsCreated());
    EXPECT_EQ(car->maxDurability, 1500.0f);
    EXPECT_EQ(car->GetTeam(), VehicleBase::kEmptyTeam);
    ASSERT_EQ(car->aims.size(), 1u);
    EXPECT_EQ(car->seats[0].weaponAim, &car->aims[0]);
    WeaponBase* cannon = car->WeaponSlots()[0].Live();
    ASSERT_NE(cannon, nullptr) << "the cannon of the mission set-up";
    EXPECT_EQ(car->WeaponSlots()[0].recoil.kind, VehicleShotRecoil::kAim);
    ASSERT_TRUE(WalkIntoReach(*car, *player));
    Press(kRide);
    ASSERT_TRUE(player->IsInState(&HumanBase::Ride));
    EXPECT_EQ(car->seats[0].occupant, player) << "the driver's seat";
    EXPECT_EQ(car->seats[0].rider.cameraKind, 1) << "a chase view from behind";
    Frames(*m_app, 2, 1);
    EXPECT_EQ(car->GetTeam(), 0);
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeEnter), 1u) << "the door";
    const SeManager::Row* idle = car->sounds.GetRow(VehicleSampleCar::kSeEngineIdle);
    EXPECT_TRUE(idle->handles[0] && idle->handles[0]->IsPlaying()) << "the engine idles while manned";

    // The stick turns the turret with its motor; let go, it stops with a
    // knock.
    VehicleWeaponAimAddSe& aim = car->aims[0];
    const tpm::InstanceNode* turret = car->Model().Nodes().FindNode(u"Turret");
    ASSERT_NE(turret, nullptr);
    Pad(1.0f, 0.0f);
    Frames(*m_app, 10, 3);
    EXPECT_GT(std::fabs(aim.yaw.angle), 0.3f);
    EXPECT_NEAR(std::fabs(turret->local.m[0][2]), std::fabs(std::sin(aim.yaw.angle)), 1e-4f) << "the turret node";
    const SeManager::Row* motor = car->sounds.GetRow(VehicleSampleCar::kSeMotor);
    EXPECT_TRUE(motor->handles[0] && motor->handles[0]->IsPlaying()) << "the motor";
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeMotor + 1), 0u);
    Pad(0.0f, 0.0f);
    Frames(*m_app, 10, 3);
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeMotor + 1), 1u) << "one stop sound";

    // The trigger fires the cannon, whose kick throws the barrel up.
    const int32_t rounds = cannon->ammo;
    const float pitch = aim.pitch.angle;
    Pad(0.0f, 1.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return cannon->ammo < rounds; }, 20));
    Pad(0.0f, 0.0f);
    Frames(*m_app, 2, 1);
    EXPECT_GT(aim.pitch.angle, pitch) << "kicked up";
    keys.device = 0;

    // Leave, then wreck it from the console: a burst, flames, a second burst
    // that throws the turret off, and the wreck goes.
    Press(kRide);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
    EXPECT_LT(player->GetPosition().x, car->GetPosition().x - 1.5f) << "out beside its left side";
    Frames(*m_app, 2, 1);
    EXPECT_EQ(car->GetTeam(), VehicleBase::kEmptyTeam);
    const size_t particles = LiveOf<ParticleObject>(*scene).size();
    ASSERT_TRUE(Run(u"vehicle_destroy"));
    EXPECT_TRUE(car->IsWrecked());
    EXPECT_FALSE(idle->handles[0]) << "its sounds stopped";
    Frames(*m_app, 2, 1);
    EXPECT_GE(LiveOf<ParticleObject>(*scene).size(), particles + 2) << "a burst at the hull and the turret";
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeWreckBurst), 1u);
    tpk::ut::WeakPtr<xgs::game::SceneObject> held(car->LockSelf());
    const int32_t turretBody = car->Ragdoll().FindBodyByName(u"Turret");
    ASSERT_GE(turretBody, 0);
    ASSERT_TRUE(FramesUntil(
        *m_app, [&] { return m_sounds.Starts(car->sounds, VehicleSampleCar::kSeWreckSecondBurst) > 0; }, 100, 3));
    EXPECT_GE(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeWreckFlames), 10u) << "the flames";
    Frames(*m_app, 10, 3);
    const mt::Vector thrown =
        xgs::havok::FromPhysics(car->Ragdoll().GetBody(static_cast<size_t>(turretBody)).rigidBody->GetPosition());
    EXPECT_GT(mt::Vec3Length(mt::Vec3Sub(thrown, car->GetPosition())), 2.5f) << "the turret thrown off";
    EXPECT_TRUE(FramesUntil(
        *m_app, [&] { return !held.Lock(); }, 80, 3))
        << "the wreck goes";
}

}  // namespace vehicle_program_test
