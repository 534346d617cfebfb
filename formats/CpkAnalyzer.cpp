/*
 * Mounts a CPK archive in small steps, then finds files by TOC row, path or id and loads them.
 * Mount only records the source. Each Step call then advances one state: read the header, analyse
 * it, optionally check the table checksums, load the tables. The header fields decide which tables
 * exist and how ids are looked up, and the table bytes read by the checksum pass are reused by the
 * load. A lookup fills a CpkFileInfo with an absolute position and sizes, which ReadEntry uses to
 * read, check and decompress the data. Lookups and reads need a finished mount.
 */
#include "formats/CpkAnalyzer.h"

#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/CpkChecksum.h"
#include "formats/CpkGtoc.h"
#include "formats/CrilaylaDecoder.h"
#include "formats/FormatTrace.h"

namespace audio {

namespace {

// The header table and its chunk header must fit in this area. TOC file positions are also counted
// from its end, see FileByIndex.
constexpr size_t kHeaderArea = 2048;
// Byte 4 of a chunk header is zero for a scrambled table, and the table itself starts right after
// these 16 bytes. The CPK header's table size is the little-endian value at byte 8.
constexpr size_t kChunkHeader = 16;
// Reads grow their buffer a step at a time, so a size field claiming far
// more than the source holds fails at the end of the data instead of
// allocating it.
constexpr size_t kReadStep = 1u << 20;
// Both arrays share the index of m_chunks: 0 for TOC, 1 for ITOC, 2 for GTOC.
constexpr const char* kTableNames[3] = {"TOC", "ITOC", "GTOC"};
constexpr uint32_t kSeeds[3] = {kCpkTocCrcSeed, kCpkItocCrcSeed, kCpkGtocCrcSeed};


}  // namespace

CpkAnalyzer::CpkAnalyzer() = default;
CpkAnalyzer::~CpkAnalyzer() = default;

// On failure the bytes that did arrive stay in `out`; StepReadHeader relies on this for archives
// shorter than the header area. A source without a read callback fails like a read error.
bool CpkAnalyzer::ReadRange(uint64_t position, uint64_t size, std::vector<uint8_t>* out) const {
    out->clear();
    while (out->size() < size) {
        const size_t want = static_cast<size_t>(size - out->size() < kReadStep ? size - out->size() : kReadStep);
        const size_t at = out->size();
        out->resize(at + want);
        const int64_t got = m_source.read ? m_source.read(m_source.user, position + at, out->data() + at, want) : -1;
        // A short count ends the read instead of being retried, so the source must deliver the
        // whole step in one call.
        if (got < 0 || static_cast<uint64_t>(got) < want) {
            out->resize(at + (got > 0 ? static_cast<size_t>(got) : 0));
            return false;
        }
    }
    return true;
}

bool CpkAnalyzer::Mount(const CpkSource& source, const char* name, uint64_t base, const CpkOptions& options) {
    // A mount in progress is refused and left untouched; only an idle, finished or failed analyzer
    // takes a new source.
    if (m_state != CpkMountState::Idle && m_state != CpkMountState::Done && m_state != CpkMountState::Failed) {
        FormatTrace("E2007030220:Previous mount process is still working.");
        return false;
    }
    // Runs before the new fields are stored, so nothing from the previous archive survives into
    // this mount.
    Unmount();
    m_source = source;
    m_name = name ? name : "";
    m_base = base;
    m_options = options;
    m_state = CpkMountState::ReadHeader;
    return true;
}

bool CpkAnalyzer::MountNow(const CpkSource& source, const char* name, uint64_t base, const CpkOptions& options) {
    if (!Mount(source, name, base, options)) return false;
    while (Step()) {
    }
    return m_state == CpkMountState::Done;
}

void CpkAnalyzer::Unmount() {
    // The groups and the id lists were opened from the chunk tables, so they are dropped before
    // those tables and their bytes.
    m_gtoc.reset();
    m_dataL = IdList();
    m_dataH = IdList();
    for (Chunk& c : m_chunks) {
        c.table.reset();
        c.bytes.clear();
        c.bytes.shrink_to_fit();
    }
    m_headerBytes.clear();
    m_header = CpkHeader();
    m_verification = 0;
    m_verifyStopped = false;
    m_state = CpkMountState::Idle;
}

// Drops every table but keeps the header fields and the verification result, so both can still be
// read after a failure. The chunk bytes stay allocated until the next Mount or Unmount.
void CpkAnalyzer::Fail() {
    m_state = CpkMountState::Failed;
    m_gtoc.reset();
    m_dataL = IdList();
    m_dataH = IdList();
    for (Chunk& c : m_chunks) c.table.reset();
}

// Does the work of one state and returns true while more remains. Idle, Done and Failed do nothing
// and return false.
bool CpkAnalyzer::Step() {
    switch (m_state) {
    case CpkMountState::ReadHeader:
        if (StepReadHeader()) m_state = CpkMountState::Analyze;
        else Fail();
        break;
    case CpkMountState::Analyze:
        if (!StepAnalyze()) Fail();
        else m_state = m_options.checkTables ? CpkMountState::VerifyToc : CpkMountState::LoadToc;
        break;
    case CpkMountState::VerifyToc:
    case CpkMountState::VerifyItoc:
    case CpkMountState::VerifyGtoc: {
        // The state doubles as the table index, so the enum must list VerifyToc, VerifyItoc,
        // VerifyGtoc, LoadToc, LoadItoc, LoadGtoc and Done in a row. For example, VerifyItoc gives
        // index 1, and one past VerifyGtoc is LoadToc.
        const int index = static_cast<int>(m_state) - static_cast<int>(CpkMountState::VerifyToc);
        StepVerify(index);
        // StepVerify returns nothing and reports a refusal by setting Failed itself; without this
        // test the increment below would overwrite that state.
        if (m_state == CpkMountState::Failed) break;
        m_state = static_cast<CpkMountState>(static_cast<int>(m_state) + 1);
        break;
    }
    case CpkMountState::LoadToc:
    case CpkMountState::LoadItoc:
    case CpkMountState::LoadGtoc: {
        const int index = static_cast<int>(m_state) - static_cast<int>(CpkMountState::LoadToc);
        if (!StepLoad(index)) Fail();
        else m_state = static_cast<CpkMountState>(static_cast<int>(m_state) + 1);
        break;
    }
    default:
        return false;
    }
    return m_state != CpkMountState::Done && m_state != CpkMountState::Failed;
}

bool CpkAnalyzer::StepReadHeader() {
    // A stand-alone archive smaller than the header area is fine as long as
    // the header chunk itself was read whole; that is checked next.
    ReadRange(m_base, kHeaderArea, &m_headerBytes);
    if (m_headerBytes.size() < kChunkHeader || std::memcmp(m_headerBytes.data(), "CPK ", 4) != 0) {
        FormatTrace("E2011022805:CPK Analyzer::Cannot possibly analyze the CPK File. Not a CPK format.");
        return false;
    }
    return true;
}

bool CpkAnalyzer::StepAnalyze() {
    const uint8_t* chunk = m_headerBytes.data();
    const uint64_t tableSize = bytes::LoadLE64(chunk + 8);
    // The second test catches a size so large that the sum wraps: 2^64 - 8 plus 16 is 8, which
    // passes the first. The largest table accepted is 2032 bytes.
    if (tableSize + kChunkHeader > kHeaderArea || tableSize > kHeaderArea) {
        FormatTrace("E2011022806:CPK Analyzer::Cannot possibly analyze the CPK File. This CPK is broken.");
        return false;
    }
    // The size fits the area, but the source may have ended earlier: a 1000-byte table needs 1016
    // bytes to have been read.
    if (tableSize + kChunkHeader > m_headerBytes.size()) {
        FormatTrace("CPK Analyzer::%s: the header is truncated (%u of %u bytes)", m_name.c_str(),
                    static_cast<unsigned>(m_headerBytes.size()), static_cast<unsigned>(tableSize + kChunkHeader));
        return false;
    }
    if (chunk[4] == 0) {
        FormatTrace("CPK Analyzer::%s: the header table is scrambled; scrambled archives cannot be read",
                    m_name.c_str());
        return false;
    }
    auto table = UtfTable::Open(chunk + kChunkHeader, static_cast<size_t>(tableSize));
    if (!table || table->RowCount() == 0) {
        FormatTrace("E2007070503:CPK Analyzer::Cannot possibly analyze the CPK File. To inquire about the "
                    "minimum size, use CriFsBinder_GetWorkSizeBindCpk function.");
        return false;
    }
    CpkHeader& h = m_header;
    const UtfTable& t = *table;
    // Tells a missing column from one that holds zero; the derived defaults below apply only to
    // missing columns.
    const auto has = [&](const char* col) { return t.ColumnIndex(col) >= 0; };
    const auto str = [&](const char* col) {
        const char* s = t.ReadString(0, col);
        return std::string(s ? s : "");
    };
    h.updateDateTime = t.Read64(0, "UpdateDateTime");
    h.contentOffset = static_cast<uint32_t>(t.Read64(0, "ContentOffset"));
    h.contentSize = t.Read64(0, "ContentSize");
    h.tocOffset = t.Read64(0, "TocOffset");
    h.tocSize = t.Read64(0, "TocSize");
    h.etocOffset = t.Read64(0, "EtocOffset");
    h.etocSize = t.Read64(0, "EtocSize");
    h.itocOffset = t.Read64(0, "ItocOffset");
    h.itocSize = t.Read64(0, "ItocSize");
    h.gtocOffset = t.Read64(0, "GtocOffset");
    h.gtocSize = t.Read64(0, "GtocSize");
    h.updates = t.Read32(0, "Updates");
    h.version = t.Read16(0, "Version");
    h.revision = t.Read16(0, "Revision");
    h.align = t.Read16(0, "Align");
    // An alignment of 1 leaves sizes as they are when they are rounded up, so a header without one
    // still works in SumAligned.
    if (h.align == 0) h.align = 1;
    h.sorted = t.Read16(0, "Sorted");
    h.eid = t.Read16(0, "EID");
    h.comment = str("Comment");
    h.tvers = str("Tvers");
    const bool toc = h.tocSize != 0, itoc = h.itocSize != 0, gtoc = h.gtocSize != 0;
    // Without the column the mode follows from which tables have a size: TOC alone is 1, with ITOC
    // 2, with GTOC 3, with both 4. ITOC alone is 0, and without TOC or ITOC it is -1.
    if (has("CpkMode")) h.cpkMode = t.ReadS32(0, "CpkMode");
    else if (toc) h.cpkMode = itoc && gtoc ? 4 : gtoc ? 3 : itoc ? 2 : 1;
    else h.cpkMode = itoc ? 0 : -1;
    if (has("EnableFileName")) h.enableFileName = t.Read16(0, "EnableFileName");
    else h.enableFileName = (h.cpkMode == 0 || h.cpkMode == 4) ? 0 : 1;
    h.tocCrc = t.Read32(0, "TocCrc");
    h.itocCrc = t.Read32(0, "ItocCrc");
    h.gtocCrc = t.Read32(0, "GtocCrc");
    h.codec = t.Read32(0, "Codec");
    h.dpkItoc = t.Read32(0, "DpkItoc");
    h.files = t.Read32(0, "Files");
    h.crcMode = t.Read32(0, "CrcMode");
    const UtfValue crcTable = t.ReadValue(0, "CrcTable");
    // With CrcMode 0 a nested table replaces the three checksum columns read above; its rows 0, 1
    // and 2 belong to TOC, ITOC and GTOC.
    if (crcTable.blob && crcTable.size > 0 && h.crcMode == 0) {
        auto crc = UtfTable::Open(crcTable.blob, static_cast<size_t>(crcTable.size));
        if (!crc) {
            FormatTrace("E2007070503:CPK Analyzer::Cannot possibly analyze the CPK File. To inquire about the "
                        "minimum size, use CriFsBinder_GetWorkSizeBindCpk function.");
            return false;
        }
        h.tocCrc = crc->Read32(0, "CRC");
        h.itocCrc = crc->Read32(1, "CRC");
        h.gtocCrc = crc->Read32(2, "CRC");
    }
    const bool anyCrc = h.tocCrc || h.itocCrc || h.gtocCrc;
    // Without explicit flags, one non-zero table checksum turns table checking on, and the file
    // flag follows the table flag.
    h.enableTocCrc = has("EnableTocCrc") ? t.Read16(0, "EnableTocCrc") : (anyCrc ? 1 : 0);
    h.enableFileCrc = has("EnableFileCrc") ? t.Read16(0, "EnableFileCrc") : h.enableTocCrc;
    // The header table was opened over these bytes, so they are freed only after the last field is
    // read; the strings kept in m_header are copies.
    m_headerBytes.clear();
    m_headerBytes.shrink_to_fit();
    return true;
}

// Reads a table chunk into its buffer and checks its chunk header; the
// verification pass keeps the buffer for the load that follows.
bool CpkAnalyzer::LoadChunk(int index) {
    Chunk& c = m_chunks[index];
    const CpkHeader& h = m_header;
    const uint64_t offset = index == 0 ? h.tocOffset : index == 1 ? h.itocOffset : h.gtocOffset;
    const uint64_t size = index == 0 ? h.tocSize : index == 1 ? h.itocSize : h.gtocSize;
    // A filled buffer has already passed the checks below, since each failure clears it again.
    if (!c.bytes.empty()) return true;
    // The stored size includes the chunk header. This minimum keeps the flag byte below inside the
    // buffer and stops the later size - 16 from wrapping.
    if (size < kChunkHeader) {
        FormatTrace("CPK Analyzer::%s: the %s chunk size %llu is too small", m_name.c_str(), kTableNames[index],
                    static_cast<unsigned long long>(size));
        return false;
    }
    if (!ReadRange(m_base + offset, size, &c.bytes)) {
        FormatTrace("CPK Analyzer::%s: the %s (%llu bytes at %llu) lies past the end of the archive",
                    m_name.c_str(), kTableNames[index], static_cast<unsigned long long>(size),
                    static_cast<unsigned long long>(offset));
        c.bytes.clear();
        return false;
    }
    if (c.bytes[4] == 0) {
        FormatTrace("CPK Analyzer::%s: the %s is scrambled; scrambled archives cannot be read", m_name.c_str(),
                    kTableNames[index]);
        c.bytes.clear();
        return false;
    }
    return true;
}

// Checks one table against its stored checksum. m_verification becomes 1 when the table could not
// be read and 2 when the checksum does not match. The first failure stops the remaining checks,
// but not necessarily the mount.
void CpkAnalyzer::StepVerify(int index) {
    const uint64_t size = index == 0 ? m_header.tocSize : index == 1 ? m_header.itocSize : m_header.gtocSize;
    if (size == 0 || m_verifyStopped) return;
    // A read failure is only recorded here; LoadChunk left the buffer empty, so StepLoad reads
    // again and decides whether the mount fails.
    if (!LoadChunk(index)) {
        FormatTrace("W2009051420:The TOC(%d) load failure. Cannot CRC chaeck.", index);
        m_verification = 1;
        m_verifyStopped = true;
        return;
    }
    const Chunk& c = m_chunks[index];
    const uint32_t stored = index == 0 ? m_header.tocCrc : index == 1 ? m_header.itocCrc : m_header.gtocCrc;
    const uint32_t crc = CpkChecksum(c.bytes.data() + kChunkHeader, c.bytes.size() - kChunkHeader, kSeeds[index]);
    // A stored value of zero counts as a failure too, so checking an archive without checksums
    // gives result 2.
    if (stored == 0 || stored != crc) {
        FormatTrace("W2009051421:The TOC(%d)'s CRC check failure.", index);
        m_verification = 2;
        m_verifyStopped = true;
        // Unless this option is set, the mount goes on to load the table despite the mismatch, and
        // the caller can see it in m_verification.
        if (m_options.failOnTableCrc) {
            FormatTrace("CPK Analyzer::%s: refused for the %s checksum", m_name.c_str(), kTableNames[index]);
            Fail();
        }
    }
}

bool CpkAnalyzer::StepLoad(int index) {
    const uint64_t size = index == 0 ? m_header.tocSize : index == 1 ? m_header.itocSize : m_header.gtocSize;
    // An absent table is no error. Its pointer stays null, and the lookups that need it find
    // nothing.
    if (size == 0) return true;
    static constexpr const char* kGet[3] = {"GET_TOC", "GET_ITOC", "GET_GTOC"};
    const auto failOpen = [&]() {
        FormatTrace("CPK Analyzer::%s: the %s table cannot be opened.%s", m_name.c_str(), kTableNames[index],
                    kGet[index]);
        (index == 0 ? m_header.tocCrc : index == 1 ? m_header.itocCrc : m_header.gtocCrc) = 0;
        return false;
    };
    if (!LoadChunk(index)) return false;
    Chunk& c = m_chunks[index];
    c.table = UtfTable::Open(c.bytes.data() + kChunkHeader, c.bytes.size() - kChunkHeader);
    if (!c.table) return failOpen();
    // A non-zero EID means the ITOC is one flat table of ids and TOC rows, which needs no nested
    // lists.
    if (index == 1 && m_header.eid == 0) {
        // List form: one row with the nested id tables of small and large files.
        const auto openList = [&](const char* column, IdList* list) {
            const UtfValue v = c.table->ReadValue(0, column);
            // A missing list succeeds with a null table, which FindInList treats as having no
            // rows.
            if (!v.blob || v.size <= 0) return true;
            list->table = UtfTable::Open(v.blob, static_cast<size_t>(v.size));
            return list->table != nullptr;
        };
        if (!openList("DataL", &m_dataL) || !openList("DataH", &m_dataH)) return failOpen();
    }
    if (index == 2) {
        // GTOC is the last table to load, so the TOC and ITOC tables are already in place when the
        // groups are opened.
        m_gtoc = CpkGtoc::Open(*c.table, this);
        if (!m_gtoc) return failOpen();
    }
    return true;
}

uint32_t CpkAnalyzer::TocRowCount() const {
    if (!Ready() || !m_chunks[0].table) {
        FormatTrace("E2007032000:TocInfo::rtv is null.");
        return 0;
    }
    return m_chunks[0].table->RowCount();
}

const CpkGtoc* CpkAnalyzer::Groups() const { return Ready() ? m_gtoc.get() : nullptr; }

bool CpkAnalyzer::FileByIndex(uint32_t row, CpkFileInfo* info) const {
    const UtfTable* toc = Ready() ? m_chunks[0].table.get() : nullptr;
    if (!toc) {
        FormatTrace("E2007032001:TocInfo::rtv is null.");
        return false;
    }
    if (row >= toc->RowCount()) {
        FormatTrace("E2007032002:Specified num is more than the number of files(TocInfo::files).");
        return false;
    }
    // Filled locally so that `info` changes only on success. Columns are read by position:
    // directory, name, stored size, extract size, offset, id, user string and, when there is an
    // eighth, the checksum.
    CpkFileInfo f;
    f.directory = toc->ReadString(row, 0);
    f.name = toc->ReadString(row, 1);
    f.storedSize = toc->Read32(row, 2);
    f.extractSize = toc->Read32(row, 3);
    // A zero extract size stands for data stored as it is, so both sizes become equal.
    if (f.extractSize == 0) f.extractSize = f.storedSize;
    // TOC offsets count from the end of the header area: offset 0 in an archive at base 0 is
    // position 2048.
    f.position = m_base + kHeaderArea + toc->Read64(row, 4);
    f.id = toc->Read32(row, 5);
    f.user = toc->ReadString(row, 6);
    f.tocRow = row;
    // Zero tells ReadEntry that there is no checksum to compare.
    f.crc = (toc->ColumnCount() >= 8 && f.storedSize != 0) ? toc->Read32(row, 7) : 0;
    *info = f;
    return true;
}

bool CpkAnalyzer::FindByPath(const char* path, CpkFileInfo* info) const {
    const UtfTable* toc = Ready() ? m_chunks[0].table.get() : nullptr;
    if (!toc || !path) return false;
    const uint32_t rows = toc->RowCount();
    const auto compare = [&](uint32_t row) {
        return CpkComparePath(path, toc->ReadString(row, 0), toc->ReadString(row, 1));
    };
    // Halving is only valid when the header says the rows are sorted, and in the order
    // CpkComparePath uses. Otherwise every row is tried and the first match wins.
    if (m_header.sorted) {
        // Plain halving over [low, high]; every row stays reachable.
        int64_t low = 0, high = static_cast<int64_t>(rows) - 1;
        while (low <= high) {
            // The bounds are signed because `high` becomes -1 for an empty table or a path that
            // sorts before row 0, which ends the loop.
            const int64_t middle = low + (high - low) / 2;
            const int c = compare(static_cast<uint32_t>(middle));
            if (c == 0) return FileByIndex(static_cast<uint32_t>(middle), info);
            if (c < 0) high = middle - 1;
            else low = middle + 1;
        }
        return false;
    }
    for (uint32_t row = 0; row < rows; ++row)
        if (compare(row) == 0) return FileByIndex(row, info);
    return false;
}

// The list must be sorted by id. For ids 3, 7, 9, searching 7 gives row 1 and true; searching 8
// gives 2 and false. The count is valid even when the id is absent, and FindById needs it for the
// list that does not hold the file.
bool CpkAnalyzer::FindInList(const IdList& list, uint16_t id, uint32_t* row, uint32_t* smaller) const {
    // Lower bound: the number of rows with a smaller id, and whether the row
    // there holds the id.
    const UtfTable* t = list.table.get();
    uint32_t low = 0, high = t ? t->RowCount() : 0;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (t->Read16(middle, 0) < id) low = middle + 1;
        else high = middle;
    }
    *smaller = low;
    *row = low;
    return t && low < t->RowCount() && t->Read16(low, 0) == id;
}

