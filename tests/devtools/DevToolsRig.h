/*
 * Builds a fresh scene for each test and takes it down again, sharing singletons between the
 * fixture and the tools under test. SetUp creates the debug system, path converter and scene
 * system, then opens the scene; TearDown closes the scene before it destroys them. Tests write
 * batch files, run console lines and step the scene, then look up the resulting objects by type.
 */
#pragma once
// The scene of the developer-tool tests: a debug system with the console
// commands registered, a scene system on the game's physics world holder,
// and a temporary folder mounted at "app:/" for batch files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "framework/debug/DebugSystem.h"
#include "framework/scene/System.h"
#include "tests/support/TestSupport.h"

namespace devtest {

class DevToolsScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_debug = xgs::debug::System::CreateInstance();
        RegisterDebugConsoleCommands();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        m_scene = xgs::game::System::CreateInstance();
        // The holder is a fixture member handed out by address, so TearDown must clear both
        // pointers before the fixture dies.
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_scene->SetPhysicsWorld(&m_holder);
        CollisionFilter::CreateInstance();
        m_scene->BeginScene();
    }
    void TearDown() override {
        m_scene->EndScene();
        CollisionFilter::DestroyInstance();
        m_scene->SetPhysicsWorld(nullptr);
        xgs::game::PhysicsWorld::SetScene(nullptr);
        xgs::game::System::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        xgs::debug::System::DestroyInstance();
    }

    // Writes "app:/bat/<name>"; virtual paths are looked up in upper case.
    void WriteBatch(const std::string& name, const std::string& bytes) {
        std::string upper = "BAT/" + name;
        // The cast keeps bytes above 127 from reaching toupper as negative values, which is
        // undefined; "a.bat" ends up as "BAT/A.BAT".
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // A failed write ends only this helper; the calling test runs on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(m_dir.Write(upper, bytes));
    }
    bool Run(const std::u16string& line) { return m_debug->ExecuteLine(line); }
    void Steps(int n) {
        // Makes n separate one-step calls; zero or a negative n does nothing.
        for (int i = 0; i < n; ++i) m_scene->Step(1);
    }
    // Matches classes derived from T too. The raw pointers keep nothing alive, so fetch the list
    // again after steps that may remove objects.
    template <typename T>
    std::vector<T*> Live() {
        std::vector<T*> out;
        for (xgs::game::SceneObject* object : m_scene->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
        return out;
    }

    xgs::debug::System* m_debug = nullptr;
    xgs::game::System* m_scene = nullptr;
    xgs::game::PhysicsWorld m_holder;
    testsupport::TempDir m_dir;
};

}  // namespace devtest
