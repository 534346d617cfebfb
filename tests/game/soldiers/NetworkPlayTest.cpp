// The sample Vuduvi and its rifle on two peers in one scene (the loopback
// link): the local player's soldier jumps and fires, and its remote copy
// follows with the same jump and the same muzzle and bullet serials; killed
// or thrown, the copy's ragdoll keeps to the roots the owner sends as its
// body goes and comes to lie where the owner's does, and knocked down
// alone, the copy gets up where its standing owner stands.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/soldiers/PlayableRig.h"
#include "tests/support/TestSupport.h"

namespace network_play_test {

using tpk::mt::Vector;

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

class NetworkPlayTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        if (HasFatalFailure()) return;
        // The game's classes for the rifle's bullets.
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
        SetGameNetworkLink(&m_link);
        SetGameDataLink(&m_data);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        SetGameDataLink(nullptr);
        PlayableScene::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    SoldierBase* Make(float x) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {x, 0.0f, 0.0f, 1.0f});
        SoldierBase::InitParam param;
        auto* soldier = dynamic_cast<SoldierBase*>(
            m_system->CreateSceneObjectFromParameters(&world, sampledata::kVuduviFile, param));
        if (!soldier) return nullptr;
        soldier->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
        // As a player's equipment arms it: the rifle in the one set.
        soldier->AddWeapon(sampledata::kRifleFile);
        soldier->SelectInitialWeapons();
        return soldier;
    }
    // The local soldier at the origin and its copy 3 to the side, settled.
    void MakePair(SoldierBase** local, SoldierBase** copy) {
        *local = Make(0.0f);
        *copy = Make(3.0f);
        ASSERT_NE(*local, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*local, *copy, 1);
        Steps(10);
    }
    // A pair killed on both peers, each lying in its ragdoll after three
    // seconds of its own fall.
    void MakeDownedPair(SoldierBase** local, SoldierBase** copy) {
        MakePair(local, copy);
        if (HasFatalFailure()) return;
        for (SoldierBase* soldier : {*local, *copy}) {
            soldier->Kill();
            soldier->ChangeAction(&HumanBase::Ragdoll);
        }
        Steps(180);
        ASSERT_TRUE((*local)->ragdollActive && (*copy)->ragdollActive);
        ASSERT_GT((*local)->ragdoll.GetBodyCount(), 0u);
    }
    static Vector RagdollRoot(SoldierBase& soldier) {
        const RagdollController::Body& body = soldier.ragdoll.GetBody(0);
        return body.rigidBody ? xgs::havok::FromPhysics(body.rigidBody->GetPosition()) : Vector{};
    }
    // The soldier's ragdoll parts out of the physics world (the two peers
    // share one scene here), to be moved by hand.
    static void TakeRagdollOutOfWorld(SoldierBase& soldier) {
        for (size_t i = 0; i < soldier.ragdoll.GetBodyCount(); ++i) {
            pal::physics::RigidBody* part = soldier.ragdoll.GetBody(i).rigidBody.Get();
            if (part && part->GetWorld()) part->GetWorld()->RemoveEntity(part);
        }
    }
    // Moves every ragdoll part `dz` units along z.
    static void SlideRagdoll(SoldierBase& soldier, float dz) {
        for (size_t i = 0; i < soldier.ragdoll.GetBodyCount(); ++i) {
            pal::physics::RigidBody* part = soldier.ragdoll.GetBody(i).rigidBody.Get();
            if (!part) continue;
            const Vector at = xgs::havok::FromPhysics(part->GetPosition());
            part->SetPosition(xgs::havok::ToPhysics(Vector{at.x, at.y, at.z + dz, 1.0f}));
        }
    }
    // How far apart the two ragdolls' roots lie along the ground.
    static float Apart(SoldierBase& a, SoldierBase& b) {
        const Vector p = RagdollRoot(a), q = RagdollRoot(b);
        return std::hypot(p.x - q.x, p.z - q.z);
    }
    // How far apart the two soldiers stand along the ground.
    static float StandApart(SoldierBase& a, SoldierBase& b) {
        const Vector p = a.GetPosition(), q = b.GetPosition();
        return std::hypot(p.x - q.x, p.z - q.z);
    }
    // A pair come together, then both thrown, each kept down until told
    // to get up.
    void ThrowKeptDown(SoldierBase& local, SoldierBase& copy) {
        Play(local, 60, [] {});
        local.getUpMotionLimit = copy.getUpMotionLimit = -1.0f;
        local.ChangeAction(&HumanBase::Ragdoll);
        copy.ChangeAction(&HumanBase::Ragdoll);
    }
    // The flags of the last record carried.
    uint32_t RecordFlags() const {
        tpk::SerialStream stream(m_link.lastRecord.data(), m_link.lastRecord.size());
        return static_cast<uint32_t>(stream.ReadInt());
    }
    // Steps as the game plays them: the owner's periodic record goes every
    // kRecordSteps steps and its events as they are sent. `each` runs
    // before every step.
    static constexpr int kRecordSteps = 6;
    template <typename Each>
    void Play(SoldierBase& local, int steps, Each each) {
        for (int i = 0; i < steps; ++i) {
            if (m_played++ % kRecordSteps == 0) m_link.Sync(local);
            m_link.Deliver();
            each();
            Steps(1);
        }
    }
    int m_played = 0;
    // Steps with the owner's periodic record carried to its copy before each.
    void Carry(SoldierBase& local, int steps) {
        for (int i = 0; i < steps; ++i) {
            m_link.Sync(local);
            Steps(1);
        }
    }
    static int64_t CodeOf(const netloop::LoopbackLink::Sent& sent) {
        tpk::SerialStream stream(sent.bytes.data(), sent.bytes.size());
        return stream.ReadInt();
    }

    netloop::LoopbackLink m_link;
    OnlineData m_data;
};

