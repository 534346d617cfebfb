// The program on its sample data with the ant fire batch, headless on the
// offscreen OpenGL backend: the soldier on the open test grid with a
// spitting ant and an acid queen ahead. Set on the soldier, the ant's acid
// gobs fly and hurt him; the queen sprays its stream of acid sprites.
#include <gtest/gtest.h>

#include <vector>

#include "ProgramGlRig.h"
#include "game/bullets/AcidBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/SoldierBase.h"

namespace ant_fire_gl_test {

using programgl::LiveOf;

class AntFireGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "ant_fire.bat"; }
    // As the game's entry: without the bullet system the gobs are made but
    // never fly.
    unsigned Layers() const override { return kPlayerGame; }
};

TEST_F(AntFireGlTest, TheAntsAcidHurtsTheSoldierAndTheQueenSprays) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    testsupport::ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    app.RunFrame();
    const auto soldiers = LiveOf<SoldierBase>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    SoldierBase* soldier = soldiers[0];
    const auto ants = LiveOf<GiantAnt>(*scene);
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
        Frames(app, 1);
        acid = acid || !LiveOf<AcidBullet01>(*scene).empty();
        for (FlameBullet02* sprite : LiveOf<FlameBullet02>(*scene)) stream = stream || sprite->FlameType() == 4;
    }
    EXPECT_TRUE(acid) << "the ant spits acid gobs";
    EXPECT_TRUE(stream) << "the queen sprays acid sprites";
    EXPECT_LT(soldier->durability, before) << "the acid hurts the soldier";
}

}  // namespace ant_fire_gl_test
