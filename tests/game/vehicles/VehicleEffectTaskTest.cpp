// The wreck sequence on the kit's doll: its model and its ragdoll in the
// scene's world, cameras that keep the shakes they get and the test sound
// player. The order of the tasks, bursts with their shakes and sounds, the
// parts a burst throws or turns loose, the flames, and parameter arrays
// that name what the doll lacks or stop short.
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleEffectTaskManager.h"
#include "tests/game/objects/cameras/ShakeCamera.h"
#include "tests/game/soldiers/HumanRig.h"
#include "tests/game/vehicles/VehicleSoundRig.h"

namespace vehicle_effect_task_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using Task = VehicleEffectTaskManager::Task;

using camtest::ShakeCamera;

// Builds a flat array of numbers, the form in which a burst reads its first setting and the flames
// their interval and duration.
TpoNode Floats(std::vector<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// The names sit one level deeper than the numbers of Floats: Names({u"Chest"}) gives an array that
// holds one array with "Chest" in it.
TpoNode Names(std::vector<const char16_t*> names) {
    std::vector<TpoNode> out;
    for (const char16_t* n : names) out.push_back(TpoNode::String(n));
    return TpoNode::Array({TpoNode::Array(out)});
}

// Each part becomes a pair of its own, name first and flags second: {u"Hand", 0} gives ["Hand",
// 0].
TpoNode Parts(std::vector<std::pair<const char16_t*, int32_t>> parts) {
    std::vector<TpoNode> out;
    for (const auto& [name, flags] : parts) out.push_back(TpoNode::Array({TpoNode::String(name), TpoNode::Int(flags)}));
    return TpoNode::Array(out);
}

// Holds what the tasks work on and keeps it alive through a test. The documents are declared after
// the bytes they were attached to, so they are destroyed first.
class VehicleEffectTaskTest : public humanrig::HumanScene {
protected:
    void SetUp() override {
        HumanScene::SetUp();
        // An ASSERT that fails in the base class only leaves that function, so without this check
        // the setup would go on with a half-built scene.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CreateModel(m_model));
        // The ragdoll starts keyframed, which lets the tests recognise a part turned loose by its
        // change to dynamic mode.
        ASSERT_TRUE(Init(m_ragdoll, m_model, RagdollController::kModeKeyframed));
        m_system->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase param;
        param.world.SetRow(3, {0.0f, 2.0f, -10.0f, 1.0f});
        param.cell = m_system->GetCell();
        m_camera = new ShakeCamera(param);
        m_system->RegisterView(param.self);
        m_system->Step(0);
        datakit::TpoWriter sounds;
        // The order matters: Blast() asks for preset 0 and Flame() for preset 1.
        sounds.Add(u"table", TpoNode::Array({TpoNode::String(u"blast"), TpoNode::String(u"flame")}));
        m_soundBytes = sounds.Write(datakit::Endian::Little);
        ASSERT_TRUE(m_soundDocument.Attach(m_soundBytes.data(), m_soundBytes.size()));
        m_table.Load(m_soundDocument.FindValue(u"table"));
        // Each update or execution with this context counts a quarter of a second, so half a
        // second takes two of them.
        m_step.elapsed = 0.25f;
    }
    void TearDown() override {
        // The ragdoll lets go of its bodies before the base class takes down the scene they are
        // in.
        m_ragdoll.Release();
        HumanScene::TearDown();
    }
    // The task's settings from an array of elements.
    const tpk::TpoValue* Settings(std::vector<TpoNode> elements) {
        // Nests the elements twice under "dead", as the manager's document has one array for each
        // task, and returns the first inner array. That pointer leads into the document, so bytes
        // and document are kept in members.
        datakit::TpoWriter writer;
        writer.Add(u"dead", TpoNode::Array({TpoNode::Array(std::move(elements))}));
        m_bytes.push_back(writer.Write(datakit::Endian::Little));
        // A list never moves its elements, so settings returned earlier stay valid when another
        // document is added. The byte buffers also stay in place when the outer vector grows,
        // because the inner vectors are moved and not copied.
        m_documents.emplace_back();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_documents.back().Attach(m_bytes.back().data(), m_bytes.back().size()));
        return m_documents.back().FindValue(u"dead")->GetElement(0);
    }
    // The particle objects made so far (and still alive).
    size_t Particles() {
        // Counting steps the scene first, so a call is not without effect. Tests compare with a
        // count taken earlier where particles of previous bursts may still live.
        m_system->Step(0);
        size_t n = 0;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            n += dynamic_cast<ParticleObject*>(object) ? 1 : 0;
        return n;
    }
    const tpm::ModelGpuData* Nodes() { return &m_model.Nodes(); }
    audio::SePreset* Blast() { return m_table.GetPreset(0); }
    audio::SePreset* Flame() { return m_table.GetPreset(1); }

    AnimationModel m_model;
    RagdollController m_ragdoll;
    ShakeCamera* m_camera = nullptr;
    vehiclesound::FakePlayer m_player;
    SeManager m_table;
    std::vector<uint8_t> m_soundBytes;
    tpk::TpoDocument m_soundDocument;
    std::vector<std::vector<uint8_t>> m_bytes;
    std::list<tpk::TpoDocument> m_documents;
    xgs::game::UpdateContext m_step;
};

