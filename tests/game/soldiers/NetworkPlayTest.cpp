// The sample Vuduvi and its rifle on two peers in one scene (the loopback
// link): the local player's soldier jumps and fires, and its remote copy
// follows with the same jump and the same muzzle and bullet serials; killed,
// the copy's ragdoll comes to lie where the owner's does, and knocked down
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
// owner's is moved three units on). Once
// both lie still, the copy's ragdoll is moved to where the owner's periodic
// records say the owner's lies; the first record, which cannot tell whether
// the owner's still falls, moves nothing.
TEST_F(NetworkPlayTest, ACopysRagdollLyingStillIsMovedToWhereTheOwnersLies) {
    SoldierBase *local, *copy;
    // Both fall and lie still, nothing sent.
    MakeDownedPair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    auto apart = [&] {
        const Vector a = RagdollRoot(*local), b = RagdollRoot(*copy);
        return std::hypot(a.x - b.x, a.z - b.z);
    };
    local->ragdoll.TranslateDynamicBodies({0.0f, 0.0f, 3.0f, 0.0f});
    Steps(60);
    ASSERT_GT(apart(), 2.5f);
    // One record: the owner's root, not yet known to lie still.
    for (int i = 0; i < 200 && !m_link.Sync(*local); ++i) Steps(1);
    Steps(2);
    EXPECT_GT(apart(), 2.5f) << "a first root moves nothing";
    // The owner's records go on; the copy comes to lie where the owner does.
    for (int i = 0; i < 400 && apart() > 0.5f; ++i) {
        m_link.Sync(*local);
        Steps(1);
    }
    EXPECT_LT(apart(), 0.5f);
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

}  // namespace network_play_test
