#pragma once
// The headless scene of the insect tests: the ragdoll tests' kit-made doll
// (model, ragdoll file, binding blob) driven by a kit-made controller whose
// layer "main" holds the nine locomotion clips and the model variables; a
// kit insect kind that records the reactions the base calls; a parameter
// file per kind written with the data kit and read through the scene's file
// cache; a scene system stepping the real physics world with a box floor
// whose top lies at y 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/math/Random.h"
#include "base/text/Utf.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/CharacterCounter.h"
#include "game/objects/ContactBreakable.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/TeamManager.h"
#include "tests/animation_physics/ragdoll/RagdollFixture.h"
#include "tests/support/TestSupport.h"

namespace insecttest {

using datakit::TpoNode;
using tpk::mt::Vector;
using xgs::game::System;

// An insect kind that only records what the base asks of it; going limp on
// death as the real kinds do.
class KitInsect : public InsectBase {
public:
    struct InitParam : InsectBase::InitParam {};
    explicit KitInsect(InitParam& param) : InsectBase(param) {}

    void OnStagger(const DamageInfo&) override { ++staggers; }
    void OnKilled(const DamageInfo&) override {
        ++kills;
        BeginRagdoll(nullptr, 0);
    }
    void OnHitEffect(const DamageInfo&) override { ++hitEffects; }
    bool IsStaggerResistant() override { return resistant; }
    void OnlinePreStep() override {}
    void OnMoveBoundsClamped(int32_t bits) override { clamps.push_back(bits); }

    int staggers = 0, kills = 0, hitEffects = 0;
    bool resistant = false;
    std::vector<int32_t> clamps;
};

// A breakable stand-in for a map object: answers the contact test as set,
// counts the damage messages it receives.
class FakeBreakable : public GameObjectBase, public ContactBreakable {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit FakeBreakable(InitParam& param) : GameObjectBase(param) {}
    bool IsBrokenByDamage(const DamageInfo& damage) const override {
        ++asked;
        lastFlags = damage.flags;
        return breaks;
    }
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == DamageInfo::kMessage) ++damaged;
        return true;
        (void)payload;
    }
    bool breaks = true;
    mutable int asked = 0;
    mutable uint16_t lastFlags = 0;
    int damaged = 0;
};

class TestData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    bool online = false;
};

inline datakit::CasSpec InsectController() {
    datakit::CasSpec spec = ragdolltest::IdleController();
    spec.layers.clear();
    datakit::CasLayerSpec main;
    main.name = u"main";
    for (const char16_t* name : InsectBase::kClipNames)
        main.animations.push_back(animtest::SequenceAnimation(name, 0));
    spec.layers.push_back(main);
    for (const char16_t* name : InsectBase::kVariableNames) spec.variables.push_back({name, 0, 0.0f, 0});
    spec.variables.push_back({u"v_walk_animation_speed", 0, 30.0f, 0});
    spec.variables.push_back({u"v_turn_animation_speed", 0, 2.0f, 0});
    return spec;
}

class InsectTest : public ragdolltest::RagdollFixture {
protected:
    static constexpr float kWalkPerStep = 0.5f;  // 30 / 60
    static constexpr float kTurnSpeed = 2.0f;

    void SetUp() override {
        RagdollFixture::SetUp();
        if (HasFatalFailure()) return;
        // Deaths, tumbles, sparks and spawns draw from the process-wide
        // generator, and a character's pose phase is the running number it
        // takes when made: each test starts both afresh, as a program's start
        // does, so what it sees does not hang on the tests before it.
        xgs::GlobalRandomSeed() = tpk::mt::kRandomDefaultSeed;
        characters::CharacterCounter() = 0;
        Write("INSECT.CAS", datakit::WriteCas(InsectController()));
        m_system = System::CreateInstance();
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        m_system->SetFileCache(&m_cache);
        m_system->SetPhysicsWorld(&m_holder);
        SetGameDataLink(&m_data);
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitInsect>>(u"KitInsect"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<xgs::game::SceneObjectFactory<FakeBreakable>>(u"FakeBreakable"));
        m_system->BeginScene();
        AddFloor(0.0f);
        for (int32_t type = 0; type < 3; ++type) WriteKind("KIND" + std::to_string(type) + ".TPO", Keys(type));
    }
    void TearDown() override {
        if (m_system) {
            m_system->EndScene();
            m_system->SetPhysicsWorld(nullptr);
            SetGameDataLink(nullptr);
            AttackTargetManager::DestroyInstance();
            TeamManager::DestroyInstance();
            System::DestroyInstance();
        }
        m_kept.clear();
        RagdollFixture::TearDown();
    }

