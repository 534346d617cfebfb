/*
 * Drives ObjectGenerator one Update at a time and checks how many spawners it makes, in which
 * slots and at which updates. A SpawnSetting of kind 0 keeps numbered slots filled; one of kind 1
 * is a batch that runs once and then gives way to the kept kind 0 setting. Data flows from the
 * setting through the generator into a SpawnerObject, which makes the game object and hands it
 * back to the generator's slot. SetSetting already consults the object file, so the fixture writes
 * the files before a test body runs. Some generators here stand alone, while others belong to a
 * nest that supplies position, riders and network flags.
 */
#include "game/objects/ObjectGenerator.h"

#include <cmath>

#include "GameObjectRig.h"

namespace object_generator_test {

using datakit::TpoNode;
using gameobjtest::GameObjectTest;
using gameobjtest::GeneratorNest;
using gameobjtest::TestGameObject;
using xgs::game::SceneObject;

// An owner that steps its generator every update with its own transform.
class ObjectGeneratorTest : public GameObjectTest {
protected:
    void SetUp() override {
        GameObjectTest::SetUp();
        Factory();
        datakit::TpoWriter ant;
        ant.Add(u"game_object_durability", TpoNode::Float(30.0f));
        // Settings name this file as app:/ant.tpo, and its 30 turns up later as the durability of
        // a created object.
        WriteParams("ant.tpo", ant);
        datakit::TpoWriter big;
        // Order matters: the first number becomes the horizontal summon scale, the second the
        // vertical one.
        big.Add(u"SummonEffect", TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)}));
        WriteParams("big.tpo", big);
    }
    // The nest stands away from the origin on all three axes, so a spawner placed without the
    // owner's transform would show in its position.
    GeneratorNest* MakeNest() { return GameObjectTest::MakeNest({100.0f, 5.0f, -50.0f, 1.0f}); }
    // Interval and waveDelay count updates. An interval of n leaves n updates empty between two
    // spawns, so spawns are n + 1 apart. Team 1 and level 2.0 are fixed here so that tests can
    // recognise them in the spawner's record and in the created object.
    static SpawnSetting Setting(int32_t kind, int32_t count, int32_t interval, int32_t waveDelay = 0,
                                const char16_t* file = u"app:/ant.tpo") {
        SpawnSetting setting;
        setting.kind = kind;
        setting.count = count;
        setting.interval = interval;
        setting.waveDelay = waveDelay;
        setting.objectFile = file;
        setting.team = 1;
        setting.level = 2.0f;
        return setting;
    }
    // Gives null when the slot's spawner is gone or is of another class. The lock ends with this
    // statement, so the returned pointer does not keep the spawner alive.
    static SpawnerObject* SpawnerOf(const ObjectGenerator::Slot& slot) {
        return dynamic_cast<SpawnerObject*>(slot.spawner.Lock().Get());
    }
};

TEST_F(ObjectGeneratorTest, ARespawnSettingFillsItsSlotsFromTheTopAndSkipsLivingOnes) {
    ObjectGenerator generator;
    generator.SetSetting(Setting(0, 3, 0, 4));
    ASSERT_EQ(generator.GetSlots().size(), 3u);
    const tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    // With an interval of 0 each update fills one slot, and the highest free slot goes first: 2,
    // then 1, then 0.
    for (int32_t expectedSlot : {2, 1, 0}) {
        SCOPED_TRACE(expectedSlot);
        generator.Update(at);
        SpawnerObject* spawner = SpawnerOf(generator.GetSlots()[static_cast<size_t>(expectedSlot)]);
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(spawner->GetRecord().slot, expectedSlot);
    }
    // The update that fills the last slot also ends the wave and loads the wave delay of 4.
    EXPECT_TRUE(generator.waveFinished);
    EXPECT_EQ(generator.GetStartDelay(), 4);
    // While all three live, the next waves only wait.
    for (int i = 0; i < 12; ++i) generator.Update(at);
    // Twelve updates outlast the delay of 4, so a total still at 3 shows that occupied slots are
    // passed over.
    EXPECT_EQ(generator.spawnTotal, 3);
}

