// A vehicle in the running program, driven as a player drives it: the
// soldier batch's Vuduvi under the keyboard, and a test car class on the
// vehicle base (its parameter file by the data kit, its seat locators in a
// kit-written bundle, on the sample car's model) made with the console row
// `vehicle`. The Vuduvi walks up to its left side, enters with the ride key,
// drives it forward with the move key and gets out at the exit point; then,
// on the loopback pair, the seat note of the next ride seats his copy in
// the car's copy. The sample batch's car takes him too and drives on the
// car base under the keyboard and under a pad. And on the vehicle test
// scene a test car on the car base (files by the data kit) under a scripted
// pad goes through its gears, brakes to a stop, climbs the 45 degree ramp
// and throws dust from its wheels. Under the pad the sample car's driver
// turns its turret to its motor's sounds and fires its cannon, whose shot
// kicks the car back; then the console wrecks it. With the soldier HUD the
// seated driver sees the cannon's gauge and its rounds. On the sample map
// of cars.bat the Vuduvi boards the armoured car under the keyboard and
// mouse, drives and steers it (dust from the wheels), skids it on the
// handbrake (heard), turns its turret with the mouse and fires its cannon,
// which throws the car back; and with two players the second soldier, under
// pad 1, mans the bike's gun while the first rides it, its headlight on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ProgramGlRig.h"
#include "FrameProjection.h"
#include "RecordingSounds.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/fs/FileSystem.h"
#include "framework/debug/DebugSystem.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleCarBasic.h"
#include "game/vehicles/VehicleHelicopterVariants.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/vehicles/VehicleSampleCar.h"
#include "game/vehicles/VehicleBike.h"
#include "game/vehicles/VehicleStriker.h"
#include "game/vehicles/VehicleTank.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "platform/pad/Pad.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/vehicles/CarFiles.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/UiStartup.h"
#include "ui/hud/HudPlayer_Vehicle.h"
#include "ui/hud/HudPlayer_Weapon.h"

namespace vehicle_program_test {

namespace mt = tpk::mt;
using datakit::TpoNode;
using programgl::LiveOf;
using programgl::RecordingSounds;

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

std::vector<uint8_t> CarParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"TestCar"));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicle.rab"),
                                               TpoNode::String(u"SampleVehicle.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(carfiles::Bundle())}));
    writer.Add(u"vehicle_riding_position",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"enter"), TpoNode::String(u"ride"),
                                               TpoNode::Array({TpoNode::String(u"camera"), TpoNode::Float(0.2f),
                                                               TpoNode::Float(0.2f)}),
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
    // Pad 0 (with the pad layer): the left stick (y 1 pushed up) and buttons.
    void Pad(float x, float y, uint16_t buttons = 0) {
        pal::pad::State state{};
        state.thumbLX = static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
        state.thumbLY = static_cast<int16_t>(std::lround(std::clamp(y, -1.0f, 1.0f) * 32767.0f));
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
    // The player walks on pad 0's stick pushed up until a seat of the
    // vehicle is in reach, and stops; false when it never was.
    bool PadIntoReach(const VehicleBase& vehicle, SoldierBase& player) {
        Pad(0.0f, 1.0f);
        const bool reached = FramesUntil(*m_app, [&] { return vehicle.HasFreeSeatInReach(player); }, 120);
        Pad(0.0f, 0.0f);
        Frames(*m_app, 10, 1);
        return reached && vehicle.HasFreeSeatInReach(player);
    }
    // A press of the pad's ride button, B.
    void PressRide() {
        Pad(0.0f, 0.0f, pal::pad::kB);
        Frames(*m_app, 1, 1);
        Pad(0.0f, 0.0f);
        Frames(*m_app, 1, 1);
    }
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
        const bool reached = FramesUntil(*m_app, [&] { return vehicle.HasFreeSeatInReach(player); }, 120);
        keys.buttons[kForward].held = 0;
        Frames(*m_app, 10, 1);
        return reached && vehicle.HasFreeSeatInReach(player);
    }

    // Keyboard actions of the Vuduvi: 9 walks forward, 10 back, 12 right,
    // 23 rides.
    static constexpr int32_t kForward = 9;
    static constexpr int32_t kBack = 10;
    static constexpr int32_t kRight = 12;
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
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return !m_link.notes.empty(); }, 6));
    EXPECT_EQ(m_link.DeliverNotes(), 1u);
    EXPECT_EQ(carCopy->seats[0].occupant, copy);
    EXPECT_TRUE(copy->IsInState(&HumanBase::Ride));
    m_online.Leave();
}

// The sample batch: the sample car ahead of the Vuduvi to his right, its
// driver's door on his way.
class VehicleBatchProgramTest : public VehicleProgramTest {
protected:
    const char* Batch() const override { return "vehicle.bat"; }
};

TEST_F(VehicleBatchProgramTest, TheSampleCarTakesTheVuduviAndDrivesUnderTheKeyboard) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    VehicleCarBasic* car = programgl::OnlyOne<VehicleCarBasic>(*scene);
    ASSERT_TRUE(player && car);
    ASSERT_EQ(car->SeatCount(), 2);
    EXPECT_TRUE(car->Model().IsCreated());
    EXPECT_EQ(car->maxDurability, 1500.0f);
    EXPECT_EQ(car->GetTeam(), VehicleBase::kEmptyTeam);
    ASSERT_NE(car->GetVehicleKit(), nullptr) << "on the car base";
    ASSERT_TRUE(WalkIntoReach(*car, *player));
    Press(kRide);
    ASSERT_TRUE(player->IsInState(&HumanBase::Ride));
    EXPECT_EQ(car->seats[0].occupant, player) << "the driver's seat";
    EXPECT_EQ(car->seats[0].rider.cameraKind, 1) << "a chase view from behind";
    Frames(*m_app, 2, 1);
    EXPECT_EQ(car->GetTeam(), 0);

    // W drives it ahead, D turns it to the right (the car's -x).
    const mt::Vector start = car->GetPosition();
    keys.buttons[kForward].held = 1;
    Frames(*m_app, 40, 3);
    EXPECT_GT(car->GetPosition().z, start.z + 5.0f) << "driven forward";
    EXPECT_GT(car->GetForwardSpeed(), 3.0f);
    keys.buttons[kRight].held = 1;
    Frames(*m_app, 20, 3);
    keys.buttons[kRight].held = 0;
    keys.buttons[kForward].held = 0;
    EXPECT_LT(car->GetWorld().GetRow(2).x, -0.1f) << "its heading turned right";
    EXPECT_NEAR(player->GetPosition().x, car->seats[0].world.m[3][0], 0.2f) << "he rides along";
    EXPECT_NEAR(player->GetPosition().z, car->seats[0].world.m[3][2], 0.2f);
    // S brakes it to a stop.
    keys.buttons[kBack].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return car->GetForwardSpeed() < 0.5f; }, 120, 3));
    keys.buttons[kBack].held = 0;
    Frames(*m_app, 2, 1);
    Press(kRide);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
}

// The same car under a pad: B takes the seat, the left stick drives.
class VehicleBatchPadProgramTest : public VehicleBatchProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad; }
};

TEST_F(VehicleBatchPadProgramTest, ThePadsRideButtonSeatsHimAndItsStickDrivesTheCar) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Pad(0.0f, 0.0f);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    VehicleCarBasic* car = programgl::OnlyOne<VehicleCarBasic>(*scene);
    ASSERT_TRUE(player && car);
    ASSERT_TRUE(PadIntoReach(*car, *player));
    PressRide();
    ASSERT_TRUE(player->IsInState(&HumanBase::Ride));
    ASSERT_EQ(car->seats[0].occupant, player);
    const float startZ = car->GetPosition().z;
    Pad(0.0f, 1.0f);
    Frames(*m_app, 40, 3);
    EXPECT_EQ(car->seats[0].input.move.y, -1.0f) << "the stick pushed up is ahead";
    EXPECT_GT(car->GetPosition().z, startZ + 5.0f) << "driven forward";
    Pad(0.0f, 0.0f);
    Frames(*m_app, 2, 1);
}

