#pragma once
// Shared pieces of the game-object tests: a scene system with the team and
// attack-target managers, a game object that records its hooks, parameter
// files written with the data kit and read through the scene's file cache,
// and recording stand-ins for the drop-item manager and the game data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace gameobjtest {

using xgs::game::SceneObject;
using xgs::game::System;
using xgs::game::UpdateContext;

// A game object that records the hooks the base calls and the messages it
// receives, and whose answers a test can set.
class TestGameObject : public GameObjectBase {
public:
    // The base's record, as spawners hand it.
    using InitParam = GameObjectBase::InitParam;

    explicit TestGameObject(InitParam& param) : GameObjectBase(param) {}

    bool IsDamageable(const DamageInfo&) override {
        ++damageableCalls;
        return damageable;
    }
    void OnDamageReaction(DamageInfo&) override { ++reactions; }
    void OnDead() override { ++deaths; }
    bool OnTeamChange(TeamID, bool) override {
        ++teamChanges;
        return acceptTeam;
    }
    void OnEncount() override { ++encounters; }
    void OnNetworkRevive() override { ++revives; }
    bool TryCapture(const CaptureInfo& capture) override {
        lastCapture = capture;
        return acceptCapture;
    }
    void OnCapturePull(void*) override { ++pulls; }
    void OnCaptureRelease(void*) override { ++releases; }
    bool OnMessage(uint32_t code, void* payload) override {
        received.push_back(code);
        if (code == GameObjectMessage::HealNotice) healed.push_back(static_cast<HealNoticeInfo*>(payload)->amount);
        if (code == GameObjectMessage::KillNotice) kills.push_back(static_cast<KillNoticeInfo*>(payload)->killed);
        return GameObjectBase::OnMessage(code, payload);
    }
    size_t Count(uint32_t code) const {
        size_t n = 0;
        for (uint32_t c : received) n += c == code ? 1 : 0;
        return n;
    }
    void MoveTo(const tpk::mt::Vector& position) {
        tpk::mt::Matrix world = GetWorld();
        world.SetRow(3, {position.x, position.y, position.z, 1.0f});
        SetWorld(world);
    }
    void Face(const tpk::mt::Vector& forward) {
        tpk::mt::Matrix world;
        tpk::mt::Matrix::FromDirection(world, forward);
        world.SetRow(3, GetPosition());
        SetWorld(world);
    }

    bool damageable = true;
    bool acceptTeam = true;
    int revives = 0;
    bool acceptCapture = true;
    int damageableCalls = 0;
    int reactions = 0;
    int deaths = 0;
    int teamChanges = 0;
    int encounters = 0;
    int pulls = 0;
    int releases = 0;
    std::vector<uint32_t> received;
    std::vector<float> healed;
    std::vector<GameObjectBase*> kills;
    CaptureInfo lastCapture;
};

// A nest: a game object that steps its own object generator each update.
class GeneratorNest : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit GeneratorNest(InitParam& param) : GameObjectBase(param) {
        generator.owner = this;
        EnableUpdates(UpdateFlags::Update);
    }
    void Update(const xgs::game::UpdateContext& context) override {
        GameObjectBase::Update(context);
        generator.Update(GetWorld());
    }
    ObjectGenerator generator;
};

// Records every drop a dying object asks for.
class RecordingDropSink : public DropSink {
public:
    struct Drop {
        tpk::mt::Vector position;
        float radius;
        float credit;
    };
    void DropItems(const tpk::mt::Vector& position, float radius, float credit) override {
        drops.push_back({position, radius, credit});
    }
    std::vector<Drop> drops;
};

// Game data whose answers a test sets.
class TestGameData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    int32_t GetDifficulty() const override { return difficulty; }
    float ScaleByDifficulty(float value) const override { return value * difficultyScale; }
    int32_t GetMissionIndex() const override { return missionIndex; }
    int32_t GetMissionCount() const override { return missionCount; }
    DropLevels GetDropLevels() const override { return dropLevels; }
    int32_t GetLocalPlayerCount() const override { return localPlayers; }
    int32_t GetSoldierClass(int32_t player) const override { return player == 0 ? 10 : 20; }
    // Class 10 may find weapons 100 and 101, class 20 weapon 200.
    std::vector<WeaponCandidate> GetWeaponCandidates(float lo, float hi, int32_t soldierClass) const override {
        asked.push_back({lo, hi});
        if (!weapons) return {};
        if (soldierClass == 10) return {{100, 1.0f}, {101, 3.0f}};
        return {{200, 2.0f}};
    }
    std::vector<RoomTotal> GetRoomTotals() const override { return roomTotals; }

    bool online = false;
    int32_t difficulty = kNormal;
    float difficultyScale = 1.0f;
    int32_t missionIndex = 0;
    int32_t missionCount = 0;
    DropLevels dropLevels;
    int32_t localPlayers = 1;
    bool weapons = true;
    std::vector<RoomTotal> roomTotals;
    mutable std::vector<std::pair<float, float>> asked;
};

