#pragma once
// The headless scene of the nest tests: the ragdoll tests' kit-made doll with
// a kit-made controller whose layer "main" holds the nests' clips (each ends
// after a set number of frames), a kit-made bundle with the spawn and centre
// points, parameter files written with the data kit and read through the
// scene's file cache, the real factory table, a camera that sees the origin
// and records its shakes, and a kit "ant" class for the generators to spawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/math/Random.h"
#include "base/text/Utf.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/effects/ParticleObject.h"
#include "graphics/device/Device.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/CharacterCounter.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "game/objects/cameras/CameraMessage.h"
#include "tests/animation_physics/ragdoll/RagdollFixture.h"
#include "tests/game/objects/cameras/ShakeCamera.h"
#include "tests/support/TestSupport.h"

namespace nesttest {

using datakit::TpoNode;
using tpk::mt::Vector;
using xgs::game::System;

// What the generators release: a plain game object.
class KitAnt : public GameObjectBase {
public:
    // The record spawners hand.
    using InitParam = GameObjectBase::InitParam;
    explicit KitAnt(InitParam& param) : GameObjectBase(param) {}
};

// Sees the origin from z -20 and keeps the shakes it is sent.
using camtest::ShakeCamera;

class FactorData : public GameDataLink {
public:
    EnemyFactors GetEnemyFactors() const override { return factors; }
    float GetPlayerCountFactor() const override { return players; }
    bool IsOnlineMode() const override { return online; }
    EnemyFactors factors;
    float players = 1.0f;
    bool online = false;
};

// An animation of the main layer that ends after `frames` frames.
inline datakit::CasAnimationSpec Clip(const std::u16string& name, float frames) {
    datakit::CasAnimationSpec a = animtest::SequenceAnimation(name, 0);
    a.end = datakit::CasEndFrame(frames);
    return a;
}

class NestTest : public ragdolltest::RagdollFixture {
protected:
    static constexpr float kClipFrames = 20.0f;

    void SetUp() override {
        RagdollFixture::SetUp();
        if (HasFatalFailure()) return;
        // Deaths, tumbles, sparks and spawns draw from the process-wide
        // generator, and a character's pose phase is the running number it
        // takes when made: each test starts both afresh, as a program's start
        // does, so what it sees does not hang on the tests before it.
        xgs::GlobalRandomSeed() = tpk::mt::kRandomDefaultSeed;
        characters::CharacterCounter() = 0;
        datakit::CasSpec cas = ragdolltest::IdleController();
        // "dead" plays a clip of its own, the one that carries the collapse events.
        datakit::CanmClipSpec fall = cas.clips.clips[0];
        fall.name = u"fall";
        cas.clips.clips.push_back(fall);
        cas.sequences.push_back({u"fall", {1}});
        datakit::CasLayerSpec main;
        main.name = u"main";
        for (const char16_t* name :
             {u"wakeup", u"move", u"damage", u"destroy", u"stage0", u"stage1", u"stage2", u"stage3"})
            main.animations.push_back(Clip(name, kClipFrames));
        datakit::CasAnimationSpec dead = animtest::SequenceAnimation(u"dead", 1);
        dead.end = datakit::CasEndFrame(kClipFrames);
        main.animations.push_back(dead);
        cas.layers = {main};
        Write("NEST.CAS", datakit::WriteCas(cas));
        m_bundle = datakit::WriteAnimationEventBundle(
            {{u"fall", {{u"崩壊エフェクト小", 2.0f, {}}, {u"崩壊エフェクト中", 4.0f, {}}, {u"崩壊エフェクト大", 6.0f, {}}}}},
            datakit::Endian::Little,
            {{u"出現位置", u"Chest", 0, {0.0f, 0.0f, 2.0f, 1.0f}, {}},
             {u"中心位置", u"Pelvis", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
             {u"gate_a", u"Chest", 0, {3.0f, 0.0f, 0.0f, 1.0f}, {}},
             {u"gate_b", u"Chest", 0, {-3.0f, 0.0f, 0.0f, 1.0f}, {}}});
        m_system = System::CreateInstance();
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        m_system->SetFileCache(&m_cache);
        m_system->SetPhysicsWorld(&m_holder);
        SetGameDataLink(&m_data);
        RegisterSceneObjectFactories(*m_system);
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitAnt>>(u"KitAnt"));
        m_system->BeginScene();
        datakit::TpoWriter ant;
        ant.Add(u"xgs_scene_object_class", TpoNode::String(u"KitAnt"));
        Write("ANT.TPO", ant.Write(datakit::Endian::Little));
    }
    void TearDown() override {
        if (m_system) {
            // Particle objects queue render commands naming themselves.
            xgl::gs::Device::Get().WaitIdle();
            m_system->EndScene();
            m_system->SetPhysicsWorld(nullptr);
            SetGameDataLink(nullptr);
            AttackTargetManager::DestroyInstance();
            TeamManager::DestroyInstance();
            System::DestroyInstance();
        }
        RagdollFixture::TearDown();
    }

    TpoNode AnimationModelNode() const {
        return TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                               TpoNode::String(u"app:/nest.cas"), TpoNode::Data(m_bundle)});
    }
    TpoNode RagdollNode() const {
        return TpoNode::Array({TpoNode::String(u"app:/doll.hkt"), TpoNode::Data(m_binding)});
    }
    void WriteParams(const std::string& file, const char16_t* className, std::vector<std::pair<std::u16string, TpoNode>> keys) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
        writer.Add(u"game_object_durability", TpoNode::Float(100.0f));
        for (auto& key : keys) writer.Add(key.first, key.second);
        Write(file, writer.Write(datakit::Endian::Little));
    }
    template <typename T>
    T* Make(const char16_t* path, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        GameObjectBase::InitParam param;
        return dynamic_cast<T*>(m_system->CreateSceneObjectFromParameters(&world, path, param));
    }
    ShakeCamera* AddCamera() {
        m_system->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase param;
        param.viewIndex = 0;
        param.world = tpk::mt::kIdentityMatrix;
        param.world.SetRow(3, {0.0f, 1.0f, -20.0f, 1.0f});
        param.cell = m_system->GetCell();
        auto* camera = new ShakeCamera(param);
        m_system->RegisterView(param.self);
        m_system->Step(0);
        return camera;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_system->Step(1);
            xgl::gs::Device::Get().WaitIdle();
        }
    }
    static SpawnSetting Setting(int32_t count, int32_t interval) {
        SpawnSetting setting;
        setting.kind = 0;
        setting.count = count;
        setting.interval = interval;
        setting.objectFile = u"app:/ant.tpo";
        setting.team = 1;
        return setting;
    }
    static DamageInfo Damage(float amount, const Vector& at = {0.0f, 1.5f, 0.0f, 1.0f}) {
        DamageInfo damage;
        damage.amount = amount;
        RefPair part;
        part.position = at;
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        SetSingle(damage.parts, part);
        return damage;
    }
    size_t CountParticles() {
        size_t n = 0;
        for (xgs::game::SceneObject* object : m_system->LiveObjects()) n += dynamic_cast<ParticleObject*>(object) ? 1 : 0;
        return n;
    }

    System* m_system = nullptr;
    tpk::fs::FileBufferCacheBase m_cache;
    FactorData m_data;
    std::vector<uint8_t> m_bundle;
};

}  // namespace nesttest