// The sample car with the soldier HUD: seated, the weapon gauge stacks one
// plate for the car's cannon with its name and rounds (the count follows
// the trigger) while the rifle's panel stays away; out again, the stack goes
// at the next step and the rifle's panel shows without a slide.
class VehicleHudProgramTest : public VehicleBatchPadProgramTest {
protected:
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    template <typename W>
    static W* WidgetOf(xgs::game::SceneCamera& camera) {
        for (const auto& handle : camera.HudList())
            if (auto* w = dynamic_cast<W*>(handle.Get())) return w;
        return nullptr;
    }
};

TEST_F(VehicleHudProgramTest, SeatedTheCannonsGaugeShowsItsRoundsAndTheRiflesPanelStaysAway) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Pad(0.0f, 0.0f);
    Frames(*m_app, 12, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* car = programgl::OnlyOne<VehicleSampleCar>(*scene);
    ASSERT_TRUE(player && car);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    HudPlayer_Vehicle* gauge = WidgetOf<HudPlayer_Vehicle>(*camera);
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(gauge->GetModel().IsLoaded()) << "the sample's plate file";
    EXPECT_FALSE(gauge->IsRiding());
    EXPECT_EQ(gauge->GetDrawnPlates(), 0u);
    const int32_t current = player->GetWeaponSets()[0].currentIndex;
    ASSERT_GE(current, 0);
    HudPlayer_Weapon* panel = nullptr;
    for (const auto& handle : camera->HudList())
        if (auto* w = dynamic_cast<HudPlayer_Weapon*>(handle.Get()); w && w->IsCurrent()) panel = w;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->WasDrawn());

    ASSERT_TRUE(PadIntoReach(*car, *player));
    PressRide();
    ASSERT_EQ(car->seats[0].occupant, player);
    Frames(*m_app, 2, 1);
    EXPECT_TRUE(gauge->IsRiding());
    ASSERT_EQ(gauge->GetList(), (std::vector<int32_t>{0})) << "the driver's seat works the cannon";
    ASSERT_EQ(gauge->GetShown().size(), 1u);
    EXPECT_EQ(gauge->GetShown()[0].name, u"Cannon") << "the cannon's own name, not its key";
    WeaponBase* cannon = car->WeaponSlots()[0].Live();
    ASSERT_NE(cannon, nullptr);
    const uint32_t rounds = static_cast<uint32_t>(cannon->ammo);
    EXPECT_EQ(gauge->GetShown()[0].ammo, rounds);
    EXPECT_EQ(gauge->GetDrawnPlates(), 1u);
    EXPECT_FALSE(panel->WasDrawn()) << "no weapon panel while riding";

    pal::pad::State fire{};
    fire.rightTrigger = 255;
    m_pads.Set(0, fire);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return gauge->GetShown()[0].ammo < rounds; }, 30)) << "the count follows";
    Pad(0.0f, 0.0f);
    Frames(*m_app, 2, 1);

    PressRide();
    ASSERT_FALSE(player->IsInState(&HumanBase::Ride));
    Frames(*m_app, 1, 1);
    EXPECT_FALSE(gauge->IsRiding());
    EXPECT_TRUE(gauge->GetList().empty());
    EXPECT_EQ(gauge->GetDrawnPlates(), 0u);
    EXPECT_TRUE(panel->WasDrawn()) << "the rifle's panel again";
    EXPECT_TRUE(panel->GetSlide().IsIdle()) << "without a slide";
}

// The sample car under a pad with its sounds heard: the driver's right
// stick turns the turret, the right trigger fires the cannon.
class VehicleSampleCarProgramTest : public VehicleBatchProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    void InstallLayers() override {
        m_sounds.inner = xgl::anm::GetSoundPresetPlayer();
        xgl::anm::SetSoundPresetPlayer(&m_sounds);
    }
    void UninstallLayers() override { xgl::anm::SetSoundPresetPlayer(m_sounds.inner); }
    // Pad 0's right stick across and its right trigger.
    void Aim(float turn, float fire) {
        pal::pad::State state{};
        state.thumbRX = static_cast<int16_t>(std::lround(std::clamp(turn, -1.0f, 1.0f) * 32767.0f));
        state.rightTrigger = static_cast<uint8_t>(std::lround(std::clamp(fire, 0.0f, 1.0f) * 255.0f));
        m_pads.Set(0, state);
    }
    RecordingSounds m_sounds;
};

TEST_F(VehicleSampleCarProgramTest, ItsDriverTurnsTheTurretAndFiresTheCannonAndTheWreckBurstsBurnsAndGoes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Pad(0.0f, 0.0f);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* car = programgl::OnlyOne<VehicleSampleCar>(*scene);
    ASSERT_TRUE(player && car);
    ASSERT_NE(car->GetVehicleKit(), nullptr) << "on the car base";
    ASSERT_EQ(car->aims.size(), 1u);
    EXPECT_EQ(car->seats[0].weaponAim, &car->aims[0]);
    WeaponBase* cannon = car->WeaponSlots()[0].Live();
    ASSERT_NE(cannon, nullptr) << "the cannon of the mission set-up";
    EXPECT_EQ(car->WeaponSlots()[0].recoil.kind, VehicleShotRecoil::kBody);
    ASSERT_TRUE(PadIntoReach(*car, *player));
    PressRide();
    ASSERT_EQ(car->seats[0].occupant, player);
    Frames(*m_app, 2, 1);
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeEnter), 1u) << "the door";
    const SeManager::Row* idle = car->sounds.GetRow(VehicleSampleCar::kSeEngineIdle);
    EXPECT_TRUE(idle->handles[0] && idle->handles[0]->IsPlaying()) << "the engine idles while manned";
    const SeManager::Row* drive = car->sounds.GetRow(VehicleSampleCar::kSeEngineDrive);
    EXPECT_FALSE(drive->handles[0]) << "standing";
    Pad(0.0f, 1.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return car->GetForwardSpeed() > 3.0f; }, 60, 3));
    EXPECT_TRUE(drive->handles[0] && drive->handles[0]->IsPlaying()) << "the engine works under way";
    Pad(0.0f, -1.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return car->GetForwardSpeed() < 0.3f; }, 120, 3));
    Pad(0.0f, 0.0f);
    Frames(*m_app, 4, 3);
    EXPECT_FALSE(drive->handles[0]) << "stopped again";

    // The stick turns the turret with its motor; let go, it stops with a
    // knock.
    VehicleWeaponAimAddSe& aim = car->aims[0];
    const tpm::InstanceNode* turret = car->Model().Nodes().FindNode(u"Turret");
    ASSERT_NE(turret, nullptr);
    Aim(1.0f, 0.0f);
    Frames(*m_app, 10, 3);
    EXPECT_GT(std::fabs(aim.yaw.angle), 0.3f);
    EXPECT_NEAR(std::fabs(turret->local.m[0][2]), std::fabs(std::sin(aim.yaw.angle)), 1e-4f) << "the turret node";
    const SeManager::Row* motor = car->sounds.GetRow(VehicleSampleCar::kSeMotor);
    EXPECT_TRUE(motor->handles[0] && motor->handles[0]->IsPlaying()) << "the motor";
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeMotor + 1), 0u);
    Aim(0.0f, 0.0f);
    Frames(*m_app, 10, 3);
    EXPECT_EQ(m_sounds.Starts(car->sounds, VehicleSampleCar::kSeMotor + 1), 1u) << "one stop sound";

    // The trigger fires the cannon; the shot kicks the car back along the
    // barrel.
    const int32_t rounds = cannon->ammo;
    const tpm::InstanceNode* barrel = car->Model().Nodes().FindNode(u"Barrel");
    ASSERT_NE(barrel, nullptr);
    const mt::Vector ahead = barrel->world.GetRow(2);
    // The car's speed along the barrel, least over the steps up to the shot
    // and the two after it (the car takes the shot in its next pass).
    float kick = 0.0f;
    auto track = [&] {
        const pal::physics::Vector4 v = car->GetChassisBody()->GetLinearVelocity();
        kick = std::min(kick, v.x * ahead.x + v.y * ahead.y + v.z * ahead.z);
    };
    Aim(0.0f, 1.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        track();
        return cannon->ammo < rounds;
    }, 20));
    Aim(0.0f, 0.0f);
    for (int i = 0; i < 2; ++i) {
        Frames(*m_app, 1, 1);
        track();
    }
    EXPECT_LT(kick, -0.5f) << "kicked back along the barrel";

    // Out, then wrecked from the console: a burst, flames, a second burst
    // that throws the turret off, and the wreck goes.
    PressRide();
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
    Frames(*m_app, 2, 1);
    const size_t particles = LiveOf<ParticleObject>(*scene).size();
    ASSERT_TRUE(Run(u"vehicle_destroy"));
    EXPECT_TRUE(car->IsWrecked());
    EXPECT_FALSE(idle->handles[0]) << "its sounds stopped";
    EXPECT_EQ(car->GetVehicleKit(), nullptr) << "the kit let go";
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
    EXPECT_NEAR(turret->world.m[3][1], thrown.y, 1.0f) << "the turret node rides on its body";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return !held.Lock(); }, 80, 3)) << "the wreck goes";
}

