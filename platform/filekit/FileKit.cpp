/*
 * Finds and reads files by path, either loose on the host or through a binder, which groups
 * folders, archives and listed files into one prioritised search space. AddBind settles folders
 * and files on the calling thread but queues archives to a single worker, and Locate looks only at
 * binds whose state has turned complete. Load also locates its file on the calling thread, then
 * queues the read to that same worker, which publishes the result under the loader's own mutex.
 * Everything else is shared through one Library object behind its mutex; Report locks that mutex
 * too, so it must be called without it. InitializeLibrary has to come before binders, loaders and
 * stdio handles are made.
 */
#include "platform/filekit/FileKit.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "formats/CpkAnalyzer.h"
#include "platform/filekit/LoosePath.h"
#include "platform/os/Os.h"
#include "platform/os/TraceLine.h"

namespace pal::filekit {

// A binder is only an identity. Binds point back to it, and the library's list of live binders
// decides whether a handle is still valid.
struct Binder {
    uint32_t serial = 0;
};

// The mutex guards the other fields, which the caller and the worker both touch. Load moves the
// state to loading and every outcome moves it on to complete or error, signalling done, after
// which the loader can be used again.
struct Loader {
    std::mutex mutex;
    std::condition_variable done;
    int32_t state = kLoaderStateStop;
    int64_t loaded = 0;
    int32_t setting = 0;
    int64_t readUnit = kDefaultReadUnitSize;
};

// One open host file. It has no lock of its own, so calls on the same handle must not overlap.
struct StdioFile {
    int fd = -1;
    bool writable = false;
    bool seekable = true;  // false for pipes: transfers go in order
    // Kept here and passed to pread and pwrite as an explicit offset; the descriptor's own offset
    // is not moved for seekable files.
    int64_t position = 0;
};

namespace {

// The kind decides how AddBind resolves a path and how LocateInBind searches it. A single file and
// a file list differ only in that the list is split at newlines.
constexpr int kKindFolder = 1;
constexpr int kKindArchive = 2;
constexpr int kKindFile = 4;
constexpr int kKindFileList = 5;

// Error codes handed to the error callback.
constexpr uint32_t kCodeArgument = 1;
constexpr uint32_t kCodeLimit = 2;
constexpr uint32_t kCodeMissing = 3;
// Used for an archive that opens but cannot be mounted or fails ArchiveDamage; one that is absent
// or cannot be opened reports kCodeMissing instead.
constexpr uint32_t kCodeData = 4;
constexpr uint32_t kCodeState = 5;

// Held by shared pointer from the library's list, from a queued mount and from each Located that
// refers to it. Unbinding drops only the list's reference, so the descriptor closes when the last
// holder lets go.
struct Bind {
    BindId id = 0;
    // Compared by address only and not dereferenced through this field.
    Binder* binder = nullptr;
    int kind = 0;
    // Atomic because the worker stores it without the library mutex. A reader that sees complete
    // also sees the descriptor, size and archive tables written before it.
    std::atomic<int32_t> state{kBindStateBinding};
    // Guarded by the library mutex, unlike the state; Locate copies it before sorting.
    int32_t priority = 0;
    uint64_t order = 0;
    std::string path;    // as bound
    std::string native;  // folder root or archive file on the host

    // Archive binds: written by the mount on the worker thread before the
    // state turns complete, read-only afterwards.
    int fd = -1;
    uint64_t archiveSize = 0;
    audio::CpkAnalyzer archive;
    // Why an archive that is there could not be mounted (empty: it was not
    // there or could not be opened); written before the error state.
    std::string damage;

    // Single-file and file-list binds.
    struct Entry {
        std::string listed;  // host name as listed, without a leading "./" or "/"
        std::string native;  // the file found for it
    };
    std::vector<Entry> entries;

    ~Bind() {
        // The archive reads through fd, so it is unmounted before the descriptor is closed.
        archive.Unmount();
        if (fd >= 0) ::close(fd);
    }
};

// Where both mutexes are needed, mutex is taken before queueMutex, as in InitializeLibrary. Queued
// jobs run with neither held, and no loader mutex is held while the library mutex is taken.
struct Library {
    std::mutex mutex;  // everything below but the worker's queue and the hooks
    bool initialized = false;
    Config config;
    ErrorCallback error = nullptr;
    AllocateFn allocate = nullptr;
    FreeFn free = nullptr;
    void* allocUser = nullptr;
    int32_t readRetry = 0;
    int32_t openRetry = 0;
    int32_t binderCount = 0;
    int32_t loaderCount = 0;
    int32_t stdioCount = 0;
    // Counts every bind that is not a folder plus every open stdio handle, against config.files. A
    // file list counts as one however many files it names.
    int32_t fileCount = 0;
    uint32_t nextSerial = 1;
    // Starts at 1 because 0 is what a refused bind leaves in the caller's id. InitializeLibrary
    // does not reset it, so an id kept from an earlier session does not soon match a new bind.
    BindId nextBindId = 1;
    uint64_t nextOrder = 1;
    std::vector<Binder*> binders;
    std::vector<std::shared_ptr<Bind>> binds;

