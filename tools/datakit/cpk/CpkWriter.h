#pragma once
// Writer of CPK packed archives for tests, fuzz seeds and sample data: the
// header area, a TOC by path (sorted or in the given order), an ITOC in id
// form or in the DataL/DataH list form, a GTOC of groups and attributes, and
// the content area with files in ascending id order, optionally compressed.
// Single-threaded; returns the archive as bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

struct CpkFileSpec {
    std::string directory;
    std::string name;
    uint32_t id = 0;
    std::vector<uint8_t> data;
    bool compress = false;  // stored compressed when that makes it smaller
    std::string user;
    // Non-empty: stored exactly so (e.g. a hand-made compressed entry) with
    // `data.size()` as the extract size.
    std::vector<uint8_t> stored;
    // Non-zero: the sizes the file table claims, whatever is stored (damaged
    // or lying tables).
    uint32_t claimedStoredSize = 0;
    uint32_t claimedExtractSize = 0;
};

struct CpkAttributeSpec {
    std::string name;
    uint16_t align = 1;
};

// A leaf group, by its '/'-separated path (inner groups come from the paths),
// with its file lists: an attribute row and indexes into the file specs.
struct CpkGroupSpec {
    struct List {
        uint16_t attribute = 0;
        std::vector<int> files;
    };
    std::string path;
    std::vector<List> lists;
};

enum class CpkItocForm { None, Id, List };

struct CpkWriteOptions {
    bool toc = true;
    CpkItocForm itoc = CpkItocForm::None;
    bool sorted = true;
    uint16_t align = 2048;
    bool tableCrcs = true;        // store the TOC/ITOC/GTOC checksums
    bool crcsInTable = false;     // ...in a nested "CrcTable" instead of columns
    bool fileCrcs = true;         // a checksum column in the TOC and ITOC lists
    bool plainExtractZero = false;  // write extract size 0 for uncompressed files
    std::vector<CpkAttributeSpec> attributes;
    std::vector<CpkGroupSpec> groups;  // non-empty: write a GTOC
    // Where the TOC starts (16-byte aligned, at least 2048). The TOC's file
    // offsets count from byte 2048 wherever the TOC lies.
    uint64_t tocOffset = 2048;
};

std::vector<uint8_t> WriteCpk(const std::vector<CpkFileSpec>& files, const CpkWriteOptions& options);

}  // namespace datakit