// The vehicle test scene's ramps with a test car on the car base, its files
// by the data kit, driven by a scripted pad.
class VehicleRampProgramTest : public VehicleProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void AddRampCar() {
        carfiles::Keys keys = carfiles::Parameters(u"VehicleCarBasic", u"app:/object/SampleVehicle.rab",
                                                   u"app:/object/testcar.hkt", u"SampleVehicle.mdb");
        const std::vector<uint8_t> bytes = carfiles::Write(keys, datakit::Endian::Big);
        ASSERT_TRUE(m_dir.Write("extra/OBJECT/TESTCAR.TPO", std::string(bytes.begin(), bytes.end())));
        const std::vector<uint8_t> ragdoll = carfiles::Ragdoll();
        ASSERT_TRUE(m_dir.Write("extra/OBJECT/TESTCAR.HKT", std::string(ragdoll.begin(), ragdoll.end())));
        const std::string folder = m_dir.Path() + "/extra";
        ASSERT_TRUE(tpk::fs::FileSystem::GetInstance()->Bind(folder.c_str(), tpk::fs::kBindFolder, 1));
    }
    // The stick across that keeps the car on the line x = 360, heading +z.
    static float Keep(const VehicleCarBasic& car) {
        const float off = car.GetPosition().x - 360.0f;
        return std::clamp(0.3f * off + 2.0f * car.GetWorld().GetRow(2).x, -1.0f, 1.0f);
    }
    // Dust particles alive in the car's wheel managers.
    static uint64_t Dust(VehicleCarBasic& car) {
        uint64_t n = 0;
        for (const WheelEffectManager::Entry& entry : car.WheelEffects().entries)
            for (VehicleEffectManager* manager : entry.managers) n += manager ? manager->Emitter().RingCount() : 0;
        return n;
    }
};

TEST_F(VehicleRampProgramTest, ATestCarGoesThroughItsGearsBrakesToAStopClimbsTheRampAndThrowsDust) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Pad(0.0f, 0.0f);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(player, nullptr);
    AddRampCar();
    // 90 units before the 45 degree ramp's foot (z 188.6), facing it.
    ASSERT_TRUE(Run(u"vehicle TestCar.tpo 360 0 100 0"));
    Frames(*m_app, 1, 1);
    VehicleCarBasic* car = nullptr;
    for (VehicleCarBasic* c : LiveOf<VehicleCarBasic>(*scene)) car = c;
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetVehicleKit(), nullptr);
    // He is set down just behind its door and walks up to it.
    mt::Matrix place = player->GetWorld();
    place.SetRow(3, {358.5f, 0.0f, 96.0f, 1.0f});
    player->SetWorld(place);
    player->walk.body.GetRigidBody()->SetPosition({358.5f, 0.0f, 96.0f, 1.0f});
    ASSERT_TRUE(PadIntoReach(*car, *player));
    PressRide();
    ASSERT_EQ(car->seats[0].occupant, player);
    const xgs::havok::VehicleInstance& kit = *car->GetVehicleKit();

    // Full ahead: up through the gears, dust from the wheels on the grid.
    int8_t highest = 0;
    uint64_t dust = 0;
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        highest = std::max(highest, kit.transmissionState.currentGear);
        dust = std::max(dust, Dust(*car));
        Pad(Keep(*car), 1.0f);
        return highest >= 3;
    }, 150, 3)) << "gear " << static_cast<int>(highest) << " at speed " << car->GetForwardSpeed();
    EXPECT_GT(car->GetForwardSpeed(), 19.0f);
    EXPECT_GT(dust, 0u) << "dust thrown up behind the wheels";

    // Stick back: the brakes stop it.
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        Pad(0.0f, -1.0f);
        return std::fabs(car->GetForwardSpeed()) < 0.3f;
    }, 150, 3));
    Pad(0.0f, 0.0f);
    Frames(*m_app, 4, 3);
    EXPECT_LT(car->GetPosition().z, 175.0f) << "stopped short of the ramp";
    EXPECT_NEAR(car->GetForwardSpeed(), 0.0f, 0.5f);

    // Full ahead again, up the ramp (its top 29 above the grid at z 217).
    float highestY = 0.0f;
    FramesUntil(*m_app, [&] {
        Pad(Keep(*car), 1.0f);
        highestY = std::max(highestY, car->GetPosition().y);
        return car->GetPosition().z > 215.0f;
    }, 200, 3);
    Pad(0.0f, 0.0f);
    EXPECT_GT(highestY, 25.0f) << "up the 45 degree ramp";
    EXPECT_NEAR(car->GetPosition().x, 360.0f, 20.0f) << "on the ramp, not off its side";
}

// The sample tank of tank.bat under the keyboard: the Vuduvi boards it with
// the ride key, W drives it ahead on both tracks, D turns it on the spot
// (one track forward, the other back), let go it holds and stops.
class TankProgramTest : public VehicleProgramTest {
protected:
    const char* Batch() const override { return "tank.bat"; }
};

