// The animation worker pool: evaluation on the workers, events delivered on
// the main thread in job order whatever the worker count, the one-job-per-
// controller rule, and the pool wired into the application's parallel phase.
#include "animation_physics/animation/CASMtCalculate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "base/fs/FileSystem.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "framework/scene/SceneObject.h"
#include "platform/store/Store.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace cas_mt_calculate_test {

using namespace datakit;
using animtest::FakeModel;
using xgl::anm::CASController;
using xgl::anm::CASMtCalculate;
namespace anm = xgl::anm;

class Recorder : public anm::AnimationEventCallback {
public:
    void Invoke(const tpk::TpoDocument* parameters, const anm::EventInfo* info) override {
        delivered.push_back(info->user * 1000 + static_cast<uint64_t>(parameters ? parameters->GetInt(u"frame") : 999));
    }
    std::vector<uint64_t> delivered;
};

std::vector<uint8_t> Frame(int32_t frame) {
    TpoWriter writer;
    writer.Add(u"frame", TpoNode::Int(frame));
    return writer.Write(Endian::Little);
}

// A looping 60-frame clip moving "Root" along x, with an event every 6 frames.
struct Rig {
    static std::vector<uint8_t> File() {
        CasSpec spec;
        spec.clips.tracks = {animtest::Keys({{0, 0, 0}, {600, 0, 0}})};
        CanmClipSpec clip;
        clip.name = u"run";
        clip.flags = 1;
        clip.length = 60;
        clip.keyInterval = 60;
        clip.keyCount = 2;
        clip.nodes = {animtest::Moves(u"Root", 0)};
        spec.clips.clips = {clip};
        spec.sequences = {{u"run", {0}}};
        spec.layers = {{u"base", {animtest::SequenceAnimation(u"run", 0)}}, {u"upper", {}}};
        return WriteCas(spec);
    }
    static std::vector<uint8_t> Bundle() {
        AnimationEventListSpec list{u"run", {}};
        for (int32_t f = 0; f < 60; f += 6) list.events.push_back({u"tick", static_cast<float>(f), Frame(f)});
        return WriteAnimationEventBundle({list});
    }
};

class CASMtCalculateTest : public ::testing::Test {
protected:
    static constexpr int kJobs = 40;

    void SetUp() override {
        m_file = Rig::File();
        m_bundle = Rig::Bundle();
        for (int i = 0; i < kJobs; ++i) {
            m_models.push_back(std::make_unique<FakeModel>(std::vector<std::u16string>{u"Root"}));
            m_controllers.push_back(std::make_unique<CASController>());
            CASController& c = *m_controllers.back();
            ASSERT_TRUE(c.Initialize(m_file.data(), m_file.size(), m_models.back()->map));
            ASSERT_TRUE(c.BindEvents(m_bundle.data(), m_bundle.size()));
            c.SetEventCallback(u"tick", m_recorder);
            for (CASController::EventBinding* b : c.CollectEventBindings(u"tick")) b->user = static_cast<uint64_t>(i);
            ASSERT_TRUE(c.Play(0, u"run", 0));
        }
    }
    Recorder& Events() { return static_cast<Recorder&>(*m_recorder); }

    // Three frames: every controller advances by its own step, then the pool
    // evaluates them all; returns the events and every node's final x.
    std::pair<std::vector<uint64_t>, std::vector<float>> RunFrames(CASMtCalculate& pool) {
        Events().delivered.clear();
        for (int frame = 0; frame < 3; ++frame) {
            for (int i = 0; i < kJobs; ++i) {
                m_controllers[static_cast<size_t>(i)]->Update(static_cast<float>(1 + (i * 7 + frame) % 13));
                EXPECT_TRUE(pool.Add(m_controllers[static_cast<size_t>(i)].get(), 0));
            }
            pool.Run();
            EXPECT_EQ(pool.GetJobCount(), 0u);
        }
        std::vector<float> x;
        for (auto& model : m_models) x.push_back(model->Local(u"Root").m[3][0]);
        return {Events().delivered, x};
    }

    std::vector<uint8_t> m_file;
    std::vector<uint8_t> m_bundle;
    std::vector<std::unique_ptr<FakeModel>> m_models;
    std::vector<std::unique_ptr<CASController>> m_controllers;
    tpk::ut::SmartPtr<anm::AnimationEventCallback> m_recorder = tpk::ut::MakeShared<Recorder>();
};

