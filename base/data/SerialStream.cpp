/*
 * Encodes numbers, blocks, strings and vectors as tagged items in a growable byte buffer and
 * decodes them again from a cursor. Writers reach the buffer through AppendRaw, which makes room
 * with GrowTo first; readers take bytes out through Take or TakeBlock, which check bounds before
 * the cursor moves. The cursor doubles as the mode flag: while it holds kWriteMode, Take refuses,
 * so a stream must be filled by Assign or a copy before it can be read. Fail sets a sticky mark
 * that compound readers test at their end, since ReadInt and ReadFloat return a value and no
 * status.
 */
#include "base/data/SerialStream.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"

namespace tpk {

namespace {

// 1/127, which undoes the factor 127 that WriteDirection puts on each unit component.
constexpr float kInv127 = 0.007874016f;

// Flipping the sign bit and then subtracting its weight turns a two's complement field into a
// signed number. With 5 bits, 0x1D becomes 0x0D (13), and 13 - 16 gives -3.
int64_t SignExtend(uint64_t value, int bits) {
    const uint64_t sign = 1ull << (bits - 1);
    // Drops whatever lies above the field, so UnpackVector can pass a shifted word with its upper
    // fields still in place.
    value &= (sign << 1) - 1;
    return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Shifts the bytes out one by one, so the result does not depend on the host's byte order, then
// copies just the lowest Bytes of them.
template <int Bytes>
void PutLe(uint8_t* out, uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    std::memcpy(out, bytes, Bytes);
}

uint64_t GetLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

// trunc(value) limited to lo..hi; NaN gives 0. Casting an out-of-range float
// straight to an integer is undefined, and outside data can hold anything.
int32_t TruncClamp(float value, int32_t lo, int32_t hi) {
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(lo)) return lo;
    if (value >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(value);
}

}  // namespace

SerialStream::SerialStream() = default;

// The copy starts at cursor 0 without the other stream's failure mark. If the bytes cannot be
// copied, the object stays as default-constructed: empty and in write mode.
SerialStream::SerialStream(const SerialStream& other) {
    if (!Assign(other.Data(), static_cast<size_t>(other.Size()))) m_bytes.Free();
}

SerialStream::SerialStream(const void* data, size_t size) {
    if (!Assign(data, size)) m_bytes.Free();
}

SerialStream::SerialStream(SerialStream&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_cursor(other.m_cursor), m_failed(other.m_failed) {
    // The source returns to write mode with no failure mark, so its old cursor cannot be applied
    // to bytes it has given away.
    other.m_cursor = kWriteMode;
    other.m_failed = false;
}

SerialStream& SerialStream::operator=(SerialStream&& other) noexcept {
    if (this != &other) {
        m_bytes = std::move(other.m_bytes);
        m_cursor = other.m_cursor;
        m_failed = other.m_failed;
        other.m_cursor = kWriteMode;
        other.m_failed = false;
    }
    return *this;
}

void SerialStream::Fail(const char* operation) {
    // Only the first failure is printed; later ones on the same stream stay silent until the mark
    // is cleared. The cursor is not moved here, that is left to the callers.
    if (!m_failed)
        DebugPrint("SerialStream::%s(read past the end or bad block at %llu of %llu)\n", operation,
                   static_cast<unsigned long long>(m_cursor),
                   static_cast<unsigned long long>(Size()));
    m_failed = true;
}

bool SerialStream::GrowTo(uint64_t size) {
    if (size <= m_bytes.Capacity()) return true;
    if (size > kMaxSize) {
        DebugPrint("SerialStream::GrowTo(too large : %llu)\n", static_cast<unsigned long long>(size));
        return false;
    }
    // The + 2 lets growth start from an empty buffer. A request for 10 bytes at capacity 0 goes 2,
    // 6, 14.
    uint64_t capacity = m_bytes.Capacity();
    while (capacity < size) capacity = capacity * 2 + 2;
    // The request itself was checked against kMaxSize above, so the capped capacity still holds
    // it.
    if (capacity > kMaxSize) capacity = kMaxSize;
    // Both ways the storage can report exhaustion, a false result and bad_alloc, end in the same
    // message and a false return.
    try {
        if (m_bytes.SetCapacity(capacity)) return true;
    } catch (const std::bad_alloc&) {
    }
    DebugPrint("SerialStream::GrowTo(out of memory : %llu)\n", static_cast<unsigned long long>(size));
    return false;
}

bool SerialStream::Reserve(uint64_t size) { return GrowTo(size); }

// The source must not lie in this stream's own buffer, because growing can move that buffer before
// the copy is made.
bool SerialStream::AppendRaw(const void* data, size_t size) {
    // Returning before data is touched makes a null pointer acceptable for zero bytes.
    if (size == 0) return true;
    if (!GrowTo(Size() + size)) return false;
    const uint64_t at = Size();
    m_bytes.Resize(at + size);
    std::memcpy(m_bytes.Data() + at, data, size);
    return true;
}

// One call serves both modes because ByteStreamMark uses it to undo either a read or a write. The
// failure mark is left as it is.
bool SerialStream::Seek(uint64_t position) {
    if (!IsWriteMode()) {
        m_cursor = position < Size() ? position : Size();
        return true;
    }
    // Only growth needs new storage; cutting the stream shorter goes straight to Resize.
    if (position > Size() && !GrowTo(position)) return false;
    m_bytes.Resize(position, 0);
    return true;
}

bool SerialStream::Assign(const void* data, size_t size) {
    if (size > 0 && !data) return false;
    if (size > kMaxSize) {
        DebugPrint("SerialStream::Assign(too large : %llu)\n", static_cast<unsigned long long>(size));
        return false;
    }
    // Build the copy aside so that a failure keeps the current bytes.
    SerialStream copy;
    if (!copy.AppendRaw(data, size)) return false;
    // The old bytes are replaced only now, after the copy is complete, so data may point into this
    // same stream.
    m_bytes = std::move(copy.m_bytes);
    m_cursor = 0;
    m_failed = false;
    return true;
}

bool SerialStream::Append(const SerialStream& other) {
    // Appending a stream to itself needs a separate copy, since AppendRaw may move the very bytes
    // it reads from.
    if (&other == this) {
        SerialStream copy(other);
        return AppendRaw(copy.Data(), static_cast<size_t>(copy.Size()));
    }
    return AppendRaw(other.Data(), static_cast<size_t>(other.Size()));
}

// Tag 0 leaves the top three bits clear, so a small value is its own head byte: -3 is stored as
// 0x1D. The values -16 and -15 would fit 5 bits too but take the two-byte form; ReadInt accepts
// either.
bool SerialStream::WriteInt8(int8_t value) {
    if (value >= -14 && value <= 15) {
        const uint8_t byte = static_cast<uint8_t>(value & 0x1F);
        return AppendRaw(&byte, 1);
    }
    return WriteHeader(kSerialTagInt13, value);
}

// Picks the item size by range: one byte for -14..15, two for -2046..2047, three for
// -1048575..1048574, else five. For example 100 becomes 20 64 (hex) and 3000 becomes 40 B8 0B.
// Both branches that end in WriteInt21 produce the same encoding, so the outer range changes
// nothing on the wire.
bool SerialStream::WriteInt(int32_t value) {
    if (value >= -32767 && value <= 32766) {
        if (value < -2046 || value > 2047) return WriteInt21(value);
        if (value >= -127 && value <= 126) return WriteInt8(static_cast<int8_t>(value));
        return WriteHeader(kSerialTagInt13, value);
    }
    if (value >= -1048575 && value <= 1048574) return WriteInt21(value);
    return WriteInt32Raw(value);
}

// Puts bits 8-12 of the value beside the tag and the low byte after it, so 300 with tag 1 becomes
// 21 2C (hex). The value must fit 13 signed bits, as higher bits are dropped. Block heads use the
// same layout with the length as value.
bool SerialStream::WriteHeader(uint8_t tag, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[2] = {static_cast<uint8_t>((tag << 5) | ((v >> 8) & 0x1F)),
                              static_cast<uint8_t>(v & 0xFF)};
    return AppendRaw(bytes, 2);
}

// The head keeps the top five bits, then come the low byte and the middle byte. 70000 (0x11170) is
// stored as 41 70 11 (hex), and ReadInt reassembles it in that order.
bool SerialStream::WriteInt21(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[3] = {static_cast<uint8_t>(0x40 | ((v >> 16) & 0x1F)),
                              static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
    return AppendRaw(bytes, 3);
}

bool SerialStream::WriteInt32Raw(int32_t value) {
    // The top three bits of 0x64 are tag 3; ReadInt ignores the lower five for this width.
    uint8_t bytes[5] = {0x64};
    PutLe<4>(bytes + 1, static_cast<uint32_t>(value));
    return AppendRaw(bytes, 5);
}

// Takes nine bytes whatever the value is; small numbers are not shortened here.
bool SerialStream::WriteInt64(int64_t value) {
    uint8_t bytes[9] = {0x88};
    PutLe<8>(bytes + 1, static_cast<uint64_t>(value));
    return AppendRaw(bytes, 9);
}

// Moves the exponent from a bias of 127 to 15 by subtracting 112 and cuts the mantissa to its top
// 10 bits, which truncates and does not round. 1.0 has exponent 127, giving e = 15 and the result
// 0x3C00.
uint16_t SerialStream::EncodeShortFloat(float value) {
    const uint32_t bits = FloatBits(value);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    // Magnitudes below 2^-15, and negative zero with them, become plain zero.
    if (bits == 0 || exponent < 112) return 0;
    // Larger exponents are held at 31 with the mantissa kept, so infinity encodes as 65536.
    // WriteFloat notices such a difference and uses the full form.
    const uint32_t e = exponent - 112 > 31 ? 31 : exponent - 112;
    const uint32_t m = (bits >> 13) & 0x3FF;
    return static_cast<uint16_t>(((bits >> 31) << 15) | (e << 10) | m);
}

// Exponent 31 is an ordinary power here, which lets values just below 131072 be represented.
float SerialStream::DecodeShortFloat(uint16_t bits) {
    if (bits == 0) return 0.0f;
    const uint32_t sign = bits >> 15;
    const uint32_t e = (bits >> 10) & 0x1F;
    const uint32_t m = bits & 0x3FF;
    return BitsFloat((sign << 31) | ((e + 112) << 23) | (m << 13));
}

// Uses three bytes when the short form is within 0.1 of the value, else five. Near 300 the short
// form has steps of 0.25: 300.0 fits exactly, while 300.15 would become 300.0 and goes out in
// full. The limit is absolute, so 0.00001 is sent as zero; WriteFloat32 keeps the exact bits.
bool SerialStream::WriteFloat(float value) {
    const uint16_t half = EncodeShortFloat(value);
    if (std::fabs(value - DecodeShortFloat(half)) > 0.1f) return WriteFloat32(value);
    // The low five bits of the head name the form, 2 for short and 0 for full, and ReadFloat
    // chooses by them.
    const uint8_t bytes[3] = {0xC2, static_cast<uint8_t>(half & 0xFF), static_cast<uint8_t>(half >> 8)};
    return AppendRaw(bytes, 3);
}

bool SerialStream::WriteFloat32(float value) {
    uint8_t bytes[5] = {0xC0};
    PutLe<4>(bytes + 1, FloatBits(value));
    return AppendRaw(bytes, 5);
}

bool SerialStream::WriteBytes(const void* data, size_t size) {
    // The 13-bit length holds at most 4095 and no reader takes more than
    // kMaxBlock: a longer block would only desynchronise the peer.
    if (size > kMaxBlock || (size > 0 && !data)) {
        DebugPrint("SerialStream::WriteBytes(block too large : %llu)\n",
                   static_cast<unsigned long long>(size));
        return false;
    }
    const uint64_t before = Size();
    // Room for head and data is secured in one step, so the two appends below cannot fail for lack
    // of space and a head is never left without its block.
    if (!GrowTo(before + 2 + size)) return false;
    WriteHeader(kSerialTagBlock, static_cast<int32_t>(size));
    AppendRaw(data, size);
    return true;
}

bool SerialStream::WriteNarrowString(const std::string& text) {
    return WriteBytes(text.data(), text.size());
}

bool SerialStream::Take(void* out, size_t size) {
    // Subtracting the cursor from the size, after checking their order, avoids a sum that could
    // wrap for a huge request. On false nothing is consumed.
    if (IsWriteMode() || m_cursor > Size() || Size() - m_cursor < size) return false;
    if (size) std::memcpy(out, m_bytes.Data() + m_cursor, size);
    m_cursor += size;
    return true;
}

bool SerialStream::TakeByte(uint8_t& out) { return Take(&out, 1); }

// The head's top three bits give the width, so the reader need not know which writer was used.
// Each case returns on success; a break means the bytes ran out and leads to the shared failure at
// the end.
int64_t SerialStream::ReadInt() {
    uint8_t head;
    if (!TakeByte(head)) {
        // The cursor stays put because this is also the path for a stream in write mode, where
        // changing it would switch the mode.
        Fail("ReadInt");
        return 0;
    }
    uint8_t bytes[8];
    switch (head >> 5) {
        case kSerialTagInt5:
            return SignExtend(head, 5);
        case kSerialTagInt13:
            if (!Take(bytes, 1)) break;
            return SignExtend((static_cast<uint64_t>(head & 0x1F) << 8) | bytes[0], 13);
        case kSerialTagInt21:
            if (!Take(bytes, 2)) break;
            return SignExtend((static_cast<uint64_t>(head & 0x1F) << 16) |
                                  (static_cast<uint64_t>(bytes[1]) << 8) | bytes[0],
                              21);
        case kSerialTagInt32:
            if (!Take(bytes, 4)) break;
            return SignExtend(GetLe(bytes, 4), 32);
        case kSerialTagInt64:
            if (!Take(bytes, 8)) break;
            return static_cast<int64_t>(GetLe(bytes, 8));
        default:
            return 0;
    }
    Fail("ReadInt");
    // The head was read, so the stream is surely in read mode. Moving to the end keeps later
    // readers from taking the leftover bytes as a new item.
    m_cursor = Size();
    return 0;
}

float SerialStream::ReadFloat() {
    uint8_t head;
    if (!TakeByte(head)) {
        Fail("ReadFloat");
        return 0.0f;
    }
    uint8_t bytes[4];
    // Only the low five bits are looked at. Form 4 stands for 1.0 and has no bytes after the head.
    switch (head & 0x1F) {
        case 0:
            if (!Take(bytes, 4)) break;
            return BitsFloat(static_cast<uint32_t>(GetLe(bytes, 4)));
        case 2:
            if (!Take(bytes, 2)) break;
            return DecodeShortFloat(static_cast<uint16_t>(GetLe(bytes, 2)));
        case 4:
            return 1.0f;
        default:
            return 0.0f;
    }
    Fail("ReadFloat");
    m_cursor = Size();
    return 0.0f;
}

// The head's tag is not compared; just the 13-bit length is taken from it.
bool SerialStream::ReadBlockHead(int32_t& length) {
    uint8_t head[2];
    if (!Take(head, 2)) {
        Fail("ReadBlock");
        // In write mode the cursor is the mode flag and has to survive the failed read.
        m_cursor = IsWriteMode() ? m_cursor : Size();
        return false;
    }
    length = static_cast<int32_t>(SignExtend((static_cast<uint64_t>(head[0] & 0x1F) << 8) | head[1], 13));
    if (length < 0 || static_cast<uint64_t>(length) > Size() - m_cursor) {
        Fail("ReadBlock");
        return false;
    }
    return true;
}

// The pointer leads into the stream's own buffer and holds only until the bytes change. A block
// over maxLength returns false without setting the failure mark.
bool SerialStream::TakeBlock(const uint8_t*& data, int32_t& length, int32_t maxLength) {
    if (!ReadBlockHead(length) || length > maxLength) return false;
    data = m_bytes.Data() + m_cursor;
    m_cursor += static_cast<uint64_t>(length);
    return true;
}

bool SerialStream::ReadBytes(SerialStream& target) {
    const uint8_t* data;
    int32_t length;
    if (!TakeBlock(data, length, kMaxBlock)) return false;
    // Reading into the stream itself replaces the bytes that hold the block, so the block is
    // copied out first. Anything that followed it is gone afterwards.
    if (&target == this) {
        SerialStream copy(data, static_cast<size_t>(length));
        *this = std::move(copy);
        return true;
    }
    if (target.Assign(data, static_cast<size_t>(length))) return true;
    // Steps back to just after the head, the same place where a refused longer block leaves the
    // cursor.
    m_cursor -= static_cast<uint64_t>(length);
    return false;
}

bool SerialStream::ReadNarrowString(std::string& text) {
    // Cleared before the read so that a failure cannot leave old text behind.
    text.clear();
    const uint8_t* data;
    int32_t length;
    if (!TakeBlock(data, length, kMaxBlock)) return false;
    if (length > 0) text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return true;
}

// Each component is divided by the length and scaled to its field, with y getting 8 bits against
// 12 for x and z. For (0, -2, 0) the length is 2 and y' is -127, so packed is 0x81000;
// UnpackVector returns -127 / 127 * 2 = -2.
PackedVector SerialStream::PackVector(const mt::Vector& v) {
    PackedVector result;
    result.length = mt::Vec3Length(v);
    // Very short vectors keep their length but get direction 0, which avoids dividing by almost
    // nothing. A NaN length fails this test as well.
    if (result.length > 0.001f) {
        const uint32_t px = static_cast<uint32_t>(TruncClamp(v.x / result.length * 2047.0f, -2047, 2047));
        const uint32_t py = static_cast<uint32_t>(TruncClamp(v.y / result.length * 127.0f, -127, 127));
        const uint32_t pz = static_cast<uint32_t>(TruncClamp(v.z / result.length * 2047.0f, -2047, 2047));
        // The masks cut the sign extension of negative components, which would otherwise overwrite
        // the neighbouring fields.
        result.packed = (px & 0xFFF) | ((py & 0xFF) << 12) | ((pz & 0xFFF) << 20);
    }
    return result;
}

void SerialStream::UnpackVector(uint32_t packed, float scale, float out[3]) {
    out[0] = static_cast<float>(SignExtend(packed, 12)) / 2047.0f * scale;
    out[1] = static_cast<float>(SignExtend(packed >> 12, 8)) / 127.0f * scale;
    out[2] = static_cast<float>(SignExtend(packed >> 20, 12)) / 2047.0f * scale;
}

// A fixed ten-byte item: two head bytes, the scale at offset 2 and the direction at offset 6.
// ReadVector3 relies on these offsets and does not look at the second byte.
bool SerialStream::WritePackedVector(float scale, uint32_t packed) {
    uint8_t bytes[10] = {0xE0, 0x08};
    PutLe<4>(bytes + 2, FloatBits(scale));
    PutLe<4>(bytes + 6, packed);
    return AppendRaw(bytes, 10);
}

// The local buffer limits count to 4.
bool SerialStream::WriteHalfBlock(const float* values, int count) {
    uint8_t bytes[8];
    for (int i = 0; i < count; ++i) PutLe<2>(bytes + 2 * i, EncodeShortFloat(values[i]));
    return WriteBytes(bytes, static_cast<size_t>(count) * 2);
}

// The local buffer limits count to 7, a quaternion and a translation.
bool SerialStream::WriteFloatBlock(const float* values, int count) {
    uint8_t bytes[7 * 4];
    for (int i = 0; i < count; ++i) PutLe<4>(bytes + 4 * i, FloatBits(values[i]));
    return WriteBytes(bytes, static_cast<size_t>(count) * 4);
}

bool SerialStream::ReadHalfBlock(float* values, int count) {
    // Starts as zeros because ReadSmallBlock leaves the tail of a short block untouched, and
    // everything if the read fails. The values are decoded in either case, so callers never see
    // uninitialised floats.
    uint8_t bytes[8] = {};
    const bool ok = ReadSmallBlock(bytes, count * 2);
    for (int i = 0; i < count; ++i) values[i] = DecodeShortFloat(static_cast<uint16_t>(GetLe(bytes + 2 * i, 2)));
    return ok;
}

bool SerialStream::ReadFloatBlock(float* values, int count) {
    uint8_t bytes[7 * 4] = {};
    const bool ok = ReadSmallBlock(bytes, count * 4);
    for (int i = 0; i < count; ++i) values[i] = BitsFloat(static_cast<uint32_t>(GetLe(bytes + 4 * i, 4)));
    return ok;
}

bool SerialStream::ReadSmallBlock(uint8_t* out, int32_t maxLength) {
    const uint8_t* data;
    int32_t length;
    if (!TakeBlock(data, length, maxLength)) return false;
    if (length > 0) std::memcpy(out, data, static_cast<size_t>(length));
    return true;
}

// The kMaxBlock limit applies to the converted Shift-JIS bytes, not to the number of UTF-16 units.
bool SerialStream::WriteString(const std::u16string& text) {
    return WriteNarrowString(ut::ch::Utf16ToShiftJis(text));
}

bool SerialStream::ReadString(std::u16string& text) {
    std::string narrow;
    const bool ok = ReadNarrowString(narrow);
    text = ut::ch::ShiftJisToUtf16(narrow);
    return ok;
}

bool SerialStream::WriteVector3Half(const mt::Vector& v) {
    const float values[3] = {v.x, v.y, v.z};
    return WriteHalfBlock(values, 3);
}

bool SerialStream::WriteVector4Half(const mt::Vector& v) {
    const float values[4] = {v.x, v.y, v.z, v.w};
    return WriteHalfBlock(values, 4);
}

bool SerialStream::WriteVector3(const mt::Vector& v) {
    const PackedVector p = PackVector(v);
    return WritePackedVector(p.length, p.packed);
}

bool SerialStream::WriteScaledVector(const mt::Vector& v, bool lengthAsInt) {
    mt::Vector unit = v;
    const float length = mt::Vec3Normalize(unit);
    const uint64_t before = Size();
    // The cast to int16_t keeps the number small enough for at most three bytes: length 2.0 has
    // the bits 0x4000 and is sent as 16384. ReadScaledVector masks the result back to 16 bits.
    bool ok = lengthAsInt ? WriteInt(static_cast<int16_t>(EncodeShortFloat(length))) : WriteFloat(length);
    const PackedVector p = PackVector(unit);
    ok = ok && WritePackedVector(p.length, p.packed);
    // Half an item pair would desynchronise the reader: all or nothing.
    if (!ok) m_bytes.Resize(before);
    return ok;
}

// With scale 0.5 the vector (0, 0, 10) has magnitude 20 and z = 127, giving 0x1400007F. Lengths
// beyond 255 * scale are cut to that limit, and the fraction of a step is lost.
bool SerialStream::WriteDirection(const mt::Vector& v, float scale) {
    const float length = mt::Vec3Length(v);
    const uint32_t magnitude = static_cast<uint32_t>(TruncClamp(length / scale, 0, 255));
    uint32_t components[3] = {0, 0, 0};
    // A zero vector skips the division and leaves the word 0, which WriteInt sends as a single
    // byte.
    if (length != 0.0f) {
        const float xyz[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            components[i] = static_cast<uint32_t>(TruncClamp(xyz[i] / length * 127.0f, -127, 127)) & 0xFF;
    }
    const uint32_t word = (magnitude << 24) | (components[0] << 16) | (components[1] << 8) | components[2];
    return WriteInt(static_cast<int32_t>(word));
}

bool SerialStream::WriteTransform(int32_t mode, const mt::Matrix& m) {
    if (mode != 0 && mode != 1) return false;
    mt::Quaternion q;
    mt::Quaternion::FromMatrix(q, m);
    // The quaternion comes first so that mode 0 can send just the first four values of the same
    // array.
    const float values[7] = {q.x, q.y, q.z, q.w, m.m[3][0], m.m[3][1], m.m[3][2]};
    return WriteFloatBlock(values, mode == 0 ? 4 : 7);
}

bool SerialStream::ReadVector3(mt::Vector& v) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    bool ok = false;
    // Must precede the peek below: in write mode, or at the end, the cursor does not index a valid
    // byte.
    if (IsWriteMode() || m_cursor >= Size()) {
        Fail("ReadVector3");
    } else if ((m_bytes[m_cursor] >> 5) != kSerialTagPackedVector) {
        ok = ReadHalfBlock(xyz, 3);
    } else {
        uint8_t bytes[10];
        ok = Take(bytes, 10);
        if (ok) {
            UnpackVector(static_cast<uint32_t>(GetLe(bytes + 6, 4)),
                         BitsFloat(static_cast<uint32_t>(GetLe(bytes + 2, 4))), xyz);
        } else {
            Fail("ReadVector3");
            m_cursor = Size();
        }
    }
    // The output is written even on failure, so it has to be a defined zero vector.
    if (!ok) xyz[0] = xyz[1] = xyz[2] = 0.0f;
    v.x = xyz[0];
    v.y = xyz[1];
    v.z = xyz[2];
    v.w = 1.0f;
    return ok;
}

bool SerialStream::ReadVector4Half(mt::Vector& v) {
    float values[4];
    const bool ok = ReadHalfBlock(values, 4);
    v.x = values[0];
    v.y = values[1];
    v.z = values[2];
    v.w = values[3];
    return ok;
}

bool SerialStream::ReadScaledVector(mt::Vector& v, bool lengthAsInt) {
    // The length is read before the vector, in the order WriteScaledVector appended them.
    const float length = lengthAsInt ? DecodeShortFloat(static_cast<uint16_t>(ReadInt() & 0xFFFF)) : ReadFloat();
    const bool ok = ReadVector3(v);
    v.x *= length;
    v.y *= length;
    v.z *= length;
    // The length readers report trouble only through the sticky mark, so it is tested as well. A
    // failure from an earlier item therefore also makes this false.
    return ok && !m_failed;
}

bool SerialStream::ReadDirection(mt::Vector& v, float scale) {
    const uint32_t word = static_cast<uint32_t>(ReadInt());
    // Folds magnitude, scale and 1/127 into one factor; for magnitude 20 and scale 0.5, a
    // component of 127 comes back as about 10.
    const float k = static_cast<float>(word >> 24) * scale * kInv127;
    // The int8_t casts keep the low eight bits and restore the sign of each component.
    v.x = static_cast<float>(static_cast<int8_t>(word >> 16)) * k;
    v.y = static_cast<float>(static_cast<int8_t>(word >> 8)) * k;
    v.z = static_cast<float>(static_cast<int8_t>(word)) * k;
    return !m_failed;
}

bool SerialStream::ReadTransform(int32_t mode, mt::Matrix& m) {
    // An unknown mode returns before anything is consumed or changed.
    if (mode != 0 && mode != 1) return false;
    float values[7];
    const bool ok = ReadFloatBlock(values, mode == 0 ? 4 : 7);
    mt::Quaternion q;
    q.x = values[0];
    q.y = values[1];
    q.z = values[2];
    q.w = values[3];
    mt::Matrix::FromQuaternion(m, q);
    if (mode == 1) {
        m.m[3][0] = values[4];
        m.m[3][1] = values[5];
        m.m[3][2] = values[6];
        m.m[3][3] = 1.0f;
    }
    return ok;
}

ByteStreamMark::ByteStreamMark(SerialStream* stream)
    : m_stream(stream), m_saved(0) {
    // Saves whichever position Seek will interpret in that mode: the size for a writer, the cursor
    // for a reader. The stream must therefore stay in the same mode for the life of the mark.
    if (m_stream) m_saved = m_stream->IsWriteMode() ? m_stream->Size() : m_stream->Cursor();
}

ByteStreamMark::~ByteStreamMark() {
    // Cuts a writer back to its old size or rewinds a reader. A failure mark set meanwhile
    // remains.
    if (m_stream) m_stream->Seek(m_saved);
}

}  // namespace tpk
