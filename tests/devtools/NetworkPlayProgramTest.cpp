// Two peers in the running program: the soldier batch's Vuduvi under the
// player's controls and, once the test registers the loopback as the online
// layer and puts the program's game data in an online mode, a remote copy
// of him made from the same loadout three metres to his side. Every step the
// loopback carries his sync record and his events to the copy, which walks
// with him, leaves the ground when he jumps, takes the next rifle in hand
// when he does and fires its shots with his bullets' ids from his muzzle's
// rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ProgramGlRig.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/NetLoopback.h"

namespace network_play_program_test {

using programgl::LiveOf;

// What a copy may move in one step beyond what the player moves in it: the
// pull of a copy 2 behind (4.5 units a second per unit of gap) and a margin.
constexpr float kRunStep = 0.25f;

class NetworkPlayProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
    void TearDown() override {
        GoOffline();
        ProgramGlTest::TearDown();
    }
    // The online layer's part: the loopback link and the online mode over
    // the program's game data; the copy of `player` under key 7, `aside`
    // units to his side.
    SoldierBase* GoOnline(SoldierBase& player, float aside = 3.0f) {
        m_online.emplace(GetGameData());
        SetGameDataLink(&*m_online);
        SetGameNetworkLink(&m_link);
        tpk::mt::Matrix world = player.GetWorld();
        const tpk::mt::Vector at = player.GetPosition();
        world.SetRow(3, {at.x + aside, at.y, at.z, 1.0f});
        auto* copy = dynamic_cast<SoldierBase*>(CreatePlayerSoldier(0, world));
        if (!copy) return nullptr;
        copy->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
        m_link.Pair(&player, copy, 7);
        Unblock(player, *copy);
        return copy;
    }
    // On two machines each soldier is alone in his world: no body of the
    // copy (walking body, ragdoll) meets one of the player's, so that the
    // copy can stand where he stands.
    static void Unblock(SoldierBase& player, SoldierBase& copy) {
        auto bodies = [](SoldierBase& soldier) {
            std::vector<pal::physics::RigidBody*> all;
            if (pal::physics::RigidBody* walking = soldier.walk.body.GetRigidBody()) all.push_back(walking);
            for (size_t i = 0; i < soldier.ragdoll.GetBodyCount(); ++i)
                if (pal::physics::RigidBody* part = soldier.ragdoll.GetBody(i).rigidBody.Get()) all.push_back(part);
            return all;
        };
        for (pal::physics::RigidBody* mine : bodies(player))
            for (pal::physics::RigidBody* theirs : bodies(copy)) mine->DisableCollisionsWith(theirs);
    }
    void GoOffline() {
        if (!m_online) return;
        SetGameNetworkLink(nullptr);
        SetGameDataLink(&m_online->Wrapped());
        m_online.reset();
    }
    // One step a frame; then the step's sync record and events travel.
    void Step(SoldierBase& player, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Frames(*m_app, 1, 1);
            for (const auto& event : m_link.sent) {
                tpk::SerialStream stream(event.bytes.data(), event.bytes.size());
                codes.push_back(stream.ReadInt());
            }
            m_link.Sync(player);
            m_link.Deliver();
        }
    }
    bool Sent(int64_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

    std::vector<int64_t> codes;  // of the events sent, in order

    netloop::LoopbackLink m_link;
    std::optional<netloop::OnlineDataLink> m_online;
};