TEST_F(TankProgramTest, TheVuduviBoardsTheTankDrivesItOnItsTracksAndTurnsItOnTheSpot) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* tank = programgl::OnlyOne<VehicleTank>(*scene);
    ASSERT_TRUE(player && tank);
    ASSERT_TRUE(tank->IsBuilt()) << "on the car base, tracked";
    ASSERT_EQ(tank->GetVehicleKit()->GetNumWheels(), 8);
    ASSERT_EQ(tank->aims.size(), 1u);
    EXPECT_EQ(tank->GetSpinNodes().size(), 2u) << "the sprockets";
    ASSERT_TRUE(tank->WeaponSlots()[0].Live() && tank->WeaponSlots()[1].Live()) << "cannon and machine gun";
    ASSERT_TRUE(WalkIntoReach(*tank, *player));
    Press(kRide);
    ASSERT_EQ(tank->seats[0].occupant, player);
    EXPECT_TRUE(tank->IsEngineOn());
    Frames(*m_app, 4, 1);
    EXPECT_GT(tank->GetContact(0), 0.9f) << "its left wheels on the ground";
    EXPECT_GT(tank->GetContact(1), 0.9f);

    const mt::Vector start = tank->GetPosition();
    const float phase = tank->GetTrackPhase(0);
    keys.buttons[kForward].held = 1;
    Frames(*m_app, 60, 3);
    EXPECT_GT(tank->GetPosition().z, start.z + 4.0f) << "driven ahead";
    EXPECT_NEAR(tank->GetPosition().x, start.x, 0.5f) << "straight";
    EXPECT_GT(tank->GetTrackSpeed(0), 0.5f);
    EXPECT_GT(tank->GetTrackSpeed(1), 0.5f);
    EXPECT_NE(tank->GetTrackPhase(0), phase) << "the tracks scroll";
    EXPECT_NEAR(player->GetPosition().z, tank->seats[0].world.m[3][2], 0.2f) << "he rides along";
    keys.buttons[kForward].held = 0;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return tank->GetLastDrive().stopped; }, 200, 3)) << "let go, it stops";

    const mt::Vector here = tank->GetPosition();
    keys.buttons[kRight].held = 1;
    Frames(*m_app, 40, 3);
    EXPECT_GT(tank->GetTrackSpeed(0), 0.0f) << "the left track ahead";
    EXPECT_LT(tank->GetTrackSpeed(1), 0.0f) << "the right track back";
    keys.buttons[kRight].held = 0;
    Frames(*m_app, 2, 1);
    EXPECT_LT(tank->GetWorld().GetRow(2).x, -0.3f) << "its heading turned right";
    EXPECT_LT(mt::Vec3Length(mt::Vec3Sub(tank->GetPosition(), here)), 1.0f) << "on the spot";
    Press(kRide);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
    EXPECT_FALSE(tank->IsEngineOn());
}

// The rescue vehicle of rescue.bat under the keyboard: the Vuduvi boards
// it with the ride key and drives it with W; its siren rises and its light
// turns and pulses; a wounded soldier seated behind him is healed from its
// supply, which its count shows, and the driver hears of each heal.
class RescueProgramTest : public VehicleProgramTest {
protected:
    const char* Batch() const override { return "rescue.bat"; }
};

TEST_F(RescueProgramTest, TheVuduviDrivesTheRescueVehicleItsLightTurnsAndItHealsItsPassenger) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* rescue = programgl::OnlyOne<VehicleRescueTank>(*scene);
    ASSERT_TRUE(player && rescue);
    ASSERT_TRUE(rescue->IsBuilt());
    ASSERT_EQ(rescue->SeatCount(), 3) << "the driver and two passengers";
    EXPECT_EQ(rescue->GetSupply().units, 15) << "1500 in heals of 100";
    EXPECT_GE(rescue->GetSignalNode(), 0) << "the light on its roof";
    ASSERT_TRUE(WalkIntoReach(*rescue, *player));
    Press(kRide);
    ASSERT_EQ(rescue->seats[0].occupant, player);

    const mt::Vector start = rescue->GetPosition();
    keys.buttons[kForward].held = 1;
    Frames(*m_app, 60, 3);
    keys.buttons[kForward].held = 0;
    EXPECT_GT(rescue->GetPosition().z, start.z + 3.0f) << "driven ahead";
    EXPECT_EQ(rescue->GetSirenLevel(), 1.0f) << "driven: the siren at once";
    EXPECT_GT(rescue->GetSignalSpeed(), 1.0f) << "the light spins up";
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 40; ++i) {
        Frames(*m_app, 1, 1);
        lowest = std::min(lowest, rescue->GetLightIntensity());
        highest = std::max(highest, rescue->GetLightIntensity());
    }
    EXPECT_GT(highest - lowest, 0.5f) << "the light pulses as it turns";

    // A wounded soldier of his side in the left rear seat.
    mt::Matrix world = rescue->GetWorld();
    world.m[3][0] += 6.0f;
    auto* wounded = dynamic_cast<SoldierBase*>(CreatePlayerSoldier(1, world));
    ASSERT_NE(wounded, nullptr);
    wounded->durability = 0.25f * wounded->maxDurability;
    const float before = wounded->durability;
    ASSERT_NE(rescue->SetRider(wounded, 1, false), nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return rescue->GetSupply().units < 15; }, 30, 1));
    EXPECT_GT(wounded->durability, before) << "healed";
    EXPECT_TRUE(rescue->HealedThisStep() || wounded->durability >= wounded->maxDurability);
}

// The sample tank under a pad: the left stick drives, the right stick turns
// the turret, the right trigger fires the cannon (the hull kicks), the left
// the machine gun; shot to nothing, its rider gets out and the wreck goes.
class TankPadProgramTest : public VehicleSampleCarProgramTest {
protected:
    const char* Batch() const override { return "tank.bat"; }
    void Sticks(float moveY, float turn, float right, float left) {
        pal::pad::State state{};
        state.thumbLY = static_cast<int16_t>(std::lround(moveY * 32767.0f));
        state.thumbRX = static_cast<int16_t>(std::lround(turn * 32767.0f));
        state.rightTrigger = static_cast<uint8_t>(std::lround(right * 255.0f));
        state.leftTrigger = static_cast<uint8_t>(std::lround(left * 255.0f));
        m_pads.Set(0, state);
    }
};

TEST_F(TankPadProgramTest, ThePadDrivesTheTankAimsAndFiresBothGunsAndTheShotDownWreckGoes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Pad(0.0f, 0.0f);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* tank = programgl::OnlyOne<VehicleTank>(*scene);
    ASSERT_TRUE(player && tank && tank->IsBuilt());
    ASSERT_TRUE(PadIntoReach(*tank, *player));
    PressRide();
    ASSERT_EQ(tank->seats[0].occupant, player);
    Frames(*m_app, 2, 1);
    const SeManager::Row* idle = tank->sounds.GetRow(VehicleTank::kSeEngineIdle);
    EXPECT_TRUE(idle->handles[0] && idle->handles[0]->IsPlaying()) << "the engine idles while manned";

    const float startZ = tank->GetPosition().z;
    Sticks(1.0f, 0.0f, 0.0f, 0.0f);
    Frames(*m_app, 50, 3);
    EXPECT_GT(tank->GetPosition().z, startZ + 3.0f) << "the stick pushed up drives it ahead";
    const SeManager::Row* drive = tank->sounds.GetRow(VehicleTank::kSeEngineDrive);
    EXPECT_TRUE(drive->handles[0] && drive->handles[0]->IsPlaying()) << "the engine works under way";
    Sticks(0.0f, 1.0f, 0.0f, 0.0f);
    Frames(*m_app, 10, 3);
    EXPECT_GT(std::fabs(tank->aims[0].yaw.angle), 0.2f) << "the turret turned";
    Sticks(0.0f, 0.0f, 0.0f, 0.0f);
    Frames(*m_app, 60, 3);

    WeaponBase* cannon = tank->WeaponSlots()[0].Live();
    WeaponBase* gun = tank->WeaponSlots()[1].Live();
    ASSERT_TRUE(cannon && gun);
    const int32_t shells = cannon->ammo, rounds = gun->ammo;
    const tpm::InstanceNode* barrel = tank->Model().Nodes().FindNode(u"Barrel");
    ASSERT_NE(barrel, nullptr);
    const mt::Vector ahead = barrel->world.GetRow(2);
    float kick = 0.0f;
    auto track = [&] {
        const pal::physics::Vector4 v = tank->GetChassisBody()->GetLinearVelocity();
        kick = std::min(kick, v.x * ahead.x + v.y * ahead.y + v.z * ahead.z);
    };
    Sticks(0.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        track();
        return cannon->ammo < shells;
    }, 20));
    Sticks(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 2; ++i) {
        Frames(*m_app, 1, 1);
        track();
    }
    EXPECT_LT(kick, -0.3f) << "the hull kicked back along the barrel";
    EXPECT_EQ(gun->ammo, rounds) << "the right trigger fires the cannon only";
    Sticks(0.0f, 0.0f, 0.0f, 1.0f);
    Frames(*m_app, 20, 1);
    Sticks(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_LT(gun->ammo, rounds - 1) << "the left trigger fires the machine gun";

    // Shot to nothing: the rider gets out, the wreck bursts, burns and goes.
    DamageInfo shot;
    shot.amount = tank->durability + 1.0f;
    shot.attackerTeam = 1;  // the ants'
    shot.position = tank->GetPosition();
    tank->DeliverMessage(DamageInfo::kMessage, &shot);
    EXPECT_TRUE(tank->IsWrecked());
    Frames(*m_app, 2, 1);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride)) << "the rider got out";
    EXPECT_EQ(tank->seats[0].occupant, nullptr);
    EXPECT_EQ(tank->GetVehicleKit(), nullptr) << "the kit let go";
    EXPECT_EQ(m_sounds.Starts(tank->sounds, VehicleTank::kSeWreckBurst), 1u);
    tpk::ut::WeakPtr<xgs::game::SceneObject> held(tank->LockSelf());
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return !held.Lock(); }, 200, 3)) << "the wreck goes";
}

