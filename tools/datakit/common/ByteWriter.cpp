/*
 * Appends and patches integers through one routine, WriteAt, so both follow the byte order chosen
 * at construction. Floats go through U32 as their bit pattern.
 */
#include "tools/datakit/common/ByteWriter.h"

#include <cstring>

namespace datakit {

void ByteWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ByteWriter::Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void ByteWriter::Align(size_t alignment) {
    while (alignment > 1 && m_bytes.size() % alignment != 0) m_bytes.push_back(0);
}

void ByteWriter::AsciiZ(const std::string& text) {
    Raw(text.data(), text.size());
    U8(0);
}

void ByteWriter::PutScalar(uint64_t v, int bytes) {
    size_t at = m_bytes.size();
    // The buffer grows first because WriteAt only overwrites existing bytes.
    m_bytes.resize(at + static_cast<size_t>(bytes));
    WriteAt(at, v, bytes);
}

void ByteWriter::WriteAt(size_t offset, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // Big-endian 0x01020304 uses shifts 24, 16, 8, 0 and stores 01 02 03 04.
        int shift = (m_endian == Endian::Little) ? 8 * i : 8 * (bytes - 1 - i);
        m_bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}

// Patches never grow the buffer; the whole field must already have been written.
void ByteWriter::PatchU32(size_t offset, uint32_t v) { WriteAt(offset, v, 4); }
void ByteWriter::PatchU16(size_t offset, uint16_t v) { WriteAt(offset, v, 2); }
void ByteWriter::PatchU64(size_t offset, uint64_t v) { WriteAt(offset, v, 8); }

}  // namespace datakit