TEST_F(NetworkPlayProgramTest, TheCopyWalksJumpsAndFiresWithThePlayersSoldier) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);  // the batch ran; the Vuduvi landed
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(IsOnlineMode()) << "offline until the online layer registers";
    SoldierBase* copy = GoOnline(*player);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsRemoteCopy());
    ASSERT_EQ(copy->GetWeapons().size(), player->GetWeapons().size());
    ASSERT_FALSE(player->GetWeapons().empty());
    // The keyboard scheme's record, held by the test: action 9 walks
    // forward, 17 jumps, 18 pulls the first set's trigger, 20 takes the
    // set's next weapon.
    xgs::ControllerManager::PlayerInput keys;
    keys.device = 0;
    player->playerInput = &keys;
    Step(*player, 10);

    // Walk: the copy, placed three metres to the side, runs the same action
    // and comes to stand where the player stands.
    const tpk::mt::Vector start = player->GetPosition();
    keys.buttons[9].held = 1;
    int bothMoving = 0;
    for (int i = 0; i < 60; ++i) {
        Step(*player);
        if (player->IsInState(&HumanBase::Move) && copy->IsInState(&HumanBase::Move)) ++bothMoving;
    }
    keys.buttons[9].held = 0;
    Step(*player, 40);
    const tpk::mt::Vector walked = tpk::mt::Vec3Sub(player->GetPosition(), start);
    const tpk::mt::Vector apart = tpk::mt::Vec3Sub(copy->GetPosition(), player->GetPosition());
    EXPECT_GT(walked.x * walked.x + walked.z * walked.z, 4.0f) << "the player walked over two metres";
    EXPECT_LT(std::sqrt(apart.x * apart.x + apart.z * apart.z), 0.3f) << "the copy stands where he stands";
    EXPECT_GT(bothMoving, 30) << "the copy walked while the player did";
    EXPECT_FALSE(copy->IsInState(&HumanBase::Move)) << "and stopped with him";

    // Jump: the jump event goes out and the copy leaves the ground.
    const float copyGround = copy->GetPosition().y;
    codes.clear();
    keys.buttons[17].held = 1;
    keys.buttons[17].pressed = 1;
    Step(*player);
    keys.buttons[17].held = 0;
    keys.buttons[17].pressed = 0;
    float highest = copyGround;
    for (int i = 0; i < 30; ++i) {
        Step(*player);
        highest = std::max(highest, copy->GetPosition().y);
    }
    EXPECT_TRUE(Sent(HumanBase::kJumpEventCode));
    EXPECT_GT(highest - copyGround, 0.3f) << "the copy jumped";
    Step(*player, 60);

    // Switch: the next weapon of the first set (the loadout's rifles) is
    // taken in hand on both sides.
    ASSERT_FALSE(player->GetWeaponSets().empty());
    ASSERT_GE(player->GetWeaponSets()[0].Count(), 2) << "the loadout fills the first set";
    const int32_t before = player->GetWeaponSets()[0].currentIndex;
    keys.buttons[20].held = 1;
    keys.buttons[20].pressed = 1;
    Step(*player);
    keys.buttons[20].held = 0;
    keys.buttons[20].pressed = 0;
    Step(*player, 60);
    const int32_t switched = player->GetWeaponSets()[0].currentIndex;
    EXPECT_NE(switched, before);
    EXPECT_EQ(copy->GetWeaponSets()[0].currentIndex, switched);

    // Fire: every bullet of the player's has a replayed twin on the copy's
    // side with the same id, and the copy's muzzle took the sent rotation.
    WeaponBase* rifle = player->GetWeaponSets()[0].current;
    WeaponBase* copyRifle = copy->GetWeaponSets()[0].current;
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(copyRifle, nullptr);
    std::vector<int32_t> sent, replayed;
    auto collect = [&] {
        for (BulletBase* bullet : LiveOf<BulletBase>(*scene)) {
            std::vector<int32_t>& ids = bullet->remote ? replayed : sent;
            if (std::find(ids.begin(), ids.end(), bullet->GetNetworkId()) == ids.end())
                ids.push_back(bullet->GetNetworkId());
        }
    };
    keys.buttons[18].held = 1;
    for (int i = 0; i < 30 && sent.size() < 3; ++i) {
        Step(*player);
        collect();
    }
    keys.buttons[18].held = 0;
    Step(*player);
    collect();
    ASSERT_GE(sent.size(), 2u) << "the player fired";
    std::sort(sent.begin(), sent.end());
    std::sort(replayed.begin(), replayed.end());
    EXPECT_EQ(replayed, sent) << "the copy's bullets carry the player's ids";
    ASSERT_FALSE(rifle->GetMuzzles().empty());
    ASSERT_FALSE(copyRifle->GetMuzzles().empty());
    if (rifle->GetShotSyncLevel() >= 2) {
        const tpk::mt::Matrix& mine = rifle->GetMuzzles()[0].world;
        const tpk::mt::Matrix& theirs = copyRifle->GetMuzzles()[0].world;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(theirs.m[r][c], mine.m[r][c], 0.05f) << r << "," << c;
    }
    GoOffline();
}