// ---- The wheeled cars of cars.bat on the sample map ----

// The keyboard and mouse drive the Vuduvi in the armoured car, its sounds
// heard.
class CarsProgramTest : public VehicleProgramTest {
protected:
    const char* Batch() const override { return "cars.bat"; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kSoundPresets; }
    void InstallLayers() override {
        m_sounds.inner = xgl::anm::GetSoundPresetPlayer();
        xgl::anm::SetSoundPresetPlayer(&m_sounds);
    }
    void UninstallLayers() override { xgl::anm::SetSoundPresetPlayer(m_sounds.inner); }
    // The driven vehicles' keys: the fire button (the left mouse button)
    // and the handbrake (Space) of the seat's group 0; the mouse's move.
    static constexpr int32_t kSeatFire = 38;
    static constexpr int32_t kSeatHandbrake = 41;
    static constexpr int32_t kMouseX = 6;
    // Dust particles alive in a car's wheel managers.
    static uint64_t Dust(VehicleCarDefault& car) {
        uint64_t n = 0;
        for (const WheelEffectManager::Entry& entry : car.WheelEffects().entries)
            for (VehicleEffectManager* manager : entry.managers) n += manager ? manager->Emitter().RingCount() : 0;
        return n;
    }
    static bool Playing(const SeManager& table, int32_t row) {
        const SeManager::Row* r = table.GetRow(row);
        return r && !r->handles.empty() && r->handles[0] && r->handles[0]->IsPlaying();
    }
    RecordingSounds m_sounds;
};

TEST_F(CarsProgramTest, TheVuduviDrivesTheArmouredCarSkidsItAimsItsTurretWithTheMouseAndFires) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 10, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* striker = programgl::OnlyOne<VehicleStriker>(*scene);
    auto* bike = programgl::OnlyOne<VehicleBike>(*scene);
    ASSERT_TRUE(player && striker && bike);
    ASSERT_TRUE(striker->IsBuilt() && bike->IsBuilt()) << "both on the car base";
    EXPECT_EQ(striker->GetVehicleKit()->GetNumWheels(), 4);
    EXPECT_EQ(bike->GetVehicleKit()->GetNumWheels(), 4) << "two a side of each axle";
    EXPECT_EQ(striker->GetTeam(), VehicleBase::kEmptyTeam);
    WeaponBase* cannon = striker->WeaponSlots()[0].Live();
    ASSERT_NE(cannon, nullptr) << "the cannon of the set-up";
    EXPECT_EQ(striker->WeaponSlots()[0].recoil.kind, VehicleShotRecoil::kBody);
    EXPECT_NE(bike->WeaponSlots()[0].Live(), nullptr) << "the bike's gun";
    EXPECT_TRUE(bike->HasHeadlightLocator());
    for (int32_t k = 0; k < VehicleBike::kFrameNodes; ++k)
        EXPECT_GE(bike->GetFrameNode(static_cast<VehicleBike::FrameNode>(k)), 0) << "frame node " << k;
    Frames(*m_app, 30, 3);
    // Both stand on the map's ground.
    EXPECT_TRUE(striker->GetVehicleKit()->IsGrounded());
    EXPECT_TRUE(bike->GetVehicleKit()->IsGrounded());

    ASSERT_TRUE(WalkIntoReach(*striker, *player)) << player->GetPosition().x << " " << player->GetPosition().z
                                                  << " door " << striker->seats[0].rideLocator.m[3][0] << " "
                                                  << striker->seats[0].rideLocator.m[3][2];
    Press(kRide);
    ASSERT_TRUE(player->IsInState(&HumanBase::Ride));
    ASSERT_EQ(striker->seats[0].occupant, player) << "the driver's seat";
    Frames(*m_app, 2, 1);
    EXPECT_EQ(m_sounds.Starts(striker->sounds, VehicleCarDefault::kSeEnter), 1u) << "the door";
    EXPECT_TRUE(Playing(striker->sounds, VehicleCarDefault::kSeIdle)) << "the engine idles while manned";

    // W drives it ahead through its gears, the wheels throwing dust.
    const mt::Vector start = striker->GetPosition();
    uint64_t dust = 0;
    keys.buttons[kForward].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        dust = std::max(dust, Dust(*striker));
        return striker->GetForwardSpeed() > 12.0f;
    }, 120, 3)) << "speed " << striker->GetForwardSpeed();
    EXPECT_GT(striker->GetPosition().z, start.z + 3.0f) << "driven forward";
    EXPECT_GT(dust, 0u) << "dust behind the wheels";
    EXPECT_TRUE(Playing(striker->sounds, VehicleCarDefault::kSeEngine)) << "the engine works under way";
    EXPECT_GT(striker->GetVehicleKit()->transmissionState.currentGear, 0) << "up through the gears";

    // D steers it right; Space pulls the handbrake and the tyres squeal.
    keys.buttons[kRight].held = 1;
    Frames(*m_app, 10, 3);
    keys.buttons[kForward].held = 0;
    keys.buttons[kSeatHandbrake].held = 1;
    Frames(*m_app, 3, 1);
    EXPECT_FALSE(striker->HandbrakeReleased()) << "Space holds the handbrake";
    EXPECT_FLOAT_EQ(striker->GetVehicleKit()->data->wheelParams[0].friction, striker->handbrakeFriction);
    bool squealed = false;
    FramesUntil(*m_app, [&] {
        squealed = squealed || Playing(striker->sounds, VehicleCarDefault::kSeSkid);
        return squealed;
    }, 60, 1);
    EXPECT_TRUE(squealed) << "skids heard";
    EXPECT_GT(striker->GetSkidVolume(), 0.0f);
    keys.buttons[kRight].held = 0;
    keys.buttons[kSeatHandbrake].held = 0;
    EXPECT_LT(striker->GetWorld().GetRow(2).x, -0.1f) << "its heading turned right";
    // S brakes it to a stop.
    keys.buttons[kBack].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return std::fabs(striker->GetForwardSpeed()) < 0.5f; }, 200, 3));
    keys.buttons[kBack].held = 0;
    Frames(*m_app, 30, 3);
    EXPECT_TRUE(striker->HandbrakeReleased());

    // The mouse turns the turret to its motor; the fire button fires the
    // cannon and its shot throws the car back along the barrel.
    const tpm::InstanceNode* battery = striker->Model().Nodes().FindNode(u"Battery");
    const tpm::InstanceNode* barrel = striker->Model().Nodes().FindNode(u"Barrel");
    ASSERT_TRUE(battery && barrel);
    keys.buttons[kMouseX].value = 48.0f;
    Frames(*m_app, 20, 1);
    EXPECT_TRUE(Playing(striker->sounds, VehicleCarDefault::kSeMotor)) << "its motor";
    keys.buttons[kMouseX].value = 0.0f;
    Frames(*m_app, 1, 1);
    EXPECT_GT(std::fabs(striker->turret.yaw.angle), 0.1f) << "the turret turned";
    EXPECT_NEAR(std::fabs(battery->local.m[0][2]), std::fabs(std::sin(striker->turret.yaw.angle)), 1e-4f);
    Frames(*m_app, 30, 1);
    EXPECT_GE(m_sounds.Starts(striker->sounds, VehicleCarDefault::kSeMotor + 1), 1u) << "the stop knock";

    const int32_t shells = cannon->ammo;
    const mt::Vector ahead = barrel->world.GetRow(2);
    float kick = 0.0f;
    auto track = [&] {
        const pal::physics::Vector4 v = striker->GetChassisBody()->GetLinearVelocity();
        kick = std::min(kick, v.x * ahead.x + v.y * ahead.y + v.z * ahead.z);
    };
    keys.buttons[kSeatFire].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        track();
        return cannon->ammo < shells;
    }, 30));
    keys.buttons[kSeatFire].held = 0;
    for (int i = 0; i < 2; ++i) {
        Frames(*m_app, 1, 1);
        track();
    }
    EXPECT_LT(kick, -0.3f) << "thrown back along the barrel";
    Press(kRide);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
    Frames(*m_app, 2, 1);
    EXPECT_EQ(m_sounds.Starts(striker->sounds, VehicleCarDefault::kSeLeave), 1u);
}

