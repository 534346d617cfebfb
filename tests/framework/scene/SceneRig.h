/*
 * Objects, callbacks, cameras and the renderer write to one log, so a test can compare a single
 * ordered list of lines and see how their calls interleave. The fixture owns that log and the
 * pointer to the system. Objects go through a factory registered with the system, while a camera
 * is built directly and then registered as a view. The helpers borrow the log by pointer or
 * reference, so it has to outlive them; as a fixture member it is still there when TearDown
 * destroys the system.
 */
#pragma once
// Shared pieces of the scene tests: a scene system made fresh for each test,
// a test object that logs its passes, a recording callback and renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/scene/System.h"

namespace scenetest {

using xgs::game::SceneObject;
using xgs::game::System;
using xgs::game::UpdateContext;

// One ordered log shared by the objects, callbacks and cameras of a test.
struct Log {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    // Compares whole lines, so counting "a.pre" doesn't pick up "a.preX".
    size_t Count(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : lines) n += l == line ? 1 : 0;
        return n;
    }
    // The lines that start with prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. The prefix "a." takes "a.pre" but not "ab.pre".
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

// A scene object that logs "<name>.<pass>" and can act from inside a pass.
class TestObject : public SceneObject {
public:
    struct InitParam : SceneObject::InitParamBase {
        // May be null, which turns logging off for the object.
        Log* log = nullptr;
        std::string name = "obj";
        uint8_t flags = 0;
        bool aiActivate = true;
        bool removeInConstructor = false;
        // Set to true by the destructor when given. The variable must outlive the object.
        bool* destroyed = nullptr;
    };

    explicit TestObject(InitParam& param)
        : SceneObject(param), m_log(param.log), m_name(param.name), m_aiActivate(param.aiActivate),
          m_destroyed(param.destroyed) {
        // Runs in the body, once the members are set, because enabling the AI bit calls
        // OnAiActivate, which reads m_aiActivate and logs. At this point the call reaches this
        // class's override; from the base constructor it would not.
        if (param.flags) EnableUpdates(param.flags);
        if (param.removeInConstructor) Remove();
    }
    ~TestObject() override {
        if (m_destroyed) *m_destroyed = true;
    }

    void SafeUpdate() override { Note("safe"); }
    void PreUpdate(const UpdateContext&) override {
        Note("pre");
        // Comes after the note, so the log shows "pre" and then "remove".
        if (removeInPreUpdate) Remove();
    }
    void Update(const UpdateContext&) override { Note("update"); }
    bool OnAiActivate() override {
        Note("aiActivate");
        // False makes the object refuse the enable request that asked for AI.
        return m_aiActivate;
    }
    void OnAiUpdate(const UpdateContext&) override { Note("ai"); }
    void OnRemove() override { Note("remove"); }
    // Logged as "<name>.fetch<pass bit>:<stage>" when logFetches is set.
    void FetchForPass(uint8_t pass, int stage) const override {
        // The conversion to text promotes the pass bit to an int, so it is written as digits and
        // not as a character. For an object "a", pass 4 and stage 0 give "a.fetch4:0".
        if (logFetches && m_log) m_log->Add(m_name + ".fetch" + std::to_string(pass) + ":" + std::to_string(stage));
    }
    bool OnMessage(uint32_t code, void*) override {
        Note("message:" + std::to_string(code));
        return true;
    }

    // These two switches are set on the finished object, so a test can let it go live first and
    // change its behaviour afterwards.
    bool removeInPreUpdate = false;
    bool logFetches = false;

private:
    void Note(const std::string& what) {
        if (m_log) m_log->Add(m_name + "." + what);
    }
    Log* m_log;
    std::string m_name;
    bool m_aiActivate;
    bool* m_destroyed;
};

// Logs every callback as "cb.<name>".
class RecordingCallback : public System::Callback {
public:
    explicit RecordingCallback(Log& log) : m_log(log) {}
    void OnSceneBegin() override { m_log.Add("cb.sceneBegin"); }
    void OnSceneEnd() override { m_log.Add("cb.sceneEnd"); }
    void OnWorldStepBegin(const UpdateContext& c) override {
        m_log.Add("cb.stepBegin");
        // Keeps a copy of the context for every world step begun, so the values can be checked
        // after Step has returned.
        contexts.push_back(c);
    }
    void OnWorldStepEnd(const UpdateContext&) override { m_log.Add("cb.stepEnd"); }
    void OnPreUpdateBegin(const UpdateContext&) override { m_log.Add("cb.preBegin"); }
    void OnPhysicsStepBegin(const UpdateContext&) override { m_log.Add("cb.physicsBegin"); }
    void OnUpdateBegin(const UpdateContext&) override { m_log.Add("cb.updateBegin"); }
    void OnAiUpdateBegin(const UpdateContext&) override { m_log.Add("cb.aiBegin"); }
    void OnObjectsRemoved() override { m_log.Add("cb.removed"); }
    void OnPauseChanged(bool paused) override { m_log.Add(paused ? "cb.paused" : "cb.resumed"); }

