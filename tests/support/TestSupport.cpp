#include "tests/support/TestSupport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

namespace {
std::mutex g_captureMutex;
// Captures and other sinks need not end in the reverse order of their
// making (the console's sink, handed back when a program rig ends, may still
// name a test's capture that has gone). So the sink's user is a slot that
// lives as long as the process, and a line that reaches the slot of a
// capture that has ended is dropped. A capture that ends below another one
// hands its predecessor to that one instead of restoring it.
struct CaptureSlot {
    TraceCapture* capture = nullptr;
};
std::mutex g_registryMutex;
std::vector<std::unique_ptr<CaptureSlot>> g_slots;
}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
        m_old = old;
        m_had = true;
    }
    setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
    if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
    else unsetenv(m_name.c_str());
}

TraceCapture::TraceCapture() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_slots.push_back(std::make_unique<CaptureSlot>());
    m_slot = g_slots.back().get();
    {
        std::lock_guard<std::mutex> lines(g_captureMutex);
        static_cast<CaptureSlot*>(m_slot)->capture = this;
    }
    m_previous = tpk::SetTraceSink(&TraceCapture::OnLine, m_slot);
}

TraceCapture::~TraceCapture() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    {
        std::lock_guard<std::mutex> lines(g_captureMutex);
        static_cast<CaptureSlot*>(m_slot)->capture = nullptr;
    }
    for (const std::unique_ptr<CaptureSlot>& slot : g_slots) {
        TraceCapture* above = slot->capture;
        if (above && above->m_previous.sink == &TraceCapture::OnLine && above->m_previous.user == m_slot) {
            above->m_previous = m_previous;
            return;
        }
    }
    tpk::SetTraceSink(m_previous.sink, m_previous.user);
}

void TraceCapture::OnLine(void* user, const std::string& line) {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    if (TraceCapture* capture = static_cast<CaptureSlot*>(user)->capture) capture->m_lines.push_back(line);
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    return m_lines;
}

bool TraceCapture::Contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    for (const auto& l : m_lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void TraceCapture::Clear() {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    m_lines.clear();
}

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/vexara-test-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) m_path = buf.data();
    else m_path = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

bool TempDir::Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = std::filesystem::path(m_path) / relative;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool TempDir::Write(const std::string& relative, const std::vector<unsigned char>& bytes) const {
    return Write(relative, std::string(bytes.begin(), bytes.end()));
}

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

bool IsThreadAsleep(int threadId) {
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the name, which is in parentheses and may hold any
    // character.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() &&
           (text[close + 2] == 'S' || text[close + 2] == 'D');
}

bool WaitUntilAsleep(const std::vector<int>& threadIds) {
    for (int look = 0; look < 10000000; ++look) {
        bool all = true;
        for (int id : threadIds) all = all && IsThreadAsleep(id);
        if (all) return true;
        std::this_thread::yield();
    }
    return false;
}

void RunTogether(int threads, const std::function<void(int thread)>& body) {
    std::mutex mutex;
    std::condition_variable released;
    int waiting = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (++waiting == threads) released.notify_all();
                released.wait(lock, [&] { return waiting == threads; });
            }
            body(i);
        });
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace testsupport
