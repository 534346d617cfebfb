#pragma once
// Test helper: a script engine with the program's add-ons, a module built
// from text, a "log" function that records what scripts say, and a way to
// run the manager's passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptEngine.h"
#include "script/host/ScriptString.h"

namespace hosttest {

using namespace AngelScript;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Initialize());
        ASSERT_GE(Engine()->RegisterGlobalFunction("void log(const string &in)", asMETHOD(Logger, Log),
                                                   asCALL_THISCALL_ASGLOBAL, &m_logger),
                  0);
    }
    void TearDown() override {
        m_module.reset();
        m_engine.Shutdown();
    }

    AngelScript::asIScriptEngine* Engine() { return m_engine.GetEngine(); }
    ScriptContextManager& Manager() { return m_engine.GetContextManager(); }

    bool Build(const std::string& text, const char* section = "test.as") {
        m_module = std::make_unique<ScriptModule>(m_engine);
        return m_module->Build(section, text.c_str(), text.size());
    }
    // Starts a function as a script thread; the caller gets no reference.
    asIScriptContext* Start(const char* declaration) {
        asIScriptContext* context = m_module->PrepareFunction(declaration);
        if (context) context->Release();
        return context;
    }
    void Passes(int count) {
        for (int i = 0; i < count; ++i) Manager().ResumeAll();
    }

    struct Logger {
        std::vector<std::string> lines;
        void Log(const ScriptString& text) { lines.push_back(tpk::text::Utf16ToUtf8(text.Text())); }
    };

    ScriptEngine m_engine;
    std::unique_ptr<ScriptModule> m_module;
    Logger m_logger;
    std::vector<std::string>& m_log = m_logger.lines;
};

}  // namespace hosttest
