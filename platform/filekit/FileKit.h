#pragma once
// The file kit: our own stand-in for the middleware file library the engine's
// file system is written against. It gathers packed archives, loose folders,
// single files and file lists into binders, finds and sizes files through a
// binder by their paths relative to the bound roots, loads byte ranges of them
// on its worker thread through loaders, and opens loose files outside any
// binder through small stdio-like handles.
//
// Threads: the library is initialised and finalised on one thread (the
// engine's main thread); every other call may come from any thread once the
// library is up. Binds are mounted and loads are carried out on the kit's one
// worker thread; callers poll their statuses. Handles (binders, loaders, stdio
// files) belong to whoever created them and are destroyed by them.
//
// Paths are byte strings in the engine's narrow encoding; a converter
// installed with SetNameConverter turns them into host file names (bytes are
// used as they are without one). Loose files are looked up without regard to
// ASCII case, because the engine upper-cases names while folders on this
// system keep lower-case ones. Sizes, offsets and positions are bytes.
// Every call returns kOk (0) unless stated otherwise.
#include <cstdint>
#include <string>

namespace pal::filekit {

constexpr int32_t kOk = 0;
constexpr int32_t kError = -1;

// The library configuration: how many of each object may exist at once.
struct Config {
    int32_t threadModel = 0;  // 0: the kit's own worker thread does the work
    int32_t binders = 0;
    int32_t loaders = 0;
    int32_t groupLoaders = 0;
    int32_t stdioHandles = 0;
    int32_t installers = 0;
    int32_t binds = 0;
    int32_t files = 0;  // archives and single files kept open by binds, and stdio handles
    int32_t maxPath = 0;  // longest path accepted, terminator included
    uint32_t version = 0;
};

// Receives the kit's error messages with an error code and a second value.
using ErrorCallback = void (*)(const char* message, uint32_t code, uint32_t extra);
using AllocateFn = void* (*)(void* user, uint32_t size);
using FreeFn = void (*)(void* user, void* memory);
// Turns a kit path into a host file name.
using NameConverter = std::string (*)(const char* path);

// Library. The callbacks and the allocator are set before InitializeLibrary.
int32_t SetErrorCallback(ErrorCallback callback);
int32_t SetAllocator(AllocateFn allocate, FreeFn free, void* user);
NameConverter SetNameConverter(NameConverter converter);
// The kit takes no work area of its own (work must be null, workSize 0): it
// allocates through the allocator.
int32_t InitializeLibrary(const Config* config, void* work, int32_t workSize);
// Stops the worker thread and frees every bind and binder still held.
int32_t FinalizeLibrary();
bool IsLibraryInitialized();
// Retry switches for device errors: 0 gives up at once, -1 retries forever.
// Local files report no device errors worth retrying, so the values are only
// kept (and checked).
int32_t SetReadRetryMode(int32_t mode);
int32_t SetOpenRetryMode(int32_t mode);
int32_t GetReadRetryMode();
int32_t GetOpenRetryMode();
// One step of server processing. All work runs on the worker thread, so a
// step has nothing left to do; callers that poll may call it freely.
void ExecuteServer();

// Binders.
struct Binder;
using BindId = uint32_t;

// Bind states.
constexpr int32_t kBindStateBinding = 1;
constexpr int32_t kBindStateComplete = 2;
constexpr int32_t kBindStateUnbinding = 3;  // never reported: unbinds are immediate
constexpr int32_t kBindStateMissing = 5;    // the folder, archive or file is not there
constexpr int32_t kBindStateError = 6;      // the archive could not be mounted

int32_t CreateBinder(Binder** binder);
// Unbinds everything bound into the binder, then frees it.
int32_t DestroyBinder(Binder* binder);
// Binds into `binder` (the source binder must be null; work must be null) and
// receives the new bind's id. A bind that is accepted starts in the binding
// or complete state; missing data shows up as a failure state, not here.
int32_t BindFolder(Binder* binder, Binder* source, const char* path, void* work, int32_t workSize, BindId* id);
int32_t BindArchive(Binder* binder, Binder* source, const char* path, void* work, int32_t workSize, BindId* id);
int32_t BindFile(Binder* binder, Binder* source, const char* path, void* work, int32_t workSize, BindId* id);
// `paths` lists files separated by line feeds; each is found by its path as
// listed or by its last component.
int32_t BindFileList(Binder* binder, Binder* source, const char* paths, void* work, int32_t workSize, BindId* id);
int32_t GetBindStatus(BindId id, int32_t* state);
// Why an archive bind ended in the error state ("its file tables fail their
// checksums", a file cut short...), as a text of at most size - 1 bytes;
// empty for any other state.
int32_t GetBindDamage(BindId id, char* text, int32_t size);
// Among binds that hold a file, the higher priority wins; on equal priority
// the later bind wins.
int32_t SetBindPriority(BindId id, int32_t priority);
int32_t Unbind(BindId id);
// Found flag 1 when a complete bind of the binder holds the file. A null
// binder looks among loose files. An archive entry whose table claims more
// than the archive can hold (stored bytes past its end, or an extract size
// its stored bytes cannot expand to) is traced and not found.
int32_t Find(Binder* binder, const char* path, int32_t* found);
int32_t GetFileSize(Binder* binder, const char* path, int64_t* size);
// Number of binds held by a binder (diagnostics).
int32_t GetBindCount(Binder* binder);

// Loaders.
struct Loader;
constexpr int32_t kLoaderStateStop = 0;
constexpr int32_t kLoaderStateLoading = 1;
constexpr int32_t kLoaderStateComplete = 2;
constexpr int32_t kLoaderStateError = 3;
// A single load must stay below 2 GiB. The whole-file readers above the kit
// hold every file, loose or archived, to the same limit.
constexpr int64_t kMaxLoadSize = 0x7FFFFFFF;
constexpr int64_t kDefaultReadUnitSize = 1 << 20;

int32_t CreateLoader(Loader** loader);
// Waits for a load in progress, then frees the loader.
int32_t DestroyLoader(Loader* loader);
// A setting kept with the loader for its owner; it has no effect on loads.
int32_t SetLoaderSetting(Loader* loader, int32_t value);
// Bytes read from the file per request; capped at 2^31 - 1, at least 1.
int32_t SetReadUnitSize(Loader* loader, int64_t size);
// Starts loading `size` bytes at `offset` of `path` (found through `binder`, or
// a loose file when it is null) into `buffer`. Refused while a load runs, for
// sizes of 2 GiB or more, and when the buffer is smaller than the size. A load
// that starts at or past the end of the file fails; one that reaches the end
// early delivers what there is.
int32_t Load(Loader* loader, Binder* binder, const char* path, int64_t offset, int64_t size, void* buffer,
             int64_t bufferSize);
int32_t GetLoaderStatus(Loader* loader, int32_t* state);
// Bytes delivered by the last complete load.
int32_t GetLoadedSize(Loader* loader, int64_t* size);

// Stdio-like handles on loose files; the binder must be null. Mode "r" opens
// an existing file; "w" creates or truncates (an existing file of the same
// name in another case is the one replaced).
struct StdioFile;
StdioFile* StdioOpen(Binder* binder, const char* path, const char* mode);
int32_t StdioClose(StdioFile* file);
// Bytes moved, or -1.
int64_t StdioRead(StdioFile* file, int64_t size, void* buffer, int64_t bufferSize);
int64_t StdioWrite(StdioFile* file, int64_t size, const void* buffer, int64_t bufferSize);
// Origin 0 from the start, 1 from the current position; the new position, or
// negative on failure (a position before the start, another origin).
int64_t StdioSeek(StdioFile* file, int64_t offset, int32_t origin);
int64_t StdioGetFileSize(StdioFile* file);
// Removes a loose file; finished when it returns.
int32_t StdioRemoveFile(Binder* binder, const char* path);

}  // namespace pal::filekit