    std::thread worker;
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::deque<std::function<void()>> queue;
    // True whenever no worker takes new work: before the library starts and
    // from the moment finalisation begins. Guarded by queueMutex.
    bool stopping = true;
};

// Never destroyed: the worker may still be running when the process exits
// (exit() called on another thread), and destroying its queue and condition
// under it would hang or crash the exit.
Library& Lib() {
    static Library* const library = new Library;
    return *library;
}

// Atomic rather than guarded by the library mutex, so that ToNative can run with or without that
// mutex held.
std::atomic<NameConverter> g_converter{nullptr};

// A failure: one trace line, and the same text to the error callback.
__attribute__((format(printf, 2, 3))) void Report(uint32_t code, const char* format, ...) {
    // Text beyond 767 characters is cut by vsnprintf, which still terminates it.
    char line[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Trace("%s", line);
    ErrorCallback error;
    {
        // The callback is copied under the lock and called after it is released, so it may call
        // back into this library without deadlocking on the mutex.
        std::lock_guard<std::mutex> lock(Lib().mutex);
        error = Lib().error;
    }
    if (error) error(line, code, 0);
}

// The converter is loaded once into a local; reading it again for the call could meet a null
// stored by another thread after the test.
std::string ToNative(const char* path) {
    NameConverter converter = g_converter.load();
    return converter ? converter(path) : std::string(path);
}

// Returns null when the memory cannot be had. CreateBinder and CreateLoader call this with the
// library mutex held, so an allocation hook must not call back into functions that lock it.
template <typename T>
T* NewHandle() {
    Library& lib = Lib();
    void* memory = lib.allocate ? lib.allocate(lib.allocUser, static_cast<uint32_t>(sizeof(T))) : std::malloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

// Counterpart of NewHandle: the object was built by placement new in memory from a hook or malloc,
// so its destructor is run by hand and the memory goes back the same way. A plain delete would
// mismatch the allocation.
template <typename T>
void DeleteHandle(T* handle) {
    Library& lib = Lib();
    handle->~T();
    if (lib.free) lib.free(lib.allocUser, handle);
    else std::free(handle);
}

// Paths the configuration allows; traces the ones it does not.
bool CheckPath(const char* operation, const char* path) {
    if (!path) {
        Report(kCodeArgument, "FileKit::%s: no path", operation);
        return false;
    }
    int32_t maxPath;
    {
        std::lock_guard<std::mutex> lock(Lib().mutex);
        maxPath = Lib().config.maxPath;
    }
    // The limit counts the terminating zero: with maxPath 256, a path of 255 bytes passes and one
    // of 256 is refused. The path is measured before name conversion, and a file list is measured
    // as one whole string.
    if (maxPath > 0 && std::strlen(path) >= static_cast<size_t>(maxPath)) {
        Report(kCodeArgument, "FileKit::%s: path longer than %d bytes: %.64s...", operation, maxPath - 1, path);
        return false;
    }
    return true;
}

// The caller holds the library mutex. Only addresses are compared, so a destroyed or null binder
// can be passed and simply is not found.
bool IsLiveBinder(const Library& lib, const Binder* binder) {
    return std::find(lib.binders.begin(), lib.binders.end(), binder) != lib.binders.end();
}

// Hands a job to the worker; false when no worker will run it (the library
// is not up or is being finalised), so that nobody waits for it for ever.
bool Enqueue(std::function<void()> job) {
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.queueMutex);
        if (lib.stopping) return false;
        lib.queue.push_back(std::move(job));
    }
    lib.queueReady.notify_one();
    return true;
}

// There is one worker, so mounts and loads run one at a time in the order they were queued; a slow
// mount holds up the loads behind it.
void WorkerMain() {
    pthread_setname_np(pthread_self(), "FileKitWorker");
    Library& lib = Lib();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(lib.queueMutex);
            lib.queueReady.wait(lock, [&] { return lib.stopping || !lib.queue.empty(); });
            // Queued work is finished even when stopping: loads write into
            // their callers' buffers and must end before the callers go on.
            if (lib.queue.empty()) return;
            job = std::move(lib.queue.front());
            lib.queue.pop_front();
        }
        // Run with the queue unlocked, so other threads can go on queueing while a mount or load
        // is busy.
        job();
    }
}

// stat follows symbolic links, so a link to a regular file counts as one. The size is written only
// on success and may be null when the caller only asks whether the file is there.
bool IsRegularFile(const std::string& native, int64_t* size) {
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        // A folder is looked past quietly; anything else in a file's place
        // (a FIFO would hold its reader) is named once per look.
        if (!S_ISDIR(st.st_mode))
            Trace("FileKit: %s is %s, not a file; it is not read", native.c_str(),
                  pal::os::DescribeFileKind(static_cast<unsigned>(st.st_mode)));
        return false;
    }
    if (size) *size = static_cast<int64_t>(st.st_size);
    return true;
}

// The loose file for reading, never waiting in the open: a regular file
// only (a FIFO put there after the look is refused); -1 with errno set.
int OpenLooseForReading(const std::string& native) {
    const pal::os::OpenedFile opened = pal::os::OpenRegularFile(native);
    // A refusal for the kind of file carries no error number of its own, so EINVAL stands for it;
    // callers print errno and would otherwise show a stale value.
    if (opened.fd < 0) errno = opened.refusal == pal::os::OpenRefusal::kNotRegular ? EINVAL : opened.error;
    return opened.fd;
}

