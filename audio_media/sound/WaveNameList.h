#pragma once
// A wave-name list ("AWBE"): names for the waves of one wave bank, so voice
// lines play by name without a cue sheet. Header {magic, version 0x100,
// entry count, name-table offset, id-table offset} in either byte order;
// each name offset is relative to its own slot; names are zero-ended code
// page 932 texts sorted byte-wise; ids are the wave bank's 16-bit ids.
//
// Prepare converts a list in place once (the loader's thread); afterwards a
// WaveNameList is a read-only view that any thread may search. The bytes
// belong to the caller and must outlive the view.
#include <cstddef>
#include <cstdint>

namespace audio {

class WaveNameList {
public:
    static constexpr uint32_t kMagic = 0x45425741;
    static constexpr uint32_t kVersion = 0x100;
    static constexpr uint32_t kHeaderSize = 20;

    // Checks the header and both tables against the size, brings the list
    // into the wanted order in place, then checks that every name starts and
    // ends inside the bytes (one pass over the bytes, whatever the count).
    // False (with a trace line, the bytes as they were) for a wrong magic or
    // version, tables that overlap each other, or anything that would lie
    // outside the bytes.
    static bool Prepare(void* bytes, size_t size, bool wantBigEndian);

    WaveNameList() = default;
    // A view over a prepared list.
    WaveNameList(const void* bytes, size_t size) : m_bytes(static_cast<const uint8_t*>(bytes)), m_size(size) {}

    uint32_t Count() const;
    const char* Name(uint32_t index) const;
    uint16_t WaveId(uint32_t index) const;
    // Entry index of a name, or -1.
    int32_t Find(const char* name) const;

private:
    const uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
};

}  // namespace audio
