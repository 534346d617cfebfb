// Two peers in the running program on the nest batch: with the loopback
// registered as the online layer (and the program's game data in an online
// mode) before the hill wakes, every ant the hill releases announces itself
// to the online layer through its spawn registration, and the test makes
// its remote copy there, four units to the side. Every step the loopback
// carries each ant's periodic record and events to its copy: the copy walks
// after its ant, sprays the blood of the ant's hits and, given the same
// killing blow as its peer's bullets would give it, dies with it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "ProgramGlRig.h"
#include "framework/input/ControllerManager.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/NetLoopback.h"

namespace ant_network_program_test {

using programgl::LiveOf;

// The loopback that keeps the ants announced by their spawn registration.
class AnnouncingLink : public netloop::LoopbackLink {
public:
    void BeforeObjectMessage(GameObjectBase& object, uint32_t& code, void*& payload) override {
        (void)payload;
        if (code != GameObjectMessage::SpawnRegistration) return;
        if (auto* ant = dynamic_cast<GiantAnt*>(&object); ant && !ant->IsRemoteCopy())
            announced.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(ant->LockSelf()));
    }
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> announced;
};

class AntNetworkProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "nest.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
    void TearDown() override {
        GoOffline();
        ProgramGlTest::TearDown();
    }
    void GoOnline() { m_online.Enter(m_link); }
    void GoOffline() { m_online.Leave(); }
    // The copy of each newly announced ant, made the way a peer makes it:
    // the ant's file at its place (four units to the side), its team, the
    // remote bit and the ant's key.
    void MakeCopies(xgs::game::System& scene) {
        for (const auto& weak : m_link.announced) {
            xgs::game::SceneObjectHandle held = weak.Lock();
            auto* owner = dynamic_cast<GiantAnt*>(held.Get());
            if (!owner || m_copies.count(owner)) continue;
            tpk::mt::Matrix world = owner->GetWorld();
            const tpk::mt::Vector at = owner->GetPosition();
            world.SetRow(3, {at.x + 4.0f, at.y, at.z, 1.0f});
            GiantAnt::InitParam param;
            auto* copy = dynamic_cast<GiantAnt*>(
                scene.CreateSceneObjectFromParameters(&world, u"app:/object/GiantAnt.tpo", param));
            ASSERT_NE(copy, nullptr);
            copy->SetTeam(owner->GetTeam(), true);
            m_link.Pair(owner, copy, m_nextKey++);
            m_copies[owner] = copy;
        }
        m_link.announced.clear();
    }
    // One step a frame; then each ant's record and the events travel.
    void Step(xgs::game::System& scene, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Frames(*m_app, 1, 1);
            MakeCopies(scene);
            for (GiantAnt* owner : LiveOf<GiantAnt>(scene))
                if (!owner->IsRemoteCopy() && m_copies.count(owner)) m_link.SyncAs<GiantAnt>(*owner);
            m_link.Deliver();
        }
    }
    static float Apart(const GiantAnt& a, const GiantAnt& b) {
        const tpk::mt::Vector d = tpk::mt::Vec3Sub(a.GetPosition(), b.GetPosition());
        return std::sqrt(d.x * d.x + d.z * d.z);
    }

    AnnouncingLink m_link;
    netloop::OnlineScope m_online;
    std::map<GiantAnt*, GiantAnt*> m_copies;
    int32_t m_nextKey = 100;
};

TEST_F(AntNetworkProgramTest, EachReleasedAntsCopyWalksWithItBleedsWithItAndDiesWithIt) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(IsOnlineMode()) << "offline until the online layer registers";
    GoOnline();
    GiantAnt* owner = nullptr;
    for (int i = 0; i < 120 && m_copies.empty(); ++i) Step(*scene);
    ASSERT_FALSE(m_copies.empty()) << "the hill released an ant and it announced itself";
    owner = m_copies.begin()->first;
    GiantAnt* copy = m_copies.begin()->second;
    const tpk::ut::WeakPtr<xgs::game::SceneObject> ownerHandle(owner->LockSelf());
    const tpk::ut::WeakPtr<xgs::game::SceneObject> copyHandle(copy->LockSelf());
    ASSERT_TRUE(copy->IsRemoteCopy());
    EXPECT_FALSE(owner->IsRemoteCopy());

    // Walk: a held stick walks the ant round a wide curve; its copy, put
    // four units to the side, follows its walker states.
    xgs::ControllerManager::PlayerInput stick;
    stick.axes[1].value = -1.0f;
    stick.axes[2].value = 0.3f;
    owner->playerInput = &stick;
    const tpk::mt::Vector start = owner->GetPosition();
    float farthest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        Step(*scene);
        ASSERT_TRUE(ownerHandle.Lock());
        ASSERT_TRUE(copyHandle.Lock());
        if (i > 120) farthest = std::max(farthest, Apart(*owner, *copy));
    }
    // Between turns the walker state goes every 40th record: the copy walks
    // to each and so trails the ant by up to that much of its way.
    owner->playerInput = nullptr;
    const tpk::mt::Vector walked = tpk::mt::Vec3Sub(owner->GetPosition(), start);
    EXPECT_GT(std::sqrt(walked.x * walked.x + walked.z * walked.z), 10.0f) << "the ant walked";
    EXPECT_LT(farthest, 9.0f) << "the copy kept with it";
    EXPECT_GE(m_copies.size(), 2u) << "every released ant has its copy";

    // A hit on the ant: its blood goes to the copy with the next batch.
    DamageInfo hit;
    hit.amount = 20.0f;
    RefPair part;
    part.position = tpk::mt::Vec3Add(owner->GetPosition(), {0.0f, 1.0f, 0.0f, 0.0f});
    part.position.w = 1.0f;
    part.normal = {0.0f, 1.0f, 0.0f, 0.0f};
    SetSingle(hit.parts, part);
    hit.position = part.position;
    owner->DeliverMessage(DamageInfo::kMessage, &hit);
    copy->lastHitBloodSize = 0.0f;
    int bledAfter = -1;
    for (int i = 0; i < 30 && bledAfter < 0; ++i) {
        Step(*scene);
        if (copy->lastHitBloodSize > 0.0f) bledAfter = i;
    }
    EXPECT_GE(bledAfter, GiantAnt::kHitSendSteps - 2) << "hits go out batched";
    EXPECT_GE(bledAfter, 0) << "the copy bled with the ant";

    // The killing blow reaches both, as each peer's bullet would.
    for (GiantAnt* ant : {owner, copy}) {
        DamageInfo blow = hit;
        blow.amount = ant->maxDurability * 2.0f;
        ant->DeliverMessage(DamageInfo::kMessage, &blow);
    }
    Step(*scene, 5);
    ASSERT_TRUE(copyHandle.Lock());
    EXPECT_TRUE(owner->IsDead());
    EXPECT_TRUE(copy->IsDead());
    EXPECT_TRUE(copy->IsRunningAnt(&GiantAnt::ActionDeath));
    GoOffline();
}

}  // namespace ant_network_program_test