// set_player_count 2 and cars.bat again: the second soldier, under pad 1,
// mans the bike's gun; the first, under pad 0, rides it.
class CarsTwoPlayerProgramTest : public CarsProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void InstallLayers() override { m_pads.Connect(1, true); }
    void UninstallLayers() override {}
    void Sticks(int32_t pad, float moveY, float turn, float trigger, uint16_t buttons = 0) {
        pal::pad::State state{};
        state.thumbLY = static_cast<int16_t>(std::lround(moveY * 32767.0f));
        state.thumbRX = static_cast<int16_t>(std::lround(turn * 32767.0f));
        state.rightTrigger = static_cast<uint8_t>(std::lround(trigger * 255.0f));
        state.buttons = buttons;
        m_pads.Set(pad, state);
    }
    // Sets the soldier down 3 units short of the point along +z, facing it,
    // and walks him on his pad's stick until the bike takes him.
    bool WalkUpTo(int32_t pad, SoldierBase& soldier, const mt::Vector& point, VehicleBase& vehicle) {
        mt::Matrix place = mt::kIdentityMatrix;
        place.SetRow(3, {point.x, point.y + 0.5f, point.z - 3.0f, 1.0f});
        soldier.SetWorld(place);
        soldier.walk.body.GetRigidBody()->SetPosition({point.x, point.y + 0.5f, point.z - 3.0f, 1.0f});
        soldier.aimAngles = {0.0f, 0.0f, 0.0f, 1.0f};
        Frames(*m_app, 10, 1);
        Sticks(pad, 1.0f, 0.0f, 0.0f);
        const bool reached = FramesUntil(*m_app, [&] { return vehicle.HasFreeSeatInReach(soldier); }, 120);
        Sticks(pad, 0.0f, 0.0f, 0.0f);
        Frames(*m_app, 10, 1);
        const mt::Vector at = soldier.GetPosition();
        EXPECT_TRUE(reached) << "at " << at.x << " " << at.y << " " << at.z << " for " << point.x << " " << point.y
                             << " " << point.z;
        return reached;
    }
    void RidePress(int32_t pad) {
        Sticks(pad, 0.0f, 0.0f, 0.0f, pal::pad::kB);
        Frames(*m_app, 1, 1);
        Sticks(pad, 0.0f, 0.0f, 0.0f);
        Frames(*m_app, 1, 1);
    }
};

TEST_F(CarsTwoPlayerProgramTest, TheSecondSoldierMansTheBikesGunAndTheFirstRidesIt) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Sticks(0, 0.0f, 0.0f, 0.0f);
    Sticks(1, 0.0f, 0.0f, 0.0f);
    Frames(*m_app, 6, 3);
    ASSERT_TRUE(Run(u"set_player_count 2"));
    ASSERT_TRUE(Run(u"cars.bat"));
    Frames(*m_app, 10, 3);
    const std::vector<AssultSoldier*> soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 2u);
    AssultSoldier* first = soldiers[0]->playerIndex == 0 ? soldiers[0] : soldiers[1];
    AssultSoldier* second = soldiers[0]->playerIndex == 0 ? soldiers[1] : soldiers[0];
    ASSERT_EQ(second->playerIndex, 1);
    auto* bike = programgl::OnlyOne<VehicleBike>(*scene);
    ASSERT_NE(bike, nullptr);
    ASSERT_GE(bike->SeatCount(), 2);
    WeaponBase* gun = bike->WeaponSlots()[0].Live();
    ASSERT_NE(gun, nullptr);

    // The second soldier at the gunner's step, on the bike's right.
    ASSERT_TRUE(WalkUpTo(1, *second, bike->seats[1].rideLocator.GetRow(3), *bike));
    RidePress(1);
    ASSERT_EQ(bike->seats[1].occupant, second) << "the gunner's seat";
    EXPECT_EQ(bike->seats[0].occupant, nullptr);
    Frames(*m_app, 2, 1);
    EXPECT_FALSE(bike->headlight.m_enabled) << "the gunner alone leaves the lamp off";

    // Pad 1's right stick turns the gun, its trigger fires it.
    const tpm::InstanceNode* node = bike->Model().Nodes().FindNode(u"gun");
    ASSERT_NE(node, nullptr);
    Sticks(1, 0.0f, 1.0f, 0.0f);
    Frames(*m_app, 15, 1);
    Sticks(1, 0.0f, 0.0f, 0.0f);
    EXPECT_GT(std::fabs(bike->gun.yaw.angle), 0.1f) << "the gun turned";
    EXPECT_NEAR(bike->seats[1].pose[0],
                VehicleBike::PoseOf(bike->gun.yaw.angle, bike->gun.yaw.minimum, bike->gun.yaw.maximum), 1e-5f);
    EXPECT_GT(std::fabs(node->local.m[0][2]), 0.05f) << "the gun node turned";
    const int32_t rounds = gun->ammo;
    Sticks(1, 0.0f, 0.0f, 1.0f);
    Frames(*m_app, 20, 1);
    Sticks(1, 0.0f, 0.0f, 0.0f);
    EXPECT_LT(gun->ammo, rounds - 1) << "the gunner fires";
    EXPECT_EQ(gun->bulletTeam, 0) << "the players' side";

    // The first soldier takes the rider's seat: the headlight shines, and
    // pad 0 rides the bike ahead with its gunner.
    ASSERT_TRUE(WalkUpTo(0, *first, bike->seats[0].rideLocator.GetRow(3), *bike));
    RidePress(0);
    ASSERT_EQ(bike->seats[0].occupant, first) << "the rider's seat";
    Frames(*m_app, 2, 1);
    EXPECT_TRUE(bike->headlight.m_enabled);
    const float startZ = bike->GetPosition().z;
    Sticks(0, 1.0f, 0.0f, 0.0f);
    Frames(*m_app, 40, 3);
    Sticks(0, 0.0f, 0.0f, 0.0f);
    EXPECT_GT(bike->GetPosition().z, startZ + 5.0f) << "ridden ahead";
    EXPECT_GT(bike->GetWorld().m[1][1], 0.9f) << "upright on its wheels";
    EXPECT_EQ(bike->seats[1].occupant, second) << "the gunner rides along";
    EXPECT_NEAR(second->GetPosition().z, bike->seats[1].world.m[3][2], 0.2f);
}

