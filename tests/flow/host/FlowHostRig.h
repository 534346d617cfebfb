#pragma once
// The game-flow host as the tests drive it: a temporary folder mounted as
// "app:/" (upper-case names on disk), the host with "void log(int)" for the
// scripts under test, scripts built from text and run step by step through
// the world-step hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/host/MainScript.h"
#include "script/mission/MissionMgr.h"
#include "tests/support/TestSupport.h"

namespace flowrig {

struct FlowFolder {
    FlowFolder() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(dir.Path() + "/"));
    }
    ~FlowFolder() { tpk::fs::IoPathConverter::DestroyInstance(); }
    testsupport::TempDir dir;
};

// What the scripts under test report through "void log(int)".
inline std::vector<int32_t>& Logged() {
    static std::vector<int32_t> values;
    return values;
}
inline void LogValue(int32_t value) { Logged().push_back(value); }

class FlowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logged().clear();
        m_host = MainScript::CreateInstance();
        ASSERT_NE(m_host, nullptr);
        ASSERT_GE(m_host->GetEngine().GetEngine()->RegisterGlobalFunction("void log(int)", AngelScript::asFunctionPtr(LogValue),
                                                                           AngelScript::asCALL_CDECL),
                  0);
    }
    void TearDown() override {
        MissionMgr::DestroyInstance();
        MainScript::DestroyInstance();
    }
    bool LoadScript(const std::string& text) {
        EXPECT_TRUE(m_folder.dir.Write("MAINSCRIPT.AS", text));
        return m_host->Load(u"app:/MainScript.as");
    }
    // Builds "int main() { <body> return 0; }" and starts it.
    bool RunMain(const std::string& body) {
        if (!LoadScript("int main() {\n" + body + "\nreturn 0;\n}\n")) return false;
        return m_host->Run(nullptr);
    }
    void Steps(int32_t count) {
        for (int32_t i = 0; i < count; ++i) GameFlowWorldStep();
    }

    FlowFolder m_folder;
    MainScript* m_host = nullptr;
};

}  // namespace flowrig