TEST_F(VehicleEffectTaskTest, OneTaskRunsAtATimeAndTheNextStartsAStepAfterItsPredecessorEnded) {
    VehicleEffectTaskManager none;
    EXPECT_TRUE(none.Update(m_step)) << "no task: done at once";

    VehicleEffectTaskManager manager;
    // The test keeps its own shared pointers beside the manager's, to read the state of each task
    // while the manager runs them in the order added.
    auto first = tpk::ut::MakeShared<ExplosionPartFunc>(Nodes(), Blast());
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    auto last = tpk::ut::MakeShared<ExplosionPartFunc>(Nodes(), Blast());
    manager.Add(first);
    manager.Add(pause);
    manager.Add(last);
    EXPECT_EQ(first->state, Task::kReady);
    // Setup returns a count that matches the elements given: 2 here, 4 for the brake with its
    // parts and push.
    EXPECT_EQ(first->Setup(Settings({Floats({1.0f, 0.0f}), Names({u"Pelvis"})})), 2);
    // Both limits of the pause are 0.5 s, which leaves one possible length.
    EXPECT_EQ(pause->Setup(Settings({TpoNode::Float(0.5f), TpoNode::Float(0.5f)})), 2);
    EXPECT_FLOAT_EQ(pause->remaining, 0.5f);
    last->Setup(Settings({Floats({1.0f, 0.0f}), Names({u"Chest"})}));

    // One row for each update. The pause loses time already in the step that starts it: 0.5 s less
    // 0.25 leaves it running after the second update, and the third brings it to 0. The last burst
    // then waits for the fourth, since a task never starts in the step that ended the one before
    // it.
    const struct {
        int32_t first, pause, last;
        bool done;
    } kSteps[] = {
        {Task::kDone, Task::kReady, Task::kReady, false},    // the burst ends in its start step
        {Task::kDone, Task::kRunning, Task::kReady, false},  // the pause starts a step later
        {Task::kDone, Task::kDone, Task::kReady, false},     // half a second
        {Task::kDone, Task::kDone, Task::kDone, true},       // the last burst
    };
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(manager.Update(m_step), kSteps[i].done);
        EXPECT_EQ(first->state, kSteps[i].first);
        EXPECT_EQ(pause->state, kSteps[i].pause);
        EXPECT_EQ(last->state, kSteps[i].last);
    }
    EXPECT_EQ(Particles(), 2u) << "one burst a task";
    // Another update after the end must neither restart a task nor add a burst, so the count below
    // is still 2.
    EXPECT_TRUE(manager.Update(m_step)) << "and stays done";
    EXPECT_EQ(Particles(), 2u);
}