TEST_F(NetworkPlayTest, TheCopyJumpsWhenThePlayersSoldierJumps) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    m_link.sent.clear();
    local->ChangeAction(&HumanBase::JumpStart);
    int steps = 0;
    while (m_link.sent.empty() && steps < 60) Steps(1), ++steps;
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_EQ(CodeOf(m_link.sent[0]), HumanBase::kJumpEventCode);
    const float before = copy->GetPosition().y;
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_NEAR(copy->syncControl.target.x, local->GetPosition().x, 0.05f) << "the jump carries the position";
    float highest = before;
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        highest = std::max(highest, copy->GetPosition().y);
    }
    EXPECT_GT(highest - before, 0.3f) << "the copy leaves the ground";
}

TEST_F(NetworkPlayTest, TheCopysRifleFiresFromTheSentMuzzleWithTheSameSerials) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(local->GetWeapons().size(), 1u);
    WeaponBase* rifle = local->GetWeapons()[0];
    WeaponBase* copyRifle = copy->GetWeapons()[0];
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(copyRifle, nullptr);
    ASSERT_FALSE(rifle->GetMuzzles().empty());
    EXPECT_EQ(rifle->GetShotSyncLevel(), 2) << "the sample rifle sends its muzzle's rotation";
    m_link.sent.clear();
    for (int shot = 0; shot < 3; ++shot) {
        SCOPED_TRACE(shot);
        // The copy aims a quarter turn off; the sent rotation takes its place.
        tpk::mt::Matrix turned = copyRifle->aimMatrix;
        turned.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
        turned.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
        copyRifle->aimMatrix = turned;
        const int32_t serial = rifle->shotSerial;
        rifle->FireShot(shot, nullptr);
        EXPECT_EQ(rifle->shotSerial, serial + 1);
        ASSERT_EQ(m_link.sent.size(), 1u);
        EXPECT_TRUE(m_link.sent[0].queued);
        tpk::SerialStream event(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
        for (int item = 0; item < 5; ++item) event.ReadInt();
        EXPECT_EQ(event.ReadInt(), serial) << "the serial of the shot's first bullet";
        ASSERT_EQ(m_link.Deliver(), 1u);
        const tpk::mt::Matrix& sent = rifle->GetMuzzles()[0].world;
        const tpk::mt::Matrix& replayed = copyRifle->GetMuzzles()[0].world;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(replayed.m[r][c], sent.m[r][c], 0.01f) << r << "," << c;
        EXPECT_NEAR(replayed.m[3][0] - sent.m[3][0], 3.0f, 0.05f) << "the position stays the copy's own";
        EXPECT_EQ(copyRifle->shotSerial, 0) << "a replay uses the sender's serials, not its own";
    }
}