    struct Key {
        const char16_t* name;
        TpoNode value;
    };
    // Every key the base reads, for a kind of `type`.
    std::vector<Key> Keys(int32_t type, float damageReaction = 10.0f) {
        return {{InsectBase::kKeyMoveSpeed, TpoNode::Float(2.0f)},
                {InsectBase::kKeyMoveSpeedScale, TpoNode::Float(1.5f)},
                {InsectBase::kKeyType, TpoNode::Int(type)},
                {InsectBase::kKeyDamageReaction, TpoNode::Float(damageReaction)},
                {InsectBase::kKeyAnimationModel,
                 TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                                 TpoNode::String(u"app:/insect.cas")})},
                {InsectBase::kKeyCollisionSetting, TpoNode::Array({TpoNode::Float(0.5f), TpoNode::Float(0.3f)})},
                {InsectBase::kKeyRagdoll, TpoNode::Array({TpoNode::String(u"app:/doll.hkt"), TpoNode::Data(m_binding)})},
                {InsectBase::kKeyRagdollContact,
                 TpoNode::Array({TpoNode::String(u""), TpoNode::Float(1.0f), TpoNode::Float(0.0f),
                                 TpoNode::Float(0.0f), TpoNode::Int(10)})}};
    }
    void WriteKind(const std::string& file, const std::vector<Key>& keys) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(u"KitInsect"));
        for (const Key& key : keys) writer.Add(key.name, key.value);
        Write(file, writer.Write(datakit::Endian::Little));
    }
    // An insect of the kind file standing with its feet at (x, y, z).
    KitInsect* Make(const std::string& file, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        KitInsect::InitParam param;
        const std::u16string path = AppPath(file);
        return static_cast<KitInsect*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    // The "app:/" path of a file written by Write.
    static std::u16string AppPath(const std::string& file) {
        std::string lower = file;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return u"app:/" + tpk::text::Utf8ToUtf16(lower);
    }
    KitInsect* MakeType(int32_t type, float y = 0.0f) { return Make("KIND" + std::to_string(type) + ".TPO", 0, y); }

    FakeBreakable* MakeBreakable() {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        FakeBreakable::InitParam param;
        return static_cast<FakeBreakable*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"FakeBreakable"), param));
    }

    // A fixed box (half extents hx, hy, hz) with its top at `top`; owner
    // recorded under property 0 when given.
    pal::physics::RigidBody* AddBox(float top, float hx, float hy, float hz, const void* owner = nullptr,
                                    float x = 0.0f, float z = 0.0f) {
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({hx, hy, hz, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_position[0] = x;
        info.m_position[1] = top - hy;
        info.m_position[2] = z;
        pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
        if (owner) body->AddProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
        World().AddEntity(body.Get());
        m_kept.push_back(body);
        return body.Get();
    }
    void AddFloor(float top) { AddBox(top, 200.0f, 1.0f, 200.0f); }

    // Frames of `steps` steps each.
    void Frames(int n, int32_t steps = 1) {
        for (int i = 0; i < n; ++i) m_system->Step(steps);
    }
    // Steps until the insect stands on the ground (a new one drops onto its
    // surface and lands first).
    void Settle(KitInsect* insect) {
        for (int i = 0; i < 80 && !(insect->IsOnGround() && insect->IsRunning(&InsectBase::ActionStand)); ++i)
            Frames(1);
        ASSERT_TRUE(insect->IsOnGround());
        ASSERT_TRUE(insect->IsRunning(&InsectBase::ActionStand));
    }
    // Hands the insect to the AI pass, so that input written by the test stays.
    void UnderAi(KitInsect* insect) {
        insect->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        Frames(1);
    }
    static int32_t Playing(KitInsect* insect) {
        return insect->Model().Controller().GetLayer(insect->GetMainLayer())->animation;
    }
    static float PlaySpeed(KitInsect* insect) {
        return insect->Model().Controller().GetLayer(insect->GetMainLayer())->speed;
    }
    static uint32_t LayerOf(pal::physics::WorldObject* body) { return body->GetCollisionFilterInfo() & 0x1F; }

    System* m_system = nullptr;
    tpk::fs::FileBufferCacheBase m_cache;
    TestData m_data;
    std::vector<pal::physics::Ref<pal::physics::RigidBody>> m_kept;
};

}  // namespace insecttest
