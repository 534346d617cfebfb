/*
 * Builds a CPK archive in memory from file specs. WriteCpk first fixes each file's stored bytes
 * and its place in the content area, then builds the index tables, and from their sizes works out
 * where each part lies. The header comes last, since it records those offsets, sizes and
 * checksums. Two orders run through the code: byId for content and ITOC rows, tocOrder for TOC
 * rows, with tocRowOf linking file indexes to TOC rows.
 */
#include "tools/datakit/cpk/CpkWriter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>

#include "formats/CpkChecksum.h"
#include "formats/UtfTable.h"
#include "tools/datakit/common/ByteWriter.h"
#include "tools/datakit/cpk/CrilaylaWriter.h"
#include "tools/datakit/cpk/UtfWriter.h"

namespace datakit {

using audio::kUtfBlob;
using audio::kUtfS32;
using audio::kUtfString;
using audio::kUtfU16;
using audio::kUtfU32;
using audio::kUtfU64;

namespace {


// Puts a 16-byte header before a table: four tag bytes, the flag, three zeros and a 64-bit
// little-endian length. The length excludes the header. The tag needs at least four characters,
// hence the trailing space in "TOC ".
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& table) {
    ByteWriter w(Endian::Little);
    w.Raw(tag, 4);
    w.U8(0xFF);  // plain, not scrambled
    w.Zeros(3);
    w.U64(table.size());
    w.Raw(table.data(), table.size());
    return w.Bytes();
}

// What is written for one file; it has the same index as its CpkFileSpec.
struct Stored {
    std::vector<uint8_t> bytes;
    uint32_t extract = 0;
    uint64_t offset = 0;  // from ContentOffset
    uint32_t crc = 0;
};

// One path component in the group tree. Parents own their children, while leaf only points into
// the options, which must outlive the tree.
struct GroupNode {
    std::string name;
    std::vector<std::unique_ptr<GroupNode>> children;
    const CpkGroupSpec* leaf = nullptr;
    int row = 0;
};

// Merges the group paths into a tree, numbers its nodes, then flattens it into linked rows. The
// sign of a link tells what it points to, so row numbers must be final before any row is written.
std::vector<uint8_t> BuildGtoc(const CpkWriteOptions& o, const std::vector<uint32_t>& tocRowOf) {
    GroupNode root;
    for (const CpkGroupSpec& g : o.groups) {
        GroupNode* node = &root;
        size_t start = 0;
        // The last part sets start to size + 1, which ends the loop. Empty parts are skipped, so
        // "a//b" names the same group as "a/b".
        while (start <= g.path.size()) {
            size_t end = g.path.find('/', start);
            if (end == std::string::npos) end = g.path.size();
            const std::string part = g.path.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            auto it = std::find_if(node->children.begin(), node->children.end(),
                                   [&](const auto& c) { return c->name == part; });
            if (it == node->children.end()) {
                node->children.push_back(std::make_unique<GroupNode>());
                node->children.back()->name = part;
                it = node->children.end() - 1;
            }
            node = it->get();
        }
        // When two specs share a path, the later one takes the node.
        node->leaf = &g;
    }
    // Rows in pre-order; list rows first in Fdata, file rows after them.
    std::vector<GroupNode*> order;
    std::vector<GroupNode*> parents;
    std::function<void(GroupNode*, GroupNode*)> visit = [&](GroupNode* n, GroupNode* parent) {
        // Parents are numbered before their children and the root gets row 0. For groups a/x, a/y
        // and b the rows are a 1, x 2, y 3, b 4.
        n->row = static_cast<int>(order.size());
        order.push_back(n);
        parents.push_back(parent);
        for (auto& c : n->children) visit(c.get(), n);
    };
    visit(&root, nullptr);
    // File rows follow all list rows in the same table, so their numbers can't be known until the
    // lists are counted. A leaf without lists counts as one, matching the empty list added for it
    // below.
    int listRows = 0;
    for (GroupNode* n : order)
        if (n != &root && n->children.empty()) listRows += n->leaf ? std::max<int>(1, int(n->leaf->lists.size())) : 1;

    UtfWriter gdata("CpkGtocGlink");
    gdata.AddColumn("Gname", kUtfString);
    gdata.AddColumn("Next", kUtfS32);
    gdata.AddColumn("Child", kUtfS32);
    UtfWriter fdata("CpkGtocFlink");
    fdata.AddColumn("Aindex", kUtfU16);
    fdata.AddColumn("Next", kUtfS32);
    fdata.AddColumn("Child", kUtfS32);
    fdata.AddColumn("SortFlink", kUtfS32);
    std::vector<std::vector<UtfCell>> listCells, fileCells;
    for (size_t i = 0; i < order.size(); ++i) {
        GroupNode* n = order[i];
        int32_t next = 0;
        if (GroupNode* p = parents[i]) {
            const auto& sib = p->children;
            const auto it = std::find_if(sib.begin(), sib.end(), [&](const auto& c) { return c.get() == n; });
            // The next sibling's row, or the negated parent row after the last sibling. With a 1,
            // x 2, y 3, b 4: x gets 3, y gets -1, a gets 4, and b gets 0 for the root.
            next = (it + 1 != sib.end()) ? (*(it + 1))->row : -p->row;
        }
        int32_t child;
        if (!n->children.empty()) {
            // Negative means a group row, zero or more means a row in Fdata. The two can't clash,
            // since a child group's row is at least 1.
            child = -n->children.front()->row;
        } else {
            child = static_cast<int32_t>(listCells.size());
            std::vector<CpkGroupSpec::List> lists = n->leaf ? n->leaf->lists : std::vector<CpkGroupSpec::List>{};
            if (lists.empty()) lists.push_back({});
            for (size_t l = 0; l < lists.size(); ++l) {
                // The row the first file is about to take; 0 stands for an empty list. With
                // listRows 2 and no files so far it is 2, stored as -2 in Child.
                const int32_t firstFile = lists[l].files.empty() ? 0 : listRows + int32_t(fileCells.size());
                // Next is only a flag here: 1 when another list of this leaf follows in the next
                // row, 0 on the last.
                listCells.push_back({UtfCell::Int(lists[l].attribute), UtfCell::Int(l + 1 < lists.size() ? 1 : 0),
                                     UtfCell::Int(static_cast<uint32_t>(-firstFile)), UtfCell::Int(0)});
                for (size_t f = 0; f < lists[l].files.size(); ++f) {
                    const int32_t row = listRows + int32_t(fileCells.size());
                    // Unlike list rows, file rows hold the real number of the following row, and 0
                    // ends the chain.
                    const int32_t nextFile = f + 1 < lists[l].files.size() ? row + 1 : 0;
                    // The link goes to the TOC row, not the spec index, so it stays right when the
                    // TOC is sorted. Each entry in files must be a valid index into the file
                    // specs.
                    fileCells.push_back({UtfCell::Int(lists[l].attribute), UtfCell::Int(static_cast<uint32_t>(nextFile)),
                                         UtfCell::Int(tocRowOf[static_cast<size_t>(lists[l].files[f])]), UtfCell::Int(0)});
                }
            }
        }
        gdata.AddRow({UtfCell::Str(n == &root ? "(none)" : n->name), UtfCell::Int(static_cast<uint32_t>(next)),
                      UtfCell::Int(static_cast<uint32_t>(child))});
    }
    // Lists must go in before files, because the row numbers above assume it.
    for (auto& c : listCells) fdata.AddRow(std::move(c));
    for (auto& c : fileCells) fdata.AddRow(std::move(c));
    UtfWriter attrs("CpkGtocAttr");
    attrs.AddColumn("Aname", kUtfString);
    attrs.AddColumn("Align", kUtfU16);
    for (const CpkAttributeSpec& a : o.attributes) attrs.AddRow({UtfCell::Str(a.name), UtfCell::Int(a.align)});
    UtfWriter ginf("CpkGtocInfo");
    ginf.AddColumn("Groups", kUtfU32);
    ginf.AddRow({UtfCell::Int(order.size())});

    UtfWriter gtoc("CpkGtocInfo");
    gtoc.AddColumn("Gdata", kUtfBlob);
    gtoc.AddColumn("Fdata", kUtfBlob);
    gtoc.AddColumn("AttrData", kUtfBlob);
    gtoc.AddColumn("GinfData", kUtfBlob);
    gtoc.AddRow({UtfCell::Blob(gdata.Build()), UtfCell::Blob(fdata.Build()), UtfCell::Blob(attrs.Build()),
                 UtfCell::Blob(ginf.Build())});
    return gtoc.Build();
}

// Builds one half of the list-form ITOC. Called once for each value of large, it puts every file
// in exactly one half, in id order.
std::vector<uint8_t> BuildIdList(const std::vector<CpkFileSpec>& files, const std::vector<Stored>& stored,
                                 const std::vector<size_t>& byId, bool large, bool crcs) {
    UtfWriter t(large ? "CpkItocH" : "CpkItocL");
    t.AddColumn("ID", kUtfU16);
    t.AddColumn("FileSize", large ? kUtfU32 : kUtfU16);
    t.AddColumn("ExtractSize", large ? kUtfU32 : kUtfU16);
    if (crcs) t.AddColumn("CRC", kUtfU32);
    for (size_t i : byId) {
        // Either size is enough to need 32-bit columns: 65535 still fits the low table, 65536
        // moves the file to the high one.
        const bool isLarge = stored[i].bytes.size() > 0xFFFF || stored[i].extract > 0xFFFF;
        if (isLarge != large) continue;
        t.AddRow({UtfCell::Int(files[i].id), UtfCell::Int(stored[i].bytes.size()), UtfCell::Int(stored[i].extract),
                  UtfCell::Int(stored[i].crc)});
    }
    return t.Build();
}

}  // namespace

