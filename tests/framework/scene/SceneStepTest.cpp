/*
 * Pins down what one Step call does and in which order. The fixture plugs a fake physics world, a
 * renderer and a callback into the system, all writing to the test's log, so most tests clear the
 * log after setup and compare just the lines of the step under test. SafeUpdate runs once per
 * frame, while the other object passes run once per world step, and step memory is released at the
 * end. Pausing, a scene without a world, and removal in the middle of a step each cut this
 * sequence down in their own way.
 */
#include <algorithm>

#include "SceneRig.h"

namespace scenetest {
namespace {

using Flags = SceneObject::UpdateFlags;

// Stands in for the physics engine. It tracks whether a world exists and logs the calls that
// matter for ordering.
class CountingWorld : public xgs::game::PhysicsWorldHooks {
public:
    explicit CountingWorld(Log& log) : m_log(log) {}
    bool CreateWorld() override {
        m_exists = true;
        return true;
    }
    bool HasWorld() const override { return m_exists; }
    void StepWorld(float) override { m_log.Add("world.step"); }
    void EmptyWorld() override { m_log.Add("world.empty"); }
    void ReleaseWorld() override {
        // Logs just when there is a world to release, so ending a scene twice shows one release
        // line.
        if (m_exists) m_log.Add("world.release");
        m_exists = false;
    }
    void ReleaseStepMemory() override { m_log.Add("world.memory"); }

private:
    Log& m_log;
    bool m_exists = false;
};

class LabelSink : public xgs::game::ProfileSink {
public:
    // Copies the label into a string, so the text can be compared after the sample is gone.
    void AddSample(const xgs::game::ProfileSample& sample) override { labels.push_back(sample.label); }
    std::vector<std::string> labels;
};

class SceneStepTest : public SceneTest {
protected:
    void SetUp() override {
        // The base goes first because it creates the system that the next lines use.
        SceneTest::SetUp();
        m_system->SetPhysicsWorld(&m_world);
        m_system->SetRenderer(&m_renderer);
        m_system->AddCallback(&m_callback);
    }
    void TearDown() override {
        // Ends the scene while the world, renderer and callback are still attached, then detaches
        // the callback, and lets the base destroy the system last. The system holds plain pointers
        // to these members, so it has to go before they do. A test that has already ended its
        // scene may still come through here.
        m_system->EndScene();
        m_system->RemoveCallback(&m_callback);
        SceneTest::TearDown();
    }

