#pragma once
// The resource manager's holder of ".acb" files: a cue sheet named in a
// resource group is loaded once and shared, with its wave bank beside it
// (same name, ".AWB"), while any resource of it is recorded. Acquire runs on
// the loader thread, Release wherever a resource dies; both take the
// holder's lock. Installed at start-up once the sound library is up,
// removed before it goes.
#include <map>
#include <memory>
#include <mutex>

#include "base/fs/FileBufferCache.h"
#include "base/resource/ResourceKinds.h"

namespace audio {

class CueSheetFile;

class AcbResourceHolder final : public tpk::res::ResourceHolder {
public:
    AcbResourceHolder();
    ~AcbResourceHolder() override;

    void* Acquire(const tpk::fs::PathKey& path) override;
    void Release(void* reference) override;

    // The loaded cue sheet of a reference (diagnostics and tests).
    static CueSheetFile* FileOf(void* reference);

    // Registers the process-wide holder for the sound-bank kind / removes it.
    static void Install();
    static void Uninstall();

private:
    struct Entry;
    std::mutex m_lock;
    std::map<tpk::fs::PathKey, std::unique_ptr<Entry>> m_entries;
};

}  // namespace audio
