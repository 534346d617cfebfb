// The physics layer's hits, probes and aim points reaching real game
// objects through the link the game layer registers: kit-made bodies owned
// by game objects, struck by a creature's parts, caught in a blast or held
// by a capture probe, are damaged and captured through the objects' own
// rules and read their teams from the team manager.
#include "game/objects/GamePhysicsLink.h"

#include "GameObjectRig.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/GameObjectStartup.h"
#include "platform/physics/CollisionFile.h"
#include "platform/physics/World.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace game_physics_link_test {

using gameobjtest::TestGameObject;
using tpk::mt::Vector;

// Locators of one group on one node (the creature's own matrix).
class NodeLocators : public LocatorSet {
public:
    uint32_t GetCount(int32_t g) const override { return g == group ? static_cast<uint32_t>(points.size()) : 0; }
    bool GetLocator(int32_t g, uint32_t index, Locator& out) const override {
        if (g != group || index >= points.size()) return false;
        out = points[index];
        return true;
    }
    void Add(const std::u16string& name, const Vector& at, float radius) {
        Locator locator;
        locator.name = name;
        locator.translation = at;
        locator.radius = radius;
        locator.node = &node;
        points.push_back(locator);
    }
    int32_t group = PartStateMap::kLocatorGroup;
    std::vector<Locator> points;
    tpk::mt::Matrix node = tpk::mt::kIdentityMatrix;
};

// Records the presets started through it.
class RecordingPresetPlayer : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t*, const Vector&) override {}
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const Vector& position) override {
        played.push_back({preset.cueId, position});
        return {};
    }
    struct Played {
        int32_t cue;
        Vector position;
    };
    std::vector<Played> played;
};

class GamePhysicsLinkTest : public gameobjtest::PhysicsGameObjectTest {
protected:
    void SetUp() override {
        PhysicsGameObjectTest::SetUp();
        InstallGameObjects();
    }
    void TearDown() override {
        UninstallGameObjects();
        PhysicsGameObjectTest::TearDown();
    }
    // A game object of a team whose one kit-made body (a capsule bone of a
    // ragdoll file) stands upright at `at`.
    TestGameObject* WithBody(TeamID team, const Vector& at, pal::physics::RigidBody** bodyOut = nullptr) {
        TestGameObject* object = Make(at);
        object->SetTeam(team, true);
        datakit::RagdollSpec spec;
        datakit::RagdollBoneSpec bone;
        bone.name = "body";
        bone.from[0] = bone.to[0] = at.x;
        bone.from[1] = at.y - 0.5f;
        bone.to[1] = at.y + 0.5f;
        bone.from[2] = bone.to[2] = at.z;
        bone.radius = 0.3f;
        spec.bones.push_back(bone);
        const std::vector<uint8_t> bytes = datakit::WriteRagdollCollisionFile(spec);
        pal::physics::Ref<pal::physics::CollisionFile> file = pal::physics::CollisionFile::Load(bytes.data(), bytes.size());
        EXPECT_TRUE(file && file->GetFirstSystem() && !file->GetFirstSystem()->bodies.empty());
        if (!file || !file->GetFirstSystem() || file->GetFirstSystem()->bodies.empty()) return object;
        pal::physics::RigidBody* body = file->GetFirstSystem()->bodies[0].Get();
        object->AttachBody(*body, 3);
        m_world.GetWorld()->AddEntity(body);
        m_files.push_back(file);
        if (bodyOut) *bodyOut = body;
        return object;
    }

    std::vector<pal::physics::Ref<pal::physics::CollisionFile>> m_files;
};

TEST_F(GamePhysicsLinkTest, TheLinkAnswersFromTheGameObjectsAndTheTeamManager) {
    const xgs::havok::GameObjectLink& link = xgs::havok::GetGameObjectLink();
    ASSERT_NE(dynamic_cast<const GamePhysicsLink*>(&link), nullptr);
    TestGameObject* ant = Make();
    ant->SetTeam(1, true);
    EXPECT_TRUE(link.IsGameObject(ant));
    EXPECT_EQ(link.GetTeam(ant), 1);
    EXPECT_EQ(link.GetTeamRelation(0, 1), xgs::havok::GameObjectLink::kHostile);
    EXPECT_EQ(link.GetTeamRelation(0, 2), kTeamFriendly);
    EXPECT_FALSE(link.IsRemote(ant));
    ant->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    EXPECT_TRUE(link.IsRemote(ant));
    EXPECT_FALSE(link.IsDead(ant));
    ant->Kill();
    EXPECT_TRUE(link.IsDead(ant));
    EXPECT_EQ(link.FindBodyByKey(ant, 0), nullptr);
    EXPECT_FALSE(link.IsGameObject(nullptr));
    EXPECT_EQ(link.GetTeam(nullptr), xgs::havok::GameObjectLink::kNoTeam);
    UninstallGameObjects();
    EXPECT_FALSE(xgs::havok::GetGameObjectLink().IsGameObject(ant));
    InstallGameObjects();
}