// Reads up to size bytes at offset in pieces of at most unit bytes; the count
// read (short only at the end of the file) or -1.
int64_t ReadAt(int fd, uint64_t offset, uint8_t* buffer, uint64_t size, uint64_t unit) {
    // pread may deliver less than asked, so progress follows the returned count. With size 10 and
    // unit 4 the full pieces are 4, 4 and 2 bytes. The unit must be at least 1, or pread would be
    // asked for nothing and the loop would end as if at the end of the file.
    uint64_t done = 0;
    while (done < size) {
        const uint64_t want = std::min(size - done, unit);
        const ssize_t n = ::pread(fd, buffer + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            // A signal interrupted the call before anything was read, so the same piece is asked
            // for again.
            if (errno == EINTR) continue;
            // A real error discards the count so far, even if earlier pieces have already reached
            // the buffer.
            return -1;
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Lets the archive code read through the bind's descriptor. The user pointer is the Bind that owns
// the archive, so it lives at least as long as the archive that calls this.
int64_t ArchiveSourceRead(void* user, uint64_t position, void* dst, size_t size) {
    return ReadAt(static_cast<Bind*>(user)->fd, position, static_cast<uint8_t*>(dst), size, kMaxLoadSize);
}

// What is wrong with a mounted archive, or empty when nothing is: a table
// that claims checksums and fails them, or a file shorter than the content
// its header claims (cut short: its last entries would fail one by one
// wherever they are read). Told at the bind, the archive is refused whole
// instead. One entry that lies about its own size is refused where it is
// found (EntryFits).
std::string ArchiveDamage(const Bind& bind) {
    const audio::CpkAnalyzer& archive = bind.archive;
    const audio::CpkHeader& header = archive.Header();
    if (header.enableTocCrc != 0 && archive.Verification() == 2) return "its file tables fail their checksums";
    // Example: content at 4096 with size 10000 ends at byte 14096, so with an alignment of 2048
    // the file must have at least 12048 bytes. The separate test of contentSize alone catches a
    // size so large that this sum would wrap round to a small number.
    const uint64_t end = uint64_t{header.contentOffset} + header.contentSize;
    char text[160];
    // The last entry's alignment may be counted in the content but not
    // written.
    if (header.contentSize > bind.archiveSize || end > bind.archiveSize + header.align) {
        std::snprintf(text, sizeof(text), "it is %llu bytes long and its content runs to byte %llu (cut short?)",
                      static_cast<unsigned long long>(bind.archiveSize), static_cast<unsigned long long>(end));
        return text;
    }
    return {};
}

// Runs on the worker, as a job queued by AddBind. On every way out the state is stored last,
// because that store is what lets other threads look at the other fields.
void Mount(const std::shared_ptr<Bind>& bind) {
    std::string native;
    // AddBind only converted the name; the host path is searched for here, so the caller does not
    // wait for the disk.
    if (!ResolveLoosePath("", bind->native, LooseLookup{}, &native) || !IsRegularFile(native, nullptr)) {
        Report(kCodeMissing, "FileKit::BindArchive: archive not found: %s", bind->path.c_str());
        bind->state.store(kBindStateMissing);
        return;
    }
    bind->fd = OpenLooseForReading(native);
    struct stat st;
    if (bind->fd < 0 || ::fstat(bind->fd, &st) != 0) {
        Report(kCodeMissing, "FileKit::BindArchive: cannot open %s (errno %d)", bind->path.c_str(), errno);
        bind->state.store(kBindStateMissing);
        return;
    }
    // Taken from the open descriptor rather than from the earlier look at the path, so the size
    // belongs to the very file that will be read.
    bind->archiveSize = static_cast<uint64_t>(st.st_size);
    audio::CpkSource source;
    source.read = &ArchiveSourceRead;
    // A raw pointer is enough: the queued job holds a shared pointer during the mount, and
    // afterwards the archive is itself a member of this Bind.
    source.user = bind.get();
    const bool mounted = bind->archive.MountNow(source, bind->path.c_str(), 0);
    const std::string damage = mounted ? ArchiveDamage(*bind) : "its header or file tables cannot be read";
    // An empty text means the mount succeeded and ArchiveDamage found nothing.
    if (!damage.empty()) {
        Report(kCodeData, "FileKit::BindArchive: %s is damaged: %s", bind->path.c_str(), damage.c_str());
        // Must be in place before the state turns to error, because GetBindDamage reads the text
        // as soon as it sees that state.
        bind->damage = damage;
        bind->archive.Unmount();
        bind->state.store(kBindStateError);
        return;
    }
    bind->state.store(kBindStateComplete);
}

// Strips repeatedly, so ".//data/a.bin" loses "./", then "/", and gives "data/a.bin". A leading
// "../" is kept, since neither test matches its first two dots.
std::string StripLead(const std::string& path) {
    size_t start = 0;
    for (;;) {
        if (path.compare(start, 2, "./") == 0) start += 2;
        else if (start < path.size() && (path[start] == '/' || path[start] == '\\')) start += 1;
        else break;
    }
    return path.substr(start);
}

// Compares without regard to ASCII case and treats both slashes alike, so "Data\a.BIN" equals
// "data/A.bin". Bytes outside a to z are compared as they are.
bool SameFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x == '\\') x = '/';
        if (y == '\\') y = '/';
        if (x != y) return false;
    }
    return true;
}

// Accepts either slash: "data/a.bin" gives "a.bin", a name without slashes is returned whole, and
// a path ending in a slash gives an empty string.
std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sizes of an archive entry come from the archive's table: the entry
// must lie inside the archive file, and a compressed one must claim no more
// than its stored bytes can expand to, before anybody sizes a buffer from
// them.
bool EntryFits(const Bind& bind, const char* path, const audio::CpkFileInfo& info) {
    // Written as a subtraction so that no sum can overflow, and the first test keeps the
    // subtraction from going below zero. In an archive of 1000 bytes, an entry at 900 with 200
    // stored bytes fails because only 100 remain.
    const bool inside = info.position <= bind.archiveSize && info.storedSize <= bind.archiveSize - info.position;
    const bool expandable =
        !info.IsCompressed() || info.extractSize <= audio::CpkAnalyzer::MaxExtractSize(info.storedSize);
    if (inside && expandable) return true;
    Trace("FileKit::Find: %s in %s claims %u bytes from %u stored at %llu, more than the archive (%llu bytes) "
          "holds; refused",
          path, bind.path.c_str(), info.extractSize, info.storedSize, static_cast<unsigned long long>(info.position),
          static_cast<unsigned long long>(bind.archiveSize));
    return false;
}

// Where a file was found.
struct Located {
    std::shared_ptr<Bind> bind;  // null for a loose file outside any binder
    bool inArchive = false;
    audio::CpkFileInfo info;
    std::string native;
    int64_t size = 0;
};

