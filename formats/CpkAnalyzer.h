#pragma once
// Reader of CPK packed archives: a 2048-byte header area, up to three file
// tables (TOC by path, ITOC by id, GTOC groups) as "@UTF" tables behind
// 16-byte chunk headers, and the content area. Mount reads and checks the
// tables step by step through a CpkSource; every offset and size taken from
// the archive is checked against the bytes actually read. Lookups answer once
// the mount is done. One thread mounts (Mount/Step/Unmount); after done the
// tables are read-only and lookups may come from any thread. ReadEntry calls
// the source, so concurrent entry reads need a source that allows that.
// Positions and sizes are bytes; positions are absolute in the source.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/CpkSource.h"
#include "formats/UtfTable.h"

namespace audio {

class CpkGtoc;

// Fields of the header table, with the defaults filled in for missing columns.
struct CpkHeader {
    uint64_t updateDateTime = 0;
    uint32_t contentOffset = 0;
    uint64_t contentSize = 0;
    uint64_t tocOffset = 0, tocSize = 0;
    uint64_t etocOffset = 0, etocSize = 0;
    uint64_t itocOffset = 0, itocSize = 0;
    uint64_t gtocOffset = 0, gtocSize = 0;
    uint32_t updates = 0;
    uint16_t version = 0, revision = 0;
    uint16_t align = 1;  // 0 in the archive is read as 1
    uint16_t sorted = 0;
    uint16_t eid = 0;
    std::string comment, tvers;
    int32_t cpkMode = -1;
    uint16_t enableFileName = 0;
    uint32_t tocCrc = 0, itocCrc = 0, gtocCrc = 0;
    uint32_t codec = 0, dpkItoc = 0, files = 0;
    uint16_t enableTocCrc = 0, enableFileCrc = 0;
    uint32_t crcMode = 0;
};

// Result of a lookup. Strings point into the mounted tables (null: none).
struct CpkFileInfo {
    const char* directory = nullptr;
    const char* name = nullptr;
    uint32_t storedSize = 0;
    uint32_t extractSize = 0;
    uint64_t position = 0;
    uint32_t id = 0;
    const char* user = nullptr;
    uint32_t tocRow = 0xFFFFFFFF;  // none for files found through the id list
    uint32_t crc = 0;
    bool IsCompressed() const { return extractSize != storedSize; }
};

enum class CpkMountState {
    Idle, ReadHeader, Analyze, VerifyToc, VerifyItoc, VerifyGtoc, LoadToc, LoadItoc, LoadGtoc, Done, Failed,
};

struct CpkOptions {
    bool checkTables = true;        // verify table checksums while mounting
    bool failOnTableCrc = false;    // a table checksum mismatch fails the mount instead of warning
    bool checkFileCrc = true;       // ReadEntry checks file checksums
};

class CpkAnalyzer {
public:
    CpkAnalyzer();
    ~CpkAnalyzer();
    CpkAnalyzer(const CpkAnalyzer&) = delete;
    CpkAnalyzer& operator=(const CpkAnalyzer&) = delete;

    // Starts a mount of the archive at `base` in `source`; `name` labels the
    // trace lines. False when a mount is still pending.
    bool Mount(const CpkSource& source, const char* name, uint64_t base, const CpkOptions& options = {});
    // Advances the mount one state; true while more work is pending.
    bool Step();
    // Mount and step to the end; true when the archive is done.
    bool MountNow(const CpkSource& source, const char* name, uint64_t base, const CpkOptions& options = {});
    void Unmount();

    CpkMountState State() const { return m_state; }
    // 0 verified or not attempted, 1 could not be verified, 2 failed.
    int Verification() const { return m_verification; }
    const CpkHeader& Header() const { return m_header; }
    uint64_t BasePosition() const { return m_base; }
    const std::string& Name() const { return m_name; }

    uint32_t TocRowCount() const;
    bool FindByPath(const char* path, CpkFileInfo* info) const;
    bool FindById(uint32_t id, CpkFileInfo* info) const;
    bool FileByIndex(uint32_t row, CpkFileInfo* info) const;
    // The group view, or null when the archive has no GTOC or is not mounted.
    const CpkGtoc* Groups() const;

    // Id access table for list-form archives: caches running sums of aligned
    // sizes every `interval` rows so an id lookup sums fewer rows. Size is in
    // bytes for a caller-given memory block (32 bytes of it for alignment).
    size_t IdAccessTableSize(int interval) const;
    bool BuildIdAccessTable(void* memory, size_t size, int interval);
    // Interval that fits `size` bytes for this archive's file count.
    int IdAccessIntervalFor(size_t size) const;

    // Reads one entry whole into `dst` (capacity bytes), checks its file
    // checksum and expands a compressed entry in place. `loaded` receives the
    // resulting size. False with a trace line on any failure.
    bool ReadEntry(const CpkFileInfo& info, uint8_t* dst, size_t capacity, size_t* loaded) const;
    // Convenience: reads the entry into a vector sized to its extract size.
    bool ReadEntry(const CpkFileInfo& info, std::vector<uint8_t>* out) const;
    // The most a compressed entry of `storedSize` bytes can expand to (each
    // stored byte to at most 256 bytes, plus the raw prefix). An extract size
    // above it is a damaged or lying table, to be refused before any buffer
    // is sized from it.
    static uint64_t MaxExtractSize(uint64_t storedSize) { return storedSize * 256 + 256; }

private:
    struct Chunk {
        std::vector<uint8_t> bytes;  // chunk header and table
        std::unique_ptr<UtfTable> table;
    };
    struct IdList {
        std::unique_ptr<UtfTable> table;  // null: empty
        const uint64_t* sums = nullptr;   // id access entries, null: none
        uint32_t sumCount = 0;
    };

    bool ReadRange(uint64_t position, uint64_t size, std::vector<uint8_t>* out) const;
    bool StepReadHeader();
    bool StepAnalyze();
    void StepVerify(int index);
    bool StepLoad(int index);
    bool LoadChunk(int index);
    void Fail();
    bool Ready() const { return m_state == CpkMountState::Done; }
    uint64_t SumAligned(const IdList& list, uint32_t rows) const;
    bool FindInList(const IdList& list, uint16_t id, uint32_t* row, uint32_t* smaller) const;

    CpkSource m_source;
    std::string m_name;
    uint64_t m_base = 0;
    CpkOptions m_options;
    CpkMountState m_state = CpkMountState::Idle;
    int m_verification = 0;
    bool m_verifyStopped = false;
    CpkHeader m_header;
    std::vector<uint8_t> m_headerBytes;
    Chunk m_chunks[3];  // TOC, ITOC, GTOC
    IdList m_dataL, m_dataH;
    int m_idInterval = 0;
    std::unique_ptr<CpkGtoc> m_gtoc;
};

}  // namespace audio