    // These members are built after the base class's log and destroyed before it, so the
    // references they hold stay valid.
    CountingWorld m_world{m_log};
    RecordingRenderer m_renderer{m_log};
    RecordingCallback m_callback{m_log};
};

TEST_F(SceneStepTest, OneStepRunsEveryPassInOrder) {
    LabelSink sink;
    m_system->SetProfileSink(&sink);
    m_system->BeginScene();
    Create("a", Flags::All & ~Flags::Front);
    // Drops the lines from starting the scene and from the AI activation during creation.
    m_log.lines.clear();
    m_system->Step(1);
    // The removal notice comes at the start of the frame even though nothing was removed. The
    // physics step sits between the PreUpdate and Update passes, and the memory release follows
    // the end of the step.
    const std::vector<std::string> expected = {
        "cb.removed", "a.safe",        "cb.stepBegin", "cb.preBegin", "a.pre",     "cb.physicsBegin",
        "world.step", "cb.updateBegin", "a.update",     "cb.aiBegin",  "a.ai",      "cb.stepEnd",
        "world.memory"};
    EXPECT_EQ(m_log.lines, expected);
    // The render command and camera samples appear although no view is registered. The camera
    // update comes last, after the AI pass.
    const std::vector<std::string> labels = {
        "xgs_scene_object_safe_update", "xgs_scene_render_command",   "xgs_scene_render_command",
        "xgs_scene_render_command",     "xgs_scene_render_command",   "xgs_scene_object_pre_update",
        "xgs_havok_update",             "xgs_scene_object_update",    "xgs_scene_object_ai_update",
        "xgs_scene_camera_update"};
    EXPECT_EQ(sink.labels, labels);
    // The sink is a local variable, so it is detached before it goes out of scope; the system
    // lives on until TearDown.
    m_system->SetProfileSink(nullptr);
}

TEST_F(SceneStepTest, StepContextsCountDownAndCounterRuns) {
    m_system->BeginScene();
    m_system->Step(3);
    m_system->Step(2);
    ASSERT_EQ(m_callback.contexts.size(), 5u);
    // The steps left start at the number of steps minus one and fall to 0 within each call, so
    // Step(3) gives 2, 1, 0 and Step(2) gives 1, 0. The counter runs on across the calls from 0 to
    // 4 and stands at 5 afterwards.
    const int kLeft[] = {2, 1, 0, 1, 0};
    const int kSteps[] = {3, 3, 3, 2, 2};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(m_callback.contexts[i].elapsed, 1.0f / 60.0f);
        EXPECT_EQ(m_callback.contexts[i].stepsLeft, kLeft[i]);
        EXPECT_EQ(m_callback.contexts[i].steps, kSteps[i]);
        EXPECT_EQ(m_callback.contexts[i].counter, i);
    }
    EXPECT_EQ(m_system->GetStepCounter(), 5);
}

TEST_F(SceneStepTest, ZeroStepsStillRunSafeUpdateViewsAndMemoryRelease) {
    m_system->BeginScene();
    Create("a", Flags::SafeUpdate | Flags::Update);
    TestCamera::Make(*m_system, m_log, "cam", 0);
    m_log.lines.clear();
    m_system->Step(0);
    // With no world step the Update bit has no effect, but the frame still activates the camera,
    // runs SafeUpdate, draws the view and releases memory.
    const std::vector<std::string> expected = {"cam.activate", "cb.removed",  "a.safe",
                                               "cam.frame",    "render.view0", "world.memory"};
    EXPECT_EQ(m_log.lines, expected);
}

// A pass over many objects asks the objects ahead of the one it runs to
// fetch for that very pass, every stage once and in order, before it runs
// them; every object still runs once per pass, in the list's order.
TEST_F(SceneStepTest, PassesAskTheObjectsAheadToFetchForTheirPass) {
    m_system->BeginScene();
    // Enough objects for the last one to lie beyond the farthest fetch distance, which the count
    // at the end relies on.
    constexpr int kObjects = 64;
    std::vector<std::string> names;
    for (int i = 0; i < kObjects; ++i) {
        names.push_back("o" + std::to_string(i));
        Create(names.back(), Flags::All & ~Flags::Front)->logFetches = true;
    }
    m_system->Step(1);  // the first step's sort fills the pass lists
    m_log.lines.clear();
    m_system->Step(1);
    const struct {
        uint8_t bit;
        const char* run;
    } kPasses[] = {{Flags::SafeUpdate, "safe"}, {Flags::PreUpdate, "pre"}, {Flags::Update, "update"},
                   {Flags::AiUpdate, "ai"}};
    for (const auto& pass : kPasses) {
        // The colon closes the number, so a search for ".fetch1:" can't also match ".fetch16:".
        const std::string fetch = ".fetch" + std::to_string(pass.bit) + ":";
        std::vector<std::string> runs;
        // Splits a line at its first dot: "o12.pre" is a run of the PreUpdate pass by "o12". Fetch
        // lines have other text after the dot and drop out.
        for (const std::string& line : m_log.lines)
            if (line.substr(line.find('.') + 1) == pass.run) runs.push_back(line.substr(0, line.find('.')));
        EXPECT_EQ(runs, names) << pass.run;
        for (const std::string& name : names) {
            // This object's lines of this pass: its fetch stages, then its run.
            std::vector<std::string> mine;
            // The dot after the name keeps "o1" from matching lines of "o12". The name and dot are
            // cut off before the line is stored.
            for (const std::string& line : m_log.lines)
                if (line == name + "." + pass.run || line.rfind(name + fetch, 0) == 0)
                    mine.push_back(line.substr(name.size() + 1));
            ASSERT_FALSE(mine.empty());
            EXPECT_EQ(mine.back(), pass.run) << name;
            // The first objects are nearer than the farthest stages: they
            // get the last stages only, still in order.
            const size_t first = SceneObject::kFetchStages - (mine.size() - 1);
            for (size_t s = 0; s + 1 < mine.size(); ++s)
                EXPECT_EQ(mine[s], fetch.substr(1) + std::to_string(first + s)) << name << " " << pass.run;
        }
        // The last object is far enough ahead for every stage.
        EXPECT_EQ(std::count_if(m_log.lines.begin(), m_log.lines.end(),
                                [&](const std::string& line) { return line.rfind(names.back() + fetch, 0) == 0; }),
                  SceneObject::kFetchStages)
            << pass.run;
    }
}

TEST_F(SceneStepTest, RemovalDuringPreUpdateSkipsUpdateButNotAi) {
    m_system->BeginScene();
    TestObject* a = Create("a", Flags::PreUpdate | Flags::Update | Flags::AiUpdate);
    // The first step makes the object live and fills the pass lists, so the removal below happens
    // to an object that is already listed.
    m_system->Step(1);
    a->removeInPreUpdate = true;
    m_log.lines.clear();
    m_system->Step(1);
    // Removal in PreUpdate takes the object out of the Update pass of that same step, yet its AI
    // pass still runs.
    EXPECT_EQ(m_log.With("a."), (std::vector<std::string>{"a.pre", "a.remove", "a.ai"}));
    m_log.lines.clear();
    m_system->Step(1);
    // By the following step the object is in no pass and no longer live.
    EXPECT_TRUE(m_log.With("a.").empty());
    EXPECT_TRUE(m_system->LiveObjects().empty());
}

TEST_F(SceneStepTest, PausedWorldRunsOnlyTheCameraPass) {
    m_system->BeginScene();
    Create("a", Flags::All & ~Flags::Front);
    TestCamera* camera = TestCamera::Make(*m_system, m_log, "cam", 1);
    struct CountingHud : xgs::game::Hud {
        void OnUpdate(const UpdateContext&) override { ++updates; }
        // Has to be overridden, but the test looks only at the update count.
        void Draw(xgs::game::OverlayContext&, const xgs::game::ViewRect&) override {}
        int updates = 0;
    };
    auto hud = tpk::ut::MakeShared<CountingHud>();
    // The HUD hangs on the camera and is updated along with it, so it keeps running while the
    // world is paused.
    camera->HudList().push_back(hud);
    m_system->SetPauseFlags(0x02);
    m_log.lines.clear();
    m_system->Step(2);
    EXPECT_EQ(m_log.Count("cam.update"), 2u);
    EXPECT_EQ(hud->updates, 2);
    // One run for two steps, because SafeUpdate belongs to the frame and isn't stopped by the
    // pause.
    EXPECT_EQ(m_log.Count("a.safe"), 1u);
    for (const char* absent : {"cb.stepBegin", "cb.stepEnd", "cb.preBegin", "a.pre", "a.update", "a.ai", "world.step"})
        EXPECT_EQ(m_log.Count(absent), 0u) << absent;
    // Paused steps still count.
    EXPECT_EQ(m_system->GetStepCounter(), 2);
}

TEST_F(SceneStepTest, PauseNoticesOnlyWhenThePausedStateChanges) {
    struct Case {
        const char* name;
        bool setMask;
        uint32_t value;
        const char* notice;  // null: none
    };
    // The cases run in order on one system, and each starts from the flags and mask the last one
    // left. The state is paused when flags and mask share a bit: 0x02 with 0x0F does, 0x02 with
    // 0xF1 doesn't, and 0x0E with 0xF1 doesn't either, so that third change is silent. The full
    // mask then exposes 0x0E and pauses again.
    const Case kCases[] = {
        {"flag set", false, 0x02, "cb.paused"},
        {"mask keeps the bit", true, 0x0F, nullptr},
        {"mask drops it", true, 0xF1, "cb.resumed"},
        {"flag outside mask", false, 0x0E, nullptr},
        {"mask back", true, 0xFFFFFFFF, "cb.paused"},
        {"flags cleared", false, 0, "cb.resumed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.lines.clear();
        if (c.setMask) m_system->SetPauseMask(c.value);
        else m_system->SetPauseFlags(c.value);
        if (c.notice) EXPECT_EQ(m_log.lines, std::vector<std::string>{c.notice});
        else EXPECT_TRUE(m_log.lines.empty());
    }
}

TEST_F(SceneStepTest, WithoutAWorldOnlyStepCallbacksRunEvenPaused) {
    // The scene is not begun, so no world exists. The object stays pending and none of its passes
    // run.
    Create("a", Flags::All);
    m_system->SetPauseFlags(0x10);
    m_log.lines.clear();
    m_system->Step(2);
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"cb.stepBegin", "cb.stepEnd", "cb.stepBegin", "cb.stepEnd"}));
    EXPECT_EQ(m_system->PendingCount(), 1u);
    EXPECT_TRUE(m_system->LiveObjects().empty());
}

