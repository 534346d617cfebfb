// One stream-archive pass over arbitrary bytes, read from memory, and the
// random-access open of the same bytes, whose converted directory is then
// searched by every entry name through the name table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/SsaArchive.h"

namespace {

class TouchingReader : public tpk::fs::StreamArchiveReader {
public:
    uint64_t sum = 0;

protected:
    void OnEntry(const tpk::fs::SsaEntryRecord& e) override {
        for (uint64_t i = 0; i < e.size; ++i) sum += e.data[i];
        for (const char16_t* p = e.name; *p; ++p) sum += *p;
        if (e.groupName)
            for (const char16_t* p = e.groupName; *p; ++p) sum += *p;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TouchingReader reader;
    reader.SetFileFactory([=] { return tpk::fs::CreateMemorySsaFile(data, size); });
    reader.Read(u"fuzz.rab");
    tpk::fs::RandomAccessArchive archive;
    archive.SetFileFactory([=] { return tpk::fs::CreateMemorySsaFile(data, size); });
    if (!archive.Opne(u"fuzz.rab")) return 0;
    const auto& stored = archive.GetHeaderBlock();
    std::vector<uint8_t> block(stored.Data(), stored.Data() + stored.Count());
    if (!tpk::fs::ssa::SwapEndian(block.data(), block.size())) return 0;
    tpk::fs::SsaHeader header;
    std::memcpy(&header, block.data(), sizeof(header));
    for (uint32_t i = 0; i < header.entryCount; ++i)
        tpk::SsaFindIndex(block.data(), tpk::fs::ssa::EntryName(block.data(), header, i));
    return 0;
}