// A scene system (no physics world needed: the null world steps the passes),
// the team and attack-target managers, parameter files in a temporary
// folder mounted at "app:/".
class GameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = System::CreateInstance();
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        m_system->SetFileCache(&m_cache);
        SetDropSink(&m_drops);
        SetGameDataLink(&m_data);
        m_system->BeginScene();
    }
    void TearDown() override {
        m_system->EndScene();
        SetGameDataLink(nullptr);
        SetDropSink(nullptr);
        AttackTargetManager::DestroyInstance();
        TeamManager::DestroyInstance();
        System::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
    }

    // Registers the factory of TestGameObject under "TestGameObject".
    SceneObject::FactoryBase* Factory() {
        if (!m_system->GetSceneObjectFactory(u"TestGameObject"))
            m_system->RegisterFactory(
                tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TestGameObject>>(u"TestGameObject"));
        return m_system->GetSceneObjectFactory(u"TestGameObject");
    }
    // An object without a parameter document at position.
    TestGameObject* Make(const tpk::mt::Vector& position = {0.0f, 0.0f, 0.0f, 1.0f}) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {position.x, position.y, position.z, 1.0f});
        TestGameObject::InitParam param;
        return static_cast<TestGameObject*>(m_system->CreateSceneObject(&world, Factory(), param));
    }
    // A nest at position, pending in the scene until the next step.
    GeneratorNest* MakeNest(const tpk::mt::Vector& position) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {position.x, position.y, position.z, 1.0f});
        GeneratorNest::InitParam param;
        param.world = &world;
        xgs::game::SceneObjectHandle holder;
        param.selfHolder = &holder;
        auto* nest = new GeneratorNest(param);
        m_system->AddPending(holder);
        return nest;
    }
    // Writes "app:/<name>" with the class key and the given values.
    void WriteParams(const std::string& name, datakit::TpoWriter writer,
                     datakit::Endian endian = datakit::Endian::Little) {
        writer.Add(u"xgs_scene_object_class", datakit::TpoNode::String(u"TestGameObject"));
        ASSERT_TRUE(WriteFile(name, writer.Write(endian)));
    }
    // Virtual paths are looked up in upper case, so that is how files lie.
    template <typename Bytes>
    bool WriteFile(const std::string& name, const Bytes& bytes) {
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return m_dir.Write(upper, bytes);
    }
    // An object made from "app:/<name>" through the scene's factory.
    TestGameObject* MakeFrom(const std::string& name, const tpk::mt::Vector& position = {0.0f, 0.0f, 0.0f, 1.0f}) {
        Factory();
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {position.x, position.y, position.z, 1.0f});
        TestGameObject::InitParam param;
        const std::u16string path = u"app:/" + tpk::text::Utf8ToUtf16(name);
        return static_cast<TestGameObject*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    // A damage record from attacker (may be null) of a team.
    static DamageInfo Damage(float amount, GameObjectBase* attacker = nullptr, int32_t attackerTeam = kNoTeam,
                             uint16_t flags = 0) {
        DamageInfo damage;
        damage.amount = amount;
        damage.attackerTeam = attackerTeam;
        damage.flags = flags;
        if (attacker) damage.attacker = tpk::ut::WeakPtr<SceneObject>(attacker->LockSelf());
        return damage;
    }
    static void Hit(GameObjectBase* object, DamageInfo& damage) {
        object->DeliverMessage(GameObjectMessage::Damage, &damage);
    }
    // Runs n scene frames of one step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_system->Step(1);
    }

    System* m_system = nullptr;
    testsupport::TempDir m_dir;
    tpk::fs::FileBufferCacheBase m_cache;
    RecordingDropSink m_drops;
    TestGameData m_data;
};

// The rig with a real physics world as the scene's world.
class PhysicsGameObjectTest : public GameObjectTest {
protected:
    void SetUp() override {
        xgs::game::PhysicsWorld::SetScene(&m_world);
        GameObjectTest::SetUp();
        m_system->SetPhysicsWorld(&m_world);
        m_system->BeginScene();
    }
    void TearDown() override {
        m_system->EndScene();
        m_system->SetPhysicsWorld(nullptr);
        GameObjectTest::TearDown();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }
    xgs::game::PhysicsWorld m_world;
};

}  // namespace gameobjtest