TEST_F(ObjectGeneratorTest, ABatchSpawnsAtTheNextUpdateThen61ApartThenReturnsToRespawn) {
    ObjectGenerator generator;
    generator.SetSetting(Setting(1, 5, 60));
    std::vector<int> spawnedAt;
    bool finished = false;
    // Five spawns 61 updates apart end at 1 + 4 * 61 = 245. Running on to 400 would expose a sixth
    // spawn, and the check inside the loop also requires waveFinished to be true at update 245
    // alone.
    for (int update = 1; update <= 400; ++update) {
        const int before = generator.spawnTotal;
        generator.Update(tpk::mt::kIdentityMatrix);
        if (generator.spawnTotal != before) spawnedAt.push_back(update);
        if (generator.waveFinished) {
            EXPECT_EQ(update, 245);
            finished = true;
        }
    }
    EXPECT_EQ(spawnedAt, (std::vector<int>{1, 62, 123, 184, 245}));
    EXPECT_TRUE(finished);
    // No respawn setting was given, so the generator falls back to a kind 0 setting without slots
    // and spawns nothing more.
    EXPECT_EQ(generator.GetCurrentSetting().kind, 0);
    EXPECT_TRUE(generator.GetSlots().empty());  // batches use no slots
}

TEST_F(ObjectGeneratorTest, ABatchTakesOverAtOnceAndTheRespawnSettingWaitsForItsEnd) {
    ObjectGenerator generator;
    generator.SetSetting(Setting(0, 2, 100));
    generator.Update(tpk::mt::kIdentityMatrix);  // slot 1; then 100 steps to wait
    generator.SetSetting(Setting(1, 2, 0));
    generator.Update(tpk::mt::kIdentityMatrix);
    generator.Update(tpk::mt::kIdentityMatrix);
    // One spawn came from the respawn setting and two from the batch, which did not sit out the
    // 100 updates still pending. The old setting then returns with its interval intact.
    EXPECT_EQ(generator.spawnTotal, 3);
    EXPECT_TRUE(generator.waveFinished);
    EXPECT_EQ(generator.GetCurrentSetting().kind, 0);
    EXPECT_EQ(generator.GetCurrentSetting().interval, 100);

    generator.SetSetting(Setting(1, 3, 50));
    generator.Update(tpk::mt::kIdentityMatrix);
    EXPECT_EQ(generator.spawnTotal, 4);
    // A new respawn setting during the batch is kept for later.
    generator.SetSetting(Setting(0, 4, 7));
    EXPECT_EQ(generator.GetCurrentSetting().kind, 1);
    EXPECT_EQ(generator.GetCurrentSetting().interval, 50);
    EXPECT_EQ(generator.GetRespawnSetting().interval, 7);
    // The slots are resized from 2 to 4 at once, although the batch still runs and the new setting
    // is only waiting.
    EXPECT_EQ(generator.GetSlots().size(), 4u);
}

TEST_F(ObjectGeneratorTest, HoldStopsSpawningUntilReleasedAndAnEmptyBatchEndsAtOnce) {
    ObjectGenerator generator;
    generator.hold = true;
    generator.SetSetting(Setting(1, 2, 0));
    for (int i = 0; i < 5; ++i) generator.Update(tpk::mt::kIdentityMatrix);
    EXPECT_EQ(generator.spawnTotal, 0);
    // Release lets the wave through while hold stays true, so the two flags are independent.
    generator.release = true;
    generator.Update(tpk::mt::kIdentityMatrix);
    generator.Update(tpk::mt::kIdentityMatrix);
    EXPECT_EQ(generator.spawnTotal, 2);
    EXPECT_FALSE(generator.release);  // cleared when the wave ended

    // A batch of nothing ends its wave instead of counting below zero.
    ObjectGenerator empty;
    empty.SetSetting(Setting(1, 0, 0));
    for (int i = 0; i < 5; ++i) empty.Update(tpk::mt::kIdentityMatrix);
    EXPECT_EQ(empty.spawnTotal, 0);
}

TEST_F(ObjectGeneratorTest, AHugeCountIsCutToTheBoundWithATrace) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t count;
        int32_t expected;
        bool traced;
    };
    const Case kCases[] = {
        {"respawn at the bound", 0, ObjectGenerator::kMaxSpawnCount, ObjectGenerator::kMaxSpawnCount, false},
        {"respawn one over", 0, ObjectGenerator::kMaxSpawnCount + 1, ObjectGenerator::kMaxSpawnCount, true},
        {"respawn of twenty million", 0, 20000000, ObjectGenerator::kMaxSpawnCount, true},
        {"respawn of INT_MAX", 0, INT32_MAX, ObjectGenerator::kMaxSpawnCount, true},
        {"batch of two thousand million", 1, 2000000000, ObjectGenerator::kMaxSpawnCount, true},
    };
    // Each case has its own generator and its own capture, opened before SetSetting, so a trace
    // line from one case cannot satisfy another.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectGenerator generator;
        testsupport::TraceCapture trace;
        generator.SetSetting(Setting(c.kind, c.count, 0));
        EXPECT_EQ(generator.GetCurrentSetting().count, c.expected);
        // A respawn setting allocates one slot per count, so the bound also limits that
        // allocation; a batch allocates none.
        EXPECT_EQ(generator.GetSlots().size(), c.kind == 0 ? static_cast<size_t>(c.expected) : 0u);
        // The trace carries the count that was asked for, not the cut one. At exactly the bound
        // the line must be absent.
        EXPECT_EQ(trace.Contains("ObjectGenerator::SetSetting( count " + std::to_string(c.count) + " over 1000"),
                  c.traced);
    }
}

