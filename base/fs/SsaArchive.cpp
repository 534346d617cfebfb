#include "base/fs/SsaArchive.h"

#include <cstdint>
#include <cstring>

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

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// True when a zero-ended UTF-16 string starts at an even offset inside the
// block and ends inside it.
bool StringInside(const uint8_t* block, size_t size, int64_t offset) {
    if (offset < 0 || static_cast<uint64_t>(offset) >= size || (offset & 1)) return false;
    for (uint64_t at = static_cast<uint64_t>(offset); at + 2 <= size; at += 2)
        if (block[at] == 0 && block[at + 1] == 0) return true;
    return false;
}

// Offset from the block start of a string referenced from the record at
// recordOffset by a signed offset.
int64_t Target(uint64_t recordOffset, uint32_t relative) {
    return static_cast<int64_t>(recordOffset) + static_cast<int32_t>(relative);
}

uint64_t WordsFor(uint32_t bytes) { return (uint64_t{bytes} + 7) / 8; }

bool TableInside(uint64_t offset, uint64_t count, uint64_t itemSize, uint64_t size) {
    return offset >= kSsaHeaderSize && offset <= size && count <= (size - offset) / itemSize;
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
    if (h.headerBlockSize < kSsaHeaderSize || h.headerBlockSize > size ||
        !TableInside(h.entryTableOffset, h.entryCount, kSsaEntrySize, size) ||
        !TableInside(h.nameTableOffset, h.entryCount, kSsaNameRecordSize, size) ||
        !TableInside(h.groupTableOffset, h.groupCount, 4, size) ||
        h.largestExpanded > static_cast<uint64_t>(h.largestStored) * kMaxExpansionRatio)
        return false;
    // Every string is checked before it is swapped so that a swap never runs
    // past the block; the zero unit reads the same in both orders.
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const uint64_t at = h.nameTableOffset + uint64_t{i} * kSsaNameRecordSize;
        const int64_t name = Target(at, context.Swap32(block + at));
        context.Swap32(block + at + 4);
        if (!StringInside(block, size, name)) return false;
        context.SwapString(block + name, (size - static_cast<uint64_t>(name)) / 2);
    }
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const uint64_t at = h.entryTableOffset + uint64_t{i} * kSsaEntrySize;
        if (!StringInside(block, size, Target(at, context.Read32(block + at)))) return false;
        if (!SwapSsaEntry(block + at, context, block, block + size)) return false;
        // The data offset is converted too: a seek after a passed-over entry
        // must find the data in archives of either order.
        context.Swap32(block + at + 24);
        if (Load32(block + at + 4) > h.largestStored) return false;
    }
    for (uint32_t i = 0; i < h.groupCount; ++i) {
        const uint64_t at = h.groupTableOffset + uint64_t{i} * 4;
        const int64_t name = Target(at, context.Swap32(block + at));
        if (!StringInside(block, size, name)) return false;
        context.SwapString(block + name, (size - static_cast<uint64_t>(name)) / 2);
    }
    return true;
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
        const uint8_t* entry = block + h.entryTableOffset + uint64_t{i} * kSsaEntrySize;
        if (entry[12] & kSsaEntryFlagSkip) continue;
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
        const bool expanded = !compressed || ExpandSlot(slot, entry);
        if (!expanded) m_stop = true;
        if (compressed || !expanded) slot.free.Set();
        if (!expanded) return false;

        SsaEntryRecord record;
        record.data = compressed ? m_expansion.Data() : slot.Bytes();
        record.size = compressed ? m_expansion.Count() : slot.used;
        record.name = reinterpret_cast<const char16_t*>(entry + static_cast<int32_t>(Load32(entry)));
        const uint32_t group = Load32(entry + 8);
        record.groupName = nullptr;
        if (group < h.groupCount) {
            const uint8_t* groupSlot = block + h.groupTableOffset + uint64_t{group} * 4;
            record.groupName = reinterpret_cast<const char16_t*>(groupSlot + static_cast<int32_t>(Load32(groupSlot)));
        }
        OnEntry(record);
        if (!compressed) slot.free.Set();
        slotIndex = (slotIndex + 1) % m_slotCount;
    }
    return true;
}