// Adds up the padded stored sizes of the first `rows` files in a list, which is the space they
// take in the content area. A null table is never touched, because its row count is always 0.
uint64_t CpkAnalyzer::SumAligned(const IdList& list, uint32_t rows) const {
    const uint32_t align = m_header.align;
    uint64_t sum = 0;
    uint32_t from = 0;
    // With an access table the stored sum for the largest j = floor((k + 1) /
    // N) * N - 1 covers rows 0..j-1; only rows j..k-1 are added here.
    if (list.sums && m_idInterval > 0 && rows > 0 && rows + 1 >= static_cast<uint32_t>(m_idInterval)) {
        const uint32_t n = static_cast<uint32_t>(m_idInterval);
        // With N = 4 and 10 rows, m is 2: sums[1] covers rows 0 to 6, and the loop below adds rows
        // 7, 8 and 9.
        const uint32_t m = (rows + 1) / n;
        if (m >= 1 && m <= list.sumCount) {
            sum = list.sums[m - 1];
            from = m * n - 1;
        }
    }
    for (uint32_t r = from; r < rows; ++r) sum += CpkAlignUp(list.table->Read32(r, 1), align);
    return sum;
}

// Looks up an id in one of two forms. The flat form maps it to a TOC row and answers through
// FileByIndex. The list form needs no TOC: it computes the position from the sizes of all files
// with smaller ids, and leaves the names unset.
bool CpkAnalyzer::FindById(uint32_t id, CpkFileInfo* info) const {
    if (!Ready() || !m_chunks[1].table) return false;
    if (m_header.eid != 0) {
        const UtfTable& itoc = *m_chunks[1].table;
        int64_t low = 0, high = static_cast<int64_t>(itoc.RowCount()) - 1;
        while (low <= high) {
            const int64_t middle = low + (high - low) / 2;
            // Ids are compared as signed numbers, so the table must be sorted that way; column 1
            // holds the TOC row.
            const int32_t at = itoc.ReadS32(static_cast<uint32_t>(middle), 0);
            if (at == static_cast<int32_t>(id)) return FileByIndex(itoc.Read32(static_cast<uint32_t>(middle), 1), info);
            if (static_cast<int32_t>(id) < at) high = middle - 1;
            else low = middle + 1;
        }
        return false;
    }
    // List ids are 16 bits wide. Without this test the casts below would make 65537 find file 1.
    if (id > 0xFFFF) return false;
    uint32_t rowL, smallerL, rowH, smallerH;
    const bool inL = FindInList(m_dataL, static_cast<uint16_t>(id), &rowL, &smallerL);
    const bool inH = !inL && FindInList(m_dataH, static_cast<uint16_t>(id), &rowH, &smallerH);
    if (!inL && !inH) return false;
    const UtfTable& t = inL ? *m_dataL.table : *m_dataH.table;
    const uint32_t row = inL ? rowL : rowH;
    // The search of the second list was skipped when the first one matched, but the position still
    // needs its count of smaller ids.
    if (inL) FindInList(m_dataH, static_cast<uint16_t>(id), &rowH, &smallerH);
    CpkFileInfo f;
    f.id = id;
    f.storedSize = t.Read32(row, 1);
    f.extractSize = t.Read32(row, 2);
    f.crc = t.ColumnCount() >= 4 ? t.Read32(row, 3) : 0;
    // Files of both lists lie mixed in id order, each padded to the alignment. With alignment
    // 2048, id 0 of 100 bytes in one list and id 1 of 70000 in the other, id 2 starts 2048 + 71680
    // = 73728 bytes after the content offset.
    f.position = m_base + m_header.contentOffset + SumAligned(m_dataL, smallerL) + SumAligned(m_dataH, smallerH);
    *info = f;
    return true;
}

