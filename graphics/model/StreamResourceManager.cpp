/*
 * Replaces textures in the background with versions read from archives. reqReplaceTexture queues a
 * request, the thread in Run reads the entry and makes a texture from it, and FlushCompleted has
 * the finished ones swapped into their targets, through the command ring when called on the main
 * thread of a created device. The queues and the archive table sit in one shared state object that
 * exists between Start and Stop, and calls outside that span do nothing or return an empty result.
 */
#include "graphics/model/StreamResourceManager.h"

#include <cstring>

#include "base/fs/Cmpl.h"
#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"

namespace xgl::ren {

namespace {

using Guard = std::lock_guard<pal::os::CriticalSection>;

// Replaces one texture's record contents with those of a texture made from an
// archive entry.
class Request final : public StreamResourceManager::RequestBase {
public:
    ~Request() override {
        replacement.Release();
        target.Release();
    }

    bool Execute(gs::Device& device) override {
        // Returning false drops the request, and the target keeps its current image.
        if (!archive->ReadEntry(entryIndex, data)) return false;
        std::u16string key = archive->key.Text() + u"@" + archive->EntryName(entryIndex) + u"-stream";
        replacement.LoadFromMemory(device, tpk::fs::PathKey(key.c_str()), data.Data(), data.Count());
        // Also true when no texture could be made; Complete finds that out from the empty record.
        return true;
    }

    void Complete(gs::Context*) override {
        // Both records are needed for the swap; a replacement that could not
        // be made leaves the target as it was.
        gs::TextureResource* to = target.Resource().Get();
        gs::TextureResource* from = replacement.Resource().Get();
        if (!to || !from) return;
        *to = *from;
    }