TEST_F(CASMtCalculateTest, FortyJobsOnSevenWorkersMatchZeroWorkersAndDeliverInJobOrder) {
    std::pair<std::vector<uint64_t>, std::vector<float>> pooled;
    {
        CASMtCalculate pool(7);
        ASSERT_EQ(pool.GetWorkerCount(), 7u);
        pooled = RunFrames(pool);
    }
    // The same frames again from the start, evaluated on the main thread.
    for (auto& c : m_controllers) ASSERT_TRUE(c->PlayIndex(0, 0, CASController::kPlayRestart));
    std::pair<std::vector<uint64_t>, std::vector<float>> serial;
    {
        CASMtCalculate pool(0);
        serial = RunFrames(pool);
    }
    EXPECT_EQ(pooled.first, serial.first);
    EXPECT_EQ(pooled.second, serial.second);
    ASSERT_FALSE(serial.first.empty());
    // Within a frame the events come controller by controller, in job order.
    uint64_t lastController = 0;
    size_t frameStarts = 0;
    for (uint64_t event : serial.first) {
        const uint64_t controller = event / 1000;
        if (controller < lastController) ++frameStarts;
        lastController = controller;
    }
    EXPECT_LE(frameStarts, 2u);
    // Controller 0 stepped 1, 2 and 3 frames: x = 10 per frame.
    EXPECT_FLOAT_EQ(serial.second[0], 60.0f);
}

TEST_F(CASMtCalculateTest, AControllerIsQueuedOncePerStepEvenForAnotherLayer) {
    CASMtCalculate pool(2);
    CASController& c = *m_controllers[0];
    c.Update(6.5f);
    EXPECT_TRUE(pool.Add(&c, 0));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(pool.Add(&c, 1));
    EXPECT_TRUE(trace.Contains("queued twice in one step"));
    EXPECT_FALSE(pool.Add(nullptr, 0));
    EXPECT_EQ(pool.GetJobCount(), 1u);
    pool.Run();
    // Evaluated once: the events of frames 0 and 6, each delivered once.
    EXPECT_EQ(Events().delivered, (std::vector<uint64_t>{0, 6}));
    // After the step the controller may be queued again.
    EXPECT_TRUE(pool.Add(&c, 0));
    pool.Run();
    pool.Run();  // no jobs: nothing happens
    EXPECT_EQ(Events().delivered.size(), 2u);
}

// The application creates the pool in its start-up order when the animation
// layer has registered it, deletes it at shutdown, and runs it in the
// parallel phase after the bullets' step.
class AnimationWorkersAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        xgs::SetManagerObserver(&Observe, this);
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{}));
        anm::InstallAnimationWorkers();
    }
    void TearDown() override {
        xgs::Application::SetManagerHooks("animation worker pool", {});
        xgs::Application::SetAnimationStep(nullptr);
        xgs::Application::SetBulletStep(nullptr);
        xgs::SetManagerObserver(nullptr, nullptr);
        tpk::fs::StopGameFileSystem();
        pal::store::Shutdown();
    }
    static void Observe(void* self, bool created, const char* name) {
        auto* t = static_cast<AnimationWorkersAppTest*>(self);
        (created ? t->created : t->deleted).push_back(name);
    }
    static void BulletStep(const xgs::game::UpdateContext&) {
        // The animation jobs are still waiting when the bullets run.
        s_jobsSeenByBullets = static_cast<int64_t>(CASMtCalculate::GetInstance()->GetJobCount());
    }
    static inline int64_t s_jobsSeenByBullets = -1;
    std::vector<std::string> created;
    std::vector<std::string> deleted;
    testsupport::FakeFrameClock clock;
};

TEST_F(AnimationWorkersAppTest, ThePoolIsAManagerRunInTheParallelPhaseAfterTheBullets) {
    std::vector<uint8_t> file = Rig::File();
    FakeModel model({u"Root"});
    CASController controller;
    ASSERT_TRUE(controller.Initialize(file.data(), file.size(), model.map));
    ASSERT_TRUE(controller.Play(0, u"run", 0));
    {
        xgs::Application::Options options;
        options.clock = &clock;
        options.headless = true;
        xgs::Application app(options);
        ASSERT_TRUE(app.IsStarted());
        auto at = [&](const char* name) { return std::find(created.begin(), created.end(), name) - created.begin(); };
        ASSERT_NE(CASMtCalculate::GetInstance(), nullptr);
        EXPECT_GT(at("CASMtCalculate"), at("ControllerManager"));
        EXPECT_EQ(CASMtCalculate::GetInstance()->GetWorkerCount(), tpk::th::SimpleJobQueue::GetProcessorCount() - 1);

        xgs::Application::SetBulletStep(&BulletStep);
        controller.Update(3.0f);
        ASSERT_TRUE(CASMtCalculate::GetInstance()->Add(&controller, 0));
        app.OnPhysicsStepBegin(xgs::game::UpdateContext{});
        EXPECT_EQ(s_jobsSeenByBullets, 1);
        EXPECT_EQ(CASMtCalculate::GetInstance()->GetJobCount(), 0u);
        EXPECT_FLOAT_EQ(model.Local(u"Root").m[3][0], 30.0f);
    }
    EXPECT_EQ(CASMtCalculate::GetInstance(), nullptr);
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), "CASMtCalculate"), deleted.end());
}

}  // namespace cas_mt_calculate_test