TEST_F(VehicleEffectTaskTest, ABurstFiresEveryNodeAtOnceShakesFromAThousandthAndSoundsAtTheFirstNodeOnly) {
    struct Case {
        const char* name;
        float shake;
        size_t shakes;
    };
    // The limit itself counts: 0.001 sends a shake for each of the two nodes found, 0.0009 sends
    // none.
    const Case kCases[] = {{"shake 0.0009: no message", 0.0009f, 0u}, {"shake 0.001: one a node", 0.001f, 2u}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Camera and player keep what they got in the previous case, so both lists are emptied;
        // the particles are compared with a count from before instead.
        m_camera->shakes.clear();
        m_player.starts.clear();
        const size_t before = Particles();
        // The capture must exist before Setup, because the missing node is reported there and not
        // when the burst fires.
        testsupport::TraceCapture trace;
        ExplosionPartFunc burst(Nodes(), Blast());
        // The node the doll lacks makes no burst; the first one found sounds.
        burst.Setup(Settings({Floats({0.5f, c.shake}), Names({u"Nowhere", u"Chest", u"Hand"})}));
        EXPECT_TRUE(trace.Contains("VehicleBonePosEmitter::Setup( no node : Nowhere )"));
        burst.Start();
        burst.Execute(m_step);
        EXPECT_EQ(burst.state, Task::kDone);
        EXPECT_EQ(Particles() - before, 2u);
        ASSERT_EQ(m_camera->shakes.size(), c.shakes);
        for (const CameraShakeRequest& shake : m_camera->shakes) {
            EXPECT_FLOAT_EQ(shake.strength, c.shake);
            EXPECT_FLOAT_EQ(shake.scale, 1.0f);
            EXPECT_EQ(shake.mode, 1);
        }
        // An ASSERT, as the position of the first start is read below. Two nodes burst but one
        // sound is heard.
        ASSERT_EQ(m_player.Count(u"blast"), 1u);
        // Within the chest node's box (a point of its own: no box) by the
        // range 0.7.
        const Vector chest = m_model.Nodes().FindNode(u"Chest")->world.GetRow(3);
        // "Chest" is second in the list but the first one found, so a missing name ahead of it
        // does not cost the burst its sound.
        EXPECT_NEAR(m_player.starts[0].position.y, chest.y, 1e-4f);
    }
}

