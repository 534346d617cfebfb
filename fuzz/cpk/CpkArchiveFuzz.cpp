// Mounts arbitrary bytes as a CPK archive and runs every lookup on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio_media/formats/CpkAnalyzer.h"
#include "audio_media/formats/CpkGtoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio::MemoryRange range{data, size};
    audio::CpkAnalyzer cpk;
    audio::CpkOptions options;
    options.checkTables = size % 2 == 0;
    if (!cpk.MountNow(audio::MemorySource(&range), "fuzz.cpk", 0, options)) return 0;
    const uint32_t rows = cpk.Header().tocSize ? cpk.TocRowCount() : 0;
    for (uint32_t r = 0; r < rows && r < 64; ++r) {
        audio::CpkFileInfo info, found;
        if (!cpk.FileByIndex(r, &info)) continue;
        std::string path = info.directory ? std::string(info.directory) + "/" : "";
        path += info.name ? info.name : "";
        cpk.FindByPath(path.c_str(), &found);
        cpk.FindById(info.id, &found);
        if (info.storedSize <= 1 << 20 && info.extractSize <= 1 << 20) {
            std::vector<uint8_t> out;
            cpk.ReadEntry(info, &out);
        }
    }
    for (uint32_t id = 0; id < 32; ++id) {
        audio::CpkFileInfo info;
        cpk.FindById(id, &info);
    }
    uint64_t memory[64];
    const size_t need = cpk.IdAccessTableSize(2);
    if (need <= sizeof(memory)) cpk.BuildIdAccessTable(memory, sizeof(memory), 2);
    if (const audio::CpkGtoc* g = cpk.Groups()) {
        for (int row = 0; row < 16 && static_cast<uint32_t>(row) < g->GroupCount(); ++row) {
            audio::CpkGroupListState st;
            std::vector<audio::CpkGroupFileEntry> out;
            int guard = 0;
            while (g->ListGroupFiles(row, nullptr, 0, false, 0, 3, &st, &out) == -1 && st.inProgress && ++guard < 64) {
            }
        }
        audio::CpkFileInfo info;
        g->FindInGroup("a/b", nullptr, 1u, &info);
        g->FindGroup("x/y/");
    }
    return 0;
}
