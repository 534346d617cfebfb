// The ant hill made by name from a kit-made parameter file: it wakes, then
// releases through its generator at its spawn point until it dies; hits
// send it through damage back to move; its death is final; its dirt follows
// the damage and its level; the generator stops on the step it dies.
#include "game/enemies/nests/AntHill.h"

#include "NestFixture.h"

namespace ant_hill_test {

using nesttest::NestTest;
using nesttest::ShakeCamera;
using tpk::mt::Vector;

// Each test makes a hill from the parameter file that SetUp writes, steps the scene frame by frame
// and reads the running action and the public counters back. Damage goes in as a message through
// Hit, so the hill's own message handling decides what follows. The fixture's clips end after 20
// frames, and that length sets the step counts the tests expect. The scene and its random seed are
// made anew for each test.
class AntHillTest : public NestTest {
protected:
    // The base must run first: the nodes written below hold the bundle and the ragdoll binding it
    // prepares. A fatal failure in it returns only from its own function, so it is asked for again
    // here.
    void SetUp() override {
        NestTest::SetUp();
        if (HasFatalFailure()) return;
        // WriteParams adds the class key and a durability of 100 by itself, so a hit of 10 leaves
        // 90 in the tests below.
        WriteParams("HILL.TPO", u"AntHill",
                    {{u"animation_model", AnimationModelNode()},
                     {u"se_table", datakit::TpoNode::Array({datakit::TpoNode::String(u"hill_run"),
                                                            datakit::TpoNode::String(u"hill_hit")})},
                     {u"ragdoll", RagdollNode()},
                     {u"lighting", datakit::TpoNode::Array({ragdolltest::Vec({0, 4, 0}), ragdolltest::Vec({1, 0.5f, 0.25f, 7}),
                                                            datakit::TpoNode::Float(6.0f)})}});
    }
    // Null when creation fails or the file makes another class, since Make casts dynamically; each
    // test asserts the result before using it.
    AntHill* MakeHill(float x = 0.0f, float z = 0.0f) { return Make<AntHill>(u"app:/hill.tpo", x, 0.0f, z); }
    // The record is a local passed by pointer, so it is gone once Hit returns. The message is
    // handled inside the call, which lets tests check the outcome before any frame passes.
    static void Hit(AntHill* hill, float amount) {
        DamageInfo damage = Damage(amount);
        hill->DeliverMessage(DamageInfo::kMessage, &damage);
    }
};

TEST_F(AntHillTest, AnUnhitHillWakesThenSpawnsAtItsSpawnPointUntilItDies) {
    AntHill* hill = MakeHill(10.0f, 5.0f);
    ASSERT_NE(hill, nullptr);
    ASSERT_GE(hill->GetMainLayer(), 0);
    ASSERT_NE(hill->SpawnLocator().node, nullptr);
    // Two objects at interval 1, few enough that the whole order is out within three frames of
    // waking.
    SpawnSetting setting = Setting(2, 1);
    EXPECT_TRUE(hill->DeliverMessage(AntHill::kGeneratorSetting, &setting));
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionWakeup));
    ASSERT_NE(hill->GetLight(), nullptr);
    // The hill stands at (10, 0, 5) and the file's light offset is (0, 4, 0), so the light sits at
    // y 0 + 4 and x 10 + 0.
    EXPECT_FLOAT_EQ(hill->GetLight()->world.y, 4.0f);
    EXPECT_FLOAT_EQ(hill->GetLight()->world.x, 10.0f);
    // The file gives 7 as the colour's fourth number, yet w reads 1: that number does not end up
    // in w.
    EXPECT_FLOAT_EQ(hill->GetLight()->color.w, 1.0f);

    int steps = 0;
    // The limit of 100 turns a hill that stays asleep into a failed check instead of an endless
    // loop.
    while (hill->IsRunning(&AntHill::ActionWakeup) && steps < 100) {
        EXPECT_EQ(hill->generator.spawnTotal, 0) << "asleep at step " << steps;
        Frames(1);
        ++steps;
    }
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionMove));
    EXPECT_TRUE(hill->awake);
    // The wakeup clip lasts 20 frames; the window from 19 to 22 leaves room for the step on which
    // its end is noticed.
    EXPECT_GE(steps, 19);
    EXPECT_LE(steps, 22);
    Frames(3);
    ASSERT_EQ(hill->generator.spawnTotal, 2);
    for (const ObjectGenerator::Slot& slot : hill->generator.GetSlots()) {
        // A slot holds its spawner weakly, so the pointer may be empty by now; the cast then gives
        // null and the slot is skipped.
        auto* spawner = dynamic_cast<SpawnerObject*>(slot.spawner.Lock().Get());
        if (!spawner) continue;  // already made its object
        // The spawn point hangs 2 ahead of the chest (1.5 up) of the hill at (10, 0, 5).
        EXPECT_NEAR(spawner->GetRecord().position.z, 7.0f, 1e-4f);
        EXPECT_NEAR(spawner->GetRecord().position.y, 1.5f, 1e-4f);
    }
    // A raw pointer would dangle if the hill were removed during the 200 frames; the weak one can
    // be asked.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(hill->LockSelf());
    Frames(200);
    EXPECT_TRUE(self.Lock()) << "a living hill stays";
}

