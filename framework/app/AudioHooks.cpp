/*
 * Keeps one process-wide atomic pointer to the caller's hook table, never a copy.
 */
#include "framework/app/AudioHooks.h"

#include <atomic>

namespace xgs {

namespace {
std::atomic<const AudioHooks*> g_hooks{nullptr};
}

void SetAudioHooks(const AudioHooks* hooks) { g_hooks.store(hooks); }
const AudioHooks* GetAudioHooks() { return g_hooks.load(); }

}  // namespace xgs