TEST_F(SceneStepTest, EndSceneTwiceIsHarmless) {
    m_system->BeginScene();
    bool destroyed = false;
    TestObject::InitParam param;
    param.destroyed = &destroyed;
    param.flags = Flags::Update;
    m_system->CreateSceneObject(nullptr, Factory(), param);
    Create("pending");
    m_system->Step(1);
    // Created after the step, so this one is still pending when the scene ends. EndScene has to
    // clear pending and live objects alike.
    Create("late");
    m_system->EndScene();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(m_system->HasWorld());
    m_log.lines.clear();
    m_system->EndScene();
    // The second call still waits for the renderer on both sides of the notice, but with no world
    // left it neither empties nor releases one.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"render.waitIdle", "cb.sceneEnd", "render.waitIdle"}));
    EXPECT_TRUE(m_system->LiveObjects().empty());
    EXPECT_EQ(m_system->PendingCount(), 0u);
}

TEST_F(SceneStepTest, SceneEndedByACallbackSkipsTheRestOfTheFrame) {
    struct Ender : System::Callback {
        // Ends the scene from inside the step that is being announced. Step has to notice this
        // before it runs a pass, sends the step end, or begins the two remaining steps.
        void OnWorldStepBegin(const UpdateContext&) override { System::GetInstance()->EndScene(); }
    } ender;
    m_system->BeginScene();
    Create("a", Flags::PreUpdate);
    m_system->AddCallback(&ender);
    m_log.lines.clear();
    m_system->Step(3);
    // The callback is a local variable, so it must be detached before the test returns.
    m_system->RemoveCallback(&ender);
    EXPECT_EQ(m_log.Count("cb.stepBegin"), 1u);
    EXPECT_EQ(m_log.Count("a.pre"), 0u);
    EXPECT_EQ(m_log.Count("cb.stepEnd"), 0u);
}