    int32_t entryIndex = -1;
    gs::TextureBase target;
    gs::TextureFile replacement;
};

}  // namespace

bool StreamResourceManager::Archive::Open(const tpk::fs::PathKey& path) {
    if (!Opne(path.Text())) return false;
    const tpk::ut::Buffer<uint8_t>& stored = GetHeaderBlock();
    // Converted in a copy, so the block kept by the base class stays in file order.
    m_directory = stored;
    if (!tpk::fs::ssa::SwapEndian(m_directory.Data(), m_directory.Count())) {
        tpk::DebugPrint(u"StreamResourceManager: bad archive directory %ls\n", path.Text().c_str());
        return false;
    }
    // Taken after the swap, when the header words are in host order.
    std::memcpy(&m_header, m_directory.Data(), sizeof(m_header));
    key = path;
    return true;
}

const char16_t* StreamResourceManager::Archive::EntryName(int32_t index) const {
    return tpk::fs::ssa::EntryName(m_directory.Data(), m_header, static_cast<uint32_t>(index));
}

// Scans the directory from the start, so the first of several equal names wins. Unlike archive
// resource names, case matters here.
int32_t StreamResourceManager::Archive::FindEntry(const char16_t* name) const {
    if (!name) return -1;
    const std::u16string_view wanted(name);
    for (uint32_t i = 0; i < m_header.entryCount; ++i) {
        // SwapEndian checked every name to end inside the block.
        if (std::u16string_view(EntryName(static_cast<int32_t>(i))) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

// Seek and Read share the archive's one file position, so two reads of the same archive must not
// overlap. Here the stream thread alone calls it, through Execute.
bool StreamResourceManager::Archive::ReadEntry(int32_t index, tpk::ut::Buffer<uint8_t>& out) {
    if (index < 0 || static_cast<uint32_t>(index) >= m_header.entryCount || !GetFile()) return false;
    const tpk::fs::SsaEntry entry = tpk::fs::ssa::ReadEntry(m_directory.Data(), m_header, static_cast<uint32_t>(index));
    const uint32_t stored = entry.storedSize;
    const uint32_t offset = entry.dataOffset;
    tpk::ut::Buffer<uint8_t>& work = GetWorkBuffer();
    // The stored form has to fit the work buffer whole; a larger entry is refused before anything
    // is read.
    if (stored > work.Count()) return false;
    if (!GetFile()->Seek(offset) || !GetFile()->Read(work.Data(), stored)) return false;
    return tpk::fs::ExpandCmpl(work.Data(), stored, out);
}

// Never destroyed: its thread may still run when the process exits, and exit
// handlers must not destroy what it uses.
StreamResourceManager& StreamResourceManager::Get() {
    static StreamResourceManager* const s_manager = new StreamResourceManager;
    return *s_manager;
}

StreamResourceManager::StreamResourceManager() {}

StreamResourceManager::~StreamResourceManager() { Stop(); }

bool StreamResourceManager::Start() {
    if (m_device) return true;
    m_device = &gs::Device::Get();
    // The state must exist before the thread starts, because Run ends at once when it finds none.
    m_resource = tpk::ut::MakeShared<Resource>();
    m_quit = 0;
    // Discards any count left from before, so an AddPause pair must not straddle Start.
    m_pauseCount = 0;
    tpk::th::Thread::Start();
    SetName("StreamResource");
    return true;
}

// Joins the thread before giving up the state it uses. A request already executing during Clear
// may still land in the done list and is then destroyed together with the state.
void StreamResourceManager::Stop() {
    if (!m_device) return;
    Clear();
    m_quit = 1;
    Join();
    // Goes through the device rather than a plain reset, since a ring command may still carry the
    // raw pointer.
    m_device->DestroyResource(m_resource);
    m_resource.Reset();
    m_device = nullptr;
}

// The table holds weak references, so an archive stays open only while a caller or a request holds
// it. After a failed open the slot remains empty and the next call tries again.
tpk::ut::SmartPtr<StreamResourceManager::Archive> StreamResourceManager::GetArchive(const tpk::fs::PathKey& key) {
    tpk::ut::SmartPtr<Resource> resource = m_resource;
    if (!resource) return {};
    // Held during the open as well, so two callers asking for one path get the same archive.
    Guard guard(resource->archiveLock);
    tpk::ut::WeakPtr<Archive>& slot = resource->archives[key];
    if (tpk::ut::SmartPtr<Archive> alive = slot.Lock()) return alive;
    auto archive = tpk::ut::MakeShared<Archive>();
    {
        std::lock_guard<std::mutex> factoryGuard(m_factoryLock);
        if (m_factory) archive->SetFileFactory(m_factory);
    }
    if (!archive->Open(key)) return {};
    slot = tpk::ut::WeakPtr<Archive>(archive);
    return archive;
}

bool StreamResourceManager::reqReplaceTexture(const gs::TextureBase& texture,
                                              const tpk::ut::SmartPtr<Archive>& archive,
                                              const char16_t* entryName) {
    tpk::ut::SmartPtr<Resource> resource = m_resource;
    if (!resource || !archive) return false;
    auto request = tpk::ut::MakeShared<Request>();
    request->archive = archive;
    // Resolved now, so an unknown name is reported to the caller and never queued.
    request->entryIndex = archive->FindEntry(entryName);
    if (request->entryIndex < 0) return false;
    request->target = texture;
    Guard guard(resource->requestLock);
    resource->requests.push_back(request);
    return true;
}

// Requests run back to back while the queue has more. With three queued, the third pop leaves
// none, so the loop executes it and only then sleeps and looks again.
void StreamResourceManager::Run() {
    bool more = true;
    while (!m_quit.load()) {
        tpk::ut::SmartPtr<Resource> resource = m_resource;
        if (!resource) break;
        if (m_pauseCount.load() > 0 || !more) {
            pal::os::SleepMs(16);
            Guard guard(resource->requestLock);
            more = !resource->requests.empty();
            continue;
        }
        tpk::ut::SmartPtr<RequestBase> request;
        {
            Guard guard(resource->requestLock);
            if (!resource->requests.empty()) {
                request = resource->requests.front();
                resource->requests.pop_front();
            }
            more = !resource->requests.empty();
        }
        // Executed with no lock held, so loading threads can go on queueing during the read.
        if (request && request->Execute(*m_device)) {
            Guard guard(resource->doneLock);
            resource->done.push_back(request);
        }
    }
}

// Completes under the lock, but moves the requests to a local list that dies after the lock is
// released, which keeps the freeing of textures and buffers outside it.
void StreamResourceManager::CompleteAll(Resource& resource, gs::Context* context) {
    std::list<tpk::ut::SmartPtr<RequestBase>> done;
    {
        Guard guard(resource.doneLock);
        for (auto& request : resource.done) request->Complete(context);
        done.swap(resource.done);
    }
}

void StreamResourceManager::CompleteCommand(void*, gs::CommandRing::Reader& reader) {
    // Reads exactly the one pointer that FlushCompleted pushes after the callback; both sides must
    // change together.
    auto* resource = static_cast<Resource*>(reader.ReadPointer());
    CompleteAll(*resource, nullptr);
}

void StreamResourceManager::FlushCompleted() {
    if (!m_resource || !m_device) return;
    if (m_device->IsCreated() && m_device->IsMainThread()) {
        // The state lives until Stop hands it to deferred destruction behind
        // this command.
        m_device->Ring().PushCallback(&CompleteCommand);
        m_device->Ring().PushPointer(m_resource.Get());
        return;
    }
    CompleteAll(*m_resource, nullptr);
}

void StreamResourceManager::Clear() {
    tpk::ut::SmartPtr<Resource> resource = m_resource;
    if (!resource) return;
    // Declared ahead of the guards, so the dropped requests are destroyed after the last lock is
    // released.
    std::list<tpk::ut::SmartPtr<RequestBase>> requests, done;
    {
        Guard guard(resource->requestLock);
        requests.swap(resource->requests);
    }
    {
        Guard guard(resource->doneLock);
        done.swap(resource->done);
    }
    Guard guard(resource->archiveLock);
    // Only forgets the archives: those still held elsewhere stay usable, but the next GetArchive
    // opens the path anew.
    resource->archives.clear();
}

// Does not count the request being executed, which has already left the queue.
size_t StreamResourceManager::QueuedCount() {
    tpk::ut::SmartPtr<Resource> resource = m_resource;
    if (!resource) return 0;
    Guard guard(resource->requestLock);
    return resource->requests.size();
}

size_t StreamResourceManager::DoneCount() {
    tpk::ut::SmartPtr<Resource> resource = m_resource;
    if (!resource) return 0;
    Guard guard(resource->doneLock);
    return resource->done.size();
}

void StreamResourceManager::SetFileFactory(tpk::fs::SsaFileFactory factory) {
    std::lock_guard<std::mutex> guard(m_factoryLock);
    m_factory = std::move(factory);
}

}  // namespace xgl::ren
