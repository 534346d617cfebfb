#pragma once
// Group view of a mounted archive: a tree of named file groups (Gdata), their
// per-attribute file lists (Fdata) and the attributes with the alignment
// their files need when a whole group is loaded into one buffer (AttrData).
// Owned by its CpkAnalyzer; read-only after the mount, any thread. Positions
// and sizes are bytes. Malformed links (rows out of range, loops, trees deeper
// than the listing stack) end a walk with a trace line instead of following
// them.
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/UtfTable.h"

namespace audio {

class CpkAnalyzer;
struct CpkFileInfo;

// One file of a group listing. Bit 31 of tocRow marks a file that lies in the
// archive right where the previous one ends, by the same distance as at the
// destination, so both can be read in one go.
struct CpkGroupFileEntry {
    const char* directory = nullptr;
    const char* name = nullptr;
    uint32_t extractSize = 0;
    uint32_t tocRow = 0;
    uint32_t id = 0;
    uint64_t destination = 0;
    uint32_t alignment = 1;
};

constexpr uint32_t kCpkReadTogether = 0x80000000u;
constexpr int kCpkGroupDepth = 16;

// Progress of a listing that may stop after a number of files and continue
// with the next call. Owned by the caller; zero-initialised to start.
struct CpkGroupListState {
    uint64_t position = 0;       // running destination position
    uint64_t basePosition = 0;
    int32_t root = -1;           // requested group row
    int32_t group = -1;          // current leaf group
    int32_t stack[kCpkGroupDepth] = {};
    int depth = 0;
    int32_t listRow = -1;
    bool listPending = false;
    int32_t fileRow = 0;         // next file row of the current list, 0: none
    int32_t attrFilter = -1;
    uint32_t attrAlign = 0;
    uint32_t largestAlign = 1;
    int32_t count = 0;
    bool havePrevious = false;
    bool previousPlain = false;
    uint64_t previousArchive = 0, previousDestination = 0;
    uint32_t steps = 0;
    bool started = false;
    bool inProgress = false;
    bool broken = false;         // the walk met looping or too deep links
};

class CpkGtoc {
public:
    // Opens the nested tables of the GTOC's row 0; null when Gdata, Fdata or
    // AttrData is missing or broken.
    static std::unique_ptr<CpkGtoc> Open(const UtfTable& gtoc, const CpkAnalyzer* archive);

    // Row of the group named by a '/'-separated path (null or empty: the
    // root, row 0), or -1.
    int FindGroup(const char* path) const;
    // Attribute row and alignment (0 read as 1); a null name gives -1 and -1
    // (no filter). False when no attribute has that name.
    bool FindAttribute(const char* name, int* row, int* alignment) const;
    // Stored and extract size and position of a file of the group, found by
    // path or by id.
    bool FindInGroup(const char* group, const char* attribute, const char* path, CpkFileInfo* info) const;
    bool FindInGroup(const char* group, const char* attribute, uint32_t id, CpkFileInfo* info) const;
    // Appends the group's files to `out`. Returns the number of files of the
    // whole listing when it ends, -1 when `maxFiles` (> 0) were listed and
    // more remain, -1 with nothing listed for an unknown group or attribute.
    int ListGroupFiles(int group, const char* attribute, uint64_t destinationBase, bool archivePositions,
                       int fixedAlignment, int maxFiles, CpkGroupListState* state,
                       std::vector<CpkGroupFileEntry>* out) const;

    uint32_t GroupCount() const { return m_groups->RowCount(); }
    uint32_t InfoCount() const { return m_info ? m_info->RowCount() : 0; }

private:
    CpkGtoc() = default;
    bool IsLeaf(int row) const { return m_groups->ReadS32(static_cast<uint32_t>(row), 2) >= 0; }
    bool ValidGroup(int row) const { return row >= 0 && static_cast<uint32_t>(row) < m_groups->RowCount(); }
    bool NameMatches(int row, const char* component, size_t length) const;
    int Descend(CpkGroupListState* st, int row) const;
    int NextLeaf(CpkGroupListState* st) const;
    int NextFile(CpkGroupListState* st) const;
    bool Step(CpkGroupListState* st) const;
    template <typename Match>
    bool FindMatching(const char* group, const char* attribute, Match match, CpkFileInfo* info) const;

    const CpkAnalyzer* m_archive = nullptr;
    std::unique_ptr<UtfTable> m_groups, m_files, m_attributes, m_info;
};

}  // namespace audio
