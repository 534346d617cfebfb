#pragma once
// SSA stream archives: many small resources stored one after another (each a
// "CMPL" image or stored as is) behind one header block that lists them.
//
// Header block layout (the file's byte order; offsets from the block start):
// ten 32-bit words {magic "SSA\0", version 0x110, header-block size, largest
// stored entry, largest expanded entry, entry count, entry-table offset,
// name-record-table offset, group-name count, group-name-table offset}, then
// 32-byte entries {name offset from the entry, stored size, group index,
// flags byte (bit 0: stream readers pass over it), 64-bit value, file offset
// of the data, unused word}, 8-byte name records and group-name offsets (each
// from its own slot) to zero-ended UTF-16 strings.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/HandOverEvent.h"
#include "base/threads/Thread.h"

namespace tpk::fs {

constexpr uint32_t kSsaVersion = 0x110;
constexpr uint32_t kSsaHeaderSize = 40;
constexpr uint32_t kSsaEntrySize = 32;
constexpr uint32_t kSsaNameRecordSize = 8;
constexpr uint8_t kSsaEntryFlagSkip = 0x01;
// Largest single read transfer of the read-ahead thread, in bytes.
constexpr uint32_t kSsaMaxTransfer = 40960000;

// Host-order view of the ten header words.
struct SsaHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t headerBlockSize;
    uint32_t largestStored;
    uint32_t largestExpanded;
    uint32_t entryCount;
    uint32_t entryTableOffset;
    uint32_t nameTableOffset;
    uint32_t groupCount;
    uint32_t groupTableOffset;
};

// One entry of the entry table. Fields are in host order once the block is
// converted; entries need not be aligned in the block, so they are copied out
// (ssa::ReadEntry) rather than addressed in place.
struct SsaEntry {
    int32_t nameOffset;    // from the entry's first byte to its zero-ended UTF-16 name
    uint32_t storedSize;   // bytes of the entry's data in the file
    uint32_t group;        // index into the group-name table
    uint8_t flags;         // kSsaEntryFlagSkip
    uint8_t unconverted[3];
    uint64_t value;        // converted as one 64-bit unit; not used by the readers
    uint32_t dataOffset;   // file offset of the entry's data
    uint32_t unused;
};
static_assert(sizeof(SsaEntry) == kSsaEntrySize);
static_assert(offsetof(SsaEntry, storedSize) == 4 && offsetof(SsaEntry, group) == 8 &&
              offsetof(SsaEntry, flags) == 12 && offsetof(SsaEntry, value) == 16 &&
              offsetof(SsaEntry, dataOffset) == 24);

// One record of the name table, sorted by name: the name (an offset from the
// record) and the value a look-up by that name answers.
struct SsaNameRecord {
    int32_t nameOffset;
    uint32_t value;
};
static_assert(sizeof(SsaNameRecord) == kSsaNameRecordSize);

// Where archive bytes come from: a file by path, or memory for tests and
// fuzzing. One source per pass, used only by the thread running the pass.
class SsaFile {
public:
    virtual ~SsaFile() = default;
    virtual bool Open(const std::u16string& path) = 0;
    // Reads exactly size bytes at the current position; false on an error or
    // a short read.
    virtual bool Read(void* out, uint32_t size) = 0;
    // Moves to offset bytes from the start; false when that fails.
    virtual bool Seek(uint64_t offset) = 0;
    // Size in bytes; -1 when unknown.
    virtual int64_t GetSize() = 0;
};
using SsaFileFactory = std::function<std::unique_ptr<SsaFile>()>;

// The engine's file layer (IoBase): the path converter maps the path and the
// installed file implementation opens it. The default source.
std::unique_ptr<SsaFile> CreateIoSsaFile();
// A read-only view of bytes the caller keeps alive; the path is ignored.
std::unique_ptr<SsaFile> CreateMemorySsaFile(const void* data, size_t size);

namespace ssa {
// Converts a loaded header block of size bytes to host order in place and
// checks its structure: every table lies inside the block and no two of them
// (nor the header words) overlap; every name is an even offset to a string
// that ends inside the block and lies clear of every table; no entry is
// larger than the largest stored entry. A block of either order is checked.
// False for a bad header or structure (the block may then be half converted).
bool SwapEndian(void* block, size_t size);
// The host-order header words of a block in either order; false when the
// magic and version match in neither.
bool ReadHeader(const void* data, size_t size, SsaHeader& header);
// Entry `index` of a converted block and its name; the caller keeps index
// below the header's entry count (SwapEndian checked the table and names).
SsaEntry ReadEntry(const uint8_t* block, const SsaHeader& header, uint32_t index);
const char16_t* EntryName(const uint8_t* block, const SsaHeader& header, uint32_t index);
}  // namespace ssa