    std::vector<UpdateContext> contexts;

private:
    Log& m_log;
};

// A renderer that records what the scene system asks of it.
class RecordingRenderer : public xgs::game::SceneRenderer {
public:
    explicit RecordingRenderer(Log& log, int32_t width = 1280, int32_t height = 720)
        : m_log(log), m_width(width), m_height(height) {}
    void GetBackBufferSize(int32_t& width, int32_t& height) const override {
        width = m_width;
        height = m_height;
    }
    // Counted and not logged, so exact log comparisons don't depend on how often commands are
    // published.
    void PublishCommands() override { ++publishes; }
    void WaitIdle() override { m_log.Add("render.waitIdle"); }
    void DrawView(const xgs::game::ViewDrawPlan& plan) override {
        m_log.Add("render.view" + std::to_string(plan.viewIndex));
        plans.push_back(plan);
    }
    void QueueOverlay(const tpk::ut::SmartPtr<xgs::game::SceneCamera>& camera) override {
        // Stores the bare pointer without a reference, so an entry is good for comparing but
        // doesn't keep the camera alive.
        overlays.push_back(camera.Get());
    }
    uint32_t ShadowCascades() const override { return cascades; }
    float ViewScale() const override { return scale; }

    uint32_t cascades = 2;
    float scale = 1.0f;
    int publishes = 0;
    std::vector<xgs::game::ViewDrawPlan> plans;
    std::vector<xgs::game::SceneCamera*> overlays;

private:
    Log& m_log;
    int32_t m_width;
    int32_t m_height;
};

// A camera that logs "<name>.<event>".
class TestCamera : public xgs::game::SceneCamera {
public:
    struct InitParam : xgs::game::SceneCamera::InitParamBase {
        Log* log = nullptr;
        std::string name = "cam";
    };
    explicit TestCamera(InitParam& param) : SceneCamera(param), m_log(param.log), m_name(param.name) {}
    void OnFrame() override { Note("frame"); }
    void OnUpdate(const UpdateContext&) override { Note("update"); }
    void OnActivate() override { Note("activate"); }
    void OnDeactivate() override { Note("deactivate"); }
    bool OnMessage(uint32_t, void*) override {
        Note("message");
        // The result of a message can be switched by the test, to act as a camera that leaves it
        // unhandled.
        return handles;
    }
    bool handles = true;

    // Makes a camera for a view, looking along +Z from position, and registers it.
    static TestCamera* Make(System& system, Log& log, const std::string& name, uint32_t view,
                            tpk::mt::Vector position = {0, 0, 0, 1}) {
        InitParam param;
        param.log = &log;
        param.name = name;
        param.viewIndex = view;
        param.world = tpk::mt::kIdentityMatrix;
        // Row 3 holds the translation. Its last element is set to 1 whatever position.w is, so the
        // matrix stays a plain rigid transform.
        param.world.SetRow(3, {position.x, position.y, position.z, 1.0f});
        param.cell = system.GetCell();
        auto* camera = new TestCamera(param);
        // The constructor takes the parameters by non-const reference and fills in self, so the
        // camera must be built before it can be registered.
        system.RegisterView(param.self);
        return camera;
    }

private:
    void Note(const std::string& what) {
        if (m_log) m_log->Add(m_name + "." + what);
    }
    Log* m_log;
    std::string m_name;
};

// A fresh scene system per test, destroyed after it.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { m_system = System::CreateInstance(); }
    // The system is a global instance. Left alive, it would carry its objects, and their pointers
    // to this test's log, past the end of the fixture.
    void TearDown() override { System::DestroyInstance(); }

    // Creates a TestObject through a factory registered as "TestObject".
    TestObject* Create(const std::string& name, uint8_t flags = 0) {
        TestObject::InitParam param;
        param.log = &m_log;
        param.name = name;
        param.flags = flags;
        // The cast holds because this factory builds TestObject and nothing else. A null result
        // would stay null.
        return static_cast<TestObject*>(m_system->CreateSceneObject(&tpk::mt::kIdentityMatrix, Factory(), param));
    }
    // Registers the factory on first use, since every test starts with a new system, and returns
    // the registered one on later calls. The system keeps the factory, so the caller gets a
    // borrowed pointer.
    SceneObject::FactoryBase* Factory() {
        if (!m_system->GetSceneObjectFactory(u"TestObject"))
            m_system->RegisterFactory(
                tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TestObject>>(u"TestObject"));
        return m_system->GetSceneObjectFactory(u"TestObject");
    }

    System* m_system = nullptr;
    Log m_log;
};

}  // namespace scenetest
