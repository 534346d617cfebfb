#include "base/fs/SsaArchive.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/data/ByteOrder.h"
#include "base/fs/Cmpl.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"

namespace tpk::fs {

namespace {

constexpr FileHeaderId kSsaId = {MakeMagic('S', 'S', 'A', 0), kSsaVersion};
// One LZSS group (a flag byte and eight two-byte references) yields at most
// 8 x 18 bytes from 17 stored bytes, so no entry expands by more than this.
constexpr uint64_t kMaxExpansionRatio = 9;

// A byte range [begin, end) of the header block.
struct Span {
    uint64_t begin = 0;
    uint64_t end = 0;
};

bool Overlap(const Span& a, const Span& b) {
    return a.begin < a.end && b.begin < b.end && a.begin < b.end && b.begin < a.end;
}

uint64_t EntryAt(const SsaHeader& h, uint32_t index) { return h.entryTableOffset + uint64_t{index} * kSsaEntrySize; }

// The header words and the three tables: every byte the conversion turns as
// a word. Names must stay clear of them, and they of each other, or one
// conversion would undo or garble another and a later look-up would follow
// an offset nobody checked.
struct RecordAreas {
    Span areas[4];

    explicit RecordAreas(const SsaHeader& h)
        : areas{{0, kSsaHeaderSize},
                {h.entryTableOffset, h.entryTableOffset + uint64_t{h.entryCount} * kSsaEntrySize},
                {h.nameTableOffset, h.nameTableOffset + uint64_t{h.entryCount} * kSsaNameRecordSize},
                {h.groupTableOffset, h.groupTableOffset + uint64_t{h.groupCount} * 4}} {}