size_t CpkAnalyzer::IdAccessTableSize(int interval) const {
    if (interval <= 0) return 0;
    const uint32_t rowsL = m_dataL.table ? m_dataL.table->RowCount() : 0;
    const uint32_t rowsH = m_dataH.table ? m_dataH.table->RowCount() : 0;
    const auto entries = [&](uint32_t rows) -> size_t {
        // One entry per full interval plus the total: 10 rows at interval 4 need 3 entries. A list
        // no longer than the interval gets none.
        return rows > static_cast<uint32_t>(interval) ? rows / static_cast<uint32_t>(interval) + 1 : 0;
    };
    // Each entry takes 8 bytes, and the extra 32 leave room to align the start of the table.
    return (entries(rowsL) + entries(rowsH)) * 8 + 32;
}

// Picks an interval for a given amount of memory. With 1000 files and 432 bytes there is room for
// 50 entries, so the interval is 1000 / 50 + 1 = 21.
int CpkAnalyzer::IdAccessIntervalFor(size_t size) const {
    const uint32_t files = (m_dataL.table ? m_dataL.table->RowCount() : 0) +
                           (m_dataH.table ? m_dataH.table->RowCount() : 0);
    // This little memory gives an interval above either list's length, so no entries are needed.
    // It also keeps the division below from a zero divisor.
    if (size <= 32 + 8) return static_cast<int>(files) + 1;
    return static_cast<int>(files / ((size - 32) / 8)) + 1;
}

