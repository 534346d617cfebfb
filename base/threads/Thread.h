#pragma once
// Base of every worker thread: derive, implement Run, then Start. Start
// creates the thread suspended, stores its handle and id, and resumes it; a
// second Start first waits for the earlier run to end. Only the owner thread
// calls Start, Join, IsFinished and the destructor; owners end the body's work
// and Join before destroying the object.
#include <cstdint>
#include <string>

#include "base/handles/NonCopyable.h"

namespace pal::os {
struct NativeThread;
}

namespace tpk::th {

class Thread : public ut::NonCopyable {
public:
    static constexpr uint32_t kNoThreadId = 0xFFFFFFFFu;

    Thread() = default;
    virtual void Run() = 0;
    virtual ~Thread();

    bool Start();
    // Names the running thread for debuggers; no effect without a thread.
    void SetName(const char* name);
    // True when no thread is attached or the attached one has ended (its
    // handle is then closed).
    bool IsFinished();
    void Join();

    bool HasThread() const { return m_handle != nullptr; }
    uint32_t GetThreadId() const { return m_threadId; }
    // The name the system reports for the running thread (empty when none).
    std::string GetSystemName() const;

private:
    static void Entry(void* self);

    pal::os::NativeThread* m_handle = nullptr;
    uint32_t m_threadId = kNoThreadId;
};

}  // namespace tpk::th
