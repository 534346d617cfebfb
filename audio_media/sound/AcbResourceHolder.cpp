/*
 * Passes the resource manager's requests for sound banks on to the bank registry. The untyped
 * reference handed out is the SoundBankData pointer itself, which is why Release can cast it back;
 * a failed load leaves a trace line and gives null.
 */
#include "audio_media/sound/AcbResourceHolder.h"

#include "audio_media/sound/SoundBank.h"
#include "base/text/DebugPrint.h"

namespace audio {

namespace {
AcbResourceHolder g_holder;
}

void* AcbResourceHolder::Acquire(const tpk::fs::PathKey& path) {
    SoundBankData* bank = SoundBankRegistry::Instance().Acquire(path, 0, 1);
    if (!bank) tpk::DebugPrint(u"SoundBank::Initialize( error. : %ls)\n", path.Text().c_str());
    return bank;
}

void AcbResourceHolder::Release(void* reference) {
    SoundBankRegistry::Instance().ReleaseReference(static_cast<SoundBankData*>(reference));
}

void AcbResourceHolder::Install() { tpk::res::SetResourceHolder(tpk::res::HeldKind::SoundBank, &g_holder); }

void AcbResourceHolder::Uninstall() { tpk::res::SetResourceHolder(tpk::res::HeldKind::SoundBank, nullptr); }

}  // namespace audio