// Killed on both peers, the two ragdolls fall each by its own simulation
// and come to lie apart (the copy was made three units to the side, and the
// owner's is moved three units on). The first of the owner's records that
// carries its ragdoll root moves the copy's ragdoll there: the owner's
// record wins over where the copy's own fall left it.
TEST_F(NetworkPlayTest, ACopysRagdollIsMovedToWhereTheOwnersLiesByTheFirstRootItGets) {
    SoldierBase *local, *copy;
    // Both fall and lie still, nothing sent.
    MakeDownedPair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    local->ragdoll.TranslateDynamicBodies({0.0f, 0.0f, 3.0f, 0.0f});
    Steps(60);
    ASSERT_GT(Apart(*local, *copy), 2.5f);
    bool root = false;
    for (int i = 0; i < 200 && !root; ++i) {
        m_link.Sync(*local);
        root = (RecordFlags() & SoldierBase::kSyncRagdoll) != 0;
        if (!root) Steps(1);
    }
    ASSERT_TRUE(root) << "a lying soldier sends its ragdoll root";
    Steps(2);
    EXPECT_LT(Apart(*local, *copy), 0.5f);
    EXPECT_GT(copy->SyncSnapCount(), 0);
}

// The owner's ragdoll dragged along (as the walking tank drags a thrown
// soldier), never still; the copy's lies still where its own fall left it.
// From the second root record on, the copy's ragdoll is moved to the
// owner's root as the records come.
TEST_F(NetworkPlayTest, ACopysRagdollLyingStillFollowsTheRootOfAnOwnerDraggedAlong) {
    SoldierBase *local, *copy;
    MakeDownedPair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 900 && copy->SyncSnapCount() == 0; ++i) {
        local->ragdoll.TranslateDynamicBodies({0.0f, 0.0f, 0.05f, 0.0f});
        m_link.Sync(*local);
        Steps(1);
    }
    ASSERT_GT(copy->SyncSnapCount(), 0) << "moved although the owner's ragdoll never lay still";
    const Vector at = RagdollRoot(*copy), owner = copy->ragdollSync.root;
    EXPECT_LT(std::hypot(at.x - owner.x, at.z - owner.z), 0.5f) << "at the owner's last root";
}

// A live soldier's copy knocked down by a collision of its own while its
// owner stands (the owner's records say so every step) gets up a second on,
// where the owner stands, long before its own ragdoll would; half a second
// on it still lies, since an owner thrown a little after its copy is seen
// down that much later. A copy whose owner lies in its ragdoll too stays
// down by the owner's word.
TEST_F(NetworkPlayTest, ACopyKnockedDownWhileItsOwnerStandsGetsUpWhereTheOwnerStands) {
    struct Case {
        const char* name;
        bool ownerDown;
    };
    for (const Case& c : {Case{"the owner stands", false}, Case{"the owner lies too", true}}) {
        SCOPED_TRACE(c.name);
        SoldierBase *local, *copy;
        MakePair(&local, &copy);
        ASSERT_FALSE(HasFatalFailure());
        // Thrown before the follow brings it near its owner: it lies some
        // three units off.
        Carry(*local, 2);
        if (c.ownerDown) local->ChangeAction(&HumanBase::Ragdoll);
        copy->ChangeAction(&HumanBase::Ragdoll);
        Carry(*local, 30);
        EXPECT_TRUE(copy->ragdollActive) << "half a second down";
        // The step it gets up: the two share one scene here, so two bodies
        // in one place shove each other apart after it.
        for (int i = 0; i < 40 && copy->ragdollActive; ++i) Carry(*local, 1);
        EXPECT_EQ(copy->ragdollActive, c.ownerDown);
        if (!c.ownerDown) {
            const Vector a = local->GetPosition(), b = copy->GetPosition();
            EXPECT_LT(std::hypot(a.x - b.x, a.z - b.z), 0.5f) << "the copy gets up where its owner stands";
            EXPECT_GT(copy->SyncSnapCount(), 0);
        }
        local->Remove();
        copy->Remove();
        Steps(2);
    }
}