// One expanded entry handed to StreamArchiveReader::OnEntry; the pointers are
// valid only during the call.
struct SsaEntryRecord {
    const uint8_t* data;
    uint64_t size;
    const char16_t* name;
    const char16_t* groupName;  // null when the archive has no such group
};

// Reads an SSA archive start to end. A read-ahead thread reads stored
// entries into a ring of four slots while the calling thread expands each
// one and hands it to OnEntry. Read and the virtual hooks run on the caller's
// thread; the owner keeps the object alive across Read. Status: 0 never run,
// 2 running, 1 failed, 3 finished, 4 stopped by the quit flag.
class StreamArchiveReader : public th::Thread {
public:
    static constexpr int32_t kStatusNeverRun = 0;
    static constexpr int32_t kStatusFailed = 1;
    static constexpr int32_t kStatusRunning = 2;
    static constexpr int32_t kStatusFinished = 3;
    static constexpr int32_t kStatusStopped = 4;

    StreamArchiveReader();
    ~StreamArchiveReader() override;

    // One whole pass; true when every entry reached OnEntry.
    bool Read(const std::u16string& path);
    int32_t GetStatus() const { return m_status.load(); }

    // The source of later passes (default: the engine's file layer).
    void SetFileFactory(SsaFileFactory factory) { m_fileFactory = std::move(factory); }
    // The program's quit flag, tested by both threads before each entry;
    // null (the default) means the pass is never cut short.
    void SetQuitFlag(const std::atomic<bool>* flag) { m_quitFlag = flag; }

protected:
    // Sees the converted header block before any entry; runs on the
    // read-ahead thread while the caller waits for the header.
    virtual void OnHeader(const uint8_t* block, size_t size);
    virtual void OnEntry(const SsaEntryRecord& entry) = 0;

private:
    struct Slot {
        // Held as 8-byte words: sizing the slot then fills with wide stores
        // instead of byte by byte.
        ut::Buffer<uint64_t> words;
        // Bytes of the current entry at the start of the words.
        uint32_t used = 0;
        uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.Data()); }
        th::HandOverEvent free{true};
        th::HandOverEvent filled{false};
    };

    void Run() override;
    void OnWork();
    // Loads and converts the header block and sizes the buffers; null when
    // that worked, else the trace line (one %ls: the path) of the failure.
    const char* PrepareHeader(SsaFile* file);
    bool ReadEntries(SsaFile& file);
    bool Quitting() const { return m_quitFlag && m_quitFlag->load(std::memory_order_relaxed); }
    bool ConsumeEntries();
    bool ExpandSlot(Slot& slot, uint32_t index);

    uint32_t m_slotCount = 4;
    ut::Buffer<ut::SmartPtr<Slot>> m_slots;
    th::HandOverEvent m_headerEvent;
    th::HandOverEvent m_doneEvent;
    std::u16string m_path;
    ut::Buffer<uint8_t> m_expansion;
    std::atomic<int32_t> m_status{kStatusNeverRun};
    // Set by the read-ahead thread before it gives up on a transfer.
    std::atomic<bool> m_readFailed{false};
    // Set by the caller when it gives up, so that the thread stops too.
    std::atomic<bool> m_stop{false};
    ut::Buffer<uint8_t> m_headerBlock;
    SsaFileFactory m_fileFactory;
    const std::atomic<bool>* m_quitFlag = nullptr;
};

// An SSA archive opened for random access: keeps the header block as stored
// (no byte-order conversion) and a work buffer sized to the largest stored
// entry. One thread at a time; owned by its user (the texture streamer).
class RandomAccessArchive {
public:
    RandomAccessArchive();
    ~RandomAccessArchive();
    RandomAccessArchive(const RandomAccessArchive&) = delete;
    RandomAccessArchive& operator=(const RandomAccessArchive&) = delete;

    bool Opne(const std::u16string& path);
    void SetFileFactory(SsaFileFactory factory) { m_fileFactory = std::move(factory); }

    const ut::Buffer<uint8_t>& GetHeaderBlock() const { return m_headerBlock; }
    ut::Buffer<uint8_t>& GetWorkBuffer() { return m_work; }
    SsaFile* GetFile() const { return m_file.get(); }

private:
    std::unique_ptr<SsaFile> m_file;
    ut::Buffer<uint8_t> m_headerBlock;
    ut::Buffer<uint8_t> m_work;
    SsaFileFactory m_fileFactory;
};

}  // namespace tpk::fs