std::vector<uint8_t> WriteCpk(const std::vector<CpkFileSpec>& files, const CpkWriteOptions& o) {
    // Zero would be no usable alignment, so it counts as 1.
    const uint16_t align = o.align ? o.align : 1;
    std::vector<Stored> stored(files.size());
    std::vector<size_t> byId(files.size());
    std::iota(byId.begin(), byId.end(), 0);
    // Stable, so files with equal ids keep the order in which they were given.
    std::stable_sort(byId.begin(), byId.end(), [&](size_t a, size_t b) { return files[a].id < files[b].id; });
    uint64_t contentSize = 0;
    for (size_t i : byId) {
        Stored& s = stored[i];
        if (!files[i].stored.empty()) s.bytes = files[i].stored;
        else if (files[i].compress) s.bytes = CrilaylaCompress(files[i].data);
        // Reached with nothing stored when no compression was asked for or the compressor returned
        // nothing; the raw data is used then.
        if (s.bytes.empty()) s.bytes = files[i].data;
        s.extract = static_cast<uint32_t>(files[i].data.size());
        // Covers the bytes as stored, after any compression.
        s.crc = (o.fileCrcs && !s.bytes.empty()) ? audio::CpkFileChecksum(s.bytes.data(), s.bytes.size()) : 0;
        // Offsets grow by padded sizes: at alignment 2048 a 3000-byte file puts the next one 4096
        // further on.
        s.offset = contentSize;
        contentSize += audio::CpkAlignUp(s.bytes.size(), align);
    }
    // TOC rows: sorted by path, or the order given.
    std::vector<size_t> tocOrder(files.size());
    std::iota(tocOrder.begin(), tocOrder.end(), 0);
    if (o.sorted) {
        std::stable_sort(tocOrder.begin(), tocOrder.end(), [&](size_t a, size_t b) {
            // The comparison takes one joined path and one split into directory and name, so only
            // the left side is joined; a file without a directory gets no leading slash.
            const std::string pa = files[a].directory.empty() ? files[a].name : files[a].directory + "/" + files[a].name;
            return audio::CpkComparePath(pa.c_str(), files[b].directory.c_str(), files[b].name.c_str()) < 0;
        });
    }
    std::vector<uint32_t> tocRowOf(files.size());
    // Inverts tocOrder: {2, 0, 1} becomes {1, 2, 0}, so file 0 is found in row 1.
    for (size_t r = 0; r < tocOrder.size(); ++r) tocRowOf[tocOrder[r]] = static_cast<uint32_t>(r);

    // Tables first; the content offset depends on their sizes, and the TOC's
    // file offsets depend on the content offset, so the TOC is built twice.
    const auto buildToc = [&](uint64_t contentOffset) {
        UtfWriter t("CpkTocInfo");
        t.AddColumn("DirName", kUtfString);
        t.AddColumn("FileName", kUtfString);
        t.AddColumn("FileSize", kUtfU32);
        t.AddColumn("ExtractSize", kUtfU32);
        t.AddColumn("FileOffset", kUtfU64);
        t.AddColumn("ID", kUtfU32);
        t.AddColumn("UserString", kUtfString);
        if (o.fileCrcs) t.AddColumn("CRC", kUtfU32);
        for (size_t i : tocOrder) {
            const Stored& s = stored[i];
            // Equal sizes are taken to mean uncompressed, and plainExtractZero acts only on such
            // files.
            const bool plain = s.bytes.size() == s.extract;
            const uint64_t storedClaim = files[i].claimedStoredSize ? files[i].claimedStoredSize : s.bytes.size();
            const uint64_t extractClaim = files[i].claimedExtractSize ? files[i].claimedExtractSize
                                          : plain && o.plainExtractZero ? 0
                                                                        : s.extract;
            // File offsets count from byte 2048, so with contentOffset 6144 the first file gets
            // 4096.
            t.AddRow({files[i].directory.empty() ? UtfCell::NoStr() : UtfCell::Str(files[i].directory),
                      UtfCell::Str(files[i].name), UtfCell::Int(storedClaim), UtfCell::Int(extractClaim),
                      UtfCell::Int(contentOffset + s.offset - 2048), UtfCell::Int(files[i].id),
                      UtfCell::Str(files[i].user), UtfCell::Int(s.crc)});
        }
        return Chunk("TOC ", t.Build());
    };
    std::vector<uint8_t> itoc, gtoc;
    if (o.itoc == CpkItocForm::Id) {
        UtfWriter t("CpkItocInfo");
        t.AddColumn("ID", kUtfS32);
        t.AddColumn("TocIndex", kUtfU32);
        // Rows run in ascending id order, each leading from an id to its TOC row.
        for (size_t i : byId) t.AddRow({UtfCell::Int(files[i].id), UtfCell::Int(tocRowOf[i])});
        itoc = Chunk("ITOC", t.Build());
    } else if (o.itoc == CpkItocForm::List) {
        UtfWriter t("CpkItocInfo");
        t.AddColumn("DataL", kUtfBlob);
        t.AddColumn("DataH", kUtfBlob);
        t.AddRow({UtfCell::Blob(BuildIdList(files, stored, byId, false, o.fileCrcs)),
                  UtfCell::Blob(BuildIdList(files, stored, byId, true, o.fileCrcs))});
        itoc = Chunk("ITOC", t.Build());
    }
    if (!o.groups.empty()) gtoc = Chunk("GTOC", BuildGtoc(o, tocRowOf));

    // The first 2048 bytes or more are kept for the header chunk, which must fit before this
    // offset.
    const uint64_t tocOffset = o.tocOffset < 2048 ? 2048 : audio::CpkAlignUp(o.tocOffset, 16);
    // Only the size of this trial build is used, so the offsets that wrap below zero in it do no
    // harm. It relies on the table's size not changing with the offset values.
    const uint64_t tocSize = o.toc ? buildToc(0).size() : 0;
    // Parts follow one another as TOC, ITOC, GTOC, content. A part that isn't written has size 0
    // and takes no room beyond alignment.
    const uint64_t itocOffset = audio::CpkAlignUp(tocOffset + tocSize, 16);
    const uint64_t gtocOffset = audio::CpkAlignUp(itocOffset + itoc.size(), 16);
    const uint64_t contentOffset = audio::CpkAlignUp(gtocOffset + gtoc.size(), align);
    const std::vector<uint8_t> toc = o.toc ? buildToc(contentOffset) : std::vector<uint8_t>{};

    const auto crcOf = [&](const std::vector<uint8_t>& chunk, uint32_t seed) -> uint32_t {
        if (!o.tableCrcs || chunk.empty()) return 0;
        // Skips the 16-byte chunk header, so the checksum covers the table alone. The TOC must be
        // the final build here, as its bytes include the file offsets.
        return audio::CpkChecksum(chunk.data() + 16, chunk.size() - 16, seed);
    };
    // This order is also the row order of the nested checksum table.
    const uint32_t crcs[3] = {crcOf(toc, audio::kCpkTocCrcSeed), crcOf(itoc, audio::kCpkItocCrcSeed),
                              crcOf(gtoc, audio::kCpkGtocCrcSeed)};
    UtfWriter h("CpkHeader");
    std::vector<UtfCell> row;
    // Adds a column and its cell in one step, which keeps the single header row in line with its
    // columns.
    const auto col = [&](const char* name, uint8_t type, UtfCell v) {
        h.AddColumn(name, type);
        row.push_back(std::move(v));
    };
    col("UpdateDateTime", kUtfU64, UtfCell::Int(1));
    col("ContentOffset", kUtfU64, UtfCell::Int(contentOffset));
    col("ContentSize", kUtfU64, UtfCell::Int(contentSize));
    // Offset 0 marks a table that isn't there, although its computed position is not zero.
    col("TocOffset", kUtfU64, UtfCell::Int(o.toc ? tocOffset : 0));
    col("TocSize", kUtfU64, UtfCell::Int(toc.size()));
    col("ItocOffset", kUtfU64, UtfCell::Int(itoc.empty() ? 0 : itocOffset));
    col("ItocSize", kUtfU64, UtfCell::Int(itoc.size()));
    col("GtocOffset", kUtfU64, UtfCell::Int(gtoc.empty() ? 0 : gtocOffset));
    col("GtocSize", kUtfU64, UtfCell::Int(gtoc.size()));
    col("Files", kUtfU32, UtfCell::Int(files.size()));
    col("Version", kUtfU16, UtfCell::Int(7));
    col("Revision", kUtfU16, UtfCell::Int(2));
    col("Align", kUtfU16, UtfCell::Int(o.align));
    col("Sorted", kUtfU16, UtfCell::Int(o.sorted ? 1 : 0));
    col("EID", kUtfU16, UtfCell::Int(o.itoc == CpkItocForm::Id ? 1 : 0));
    col("Tvers", kUtfString, UtfCell::Str("datakit"));
    col("Comment", kUtfString, UtfCell::NoStr());
    if (o.crcsInTable) {
        UtfWriter c("CpkCrcTable");
        c.AddColumn("CRC", kUtfU32);
        for (uint32_t v : crcs) c.AddRow({UtfCell::Int(v)});
        col("CrcTable", kUtfBlob, UtfCell::Blob(c.Build()));
    } else {
        col("TocCrc", kUtfU32, UtfCell::Int(crcs[0]));
        col("ItocCrc", kUtfU32, UtfCell::Int(crcs[1]));
        col("GtocCrc", kUtfU32, UtfCell::Int(crcs[2]));
    }
    h.AddRow(std::move(row));

    ByteWriter out(Endian::Little);
    const std::vector<uint8_t> header = Chunk("CPK ", h.Build());
    out.Raw(header.data(), header.size());
    // Each gap is an unsigned difference, so parts must be written in the order their offsets were
    // worked out.
    out.Zeros(tocOffset - out.Size());
    out.Raw(toc.data(), toc.size());
    out.Zeros(itocOffset - out.Size());
    out.Raw(itoc.data(), itoc.size());
    out.Zeros(gtocOffset - out.Size());
    out.Raw(gtoc.data(), gtoc.size());
    out.Zeros(contentOffset - out.Size());
    // The same order that assigned the offsets, so they only rise and each gap is zero or more.
    // Nothing is padded after the last file.
    for (size_t i : byId) {
        out.Zeros(contentOffset + stored[i].offset - out.Size());
        out.Raw(stored[i].bytes.data(), stored[i].bytes.size());
    }
    return out.Bytes();
}

}  // namespace datakit