// Both thrown, the owner gets up first (at once, here); the copy's own
// ragdoll comes to rest and gets up less than a second later, three units
// from where it started: it rises where its owner stands, not pulled there
// step by step.
TEST_F(NetworkPlayTest, ACopyRisingByItselfAfterItsOwnerRoseStandsWhereTheOwnerStands) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Carry(*local, 2);
    local->ChangeAction(&HumanBase::Ragdoll);
    copy->ChangeAction(&HumanBase::Ragdoll);
    Carry(*local, 50);
    local->ChangeAction(&HumanBase::GetUp);
    int steps = 0;
    for (; steps < 200 && copy->ragdollActive; ++steps) Carry(*local, 1);
    ASSERT_FALSE(copy->ragdollActive);
    EXPECT_LT(steps, 59) << "the copy's ragdoll rested and rose by itself";
    const Vector a = local->GetPosition(), b = copy->GetPosition();
    EXPECT_LT(std::hypot(a.x - b.x, a.z - b.z), 0.5f) << "the copy rises where its owner stands";
}

// The owner's ragdoll root goes in its records at once when the ragdoll
// starts, again whenever the body has moved on half a unit from the root last
// sent (thrown, dragged along), else at growing intervals while it lies;
// a second throw is sent at once again however long the first one lay.
TEST_F(NetworkPlayTest, AnOwnersRagdollRootIsSentAtOnceAndAgainAsTheBodyMovesOn) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // The records of `count` syncs a record interval apart that carry the
    // root, the body dragged `drag` units along before each.
    auto rootsSent = [&](int count, float drag) {
        std::vector<int> at;
        for (int r = 0; r < count; ++r) {
            if (drag != 0.0f) local->ragdoll.TranslateDynamicBodies({0.0f, 0.0f, drag, 0.0f});
            m_link.Sync(*local);
            if (RecordFlags() & SoldierBase::kSyncRagdoll) at.push_back(r);
            Steps(kRecordSteps);
        }
        return at;
    };
    auto largestGap = [](const std::vector<int>& at, int count) {
        int gap = at.empty() ? count : at.front();
        for (size_t i = 1; i < at.size(); ++i) gap = std::max(gap, at[i] - at[i - 1]);
        return gap;
    };
    // Kept down until told to get up.
    local->getUpMotionLimit = -1.0f;
    for (int thrown = 0; thrown < 2; ++thrown) {
        SCOPED_TRACE(thrown == 0 ? "the first throw" : "a second throw after a long lie");
        local->ChangeAction(&HumanBase::Ragdoll);
        Steps(1);
        ASSERT_TRUE(local->ragdollActive);
        EXPECT_EQ(rootsSent(1, 0.0f), std::vector<int>{0}) << "the root of a new throw goes at once";
        Steps(180);
        const std::vector<int> lying = rootsSent(60, 0.0f);
        // (A body left lying here creeps a unit or two in those 60, and is
        // sent again each time it has crept half a unit.)
        EXPECT_GE(lying.size(), 2u) << "a lying body is sent on";
        EXPECT_GE(largestGap(lying, 60), 4) << "at growing intervals";
        // Dragged 0.4 units a record: half a unit on every second record.
        const std::vector<int> dragged = rootsSent(30, 0.4f);
        EXPECT_LE(largestGap(dragged, 30), 2) << "a dragged body is sent as it moves on";
        // Flying 3 units a record (back the way it was dragged, on the
        // floor), then stopped short (against a wall): the copy, carried on
        // at that pace, is told at the next record.
        rootsSent(4, -3.0f);
        const std::vector<int> stopped = rootsSent(3, 0.0f);
        EXPECT_FALSE(stopped.empty() || stopped.front() > 0) << "a body stopped short is sent at once";
        local->ChangeAction(&HumanBase::GetUp);
        for (int i = 0; i < 300 && !local->agent.IsRunning(&HumanBase::Stand); ++i) Steps(1);
        rootsSent(20, 0.0f);
    }
}