TEST_F(AntHillTest, AHitDuringWakeupGoesToDamageThenMove) {
    AntHill* hill = MakeHill();
    ASSERT_NE(hill, nullptr);
    // Three of the clip's 20 frames, so the hit surely lands while the hill is still asleep.
    Frames(3);
    ASSERT_TRUE(hill->IsRunning(&AntHill::ActionWakeup));
    Hit(hill, 10.0f);
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionDamage));
    EXPECT_FLOAT_EQ(hill->durability, 90.0f);
    // The hit alone does not wake the hill; awake is expected only once the damage action has
    // given way to move.
    EXPECT_FALSE(hill->awake);
    int steps = 0;
    while (hill->IsRunning(&AntHill::ActionDamage) && steps < 100) {
        Frames(1);
        ++steps;
    }
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionMove));
    EXPECT_TRUE(hill->awake);
}

TEST_F(AntHillTest, DeathIsFinalAndTheGeneratorStopsOnTheStepItComes) {
    AntHill* hill = MakeHill();
    ASSERT_NE(hill, nullptr);
    // 50 objects at interval 5 leave the generator plenty to do when the hill dies. With a short
    // order an unchanged total would prove nothing.
    SpawnSetting setting = Setting(50, 5);
    hill->DeliverMessage(AntHill::kGeneratorSetting, &setting);
    while (!hill->awake) Frames(1);
    Frames(12);
    const int32_t before = hill->generator.spawnTotal;
    ASSERT_GT(before, 0);
    Hit(hill, 500.0f);
    // Checked before any frame: the killing message itself starts the destroy action.
    EXPECT_TRUE(hill->deathHandled);
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionDestroy));
    Frames(1);
    EXPECT_EQ(hill->generator.spawnTotal, before);
    Hit(hill, 10.0f);  // hits after 0 change nothing
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionDestroy));
    EXPECT_EQ(hill->generator.spawnTotal, before);
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(hill->LockSelf());
    // The hill may vanish on any step, so it is locked anew for each use. 40 frames are twice the
    // length of the destroy clip.
    for (int i = 0; i < 40 && self.Lock(); ++i) {
        EXPECT_TRUE(static_cast<AntHill*>(self.Lock().Get())->IsRunning(&AntHill::ActionDestroy));
        EXPECT_EQ(static_cast<AntHill*>(self.Lock().Get())->generator.spawnTotal, before);
        Frames(1);
    }
    EXPECT_FALSE(self.Lock()) << "removed when the destroy animation ended";
}