// The archive is searched by the path as the caller gave it, while folders and listed files use
// the converted host name. On failure out may be partly filled and must not be used.
bool LocateInBind(const Bind& bind, const char* path, const std::string& native, Located* out) {
    switch (bind.kind) {
        case kKindFolder: {
            std::string found;
            LooseLookup lookup;
            // Keeps the lookup within the bound folder; lookups without a binder leave this off.
            lookup.confined = true;
            if (!ResolveLoosePath(bind.native, native, lookup, &found) || !IsRegularFile(found, &out->size))
                return false;
            out->native = found;
            return true;
        }
        case kKindArchive:
            if (!bind.archive.FindByPath(path, &out->info) || !EntryFits(bind, path, out->info)) return false;
            out->inArchive = true;
            out->size = out->info.extractSize;
            return true;
        default: {
            const std::string wanted = StripLead(native);
            for (const Bind::Entry& entry : bind.entries) {
                // An entry answers to its whole listed path or to its last component, so a file
                // listed as "data/a.bin" is also found as "a.bin". The first match in list order
                // wins.
                if (!SameFolded(wanted, entry.listed) && !SameFolded(wanted, LastComponent(entry.listed))) continue;
                // Looked at again because the file may have changed since the bind. If it is gone
                // the search of this bind ends here, without trying later entries of the same
                // name.
                if (!IsRegularFile(entry.native, &out->size)) return false;
                out->native = entry.native;
                return true;
            }
            return false;
        }
    }
}

bool Locate(Binder* binder, const char* path, Located* out) {
    const std::string native = ToNative(path);
    // Without a binder the path is looked up directly on the host, and no bind takes part.
    if (!binder) {
        std::string found;
        if (!ResolveLoosePath("", native, LooseLookup{}, &found) || !IsRegularFile(found, &out->size)) return false;
        out->native = found;
        return true;
    }
    // Nothing found through a binder may lie above a bound folder.
    if (HasParentComponent(native)) {
        Trace("FileKit::Find: refused a path that leaves the bound roots: %s", path);
        return false;
    }
    // Priority and order are copied along with the bind, since SetBindPriority may change the
    // priority while the sort runs without the lock, and a comparison that changes midway would
    // break std::sort.
    struct Candidate {
        std::shared_ptr<Bind> bind;
        int32_t priority;
        uint64_t order;
    };
    // Collected under the lock but searched after it is released, so disk lookups do not block
    // other callers. The shared pointers keep the binds alive if they are unbound meanwhile.
    std::vector<Candidate> candidates;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!IsLiveBinder(lib, binder)) return false;
        // Binds that are still mounting, missing or damaged are passed over. Until an archive is
        // mounted, its files are either not found or come from another bind.
        for (const auto& bind : lib.binds)
            if (bind->binder == binder && bind->state.load() == kBindStateComplete)
                candidates.push_back(Candidate{bind, bind->priority, bind->order});
    }
    // The bind search order: higher priority first; on equal priority the
    // later bind first, so a newer bind shadows an older one of its rank.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Binds with priority 5, 0 and 0, made in that order, are tried as first, third, second.
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.order > b.order;
    });
    for (const Candidate& candidate : candidates) {
        // Fresh for each candidate, so that nothing a failed lookup wrote carries over into the
        // next one.
        Located found;
        if (LocateInBind(*candidate.bind, path, native, &found)) {
            // Holding the bind keeps the archive's descriptor and tables available to a load that
            // runs later.
            found.bind = candidate.bind;
            *out = std::move(found);
            return true;
        }
    }
    return false;
}

// Reads size bytes at offset of a located file into buffer; the count
// delivered or -1.
int64_t ReadLocated(const Located& file, const char* path, int64_t offset, int64_t size, uint8_t* buffer,
                    int64_t unit) {
    // Tested before the offset, so a load of zero bytes completes even at or past the end of the
    // file.
    if (size == 0) return 0;
    if (offset >= file.size) {
        Trace("FileKit::Load: offset %lld is at or past the end of %s (%lld bytes)", static_cast<long long>(offset),
              path, static_cast<long long>(file.size));
        return -1;
    }
    // A request that runs past the end is shortened, not refused: 200 bytes at offset 900 of a
    // 1000-byte file deliver 100.
    const int64_t count = std::min(size, file.size - offset);
    if (!file.inArchive) {
        // A loose file is opened again by name when the read runs. If it has shrunk since it was
        // located, the read comes back short and still counts as a success.
        const int fd = OpenLooseForReading(file.native);
        if (fd < 0) {
            Trace("FileKit::Load: cannot open %s (errno %d)", path, errno);
            return -1;
        }
        const int64_t got = ReadAt(fd, static_cast<uint64_t>(offset), buffer, static_cast<uint64_t>(count),
                                   static_cast<uint64_t>(unit));
        ::close(fd);
        if (got < 0) Trace("FileKit::Load: read error in %s", path);
        return got;
    }
    // The bind is set whenever inArchive is, because only Locate's search through a binder yields
    // archive entries.
    const audio::CpkAnalyzer& archive = file.bind->archive;
    // The direct way needs the whole entry to be asked for and its stored form to be no larger
    // than its expanded one; other requests take one of the ways below.
    if (offset == 0 && count == file.size && file.info.storedSize <= file.info.extractSize) {
        // The whole entry: straight into the caller's buffer, checked and
        // expanded there.
        size_t loaded = 0;
        if (!archive.ReadEntry(file.info, buffer, static_cast<size_t>(count), &loaded)) return -1;
        // A stream that expands to less than its table claims would leave the
        // rest of the caller's buffer unfilled behind a complete load.
        if (loaded != static_cast<size_t>(count)) {
            Trace("FileKit::Load: %s expands to %zu bytes, not the %lld its archive's table claims", path, loaded,
                  static_cast<long long>(count));
            return -1;
        }
        return static_cast<int64_t>(loaded);
    }
    // Stored bytes are the file's bytes here, so a range can be read straight from the archive at
    // the entry's position plus the offset.
    if (!file.info.IsCompressed()) {
        const int64_t got = ReadAt(file.bind->fd, file.info.position + static_cast<uint64_t>(offset), buffer,
                                   static_cast<uint64_t>(count), static_cast<uint64_t>(unit));
        // EntryFits has already placed the entry inside the archive, so a short read here is a
        // failure and not the end of a file.
        if (got != count) Trace("FileKit::Load: archive read error in %s", path);
        return got == count ? got : -1;
    }
    // Part of a compressed entry cannot be read alone, so the whole entry is expanded into memory
    // and the range copied out. Loading such an entry in pieces repeats this for each piece.
    std::vector<uint8_t> whole;
    // The expanded length is checked against the range before the copy: 50 bytes at offset 100
    // need at least 150, whatever the archive's table claims.
    if (!archive.ReadEntry(file.info, &whole) || whole.size() < static_cast<size_t>(offset + count)) return -1;
    std::memcpy(buffer, whole.data() + offset, static_cast<size_t>(count));
    return count;
}

