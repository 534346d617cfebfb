#pragma once
// The compact serial stream: the one wire encoding of network messages, game
// events and object states. Writers append tagged items to a growable byte
// buffer (all multi-byte numbers little-endian); readers take the same items
// out again in the same order from a read cursor. There is no framing: writer
// and reader agree on the sequence of items.
//
// The reader faces bytes from other machines: every read is bounds-checked.
// A read that would run past the end, or a block whose length is negative or
// runs past the end, fails, consumes nothing past the end and marks the
// stream failed (sticky until the next Assign). Failed value readers give 0.
//
// One stream belongs to one thread at a time. Sizes and positions are in
// bytes; a stream holds at most kMaxSize bytes because the cursor value
// 0xFFFFFFFF marks write mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/handles/Buffer.h"

namespace tpk::mt {
struct Vector;
struct Matrix;
}  // namespace tpk::mt

namespace tpk {

// Bits 7-5 of an item's head byte.
enum SerialTag : uint8_t {
    kSerialTagInt5 = 0,
    kSerialTagInt13 = 1,
    kSerialTagInt21 = 2,
    kSerialTagInt32 = 3,
    kSerialTagInt64 = 4,
    kSerialTagBlock = 5,
    kSerialTagFloat = 6,
    kSerialTagPackedVector = 7,
};

// Result of SerialStream::PackVector: the vector's length and its direction
// packed as x' (bits 0-11), y' (bits 12-19), z' (bits 20-31).
struct PackedVector {
    float length = 0.0f;
    uint32_t packed = 0;
};

class SerialStream {
public:
    static constexpr uint64_t kWriteMode = 0xFFFFFFFFull;
    static constexpr uint64_t kMaxSize = kWriteMode - 1;
    // Largest block a reader takes and a writer writes.
    static constexpr uint32_t kMaxBlock = 2048;

    // An empty stream in write mode.
    SerialStream();
    // A read-mode copy of the other stream's bytes (its whole size).
    SerialStream(const SerialStream& other);
    // A read-mode copy of a received block.
    SerialStream(const void* data, size_t size);
    SerialStream(SerialStream&& other) noexcept;
    SerialStream& operator=(SerialStream&& other) noexcept;
    SerialStream& operator=(const SerialStream&) = delete;
    ~SerialStream() = default;

    const uint8_t* Data() const { return m_bytes.Data(); }
    uint64_t Size() const { return m_bytes.Count(); }
    uint64_t Cursor() const { return m_cursor; }
    bool IsWriteMode() const { return m_cursor == kWriteMode; }
    bool IsFailed() const { return m_failed; }
    // Reserves room for writing; false when the storage cannot grow.
    bool Reserve(uint64_t size);

    // Read mode: moves the cursor (clamped to the size). Write mode: resizes
    // the bytes to position (new bytes zero); false when growing fails.
    bool Seek(uint64_t position);
    // Replaces the bytes with a copy of size bytes; the stream is then in read
    // mode with cursor 0 and no failure mark.
    bool Assign(const void* data, size_t size);
    // Appends all of the other stream's bytes, whatever its cursor.
    bool Append(const SerialStream& other);

    // Writers append one item each; false (nothing written) when the bytes
    // cannot grow or the item cannot be encoded.
    bool WriteInt8(int8_t value);
    bool WriteInt(int32_t value);
    bool WriteHeader(uint8_t tag, int32_t value);
    bool WriteInt21(int32_t value);
    bool WriteInt32Raw(int32_t value);
    bool WriteInt64(int64_t value);
    bool WriteFloat(float value);
    bool WriteFloat32(float value);
    bool WriteBytes(const void* data, size_t size);
    bool WriteNarrowString(const std::string& text);
    // The text as Shift-JIS bytes, without terminator, as a block.
    bool WriteString(const std::u16string& text);
    // Blocks of 6 and 8 bytes: x, y, z (and w) as short floats.
    bool WriteVector3Half(const mt::Vector& v);
    bool WriteVector4Half(const mt::Vector& v);
    // A packed-vector item with the vector's length as scale.
    bool WriteVector3(const mt::Vector& v);
    // The length (a float item, or with lengthAsInt an integer item of its
    // short-float bits), then the unit vector as a packed-vector item.
    bool WriteScaledVector(const mt::Vector& v, bool lengthAsInt = false);
    // The 32-bit direction word {magnitude / scale, x, y, z as signed bytes}.
    bool WriteDirection(const mt::Vector& v, float scale);
    // Mode 0: the rotation as a quaternion (16-byte block); mode 1: the
    // quaternion and the translation (28 bytes). Other modes: false.
    bool WriteTransform(int32_t mode, const mt::Matrix& m);