TEST_F(SceneStepTest, FrontObjectsGoFirstAndReenablingKeepsThePlace) {
    m_system->BeginScene();
    SceneObject* a = Create("a", Flags::Update);
    SceneObject* b = Create("b", Flags::Update);
    // Puts a and b into the list first, so the front objects have something to go ahead of.
    m_system->Step(0);
    SceneObject* c = Create("c", Flags::Update | Flags::Front);
    SceneObject* d = Create("d", Flags::Update | Flags::Front);
    // Disabling and enabling again before the sort changes no bit.
    a->DisableUpdates(Flags::Update);
    a->EnableUpdates(Flags::Update);
    m_system->Step(0);
    const auto& list = m_system->PassList(2);
    ASSERT_EQ(list.Count(), 4u);
    // Marks are applied in control-block address order; each front insert goes first.
    SceneObject* later = c->LockSelf().Block() > d->LockSelf().Block() ? c : d;
    SceneObject* earlier = later == c ? d : c;
    // If c has the lower address, it is inserted at the front first and d then goes ahead of it,
    // giving d, c, a, b. Reading the addresses keeps the test independent of where the allocator
    // puts the blocks.
    EXPECT_EQ(list[0], later);
    EXPECT_EQ(list[1], earlier);
    EXPECT_EQ(list[2], a);
    EXPECT_EQ(list[3], b);
}

