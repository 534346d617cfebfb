/*
 * Reads a cue sheet into memory and gives the sound library that same buffer, together with the
 * real path of the wave bank. Load first releases whatever was held, so one object can be loaded
 * repeatedly, and SoundLibraryPath does the path conversion for the other audio code too.
 */
#include "audio_media/sound/CueSheetFile.h"

#include <new>

#include "formats/BankLibrary.h"
#include "base/fs/IoBase.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"

namespace audio {

namespace {

constexpr int64_t kMaxCueSheetBytes = 0x7FFFFFFF;
constexpr int32_t kMaxCues = 65536;

}  // namespace

std::string SoundLibraryPath(tpk::WideStringView path) {
    const tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::GetInstance();
    return tpk::ut::ch::Utf16ToShiftJis(converter ? converter->Convert(path) : tpk::WideString(path));
}

bool CueSheetFile::Load(tpk::WideStringView path, tpk::WideStringView waveBankPath) {
    Release();
    tpk::fs::IoBase file;
    if (!file.Open(path, tpk::fs::kIoModeRead)) {
        tpk::DebugPrint(u"CueSheetFile::Load: cannot open %ls\n", tpk::WideString(path).c_str());
        return false;
    }
    const int64_t size = file.GetSize();
    if (size <= 0 || size > kMaxCueSheetBytes) {
        file.Close();
        tpk::DebugPrint(u"CueSheetFile::Load: %ls has no usable size\n", tpk::WideString(path).c_str());
        return false;
    }
    // Rounds up to whole words: 10 bytes become (10 + 3) & ~3 = 12. The array is zero-initialized,
    // so the padding bytes read as 0.
    const size_t rounded = (static_cast<size_t>(size) + 3) & ~size_t{3};
    m_words.reset(new (std::nothrow) uint32_t[rounded / 4]());
    const bool read = m_words && file.Read(m_words.get(), static_cast<uint32_t>(size)) == tpk::fs::kIoStatusDone;
    file.Close();
    if (!read) {
        tpk::DebugPrint(u"CueSheetFile::Load: cannot read %ls\n", tpk::WideString(path).c_str());
        m_words.reset();
        return false;
    }
    m_size = rounded;
    const std::string waveBank = tpk::fs::FileExists(waveBankPath) ? SoundLibraryPath(waveBankPath) : std::string();
    m_bank = BankLibrary::Instance().LoadCueSheet(reinterpret_cast<uint8_t*>(m_words.get()),
                                                  static_cast<int64_t>(m_size), waveBank.c_str());
    if (!m_bank || static_cast<int32_t>(BankLibrary::Instance().CueCount(m_bank)) > kMaxCues) {
        tpk::DebugPrint(u"CueSheetFile::Load: the sound library refused %ls\n", tpk::WideString(path).c_str());
        Release();
        return false;
    }
    return true;
}

void CueSheetFile::Release() {
    // The library lets go of the sheet before the words are freed, because it was given that
    // memory to load from.
    if (m_bank) BankLibrary::Instance().ReleaseCueSheet(m_bank);
    m_bank = nullptr;
    m_words.reset();
    m_size = 0;
}

}  // namespace audio