TEST_F(GamePhysicsLinkTest, ACreaturesStrikingPartDamagesHostilesThroughTheirRulesAndSparesItsTeam) {
    TestGameObject* creature = Make({0, 0, 0, 1});
    creature->SetTeam(1, true);
    TestGameObject* soldier = WithBody(0, {1.0f, 0.0f, 0.0f, 1.0f});
    TestGameObject* ally = WithBody(1, {-1.0f, 0.0f, 0.0f, 1.0f});
    TestGameObject* neutral = WithBody(3, {0.0f, 0.0f, 1.0f, 1.0f});
    NodeLocators locators;
    locators.Add(u"jaw", {0, 0, 0, 1}, 1.5f);
    PartStateMap parts;
    parts.Build(creature, locators);
    // The record's team comes from the creature through the link.
    ASSERT_EQ(parts.groups.count(u"jaw"), 1u);
    EXPECT_EQ(parts.groups[u"jaw"].record.attackerTeam, 1);

    parts.Set(u"jaw", 30.0f, 0.0f, 1.0f, 0);
    parts.Update();
    EXPECT_FLOAT_EQ(soldier->durability, 70.0f);
    EXPECT_TRUE(soldier->encountered);
    EXPECT_FLOAT_EQ(ally->durability, 100.0f);  // a friend without the friendly-fire flag
    EXPECT_FLOAT_EQ(neutral->durability, 70.0f);
    EXPECT_EQ(parts.groups[u"jaw"].record.Result(), 0);
    // While forced, the group hits each object once.
    parts.Update();
    EXPECT_FLOAT_EQ(soldier->durability, 70.0f);

    // With the friendly-fire flag the ally takes the difficulty's share
    // (Normal: a quarter); a killing strike reports the kill.
    parts.ResetAll();
    parts.groups[u"jaw"].hitSet.Clear();
    parts.Set(u"jaw", 80.0f, 0.0f, 1.0f, DamageFlags::HurtsFriends);
    parts.Update();
    EXPECT_FLOAT_EQ(ally->durability, 80.0f);
    EXPECT_TRUE(soldier->IsDead());
    EXPECT_TRUE(soldier->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(parts.groups[u"jaw"].record.Result() & 1, 1);
    ASSERT_EQ(creature->kills.size(), 2u);  // the soldier and the neutral
}

TEST_F(GamePhysicsLinkTest, HostileBodiesShieldWhatLiesBehindThemFromABlast) {
    // Team 0's blast at the origin; the ant (team 1) stands between it and
    // one soldier of team 0, another soldier stands in the open.
    TestGameObject* ant = WithBody(1, {2.0f, 0.0f, 0.0f, 1.0f});
    TestGameObject* hidden = WithBody(0, {4.0f, 0.0f, 0.0f, 1.0f});
    TestGameObject* open = WithBody(0, {0.0f, 0.0f, 4.0f, 1.0f});
    DamageInfo blast = Damage(30.0f, nullptr, 0, DamageFlags::HurtsFriends);
    blast.position = {0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t result = 0;
    HitSet seen;
    hit_query::SphereDamage(blast, &result, &seen, 6.0f, 9);
    EXPECT_FLOAT_EQ(ant->durability, 70.0f);
    EXPECT_FLOAT_EQ(hidden->durability, 100.0f);
    EXPECT_FLOAT_EQ(open->durability, 92.5f);  // a friend, hurt by Normal's quarter
    EXPECT_EQ(seen.Size(), 2u);
    EXPECT_EQ(result, 0);
    // The team property follows SetTeam: once the ant changes sides it no
    // longer shields, and the set keeps the others from a second hit.
    ant->SetTeam(2, true);
    hit_query::SphereDamage(blast, &result, &seen, 6.0f, 9);
    EXPECT_FLOAT_EQ(hidden->durability, 92.5f);
    EXPECT_FLOAT_EQ(open->durability, 92.5f);
}

TEST_F(GamePhysicsLinkTest, TheCaptureProbeCapturesThroughTheObjectsRules) {
    TestGameObject* web = Make();
    web->SetTeam(1, true);
    pal::physics::RigidBody* body = nullptr;
    TestGameObject* human = WithBody(0, {0.0f, 0.0f, 0.0f, 1.0f}, &body);
    RecordingPresetPlayer sounds;
    xgl::anm::SetSoundPresetPlayer(&sounds);
    struct PlayerGuard {
        ~PlayerGuard() { xgl::anm::SetSoundPresetPlayer(nullptr); }
    } guard;
    audio::SoundBankData bank;
    PhantomProbe probe;
    probe.Create(1, web, m_world.GetWorld(), 0, 0.5f);
    probe.captureSound.bank = &bank;
    probe.captureSound.cueId = 12;
    m_world.GetWorld()->AddPhantom(probe.GetPhantom());
    const tpk::mt::Matrix hold = tpk::mt::kIdentityMatrix;
    float dt = 0.125f;

    // Not capturable: refused, and bitten four times the capture damage.
    probe.Update({0.0f, 0.0f, 0.0f, 1.0f}, hold, nullptr, &dt);
    EXPECT_EQ(probe.target.StrongCount(), 0);
    EXPECT_EQ(human->captureState, 0);
    EXPECT_FLOAT_EQ(human->durability, 60.0f);

    human->flags |= GameObjectFlags::Capturable;
    probe.StopProbing();
    m_world.GetWorld()->AddPhantom(probe.GetPhantom());
    probe.Update({0.0f, 0.0f, 0.0f, 1.0f}, hold, nullptr, &dt);
    ASSERT_EQ(probe.target.StrongCount(), 1);
    EXPECT_EQ(human->captureState, 1);
    EXPECT_EQ(human->lastCapture.state, 1);
    EXPECT_EQ(human->lastCapture.capturer.Lock().Get(), web);
    EXPECT_EQ(human->lastCapture.body, body);
    EXPECT_EQ(human->lastCapture.online, 0);
    EXPECT_EQ(probe.part, 3);
    EXPECT_FLOAT_EQ(human->durability, 50.0f);  // the capture bite
    ASSERT_EQ(sounds.played.size(), 1u);  // the capture sound
    EXPECT_EQ(sounds.played[0].cue, 12);
    // Held: pulled each step; released once the object no longer records it.
    const int pulls = human->pulls;
    probe.Update({0.0f, 0.0f, 0.0f, 1.0f}, hold, nullptr, &dt);
    EXPECT_EQ(human->pulls, pulls + 1);
    human->captureState = 0;
    probe.Update({0.0f, 0.0f, 0.0f, 1.0f}, hold, nullptr, &dt);
    EXPECT_EQ(probe.target.StrongCount(), 0);
    EXPECT_EQ(human->releases, 1);
}

TEST_F(GamePhysicsLinkTest, ACaptureProbeLeavesItsOwnTeamAndTheDeadAlone) {
    TestGameObject* web = Make();
    web->SetTeam(1, true);
    TestGameObject* ant = WithBody(1, {0.0f, 0.0f, 0.0f, 1.0f});
    TestGameObject* corpse = WithBody(0, {0.2f, 0.0f, 0.0f, 1.0f});
    ant->flags |= GameObjectFlags::Capturable;
    corpse->flags |= GameObjectFlags::Capturable;
    corpse->Kill();
    PhantomProbe probe;
    probe.Create(1, web, m_world.GetWorld(), 0, 0.5f);
    m_world.GetWorld()->AddPhantom(probe.GetPhantom());
    float dt = 0.125f;
    probe.Update({0.1f, 0.0f, 0.0f, 1.0f}, tpk::mt::kIdentityMatrix, nullptr, &dt);
    EXPECT_EQ(probe.target.StrongCount(), 0);
    EXPECT_EQ(ant->Count(GameObjectMessage::Capture), 0u);
    EXPECT_EQ(corpse->Count(GameObjectMessage::Capture), 0u);
}

TEST_F(GamePhysicsLinkTest, ACreaturesAimPointsAreItsAttackTargetEntries) {
    TestGameObject* creature = Make();
    creature->SetTeam(1, true);
    NodeLocators locators;
    locators.group = 5;
    locators.Add(u"head", {0.0f, 2.0f, 0.0f, 1.0f}, 0.0f);
    locators.Add(u"tail", {0.0f, 1.0f, -3.0f, 1.0f}, 0.0f);
    locators.node.SetRow(3, {10.0f, 0.0f, 0.0f, 1.0f});
    NodeTargetList aims;
    aims.Build(creature, locators, 5);
    ASSERT_EQ(aims.entries.size(), 2u);
    ASSERT_EQ(creature->GetAttackTargets().Count(), 2u);
    aims.Update();
    const AttackTarget& head = *creature->GetAttackTargets()[0].Get();
    EXPECT_EQ(static_cast<const xgs::havok::AttackTarget*>(&head), aims.entries[0].target);
    EXPECT_EQ(head.object, creature);
    EXPECT_FLOAT_EQ(head.position.x, 10.0f);
    EXPECT_FLOAT_EQ(head.position.y, 2.0f);
    EXPECT_FLOAT_EQ(creature->GetAttackTargets()[1].Get()->position.z, -3.0f);
    // Objects that are no game objects get none.
    EXPECT_EQ(xgs::havok::GetGameObjectLink().AddAttackTarget(nullptr), nullptr);
}

}  // namespace game_physics_link_test
