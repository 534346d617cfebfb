#pragma once
// The scene of the player-soldier join tests: the playable-soldier scene
// with the game's factory table (the real soldier classes, the rifle and its
// SolidBullet01), the players' game data read from the sample table, the
// bullet system stepped in the scene's physics phase and the controller
// system fed by scripted pads, polled before each step as the application
// polls it, with the player bindings updated at the world-step start. A
// Vuduvi registered under "AssultSoldier" counts the kill notices it
// receives; a target is a team game object with one sphere hit volume and
// one attack target.
#include <array>
#include <cmath>
#include <string_view>

#include "framework/input/ControllerManager.h"
#include "framework/input/ControllerSystem.h"
#include "animation_physics/physics/HitVolume.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "tests/game/soldiers/PlayableRig.h"

namespace scenariorig {

using tpk::mt::Vector;

inline tpk::mt::Matrix At(float x, float y, float z) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

// The Vuduvi with its kill notices counted.
class CountingVuduvi : public AssultSoldier {
public:
    using InitParam = SoldierBase::InitParam;
    explicit CountingVuduvi(InitParam& param) : AssultSoldier(param) {}
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::KillNotice && payload) {
            ++killNotices;
            lastKilled = static_cast<KillNoticeInfo*>(payload)->killed;
        }
        return AssultSoldier::OnMessage(code, payload);
    }
    int killNotices = 0;
    GameObjectBase* lastKilled = nullptr;
};

// A game object of a team with one sphere hit volume (layer 5) and one
// attack target; counts the damage messages it receives and its deaths.
class Target : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit Target(InitParam& param) : GameObjectBase(param) {}
    ~Target() override { volume.Clear(); }
    void Build(pal::physics::World* world, const Vector& at, float radius, int32_t* ids) {
        m_sphere = pal::physics::CreateSphereShape(radius);
        volume.Initialize(world, 5, ids, this);
        volume.AddShape(m_sphere.Get(), At(at.x, at.y, at.z), ids, this);
        SetWorld(At(at.x, at.y, at.z));
        volume.GetElement(0).matrix = At(at.x, at.y, at.z);
        volume.Update();
    }
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::Damage && payload) ++hits;
        return GameObjectBase::OnMessage(code, payload);
    }
    void OnDead() override { ++deaths; }

    HitVolume volume;
    int hits = 0;
    int deaths = 0;

private:
    pal::physics::Ref<pal::physics::Shape> m_sphere;
};