    // Readers take one item at the cursor.
    int64_t ReadInt();
    float ReadFloat();
    // A block of at most kMaxBlock bytes replaces the target's bytes (read
    // mode, cursor 0). A longer block: false, the target unchanged.
    bool ReadBytes(SerialStream& target);
    // A block of at most kMaxBlock bytes; otherwise false and an empty text.
    bool ReadNarrowString(std::string& text);
    bool ReadString(std::u16string& text);
    // A packed vector, or a block of up to three short floats (missing ones
    // zero); w = 1. False (zero vector) for a longer block or bad input.
    bool ReadVector3(mt::Vector& v);
    bool ReadVector4Half(mt::Vector& v);
    bool ReadScaledVector(mt::Vector& v, bool lengthAsInt = false);
    // x, y, z from a direction word; w is left alone.
    bool ReadDirection(mt::Vector& v, float scale);
    // Mode 0 sets the rotation rows and keeps the translation row; mode 1
    // also sets the translation (w = 1). Missing values read as zero.
    bool ReadTransform(int32_t mode, mt::Matrix& m);

    // The 16-bit short float: sign, 5-bit exponent biased by 15, 10-bit
    // mantissa; 0x0000 is zero, no subnormals or infinities.
    static uint16_t EncodeShortFloat(float value);
    static float DecodeShortFloat(uint16_t bits);
    static PackedVector PackVector(const mt::Vector& v);
    // Decodes a packed direction with scale into x, y, z.
    static void UnpackVector(uint32_t packed, float scale, float out[3]);

private:
    bool WritePackedVector(float scale, uint32_t packed);
    bool WriteHalfBlock(const float* values, int count);
    bool WriteFloatBlock(const float* values, int count);
    // Blocks of at most count values; missing ones are zero.
    bool ReadHalfBlock(float* values, int count);
    bool ReadFloatBlock(float* values, int count);
    bool AppendRaw(const void* data, size_t size);
    bool GrowTo(uint64_t size);
    // Bounds-checked take of size bytes at the cursor.
    bool Take(void* out, size_t size);
    bool TakeByte(uint8_t& out);
    // Reads a block head; false (stream failed) for a negative length or one
    // running past the end. The cursor then stands after the head.
    bool ReadBlockHead(int32_t& length);
    // A whole block of at most maxLength bytes: data points at its bytes in
    // the stream. A longer block: false with only its head consumed.
    bool TakeBlock(const uint8_t*& data, int32_t& length, int32_t maxLength);
    // Copies a block of at most maxLength bytes to out (the rest untouched).
    bool ReadSmallBlock(uint8_t* out, int32_t maxLength);
    void Fail(const char* operation);

    tpk::ut::Buffer<uint8_t> m_bytes;
    uint64_t m_cursor = kWriteMode;
    bool m_failed = false;
};

// Scope guard of object serialisers: on every exit it seeks the stream back
// to where the scope began, so an abandoned read can be retried and an
// abandoned write leaves nothing behind. Dismiss keeps what was done. Lives
// on the stack of the thread that owns the stream; the stream may be null.
class ByteStreamMark {
public:
    explicit ByteStreamMark(SerialStream* stream);
    ~ByteStreamMark();
    ByteStreamMark(const ByteStreamMark&) = delete;
    ByteStreamMark& operator=(const ByteStreamMark&) = delete;
    void Dismiss() { m_stream = nullptr; }
    uint64_t SavedPosition() const { return m_saved; }

private:
    SerialStream* m_stream;
    uint64_t m_saved;
};

}  // namespace tpk
