#pragma once
// Wave banks: the encoded waveforms of a sound bank, found by waveform id.
// Two layouts: AFS2 (a little-endian header with an id table and an offset
// table; the magic may also read "CRIP") and the older layout, a CPK archive
// whose entries are found through its id table. A bank lies either in memory
// (an image inside a cue sheet or given by the caller, which must outlive the
// bank) or in a file read piece by piece (its table of contents read at
// creation through a SoundFileAccess). Every entry range is checked against
// the image or the file before it is handed out.
//
// A bank is built on one thread; once built its lookups may come from any
// thread. Ids are waveform ids, sizes and offsets bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class CpkAnalyzer;

// How the sound library reads files: by the path it was given (code page
// 932, as the file layer takes it). Implementations may be called from any
// thread that loads a bank or streams a wave.
class SoundFileAccess {
public:
    virtual ~SoundFileAccess() = default;
    // Size in bytes, or -1 when the file cannot be opened.
    virtual int64_t FileSize(const char* path) = 0;
    // Reads up to `size` bytes at `offset`; the bytes read, or -1 on failure.
    virtual int64_t ReadFile(const char* path, uint64_t offset, void* buffer, size_t size) = 0;
};

// The AFS2 header of a wave bank, read in place.
class Afs2Header {
public:
    static constexpr size_t kFixedSize = 16;
    // True when the data hold at least 16 bytes beginning with "AFS2" or "CRIP".
    static bool IsPresent(const uint8_t* data, size_t size);
    // Header size for a present header (16 + N x I + (N + 1) x W); 0 when not present.
    static uint64_t SizeOf(const uint8_t* data, size_t size);

    // Opens a header whose whole table lies in `size` bytes; false otherwise
    // (or for an alignment of 0).
    bool Open(const uint8_t* data, size_t size);
    uint32_t EntryCount() const { return m_count; }
    uint32_t Alignment() const { return m_alignment; }
    uint64_t HeaderSize() const { return m_headerSize; }
    // Id of entry k, and where its data begin and how long they are, before
    // any range check.
    uint32_t IdAt(uint32_t k) const;
    uint64_t OffsetAt(uint32_t k) const;
    // The entry of an id: index, data start (offset k rounded up to the
    // alignment) and size (up to offset k + 1). False for a negative id, an
    // id not in the table, or a range that is not start <= end <= `limit`.
    bool Find(int64_t id, uint32_t* index, uint64_t* start, uint32_t* size, uint64_t limit) const;

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_count = 0;
    uint32_t m_offsetWidth = 0;
    uint32_t m_idWidth = 0;
    uint32_t m_alignment = 1;
    uint64_t m_headerSize = 0;
};

enum class WaveBankKind : int32_t { Stream = 0, Memory = 1 };
enum class WaveBankLayout : int32_t { Afs2 = 0, Cpk = 1 };

// Load states of a bank.
constexpr int32_t kWaveBankLoading = 1;
constexpr int32_t kWaveBankComplete = 2;
constexpr int32_t kWaveBankError = 3;

class WaveBank {
public:
    ~WaveBank();
    WaveBank(const WaveBank&) = delete;
    WaveBank& operator=(const WaveBank&) = delete;

    // A memory bank over an image: AFS2 when it has that header, otherwise
    // the CPK layout. Null, with the kit's message, for a missing or too
    // small image or one that cannot be read.
    static std::unique_ptr<WaveBank> OpenMemory(const uint8_t* image, size_t size);
    // A stream bank over a file, its table of contents read now. Null, with
    // the kit's message, when the file cannot be read or is no wave bank;
    // `loadError` then receives the reason (-1: not readable, -2: not a bank).
    static std::unique_ptr<WaveBank> OpenStream(SoundFileAccess& files, const char* path, int32_t* loadError = nullptr);
    // A stream bank whose AFS2 header comes from a copy (kept by the cue
    // sheet); the file is only checked to exist.
    static std::unique_ptr<WaveBank> OpenStreamFromHeader(SoundFileAccess& files, const char* path,
                                                          const uint8_t* header, size_t size);

    WaveBankKind Kind() const { return m_kind; }
    WaveBankLayout Layout() const { return m_layout; }
    int32_t LoadStatus() const { return kWaveBankComplete; }
    // Entries of the bank; for a memory AFS2 bank of 65,536 or more, 0 with
    // the kit's message.
    uint32_t EntryCount() const;
    // Where an entry's bytes lie in memory (memory banks). False for an
    // unknown id, silently.
    bool FindInMemory(int64_t id, const uint8_t** data, uint32_t* size) const;
    // Where an entry's bytes lie in the file (stream banks): offset -1 and
    // size 0 with the kit's message for an unknown id.
    bool FindInFile(int64_t id, int64_t* offset, uint32_t* size) const;
    const std::string& Path() const { return m_path; }
    // The file the bank reads (stream banks).
    SoundFileAccess* Files() const { return m_files; }

private:
    WaveBank() = default;

    WaveBankKind m_kind = WaveBankKind::Memory;
    WaveBankLayout m_layout = WaveBankLayout::Afs2;
    const uint8_t* m_image = nullptr;
    size_t m_imageSize = 0;
    std::vector<uint8_t> m_header;  // stream AFS2: the table of contents
    Afs2Header m_afs2;
    std::unique_ptr<CpkAnalyzer> m_cpk;
    struct CpkFile;
    std::unique_ptr<CpkFile> m_cpkFile;
    std::string m_path;
    SoundFileAccess* m_files = nullptr;
    uint64_t m_fileSize = 0;
};

}  // namespace audio