// The picture of cars.bat as the program draws it (the software renderer):
// before the Vuduvi the armoured car shows olive where its turret stands and
// the bike red round its tank. VEXARA_CARS_PPM names a file to keep it in.
class CarsPictureProgramTest : public VehicleProgramTest {
protected:
    const char* Batch() const override { return "cars.bat"; }
    // The smallest view that still shows both: each read is a hue
    // relation over a square of pixels (and a count of red ones in a
    // square of 33), and every drawn pixel costs in software.
    ViewSize View() const override { return {192, 108}; }
    // The 40 frames of two steps before the read stay undrawn and only the
    // read frame is drawn: its exposure is still on its way to the scene's
    // light, a little darker than a settled one, and the reads compare the
    // channels of the pixels they take (the olive's green leads its blue by
    // some 35 levels in it, the bike shows twice the red pixels asked for).
    void SettleUndrawn() {
        m_app->draw = false;
        Frames(*m_app, 40, 2);
    }
    // The pixels of the frame in a square of `half` pixels round the
    // point's place on screen that pass `test`, and their mean colour;
    // false when the point is off screen.
    template <class Test>
    bool Pixels(xgs::game::System& scene, const mt::Vector& at, int half, Test test, int& count, float mean[3]) {
        const float point[3] = {at.x, at.y, at.z};
        ScreenPoint screen;
        if (!programgl::ProjectToFrame(scene, *m_app, point, screen)) return false;
        double sum[3] = {0.0, 0.0, 0.0};
        int n = 0;
        count = 0;
        for (int y = static_cast<int>(screen.y) - half; y <= static_cast<int>(screen.y) + half; ++y) {
            for (int x = static_cast<int>(screen.x) - half; x <= static_cast<int>(screen.x) + half; ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int>(m_app->width) || y >= static_cast<int>(m_app->height))
                    continue;
                const uint8_t* p = &m_app->back[(static_cast<size_t>(y) * m_app->width + static_cast<size_t>(x)) * 4];
                for (int k = 0; k < 3; ++k) sum[k] += p[k];
                ++n;
                if (test(p[0], p[1], p[2])) ++count;
            }
        }
        for (int k = 0; k < 3; ++k) mean[k] = n > 0 ? static_cast<float>(sum[k] / n) : 0.0f;
        return n > 0;
    }
};

TEST_F(CarsPictureProgramTest, TheArmouredCarShowsOliveAndTheBikeRed) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    SettleUndrawn();
    auto* striker = programgl::OnlyOne<VehicleStriker>(*scene);
    auto* bike = programgl::OnlyOne<VehicleBike>(*scene);
    ASSERT_TRUE(striker && bike);
    m_app->probe = true;
    Frames(*m_app, 1, 1);
    ASSERT_EQ(m_app->back.size(), static_cast<size_t>(m_app->width) * m_app->height * 4) << "a frame read back";
    programgl::WritePicture("VEXARA_CARS_PPM", *m_app);
    const tpm::InstanceNode* battery = striker->Model().Nodes().FindNode(u"Battery");
    ASSERT_NE(battery, nullptr);
    mt::Vector turret = battery->world.GetRow(3);
    turret.y += 0.24f;
    int unused = 0;
    float olive[3];
    ASSERT_TRUE(Pixels(*scene, turret, 2, [](int, int, int) { return true; }, unused, olive)) << "the turret in view";
    EXPECT_GT(olive[1], olive[2] + 10.0f) << "olive: more green than blue";
    EXPECT_GT(olive[0], olive[2]) << "and more red than blue";
    EXPECT_GT(olive[0], 0.7f * olive[1]) << "not the grass's green";
    mt::Vector middle = bike->GetPosition();
    middle.y += 0.8f;
    int red = 0;
    float mean[3];
    ASSERT_TRUE(Pixels(*scene, middle, 16, [](int r, int g, int b) { return r > g + 40 && r > b + 40; }, red, mean))
        << "the bike in view";
    EXPECT_GE(red, 6) << "its red tank and mudguard";
}

}  // namespace vehicle_program_test

namespace vehicle_program_test {

// heli.bat under the keyboard and mouse: the Vuduvi boards the 302, its
// rotor spins up, the collective (the right mouse button) lifts it off with
// dust rings blown along the ground below, the fire button fires both
// forward guns, W flies it ahead, and let go it sinks and lands with one
// thud. In the 409 the laser sight swings down to the nearest ant below
// and the gatling fires once its barrels have spun up. What waits on the
// game's time (the rotor's spin-up and spin-down, the climb, ten seconds
// aloft, the sinking to the ground) runs in frames of three steps; the
// walks to the doors, the presses and the mouse keep frames of one.
class HeliProgramTest : public CarsProgramTest {
protected:
    const char* Batch() const override { return "heli.bat"; }
    // The seat's group 0: trigger 1 (the collective) and trigger 2 (fire).
    static constexpr int32_t kCollective = 37;
    static constexpr int32_t kLeft = 11;
    static uint64_t Rings(VehicleHelicopterBase& heli) {
        uint64_t n = 0;
        for (VehicleEffectManager* manager : heli.shockWave.managers) n += manager ? manager->Emitter().RingCount() : 0;
        return n;
    }
    float Height(VehicleHelicopterBase& heli) { return heli.GetBody()->GetPosition().y; }
    // Ahead until `shortOf` before the helicopter's line, then sideways with
    // the key until a seat is in reach.
    bool WalkToSideDoor(const VehicleHelicopterBase& heli, SoldierBase& player, float shortOf, int32_t sideways) {
        keys.device = 0;
        player.playerInput = &keys;
        keys.buttons[kForward].held = 1;
        const bool lined =
            FramesUntil(*m_app, [&] { return player.GetPosition().z > heli.GetPosition().z - shortOf; }, 200);
        keys.buttons[kForward].held = 0;
        if (!lined) return false;
        keys.buttons[sideways].held = 1;
        const bool reached = FramesUntil(*m_app, [&] { return heli.HasFreeSeatInReach(player); }, 300);
        keys.buttons[sideways].held = 0;
        Frames(*m_app, 10, 1);
        return reached;
    }
};

TEST_F(HeliProgramTest, TheVuduviBoardsThe302SpinsItUpLiftsOffFiresBothGunsFliesAndLandsWithAThud) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* heli = programgl::OnlyOne<VehicleHelicopter302>(*scene);
    ASSERT_TRUE(player && heli);
    ASSERT_TRUE(heli->IsBuilt()) << "a body of its own";
    EXPECT_EQ(heli->rotor.bladeCount, 4) << "a four-blade rotor";
    ASSERT_TRUE(heli->WeaponSlots()[0].Live() && heli->WeaponSlots()[1].Live() && heli->WeaponSlots()[2].Live());
    EXPECT_EQ(heli->rotor.spin, 0.0f) << "nobody aboard, the rotor stands";
    const float rest = Height(*heli);