// Returns kOk once the bind is recorded, even when its folder or file is missing or its archive is
// still to be mounted; the outcome is read through GetBindStatus. The id stays 0 when the bind is
// refused.
int32_t AddBind(const char* operation, int kind, Binder* binder, Binder* source, const char* path, void* work,
                int32_t workSize, BindId* id) {
    if (!id || !CheckPath(operation, path)) return kError;
    *id = 0;
    if (source || work || workSize != 0) {
        Report(kCodeArgument, "FileKit::%s: source binders and work areas are not taken", operation);
        return kError;
    }
    // Built and resolved without the library mutex, because the lookups touch the disk. Nothing is
    // shared until the bind enters the list below.
    auto bind = std::make_shared<Bind>();
    bind->kind = kind;
    bind->binder = binder;
    bind->path = path;
    const bool holdsFile = kind != kKindFolder;
    if (kind == kKindFolder) {
        const std::string native = ToNative(path);
        std::string found;
        struct stat st;
        if (ResolveLoosePath("", native, LooseLookup{}, &found) && ::stat(found.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode)) {
            bind->native = found;
            bind->state.store(kBindStateComplete);
        } else {
            Trace("FileKit::%s: folder not found: %s", operation, path);
            bind->state.store(kBindStateMissing);
        }
    } else if (kind == kKindArchive) {
        // The state stays at binding until Mount has run on the worker.
        bind->native = ToNative(path);
    } else {
        std::string list = path;
        size_t start = 0;
        bool missing = false;
        // For the list "a\nb" start takes the values 0 and 2, then 4, which is past the length of
        // 3 and ends the loop. Empty items, as from doubled or trailing newlines, are skipped.
        while (start <= list.size()) {
            // Only a file list is split; a single file takes the whole string as its name.
            size_t end = kind == kKindFileList ? list.find('\n', start) : std::string::npos;
            if (end == std::string::npos) end = list.size();
            const std::string item = list.substr(start, end - start);
            start = end + 1;
            if (item.empty()) continue;
            Bind::Entry entry;
            entry.listed = StripLead(ToNative(item.c_str()));
            if (!ResolveLoosePath("", ToNative(item.c_str()), LooseLookup{}, &entry.native) ||
                !IsRegularFile(entry.native, nullptr)) {
                Trace("FileKit::%s: file not found: %s", operation, item.c_str());
                missing = true;
            }
            bind->entries.push_back(std::move(entry));
        }
        // One missing file makes the whole list missing, so Locate passes over its other files as
        // well. A list with no names in it is treated the same.
        bind->state.store(missing || bind->entries.empty() ? kBindStateMissing : kBindStateComplete);
    }

    Library& lib = Lib();
    const char* refusal = nullptr;
    uint32_t code = kCodeLimit;
    {
        // The checks, the counters and the insertion share one lock, so concurrent binds cannot
        // pass a limit together. Refusals are only noted here, since Report needs the same mutex.
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.initialized || !IsLiveBinder(lib, binder)) {
            refusal = "no such binder, or the library is not initialised";
            code = kCodeState;
        } else if (static_cast<int32_t>(lib.binds.size()) >= lib.config.binds) {
            refusal = "bind limit reached";
        } else if (holdsFile && lib.fileCount >= lib.config.files) {
            refusal = "file limit reached";
        }
        if (!refusal) {
            bind->id = lib.nextBindId++;
            // Skips 0 when the counter wraps, because 0 means no bind.
            if (lib.nextBindId == 0) lib.nextBindId = 1;
            bind->order = lib.nextOrder++;
            if (holdsFile) ++lib.fileCount;
            lib.binds.push_back(bind);
            *id = bind->id;
        }
    }
    if (refusal) {
        Report(code, "FileKit::%s: %s; %s not bound", operation, refusal, path);
        return kError;
    }
    // Queued after the library mutex is released. The job holds its own reference, so an Unbind
    // before the mount leaves it a valid object to work on. If the worker takes no more work, the
    // bind stays listed in the error state and the call still returns kOk.
    if (kind == kKindArchive && !Enqueue([bind] { Mount(bind); })) {
        bind->state.store(kBindStateError);
        Report(kCodeState, "FileKit::%s: the library is stopping; %s not mounted", operation, path);
    }
    return kOk;
}

// Removes a bind from the list; the caller holds the library lock.
void EraseBind(Library& lib, std::vector<std::shared_ptr<Bind>>::iterator it) {
    // Gives back the place that AddBind took in fileCount; folders took none.
    if ((*it)->kind != kKindFolder) --lib.fileCount;
    lib.binds.erase(it);
}

// The caller holds the library mutex. The result shares ownership and is null for an id that is
// not listed.
std::shared_ptr<Bind> FindBind(Library& lib, BindId id) {
    for (const auto& bind : lib.binds)
        if (bind->id == id) return bind;
    return nullptr;
}

}  // namespace

int32_t SetErrorCallback(ErrorCallback callback) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    Lib().error = callback;
    return kOk;
}

// The two hooks are set or cleared as a pair and cannot be changed while the library is running.
int32_t SetAllocator(AllocateFn allocate, FreeFn free, void* user) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Handles made through one allocator must go back to it.
    if (lib.initialized || (allocate == nullptr) != (free == nullptr)) return kError;
    lib.allocate = allocate;
    lib.free = free;
    lib.allocUser = user;
    return kOk;
}


// Returns the converter that was in force, so a caller can put it back later.
NameConverter SetNameConverter(NameConverter converter) { return g_converter.exchange(converter); }