TEST_F(ObjectGeneratorTest, ANegativeIntervalSpawnsEveryUpdateInsteadOfStalling) {
    ObjectGenerator generator;
    testsupport::TraceCapture trace;
    generator.SetSetting(Setting(1, 3, -5));
    EXPECT_TRUE(trace.Contains("ObjectGenerator::SetSetting( interval -5 below 0 : app:/ant.tpo)"));
    // The interval is raised from -5 to 0 when the setting is taken, so the three updates below
    // give three spawns and the countdown ends at 0 rather than below it.
    EXPECT_EQ(generator.GetCurrentSetting().interval, 0);
    for (int i = 0; i < 3; ++i) generator.Update(tpk::mt::kIdentityMatrix);
    EXPECT_EQ(generator.spawnTotal, 3);
    EXPECT_TRUE(generator.waveFinished);
    EXPECT_EQ(generator.GetCountdown(), 0);
}

TEST_F(ObjectGeneratorTest, ARemoteCopyOfTheOwnerNeverSpawns) {
    GeneratorNest* nest = MakeNest();
    // The flag sits on the owner, not on the generator. Without it, this batch of three with no
    // interval would be complete well within the five updates.
    nest->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    nest->generator.SetSetting(Setting(1, 3, 0));
    for (int i = 0; i < 5; ++i) nest->generator.Update(nest->GetWorld());
    EXPECT_EQ(nest->generator.spawnTotal, 0);
}

TEST_F(ObjectGeneratorTest, SpawnersLandOnTheRingScaledByTheSummonEffect) {
    GeneratorNest* nest = MakeNest();
    nest->generator.radiusMin = 10.0f;
    nest->generator.radiusMax = 20.0f;
    nest->generator.SetSetting(Setting(1, 6, 0, 0, u"app:/big.tpo"));
    // The scales are filled in by SetSetting itself, before any spawner exists.
    EXPECT_EQ(nest->generator.GetCurrentSetting().summonScaleHorizontal, 2.0f);
    EXPECT_EQ(nest->generator.GetCurrentSetting().summonScaleVertical, 3.0f);
    for (int i = 0; i < 6; ++i) nest->generator.Update(nest->GetWorld());
    // Spawners made by an owned generator become riders of the nest, which is how the test finds
    // them.
    ASSERT_EQ(nest->GetRiders().Count(), 6u);
    for (xgs::game::SceneObject* rider : nest->GetRiders()) {
        auto* spawner = dynamic_cast<SpawnerObject*>(rider);
        ASSERT_NE(spawner, nullptr);
        const tpk::mt::Vector p = spawner->GetPosition();
        // The ring lies flat around the nest at x 100, z -50, hence the + 50. Height plays no part
        // in the distance and must stay exactly 5.
        const float distance = std::hypot(p.x - 100.0f, p.z + 50.0f);
        EXPECT_GE(distance, 10.0f - 1e-3f);
        EXPECT_LE(distance, 20.0f + 1e-3f);
        EXPECT_EQ(p.y, 5.0f);
        // The length of each matrix row is the scale of that axis and does not change when the
        // spawner is turned. Rows 0 and 2 carry the horizontal scale, row 1 the vertical.
        EXPECT_NEAR(tpk::mt::Vec3Length(spawner->GetWorld().GetRow(0)), 2.0f, 1e-5f);
        EXPECT_NEAR(tpk::mt::Vec3Length(spawner->GetWorld().GetRow(1)), 3.0f, 1e-5f);
        EXPECT_NEAR(tpk::mt::Vec3Length(spawner->GetWorld().GetRow(2)), 2.0f, 1e-5f);
        EXPECT_EQ(spawner->GetRecord().delay, 1);  // a delay of 0 still waits a step
        EXPECT_EQ(spawner->GetRecord().level, 2.0f);
    }
}

