// Reads arbitrary bytes as a save file and puts them through the load's
// checks, as the load job does: the bytes are the file on disk (the cipher's
// keystream lies over them, so a mutated byte is a mutated plain byte). The
// seeds are files the writer made. Built from the storage's sources alone.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "flow/save/SaveDataStorage.h"
#include "fuzz/SeedFiles.h"

namespace {

const std::string kFolder = "saveslot00";
constexpr uint64_t kSizes[] = {12, 80, 1000, 3452, 5904, 16480};

std::string Setup() {
    static std::string folder;
    if (!folder.empty()) return folder;
    char root[] = "/tmp/vexara-savefuzz-XXXXXX";
    if (!mkdtemp(root)) std::abort();
    setenv("VEXARA_USER_ROOT", root, 1);
    if (MakeSaveDirectory(kFolder) < 0) std::abort();
    folder = GetUserSaveFolder() + kFolder + "/";
    // The first corpus: one file of each block size as the save job writes it.
    for (uint64_t size : kSizes) {
        std::vector<uint8_t> payload(size);
        for (uint64_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 13);
        SaveDataHeader header{SaveDataHeader::kMagic, SaveDataHeader::kVersion, static_cast<int32_t>(size),
                              SaveDataCrc32(payload.data(), static_cast<int32_t>(size)), 0};
        SaveFileRef file{"SEED.DAT", &kFolder, {}};
        if (WriteSaveFile(file, {{&header, sizeof header}, {payload.data(), size}}) != kSaveOk) std::abort();
        std::ifstream in(folder + "SEED.DAT", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzzseeds::WriteSeed("save_" + std::to_string(size), bytes);
    }
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = Setup();
    {
        std::ofstream out(folder + "FUZZ.DAT", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SaveFileRef file{"FUZZ.DAT", &kFolder, {}};
    const uint8_t* image = nullptr;
    uint64_t read = 0;
    SaveFileTime time = 0;
    int32_t code = ReadSaveFile(file, &image, &read, &time);
    // Mostly the size the file claims, so the header checks are reached.
    const uint64_t expected = size % 7 == 0 || size < 24 ? kSizes[size % 6] : size - 24;
    if (code == kSaveOk) code = CheckSaveImage(image, read, expected, 1, kFolder, file.fileName);
    if (code == kSaveOk) {
        uint64_t sum = 0;
        for (uint64_t i = 0; i < expected; ++i) sum += image[24 + i];  // the payload lies inside what was read
        volatile uint64_t keep = sum;
        (void)keep;
    }
    return 0;
}