int32_t InitializeLibrary(const Config* config, void* work, int32_t workSize) {
    Library& lib = Lib();
    {
        // Released before the configuration is checked, because a refusal goes through Report,
        // which locks the same mutex.
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (lib.initialized) return kError;
    }
    // At least one binder is required, while the other limits may be 0 to forbid their kind. The
    // smallest maxPath of 2 leaves room for one character and the terminator.
    if (!config || work || workSize != 0 || config->threadModel != 0 || config->binders < 1 || config->loaders < 0 ||
        config->stdioHandles < 0 || config->binds < 0 || config->files < 0 || config->maxPath < 2) {
        Report(kCodeArgument, "FileKit::InitializeLibrary: configuration refused");
        return kError;
    }
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.config = *config;
    lib.binderCount = lib.loaderCount = lib.stdioCount = lib.fileCount = 0;
    lib.readRetry = lib.openRetry = 0;
    {
        // Must happen before the worker starts: a worker that finds stopping set and the queue
        // empty returns at once.
        std::lock_guard<std::mutex> queueLock(lib.queueMutex);
        lib.stopping = false;
    }
    lib.worker = std::thread(&WorkerMain);
    lib.initialized = true;
    return kOk;
}

// New work is shut off first, then the queue is drained, and only then are the binders freed, so
// no queued job finds the library half taken down.
int32_t FinalizeLibrary() {
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.initialized) return kError;
    }
    {
        std::lock_guard<std::mutex> lock(lib.queueMutex);
        lib.stopping = true;
    }
    lib.queueReady.notify_all();
    // Joined without the library mutex, because a mount that is still queued may call Report,
    // which locks it; holding it here would deadlock.
    if (lib.worker.joinable()) lib.worker.join();

    // DestroyBinder locks the mutex itself and edits lib.binders, so the loop walks a copy made
    // under the lock.
    std::vector<Binder*> binders;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        binders = lib.binders;
    }
    if (!binders.empty()) Trace("FileKit::FinalizeLibrary: %zu binder(s) still held; freed", binders.size());
    for (Binder* binder : binders) DestroyBinder(binder);

    std::lock_guard<std::mutex> lock(lib.mutex);
    // Open loaders and stdio handles are only traced; freeing them remains with their owners.
    if (lib.loaderCount || lib.stdioCount)
        Trace("FileKit::FinalizeLibrary: %d loader(s) and %d stdio handle(s) still open", lib.loaderCount,
              lib.stdioCount);
    lib.initialized = false;
    return kOk;
}

bool IsLibraryInitialized() {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().initialized;
}

namespace {
int32_t SetRetry(int32_t* slot, int32_t mode) {
    if (mode != 0 && mode != -1) return kError;
    std::lock_guard<std::mutex> lock(Lib().mutex);
    *slot = mode;
    return kOk;
}
}  // namespace

int32_t SetReadRetryMode(int32_t mode) { return SetRetry(&Lib().readRetry, mode); }
int32_t SetOpenRetryMode(int32_t mode) { return SetRetry(&Lib().openRetry, mode); }

int32_t GetReadRetryMode() {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().readRetry;
}

int32_t GetOpenRetryMode() {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().openRetry;
}

// Does nothing, because mounts and loads advance on the worker thread without being pumped.
void ExecuteServer() {}

int32_t CreateBinder(Binder** binder) {
    if (!binder) return kError;
    *binder = nullptr;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Refusals under this lock are returned without a report, since Report would lock the same
    // mutex again.
    if (!lib.initialized || lib.binderCount >= lib.config.binders) return kError;
    Binder* made = NewHandle<Binder>();
    if (!made) return kError;
    made->serial = lib.nextSerial++;
    lib.binders.push_back(made);
    ++lib.binderCount;
    *binder = made;
    return kOk;
}

// Takes the binder's binds with it. A load already located through one of them still finishes, as
// it holds its own reference to the bind.
int32_t DestroyBinder(Binder* binder) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    auto it = std::find(lib.binders.begin(), lib.binders.end(), binder);
    if (it == lib.binders.end()) return kError;
    for (auto bind = lib.binds.begin(); bind != lib.binds.end();) {
        if ((*bind)->binder == binder) {
            EraseBind(lib, bind);
            // Erasing invalidates the iterator, so the scan starts again from the front; it ends
            // because each restart leaves one bind fewer.
            bind = lib.binds.begin();
        } else {
            ++bind;
        }
    }
    lib.binders.erase(it);
    --lib.binderCount;
    DeleteHandle(binder);
    return kOk;
}

int32_t BindFolder(Binder* binder, Binder* source, const char* path, void* work, int32_t workSize, BindId* id) {
    return AddBind("BindFolder", kKindFolder, binder, source, path, work, workSize, id);
}

int32_t BindArchive(Binder* binder, Binder* source, const char* path, void* work, int32_t workSize, BindId* id) {
    return AddBind("BindArchive", kKindArchive, binder, source, path, work, workSize, id);
}

int32_t BindFile(Binder* binder, Binder* source, const char* path, void* work, int32_t workSize, BindId* id) {
    return AddBind("BindFile", kKindFile, binder, source, path, work, workSize, id);
}

int32_t BindFileList(Binder* binder, Binder* source, const char* paths, void* work, int32_t workSize, BindId* id) {
    return AddBind("BindFileList", kKindFileList, binder, source, paths, work, workSize, id);
}

// This is how a caller learns that an archive has finished mounting: the state leaves binding for
// complete, missing or error.
int32_t GetBindStatus(BindId id, int32_t* state) {
    if (!state) return kError;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    std::shared_ptr<Bind> bind = FindBind(lib, id);
    if (!bind) return kError;
    *state = bind->state.load();
    return kOk;
}

// The text is empty unless the bind is in the error state, and is cut to size minus one
// characters. It is also empty for an archive that was never mounted because the library was
// stopping.
int32_t GetBindDamage(BindId id, char* text, int32_t size) {
    if (!text || size <= 0) return kError;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    std::shared_ptr<Bind> bind = FindBind(lib, id);
    if (!bind) return kError;
    text[0] = '\0';
    if (bind->state.load() == kBindStateError) std::snprintf(text, static_cast<size_t>(size), "%s", bind->damage.c_str());
    return kOk;
}