// The owner thrown and dragged along 6 units a second (as the walking
// tank drags a thrown soldier); its copy's ragdoll shoved sideways by a
// collision of its own, 4 units a second, which the owner never had. Each
// root the owner sends wins: the copy keeps within a record's way of the
// owner's body all the while, comes to lie where the owner lies and gets
// up where the owner stands.
TEST_F(NetworkPlayTest, AThrownCopyShovedAboutByItsOwnCollisionKeepsToItsOwnersRoots) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    ThrowKeptDown(*local, *copy);
    float farthest = 0.0f;
    int step = 0;
    Play(*local, 240, [&] {
        local->ragdoll.TranslateDynamicBodies({0.0f, 0.0f, 0.1f, 0.0f});
        copy->ragdoll.SetBodiesVelocity({4.0f, 0.0f, 0.0f, 0.0f});
        if (++step > kRecordSteps) farthest = std::max(farthest, Apart(*local, *copy));
    });
    ASSERT_TRUE(local->ragdollActive && copy->ragdollActive);
    EXPECT_LT(farthest, 2.0f) << "the copy strayed from its dragged owner";
    // The drag and the shove end; both lie still.
    Play(*local, 240, [] {});
    EXPECT_LT(Apart(*local, *copy), 0.5f) << "the copy lies where its owner lies";
    local->ChangeAction(&HumanBase::GetUp);
    for (int i = 0; i < 400 && (copy->ragdollActive || !local->agent.IsRunning(&HumanBase::Stand)); ++i)
        Play(*local, 1, [] {});
    ASSERT_FALSE(copy->ragdollActive);
    EXPECT_LT(StandApart(*local, *copy), 0.5f) << "the copy gets up where its owner stands";
}

// The owner's body lies still, its roots ever further apart, or the owner
// has got up where it lay and sends none; its copy's body, shoved sideways
// 4 units a second by a collision of its own, is put back on the owner's
// last root as it goes, not only when a next root comes (a second or more on,
// or never). (The owner's bodies are out of the world: the two share one
// scene.)
TEST_F(NetworkPlayTest, ACopyShovedOffItsStillOwnersBodyIsPutBackBeforeTheNextRoot) {
    struct Case {
        const char* name;
        bool ownerUp;
    };
    for (const Case& c : {Case{"the owner's body lies still", false}, Case{"the owner has got up", true}}) {
        SCOPED_TRACE(c.name);
        SoldierBase *local, *copy;
        MakePair(&local, &copy);
        ASSERT_FALSE(HasFatalFailure());
        ThrowKeptDown(*local, *copy);
        Play(*local, 120, [] {});
        TakeRagdollOutOfWorld(*local);
        // Lying still, roots come at growing intervals; the owner who gets
        // up was dragged along until then, so its copy was last sent on
        // its way.
        Play(*local, 240, [] {});
        if (c.ownerUp) {
            Play(*local, 60, [&] { SlideRagdoll(*local, 0.1f); });
            ASSERT_TRUE(copy->ragdollSync.rootVelocityKnown);
            local->ChangeAction(&HumanBase::GetUp);
        }
        ASSERT_TRUE(copy->ragdollActive);
        const Vector lay = copy->ragdollSync.root;
        float farthest = 0.0f;
        // Less than the second the copy lies on after its owner's word.
        Play(*local, 48, [&] {
            copy->ragdoll.SetBodiesVelocity({4.0f, 0.0f, 0.0f, 0.0f});
            const Vector at = RagdollRoot(*copy);
            farthest = std::max(farthest, std::hypot(at.x - lay.x, at.z - lay.z));
        });
        ASSERT_TRUE(copy->ragdollActive);
        EXPECT_LT(farthest, 0.75f) << "the copy's body strayed from where its owner's lay";
        local->Remove();
        copy->Remove();
        Steps(2);
    }
}

