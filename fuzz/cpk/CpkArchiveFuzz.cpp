// Mounts arbitrary bytes as a CPK archive and runs every lookup on it; then
// binds the same bytes as an archive file through the file kit and reads its
// first entries with the program's whole-file reader, under the real limits,
// so that a table lying about sizes shows up as an allocation far beyond the
// input (past the fuzzer's memory limit) rather than being skipped.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/CpkAnalyzer.h"
#include "formats/CpkGtoc.h"
#include "base/fs/CriFsIoImplemnt.h"
#include "base/fs/FileReader.h"
#include "base/fs/FileSystem.h"
#include "base/text/TextConvert.h"

namespace {

constexpr uint32_t kReadRows = 8;

std::filesystem::path& Folder() {
    static std::filesystem::path s_folder;
    return s_folder;
}

void TearDown() {
    tpk::fs::FileSystem::DestroyInstance();
    tpk::fs::IoBase::SetImplementFactory(nullptr);
    tpk::fs::SetFileReaderFactory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// The file system as the program sets it up: the kit file layer and the
// archive reader as factories.
bool SetUp() {
    Folder() = std::filesystem::temp_directory_path() / ("vexara_fuzz_cpk_" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(Folder(), error);
    if (error) return false;
    tpk::fs::FileSystem* fileSystem = tpk::fs::FileSystem::CreateInstance();
    if (!fileSystem) return false;
    fileSystem->Initialize();
    tpk::fs::IoBase::SetImplementFactory(&tpk::fs::CriFsIoImplemnt::Create);
    tpk::fs::SetFileReaderFactory(&tpk::fs::CreateCpkContentFileReader);
    std::atexit(&TearDown);
    return fileSystem->IsInitialized();
}

void LookUpEverything(const audio::CpkAnalyzer& cpk) {
    const uint32_t rows = cpk.Header().tocSize ? cpk.TocRowCount() : 0;
    for (uint32_t r = 0; r < rows && r < 64; ++r) {
        audio::CpkFileInfo info, found;
        if (!cpk.FileByIndex(r, &info)) continue;
        std::string path = info.directory ? std::string(info.directory) + "/" : "";
        path += info.name ? info.name : "";
        cpk.FindByPath(path.c_str(), &found);
        cpk.FindById(info.id, &found);
    }
    for (uint32_t id = 0; id < 32; ++id) {
        audio::CpkFileInfo info;
        cpk.FindById(id, &info);
    }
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
}

// The first rows, read whole the way the program reads files: their sizes
// come from the table, checked by the kit against the archive file.
void ReadThroughTheFileSystem(const audio::CpkAnalyzer& cpk, const uint8_t* data, size_t size) {
    const std::string archive = (Folder() / "fuzz.cpk").string();
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return;
    }
    tpk::fs::FileSystem* fileSystem = tpk::fs::FileSystem::GetInstance();
    if (!fileSystem->Bind(archive.c_str(), tpk::fs::kBindArchive, 0)) return;
    const uint32_t rows = cpk.Header().tocSize ? cpk.TocRowCount() : 0;
    for (uint32_t r = 0; r < rows && r < kReadRows; ++r) {
        audio::CpkFileInfo info;
        if (!cpk.FileByIndex(r, &info)) continue;
        std::string path = "/";
        if (info.directory && *info.directory) path += std::string(info.directory) + "/";
        path += info.name ? info.name : "";
        const std::u16string wide = u"/cri_bind" + tpk::ut::ch::ShiftJisToUtf16(path);
        std::unique_ptr<tpk::fs::ByteFileReader> reader(tpk::fs::CreateFileReader());
        tpk::ut::Buffer<uint8_t> target;
        if (reader && reader->Start(&target, wide)) reader->Poll(0);
    }
    fileSystem->Unbind(archive.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return SetUp() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio::MemoryRange range{data, size};
    audio::CpkAnalyzer cpk;
    audio::CpkOptions options;
    options.checkTables = size % 2 == 0;
    if (!cpk.MountNow(audio::MemorySource(&range), "fuzz.cpk", 0, options)) return 0;
    LookUpEverything(cpk);
    uint64_t memory[64];
    const size_t need = cpk.IdAccessTableSize(2);
    if (need <= sizeof(memory)) cpk.BuildIdAccessTable(memory, sizeof(memory), 2);
    ReadThroughTheFileSystem(cpk, data, size);
    return 0;
}