// Takes effect at the next lookup; a load that has already located its file is not redirected.
int32_t SetBindPriority(BindId id, int32_t priority) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    std::shared_ptr<Bind> bind = FindBind(lib, id);
    if (!bind) return kError;
    bind->priority = priority;
    return kOk;
}

int32_t Unbind(BindId id) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    for (auto it = lib.binds.begin(); it != lib.binds.end(); ++it) {
        if ((*it)->id == id) {
            // A load still reading the archive keeps it alive until it ends.
            EraseBind(lib, it);
            return kOk;
        }
    }
    return kError;
}

// A file that is not there is an answer and not an error: the call returns kOk with found at 0.
// GetFileSize returns kError in the same case.
int32_t Find(Binder* binder, const char* path, int32_t* found) {
    if (!found) return kError;
    *found = 0;
    if (!CheckPath("Find", path)) return kError;
    Located located;
    *found = Locate(binder, path, &located) ? 1 : 0;
    return kOk;
}

int32_t GetFileSize(Binder* binder, const char* path, int64_t* size) {
    if (!size) return kError;
    *size = -1;
    if (!CheckPath("GetFileSize", path)) return kError;
    Located located;
    if (!Locate(binder, path, &located)) return kError;
    *size = located.size;
    return kOk;
}

// Counts binds in any state, including those still mounting or missing.
int32_t GetBindCount(Binder* binder) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return static_cast<int32_t>(
        std::count_if(lib.binds.begin(), lib.binds.end(), [&](const auto& bind) { return bind->binder == binder; }));
}

int32_t CreateLoader(Loader** loader) {
    if (!loader) return kError;
    *loader = nullptr;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!lib.initialized || lib.loaderCount >= lib.config.loaders) return kError;
    Loader* made = NewHandle<Loader>();
    if (!made) return kError;
    ++lib.loaderCount;
    *loader = made;
    return kOk;
}

// Blocks until a running load has ended, because the queued job still uses the loader and would
// otherwise write into freed memory.
int32_t DestroyLoader(Loader* loader) {
    if (!loader) return kError;
    {
        std::unique_lock<std::mutex> lock(loader->mutex);
        loader->done.wait(lock, [&] { return loader->state != kLoaderStateLoading; });
    }
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    --lib.loaderCount;
    DeleteHandle(loader);
    return kOk;
}

int32_t SetLoaderSetting(Loader* loader, int32_t value) {
    if (!loader) return kError;
    std::lock_guard<std::mutex> lock(loader->mutex);
    loader->setting = value;
    return kOk;
}

// Clamped to between 1 and kMaxLoadSize, so 0 or a negative size becomes 1. A load copies the
// value when it is asked for, so a change applies from the next one.
int32_t SetReadUnitSize(Loader* loader, int64_t size) {
    if (!loader) return kError;
    std::lock_guard<std::mutex> lock(loader->mutex);
    loader->readUnit = std::clamp<int64_t>(size, 1, kMaxLoadSize);
    return kOk;
}

// Refused arguments return kError and leave the loader's last result alone. Once the loader is
// taken, a file that is not found or a failed read returns kOk and shows up as the loader's error
// state. The buffer must stay valid until the state leaves loading.
int32_t Load(Loader* loader, Binder* binder, const char* path, int64_t offset, int64_t size, void* buffer,
             int64_t bufferSize) {
    if (!loader || !CheckPath("Load", path)) return kError;
    if (size < 0 || size > kMaxLoadSize) {
        Report(kCodeArgument, "FileKit::Load: %lld bytes of %s refused: a single load must stay below 2 GiB",
               static_cast<long long>(size), path);
        return kError;
    }
    if (offset < 0 || (size > 0 && !buffer) || bufferSize < size) {
        Report(kCodeArgument, "FileKit::Load: bad range for %s (offset %lld, size %lld, buffer %lld)", path,
               static_cast<long long>(offset), static_cast<long long>(size), static_cast<long long>(bufferSize));
        return kError;
    }
    if (!IsLibraryInitialized()) return kError;
    int64_t unit;
    {
        std::lock_guard<std::mutex> lock(loader->mutex);
        // A loader carries one load at a time. Testing and setting the state under one lock keeps
        // two callers from both claiming it.
        if (loader->state == kLoaderStateLoading) return kError;
        loader->state = kLoaderStateLoading;
        loader->loaded = 0;
        unit = loader->readUnit;
    }
    // The file is found now, so the load reads what was bound when it was
    // asked for, even when that is unbound before the worker gets to it.
    auto located = std::make_shared<Located>();
    if (!Locate(binder, path, located.get())) {
        Trace("FileKit::Load: file not found: %s", path);
        std::lock_guard<std::mutex> lock(loader->mutex);
        loader->state = kLoaderStateError;
        loader->done.notify_all();
        return kOk;
    }
    // The path is copied because the caller's string need not outlive this call, while the buffer
    // is captured as a bare pointer.
    const bool queued = Enqueue([loader, located, name = std::string(path), offset, size, buffer, unit] {
        const int64_t got = ReadLocated(*located, name.c_str(), offset, size, static_cast<uint8_t*>(buffer), unit);
        // The result is written and signalled under one lock, so DestroyLoader cannot see the new
        // state and free the loader before the notification has been sent.
        std::lock_guard<std::mutex> lock(loader->mutex);
        loader->state = got >= 0 ? kLoaderStateComplete : kLoaderStateError;
        loader->loaded = std::max<int64_t>(got, 0);
        loader->done.notify_all();
    });
    // The state has to leave loading here as well, since no job will do it and DestroyLoader would
    // wait for ever.
    if (!queued) {
        Report(kCodeState, "FileKit::Load: the library is stopping; %s not loaded", path);
        std::lock_guard<std::mutex> lock(loader->mutex);
        loader->state = kLoaderStateError;
        loader->done.notify_all();
        return kError;
    }
    return kOk;
}

