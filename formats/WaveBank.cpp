/*
 * Opens wave banks and turns waveform ids into byte ranges. The open functions choose a layout
 * from the leading bytes, fill either the AFS2 header reader or the CPK analyzer, and return null
 * on failure, so a bank that is returned is ready for lookups. Those lookups ask the matching
 * reader for the entry and test its range against the image or file size. The AFS2 reader only
 * points into the bytes it parsed: the caller's image for a memory bank, the bank's own header
 * buffer for a stream bank. Those bytes must therefore stay in place while the bank lives.
 */
#include "formats/WaveBank.h"

#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/CpkAnalyzer.h"
#include "formats/FormatTrace.h"
#include "formats/KitMessage.h"

namespace audio {

namespace {

// Joins bytes lowest first: 34 12 (hex) with width 2 gives 0x1234. A width of 0 gives 0. The
// caller must keep width at 8 or less, since a shift of 64 or more is undefined, and must know
// that the bytes exist.
uint64_t LoadLE(const uint8_t* p, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Widths the header may give; any other width reads as 0.
uint32_t OffsetWidth(uint8_t w) { return (w == 2 || w == 4 || w == 8) ? w : 0; }
// Ids are held in 32 bits, so a width of 8 is accepted for offsets but not here.
uint32_t IdWidth(uint8_t w) { return (w == 2 || w == 4) ? w : 0; }

// Smallest image, in bytes, that is tried as a CPK archive in memory.
constexpr uint32_t kCpkHeaderArea = 2048;

}  // namespace

bool Afs2Header::IsPresent(const uint8_t* data, size_t size) {
    return data && size >= kFixedSize && (std::memcmp(data, "AFS2", 4) == 0 || std::memcmp(data, "CRIP", 4) == 0);
}

// Needs only the 16 fixed bytes, so a stream can learn the full size before reading the tables.
// With 3 entries, 2-byte ids and 4-byte offsets it gives 16 + 6 + 16 = 38. The count is widened to
// 64 bits first, so neither the products nor count + 1 can wrap.
uint64_t Afs2Header::SizeOf(const uint8_t* data, size_t size) {
    if (!IsPresent(data, size)) return 0;
    const uint64_t count = bytes::LoadLE32(data + 8);
    // A width outside the allowed ones still occupies its bytes.
    return kFixedSize + count * data[6] + (count + 1) * data[5];
}

bool Afs2Header::Open(const uint8_t* data, size_t size) {
    // Cleared before any check, so a failed reopen leaves a closed header that finds nothing
    // instead of the previous one.
    m_data = nullptr;
    m_count = 0;
    if (!IsPresent(data, size)) return false;
    const uint64_t headerSize = SizeOf(data, size);
    const uint32_t alignment = LoadLE16(data + 12);
    // Find divides by the alignment, so 0 must be refused here.
    if (headerSize > size || alignment == 0) return false;
    m_data = data;
    m_count = bytes::LoadLE32(data + 8);
    m_offsetWidth = data[5];
    m_idWidth = data[6];
    m_alignment = alignment;
    m_headerSize = headerSize;
    return true;
}

// The table is stepped by the stored width while the value is read with the checked one. An index
// past the end, a closed header or a width outside the allowed ones gives 0, which cannot be told
// from a real id of 0.
uint32_t Afs2Header::IdAt(uint32_t k) const {
    const uint32_t width = IdWidth(static_cast<uint8_t>(m_idWidth));
    if (!m_data || k >= m_count || width == 0) return 0;
    return static_cast<uint32_t>(LoadLE(m_data + kFixedSize + uint64_t{k} * m_idWidth, width));
}

// The offset table has one entry more than the id table, so k may equal the count: that last
// offset is where the final entry ends.
uint64_t Afs2Header::OffsetAt(uint32_t k) const {
    const uint32_t width = OffsetWidth(static_cast<uint8_t>(m_offsetWidth));
    if (!m_data || k > m_count || width == 0) return 0;
    return LoadLE(m_data + kFixedSize + uint64_t{m_count} * m_idWidth + uint64_t{k} * m_offsetWidth, width);
}

// Expects ids in ascending order. The outputs may each be null and are written only on success.
bool Afs2Header::Find(int64_t id, uint32_t* index, uint64_t* start, uint32_t* size, uint64_t limit) const {
    if (!m_data || id < 0 || m_count == 0) return false;
    // The probes follow the reader's own order; on a sorted table this is
    // a plain binary search.
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(m_count) - 1;
    int64_t probe = high / 2;
    for (;;) {
        // Taking the difference as signed lets one subtraction answer both whether the id matches
        // and which half to search next.
        const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(id) - IdAt(static_cast<uint32_t>(probe)));
        if (difference == 0) break;
        if (low >= high) return false;
        if (difference > 0) {
            low = probe + 1;
        } else {
            // The guard on 0 keeps high from becoming -1. For ids 10, 20, 30 and a search for 10,
            // the first probe is 1; 20 is too large, so high and the next probe become 0, which
            // matches. When the probe already equals low, nothing smaller is left to try.
            if (probe != 0) {
                if (probe == low) return false;
                --probe;
            }
            high = probe;
        }
        probe = (low + high) / 2;
    }
    const uint32_t k = static_cast<uint32_t>(probe);
    const uint64_t begin = OffsetAt(k);
    const uint64_t end = OffsetAt(k + 1);
    // Stored offsets may come before the padding, so the start is rounded up: offset 38 with
    // alignment 32 starts at 64. The end stays unrounded; if it is 1000, the size is 936.
    const uint64_t aligned = m_alignment * ((begin + m_alignment - 1) / m_alignment);
    // An entry that ends inside its own padding is refused, while one that ends exactly at the
    // aligned start is valid with size 0. The last test keeps the size within 32 bits for the cast
    // below.
    if (aligned > end || end > limit || end - aligned > 0xFFFFFFFFu) {
        FormatTrace("Afs2Header: entry %u of id %lld lies outside its bank (%llu..%llu of %llu)", k,
                    static_cast<long long>(id), static_cast<unsigned long long>(aligned),
                    static_cast<unsigned long long>(end), static_cast<unsigned long long>(limit));
        return false;
    }
    if (index) *index = k;
    if (start) *start = aligned;
    if (size) *size = static_cast<uint32_t>(end - aligned);
    return true;
}

// A CPK-layout stream bank reads its archive through the sound files.
struct WaveBank::CpkFile {
    // Set for stream banks only; a memory bank uses the memory range below instead.
    SoundFileAccess* files = nullptr;
    std::string path;
    MemoryRange memory;