bool StreamArchiveReader::ExpandSlot(Slot& slot, const uint8_t* entry) {
    const uint8_t* data = slot.Bytes();
    const size_t size = slot.used;
    uint32_t expandedSize = 0;
    // The buffer was sized once from the header; a larger entry means the
    // header lies, and growing here would trust it further.
    if (ReadCmplSize(data, size, &expandedSize) && expandedSize <= m_expansion.Capacity() &&
        ExpandCmpl(data, size, m_expansion))
        return true;
    const char16_t* name = reinterpret_cast<const char16_t*>(entry + static_cast<int32_t>(Load32(entry)));
    DebugPrint(u"tpk::fs::StreamArchiveReader::Read(bad entry %s : %s)\n", name, m_path.c_str());
    return false;
}

void StreamArchiveReader::OnWork() {
    std::unique_ptr<SsaFile> file = m_fileFactory ? m_fileFactory() : nullptr;
    if (!file || !file->Open(m_path)) {
        DebugPrint("tpk::fs::StreamArchiveReader::OnWork(open error. : %ls)\n", m_path.c_str());
        m_status = kStatusFailed;
        m_headerEvent.Set();
        return;
    }
    SsaHeader h;
    switch (LoadHeaderBlock(*file, m_headerBlock, h)) {
        case HeaderLoad::Ok:
            break;
        case HeaderLoad::BadHeader:
            DebugPrint("tpk::fs::StreamArchiveReader::OnWork( Error input file : %ls )\n", m_path.c_str());
            m_status = kStatusFailed;
            m_headerEvent.Set();
            return;
        case HeaderLoad::BadSizes:
            DebugPrint("tpk::fs::StreamArchiveReader::OnWork(bad header sizes. : %ls)\n", m_path.c_str());
            m_status = kStatusFailed;
            m_headerEvent.Set();
            return;
        case HeaderLoad::ReadError:
            DebugPrint("tpk::fs::StreamArchiveReader::OnWork(read error. : %ls)\n", m_path.c_str());
            m_status = kStatusFailed;
            m_headerEvent.Set();
            return;
    }
    if (!ssa::SwapEndian(m_headerBlock.Data(), static_cast<size_t>(m_headerBlock.Count()))) {
        DebugPrint("tpk::fs::ssa::SwapEndian( error. : %ls)\n", m_path.c_str());
        m_status = kStatusFailed;
        m_headerEvent.Set();
        return;
    }
    OnHeader(m_headerBlock.Data(), static_cast<size_t>(m_headerBlock.Count()));
    if (h.largestExpanded > m_expansion.Capacity()) m_expansion.SetCapacity(h.largestExpanded);
    for (auto& slot : m_slots)
        if (WordsFor(h.largestStored) > slot->words.Capacity()) slot->words.SetCapacity(WordsFor(h.largestStored));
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
        const uint8_t* entry = block + h.entryTableOffset + uint64_t{i} * kSsaEntrySize;
        if (entry[12] & kSsaEntryFlagSkip) continue;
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
        const uint32_t stored = Load32(entry + 4);
        const uint32_t offset = Load32(entry + 24);
        // The slot keeps the size of its largest entry so far: every entry
        // byte is read over, so only a new high-water mark needs filling, and
        // entries of varying sizes do not refill the slot each time.
        if (slot.words.Count() < WordsFor(stored)) slot.words.Resize(WordsFor(stored), 0);
        slot.used = stored;
        // Entries follow each other; only a passed-over entry or an archive
        // written with gaps needs a seek.
        bool ok = offset == position || file.Seek(offset);
        ok = ok && ReadAll(file, slot.Bytes(), stored);
        if (!ok) {
            DebugPrint("tpk::fs::StreamArchiveReader::OnWork(read error. : %ls)\n", m_path.c_str());
            m_readFailed = true;
            slot.filled.Set();
            return false;
        }
        position = uint64_t{offset} + stored;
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
    switch (LoadHeaderBlock(*m_file, m_headerBlock, h)) {
        case HeaderLoad::Ok:
            break;
        case HeaderLoad::BadHeader:
            m_headerBlock.Free();
            return false;
        case HeaderLoad::BadSizes:
        case HeaderLoad::ReadError:
            DebugPrint("RandomAccessArchive::Opne( read error : %ls )\n", path.c_str());
            m_headerBlock.Free();
            return false;
    }
    m_work.Clear();
    m_work.Resize(h.largestStored);
    return true;
}

}  // namespace tpk::fs