// Stores running sums in the caller's memory so that SumAligned adds fewer than `interval` rows
// per list. The lists point into that memory, so it must stay alive and unchanged until the table
// is rebuilt or the archive unmounted.
bool CpkAnalyzer::BuildIdAccessTable(void* memory, size_t size, int interval) {
    if (!memory || interval <= 0) {
        FormatTrace("E2011010301:CpkIdAccessTable: invalid parameter.");
        return false;
    }
    if (!Ready()) {
        FormatTrace("E2011010302:No Cpk Binder.");
        return false;
    }
    if (m_header.eid != 0 || !m_chunks[1].table) {
        FormatTrace("W2011010401:CpkIdAccessTable::CPK without ID information.");
        return false;
    }
    if (size < IdAccessTableSize(interval)) {
        FormatTrace("E2011010303:the size for work is too small.");
        return false;
    }
    // Rounds the start up to a multiple of 32, for example 0x1008 to 0x1020; this uses at most 31
    // of the 32 spare bytes.
    auto* at = reinterpret_cast<uint64_t*>((reinterpret_cast<uintptr_t>(memory) + 31) & ~uintptr_t{31});
    m_dataL.sums = m_dataH.sums = nullptr;
    m_idInterval = 0;
    const uint32_t n = static_cast<uint32_t>(interval);
    for (IdList* list : {&m_dataL, &m_dataH}) {
        list->sumCount = 0;
        const uint32_t rows = list->table ? list->table->RowCount() : 0;
        // A short list keeps null sums, and SumAligned then adds its rows from the start.
        if (rows <= n) continue;
        // Entry m - 1 holds S(m * N - 1); the last holds the total S(rows).
        uint64_t sum = 0;
        uint32_t r = 0;
        const uint32_t count = rows / n;
        // `r` and `sum` carry on between entries, so each row is read once. With N = 4 and 10 rows
        // the entries are S(3), S(7) and S(10).
        for (uint32_t m = 1; m <= count; ++m) {
            for (; r < m * n - 1; ++r) sum += CpkAlignUp(list->table->Read32(r, 1), m_header.align);
            at[list->sumCount++] = sum;
        }
        for (; r < rows; ++r) sum += CpkAlignUp(list->table->Read32(r, 1), m_header.align);
        at[list->sumCount++] = sum;
        list->sums = at;
        // The second list's entries follow directly after the first's.
        at += list->sumCount;
    }
    m_idInterval = interval;
    return true;
}

