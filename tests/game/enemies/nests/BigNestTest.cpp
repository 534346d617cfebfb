// The big nest made by name from a kit-made parameter file: its damage
// stages follow its durability one finished animation at a time, a dead nest
// plays the rest and collapses, hits mark what it released, its generators
// take their settings by index, and a remote copy follows the owner's byte.
#include "game/enemies/nests/BigNest.h"

#include "NestFixture.h"
#include "base/data/SerialStream.h"

namespace big_nest_test {

using datakit::TpoNode;
using nesttest::KitAnt;
using nesttest::NestTest;
using nesttest::ShakeCamera;

// The tests drive a nest with four stage clips and two generators, either by setting its
// durability directly or by sending damage through Hit. A stage changes only when the running clip
// of 20 frames ends, so they step in clip lengths and watch the stage number move. Stage 4 belongs
// to a dead nest and leads to the destroy action. The last test joins two nests by hand, carrying
// the owner's serialized bytes to a copy after each frame.
class BigNestTest : public NestTest {
protected:
    // As with any derived SetUp, a fatal failure in the base does not stop this function by
    // itself, hence the check before the bundle is used.
    void SetUp() override {
        NestTest::SetUp();
        if (HasFatalFailure()) return;
        WriteParams("NEST.TPO", u"BigNest",
                    {{u"animation_model", AnimationModelNode()},
                     {u"damage_animation", TpoNode::Array({TpoNode::String(u"stage0"), TpoNode::String(u"stage1"),
                                                           TpoNode::String(u"stage2"), TpoNode::String(u"stage3")})},
                     {u"ragdoll", RagdollNode()},
                     {u"generator", TpoNode::Array({TpoNode::String(u"gate_a"), TpoNode::String(u"gate_b")})},
                     {u"se_table", TpoNode::Array({TpoNode::String(u"nest_run"), TpoNode::String(u"nest_hit")})}});
    }
    BigNest* MakeNest() { return Make<BigNest>(u"app:/nest.tpo"); }
    // Returns the record after delivery, because the nest writes its answer into the header and
    // the tests read it there.
    static DamageInfo Hit(BigNest* nest, float amount) {
        DamageInfo damage = Damage(amount);
        nest->DeliverMessage(DamageInfo::kMessage, &damage);
        return damage;
    }
    // Steps until the running stage animation ends and the next step judged it.
    void ToNextJudgement() { Frames(static_cast<int>(kClipFrames) + 1); }
};

TEST_F(BigNestTest, StagesFollowTheDurabilityOneFinishedAnimationAtATime) {
    BigNest* nest = MakeNest();
    ASSERT_NE(nest, nullptr);
    ASSERT_EQ(nest->GetGeneratorCount(), 2u);
    EXPECT_TRUE(nest->active);
    EXPECT_TRUE(nest->IsRunning(&BigNest::ActionStages));
    // Three clip lengths, so the stage has been judged several times and was kept each time.
    Frames(60);
    EXPECT_EQ(nest->stage, 0) << "full durability stays in stage 0";
    nest->durability = 74.0f;
    ToNextJudgement();
    EXPECT_EQ(nest->stage, 1);
    // 25 of 100 calls for stage 3, but the nest stands in stage 1 and has to pass through 2.
    nest->durability = 25.0f;
    // The durability fell partway through a clip. Waiting for stage 2 to begin gives the next loop
    // a known start, so it measures one whole clip.
    for (int i = 0; i < 40 && nest->stage < 2; ++i) Frames(1);
    ASSERT_EQ(nest->stage, 2);
    int steps = 0;
    for (; steps < 40 && nest->stage < 3; ++steps) Frames(1);
    EXPECT_EQ(nest->stage, 3);
    // One step less than the clip's 20 frames is allowed, since the step that entered stage 2 may
    // already count.
    EXPECT_GE(steps, static_cast<int>(kClipFrames) - 1) << "one stage per finished animation";
    nest->durability = 0.5f;
    // Ten clip lengths at durability 0.5, barely alive, offer many chances to go wrongly to stage
    // 4.
    Frames(200);
    EXPECT_EQ(nest->stage, 3) << "never stage 4 while alive";
    EXPECT_TRUE(nest->IsRunning(&BigNest::ActionStages));
}

TEST_F(BigNestTest, ANestKilledInStageZeroPlaysEveryStageThenDeadAndGoesNinetySecondsOn) {
    ShakeCamera* camera = AddCamera();
    BigNest* nest = MakeNest();
    ASSERT_NE(nest, nullptr);
    Frames(2);
    const DamageInfo damage = Hit(nest, 500.0f);
    // Only this bit is looked at here, so other bits in a killing hit's answer do not matter.
    EXPECT_EQ(damage.header[3] & 0x20, 0x20);
    EXPECT_TRUE(nest->deathHandled);
    // Starts with the present stage and gains an entry at each change, so a skipped or repeated
    // stage would show in the list.
    std::vector<int32_t> seen = {nest->stage};
    int steps = 0;
    while (nest->IsRunning(&BigNest::ActionStages) && steps < 400) {
        Frames(1);
        ++steps;
        if (nest->stage != seen.back()) seen.push_back(nest->stage);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(nest->IsRunning(&BigNest::ActionDestroy));
    // The stage animations shook the cameras from stage 1 on.
    bool slight = false;
    for (const CameraShakeRequest& shake : camera->shakes) slight = slight || shake.strength == 0.025f;
    EXPECT_TRUE(slight);

    // Drops the shakes of the stage clips, so what is found below comes from the collapse.
    camera->shakes.clear();
    Frames(30);  // "dead" crosses its three collapse events
    bool large = false;
    for (const CameraShakeRequest& shake : camera->shakes)
        large = large || (shake.strength == 3.0f && shake.scale == 100.0f && shake.mode == 1);
    EXPECT_TRUE(large);
    // Adds each comparison as 0 or 1, which counts the particles of size 40; smaller dust does not
    // disturb the count.
    size_t bigDust = 0;
    for (xgs::game::SceneObject* object : m_system->LiveObjects())
        if (auto* p = dynamic_cast<ParticleObject*>(object)) bigDust += p->GetCore().Param().m_size_max == 40.0f;
    EXPECT_EQ(bigDust, 10u);

    // The nest removes itself later, after which the raw pointer must not be used; this weak
    // pointer tells when.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(nest->LockSelf());
    // 89 s in destroy: still there.
    while (nest->ActionTime() < 89.0f) m_system->Step(60);
    EXPECT_TRUE(self.Lock());
    // Coarse steps of 60 keep the long wait short, and the loop ends as soon as the nest is gone.
    for (int i = 0; i < 90 && self.Lock(); ++i) m_system->Step(60);
    // Frames waits for the device after each step, but the direct steps above do not, so the wait
    // is made here.
    xgl::gs::Device::Get().WaitIdle();
    EXPECT_FALSE(self.Lock());
}

TEST_F(BigNestTest, EveryHitMarksTheReleasedAndOnlyARealHitSoundsAndThrowsDirt) {
    AddCamera();
    BigNest* nest = MakeNest();
    ASSERT_NE(nest, nullptr);
    SpawnSetting setting = Setting(1, 1);
    // Index 1 is the second opening, so its slots must grow while those of opening 0 stay empty.
    setting.generator = 1;
    EXPECT_TRUE(nest->DeliverMessage(BigNest::kGeneratorSetting, &setting));
    EXPECT_EQ(nest->GetOpening(0).generator.GetSlots().size(), 0u);
    ASSERT_EQ(nest->GetOpening(1).generator.GetSlots().size(), 1u);
    SpawnSetting stray = Setting(3, 1);
    // Two generators have the indexes 0 and 1, so 2 is the first one outside. The message still
    // counts as handled and only leaves a trace.
    stray.generator = 2;
    // Must exist before the message is sent, or the trace would be missed.
    testsupport::TraceCapture trace;
    EXPECT_TRUE(nest->DeliverMessage(BigNest::kGeneratorSetting, &stray));
    EXPECT_TRUE(trace.Contains("BigNest::OnMessage( no generator : 2)"));
    KitAnt* ant = nullptr;
    for (int i = 0; i < 20 && !ant; ++i) {
        Frames(1);
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* made = dynamic_cast<KitAnt*>(object)) ant = made;
    }
    ASSERT_NE(ant, nullptr);
    EXPECT_FALSE(ant->encountered);
    // A hit of amount 0 still marks the released ant and is answered with 0x20, but it adds
    // neither sound nor dirt.
    const DamageInfo zero = Hit(nest, 0.0f);
    EXPECT_EQ(zero.header[3], 0x20);
    EXPECT_TRUE(ant->encountered);
    EXPECT_EQ(nest->hitSounds, 0);
    EXPECT_EQ(nest->dirtThrown, 0);
    Hit(nest, 10.0f);
    EXPECT_EQ(nest->hitSounds, 1);
    EXPECT_EQ(nest->dirtThrown, 1);
    // Children are numbered like the openings, and the index equal to their count gives null.
    EXPECT_EQ(nest->GetChild(1), &nest->GetOpening(1).generator);
    EXPECT_EQ(nest->GetChild(2), nullptr);
}

TEST_F(BigNestTest, ARemoteCopyFollowsTheOwnersStageAndCollapse) {
    BigNest* owner = MakeNest();
    BigNest* copy = MakeNest();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    // Both nests are made alike; this flag alone turns the second into a remote copy.
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // Only the owner is hit, so whatever the copy does comes from the bytes it is handed.
    Hit(owner, 500.0f);
    std::vector<int32_t> copyStages = {0};
    int sent = -1;
    for (int i = 0; i < 200 && !copy->IsRunning(&BigNest::ActionDestroy); ++i) {
        Frames(1);
        tpk::SerialStream out;
        ASSERT_TRUE(owner->Serialize(out));
        tpk::SerialStream in(out.Data(), static_cast<size_t>(out.Size()));
        // Reads the byte through a stream of its own, because reading from the other one would use
        // it up before the copy does.
        sent = static_cast<int>(tpk::SerialStream(out.Data(), static_cast<size_t>(out.Size())).ReadInt());
        copy->Deserialize(in);
        if (copy->stage != copyStages.back()) copyStages.push_back(copy->stage);
    }
    // Bit 0 holds the action and the stage starts at bit 1: destroy with stage 4 is 1 + 8 = 9.
    EXPECT_EQ(sent, 1 | (4 << 1));
    EXPECT_TRUE(copy->IsRunning(&BigNest::ActionDestroy));
    EXPECT_EQ(copy->remoteStage, 4);
    // The copy has to show at least one change of stage on its way, but need not show each one.
    EXPECT_GE(copyStages.size(), 2u);
    EXPECT_FALSE(copy->IsDead()) << "the copy collapses on the owner's word, not its own damage";
    // Never back from destroy.
    tpk::SerialStream back;
    // A late byte that names the stages action and stage 2 arrives after the collapse has begun
    // and must not undo it.
    back.WriteInt8(static_cast<int8_t>(BigNest::kActionStages | (2 << 1)));
    tpk::SerialStream read(back.Data(), static_cast<size_t>(back.Size()));
    copy->Deserialize(read);
    EXPECT_TRUE(copy->IsRunning(&BigNest::ActionDestroy));
}

}  // namespace big_nest_test
