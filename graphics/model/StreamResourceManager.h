#pragma once
// Background replacement of textures from streamed archives. A texture is
// first drawn from what is loaded; the stream thread later reads a better
// version from an archive entry, decodes it and creates the new texture, and
// the render thread swaps the new interfaces into the texture's shared record
// so that every copy of the texture draws the new image.
//
// One process-wide object (Get). Any loading thread calls GetArchive and
// reqReplaceTexture; the stream thread executes requests one at a time, the
// oldest first, polling every 16 ms when idle or paused; the main thread
// calls Start, FlushCompleted (once per frame) and Clear. The three
// containers each have their own lock and are never locked together.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/SsaArchive.h"
#include "base/handles/Buffer.h"
#include "base/handles/NonCopyable.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/Thread.h"
#include "graphics/device/CommandRing.h"
#include "graphics/device/TextureFile.h"
#include "platform/os/Os.h"

namespace xgl::gs {
class Device;
class Context;
}  // namespace xgl::gs

namespace xgl::ren {

class StreamResourceManager : public tpk::th::Thread {
public:
    // A random-access archive with the path key it was opened under and its
    // directory converted to host order for look-ups.
    class Archive : public tpk::fs::RandomAccessArchive {
    public:
        bool Open(const tpk::fs::PathKey& key);
        // Directory index of an entry name (exact UTF-16 match), -1 when absent.
        int32_t FindEntry(const char16_t* name) const;
        // Reads and expands one entry; false on a failed seek, read or expansion.
        bool ReadEntry(int32_t index, tpk::ut::Buffer<uint8_t>& out);
        const char16_t* EntryName(int32_t index) const;
        tpk::fs::PathKey key;

    private:
        tpk::ut::Buffer<uint8_t> m_directory;  // host-order copy of the header block
        tpk::fs::SsaHeader m_header{};         // its header words
    };

    class RequestBase {
    public:
        virtual ~RequestBase() = default;
        // Stream thread; true when the request needs completing.
        virtual bool Execute(gs::Device& device) = 0;
        // Render thread.
        virtual void Complete(gs::Context* context) = 0;

        tpk::ut::SmartPtr<Archive> archive;
        tpk::ut::Buffer<uint8_t> data;
    };

    struct Resource {
        pal::os::CriticalSection archiveLock;
        std::map<tpk::fs::PathKey, tpk::ut::WeakPtr<Archive>> archives;
        pal::os::CriticalSection requestLock;
        std::list<tpk::ut::SmartPtr<RequestBase>> requests;
        pal::os::CriticalSection doneLock;
        std::list<tpk::ut::SmartPtr<RequestBase>> done;
        ~Resource() {
            done.clear();
            requests.clear();
            archives.clear();
        }
    };

    static StreamResourceManager& Get();

    StreamResourceManager();
    ~StreamResourceManager() override;

    bool Start();
    void Stop();
    tpk::ut::SmartPtr<Archive> GetArchive(const tpk::fs::PathKey& key);
    bool reqReplaceTexture(const gs::TextureBase& texture, const tpk::ut::SmartPtr<Archive>& archive,
                           const char16_t* entryName);
    // Main thread: completes executed requests on the render thread (through
    // the ring), or at once when no render thread runs.
    void FlushCompleted();
    void Clear();
    // Streaming starts no request while the count is above 0.
    void AddPause(int32_t delta) { m_pauseCount.fetch_add(delta); }
    int32_t PauseCount() const { return m_pauseCount.load(); }
    bool IsRunning() const { return m_device != nullptr; }

    // Diagnostics for tests.
    size_t QueuedCount();
    size_t DoneCount();

    // The file source of later archives (tests); null restores the file layer.
    void SetFileFactory(tpk::fs::SsaFileFactory factory);

protected:
    void Run() override;

private:
    static void CompleteCommand(void* context, gs::CommandRing::Reader& reader);
    static void CompleteAll(Resource& resource, gs::Context* context);

    tpk::ut::SmartPtr<Resource> m_resource;
    gs::Device* m_device = nullptr;
    std::atomic<uint8_t> m_quit{0};
    std::atomic<int32_t> m_pauseCount{0};
    std::mutex m_factoryLock;
    tpk::fs::SsaFileFactory m_factory;
};

}  // namespace xgl::ren