// Reads an entry into the caller's buffer and sets `loaded` to the final byte count, or 0 on
// failure. A failed call may still have changed the buffer.
bool CpkAnalyzer::ReadEntry(const CpkFileInfo& info, uint8_t* dst, size_t capacity, size_t* loaded) const {
    *loaded = 0;
    // An empty entry needs no destination (an empty vector offers none).
    if (!Ready() || (!dst && info.storedSize != 0)) return false;
    if (info.storedSize == 0 && info.extractSize == 0) return true;
    const bool compressed = info.IsCompressed();
    // The compressed bytes are read into the same buffer they are decoded in, so it must hold the
    // larger of the two sizes.
    if (compressed && (capacity < info.extractSize || capacity < info.storedSize)) {
        FormatTrace("E2008090511:Buffer size is insufficient to decompress data.");
        return false;
    }
    // An uncompressed entry may be read in part: 5000 stored bytes into a 4096-byte buffer load
    // 4096 and succeed.
    const size_t want = info.storedSize < capacity ? info.storedSize : capacity;
    const int64_t got = m_source.read ? m_source.read(m_source.user, info.position, dst, want) : -1;
    if (got < 0 || static_cast<size_t>(got) != want) {
        FormatTrace("CPK Analyzer::%s: read of %s%s%s (%u bytes at %llu) failed", m_name.c_str(),
                    info.directory ? info.directory : "", info.directory && *info.directory ? "/" : "",
                    info.name ? info.name : "", info.storedSize, static_cast<unsigned long long>(info.position));
        return false;
    }
    // The checksum covers the whole stored form, so it is skipped for a partial read and must run
    // before decoding overwrites those bytes.
    if (info.crc != 0 && m_options.checkFileCrc && want == info.storedSize &&
        CpkFileChecksum(dst, want) != info.crc) {
        FormatTrace("W2009040601:CRC check failure.");
        return false;
    }
    if (!compressed) {
        *loaded = want;
        return true;
    }
    const int64_t decoded = CrilaylaDecoder::IsCompressed(dst, want) ? CrilaylaDecoder::DecodedSize(dst, want) : -1;
    if (decoded <= 0) {
        FormatTrace("E2008090501:Failed to get compressed data size.");
        return false;
    }
    // The stream states its own decoded size, which may differ from the table's extract size, so
    // the buffer is checked again.
    if (static_cast<uint64_t>(decoded) > capacity) {
        FormatTrace("E2008082710:Buffer size is insufficient to decompress data.");
        return false;
    }
    // Source and destination are the same buffer, so the compressed bytes are gone afterwards,
    // even if decoding fails.
    if (CrilaylaDecoder::Decode(dst, want, dst, static_cast<size_t>(decoded)) != static_cast<size_t>(decoded)) {
        FormatTrace("E2008090502:Decoded size is incorrect.");
        return false;
    }
    *loaded = static_cast<size_t>(decoded);
    return true;
}

