#pragma once
// A cue sheet read whole through the game's file system and handed to the
// sound library: the file in 4-byte aligned memory (its size rounded up to
// 4), with the real path of its wave bank for streamed waves when that file
// exists (the empty path when it does not). The memory lives exactly as long
// as the library holds the sheet. Loaded and released by one owner at a
// time, on any thread.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/text/StringUtil.h"

namespace audio {

class CueSheetBank;

class CueSheetFile {
public:
    CueSheetFile() = default;
    ~CueSheetFile() { Release(); }
    CueSheetFile(const CueSheetFile&) = delete;
    CueSheetFile& operator=(const CueSheetFile&) = delete;

    // Both paths are virtual. False (with a trace line, nothing held) when
    // the file cannot be read, the library refuses it, or it holds more than
    // 65,536 cues.
    bool Load(tpk::WideStringView path, tpk::WideStringView waveBankPath);
    void Release();
    CueSheetBank* Bank() const { return m_bank; }

private:
    std::unique_ptr<uint32_t[]> m_words;
    size_t m_size = 0;
    CueSheetBank* m_bank = nullptr;
};

// The real path of a virtual one in code page 932, as the sound library
// takes it (the path as it is when no converter exists).
std::string SoundLibraryPath(tpk::WideStringView path);

}  // namespace audio
