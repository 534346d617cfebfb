#pragma once
// The set-up of tests that start the real Application headless: the store
// started, a journal of the managers created and deleted, an injected frame
// clock, and the options of a headless windowed 720p start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/FileSystem.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"

namespace testsupport {

struct Journal {
    std::vector<std::string> created;
    std::vector<std::string> deleted;
    static void Observe(void* self, bool created, const char* name) {
        auto* j = static_cast<Journal*>(self);
        (created ? j->created : j->deleted).push_back(name);
    }
};

class HeadlessAppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        xgs::SetManagerObserver(&Journal::Observe, &journal);
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{}));
    }
    void TearDown() override {
        xgs::SetManagerObserver(nullptr, nullptr);
        tpk::fs::StopGameFileSystem();
        pal::store::Shutdown();
    }
    xgs::Application::Options Headless() {
        xgs::Application::Options o;
        o.clock = &clock;
        o.headless = true;
        o.commandLine = u"-windowed -screen_mode 720p";
        return o;
    }
    FakeFrameClock clock;
    Journal journal;
};

}  // namespace testsupport
