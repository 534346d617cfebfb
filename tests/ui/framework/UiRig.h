#pragma once
// A UI system core of its own (default layer 3) over the controller system's
// listeners, and a probe object that writes what happens to it into a
// journal: its updates with the input it got, its draws (render thread), its
// close. Probes of a kind close on message type 1 to that kind and answer
// type 2.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/input/ControllerSystem.h"
#include "framework/input/UiInput.h"
#include "ui/framework/SystemCore.h"

namespace uirig {

using xgs::ui::Object;
using xgs::ui::ObjectHandle;
using xgs::ui::ObjectWeak;
using xgs::ui::SystemCore;

struct Journal {
    std::mutex lock;
    std::vector<std::string> updates;  // probe names in update order
    std::vector<std::string> draws;    // probe names in draw order
    void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        updates.clear();
        draws.clear();
    }
};

class Probe : public Object {
public:
    struct InitParam : Object::InitParamBase {
        std::string name;
        Journal* journal = nullptr;
        int32_t kind = 2;
        // Called at the end of every Update.
        std::function<void(Probe&, const UpdateParam&)> onUpdate;
    };
    explicit Probe(InitParamBase& param) : Object(param) {
        if (auto* own = dynamic_cast<InitParam*>(&param)) {
            name = own->name;
            journal = own->journal;
            kind = own->kind;
            onUpdate = own->onUpdate;
        }
    }
    void Update(const UpdateParam& param) override {
        ++updates;
        lastActive = param.activeInput;
        coveredAtUpdate = IsCovered();
        if (journal) journal->updates.push_back(name);
        if (onUpdate) onUpdate(*this, param);
    }
    void Draw(xgl::gs::Context&) override {
        if (!journal) return;
        std::lock_guard<std::mutex> guard(journal->lock);
        journal->draws.push_back(name);
    }
    bool OnMessage(uint32_t type, void* message) override {
        auto* record = static_cast<xgs::ui::UiMessage*>(message);
        if (!record || record->target != kind) return true;
        if (type == xgs::ui::kUiMessageCloseNow) Close();
        if (type == xgs::ui::kUiMessageQuery) record->answered = 1;
        return true;
    }
    void OnClose() override { ++closes; }

    std::string name;
    Journal* journal = nullptr;
    int32_t kind = 2;
    std::function<void(Probe&, const UpdateParam&)> onUpdate;
    int updates = 0;
    int closes = 0;
    xgs::UiInput* lastActive = nullptr;
    bool coveredAtUpdate = false;
};

class UiCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        core.SetDefaultLayer(3);
    }
    void TearDown() override {
        core.Clear();
        xgs::controller::System::DestroyInstance();
    }
    // A probe made by the typed creation; `setUp` runs on it at once.
    ObjectWeak Make(const std::string& name, const std::function<void(Probe&)>& setUp = nullptr,
                    std::function<void(Probe&, const Object::UpdateParam&)> onUpdate = nullptr) {
        Probe::InitParam param;
        param.name = name;
        param.journal = &journal;
        param.onUpdate = std::move(onUpdate);
        ObjectWeak made = core.Create<Probe>(param);
        if (setUp) {
            if (auto probe = xgs::ui::LockAs<Probe>(made)) setUp(*probe.object);
        }
        return made;
    }
    static Probe* Of(const ObjectWeak& weak) {
        // The core's lists keep the probe alive while the test looks at it.
        return dynamic_cast<Probe*>(weak.Lock().Get());
    }
    void Update() { core.Update(&input, 1.0f / 60.0f); }

    SystemCore core;
    Journal journal;
    xgs::UiInput input;
};

}  // namespace uirig
