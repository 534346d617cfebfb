#pragma once
// The scene of the human tests: the ragdoll tests' kit-made doll model and
// files, a controller file with a "main" layer that holds the human
// animations of the prefix "human" (all but the two wake-up clips) and the
// animation variables, a kit-made floor of 8 m squares with its top at y 0
// (64 x 64 unless a scene sets m_floorCells before SetUp), and a
// scene system with the physics world, the collision filter and the team
// and attack-target managers. Humans are made from parameter files through
// the scene's factory; a scripted player record stands in for a pad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/input/InputSettings.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/HumanBase.h"
#include "game/vehicles/VehicleBase.h"
#include "tests/animation_physics/ragdoll/RagdollFixture.h"
#include "tests/support/TestSupport.h"

namespace humanrig {

using datakit::TpoNode;
using tpk::mt::Vector;
using xgs::game::SceneObject;
using xgs::game::System;

inline constexpr float kWalkRunBorder = 3.0f;
inline constexpr float kWalkAnimationSpeed = 60.0f;  // per second: 1 per step
inline constexpr float kRunAnimationSpeed = 30.0f;
inline constexpr float kLoopLength = 60.0f;
inline constexpr float kShortLength = 6.0f;

class TestHuman : public HumanBase {
public:
    struct InitParam : HumanBase::InitParam {};
    explicit TestHuman(InitParam& param) : HumanBase(param) {}
    void OnBaseAnimationSet(const char16_t* prefix) override { prefixes.emplace_back(prefix); }
    void OnNetworkRevive() override { ++revives; }
    int revives = 0;
    // The agent's running state by name.
    std::string StateName() const {
        using M = StateMachineTable::Agent<HumanBase>::Method;
        struct Named {
            M method;
            const char* name;
        };
        static const Named kNames[] = {{&HumanBase::Stand, "Stand"},         {&HumanBase::Move, "Move"},
                                       {&HumanBase::CutBack, "CutBack"},     {&HumanBase::JumpStart, "JumpStart"},
                                       {&HumanBase::Jump, "Jump"},           {&HumanBase::Fall, "Fall"},
                                       {&HumanBase::Land, "Land"},           {&HumanBase::Swim, "Swim"},
                                       {&HumanBase::Ride, "Ride"}};
        for (const Named& n : kNames)
            if (IsInState(n.method)) return n.name;
        return "?";
    }
    // The main layer's playing animation, -1 when none.
    int32_t Playing() {
        const auto* layer = model.Controller().GetLayer(mainLayer);
        return layer ? layer->animation : -1;
    }
    std::vector<std::u16string> prefixes;
};

class TestVehicle : public VehicleBase {
public:
    struct InitParam : VehicleBase::InitParam {};
    explicit TestVehicle(InitParam& param) : VehicleBase(param) {}
};

// The names of the human clips the controller file holds.
inline std::vector<std::u16string> HumanClipNames() {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < HumanBase::kBaseAnimationCount; ++i) {
        if (i == HumanBase::kWakeUpU || i == HumanBase::kWakeUpD) continue;
        names.push_back(std::u16string(u"human_") + HumanBase::kBaseSuffixes[i]);
    }
    for (const char16_t* plain : HumanBase::kPlainNames) names.emplace_back(plain);
    return names;
}

// Two clips that hold the pelvis still at the origin: a long one for standing and walking
// and a short one for the jumps. withMain false leaves out the "main" layer
// and every variable.
inline datakit::CasSpec HumanController(bool withMain = true) {
    datakit::CasSpec spec;
    // The move node is the pelvis; it stays at the model's origin so that the
    // clips carry no root motion.
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    for (float length : {kLoopLength, kShortLength}) {
        datakit::CanmClipSpec clip;
        clip.name = length == kLoopLength ? u"long" : u"short";
        clip.length = length;
        clip.keyInterval = length;
        clip.keyCount = 1;
        clip.nodes = {animtest::Moves(u"Pelvis", 0)};
        spec.clips.clips.push_back(clip);
    }
    spec.sequences = {{u"long", {0}}, {u"short", {1}}};
    datakit::CasLayerSpec layer;
    layer.name = withMain ? u"main" : u"base";
    for (const std::u16string& name : HumanClipNames()) {
        const bool jump = name.find(u"jump") != std::u16string::npos;
        layer.animations.push_back(animtest::SequenceAnimation(name, jump ? 1 : 0));
    }
    spec.layers = {layer};
    if (withMain) {
        for (const char16_t* v : HumanBase::kVariableNames) spec.variables.push_back({v, 0, 0.0f, 0});
        spec.variables.push_back({u"v_walk_run_border", 0, kWalkRunBorder, 0});
        spec.variables.push_back({u"v_walk_animation_speed", 0, kWalkAnimationSpeed, 0});
        spec.variables.push_back({u"v_run_animation_speed", 0, kRunAnimationSpeed, 0});
        spec.variables.push_back({u"v_stand_turn_reset_l", 0, 10.0f, 0});
        spec.variables.push_back({u"v_stand_turn_reset_r", 0, -10.0f, 0});
    }
    return spec;
}