class PadScene : public playablerig::PlayableScene, public xgs::game::System::Callback {
protected:
    void SetUp() override {
        m_testHumans = false;
        PlayableScene::SetUp();
        if (HasFatalFailure()) return;
        // The registry keeps the first factory of a name: the counting Vuduvi
        // goes in before the game's table.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<CountingVuduvi>>(u"AssultSoldier"));
        RegisterSceneObjectFactories(*m_system);
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Target>>(u"ScenarioTarget"));
        BulletMtSystem::CreateInstance(0);
        m_system->AddCallback(this);
        m_oldPads = pal::pad::SetBackend(&m_pads);
        m_pads.Connect(0, true);
        xgs::controller::UsePadScheme = 1;
        xgs::controller::SwapPads = 0;
        m_input = xgs::controller::System::CreateInstance();
        m_input->CreateDeviceChannels();
        m_controllers = xgs::ControllerManager::CreateInstance();
        GameDataMgr* data = samplegamedata::Create(
            [this](const std::string& path, const std::vector<uint8_t>& bytes) { Write(path, bytes); });
        // The scenarios' Vuduvi carries the rifle of its first slot alone.
        if (data) {
            data->EquipWeapon(0, 1, -1);
            data->EquipWeapon(0, 2, -1);
        }
    }
    void TearDown() override {
        if (m_system) m_system->RemoveCallback(this);
        PlayableScene::TearDown();
        GameDataMgr::DestroyInstance();
        if (m_controllers) xgs::ControllerManager::DestroyInstance();
        if (m_input) xgs::controller::System::DestroyInstance();
        pal::pad::SetBackend(m_oldPads);
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }

    // As the application: the player bindings at the world step's start,
    // the bullets in the physics phase.
    void OnWorldStepBegin(const xgs::game::UpdateContext&) override { m_controllers->Update(); }
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override {
        BulletMtSystem::StepInstance(context);
    }

    // Player 0's Vuduvi from the game data, bound to pad 0 in team 0 (as
    // the console's `player` makes it).
    CountingVuduvi* MakePlayer(const tpk::mt::Matrix& world = tpk::mt::kIdentityMatrix) {
        auto* soldier = dynamic_cast<CountingVuduvi*>(CreatePlayerSoldier(0, world));
        if (!soldier) return nullptr;
        soldier->BindController(0);
        soldier->SetTeam(0, true);
        return soldier;
    }
    Target* MakeTarget(const Vector& at, int32_t team, float radius) {
        tpk::mt::Matrix world = At(at.x, at.y, at.z);
        Target::InitParam param;
        auto* target = static_cast<Target*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"ScenarioTarget"), param));
        if (!target) return nullptr;
        target->Build(m_holder.GetWorld(), at, radius, &m_ids);
        target->SetTeam(team, true);
        target->AddAttackTarget();
        return target;
    }

    // One frame of one step: the pads are polled, then the scene steps.
    void Step() {
        m_input->Update();
        m_system->Step(1);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    // The pad: sticks in -1..1 (y up), the buttons bound to player actions.
    void Sticks(float lx, float ly, float rx = 0.0f, float ry = 0.0f) {
        auto axis = [](float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); };
        m_state.thumbLX = axis(lx);
        m_state.thumbLY = axis(ly);
        m_state.thumbRX = axis(rx);
        m_state.thumbRY = axis(ry);
        Push();
    }
    // Holds or lets go of the pad control that player 0's action is bound to.
    void Hold(int32_t action, bool down) {
        const xgs::controller::Channel* channel =
            m_controllers->GetPlayerInput(0)->buttons[action].source;
        ASSERT_NE(channel, nullptr) << "action " << action << " is not bound";
        const std::u16string_view name = channel->name;
        struct Named {
            std::u16string_view name;
            uint16_t bit;
        };
        static constexpr std::array<Named, 14> kButtons = {{{u"Up", 0x0001},
                                                            {u"Down", 0x0002},
                                                            {u"Left", 0x0004},
                                                            {u"Right", 0x0008},
                                                            {u"Start", 0x0010},
                                                            {u"Back", 0x0020},
                                                            {u"LeftThumb", 0x0040},
                                                            {u"RightThumb", 0x0080},
                                                            {u"LB", 0x0100},
                                                            {u"RB", 0x0200},
                                                            {u"A", 0x1000},
                                                            {u"B", 0x2000},
                                                            {u"X", 0x4000},
                                                            {u"Y", 0x8000}}};
        if (name == u"LeftTrigger") {
            m_state.leftTrigger = down ? 255 : 0;
        } else if (name == u"RightTrigger") {
            m_state.rightTrigger = down ? 255 : 0;
        } else {
            bool found = false;
            for (const Named& b : kButtons) {
                if (b.name != name) continue;
                m_state.buttons = static_cast<uint16_t>(down ? (m_state.buttons | b.bit) : (m_state.buttons & ~b.bit));
                found = true;
            }
            ASSERT_TRUE(found) << "action " << action << " is bound to no pad control";
        }
        Push();
    }
    void Push() {
        ++m_state.packet;
        m_pads.Set(0, m_state);
    }

    // Player actions of the pad scheme (HumanBase reads them as the jump
    // press and the first set's trigger).
    static constexpr int32_t kJumpAction = 17;
    static constexpr int32_t kFireAction = 18;

    pal::pad::FakePads m_pads;
    pal::pad::Backend* m_oldPads = nullptr;
    pal::pad::State m_state;
    xgs::controller::System* m_input = nullptr;
    xgs::ControllerManager* m_controllers = nullptr;
    int32_t m_ids = 1;
};

// The yaw from the soldier's facing (its world z row) to a point, in
// radians, positive to the left (about +y).
inline float YawTo(const SoldierBase& soldier, const Vector& point) {
    const tpk::mt::Matrix& world = soldier.GetWorld();
    const Vector forward = world.GetRow(2);
    const Vector at = world.GetRow(3);
    const float dx = point.x - at.x, dz = point.z - at.z;
    const float facing = std::atan2(forward.x, forward.z);
    float d = std::atan2(dx, dz) - facing;
    while (d > 3.14159265f) d -= 6.2831853f;
    while (d < -3.14159265f) d += 6.2831853f;
    return d;
}

}  // namespace scenariorig
