// The first fight: the program on its sample data with the fight batch, as
// the game's entry starts it (physics, occlusion, the first scene, the audio
// layer on a capture sink with the animations' sound presets, the game
// objects with the players' game data, the bullets, the effects and the
// developer tools), headless on the null GPU backend, with a scripted pad as
// player 0. The pad turns the Vuduvi to an ant and holds the trigger until
// the rifle has killed it; the ants the hill releases notice him, come at
// him and spit acid gobs that hurt him. Nothing in the fight names a sound preset the
// sample banks lack or an animation event without its parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <set>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "audio_media/sound/AudioStartup.h"
#include "audio_media/sound/AudioSystem.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/AcidBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/nests/AntHill.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "platform/physics/PhysicsHeap.h"
#include "platform/soundkit/SoundKit.h"

namespace fight_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class FightProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "fight.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    // A member, so that it outlives the rig's tear-down: the program's console
    // hands the trace back to this capture only when the rig uninstalls it.
    testsupport::TraceCapture trace;

    // The pad's right stick across (-1..1) and the trigger.
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }

    static float Distance(const Vector& a, const Vector& b) { return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(a, b)); }
};

TEST_F(FightProgramTest, TheRifleKillsAnAntWhereItIsDrawnAndTheHillsAntsComeAndAttack) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);

    const auto soldiers = LiveOf<AssultSoldier>(*run.scene);
    ASSERT_EQ(soldiers.size(), 1u);
    AssultSoldier* soldier = soldiers[0];
    ASSERT_FALSE(soldier->GetWeapons().empty());
    WeaponBase* rifle = soldier->GetWeapons()[0];
    ASSERT_EQ(LiveOf<AntHill>(*run.scene).size(), 1u);
    const auto batchAnts = LiveOf<GiantAnt>(*run.scene);
    ASSERT_EQ(batchAnts.size(), 3u) << "the batch's three ants";
    std::set<const GiantAnt*> fromBatch(batchAnts.begin(), batchAnts.end());
    // The program's scene objects live in the heap of the scene's crowd
    // objects: the player, its rifle, the hill and its ants.
    const pal::physics::PhysicsHeap& objectsHeap = pal::physics::PhysicsHeap::Objects();
    EXPECT_TRUE(objectsHeap.Owns(soldier));
    EXPECT_TRUE(objectsHeap.Owns(rifle));
    for (const GiantAnt* ant : batchAnts) EXPECT_TRUE(objectsHeap.Owns(ant));

    // The nearest ant: the pad turns the rifle to its body and holds the
    // trigger until it dies.
    GiantAnt* prey = *std::min_element(batchAnts.begin(), batchAnts.end(), [&](GiantAnt* a, GiantAnt* b) {
        return Distance(a->GetPosition(), soldier->GetPosition()) < Distance(b->GetPosition(), soldier->GetPosition());
    });
    const tpk::ut::WeakPtr<xgs::game::SceneObject> preyHandle(prey->LockSelf());
    const float full = prey->durability;
    const pal::physics::PhysicsHeap& physicsHeap = pal::physics::PhysicsHeap::Library();
    const size_t blocksBeforeFiring = physicsHeap.GetStats().liveBlocks;
    bool killed = false;
    for (int frame = 0; frame < 300 && !killed; ++frame) {
        ASSERT_TRUE(preyHandle.Lock()) << "the ant is removed only 15 s after its death";
        const float yaw = aimrig::WeaponYawTo(*rifle, aimrig::BodyCentre(*prey));
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        Frames(run.app, 1, 3);
        killed = prey->IsDead();
    }
    Pad(0.0f, false);
    EXPECT_TRUE(killed) << "durability " << prey->durability << " of " << full;
    // The rifle's shell cases and the ant's ragdoll are the program's
    // physics, allocated from the physics library's own heap.
    EXPECT_GT(physicsHeap.GetStats().liveBlocks, blocksBeforeFiring + 10);
    EXPECT_EQ(physicsHeap.GetStats().fallbackBlocks, 0u);
    // The program's world steps them through its own walks over the bodies.
    const xgs::game::PhysicsWorld* physics = xgs::game::PhysicsWorld::GetScene();
    ASSERT_TRUE(physics && physics->GetWorld());
    EXPECT_TRUE(physics->GetWorld()->WalksBodiesItself());
    Frames(run.app, 20, 3);
    ASSERT_TRUE(preyHandle.Lock());
    EXPECT_TRUE(prey->IsRunningAnt(&GiantAnt::ActionDeath)) << "it died into its ragdoll";
    EXPECT_EQ(prey->Ragdoll().GetBody(0).mode, RagdollController::kModeDynamic);

    // The hill releases ants; one of them notices the soldier, comes at him
    // and spits: its gobs fly at him.
    GiantAnt* attacker = nullptr;
    float closest = 1e9f;
    tpk::mt::Matrix gob{};
    int32_t gobTeam = -1;
    for (int frame = 0; frame < 900 && !attacker; ++frame) {
        Frames(run.app, 1, 3);
        for (GiantAnt* ant : LiveOf<GiantAnt>(*run.scene)) {
            if (fromBatch.count(ant) || ant->IsDead()) continue;
            if (ant->encountered) closest = std::min(closest, Distance(ant->GetPosition(), soldier->GetPosition()));
        }
        for (AcidBullet01* acid : LiveOf<AcidBullet01>(*run.scene)) {
            auto* owner = dynamic_cast<GiantAnt*>(acid->m_control.m_param.m_owner.Lock().Get());
            if (!owner || fromBatch.count(owner) || owner->IsDead()) continue;
            attacker = owner;
            gob = acid->GetWorld();
            gobTeam = acid->m_control.m_param.m_team;
        }
    }
    ASSERT_NE(attacker, nullptr) << "an ant from the hill attacked; the nearest that noticed him came to " << closest;
    EXPECT_TRUE(attacker->encountered);
    EXPECT_EQ(attacker->GetLiveTarget(), soldier);
    EXPECT_LT(Distance(attacker->GetPosition(), soldier->GetPosition()), 40.0f) << "it came at him";
    EXPECT_EQ(gobTeam, attacker->team);
    const Vector flies = gob.GetRow(2);
    const Vector towards = tpk::mt::Vec3Sub(soldier->GetPosition(), gob.GetRow(3));
    EXPECT_GT(tpk::mt::Vec3Dot(flies, towards) / (tpk::mt::Vec3Length(flies) * tpk::mt::Vec3Length(towards)), 0.8f)
        << "the acid flies at him";

    // The ants' acid lands on him and wears his durability down.
    const float whole = soldier->durability;
    for (int frame = 0; frame < 900 && soldier->durability >= whole; ++frame) Frames(run.app, 1, 3);
    EXPECT_LT(soldier->durability, whole) << "the acid hurts the soldier";

    // Every sound the ants, the hill and the soldier name is in the sample
    // banks, and every animation event carries its parameters.
    for (const std::string& line : trace.Lines()) {
        EXPECT_EQ(line.find("GetSePreset( error"), std::string::npos) << line;
        EXPECT_EQ(line.find("invalid TPO data"), std::string::npos) << line;
    }

    // A biting ant set down a few strides in front of him closes in and
    // seizes him by the neck.
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    const Vector at = soldier->GetPosition();
    const Vector ahead = soldier->GetWorld().GetRow(2);
    const float facing = std::atan2(-ahead.x, -ahead.z);  // back towards him
    char line[160];
    std::snprintf(line, sizeof(line), "enemy GiantAntBiter.tpo %.3f %.3f %.3f %.4f", at.x + ahead.x * 8.0f, at.y,
                  at.z + ahead.z * 8.0f, facing);
    const std::string text(line);
    ASSERT_TRUE(debug->ExecuteLine(std::u16string(text.begin(), text.end()))) << text;
    Frames(run.app, 2, 3);  // the AI reads its setting once it runs
    GiantAnt* biter = nullptr;
    for (GiantAnt* ant : LiveOf<GiantAnt>(*run.scene))
        if (ant->aiType == 1) biter = ant;
    ASSERT_NE(biter, nullptr);
    biter->Encount();
    bool seized = false;
    for (int frame = 0; frame < 900 && !seized; ++frame) {
        Frames(run.app, 1, 3);
        seized = soldier->IsInState(&HumanBase::Eaten);
    }
    EXPECT_TRUE(seized) << "the biter came to " << Distance(biter->GetPosition(), soldier->GetPosition());
    EXPECT_TRUE(biter->IsHolding());
}

}  // namespace fight_program_test