    ASSERT_TRUE(WalkIntoReach(*heli, *player));
    Press(kRide);
    ASSERT_EQ(heli->seats[0].occupant, player);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->rotor.spin >= heli->rotor.idleSpin; }, 400, 3))
        << "the rotor spins up to idle";
    EXPECT_TRUE(Playing(heli->sounds, VehicleHelicopterBase::kSeIdle)) << "the idle chop";
    EXPECT_NEAR(Height(*heli), rest, 0.3f) << "at idle it stays on the ground";

    keys.buttons[kCollective].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return Height(*heli) > rest + 1.0f; }, 400, 3)) << "it lifts off";
    EXPECT_GT(heli->rotor.spin, heli->GetHoverSpin());
    EXPECT_TRUE(Playing(heli->sounds, VehicleHelicopterBase::kSeFlying)) << "the flying chop";
    EXPECT_GT(Rings(*heli), 0u) << "dust rings on the ground below";
    Frames(*m_app, 40, 3);
    EXPECT_GT(Height(*heli), rest + 4.0f) << "climbing";

    // Both forward guns fire from the one trigger.
    const int32_t ammo[2] = {heli->WeaponSlots()[0].Live()->ammo, heli->WeaponSlots()[1].Live()->ammo};
    keys.buttons[kSeatFire].held = 1;
    Frames(*m_app, 10, 3);
    keys.buttons[kSeatFire].held = 0;
    EXPECT_LT(heli->WeaponSlots()[0].Live()->ammo, ammo[0]) << "the left gun fired";
    EXPECT_LT(heli->WeaponSlots()[1].Live()->ammo, ammo[1]) << "the right gun fired";

    const mt::Vector startAt = heli->GetPosition();
    const mt::Vector heading = heli->GetWorld().GetRow(2);
    keys.buttons[kForward].held = 1;
    Frames(*m_app, 30, 3);
    keys.buttons[kForward].held = 0;
    EXPECT_GT(mt::Vec3Dot(mt::Vec3Sub(heli->GetPosition(), startAt), heading), 3.0f) << "flown ahead";
    EXPECT_NEAR(player->GetPosition().x, heli->seats[0].world.m[3][0], 0.5f) << "he rides along";
    EXPECT_NEAR(player->GetPosition().z, heli->seats[0].world.m[3][2], 0.5f);
    EXPECT_FLOAT_EQ(heli->targetDistanceWeight, 1.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->GetAirborneTime() >= 10.0f; }, 700, 3));
    EXPECT_FLOAT_EQ(heli->targetDistanceWeight, 3.0f) << "ten seconds aloft, enemies see it three times as far";

    keys.buttons[kCollective].held = 0;
    ASSERT_TRUE(heli->sounds.GetPreset(VehicleHelicopterBase::kSeLanding)->HasCue());
    const size_t thuds = m_sounds.started.size();
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->landingSounds > 0; }, 1500, 3)) << "let go, it sinks and lands";
    EXPECT_EQ(heli->landingSounds, 1) << "one thud";
    EXPECT_EQ(m_sounds.started.size() > thuds, true) << "heard";
    Frames(*m_app, 40, 3);
    EXPECT_EQ(heli->landingSounds, 1) << "resting, no more thuds";
    Press(kRide);
    EXPECT_FALSE(player->IsInState(&HumanBase::Ride));
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->rotor.spin == 0.0f; }, 1200, 3)) << "empty, it spins down";
}

TEST_F(HeliProgramTest, The409sLaserSightFindsTheNearestAntBelowAndItsGatlingFiresOnceSpunUp) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* heli = programgl::OnlyOne<VehicleHelicopter409>(*scene);
    ASSERT_TRUE(player && heli && heli->IsBuilt());
    HeliLaserSite* laser = heli->Laser();
    ASSERT_NE(laser, nullptr) << "the laser sight rides the gunship";
    EXPECT_FLOAT_EQ(laser->fullLength, heli->lockRange);
    EXPECT_FALSE(laser->enabled) << "off while nobody flies it";

    ASSERT_TRUE(WalkToSideDoor(*heli, *player, 0.4f, kLeft)) << "to its door";
    Press(kRide);
    ASSERT_EQ(heli->seats[0].occupant, player);
    Frames(*m_app, 4, 1);
    EXPECT_TRUE(laser->enabled) << "on with a pilot";
    EXPECT_GT(laser->casts, 0);

    keys.buttons[kCollective].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->GetPosition().y > 10.0f; }, 900, 3)) << "up above the ants";
    keys.buttons[kCollective].held = 0;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->lock.target != nullptr; }, 200, 1)) << "an ant locked";
    EXPECT_NE(dynamic_cast<GiantAnt*>(heli->lock.target), nullptr);
    Frames(*m_app, 40, 1);
    EXPECT_GT(heli->gun.pitch.angle, 0.1f) << "the barrels swung down towards it";
    EXPECT_LT(laser->length, laser->fullLength) << "the beam ends on what it meets";

    const int32_t ammo = heli->WeaponSlots()[0].Live()->ammo;
    keys.buttons[kSeatFire].held = 1;
    Frames(*m_app, 20, 1);
    EXPECT_EQ(heli->shotsRequested, 0) << "spinning up, not yet firing";
    EXPECT_GT(heli->barrelSpin, 1.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->shotsRequested > 0; }, 30, 1));
    Frames(*m_app, 20, 1);
    keys.buttons[kSeatFire].held = 0;
    EXPECT_LT(heli->WeaponSlots()[0].Live()->ammo, ammo) << "the gatling fired";
}

// The 410 to the Vuduvi's right: walking up to its left side door seats
// him as its left gunner; the mouse turns his cannon and the fire button
// fires it, the other cannon silent, while the empty pilot's seat flies
// nothing.
TEST_F(HeliProgramTest, TheVuduviTakesThe410sLeftGunnersSeatAimsHisCannonWithTheMouseAndFiresIt) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    auto* heli = programgl::OnlyOne<VehicleHelicopter410>(*scene);
    ASSERT_TRUE(player && heli && heli->IsBuilt());
    ASSERT_EQ(heli->SeatCount(), 3) << "a pilot and two gunners";
    WeaponBase* left = heli->WeaponSlots()[0].Live();
    WeaponBase* right = heli->WeaponSlots()[1].Live();
    ASSERT_TRUE(left && right) << "a cannon each side";
    EXPECT_FLOAT_EQ(heli->GetRevolutionSteps(), 12.0f) << "its rotor clip";

    ASSERT_TRUE(WalkToSideDoor(*heli, *player, 0.6f, kRight)) << "to its left door";
    Press(kRide);
    ASSERT_EQ(heli->seats[1].occupant, player) << "the left gunner's seat";
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return heli->rotor.spin >= heli->rotor.idleSpin; }, 400, 3))
        << "anybody aboard spins the rotor up to idle";

    keys.buttons[kMouseX].value = 48.0f;
    Frames(*m_app, 20, 1);
    keys.buttons[kMouseX].value = 0.0f;
    Frames(*m_app, 1, 1);
    EXPECT_GT(std::fabs(heli->cannons[0].yaw.angle), 0.1f) << "the left cannon turned";
    EXPECT_EQ(heli->cannons[1].yaw.angle, 0.0f) << "the right one waits for its gunner";

    const int32_t leftAmmo = left->ammo, rightAmmo = right->ammo;
    keys.buttons[kSeatFire].held = 1;
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return left->ammo < leftAmmo; }, 120, 1)) << "the left cannon fires";
    keys.buttons[kSeatFire].held = 0;
    EXPECT_EQ(right->ammo, rightAmmo);
}

}  // namespace vehicle_program_test

namespace vehicle_program_test {

// heli.bat drawn (gl-offscreen): the 302 reads as an olive helicopter, its
// rotor's dark blades above the cabin.
class HeliPictureProgramTest : public CarsPictureProgramTest {
protected:
    const char* Batch() const override { return "heli.bat"; }
};

TEST_F(HeliPictureProgramTest, The302ShowsOliveUnderItsDarkRotor) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    SettleUndrawn();
    auto* heli = programgl::OnlyOne<VehicleHelicopter302>(*scene);
    ASSERT_NE(heli, nullptr);
    m_app->probe = true;
    Frames(*m_app, 1, 1);
    ASSERT_EQ(m_app->back.size(), static_cast<size_t>(m_app->width) * m_app->height * 4) << "a frame read back";
    programgl::WritePicture("VEXARA_HELI_PPM", *m_app);
    mt::Vector cabin = heli->GetPosition();
    cabin.y += 1.35f;
    int unused = 0;
    float olive[3];
    ASSERT_TRUE(Pixels(*scene, cabin, 2, [](int, int, int) { return true; }, unused, olive)) << "the cabin in view";
    EXPECT_GT(olive[1], olive[2] + 10.0f) << "olive: more green than blue";
    EXPECT_GT(olive[0], 0.7f * olive[1]) << "not the grass's green";
}

}  // namespace vehicle_program_test
