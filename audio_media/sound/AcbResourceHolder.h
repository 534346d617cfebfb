#pragma once
// The resource manager's holder of ".acb" files: a cue sheet named in a
// resource group is a sound bank of the bank registry (no exclusion, the
// effects' player), loaded once and shared with every other owner of the
// same path while any resource of it is recorded. Acquire runs on the loader
// thread, Release wherever a resource dies; the registry serialises them.
// Installed at start-up once the audio system is up, removed before it goes.
#include "base/resource/ResourceKinds.h"

namespace audio {

class SoundBankData;

class AcbResourceHolder final : public tpk::res::ResourceHolder {
public:
    void* Acquire(const tpk::fs::PathKey& path) override;
    void Release(void* reference) override;

    // The bank of a reference (diagnostics and tests).
    static SoundBankData* BankOf(void* reference) { return static_cast<SoundBankData*>(reference); }

    // Registers the process-wide holder for the sound-bank kind / removes it.
    static void Install();
    static void Uninstall();
};

}  // namespace audio
