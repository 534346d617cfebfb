/*
 * Serves size queries and ranged reads by opening the path afresh for each call, so no handle or
 * file position carries over between calls. Failure to open is reported as -1, which leaves 0 free
 * to mean an empty file or a read that starts exactly at the end.
 */
#include "audio_media/sound/SoundFiles.h"

#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"

namespace audio {

namespace {

bool OpenForRead(tpk::fs::IoBase& file, const char* path) {
    return path && file.Open(tpk::ut::ch::ShiftJisToUtf16(path), tpk::fs::kIoModeRead);
}

}  // namespace

GameSoundFiles& GameSoundFiles::Instance() {
    static GameSoundFiles files;
    return files;
}

int64_t GameSoundFiles::FileSize(const char* path) {
    tpk::fs::IoBase file;
    if (!OpenForRead(file, path)) return -1;
    const int64_t size = file.GetSize();
    file.Close();
    return size;
}

int64_t GameSoundFiles::ReadFile(const char* path, uint64_t offset, void* buffer, size_t size) {
    tpk::fs::IoBase file;
    if (!OpenForRead(file, path)) return -1;
    const int64_t fileSize = file.GetSize();
    // The upper bound keeps the cast for Seek's signed 32-bit argument from turning negative.
    if (fileSize < 0 || offset > static_cast<uint64_t>(fileSize) || offset > 0x7FFFFFFF) {
        file.Close();
        return -1;
    }
    // Cannot wrap after the check above: 100 bytes, offset 90, size 64 gives 10.
    uint64_t n = static_cast<uint64_t>(fileSize) - offset;
    if (n > size) n = size;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    bool ok = file.Seek(static_cast<int32_t>(offset), tpk::fs::kIoSeekBegin);
    ok = ok && (n == 0 || file.Read(buffer, static_cast<uint32_t>(n)) == tpk::fs::kIoStatusDone);
    file.Close();
    if (!ok) {
        tpk::DebugPrint("GameSoundFiles::ReadFile: cannot read %s at %llu\n", path,
                        static_cast<unsigned long long>(offset));
        return -1;
    }
    return static_cast<int64_t>(n);
}

}  // namespace audio