TEST_F(VehicleEffectTaskTest, ABrakePartAtTheBurstIsPushedAlongItsNodeAxisAndOneTenUnitsAwayOnlyTurnsLoose) {
    struct Case {
        const char* name;
        const char16_t* part;
        float away;  // the burst's distance from the body along x
        int32_t axis;
        Vector velocity;  // of the body after the burst
    };
    // The push is the scale of 4 at 0 and at 9 units alike; distance does not weaken it but ends
    // it at 10. With the burst 9 units off on the +X side, the body is driven to -X, so the sign
    // follows the side it is on.
    const Case kCases[] = {
        {"at the burst, along Z", u"Chest", 0.0f, 2, {0.0f, 0.0f, 4.0f, 0.0f}},
        {"at the burst, along Y", u"Chest", 0.0f, 1, {0.0f, 4.0f, 0.0f, 0.0f}},
        {"9 units away: pushed away and along X", u"Chest", 9.0f, 0, {-4.0f, 0.0f, 0.0f, 0.0f}},
        {"10 units away: loose, no push", u"Chest", 10.0f, 2, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case before left the chest loose and moving, so each one begins with a fresh
        // keyframed ragdoll. The body is looked up only after Init, since the old ones are gone.
        m_ragdoll.Release();
        ASSERT_TRUE(Init(m_ragdoll, m_model, RagdollController::kModeKeyframed));
        const int32_t index = m_ragdoll.FindBodyByName(c.part);
        // A name that is not found gives -1, which must not reach the cast to an unsigned index.
        ASSERT_GE(index, 0);
        RagdollController::Body& body = m_ragdoll.GetBody(static_cast<size_t>(index));
        BrakePartFunc brake(Nodes(), &m_ragdoll, Blast());
        // The four elements are the burst's numbers, its nodes, the parts to turn loose, and the
        // push as scale and axis, with 0, 1 and 2 for X, Y and Z.
        EXPECT_EQ(brake.Setup(Settings({Floats({0.5f, 0.0f}), Names({u"Chest"}),
                                        Parts({{c.part, RagdollController::kNoPropagate}}),
                                        TpoNode::Array({TpoNode::Float(4.0f), TpoNode::Int(c.axis)})})),
                  4);
        EXPECT_FLOAT_EQ(brake.impulseScale, 4.0f);
        // The burst at a node of its own, placed by the test.
        tpm::ModelGpuData burstAt;
        burstAt.nodes.resize(1);
        // Measured from the body itself and not from its node, so that the distance is exactly the
        // one in the table.
        const Vector at = xgs::havok::FromPhysics(body.rigidBody->GetPosition());
        burstAt.nodes[0].world.SetRow(3, {at.x + c.away, at.y, at.z, 1.0f});
        // Setup has already tied the emitter to the doll's chest. Model and node indices are
        // replaced together, because an index only has meaning within its own model.
        brake.emitter.model = &burstAt;
        brake.emitter.nodes = {0};
        brake.Start();
        brake.Execute(m_step);
        EXPECT_EQ(body.mode, RagdollController::kModeDynamic) << "turned loose";
        // The test does not step the world between the push and this reading, so the velocity is
        // the push alone.
        const pal::physics::Vector4 v = body.rigidBody->GetLinearVelocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-3f);
    }
}

TEST_F(VehicleEffectTaskTest, ASecondBlastTurnsItsPartsLooseAndFlamesWithoutIntervalBurnEveryStep) {
    ExplosionAddSelectActivePartFunc blast(Nodes(), &m_ragdoll, Blast());
    // The strength varies within a range, so only its limits are checked. The one given in Setup
    // replaces it in about the same proportion: 18 of 23 is some 0.78, and 10 gives 7.8 up to 10.
    EXPECT_GE(blast.blastStrength, 18.0f);
    EXPECT_LT(blast.blastStrength, 23.0f);
    EXPECT_EQ(blast.Setup(Settings({Floats({0.5f, 0.0f}), Names({u"Pelvis"}),
                                    Parts({{u"Hand", RagdollController::kNoPropagate}, {u"Nowhere", 0}}),
                                    TpoNode::Float(10.0f)})),
              4);
    EXPECT_GE(blast.blastStrength, 7.8f);
    EXPECT_LT(blast.blastStrength, 10.0f);
    // A part the ragdoll lacks keeps its place in the list with body -1, and Execute has to pass
    // over it.
    ASSERT_EQ(blast.parts.size(), 2u);
    EXPECT_EQ(blast.parts[1].body, -1);
    blast.Start();
    blast.Execute(m_step);
    const int32_t hand = m_ragdoll.FindBodyByName(u"Hand");
    EXPECT_EQ(m_ragdoll.GetBody(static_cast<size_t>(hand)).mode, RagdollController::kModeDynamic);
    // Only a lower limit, since the strength of the blast is not a fixed number.
    EXPECT_GT(tpk::mt::Vec3Length(
                  xgs::havok::FromPhysics(m_ragdoll.GetBody(static_cast<size_t>(hand)).rigidBody->GetLinearVelocity())),
              1.0f)
        << "thrown by the blast";

    m_player.starts.clear();
    BlazingPartFunc flames(&m_ragdoll, Flame());
    // An interval of 0 and a duration whose two limits are both 1 s: at a quarter of a second a
    // step, that makes exactly four steps.
    EXPECT_EQ(flames.Setup(Settings({Floats({0.0f, 0.5f}), TpoNode::Int(0), Floats({1.0f, 1.0f})})), 3);
    EXPECT_FLOAT_EQ(flames.remaining, 1.0f);
    flames.Start();
    size_t before = Particles();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        flames.Execute(m_step);
        EXPECT_EQ(Particles() - before, static_cast<size_t>(i)) << "a flame every step";
        EXPECT_EQ(m_player.Count(u"flame"), static_cast<size_t>(i));
        // The fourth step uses up the last quarter second and ends the task, yet it still burns:
        // the counts above reach 4 in that same step.
        EXPECT_EQ(flames.state, i < 4 ? Task::kRunning : Task::kDone);
    }
}