TEST_F(ObjectGeneratorTest, ASpawnerCreatesItsObjectInItsSecondUpdateAndHandsItOver) {
    GeneratorNest* nest = MakeNest();
    nest->generator.SetSetting(Setting(0, 1, 0));
    nest->generator.Update(nest->GetWorld());
    SpawnerObject* spawner = SpawnerOf(nest->generator.GetSlots()[0]);
    ASSERT_NE(spawner, nullptr);
    // It announced itself to its network part when it was made.
    EXPECT_EQ(spawner->GetRecord().generator, &nest->generator);
    const xgs::game::UpdateContext context;
    // The first update only uses up the delay of one step; the second creates the object and marks
    // the spawner for removal.
    spawner->Update(context);
    EXPECT_TRUE(spawner->GetCreated().IsEmpty());
    EXPECT_FALSE(spawner->IsRemoving());
    spawner->Update(context);
    EXPECT_TRUE(spawner->IsRemoving());
    const LockedGameObject ant = LockGameObject(spawner->GetCreated());
    ASSERT_NE(ant.object, nullptr);
    // This cast is unchecked and relies on the object really being a TestGameObject.
    auto* created = static_cast<TestGameObject*>(ant.object);
    EXPECT_EQ(created->durability, 30.0f);
    EXPECT_EQ(created->team, 1);
    EXPECT_EQ(created->aiLevel, 2.0f);
    EXPECT_TRUE(created->GetRequestedFlags() & SceneObject::UpdateFlags::AiUpdate);
    EXPECT_FALSE(created->encountered);
    EXPECT_EQ(created->Count(GameObjectMessage::SpawnDirection), 1u);
    EXPECT_EQ(created->Count(GameObjectMessage::SpawnRegistration), 1u);
    // The slot now refers to the finished object, which is what later waves and EncountAll go by.
    EXPECT_EQ(nest->generator.GetSlots()[0].spawned.Lock().Get(), created);

    testsupport::TraceCapture trace;
    nest->generator.EncountAll();
    EXPECT_TRUE(created->encountered);
    EXPECT_EQ(created->encounters, 1);
    EXPECT_TRUE(trace.Contains("Encount : "));
    // An object that has already been encountered is left alone, so its counter stays at 1.
    nest->generator.EncountAll();
    EXPECT_EQ(created->encounters, 1);
}

TEST_F(ObjectGeneratorTest, AMissingObjectFileIsTracedAndItsSpawnerMakesNothing) {
    ObjectGenerator generator;
    testsupport::TraceCapture trace;
    generator.SetSetting(Setting(0, 1, 0, 0, u"app:/nothing.tpo"));
    EXPECT_TRUE(trace.Contains("ObjectGenerator::SetSetting( not found : app:/nothing.tpo)"));
    // With no file to read, both the setting and its spawner are still made, with the horizontal
    // scale at 1.
    EXPECT_EQ(generator.GetCurrentSetting().summonScaleHorizontal, 1.0f);
    generator.Update(tpk::mt::kIdentityMatrix);
    SpawnerObject* spawner = SpawnerOf(generator.GetSlots()[0]);
    ASSERT_NE(spawner, nullptr);
    spawner->Update(xgs::game::UpdateContext{});
    spawner->Update(xgs::game::UpdateContext{});
    EXPECT_TRUE(spawner->IsRemoving());
    EXPECT_TRUE(spawner->GetCreated().IsEmpty());
}

TEST_F(ObjectGeneratorTest, WavesRefillTheSlotsOfKilledObjectsInARunningScene) {
    GeneratorNest* nest = MakeNest();
    nest->generator.spawnerDelay = 3;
    nest->generator.SetSetting(Setting(0, 2, 5, 30));
    // Slot 1 is filled first and slot 0 six updates later. Adding the spawner delay of 3, both
    // objects exist well within 20 steps, before the wave delay of 30 has passed.
    Steps(20);
    EXPECT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 2);
    EXPECT_EQ(nest->generator.spawnTotal, 2);
    // Kill one; the next wave refills its slot only.
    {
        // The braces end the lock before the scene steps on.
        const LockedGameObject first = LockGameObject(nest->generator.GetSlots()[1].spawned);
        ASSERT_NE(first.object, nullptr);
        first.object->Remove();
    }
    // Sixty steps cover the wave delay of 30, the interval of 5 and the spawner delay of 3. Only
    // slot 1 is free, so the total rises by one.
    Steps(60);
    EXPECT_EQ(nest->generator.spawnTotal, 3);
    EXPECT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 2);
    // The nest goes, and its waiting spawners with it.
    nest->generator.SetSetting(Setting(1, 1, 0));
    // One step makes the batch spawner but does not use up its delay of 3, so the nest is removed
    // while that spawner still waits.
    Steps(1);
    EXPECT_EQ(nest->generator.spawnTotal, 4);
    nest->Remove();
    Steps(10);
    // Ten steps would have let a surviving spawner finish, giving 3. The two objects already
    // handed over outlive the nest.
    EXPECT_EQ(TeamManager::GetInstance()->CountAlive(1, false), 2);
}

}  // namespace object_generator_test
