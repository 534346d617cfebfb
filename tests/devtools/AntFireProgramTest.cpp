// The program on its sample data with the ant fire batch, headless on the
// null GPU backend (the acid's drawing is AcidBulletGlTest's, the grenade's
// GrenadeBulletGlTest's): the soldier on the open test grid with a
// spitting ant and an acid queen ahead. Set on the soldier, the ant's acid
// gobs fly and hurt him; the queen sprays its stream of acid sprites.
// Under a scripted pad the soldier's grenade launcher lobs grenades with
// its kit-made model that bounce and go off once; one dropped on the ant
// hurts it with its blast.
#include <gtest/gtest.h>

#include <vector>

#include "ProgramGlRig.h"
#include "game/bullets/AcidBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "game/bullets/GrenadeBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace ant_fire_program_test {

using programgl::LiveOf;

class AntFireProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "ant_fire.bat"; }
    // As the game's entry: without the bullet system the gobs are made but
    // never fly.
    unsigned Layers() const override { return kPlayerGame; }
};

TEST_F(AntFireProgramTest, TheAntsAcidHurtsTheSoldierAndTheQueenSprays) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    run.app.RunFrame();
    const auto soldiers = LiveOf<SoldierBase>(*run.scene);
    ASSERT_EQ(soldiers.size(), 1u);
    SoldierBase* soldier = soldiers[0];
    const auto ants = LiveOf<GiantAnt>(*run.scene);
    ASSERT_EQ(ants.size(), 2u);
    GiantAnt* spitter = ants[0]->bulletType == 0 ? ants[0] : ants[1];
    GiantAnt* queen = ants[0]->bulletType == 0 ? ants[1] : ants[0];
    ASSERT_EQ(spitter->bulletType, 0);
    ASSERT_EQ(queen->bulletType, 1);
    const float before = soldier->durability;
    // Both have met the soldier: they turn on him.
    for (GiantAnt* ant : {spitter, queen}) {
        ant->Encount();
        ant->SetTarget(soldier);
    }
    bool acid = false, stream = false;
    for (int frame = 0; frame < 900 && !(acid && stream && soldier->durability < before); ++frame) {
        Frames(run.app, 1);
        acid = acid || !LiveOf<AcidBullet01>(*run.scene).empty();
        for (FlameBullet02* sprite : LiveOf<FlameBullet02>(*run.scene)) stream = stream || sprite->FlameType() == 4;
    }
    EXPECT_TRUE(acid) << "the ant spits acid gobs";
    EXPECT_TRUE(stream) << "the queen sprays acid sprites";
    EXPECT_LT(soldier->durability, before) << "the acid hurts the soldier";
}

class AntFireGrenadeTest : public AntFireProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Trigger(bool fire) {
        pal::pad::State state{};
        state.rightTrigger = fire ? 255 : 0;
        m_pads.Set(0, state);
    }
};

TEST_F(AntFireGrenadeTest, TheGrenadesBounceGoOffOnceAndTheBlastHurtsTheAnt) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Trigger(false);
    Frames(run.app, 5);
    const auto soldiers = LiveOf<SoldierBase>(*run.scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    WeaponBase* launcher = soldiers[0]->GetWeapons()[0];

    std::vector<GrenadeBullet01*> thrown;
    for (int frame = 0; frame < 60 && thrown.empty(); ++frame) {
        Trigger(true);
        Frames(run.app, 1);
        thrown = LiveOf<GrenadeBullet01>(*run.scene);
    }
    Trigger(false);
    ASSERT_FALSE(thrown.empty()) << "the launcher threw a grenade";
    GrenadeBullet01* grenade = thrown[0];
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(grenade->LockSelf());
    EXPECT_TRUE(grenade->HasModel()) << "the launcher's AmmoModel";
    EXPECT_EQ(grenade->Type(), GrenadeBullet01::kFused);
    bool bounced = false;
    int32_t explosions = 0;
    for (int frame = 0; frame < 240 && !handle.Expired(); ++frame) {
        const xgs::game::SceneObjectHandle keep = handle.Lock();
        if (!keep) break;
        const float falling = grenade->Control().m_velocity.y;
        Frames(run.app, 1);
        bounced = bounced || (falling < -1.0f && grenade->Control().m_velocity.y > 0.0f);
        explosions = grenade->Explosions();
    }
    EXPECT_TRUE(bounced) << "it came back up off the ground";
    EXPECT_EQ(explosions, 1) << "it went off once";
    Frames(run.app, 90);
    EXPECT_TRUE(handle.Expired()) << "gone with its smoke";

    // One dropped onto the ant with the launcher's record and model.
    const auto ants = LiveOf<GiantAnt>(*run.scene);
    ASSERT_FALSE(ants.empty());
    GiantAnt* ant = ants[0];
    const float before = ant->durability;
    BulletBase::InitParam record = launcher->bulletRecord;
    record.m_model_ref = launcher->AmmoInstanceRef();
    record.m_model = record.m_model_ref.Get();
    record.m_alive_time = 30;
    tpk::mt::Matrix drop;
    tpk::mt::Matrix::FromDirection(drop, {0.0f, -1.0f, 0.0f, 0.0f});
    const tpk::mt::Vector at = ant->GetWorld().GetRow(3);
    drop.SetRow(3, {at.x, at.y + 3.0f, at.z, 1.0f});
    ASSERT_NE(run.scene->CreateSceneObject(&drop, launcher->GetBulletClass(), record), nullptr);
    Frames(run.app, 40);
    EXPECT_LT(ant->durability, before) << "the blast hurts the ant";
}

}  // namespace ant_fire_program_test