TEST_F(VehicleEffectTaskTest, ShortSettingsKeepTheDefaultsAndTheManagerTracesMissingTasks) {
    testsupport::TraceCapture trace;
    VehicleEffectTaskManager manager;
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    auto flames = tpk::ut::MakeShared<BlazingPartFunc>(&m_ragdoll, Flame());
    auto brake = tpk::ut::MakeShared<BrakePartFunc>(Nodes(), &m_ragdoll, Blast());
    auto burst = tpk::ut::MakeShared<ExplosionPartFunc>(Nodes(), Blast());
    // The settings are handed out by position, so this order has to match the arrays written
    // below.
    manager.Add(pause);
    manager.Add(flames);
    manager.Add(brake);
    manager.Add(burst);
    datakit::TpoWriter writer;
    // Three arrays for four tasks. The pause gets only its minimum, the flames only their
    // interval, the brake no push, and the burst nothing.
    writer.Add(u"dead",
               TpoNode::Array({TpoNode::Array({TpoNode::Float(1.0f)}), TpoNode::Array({Floats({0.5f, 0.5f})}),
                               TpoNode::Array({Floats({0.5f, 0.0f}), Names({u"Chest"}), Parts({{u"Nowhere", 0}})})}));
    m_bytes.push_back(writer.Write(datakit::Endian::Little));
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(m_bytes.back().data(), m_bytes.back().size()));
    manager.Setup(document.FindValue(u"dead"));
    EXPECT_TRUE(trace.Contains("VehicleEffectTaskManager::Setup( 3 task settings for 4 tasks"));
    EXPECT_FLOAT_EQ(pause->remaining, 5.0f) << "no maximum: 5 s";
    EXPECT_FLOAT_EQ(flames->remaining, 5.0f) << "no duration: 5 s";
    // The one interval of 0.5 s gives a range from 0.4 to 0.5.
    EXPECT_FLOAT_EQ(flames->intervalMaximum, 0.5f);
    EXPECT_FLOAT_EQ(flames->intervalMinimum, 0.4f);
    // Without the fourth element the brake keeps a scale of 10 and the axis X.
    EXPECT_FLOAT_EQ(brake->impulseScale, 10.0f);
    EXPECT_EQ(brake->axis, 0);
    ASSERT_EQ(brake->parts.size(), 1u);
    // The missing part stays listed with node -1, so parts and partNodes keep the same length.
    EXPECT_EQ(brake->partNodes[0], -1);
    // With no settings the burst has no node to fire at, but it still has to end or the manager
    // would never be done.
    EXPECT_TRUE(burst->emitter.nodes.empty());
    // The sequence still runs: the brake skips its missing part.
    m_step.elapsed = 1.0f;
    // Counts the updates that return false: at 1 s a step, five for the pause, five for the flames
    // and one for the brake. The twelfth runs the burst, returns true and is not counted. The
    // limit of 20 keeps a sequence that never ends from hanging the test.
    int steps = 0;
    while (!manager.Update(m_step) && steps < 20) ++steps;
    EXPECT_EQ(steps, 5 + 5 + 1) << "5 s, 5 s, the brake, the burst";
}

}  // namespace vehicle_effect_task_test
