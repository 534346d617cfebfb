/*
 * Resolves group paths in a tree of linked table rows and lists the files hanging from its leaves,
 * giving listed files a destination as it goes. In a group row, column 1 links to the next sibling
 * and a negative column 2 to the first child; a leaf's column 2 is a row of the file table
 * instead. A listing runs in layers: ListGroupFiles pulls file rows from NextFile, which takes
 * leaves from NextLeaf, which goes down through Descend. Their progress sits in the caller's
 * CpkGroupListState, so a listing can pause and resume. File details come from the archive, which
 * must outlive this view.
 */
#include "formats/CpkGtoc.h"

#include <cstring>

#include "formats/CpkAnalyzer.h"
#include "formats/CpkChecksum.h"
#include "formats/FormatTrace.h"

namespace audio {

namespace {

std::unique_ptr<UtfTable> OpenNested(const UtfTable& gtoc, const char* column) {
    const UtfValue v = gtoc.ReadValue(0, column);
    if (!v.blob || v.size <= 0) return nullptr;
    return UtfTable::Open(v.blob, static_cast<size_t>(v.size));
}


}  // namespace

std::unique_ptr<CpkGtoc> CpkGtoc::Open(const UtfTable& gtoc, const CpkAnalyzer* archive) {
    std::unique_ptr<CpkGtoc> g(new CpkGtoc());
    g->m_archive = archive;
    g->m_groups = OpenNested(gtoc, "Gdata");
    g->m_files = OpenNested(gtoc, "Fdata");
    g->m_attributes = OpenNested(gtoc, "AttrData");
    if (!g->m_groups || !g->m_files || !g->m_attributes || g->m_groups->RowCount() == 0) {
        FormatTrace("CpkGtoc::Open: the group tables (Gdata, Fdata, AttrData) are missing or broken");
        return nullptr;
    }
    // GinfData is optional: an absent or empty column leaves m_info null, but one that is present
    // and does not open fails the whole view.
    const UtfValue info = gtoc.ReadValue(0, "GinfData");
    if (info.blob && info.size > 0) {
        g->m_info = UtfTable::Open(info.blob, static_cast<size_t>(info.size));
        if (!g->m_info) return nullptr;
    }
    return g;
}

// The component points into a longer path and has no terminator of its own, hence the explicit
// length; without the length test "ab" would match "abc".
bool CpkGtoc::NameMatches(int row, const char* component, size_t length) const {
    const char* name = m_groups->ReadString(static_cast<uint32_t>(row), 0);
    if (!name || std::strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (CpkFoldChar(name[i]) != CpkFoldChar(component[i])) return false;
    return true;
}

int CpkGtoc::FindGroup(const char* path) const {
    if (!path || !*path) return 0;
    const uint32_t rows = m_groups->RowCount();
    // Child links are stored negated: a column 2 of -5 makes row 5 the first child. Zero cannot be
    // a child link, because row 0 is where the search starts.
    int current = -m_groups->ReadS32(0, 2);
    if (current <= 0 || !ValidGroup(current)) return -1;
    const char* p = path;
    for (;;) {
        if (*p == '/') ++p;
        size_t length = 0;
        while (p[length] && p[length] != '/') ++length;
        if (length == 0) return -1;
        int row = current;
        // Bounds the sibling walk by the row count, so a chain that links back on itself ends as
        // not found.
        uint32_t guard = 0;
        while (row > 0 && !NameMatches(row, p, length)) {
            const int next = m_groups->ReadS32(static_cast<uint32_t>(row), 1);
            row = (next > 0 && ValidGroup(next) && ++guard < rows) ? next : 0;
        }
        if (row <= 0) return -1;
        if (IsLeaf(row)) return row;
        p += length;
        if (!*p) return row;
        current = -m_groups->ReadS32(static_cast<uint32_t>(row), 2);
        if (current <= 0 || !ValidGroup(current)) return -1;
    }
}

bool CpkGtoc::FindAttribute(const char* name, int* row, int* alignment) const {
    *row = -1;
    *alignment = -1;
    // No name means no filter: success with row -1. An unknown name returns false, so it is not
    // mistaken for "all attributes".
    if (!name) return true;
    const size_t length = std::strlen(name);
    for (uint32_t r = 0; r < m_attributes->RowCount(); ++r) {
        const char* a = m_attributes->ReadString(r, 0);
        if (!a || std::strlen(a) != length) continue;
        bool equal = true;
        for (size_t i = 0; i < length && equal; ++i) equal = CpkFoldChar(a[i]) == CpkFoldChar(name[i]);
        if (!equal) continue;
        const uint16_t align = m_attributes->Read16(r, 1);
        *row = static_cast<int>(r);
        *alignment = align ? align : 1;
        return true;
    }
    return false;
}

// Counts every move of a walk; a well-formed tree visits each group and
// file row a bounded number of times, so more moves mean the links loop.
bool CpkGtoc::Step(CpkGroupListState* st) const {
    // With 10 groups and 20 file rows the limit is 4 * 30 + 64 = 184 moves. The count is part of
    // the state and carries on when a paused listing resumes.
    const uint32_t limit = 4 * (m_groups->RowCount() + m_files->RowCount()) + 64;
    if (++st->steps <= limit) return true;
    st->broken = true;
    FormatTrace("CpkGtoc: the links of group %d loop; listing stopped", st->root);
    return false;
}

// Walks down first children from `row` to a leaf, pushing the inner groups.
int CpkGtoc::Descend(CpkGroupListState* st, int row) const {
    while (!IsLeaf(row)) {
        if (st->depth >= kCpkGroupDepth) {
            st->broken = true;
            FormatTrace("CpkGtoc: group %d nests deeper than %d levels; listing refused", st->root, kCpkGroupDepth);
            return -1;
        }
        st->stack[st->depth++] = row;
        const int child = -m_groups->ReadS32(static_cast<uint32_t>(row), 2);
        if (child <= 0 || !ValidGroup(child) || !Step(st)) return -1;
        row = child;
    }
    st->group = row;
    return row;
}

// Continues from the last leaf: its next sibling if there is one, else that of the nearest stacked
// parent. With root 0 holding 1 and 2, and 1 holding leaf 3, the order is 3, 2. Reaching the root
// again ends the walk before its own siblings are looked at.
int CpkGtoc::NextLeaf(CpkGroupListState* st) const {
    if (!st->started) {
        st->started = true;
        st->depth = 0;
        return Descend(st, st->root);
    }
    if (st->group == st->root || st->group < 0) return -1;
    int row = st->group;
    for (;;) {
        if (!Step(st)) return -1;
        const int next = m_groups->ReadS32(static_cast<uint32_t>(row), 1);
        if (next > 0 && ValidGroup(next)) return Descend(st, next);
        if (st->depth == 0) return -1;
        row = st->stack[--st->depth];
        if (row == st->root) return -1;
    }
}

int CpkGtoc::NextFile(CpkGroupListState* st) const {
    const uint32_t fileRows = m_files->RowCount();
    for (;;) {
        if (!Step(st)) return -1;
        // The link is followed before the row is returned, so the state already points past it.
        // Zero ends the chain.
        if (st->fileRow > 0) {
            const int row = st->fileRow;
            const int next = m_files->ReadS32(static_cast<uint32_t>(row), 1);
            st->fileRow = (next > 0 && static_cast<uint32_t>(next) < fileRows) ? next : 0;
            return row;
        }
        if (st->listRow >= 0 && st->listPending) {
            st->listPending = false;
            const uint32_t list = static_cast<uint32_t>(st->listRow);
            if (st->attrFilter == -1 || m_files->Read16(list, 0) == static_cast<uint32_t>(st->attrFilter)) {
                const int first = -m_files->ReadS32(list, 2);
                st->fileRow = (first > 0 && static_cast<uint32_t>(first) < fileRows) ? first : 0;
            }
            continue;
        }
        // For a list row, column 1 is only tested for being positive; the next list is the row
        // directly after it, not the row the value names.
        if (st->listRow >= 0 && m_files->ReadS32(static_cast<uint32_t>(st->listRow), 1) > 0 &&
            static_cast<uint32_t>(st->listRow) + 1 < fileRows) {
            ++st->listRow;
            st->listPending = true;
            continue;
        }
        const int leaf = NextLeaf(st);
        if (leaf < 0) return -1;
        const int list = m_groups->ReadS32(static_cast<uint32_t>(leaf), 2);
        // The unsigned cast rejects negative values along with those past the end; such a leaf is
        // skipped.
        if (static_cast<uint32_t>(list) >= fileRows) {
            st->listRow = -1;
            continue;
        }
        st->listRow = list;
        st->listPending = true;
    }
}

// Appends to `out` and returns the total count over all calls on this state. When maxFiles is
// reached with more to come it returns -1 and leaves inProgress set; calling again with the same
// state resumes, ignoring group, attribute and destinationBase. A -1 with inProgress clear is a
// failure.
int CpkGtoc::ListGroupFiles(int group, const char* attribute, uint64_t destinationBase, bool archivePositions,
                            int fixedAlignment, int maxFiles, CpkGroupListState* st,
                            std::vector<CpkGroupFileEntry>* out) const {
    if (!st->inProgress) {
        int attrRow, attrAlign;
        if (!ValidGroup(group) || !FindAttribute(attribute, &attrRow, &attrAlign)) return -1;
        *st = CpkGroupListState();
        st->position = st->basePosition = destinationBase;
        st->root = group;
        st->attrFilter = attrRow;
        st->attrAlign = attrAlign > 0 ? static_cast<uint32_t>(attrAlign) : 0;
        st->inProgress = true;
    }
    int listedNow = 0;
    for (;;) {
        if (maxFiles > 0 && listedNow == maxFiles) {
            // Looks ahead on a copy, so the file found is still there for the resumed call.
            CpkGroupListState peek = *st;
            if (NextFile(&peek) >= 0) return -1;
        }
        const int fileRow = NextFile(st);
        if (fileRow < 0) break;
        CpkFileInfo info;
        const uint32_t tocRow = static_cast<uint32_t>(m_files->ReadS32(static_cast<uint32_t>(fileRow), 2)) & 0x7FFFFFFF;
        // A file row naming a missing TOC row cannot be placed; FileByIndex
        // has traced it.
        if (!m_archive->FileByIndex(tocRow, &info)) continue;
        uint32_t align;
        // A fixed alignment wins, then that of the filtered attribute, then that of the file's own
        // attribute row.
        if (fixedAlignment > 0) align = static_cast<uint32_t>(fixedAlignment);
        else if (st->attrFilter != -1) align = st->attrAlign;
        else align = m_attributes->Read16(m_files->Read16(static_cast<uint32_t>(fileRow), 0), 1);
        if (align == 0) align = 1;
        CpkGroupFileEntry e;
        e.directory = info.directory;
        e.name = info.name;
        e.extractSize = info.extractSize;
        e.tocRow = tocRow;
        e.id = info.id;
        e.alignment = align;
        // Files are packed by extract size: with position 100 and alignment 32 the file goes to
        // 128, and 50 bytes move the position to 178. This layout is tracked even when archive
        // positions are reported.
        const uint64_t destination = CpkAlignUp(st->position, align);
        e.destination = archivePositions ? info.position : destination;
        const bool plain = !info.IsCompressed();
        // Marks a file that lies as far from its predecessor in the archive as in the destination,
        // both uncompressed, so one read can cover the two. Archive positions 4096 and 6144 with
        // destinations 0 and 2048 qualify. The order test keeps the unsigned subtraction from
        // wrapping.
        if (st->havePrevious && plain && st->previousPlain && info.position >= st->previousArchive &&
            info.position - st->previousArchive == destination - st->previousDestination)
            e.tocRow |= kCpkReadTogether;
        st->havePrevious = true;
        st->previousPlain = plain;
        st->previousArchive = info.position;
        st->previousDestination = destination;
        st->position = destination + info.extractSize;
        if (align > st->largestAlign) st->largestAlign = align;
        out->push_back(e);
        ++st->count;
        ++listedNow;
    }
    st->inProgress = false;
    if (st->broken) return -1;
    // Added once, when the listing completes; a paused one returns before this.
    st->position += st->largestAlign;
    return st->count;
}

// Lists the whole group before matching, so looping links fail the lookup even if the wanted file
// came earlier. The first match in listing order wins.
template <typename Match>
bool CpkGtoc::FindMatching(const char* group, const char* attribute, Match match, CpkFileInfo* info) const {
    const int row = FindGroup(group);
    if (row < 0) return false;
    CpkGroupListState st;
    std::vector<CpkGroupFileEntry> files;
    if (ListGroupFiles(row, attribute, 0, true, 0, 0, &st, &files) < 0) return false;
    // tocRow may carry kCpkReadTogether, so it is masked before it serves as a row again.
    for (const CpkGroupFileEntry& e : files)
        if (match(e)) return m_archive->FileByIndex(e.tocRow & 0x3FFFFFFF, info);
    return false;
}

bool CpkGtoc::FindInGroup(const char* group, const char* attribute, const char* path, CpkFileInfo* info) const {
    return FindMatching(
        group, attribute, [&](const CpkGroupFileEntry& e) { return CpkComparePath(path, e.directory, e.name) == 0; },
        info);
}

bool CpkGtoc::FindInGroup(const char* group, const char* attribute, uint32_t id, CpkFileInfo* info) const {
    return FindMatching(group, attribute, [&](const CpkGroupFileEntry& e) { return e.id == id; }, info);
}

}  // namespace audio
