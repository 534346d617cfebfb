/*
 * Mounts packed archives and folders through the file kit and lends the kit's binder to files
 * opened under the bind prefix. StartGameFileSystem drives the sequence: create the instance,
 * initialise the kit, install the file and reader factories, then bind each archive. The bind lock
 * guards the table of bound names and the count of binder holders, and a non-zero count makes
 * every unbind refuse. Error callbacks have a lock of their own. StopGameFileSystem restores the
 * factories before it deletes the instance, whose destructor finalises the kit.
 */
#include "base/fs/FileSystem.h"

#include <cstdlib>

#include "base/fs/CriFsIoImplemnt.h"
#include "base/fs/FileReader.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "base/text/Utf.h"
#include "platform/os/Os.h"

namespace tpk::fs {

namespace kit = pal::filekit;

namespace {

constexpr char16_t kBindPrefix[] = u"/cri_bind";
// Must equal the length of the prefix above, since AcquireBinder both compares and cuts by it:
// "/cri_bind/a.bin" leaves "/a.bin".
constexpr size_t kBindPrefixLength = 9;

const char* const kGameArchives[] = {"./Root.cpk", "./DX11.cpk", "./Chunk01.cpk"};

void IgnoreKitMessage(const char*, uint32_t, uint32_t) {}

void* KitAllocate(void*, uint32_t size) { return std::malloc(size); }
void KitFree(void*, void* memory) { std::free(memory); }

// Kit paths are code page 932; the host's file names are UTF-8.
std::string KitNameToHost(const char* path) { return text::Utf16ToUtf8(ut::ch::ShiftJisToUtf16(path)); }

// Polls a bind until it ends; true when it completed.
bool WaitForBind(kit::BindId id, bool letServerRun) {
    // There is no timeout: the loop ends only when the bind completes, is missing or fails, or its
    // status cannot be read. Bind calls this with the bind lock held, so other threads needing
    // that lock wait as long as the mount takes.
    for (;;) {
        int32_t state = 0;
        if (kit::GetBindStatus(id, &state) != kit::kOk) return false;
        if (state == kit::kBindStateComplete) return true;
        if (state == kit::kBindStateMissing || state == kit::kBindStateError) return false;
        if (letServerRun) kit::ExecuteServer();
        pal::os::SleepMs(1);
    }
}

int32_t KitBind(int32_t kind, kit::Binder* binder, const char* name, kit::BindId* id) {
    switch (kind) {
        case kBindFolder: return kit::BindFolder(binder, nullptr, name, nullptr, 0, id);
        case kBindArchive: return kit::BindArchive(binder, nullptr, name, nullptr, 0, id);
        case kBindFile: return kit::BindFile(binder, nullptr, name, nullptr, 0, id);
        case kBindFileList: return kit::BindFileList(binder, nullptr, name, nullptr, 0, id);
        default: return kit::kError;
    }
}

}  // namespace

FileSystem::~FileSystem() {
    Finalize();
    m_binds.clear();
    m_binds.shrink_to_fit();
    m_errorCallbacks.Free();
}

void FileSystem::Initialize(const FileSystemExtraConfig* extra) {
    if (m_initialized) return;
    m_binderUseCount = 0;
    kit::SetErrorCallback(&IgnoreKitMessage);
    kit::SetAllocator(&KitAllocate, &KitFree, nullptr);
    kit::SetNameConverter(&KitNameToHost);

    kit::Config config;
    config.threadModel = 0;
    config.binders = 1;
    config.loaders = 96;
    config.groupLoaders = 0;
    config.stdioHandles = 96;
    config.installers = 0;
    config.binds = 96;
    config.files = 96;
    config.maxPath = 256;
    config.version = 0x02660000;
    // The extras are added to the base values. With StartGameFileSystem's {7, 34, 0, 7, 7} the kit
    // gets 8 binders, 130 loaders, 96 stdio handles, 103 binds and 103 files.
    if (extra) {
        config.binders += extra->binders;
        config.loaders += extra->loaders;
        config.stdioHandles += extra->stdioHandles;
        config.binds += extra->binds;
        config.files += extra->files;
    }
    if (kit::InitializeLibrary(&config, nullptr, 0) != kit::kOk) {
        DebugPrint("FileSystem::Initialize: the file kit refused its configuration\n");
        return;
    }
    if (kit::CreateBinder(&m_binder) != kit::kOk) {
        DebugPrint("FileSystem::Initialize: the file kit gave no binder\n");
        // Undoes InitializeLibrary; m_initialized is still false, so Finalize would return early
        // and never do it.
        kit::FinalizeLibrary();
        return;
    }
    kit::SetReadRetryMode(0);
    kit::SetOpenRetryMode(0);
    m_kitConfig = config;
    // Opens the table for binds. Until here the limit is 0 and Bind refuses new names; it stays 96
    // even when extra raises the kit's own bind count.
    m_maxBinds = kMaxBinds;
    m_initialized = true;
}

bool FileSystem::Bind(const char* name, int32_t kind, int32_t priority, std::string* damage) {
    if (damage) damage->clear();
    if (!name) return false;
    th::SpinLockGuard guard(m_bindLock);
    // A name already bound counts as success, and the new kind and priority are ignored. Repeated
    // binds are not counted, so one Unbind removes the name.
    for (const BindEntry& entry : m_binds)
        if (entry.name == name) return true;
    if (static_cast<int32_t>(m_binds.size()) >= m_maxBinds) return false;

    kit::BindId id = 0;
    bool ok = KitBind(kind, m_binder, name, &id) == kit::kOk;
    if (ok) ok = WaitForBind(id, m_initialized);
    // The priority is set even after a failure, as the kit expects of a bind
    // it has given an id.
    if (id != 0) ok = kit::SetBindPriority(id, priority) == kit::kOk && ok;
    if (ok) {
        m_binds.push_back(BindEntry{id, name});
    } else if (id != 0) {
        char text[256];
        // The damage text is fetched by bind id, so it has to be read before Unbind gives that id
        // up.
        if (damage && kit::GetBindDamage(id, text, sizeof(text)) == kit::kOk) *damage = text;
        kit::Unbind(id);
    }
    return ok;
}

bool FileSystem::Unbind(const char* name) {
    if (!name) return true;
    th::SpinLockGuard guard(m_bindLock);
    // Checked before the name is looked up, so even a name that was never bound gets false while a
    // file holds the binder.
    if (m_binderUseCount != 0) return false;
    for (auto it = m_binds.begin(); it != m_binds.end(); ++it) {
        if (it->name != name) continue;
        if (kit::Unbind(it->id) != kit::kOk) return false;
        m_binds.erase(it);
        return true;
    }
    return true;
}

bool FileSystem::UnbindAll() {
    th::SpinLockGuard guard(m_bindLock);
    if (m_binderUseCount != 0) return false;
    size_t removed = 0;
    bool ok = true;
    // Stops at the first refusal and keeps the table in step with the kit: if the second of three
    // fails, removed is 1, the first entry is erased and the other two stay listed.
    for (; removed < m_binds.size(); ++removed) {
        if (kit::Unbind(m_binds[removed].id) != kit::kOk) {
            ok = false;
            break;
        }
    }
    m_binds.erase(m_binds.begin(), m_binds.begin() + static_cast<std::ptrdiff_t>(removed));
    return ok;
}

kit::Binder* FileSystem::AcquireBinder(WideStringView path, WideString* rest) {
    th::SpinLockGuard guard(m_bindLock);
    if (path.substr(0, kBindPrefixLength) != kBindPrefix) {
        if (rest) *rest = WideString(path);
        return nullptr;
    }
    if (rest) *rest = WideString(path.substr(kBindPrefixLength));
    // Without a binder nothing is lent, so nothing is counted: a hold that
    // could never be released would block every later unbind.
    if (!m_binder) return nullptr;
    // Each counted hold needs one ReleaseBinder; a missing release keeps Unbind and UnbindAll
    // returning false.
    ++m_binderUseCount;
    return m_binder;
}

void FileSystem::ReleaseBinder(kit::Binder** binder) {
    // Release nulls the caller's pointer, so a second call with the same variable stops here and
    // the count drops once per hold.
    if (!binder || !*binder) return;
    th::SpinLockGuard guard(m_bindLock);
    *binder = nullptr;
    --m_binderUseCount;
}

void FileSystem::AddErrorCallback(ErrorCallback callback) {
    th::SpinLockGuard guard(m_callbackLock);
    m_errorCallbacks.Append(callback);
}

void FileSystem::Finalize() {
    if (!m_initialized) return;
    // Runs before the guard below because UnbindAll takes the bind lock itself.
    UnbindAll();
    th::SpinLockGuard bindGuard(m_bindLock);
    // From here a Bind that was waiting for the lock is refused instead of reaching the destroyed
    // binder.
    m_maxBinds = 0;
    kit::DestroyBinder(m_binder);
    m_binder = nullptr;
    kit::FinalizeLibrary();
    m_initialized = false;
    th::SpinLockGuard callbackGuard(m_callbackLock);
    m_errorCallbacks.Clear();
    callbackGuard.Release();
    bindGuard.Release();
}

std::vector<FileSystem::BindEntry> FileSystem::Binds() {
    th::SpinLockGuard guard(m_bindLock);
    return m_binds;
}

int32_t FileSystem::BinderUseCount() {
    th::SpinLockGuard guard(m_bindLock);
    return m_binderUseCount;
}

size_t FileSystem::ErrorCallbackCount() {
    th::SpinLockGuard guard(m_callbackLock);
    return static_cast<size_t>(m_errorCallbacks.Count());
}

namespace {
std::string ToBindName(WideStringView path) {
    WideString converted(path);
    if (const IoPathConverter* converter = IoPathConverter::GetInstance()) converted = converter->Convert(path);
    return ut::ch::Utf16ToShiftJis(converted);
}
}  // namespace

bool BindPath(WideStringView path, int32_t kind, int32_t priority) {
    FileSystem* fileSystem = FileSystem::GetInstance();
    return fileSystem && fileSystem->Bind(ToBindName(path).c_str(), kind, priority);
}

bool UnbindPath(WideStringView path) {
    FileSystem* fileSystem = FileSystem::GetInstance();
    // The name must convert exactly as it did for BindPath. If the converter now gives other text,
    // the entry is not found, stays bound, and Unbind still returns true.
    return fileSystem && fileSystem->Unbind(ToBindName(path).c_str());
}

bool StartGameFileSystem(std::vector<UnboundArchive>* unbound) {
    FileSystem* fileSystem = FileSystem::CreateInstance();
    if (!fileSystem) return false;
    const FileSystemExtraConfig extra{7, 34, 0, 7, 7};
    fileSystem->Initialize(&extra);
    IoBase::SetImplementFactory(&CriFsIoImplemnt::Create);
    SetFileReaderFactory(&CreateCpkContentFileReader);
    bool ok = fileSystem->IsInitialized();
    // Every archive is tried even after a failure. If Initialize failed, the bind limit is 0, so
    // all three end up in unbound with empty damage.
    for (const char* archive : kGameArchives) {
        std::string damage;
        if (!fileSystem->Bind(archive, kBindArchive, 0, &damage)) {
            DebugPrint("FileSystem: cannot bind %s\n", archive);
            if (unbound) unbound->push_back(UnboundArchive{archive, damage});
            ok = false;
        }
    }
    return ok;
}

void StopGameFileSystem() {
    // Factories go back first, so readers and files made from now on no longer depend on the file
    // system about to be deleted.
    IoBase::SetImplementFactory(&IoBase::CreatePosixImplement);
    SetFileReaderFactory(&CreateDefaultFileReader);
    FileSystem::DestroyInstance();
}

}  // namespace tpk::fs