TEST_F(AntHillTest, HitDirtFollowsTheDamageAndTheLevel) {
    ShakeCamera* camera = AddCamera();
    (void)camera;
    struct Case {
        const char* name;
        float level;
        float amount;
        bool thrown;
        float size;
    };
    // The sizes fit a tenth of the amount times the level's effect scale, capped at 4: 2 gives
    // 0.2, 90 would give 9 and stops at 4, and 20 at level 20 gives 2 x 0.55 = 1.1.
    const Case kCases[] = {
        {"below amount 2 at level 10", 10.0f, 1.9f, false, 0.0f},
        {"amount 2 at level 10", 10.0f, 2.0f, true, 0.2f},
        {"capped at 4", 10.0f, 90.0f, true, 4.0f},
        {"level 20 scales by 0.55", 20.0f, 20.0f, true, 1.1f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AntHill* hill = MakeHill();
        ASSERT_NE(hill, nullptr);
        Frames(1);
        const size_t particles = CountParticles();
        hill->ApplyLevel(c.level);
        // This must follow ApplyLevel, which sets both durabilities itself. With 1000 even the hit
        // of 90 is far from killing, so no destroy dust joins the count.
        hill->durability = hill->maxDurability = 1000.0f;
        Hit(hill, c.amount);
        EXPECT_EQ(hill->dirtThrown, c.thrown ? 1 : 0);
        Frames(1);
        if (c.thrown) {
            ASSERT_EQ(CountParticles(), particles + 1);
            for (xgs::game::SceneObject* object : m_system->LiveObjects()) {
                if (auto* dirt = dynamic_cast<ParticleObject*>(object)) {
                    EXPECT_NEAR(dirt->GetCore().Param().m_size_max, c.size, 1e-5f);
                    EXPECT_EQ(dirt->GetCore().Param().m_initial_count, 20);
                }
            }
        } else {
            EXPECT_EQ(CountParticles(), particles);
        }
        // The hill and its dirt are removed before the next case, because the size check above
        // looks at every live particle object and would meet the old size.
        hill->Remove();
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (dynamic_cast<ParticleObject*>(object)) object->Remove();
        Frames(1);
    }
}

TEST_F(AntHillTest, LevelTwentyHalvesTheEffectScaleAndDoublesTheDurability) {
    AntHill* hill = MakeHill();
    ASSERT_NE(hill, nullptr);
    EXPECT_FLOAT_EQ(hill->effectScale, 1.0f);
    EXPECT_FLOAT_EQ(hill->maxDurability, 100.0f);
    // These factors must be in place before ApplyLevel, which works them into the durability.
    m_data.factors.durability = 1.5f;
    m_data.players = 2.0f;
    hill->ApplyLevel(20.0f);
    EXPECT_FLOAT_EQ(hill->effectScale, 0.55f);
    // 100 from the file, doubled by level 20, times 1.5 for the factor and 2 for the players: 600.
    EXPECT_FLOAT_EQ(hill->maxDurability, 600.0f);
    EXPECT_FLOAT_EQ(hill->durability, 600.0f);
    // The AI pass applies the level the game object holds.
    hill->SetAiLevel(20.0f);
    Frames(1);
    // Still 600 and not more: applying the same level again starts from the base value, so it does
    // not multiply what is already scaled.
    EXPECT_FLOAT_EQ(hill->maxDurability, 600.0f);
}

TEST_F(AntHillTest, TheDestroyThrowsDustAndShakesTheCameras) {
    ShakeCamera* camera = AddCamera();
    AntHill* hill = MakeHill();
    ASSERT_NE(hill, nullptr);
    Frames(1);
    Hit(hill, 500.0f);
    // One shake only, and it is there as soon as the killing message returns.
    ASSERT_EQ(camera->shakes.size(), 1u);
    EXPECT_FLOAT_EQ(camera->shakes[0].strength, 0.5f);
    EXPECT_FLOAT_EQ(camera->shakes[0].scale, 1.0f);
    EXPECT_EQ(camera->shakes[0].mode, 0);
    Frames(1);
    // Other particles may be alive too, so one match is enough. Count 80 with size 10 tells this
    // dust from hit dirt, which has 20 and at most 4.
    bool dust = false;
    for (xgs::game::SceneObject* object : m_system->LiveObjects())
        if (auto* p = dynamic_cast<ParticleObject*>(object))
            dust = dust || (p->GetCore().Param().m_initial_count == 80 && p->GetCore().Param().m_size_max == 10.0f);
    EXPECT_TRUE(dust);
}

TEST_F(AntHillTest, AGeneratorIsTheHillsOnlyChildAndTheAiPassRunsNoSecondUpdate) {
    AntHill* hill = MakeHill();
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->GetChild(0), &hill->generator);
    EXPECT_EQ(hill->GetChild(1), nullptr);
    // A negative index must give null just like one past the end.
    EXPECT_EQ(hill->GetChild(-1), nullptr);
    hill->SetAiLevel(10.0f);
    // This frame lets the AI pass take the level first, so the measured span holds only ordinary
    // steps.
    Frames(1);
    const float before = hill->elapsedTime;
    Frames(6);
    // Six frames must add 0.1 s; an extra update from the AI pass would make it 0.2 s.
    EXPECT_NEAR(hill->elapsedTime - before, 6.0f / 60.0f, 1e-4f);
}

}  // namespace ant_hill_test