TEST_F(SceneStepTest, RidersUpdateThroughTheirCarrier) {
    m_system->BeginScene();
    SceneObject* ship = Create("ship", Flags::Update);
    SceneObject* cargo = Create("cargo", Flags::Update);
    SceneObject* crate = Create("crate");
    SceneObject* idle = Create("idle");
    SceneObject* parked = Create("parked");
    // Queued, so the attachment is applied by the sort inside the step, while the two AddRider
    // calls below link at once.
    m_system->RequestAttachRider(cargo->LockSelf(), ship->LockSelf());
    cargo->AddRider(crate);
    idle->AddRider(parked);
    m_log.lines.clear();
    m_system->Step(1);
    std::vector<std::string> updates;
    // The suffix ".update" is 7 characters long; the length check keeps the subtraction from
    // wrapping on shorter lines.
    for (const auto& line : m_log.lines)
        if (line.size() > 7 && line.compare(line.size() - 7, 7, ".update") == 0) updates.push_back(line);
    // Cargo has its own Update bit but runs once, after its carrier. Crate has no bit and runs
    // because cargo does. Parked stays still, since its carrier idle isn't updated.
    EXPECT_EQ(updates, (std::vector<std::string>{"ship.update", "cargo.update", "crate.update"}));
}

TEST_F(SceneStepTest, BroadcastReachesPendingAndLiveButNotRemoving) {
    m_system->BeginScene();
    Create("live");
    SceneObject* gone = Create("gone");
    m_system->Step(0);
    gone->Remove();
    Create("pending");
    m_log.lines.clear();
    m_system->BroadcastMessage();
    const std::string code = std::to_string(System::kBroadcastMessage);
    // Pending objects get the message before live ones, even when they were created later.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"pending.message:" + code, "live.message:" + code}));
}

// Objects made by name and from parameters go pending -> live -> removed, with
// every pass of every step in order, over 100 steps of 0 to 3 per frame.
TEST_F(SceneStepTest, HundredStepsFromCreationToRemoval) {
    m_system->BeginScene();
    SceneObject* a = Create("a", Flags::All & ~Flags::Front);
    TestObject::InitParam param;
    param.log = &m_log;
    param.name = "b";
    param.flags = Flags::PreUpdate | Flags::AiUpdate;
    SceneObject* b = nullptr;
    int steps = 0;
    int bCreatedAt = -1;
    int aRemovedAt = -1;
    for (int frame = 0; steps < 100; ++frame) {
        // Frames take 0, 1, 2, 3 steps in turn, 6 for every four frames. After 64 frames that
        // makes 96, then 97 and 99, and the minimum trims the next frame from 3 steps to 1 so that
        // the total is exactly 100.
        const int n = std::min(frame % 4, 100 - steps);
        if (steps >= 30 && b == nullptr) {
            // Made before Step, so b goes live in this same frame and takes part in all of its
            // steps. The total stands at exactly 30 here.
            b = m_system->CreateSceneObject(nullptr, m_system->GetSceneObjectFactory(u"TestObject"), param);
            bCreatedAt = steps;
        }
        // The total goes from 69 to 72, so the removal lands at 72. The check on aRemovedAt also
        // keeps the pointer from being used again once the object is destroyed.
        if (steps >= 70 && aRemovedAt < 0) {
            a->Remove();
            aRemovedAt = steps;
        }
        m_system->Step(n);
        steps += n;
    }
    EXPECT_EQ(m_system->GetStepCounter(), 100);
    ASSERT_NE(b, nullptr);
    // a ran pre-update, update and AI in that order in every step it was live.
    const auto aLines = m_log.With("a.");
    size_t pre = 0;
    // SafeUpdate lines may lie between steps but not inside one, so the two lines after each
    // "a.pre" must be the update and AI of that step.
    for (size_t i = 0; i < aLines.size(); ++i) {
        if (aLines[i] != "a.pre") continue;
        ++pre;
        ASSERT_LT(i + 2, aLines.size());
        EXPECT_EQ(aLines[i + 1], "a.update");
        EXPECT_EQ(aLines[i + 2], "a.ai");
    }
    // Removal came before that frame's Step, so a ran exactly the steps counted until then: 72. By
    // the same count b ran 100 - 30 = 70.
    EXPECT_EQ(pre, static_cast<size_t>(aRemovedAt));
    EXPECT_EQ(m_log.Count("a.remove"), 1u);
    EXPECT_EQ(m_log.Count("b.pre"), static_cast<size_t>(100 - bCreatedAt));
    EXPECT_EQ(m_log.Count("b.ai"), static_cast<size_t>(100 - bCreatedAt));
    EXPECT_EQ(m_log.Count("b.update"), 0u);
    const auto live = m_system->LiveObjects();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0], b);
}

}  // namespace
}  // namespace scenetest
