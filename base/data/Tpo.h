#pragma once
// Parameter files: a self-contained blob of 32-bit words with relative
// offsets, converted to host byte order in place on attach and then read
// without parsing. Values are found by binary search of a name table sorted
// by unsigned UTF-16 units. Every offset is in bytes.
#include <cstddef>
#include <cstdint>

namespace tpk {

enum class TpoValueType : int32_t {
    Array = 0,   // count consecutive TpoValue entries at entry + value
    Int = 1,     // the integer in value
    Float = 2,   // the bits of a 32-bit float in value
    String = 3,  // zero-ended UTF-16 text at entry + value
    Data = 4,    // count raw bytes at entry + value
};

// One 12-byte value entry, read in place inside an attached blob (host order).
// The offsets of arrays, strings and data count from the entry's first byte.
// Read-only once attached; any thread may read; the blob's owner keeps it alive.
// The checked getters give the stated default when the type does not match.
struct TpoValue {
    int32_t type;
    int32_t count;
    int32_t value;

    bool Is(TpoValueType t) const { return type == static_cast<int32_t>(t); }
    int32_t GetInt(int32_t fallback = 0) const;
    float GetFloat(float fallback = 0.0f) const;
    const char16_t* GetString(const char16_t* fallback = nullptr) const;
    // Number of elements of an array, 0 for any other type.
    int32_t GetArrayCount() const;
    // Element i of an array; null when this is no array or i is out of range.
    const TpoValue* GetElement(int32_t index) const;
    // The bytes of a data block and their number; null (size 0) for other types.
    const uint8_t* GetData(size_t* size) const;
};
static_assert(sizeof(TpoValue) == 12);

// The 32-byte header at the blob's start; table offsets count from the blob start.
struct TpoHeader {
    uint32_t magic;
    uint32_t version;
    int32_t valueCount;
    int32_t valueOffset;
    int32_t nameCount;
    int32_t nameOffset;
    int32_t thirdCount;
    int32_t thirdOffset;

    // Checks the blob's tables, then converts it in place to the wanted byte
    // order (true: big-endian). False, with the blob untouched, when the
    // header is no parameter file's in either order or when any count,
    // offset or string of the blob falls outside its `size` bytes, is
    // misaligned, or when two records overlap (which includes array cycles).
    static bool SwapEndian(void* blob, size_t size, bool wantBigEndian);
};
static_assert(sizeof(TpoHeader) == 32);

constexpr uint32_t kTpoVersion = 0x0102;

// A parameter blob attached for reading: a pointer to the blob and its size
// (null while nothing is attached). Does not own the blob: the resource that
// loaded the bytes keeps them alive and the document must not outlive it.
// Copied freely; reading is safe from any thread once attached.
class TpoDocument {
public:
    TpoDocument() = default;

    // Converts the blob to host order and keeps it. An invalid blob (see
    // TpoHeader::SwapEndian) writes "invalid TPO data : <address>", leaves
    // the document as it was and returns false. The blob must be 4-byte aligned.
    bool Attach(void* blob, size_t size);
    void Detach();

    bool IsAttached() const { return m_blob != nullptr; }
    const uint8_t* GetBlob() const { return m_blob; }
    size_t GetSize() const { return m_size; }
    const TpoHeader* GetHeader() const;

    // The value index of a zero-ended key, -1 when absent or nothing is attached.
    int32_t FindIndex(const char16_t* key) const;
    // The top-level value of a key, null when absent.
    const TpoValue* FindValue(const char16_t* key) const;
    // Top-level value i, null when out of range.
    const TpoValue* GetValue(int32_t index) const;
    int32_t GetValueCount() const;
    // The key of top-level value i (the first name that leads to it), null
    // when no name does or nothing is attached. A walk of the name table.
    const char16_t* FindName(int32_t index) const;

    // Typed reads by key; the default when the key is missing or of another type.
    int32_t GetInt(const char16_t* key, int32_t fallback = 0) const;
    float GetFloat(const char16_t* key, float fallback = 0.0f) const;
    const char16_t* GetString(const char16_t* key, const char16_t* fallback = nullptr) const;

private:
    const uint8_t* m_blob = nullptr;
    size_t m_size = 0;
};

// Four 32-bit components in a 16-byte aligned vector.
struct alignas(16) TpoVector4 {
    float v[4];
};

// The value words of an array's first min(count, 4) elements (integer
// elements keep their bits), the rest from (0, 0, 0, 1). A value that is no
// array gives (0, 0, 0, 1); so does null.
TpoVector4 ReadTpoVector4(const TpoValue* value);

// The same search as TpoDocument::FindIndex over a stream archive's name
// table: the entry count is the unsigned word at offset 20 of the archive
// header, the table offset (from the header) the signed word at 28. The
// archive reader has checked the table when it converted the header block.
int32_t SsaFindIndex(const void* archiveHeader, const char16_t* key);

}  // namespace tpk