class HumanScene : public ragdolltest::RagdollFixture {
protected:
    void SetUp() override {
        RagdollFixture::SetUp();
        if (HasFatalFailure()) return;
        Write("HUMAN.CAS", datakit::WriteCas(HumanController()));
        Write("PLAIN.CAS", datakit::WriteCas(HumanController(false)));
        Write("MAP.SHKT", datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(m_floorCells, 8.0f, 0.0f, 1)));
        m_system = System::CreateInstance();
        m_system->SetPhysicsWorld(&m_holder);
        m_system->SetFileCache(&m_cache);
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        InstallGameObjects();
        m_system->BeginScene();
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TestHuman>>(u"TestHuman"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TestVehicle>>(u"TestVehicle"));
        AddMap();
        m_savedScheme = xgs::controller::UsePadScheme;
        m_pad.device = 1;
    }
    void TearDown() override {
        xgs::controller::UsePadScheme = m_savedScheme;
        if (m_system) {
            m_system->EndScene();
            m_system->SetPhysicsWorld(nullptr);
            UninstallGameObjects();
            AttackTargetManager::DestroyInstance();
            TeamManager::DestroyInstance();
            System::DestroyInstance();
        }
        RagdollFixture::TearDown();
    }

    // The parameter file "app:/<name>" of a human; `extra` adds keys.
    static datakit::TpoWriter HumanParams(const char16_t* cas = u"app:/human.cas",
                                          std::vector<uint8_t> bundle = {},
                                          const char16_t* className = u"TestHuman") {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
        std::vector<TpoNode> model = {
            TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}), TpoNode::String(cas)};
        if (!bundle.empty()) model.push_back(TpoNode::Data(std::move(bundle)));
        writer.Add(u"animation_model", TpoNode::Array(model));
        writer.Add(u"human_move_node", TpoNode::String(u"Pelvis"));
        writer.Add(u"human_se_table", TpoNode::Array({}));
        return writer;
    }
    TestHuman* Make(const std::string& name, const datakit::TpoWriter& writer, const Vector& at = {0, 0, 0, 1}) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        return MakeAt(name, writer, world);
    }
    TestHuman* MakeAt(const std::string& name, const datakit::TpoWriter& writer, const tpk::mt::Matrix& world) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Write(upper, writer.Write(datakit::Endian::Little));
        TestHuman::InitParam param;
        const std::u16string path = u"app:/" + std::u16string(name.begin(), name.end());
        return static_cast<TestHuman*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    // A walking human with the "human" animations, bound to the scripted pad.
    TestHuman* MakeWalker(const Vector& at = {0, 0, 0, 1}) {
        TestHuman* human = Make("walker.tpo", HumanParams(), at);
        if (!human) return nullptr;
        human->SetBaseAnimation(u"human");
        human->playerInput = &m_pad;
        human->inputListener.active = 1;
        return human;
    }
    // A human of team 0 with the kit's doll as ragdoll, waking from the
    // pelvis; a player is bound to the scripted pad.
    TestHuman* MakeDoll(const std::string& name, const Vector& at, bool player) {
        datakit::TpoWriter writer = HumanParams();
        writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/doll.hkt"), TpoNode::Data(m_binding)}));
        writer.Add(u"human_wakeup_node", TpoNode::String(u"Pelvis"));
        TestHuman* human = Make(name, writer, at);
        if (!human) return nullptr;
        human->SetBaseAnimation(u"human");
        if (player) {
            human->playerInput = &m_pad;
            human->inputListener.active = 1;
        }
        human->SetTeam(0, true);
        return human;
    }
    TestVehicle* MakeVehicle() {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        TestVehicle::InitParam param;
        return static_cast<TestVehicle*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"TestVehicle"), param));
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_system->Step(1);
    }
    // Pad stick (actions 0 and 1): y -1 is forward.
    void Stick(float x, float y) {
        m_pad.buttons[0].value = x;
        m_pad.buttons[1].value = y;
    }

    System* m_system = nullptr;
    // The floor's squares along each side, centred on the origin.
    uint32_t m_floorCells = 8;
    tpk::fs::FileBufferCacheBase m_cache;
    xgs::ControllerManager::PlayerInput m_pad;
    uint8_t m_savedScheme = 1;
};

}  // namespace humanrig
