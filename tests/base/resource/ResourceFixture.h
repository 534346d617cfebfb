#pragma once
// Shared set-up of the resource manager tests: files in a temporary folder
// reached through "APP:/" (cache keys are upper-cased, so files are written
// under upper-case names), a manager with the game's loaders, fake holders
// for the kinds whose subsystems live elsewhere, and a ".probe" loader that
// records the paths it is given and can be held back by a gate.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "base/text/Utf.h"
#include "platform/os/Os.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace restest {

using tpk::res::ResourceManager;

// Records what a subsystem was asked to hold; hands out a token per path.
class FakeHolder : public tpk::res::ResourceHolder {
public:
    void* Acquire(const tpk::fs::PathKey& path) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_acquired.push_back(path.Text());
        if (path.Text().find(u"MISSING") != std::u16string::npos) return nullptr;
        ++m_held;
        return &m_token;
    }
    void Release(void* reference) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (reference == &m_token) --m_held;
    }
    std::vector<std::u16string> Acquired() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_acquired;
    }
    int Held() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_held;
    }

private:
    std::mutex m_lock;
    std::vector<std::u16string> m_acquired;
    int m_held = 0;
    int m_token = 0;
};

// The ".probe" loader: records each path; while the gate is closed it blocks
// the loader thread inside the load.
struct Probe {
    static Probe& Get() {
        static Probe s_probe;
        return s_probe;
    }
    class Resource : public ResourceManager::ResourceBase {
    public:
        bool Succeeded() const { return true; }
    };
    static ResourceManager::Handle Load(const tpk::fs::PathKey& path, tpk::ut::Buffer<tpk::WideString>&) {
        Probe& probe = Get();
        {
            std::lock_guard<std::mutex> guard(probe.lock);
            probe.paths.push_back(path.Text());
        }
        probe.entered.Set();
        if (probe.gated.load()) probe.gate.Wait();
        return tpk::res::CreateResourceOf<Resource>();
    }
    std::vector<std::u16string> Paths() {
        std::lock_guard<std::mutex> guard(lock);
        return paths;
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(lock);
        paths.clear();
        gated.store(false);
        gate.Set();
        gate.Reset();
        entered.Reset();
    }

    std::mutex lock;
    std::vector<std::u16string> paths;
    std::atomic<bool> gated{false};
    pal::os::Event gate{true};
    pal::os::Event entered{true};
};

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        for (int i = 0; i < kKinds; ++i) tpk::res::SetResourceHolder(static_cast<tpk::res::HeldKind>(i), &m_holders[i]);
        Probe::Get().Reset();
        m_manager = ResourceManager::CreateInstance();
        ASSERT_NE(m_manager, nullptr);
        tpk::res::RegisterResourceLoaders(*m_manager);
        m_manager->RegisterLoaderCallback(u".probe", &Probe::Load);
    }
    void TearDown() override {
        Probe::Get().Reset();
        ResourceManager::DestroyInstance();
        for (int i = 0; i < kKinds; ++i) tpk::res::SetResourceHolder(static_cast<tpk::res::HeldKind>(i), nullptr);
        tpk::fs::IoPathConverter::DestroyInstance();
    }

    FakeHolder& Holder(tpk::res::HeldKind kind) { return m_holders[static_cast<int>(kind)]; }

    // Writes a parameter file as the data tools store it (big-endian).
    void WriteTpo(const std::string& name, const datakit::TpoWriter& writer) {
        ASSERT_TRUE(m_dir.Write(name, writer.Write(datakit::Endian::Big)));
    }
    void WriteFile(const std::string& name, const std::string& bytes) { ASSERT_TRUE(m_dir.Write(name, bytes)); }

    static datakit::TpoNode Texts(std::initializer_list<const char16_t*> texts) {
        std::vector<datakit::TpoNode> nodes;
        for (const char16_t* t : texts) nodes.push_back(datakit::TpoNode::String(t));
        return datakit::TpoNode::Array(nodes);
    }

    // The paths in the order the manager recorded them (its trace lines).
    static std::vector<std::string> Recorded(const testsupport::TraceCapture& trace) {
        std::vector<std::string> out;
        const std::string prefix = "ResourceManager::AddResource:";
        for (const std::string& line : trace.Lines()) {
            if (line.rfind(prefix, 0) != 0) continue;
            // "<path>:<system group>:<user group>\n"
            std::string path = line.substr(prefix.size());
            path.erase(path.rfind(':'));
            path.erase(path.rfind(':'));
            out.push_back(path);
        }
        return out;
    }

    static constexpr int kKinds = static_cast<int>(tpk::res::HeldKind::Count);
    testsupport::TempDir m_dir;
    FakeHolder m_holders[kKinds];
    ResourceManager* m_manager = nullptr;
};

}  // namespace restest
