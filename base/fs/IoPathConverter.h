#pragma once
// Turns the virtual paths callers use ("app:/...", "APP:/SOUND/ADX/...",
// "ADDON:...") into the paths the file implementation opens. Replacements run
// first (every occurrence, in insertion order), then every mount in insertion
// order: a mount whose prefix starts the current text (case-sensitive) swaps
// that prefix for its replacement, and later mounts see the result.
// Process-wide singleton created by the entry point before any file is opened.
// Any thread: the add-on search mounts on a job-queue worker while the main
// and loader threads convert, so the lists are guarded by a reader-writer
// lock (Convert reads, the rest write).
#include <list>
#include <shared_mutex>

#include "base/handles/Singleton.h"
#include "base/text/StringUtil.h"

namespace tpk::fs {

class IoPathConverter : public ut::Singleton<IoPathConverter> {
public:
    // A stored {text or prefix, replacement} pair; its address identifies it
    // for Remove.
    struct Pair {
        WideString text;
        WideString replacement;
    };

    IoPathConverter() = default;

    const Pair& AddReplacement(WideStringView text, WideStringView replacement);
    const Pair& AddMount(WideStringView prefix, WideStringView replacement);
    // Unlinks the pair from the mounts or the replacements; does nothing for a
    // pair in neither list.
    void Remove(const Pair& pair);
    WideString Convert(WideStringView path) const;

    // The program's start-up mappings: "\" to "/", the loose sound folder
    // mounts, and "app:/" / "APP:/" onto the archive binder's "/cri_bind/".
    void AddStartupMappings();

private:
    static bool Unlink(std::list<Pair>& list, const Pair& pair);

    mutable std::shared_mutex m_lock;
    std::list<Pair> m_mounts;
    std::list<Pair> m_replacements;
};

}  // namespace tpk::fs
