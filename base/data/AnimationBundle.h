#pragma once
// Animation bundles ("MAB" blobs): tables of named items with links to lists
// and data blocks, loaded with a model or map resource. SwapEndian prepares a
// loaded blob once, in place, on the loading thread: it converts it to host
// byte order when stored in the other order, rewrites every stored offset
// from counting from the blob start to counting from the record that holds
// it, and sets flags bit 7. Afterwards the blob is read-only and may be read
// from any thread. Offsets are signed 32-bit byte counts.
#include <cstddef>
#include <cstdint>

namespace mab {

constexpr uint32_t kHeaderSize = 36;
constexpr uint32_t kGroupSize = 8;
constexpr uint32_t kItemSize = 32;
constexpr uint32_t kChainSize = 16;
constexpr uint32_t kListKSize = 16;
constexpr uint32_t kListLSize = 20;
constexpr uint32_t kListMSize = 20;

constexpr uint8_t kFlagShortBlock = 0x01;
constexpr uint8_t kFlagFourFloats = 0x02;
constexpr uint8_t kFlagPrepared = 0x80;

// Header at the blob start; its offsets count from the blob start.
struct MabHeader {
    char magic[4];
    uint32_t value;
    uint8_t flags;
    uint8_t reserved[3];
    uint16_t groupCount;
    uint16_t chainCount;
    uint16_t floatCount;
    uint16_t shortBlockLength;
    int32_t groupTableOffset;
    int32_t chainTableOffset;
    int32_t floatBlockOffset;
    int32_t shortBlockOffset;
};
static_assert(sizeof(MabHeader) == kHeaderSize);

// Table A entry; after preparation itemsOffset counts from this entry.
struct MabGroup {
    uint16_t id;
    uint16_t itemCount;
    int32_t itemsOffset;
};
static_assert(sizeof(MabGroup) == kGroupSize);

// One named item; after preparation nameOffset counts from the item.
struct MabItem {
    int32_t nameOffset;
    int32_t link4;
    uint32_t type;
    int32_t link12;
    uint32_t word16;
    uint32_t word20;
    uint32_t word24;
    int32_t link28;
};
static_assert(sizeof(MabItem) == kItemSize);

// Prepares a blob of size bytes (see above). A blob already prepared is left
// alone (true). False, with a trace line and the blob untouched, when the
// magic matches in neither order or a table, list or item name lies outside
// the blob.
bool SwapEndian(void* blob, size_t size);

bool IsPrepared(const void* blob, size_t size);

// First item of a prepared group whose name equals name (UTF-16 units
// compared exactly); null when none or the group has no items.
const MabItem* FindItem(const MabGroup* group, const char16_t* name);

// Base of the bundle's managers: holds the prepared blob, which the owner of
// the manager keeps alive. One thread at a time.
class Common {
public:
    explicit Common(const void* blob = nullptr) : m_blob(static_cast<const uint8_t*>(blob)) {}
    virtual ~Common();
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;
    const uint8_t* GetBlob() const { return m_blob; }

protected:
    const uint8_t* m_blob;
};

}  // namespace mab