// The copy, made 1.5 to the player's side, follows his run and his turn by
// the positions he sends every sixth step: it walks the gap shut without a
// snap, stays within 2 of him every step, never moves further in a step
// than he does by more than a running step (no jump) and stops where he
// stops.
TEST_F(NetworkPlayProgramTest, TheCopyFollowsARunAndATurnWithinTwoUnitsAndWithoutJumps) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 6, 3);
    AssultSoldier* player = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(player, nullptr);
    SoldierBase* copy = GoOnline(*player, 1.5f);
    ASSERT_NE(copy, nullptr);
    xgs::ControllerManager::PlayerInput keys;
    keys.device = 0;
    player->playerInput = &keys;
    Step(*player, 10);

    struct Phase {
        const char* name;
        int steps;
        bool forward;
        float mouseX;  // per step
    };
    const Phase kPhases[] = {
        {"run", 90, true, 0.0f}, {"turn", 60, true, 240.0f}, {"run on", 60, true, 0.0f}, {"stop", 40, false, 0.0f}};
    auto flat = [](const tpk::mt::Vector& a, const tpk::mt::Vector& b) {
        const float dx = a.x - b.x, dz = a.z - b.z;
        return std::sqrt(dx * dx + dz * dz);
    };
    tpk::mt::Vector hostBefore = player->GetPosition(), copyBefore = copy->GetPosition();
    float ran = 0.0f;
    std::vector<tpk::mt::Vector> lastStep;  // the player's last step of each phase
    float farthest = 0.0f, biggestLead = -1.0f;
    int snaps = 0, stepsFar = 0, jumps = 0;
    for (const Phase& phase : kPhases) {
        SCOPED_TRACE(phase.name);
        keys.buttons[9].held = phase.forward ? 1 : 0;
        keys.buttons[6].value = phase.mouseX;
        for (int i = 0; i < phase.steps; ++i) {
            const int32_t snapsBefore = copy->syncSnaps;
            Step(*player);
            const tpk::mt::Vector host = player->GetPosition(), at = copy->GetPosition();
            const bool snapped = copy->syncSnaps != snapsBefore;
            snaps += snapped ? 1 : 0;
            const float apart = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(at, host));
            if (!snapped) {
                farthest = std::max(farthest, apart);
                if (apart >= 2.0f) ++stepsFar;
                const float lead = flat(at, copyBefore) - flat(host, hostBefore);
                biggestLead = std::max(biggestLead, lead);
                if (lead > kRunStep) ++jumps;
            }
            ran += flat(host, hostBefore);
            if (i + 1 == phase.steps) lastStep.push_back(tpk::mt::Vec3Sub(host, hostBefore));
            hostBefore = host;
            copyBefore = at;
        }
    }
    keys.buttons[6].value = 0.0f;
    EXPECT_GT(ran, 15.0f) << "the player ran";
    ASSERT_EQ(lastStep.size(), 4u);
    tpk::mt::Vector before{lastStep[0].x, 0.0f, lastStep[0].z, 0.0f}, after{lastStep[2].x, 0.0f, lastStep[2].z, 0.0f};
    ASSERT_GT(tpk::mt::Vec3Normalize(before), 0.0f);
    ASSERT_GT(tpk::mt::Vec3Normalize(after), 0.0f);
    EXPECT_LT(tpk::mt::Vec3Dot(before, after), 0.5f) << "he turned by more than 60 degrees";
    EXPECT_EQ(stepsFar, 0) << "farthest " << farthest;
    EXPECT_EQ(snaps, 0) << "a gap of 1.5 is walked, never snapped";
    EXPECT_EQ(jumps, 0) << "the biggest lead over the player's step " << biggestLead;
    EXPECT_LT(flat(copy->GetPosition(), player->GetPosition()), 0.3f) << "the copy stands where he stands";
    EXPECT_FALSE(copy->IsInState(&HumanBase::Move)) << "and stopped with him";
    std::printf("copy follow: farthest %.3f, biggest lead %.3f, snaps %d\n", farthest, biggestLead, snaps);
    GoOffline();
}

}  // namespace network_play_program_test
