#pragma once
// Shared set-up of the application tests: the store client started (as the
// program's entry does), the injected frame clock, and the options of a
// headless, windowed 720p application; the game file system and the store
// client stopped again afterwards.
#include <gtest/gtest.h>

#include "base/fs/FileSystem.h"
#include "framework/app/Application.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"

namespace testsupport {

class ApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pal::store::Startup(pal::store::Settings{})); }
    void TearDown() override {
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
};

}  // namespace testsupport