int32_t GetLoaderStatus(Loader* loader, int32_t* state) {
    if (!loader || !state) return kError;
    std::lock_guard<std::mutex> lock(loader->mutex);
    *state = loader->state;
    return kOk;
}

// Stays 0 during a load and is set once at its end, so it gives no progress. A failed load leaves
// it at 0.
int32_t GetLoadedSize(Loader* loader, int64_t* size) {
    if (!loader || !size) return kError;
    std::lock_guard<std::mutex> lock(loader->mutex);
    *size = loader->loaded;
    return kOk;
}

// Takes exactly "r" or "w"; a mode such as "rb" is refused. Writing creates the file or empties an
// existing one.
StdioFile* StdioOpen(Binder* binder, const char* path, const char* mode) {
    if (!CheckPath("StdioOpen", path) || !mode) return nullptr;
    if (binder) {
        Report(kCodeArgument, "FileKit::StdioOpen: stdio handles take no binder (%s)", path);
        return nullptr;
    }
    const bool write = std::strcmp(mode, "w") == 0;
    if (!write && std::strcmp(mode, "r") != 0) {
        Report(kCodeArgument, "FileKit::StdioOpen: mode \"%s\" refused for %s", mode, path);
        return nullptr;
    }
    LooseLookup lookup;
    // Only a file to be written may be absent, as the open creates it.
    lookup.lastMayBeMissing = write;
    std::string native;
    if (!ResolveLoosePath("", ToNative(path), lookup, &native) || (!write && !IsRegularFile(native, nullptr)))
        return nullptr;
    Library& lib = Lib();
    bool granted = false;
    {
        // The places are reserved before the file is opened, so that threads opening at once
        // cannot exceed the limits; a failed open gives them back below.
        std::lock_guard<std::mutex> lock(lib.mutex);
        granted = lib.initialized && lib.stdioCount < lib.config.stdioHandles && lib.fileCount < lib.config.files;
        if (granted) {
            ++lib.stdioCount;
            ++lib.fileCount;
        }
    }
    if (!granted) {
        Report(kCodeLimit, "FileKit::StdioOpen: no stdio handle left for %s", path);
        return nullptr;
    }
    const int fd = write ? ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                         : OpenLooseForReading(native);
    StdioFile* file = fd >= 0 ? NewHandle<StdioFile>() : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        else Trace("FileKit::StdioOpen: cannot open %s (errno %d)", path, errno);
        std::lock_guard<std::mutex> lock(lib.mutex);
        --lib.stdioCount;
        --lib.fileCount;
        return nullptr;
    }
    file->fd = fd;
    file->writable = write;
    // Asking for the current offset moves nothing and fails on a pipe, which tells the two kinds
    // apart.
    file->seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
    return file;
}

// The handle is freed and its places returned even when close reports an error, so it must not be
// used or closed again.
int32_t StdioClose(StdioFile* file) {
    if (!file) return kError;
    const int result = ::close(file->fd);
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        --lib.stdioCount;
        --lib.fileCount;
        DeleteHandle(file);
    }
    return result == 0 ? kOk : kError;
}

// Returns -1 for a handle opened for writing and for a size larger than the buffer. Reading at the
// end of the file gives 0.
int64_t StdioRead(StdioFile* file, int64_t size, void* buffer, int64_t bufferSize) {
    if (!file || file->writable || size < 0 || size > bufferSize || (size > 0 && !buffer)) return -1;
    int64_t got;
    // A seekable file is read until size bytes or the end is reached; otherwise a single read is
    // made, which may return fewer bytes than asked before the data has ended.
    if (file->seekable) {
        got = ReadAt(file->fd, static_cast<uint64_t>(file->position), static_cast<uint8_t*>(buffer),
                     static_cast<uint64_t>(size), kMaxLoadSize);
    } else {
        do got = ::read(file->fd, buffer, static_cast<size_t>(size));
        while (got < 0 && errno == EINTR);
    }
    // The position moves only by bytes that were delivered, so an error or the end of the file
    // leaves it in place.
    if (got > 0) file->position += got;
    return got;
}

int64_t StdioWrite(StdioFile* file, int64_t size, const void* buffer, int64_t bufferSize) {
    if (!file || !file->writable || size < 0 || size > bufferSize || (size > 0 && !buffer)) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    // A write may take only part of the data, so the loop goes on from what was accepted until all
    // of it is written.
    while (done < size) {
        const ssize_t n =
            file->seekable ? ::pwrite(file->fd, bytes + done, static_cast<size_t>(size - done),
                                      static_cast<off_t>(file->position + done))
                           : ::write(file->fd, bytes + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Trace("FileKit::StdioWrite: write error (errno %d)", errno);
            return -1;
        }
        done += n;
    }
    // Moved once at the end, so after an error the position is unchanged although some bytes may
    // already be in the file.
    file->position += done;
    return done;
}

// Origin 0 counts from the start and 1 from the current position; no other origin is accepted.
// From position 100, an offset of -30 with origin 1 gives 70, while -101 is refused and leaves the
// position at 100. The end of the file is not a limit.
int64_t StdioSeek(StdioFile* file, int64_t offset, int32_t origin) {
    if (!file || !file->seekable) return -1;
    int64_t target;
    if (origin == 0) target = offset;
    else if (origin == 1) target = file->position + offset;
    else return -1;
    if (target < 0) return -1;
    file->position = target;
    return target;
}

// Asks the descriptor each time, so bytes written through the handle are included.
int64_t StdioGetFileSize(StdioFile* file) {
    struct stat st;
    if (!file || ::fstat(file->fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Removes loose host files only; passing a binder is refused.
int32_t StdioRemoveFile(Binder* binder, const char* path) {
    if (binder || !CheckPath("StdioRemoveFile", path)) return kError;
    std::string native;
    if (!ResolveLoosePath("", ToNative(path), LooseLookup{}, &native)) return kError;
    if (::unlink(native.c_str()) != 0) {
        Trace("FileKit::StdioRemoveFile: cannot remove %s (errno %d)", path, errno);
        return kError;
    }
    return kOk;
}

}  // namespace pal::filekit
