#pragma once
// Little growable byte sink used by every data writer: appends scalars in a
// chosen byte order, patches earlier offsets, pads to alignments.
// Single-threaded; owned by the writer that fills it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

enum class Endian { Little, Big };

class ByteWriter {
public:
    explicit ByteWriter(Endian endian = Endian::Little) : m_endian(endian) {}

    Endian GetEndian() const { return m_endian; }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { PutScalar(v, 2); }
    void U32(uint32_t v) { PutScalar(v, 4); }
    void U64(uint64_t v) { PutScalar(v, 8); }
    void I32(int32_t v) { PutScalar(static_cast<uint32_t>(v), 4); }
    void F32(float v);
    void Raw(const void* data, size_t size);
    void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    void Align(size_t alignment);
    void AsciiZ(const std::string& text);

    void PatchU32(size_t offset, uint32_t v);
    void PatchU16(size_t offset, uint16_t v);
    void PatchU64(size_t offset, uint64_t v);

private:
    void PutScalar(uint64_t v, int bytes);
    void WriteAt(size_t offset, uint64_t v, int bytes);

    Endian m_endian;
    std::vector<uint8_t> m_bytes;
};

}  // namespace datakit