    // Static because CpkSource takes a plain function with a user pointer, which here is the
    // CpkFile itself.
    static int64_t Read(void* user, uint64_t position, void* dst, size_t size) {
        const CpkFile* self = static_cast<const CpkFile*>(user);
        return self->files->ReadFile(self->path.c_str(), position, dst, size);
    }
};

// Defined here because destroying the owned pointers needs the full CpkAnalyzer and CpkFile types,
// which the header only declares.
WaveBank::~WaveBank() = default;

std::unique_ptr<WaveBank> WaveBank::OpenMemory(const uint8_t* image, size_t size) {
    if (Afs2Header::IsPresent(image, size)) {
        // The constructor is private, so std::make_unique cannot be used.
        std::unique_ptr<WaveBank> bank(new WaveBank());
        if (!bank->m_afs2.Open(image, size)) {
            // An image without a whole valid header is refused quietly.
            FormatTrace("WaveBank::OpenMemory: the AFS2 header does not fit its %zu-byte image", size);
            // A bad AFS2 header ends the attempt; the image is not tried as a CPK afterwards.
            return nullptr;
        }
        bank->m_kind = WaveBankKind::Memory;
        bank->m_layout = WaveBankLayout::Afs2;
        bank->m_image = image;
        bank->m_imageSize = size;
        return bank;
    }
    if (!image) {
        ReportKitError("E2009111801", kKitInvalidParameter);
        return nullptr;
    }
    if (size < kCpkHeaderArea) {
        ReportKitError("E2009112001", kKitInvalidParameter);
        return nullptr;
    }
    std::unique_ptr<WaveBank> bank(new WaveBank());
    bank->m_kind = WaveBankKind::Memory;
    bank->m_layout = WaveBankLayout::Cpk;
    bank->m_image = image;
    bank->m_imageSize = size;
    // Held on the heap so that the range whose address is given to the analyzer has a fixed place
    // of its own.
    bank->m_cpkFile = std::make_unique<CpkFile>();
    bank->m_cpkFile->memory = MemoryRange{image, size};
    bank->m_cpk = std::make_unique<CpkAnalyzer>();
    // An archive that mounts but holds no files is refused as well.
    if (!bank->m_cpk->MountNow(MemorySource(&bank->m_cpkFile->memory), "memory wave bank", 0) ||
        bank->m_cpk->Header().files == 0) {
        ReportKitMessage("E2009111803:Can't create Awb Handle.");
        return nullptr;
    }
    return bank;
}

std::unique_ptr<WaveBank> WaveBank::OpenStream(SoundFileAccess& files, const char* path, int32_t* loadError) {
    if (loadError) *loadError = 0;
    const int64_t fileSize = path ? files.FileSize(path) : -1;
    uint8_t head[Afs2Header::kFixedSize];
    // Four bytes are enough to go on, because the CPK test below compares just the magic.
    if (fileSize < 0 || files.ReadFile(path, 0, head, sizeof(head)) < 4) {
        if (loadError) *loadError = -1;
        FormatTrace("WaveBank::OpenStream: cannot read %s", path ? path : "(none)");
        ReportKitMessage("E2011041901:Illegal AWB file.");
        return nullptr;
    }
    std::unique_ptr<WaveBank> bank(new WaveBank());
    bank->m_kind = WaveBankKind::Stream;
    bank->m_path = path;
    bank->m_files = &files;
    bank->m_fileSize = static_cast<uint64_t>(fileSize);
    // A file shorter than 16 bytes cannot fill head, so a size of 0 is passed to make the AFS2
    // test fail without looking at the unfilled part.
    if (Afs2Header::IsPresent(head, static_cast<size_t>(fileSize) < sizeof(head) ? 0 : sizeof(head))) {
        const uint64_t headerSize = Afs2Header::SizeOf(head, sizeof(head));
        // Both limits are checked before the buffer is allocated, since the size comes from the
        // file's own fields: no more than the file holds, and at most 64 MiB (67,108,864 bytes).
        if (headerSize > static_cast<uint64_t>(fileSize) || headerSize > (64u << 20)) {
            if (loadError) *loadError = -2;
            ReportKitMessage("E2011041901:Illegal AWB file.");
            return nullptr;
        }
        bank->m_header.resize(static_cast<size_t>(headerSize));
        // A short read counts as failure. The opened header points into m_header, so that vector
        // must not be resized or reassigned after this.
        if (files.ReadFile(path, 0, bank->m_header.data(), bank->m_header.size()) !=
                static_cast<int64_t>(headerSize) ||
            !bank->m_afs2.Open(bank->m_header.data(), bank->m_header.size())) {
            if (loadError) *loadError = -2;
            ReportKitMessage("E2011041901:Illegal AWB file.");
            return nullptr;
        }
        bank->m_layout = WaveBankLayout::Afs2;
        return bank;
    }
    if (std::memcmp(head, "CPK ", 4) == 0) {
        bank->m_layout = WaveBankLayout::Cpk;
        bank->m_cpkFile = std::make_unique<CpkFile>();
        bank->m_cpkFile->files = &files;
        bank->m_cpkFile->path = path;
        bank->m_cpk = std::make_unique<CpkAnalyzer>();
        const CpkSource source{&CpkFile::Read, bank->m_cpkFile.get()};
        if (!bank->m_cpk->MountNow(source, path, 0) || bank->m_cpk->Header().files == 0) {
            if (loadError) *loadError = -2;
            ReportKitMessage("E2011042101:Illegal AWB file.(path:%s)", path);
            return nullptr;
        }
        return bank;
    }
    if (loadError) *loadError = -2;
    ReportKitMessage("E2011041901:Illegal AWB file.");
    return nullptr;
}

std::unique_ptr<WaveBank> WaveBank::OpenStreamFromHeader(SoundFileAccess& files, const char* path,
                                                         const uint8_t* header, size_t size) {
    if (!Afs2Header::IsPresent(header, size)) {
        ReportKitMessage("E2011061601:AWB Header is not AFS2.");
        return nullptr;
    }
    std::unique_ptr<WaveBank> bank(new WaveBank());
    // The header is copied first and opened from the copy, so the caller may release its bytes
    // once this returns.
    bank->m_header.assign(header, header + size);
    if (!bank->m_afs2.Open(bank->m_header.data(), bank->m_header.size())) {
        ReportKitMessage("E2011121202:Input data size is smaller than need AFS2 header size");
        return nullptr;
    }
    // Only the size is asked for. The file's own header is not read or compared with the copy, so
    // the two must belong together.
    const int64_t fileSize = path ? files.FileSize(path) : -1;
    if (fileSize < 0) {
        FormatTrace("WaveBank::OpenStreamFromHeader: cannot open %s", path ? path : "(none)");
        ReportKitMessage("E2011062801:Can not create AWB handle in ACB.");
        return nullptr;
    }
    bank->m_kind = WaveBankKind::Stream;
    bank->m_layout = WaveBankLayout::Afs2;
    bank->m_path = path;
    bank->m_files = &files;
    bank->m_fileSize = static_cast<uint64_t>(fileSize);
    return bank;
}

// The limit depends on the bank: a CPK count keeps its low 16 bits, a memory AFS2 bank is held
// below 65,536, and a stream AFS2 count is returned as it is.
uint32_t WaveBank::EntryCount() const {
    if (m_layout == WaveBankLayout::Cpk) return m_cpk->Header().files & 0xFFFF;
    const uint32_t count = m_afs2.EntryCount();
    if (m_kind == WaveBankKind::Memory && count >= 65536) {
        ReportKitMessage("E2011121201:Num contents is over specified.(%d in)", static_cast<int32_t>(count));
        return 0;
    }
    return count;
}

// On failure the outputs keep their old values, unlike FindInFile, which resets them first.
bool WaveBank::FindInMemory(int64_t id, const uint8_t** data, uint32_t* size) const {
    if (m_kind != WaveBankKind::Memory || id < 0) return false;
    if (m_layout == WaveBankLayout::Cpk) {
        CpkFileInfo info;
        if (id > 0xFFFF || !m_cpk->FindById(static_cast<uint32_t>(id), &info)) return false;
        // Compared by subtraction so that the sum cannot overflow. In a 1000-byte image, position
        // 900 with size 200 fails because only 100 bytes remain.
        if (info.position > m_imageSize || info.storedSize > m_imageSize - info.position) return false;
        *data = m_image + info.position;
        *size = info.storedSize;
        return true;
    }
    // Applies the same limit as EntryCount, but without its message.
    if (m_afs2.EntryCount() >= 65536) return false;
    uint64_t start = 0;
    uint32_t n = 0;
    if (!m_afs2.Find(id, nullptr, &start, &n, m_imageSize)) return false;
    *data = m_image + start;
    *size = n;
    return true;
}

bool WaveBank::FindInFile(int64_t id, int64_t* offset, uint32_t* size) const {
    *offset = -1;
    *size = 0;
    // Asking a memory bank returns false without a message; the messages below are for ids that
    // are not found.
    if (m_kind != WaveBankKind::Stream) return false;
    if (m_layout == WaveBankLayout::Cpk) {
        CpkFileInfo info;
        // The id is range-checked before the cast, so a negative or very large one cannot wrap
        // into a valid 32-bit id.
        if (id < 0 || id > 0xFFFF || !m_cpk->FindById(static_cast<uint32_t>(id), &info) ||
            info.position + info.storedSize > m_fileSize) {
            ReportKitMessage("E2010012701:Specified ID is out of range.");
            return false;
        }
        *offset = static_cast<int64_t>(info.position);
        *size = info.storedSize;
        return true;
    }
    uint64_t start = 0;
    // Find writes size only on success, so the 0 set above still stands when this fails.
    if (!m_afs2.Find(id, nullptr, &start, size, m_fileSize)) {
        ReportKitMessage("E2011041810:Specified ID is out of range.");
        return false;
    }
    *offset = static_cast<int64_t>(start);
    return true;
}

}  // namespace audio
