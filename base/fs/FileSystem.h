#pragma once
// The process-wide owner of the file kit: initialises it with the program's
// configuration, owns its one binder, binds the packed archives and folders
// that make up the game data, and lends the binder to files opened through
// "/cri_bind" paths. While any file holds the binder, nothing can be unbound.
// Created, initialised and finalised by the application on the main thread;
// Bind, Unbind, AcquireBinder and ReleaseBinder may be called from any thread
// (the bind lock serialises them, and Bind holds it while the kit mounts).
// Bound names are narrow (code page 932), compared byte for byte.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/text/StringUtil.h"
#include "base/threads/SpinLock.h"
#include "platform/filekit/FileKit.h"

namespace tpk::fs {

// Kinds of Bind.
constexpr int32_t kBindFolder = 1;
constexpr int32_t kBindArchive = 2;
constexpr int32_t kBindFile = 4;
constexpr int32_t kBindFileList = 5;

// What the application adds to the file system's own kit configuration.
struct FileSystemExtraConfig {
    int32_t binders = 0;
    int32_t loaders = 0;
    int32_t stdioHandles = 0;
    int32_t binds = 0;
    int32_t files = 0;
};

class FileSystem : public ut::Singleton<FileSystem> {
public:
    static constexpr int32_t kMaxBinds = 96;
    using ErrorCallback = bool (*)(const char* message, uint32_t value1, uint32_t value2);

    // One bound name and the kit's id for it.
    struct BindEntry {
        pal::filekit::BindId id = 0;
        std::string name;
    };

    FileSystem() = default;
    ~FileSystem() override;

    // Nothing when already initialised.
    void Initialize(const FileSystemExtraConfig* extra = nullptr);
    void Finalize();
    bool IsInitialized() const { return m_initialized; }

    // `damage`, when given, receives why an archive that is there could not
    // be mounted (empty for any other failure).
    bool Bind(const char* name, int32_t kind, int32_t priority, std::string* damage = nullptr);
    // True when the name is not bound; false while a file holds the binder.
    bool Unbind(const char* name);
    bool UnbindAll();

    // For a path starting with "/cri_bind": the rest (keeping its leading
    // "/"), one more holder, and the binder. Otherwise the whole path and null.
    pal::filekit::Binder* AcquireBinder(WideStringView path, WideString* rest);
    // Clears *binder and drops the hold; nothing for a null one.
    void ReleaseBinder(pal::filekit::Binder** binder);

    void AddErrorCallback(ErrorCallback callback);

    // Diagnostics.
    std::vector<BindEntry> Binds();
    int32_t BinderUseCount();
    size_t ErrorCallbackCount();
    // The configuration the kit was initialised with (zeros before).
    const pal::filekit::Config& KitConfig() const { return m_kitConfig; }

private:
    bool m_initialized = false;
    th::SpinLock m_bindLock;
    pal::filekit::Binder* m_binder = nullptr;
    int32_t m_binderUseCount = 0;
    std::vector<BindEntry> m_binds;
    int32_t m_maxBinds = 0;
    th::SpinLock m_callbackLock;
    ut::Buffer<ErrorCallback> m_errorCallbacks;
    pal::filekit::Config m_kitConfig{};
};

// Wide-path front doors: the path goes through the path converter (when one
// exists) and into code page 932. False when there is no file system.
bool BindPath(WideStringView path, int32_t kind, int32_t priority);
bool UnbindPath(WideStringView path);

// The program's start-up of the file system: a new initialised file system
// with the application's extra kit configuration, the kit file implementation
// and the archive reader as the factories, and the three archives bound.
// False when any archive could not be bound (the others stay bound); those
// archives are then added to `unbound` when it is given, each with why it is
// damaged when it is there but could not be mounted.
struct UnboundArchive {
    std::string path;
    std::string damage;  // empty: not there, or not opened
};
bool StartGameFileSystem(std::vector<UnboundArchive>* unbound = nullptr);
// The reverse: the POSIX implementation and the CMPL-capable reader back as
// the factories, then the file system deleted.
void StopGameFileSystem();

}  // namespace tpk::fs