// The owner's body slides along 6 units a second; between the roots it
// sends, its copy's body goes on at the pace of the last two, not only
// moved at each root.
TEST_F(NetworkPlayTest, BetweenItsOwnersRootsACopysRagdollGoesOnAtTheOwnersPace) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    ThrowKeptDown(*local, *copy);
    Play(*local, 120, [] {});
    // The owner's body out of the world (the two share one scene), moved
    // by hand.
    TakeRagdollOutOfWorld(*local);
    float between = 0.0f;
    for (int i = 0; i < 240; ++i) {
        const Vector before = RagdollRoot(*copy);
        const int32_t snaps = copy->SyncSnapCount();
        Play(*local, 1, [&] { SlideRagdoll(*local, 0.1f); });
        const Vector after = RagdollRoot(*copy);
        if (copy->SyncSnapCount() == snaps) between += std::max(0.0f, after.z - before.z);
    }
    EXPECT_GT(between, 10.0f) << "of the owner's 24 units, the copy went on by itself";
}

// The owner stands; its copy, come to stand where the owner does, is
// shoved two units aside by a collision of its own over a few steps. The
// owner's records win: a second on the copy stands where its owner does.
// (The owner's bodies are out of the world here: the two share one scene.)
TEST_F(NetworkPlayTest, ACopyShovedByItsOwnCollisionWhileItsOwnerStandsComesBackToTheOwner) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    pal::physics::RigidBody* capsule = local->walk.body.GetRigidBody();
    ASSERT_NE(capsule, nullptr);
    ASSERT_NE(capsule->GetWorld(), nullptr);
    capsule->GetWorld()->RemoveEntity(capsule);
    TakeRagdollOutOfWorld(*local);
    auto apart = [&] { return StandApart(*local, *copy); };
    Play(*local, 180, [] {});
    ASSERT_LT(apart(), 0.3f) << "the copy stands with its owner";
    Play(*local, 10, [&] {
        pal::physics::RigidBody* body = copy->walk.body.GetRigidBody();
        body->SetPosition(xgs::havok::ToPhysics(
            tpk::mt::Vec3Add(xgs::havok::FromPhysics(body->GetPosition()), Vector{0.2f, 0.0f, 0.0f, 0.0f})));
    });
    EXPECT_GT(apart(), 1.0f) << "the shove moved the copy";
    Play(*local, 60, [] {});
    EXPECT_LT(apart(), 0.3f) << "the owner's records win over the shove";
    EXPECT_FALSE(copy->ragdollActive);
}

// A soldier that stops being a copy and becomes one again (its owner left
// and another took it) has nothing from its last owner: knocked down, it
// does not get up by that owner's word that it was up.
TEST_F(NetworkPlayTest, ASoldierThatBecomesACopyAgainForgetsItsLastOwnersWord) {
    SoldierBase *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Carry(*local, 12);
    ASSERT_GE(copy->ragdollSync.ownerAction, 0) << "the owner said it stands";
    copy->networkFlags &= ~GameObjectBase::kNetworkRemoteCopy;
    Steps(1);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Steps(1);
    EXPECT_EQ(copy->ragdollSync.ownerAction, -1);
    copy->ChangeAction(&HumanBase::Ragdoll);
    Steps(90);
    EXPECT_TRUE(copy->ragdollActive) << "got up by the word of an owner it no longer has";
}

}  // namespace network_play_test