    bool Disjoint() const {
        for (size_t i = 0; i < std::size(areas); ++i)
            for (size_t j = i + 1; j < std::size(areas); ++j)
                if (Overlap(areas[i], areas[j])) return false;
        return true;
    }
    bool Clear(const Span& text) const {
        for (const Span& area : areas)
            if (Overlap(area, text)) return false;
        return true;
    }
};

// A name referenced from the record at recordOffset: it must start at an
// even offset inside the block, end (its zero unit included) inside it and
// lie clear of every record.
bool NameSound(const uint8_t* block, size_t size, const RecordAreas& records, uint64_t recordOffset,
               uint32_t relative) {
    const int64_t offset = static_cast<int64_t>(recordOffset) + static_cast<int32_t>(relative);
    // UTF-16 units are read in place, so an odd offset would misalign them.
    if (offset < 0 || (offset & 1)) return false;
    for (uint64_t at = static_cast<uint64_t>(offset); at + 2 <= size; at += 2)
        if (block[at] == 0 && block[at + 1] == 0) return records.Clear({static_cast<uint64_t>(offset), at + 2});
    return false;
}

uint64_t WordsFor(uint32_t bytes) { return (uint64_t{bytes} + 7) / 8; }

bool TableInside(uint64_t offset, uint64_t count, uint64_t itemSize, uint64_t size) {
    return offset <= size && count <= (size - offset) / itemSize;
}

// Reads through the engine's file layer, so virtual paths ("app:/...") go
// through the path converter and whatever implementation is installed. The
// layer reports a read that meets the end of the file early as done, so reads
// are checked against the file size here.
class IoSsaFile final : public SsaFile {
public:
    bool Open(const std::u16string& path) override {
        m_io.Close();
        m_position = 0;
        if (!m_io.Open(path, kIoModeRead)) return false;
        m_size = m_io.GetSize();
        return true;
    }
    bool Read(void* out, uint32_t size) override {
        const uint64_t end = static_cast<uint64_t>(m_size);
        if (m_size >= 0 && (m_position > end || end - m_position < size)) return false;
        if (m_io.Read(out, size) != kIoStatusDone) return false;
        m_position += size;
        return true;
    }
    bool Seek(uint64_t offset) override {
        if (m_size >= 0 && offset > static_cast<uint64_t>(m_size)) return false;
        // The layer moves by signed 32-bit steps.
        constexpr uint64_t kStep = INT32_MAX;
        if (!m_io.Seek(0, kIoSeekBegin)) return false;
        for (uint64_t left = offset; left > 0;) {
            const uint64_t step = left < kStep ? left : kStep;
            if (!m_io.Seek(static_cast<int32_t>(step), kIoSeekCurrent)) return false;
            left -= step;
        }
        m_position = offset;
        return true;
    }
    int64_t GetSize() override { return m_size; }

private:
    IoBase m_io;
    int64_t m_size = -1;
    uint64_t m_position = 0;
};

class MemorySsaFile final : public SsaFile {
public:
    MemorySsaFile(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    bool Open(const std::u16string&) override {
        m_position = 0;
        return m_data != nullptr || m_size == 0;
    }
    bool Read(void* out, uint32_t size) override {
        if (m_position > m_size || m_size - m_position < size) return false;
        if (size) std::memcpy(out, m_data + m_position, size);
        m_position += size;
        return true;
    }
    bool Seek(uint64_t offset) override {
        if (offset > m_size) return false;
        m_position = offset;
        return true;
    }
    int64_t GetSize() override { return static_cast<int64_t>(m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    uint64_t m_position = 0;
};

// Reads size bytes in transfers of at most kSsaMaxTransfer.
bool ReadAll(SsaFile& file, uint8_t* out, uint64_t size) {
    while (size > 0) {
        const uint32_t part = size > kSsaMaxTransfer ? kSsaMaxTransfer : static_cast<uint32_t>(size);
        if (!file.Read(out, part)) return false;
        out += part;
        size -= part;
    }
    return true;
}

// Loads the 40-byte header and the rest of the header block after it; the
// block stays in the file's order. Sizes that cannot hold for a file of this
// size are refused before anything is allocated for them.
enum class HeaderLoad { Ok, ReadError, BadHeader, BadSizes };

HeaderLoad LoadHeaderBlock(SsaFile& file, ut::Buffer<uint8_t>& block, SsaHeader& header) {
    uint8_t head[kSsaHeaderSize];
    if (!file.Read(head, kSsaHeaderSize)) return HeaderLoad::BadHeader;
    if (!ssa::ReadHeader(head, sizeof(head), header)) return HeaderLoad::BadHeader;
    const int64_t fileSize = file.GetSize();
    if (header.headerBlockSize < kSsaHeaderSize ||
        (fileSize >= 0 && (header.headerBlockSize > static_cast<uint64_t>(fileSize) ||
                           header.largestStored > static_cast<uint64_t>(fileSize))))
        return HeaderLoad::BadSizes;
    block.Clear();
    block.Resize(header.headerBlockSize);
    std::memcpy(block.Data(), head, kSsaHeaderSize);
    if (!ReadAll(file, block.Data() + kSsaHeaderSize, header.headerBlockSize - kSsaHeaderSize))
        return HeaderLoad::ReadError;
    return HeaderLoad::Ok;
}

}  // namespace

std::unique_ptr<SsaFile> CreateIoSsaFile() { return std::make_unique<IoSsaFile>(); }

std::unique_ptr<SsaFile> CreateMemorySsaFile(const void* data, size_t size) {
    return std::make_unique<MemorySsaFile>(data, size);
}

namespace ssa {

bool ReadHeader(const void* data, size_t size, SsaHeader& header) {
    ByteSwapContext context;
    if (size < kSsaHeaderSize || CheckFileHeader(context, kSsaId, data, size) == kHeaderInvalid) return false;
    uint32_t words[10];
    for (int i = 0; i < 10; ++i) words[i] = context.Read32(static_cast<const uint8_t*>(data) + 4 * i);
    std::memcpy(&header, words, sizeof(words));
    return true;
}

bool SwapEndian(void* blockPointer, size_t size) {
    auto* block = static_cast<uint8_t*>(blockPointer);
    ByteSwapContext context;
    if (size < kSsaHeaderSize || CheckFileHeader(context, kSsaId, block, size) == kHeaderInvalid) return false;
    uint32_t words[10];
    for (int i = 0; i < 10; ++i) words[i] = context.Swap32(block + 4 * i);
    SsaHeader h;
    std::memcpy(&h, words, sizeof(words));
    const RecordAreas records(h);
    if (h.headerBlockSize < kSsaHeaderSize || h.headerBlockSize > size ||
        !TableInside(h.entryTableOffset, h.entryCount, kSsaEntrySize, size) ||
        !TableInside(h.nameTableOffset, h.entryCount, kSsaNameRecordSize, size) ||
        !TableInside(h.groupTableOffset, h.groupCount, 4, size) || !records.Disjoint() ||
        h.largestExpanded > static_cast<uint64_t>(h.largestStored) * kMaxExpansionRatio)
        return false;
    // Every name is checked before it is swapped, so a swap never runs past
    // the block or into a table; the zero unit reads the same in both orders.
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const uint64_t at = h.nameTableOffset + uint64_t{i} * kSsaNameRecordSize;
        const uint32_t name = context.Swap32(block + at + offsetof(SsaNameRecord, nameOffset));
        context.Swap32(block + at + offsetof(SsaNameRecord, value));
        if (!NameSound(block, size, records, at, name)) return false;
        context.SwapString(block + at + static_cast<int32_t>(name));
    }
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const uint64_t at = EntryAt(h, i);
        if (!NameSound(block, size, records, at, context.Read32(block + at + offsetof(SsaEntry, nameOffset))) ||
            !SwapSsaEntry(block + at, context, block, block + size))
            return false;
        // The data offset is converted too: a seek after a passed-over entry
        // must find the data in archives of either order.
        context.Swap32(block + at + offsetof(SsaEntry, dataOffset));
        if (ReadEntry(block, h, i).storedSize > h.largestStored) return false;
    }
    for (uint32_t i = 0; i < h.groupCount; ++i) {
        const uint64_t at = h.groupTableOffset + uint64_t{i} * 4;
        const uint32_t name = context.Swap32(block + at);
        if (!NameSound(block, size, records, at, name)) return false;
        context.SwapString(block + at + static_cast<int32_t>(name));
    }
    return true;
}

SsaEntry ReadEntry(const uint8_t* block, const SsaHeader& header, uint32_t index) {
    SsaEntry entry;
    std::memcpy(&entry, block + EntryAt(header, index), sizeof(entry));
    return entry;
}

const char16_t* EntryName(const uint8_t* block, const SsaHeader& header, uint32_t index) {
    return reinterpret_cast<const char16_t*>(block + EntryAt(header, index) + ReadEntry(block, header, index).nameOffset);
}

}  // namespace ssa

StreamArchiveReader::StreamArchiveReader() : m_fileFactory(&CreateIoSsaFile) {}

StreamArchiveReader::~StreamArchiveReader() {
    m_expansion.Free();
    m_slots.Free();
}

void StreamArchiveReader::OnHeader(const uint8_t*, size_t) {}

void StreamArchiveReader::Run() { OnWork(); }

bool StreamArchiveReader::Read(const std::u16string& path) {
    m_status = kStatusRunning;
    m_headerEvent.Reset();
    m_doneEvent.Reset();
    m_path = path;
    m_readFailed = false;
    m_stop = false;
    m_slots.Free();
    for (uint32_t i = 0; i < m_slotCount; ++i) m_slots.Append(ut::SmartPtr<Slot>(new Slot));

    bool complete = false;
    if (!Start()) {
        DebugPrint("tpk::fs::StreamArchiveReader::Read(thread error. : %ls)\n", m_path.c_str());
        m_status = kStatusFailed;
    } else {
        m_headerEvent.Wait();
        if (m_status == kStatusRunning) complete = ConsumeEntries();
        m_doneEvent.Set();
        Join();
    }

    const bool quit = Quitting() && m_status == kStatusRunning;
    if (m_status == kStatusRunning) m_status = quit ? kStatusStopped : complete ? kStatusFinished : kStatusFailed;
    m_headerBlock.Free();
    m_slots.Free();
    m_expansion.Free();
    m_path.clear();
    return m_status == kStatusFinished;
}

bool StreamArchiveReader::ConsumeEntries() {
    const uint8_t* block = m_headerBlock.Data();
    SsaHeader h;
    std::memcpy(&h, block, sizeof(h));
    uint32_t slotIndex = 0;
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const SsaEntry entry = ssa::ReadEntry(block, h, i);
        if (entry.flags & kSsaEntryFlagSkip) continue;
        Slot& slot = *m_slots[slotIndex];
        slot.filled.Wait();
        if (Quitting() || m_readFailed) {
            m_stop = true;
            slot.free.Set();
            return false;
        }
        // A stored entry is handed on straight from its slot, which is given
        // back after OnEntry; a compressed one is expanded first and its
        // slot given back at once.
        const bool compressed = IsCmpl(slot.Bytes(), slot.used);
        const bool expanded = !compressed || ExpandSlot(slot, i);
        if (!expanded) m_stop = true;
        if (compressed || !expanded) slot.free.Set();
        if (!expanded) return false;

        SsaEntryRecord record;
        record.data = compressed ? m_expansion.Data() : slot.Bytes();
        record.size = compressed ? m_expansion.Count() : slot.used;
        record.name = ssa::EntryName(block, h, i);
        record.groupName = nullptr;
        if (entry.group < h.groupCount) {
            const uint8_t* groupSlot = block + h.groupTableOffset + uint64_t{entry.group} * 4;
            record.groupName = reinterpret_cast<const char16_t*>(groupSlot + LoadUnaligned<int32_t>(groupSlot));
        }
        OnEntry(record);
        if (!compressed) slot.free.Set();
        slotIndex = (slotIndex + 1) % m_slotCount;
    }
    return true;
}

bool StreamArchiveReader::ExpandSlot(Slot& slot, uint32_t index) {
    const uint8_t* data = slot.Bytes();
    const size_t size = slot.used;
    uint32_t expandedSize = 0;
    // The buffer was sized once from the header; a larger entry means the
    // header lies, and growing here would trust it further.
    if (ReadCmplSize(data, size, &expandedSize) && expandedSize <= m_expansion.Capacity() &&
        ExpandCmpl(data, size, m_expansion))
        return true;
    SsaHeader h;
    std::memcpy(&h, m_headerBlock.Data(), sizeof(h));
    DebugPrint(u"tpk::fs::StreamArchiveReader::Read(bad entry %s : %s)\n", ssa::EntryName(m_headerBlock.Data(), h, index),
               m_path.c_str());
    return false;
}

const char* StreamArchiveReader::PrepareHeader(SsaFile* file) {
    if (!file || !file->Open(m_path)) return "tpk::fs::StreamArchiveReader::OnWork(open error. : %ls)\n";
    SsaHeader h;
    switch (LoadHeaderBlock(*file, m_headerBlock, h)) {
        case HeaderLoad::Ok: break;
        case HeaderLoad::BadHeader: return "tpk::fs::StreamArchiveReader::OnWork( Error input file : %ls )\n";
        case HeaderLoad::BadSizes: return "tpk::fs::StreamArchiveReader::OnWork(bad header sizes. : %ls)\n";
        case HeaderLoad::ReadError: return "tpk::fs::StreamArchiveReader::OnWork(read error. : %ls)\n";
    }
    if (!ssa::SwapEndian(m_headerBlock.Data(), static_cast<size_t>(m_headerBlock.Count())))
        return "tpk::fs::ssa::SwapEndian( error. : %ls)\n";
    OnHeader(m_headerBlock.Data(), static_cast<size_t>(m_headerBlock.Count()));
    if (h.largestExpanded > m_expansion.Capacity()) m_expansion.SetCapacity(h.largestExpanded);
    for (auto& slot : m_slots)
        if (WordsFor(h.largestStored) > slot->words.Capacity()) slot->words.SetCapacity(WordsFor(h.largestStored));
    return nullptr;
}

void StreamArchiveReader::OnWork() {
    std::unique_ptr<SsaFile> file = m_fileFactory ? m_fileFactory() : nullptr;
    if (const char* failure = PrepareHeader(file.get())) {
        DebugPrint(failure, m_path.c_str());
        m_status = kStatusFailed;
        m_headerEvent.Set();
        return;
    }
    m_headerEvent.Set();
    ReadEntries(*file);
    m_doneEvent.Wait();
}

bool StreamArchiveReader::ReadEntries(SsaFile& file) {
    const uint8_t* block = m_headerBlock.Data();
    SsaHeader h;
    std::memcpy(&h, block, sizeof(h));
    uint64_t position = h.headerBlockSize;
    uint32_t slotIndex = 0;
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const SsaEntry entry = ssa::ReadEntry(block, h, i);
        if (entry.flags & kSsaEntryFlagSkip) continue;
        Slot& slot = *m_slots[slotIndex];
        if (Quitting() || m_stop) {
            slot.filled.Set();
            return false;
        }
        slot.free.Wait();
        if (m_stop) {
            slot.filled.Set();
            return false;
        }
        // The slot keeps the size of its largest entry so far: every entry
        // byte is read over, so only a new high-water mark needs filling, and
        // entries of varying sizes do not refill the slot each time.
        if (slot.words.Count() < WordsFor(entry.storedSize)) slot.words.Resize(WordsFor(entry.storedSize), 0);
        slot.used = entry.storedSize;
        // Entries follow each other; only a passed-over entry or an archive
        // written with gaps needs a seek.
        bool ok = entry.dataOffset == position || file.Seek(entry.dataOffset);
        ok = ok && ReadAll(file, slot.Bytes(), entry.storedSize);
        if (!ok) {
            DebugPrint("tpk::fs::StreamArchiveReader::OnWork(read error. : %ls)\n", m_path.c_str());
            m_readFailed = true;
            slot.filled.Set();
            return false;
        }
        position = uint64_t{entry.dataOffset} + entry.storedSize;
        slot.filled.Set();
        slotIndex = (slotIndex + 1) % m_slotCount;
    }
    return true;
}

RandomAccessArchive::RandomAccessArchive() : m_fileFactory(&CreateIoSsaFile) {}

RandomAccessArchive::~RandomAccessArchive() {
    m_file.reset();
    m_headerBlock.Free();
    m_work.Free();
}

bool RandomAccessArchive::Opne(const std::u16string& path) {
    m_file = m_fileFactory ? m_fileFactory() : nullptr;
    if (!m_file || !m_file->Open(path)) {
        DebugPrint("RandomAccessArchive::Opne( error : %ls )\n", path.c_str());
        m_file.reset();
        return false;
    }
    SsaHeader h;
    const HeaderLoad load = LoadHeaderBlock(*m_file, m_headerBlock, h);
    if (load != HeaderLoad::Ok) {
        // A file that is no archive at all is refused quietly.
        if (load != HeaderLoad::BadHeader) DebugPrint("RandomAccessArchive::Opne( read error : %ls )\n", path.c_str());
        m_headerBlock.Free();
        return false;
    }
    m_work.Clear();
    m_work.Resize(h.largestStored);
    return true;
}

}  // namespace tpk::fs
