#pragma once
// The null GPU backend: a complete device without a GPU. It keeps every
// created object's descriptor, CPU copies of buffer and texture contents
// (initial data, update, map, copy and clears of the common formats read back
// exactly), counts draws, dispatches and presents, logs the newest calls in
// order when asked to (see SetCallLogEnabled), and can be told to fail a
// creation. Tests and headless runs use it.
// Controls may be used from any thread; the log and counters are shared by a
// device and every object it made.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace pal::gpu::null {

// The backend's row of the table.
const BackendEntry& Backend();

struct Counters {
    uint64_t draws = 0;
    uint64_t dispatches = 0;
    uint64_t presents = 0;
    uint64_t created = 0;  // objects made by the device (views, states, ... included)
    int64_t live = 0;      // objects made and not yet destroyed
};

// The call log keeps this many of the newest calls.
constexpr size_t kCallLogLines = 65536;

// Whether the null devices log their calls (process-wide). Off unless
// VEXARA_GPU_LOG=1 is set at start: formatting every call would cost a
// headless run's render thread more than the rest of the backend. Calls made
// while it is off leave no line. Returns the previous setting.
bool SetCallLogEnabled(bool on);
bool IsCallLogEnabled();

// The call log on for the holder's lifetime, the previous setting back
// after it: a test that reads the log holds one from before the device is
// made until it has read what it wanted.
class ScopedCallLog {
public:
    ScopedCallLog() : m_previous(SetCallLogEnabled(true)) {}
    ~ScopedCallLog() { SetCallLogEnabled(m_previous); }
    ScopedCallLog(const ScopedCallLog&) = delete;
    ScopedCallLog& operator=(const ScopedCallLog&) = delete;

private:
    bool m_previous;
};

// Extra operations of a null device; reach them through AsNull.
class Control {
public:
    virtual ~Control() = default;
    // The calls so far (at most the newest kCallLogLines), oldest first, as
    // "Name(args)"; only those made while the log was enabled.
    virtual std::vector<std::string> CallLog() const = 0;
    virtual void ClearCallLog() = 0;
    virtual Counters GetCounters() const = 0;
    // Makes the next `times` calls of the named creator ("CreateBuffer",
    // "CreateShaderResourceView", "CreateSwapChain", ...) fail.
    virtual void FailNextCreate(const char* creator, uint32_t times = 1) = 0;
    // CPU copy of one subresource; false when the resource is not a null one
    // or the subresource does not exist.
    virtual bool ReadContents(Resource* resource, uint32_t subresource, std::vector<uint8_t>* bytes) const = 0;
};

// The control of a null device (null for other backends).
Control* AsNull(Device* device);

// Makes device creation of a driver type fail (process-wide; tests).
void FailDeviceCreation(DriverType type, bool fail);
// The modes every null output lists (process-wide; tests). An empty list
// restores the built-in one.
void SetDisplayModes(const std::vector<ModeDesc>& modes);

}  // namespace pal::gpu::null