bool CpkAnalyzer::ReadEntry(const CpkFileInfo& info, std::vector<uint8_t>* out) const {
    out->clear();
    if (!Ready()) return false;
    // The sizes come from the archive: before allocating, make sure the stored
    // bytes really exist in the source and that the extract size is one the
    // compressed stream could produce, so a corrupt table cannot make us
    // allocate gigabytes.
    if (info.storedSize > 0) {
        // Reading only the last stored byte is enough to show that the source reaches the end of
        // the entry.
        uint8_t last = 0;
        const int64_t got =
            m_source.read ? m_source.read(m_source.user, info.position + info.storedSize - 1, &last, 1) : -1;
        if (got != 1) {
            FormatTrace("CPK Analyzer::%s: entry %s%s%s (%u bytes at %llu) lies outside the archive", m_name.c_str(),
                        info.directory ? info.directory : "", info.directory && *info.directory ? "/" : "",
                        info.name ? info.name : "", info.storedSize, static_cast<unsigned long long>(info.position));
            return false;
        }
    }
    if (info.IsCompressed() && info.extractSize > MaxExtractSize(info.storedSize)) {
        FormatTrace("E2008090501:Failed to get compressed data size.");
        return false;
    }
    // Sized for the larger form because decoding happens in place: 600 stored and 1000 extracted
    // bytes need 1000. The final resize trims it to what was loaded.
    out->assign(info.extractSize > info.storedSize ? info.extractSize : info.storedSize, 0);
    size_t loaded = 0;
    if (!ReadEntry(info, out->data(), out->size(), &loaded)) {
        out->clear();
        return false;
    }
    out->resize(loaded);
    return true;
}

}  // namespace audio
