/*
 * Validates a TPO blob, converts it in place to the host's byte order and then answers lookups
 * directly from its bytes. Attach goes through SwapEndian, which lets TpoChecker walk all records
 * first and swaps only when the whole walk succeeds. The accessors follow stored offsets without
 * bounds checks of their own and depend on that walk. A key is found by binary search in the name
 * table, which yields an index into the value table; strings, array elements and data lie at
 * offsets counted from the entry that refers to them.
 */
#include "base/data/Tpo.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace tpk {

namespace {

constexpr FileHeaderId kTpoId{MakeMagic('T', 'P', 'O', 0), kTpoVersion};
constexpr size_t kValueBytes = sizeof(TpoValue);
// A name entry is two words: the offset of its key, then the index of its value.
constexpr size_t kNameBytes = 8;

int32_t LoadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Walks every record of a blob before anything is swapped, reading words
// through the byte-order rule, and lists the words and distinct strings a
// conversion will swap. Every byte a conversion touches is claimed once, so
// overlapping records (and with them array cycles) are refused: swapping a
// word twice would change offsets that were already checked.
class TpoChecker {
public:
    TpoChecker(const uint8_t* blob, size_t size, const ByteSwapContext& context)
        : m_blob(blob), m_size(size), m_context(context), m_units((size + 1) / 2, kFree) {}

    // Null when the blob is sound, else what is wrong with it.
    const char* Check();

    // Runs of words to swap: {offset, word count}.
    const std::vector<std::pair<size_t, size_t>>& WordRuns() const { return m_wordRuns; }
    const std::vector<size_t>& Strings() const { return m_strings; }
    int64_t FailedAt() const { return m_failedAt; }

private:
    // kStringStart is separate from kClaimed so that a second reference to the same string can be
    // told from one pointing into the middle of a record.
    enum : uint8_t { kFree, kClaimed, kStringStart };

    // Has no bounds check: the word must have been claimed before it is read.
    int32_t Read(size_t offset) const { return static_cast<int32_t>(m_context.Read32(m_blob + offset)); }
    bool InBlob(int64_t offset, uint64_t bytes) const {
        // Compares against the remaining bytes, not a sum, so a large count cannot wrap past the
        // test.
        return offset >= 0 && static_cast<uint64_t>(offset) <= m_size && bytes <= m_size - static_cast<uint64_t>(offset);
    }
    const char* Fail(const char* reason, int64_t offset) {
        m_failedAt = offset;
        return reason;
    }
    bool Claim(size_t offset, size_t bytes, uint8_t firstMark);
    const char* ClaimWords(int64_t offset, uint64_t words);
    const char* CheckString(int64_t offset);
    const char* CheckValue(size_t entry, std::vector<size_t>& pending);

    const uint8_t* m_blob;
    size_t m_size;
    // Held by reference, so the context must outlive the checker.
    const ByteSwapContext& m_context;
    std::vector<uint8_t> m_units;  // one mark per 2-byte unit of the blob
    std::vector<std::pair<size_t, size_t>> m_wordRuns;
    std::vector<size_t> m_strings;
    int64_t m_failedAt = 0;
};

// Works on 2-byte units, the smallest thing that is swapped: 8 bytes at offset 12 cover units 6 to
// 9. The range must be inside the blob and not empty. All units are tested before the first is
// marked.
bool TpoChecker::Claim(size_t offset, size_t bytes, uint8_t firstMark) {
    const size_t first = offset / 2;
    const size_t last = (offset + bytes + 1) / 2;
    for (size_t i = first; i < last; ++i)
        if (m_units[i] != kFree) return false;
    for (size_t i = first; i < last; ++i) m_units[i] = kClaimed;
    m_units[first] = firstMark;
    return true;
}

const char* TpoChecker::ClaimWords(int64_t offset, uint64_t words) {
    // An empty table reads nothing, so its offset may hold any value.
    if (words == 0) return nullptr;
    // Bounds come before Claim, which indexes the marks directly.
    if (!InBlob(offset, words * 4)) return Fail("table runs outside the blob", offset);
    if (offset % 4 != 0) return Fail("table not 4-byte aligned", offset);
    const auto at = static_cast<size_t>(offset);
    if (!Claim(at, static_cast<size_t>(words * 4), kClaimed)) return Fail("records overlap", offset);
    m_wordRuns.emplace_back(at, static_cast<size_t>(words));
    return nullptr;
}

const char* TpoChecker::CheckString(int64_t offset) {
    if (!InBlob(offset, 2)) return Fail("string outside the blob", offset);
    if (offset % 2 != 0) return Fail("string not 2-byte aligned", offset);
    const auto at = static_cast<size_t>(offset);
    // Listing a shared string again would swap it twice and so restore the wrong byte order.
    if (m_units[at / 2] == kStringStart) return nullptr;  // pooled: checked and listed once
    size_t end = at;
    while (true) {
        if (end + 2 > m_size) return Fail("string without end", offset);
        // A zero unit looks the same in both byte orders, so the end can be found before any swap.
        if (m_blob[end] == 0 && m_blob[end + 1] == 0) break;
        end += 2;
    }
    // The claimed range includes the terminator.
    if (!Claim(at, end + 2 - at, kStringStart)) return Fail("string overlaps another record", offset);
    m_strings.push_back(at);
    return nullptr;
}

// Checks one value whose own three words are already claimed, and queues array elements for later.
const char* TpoChecker::CheckValue(size_t entry, std::vector<size_t>& pending) {
    const int32_t type = Read(entry);
    const int32_t count = Read(entry + 4);
    // The offset counts from the entry itself: an entry at 40 holding 24 refers to 64. The 64-bit
    // sum cannot overflow.
    const int64_t target = static_cast<int64_t>(entry) + Read(entry + 8);
    switch (static_cast<TpoValueType>(type)) {
    case TpoValueType::Array:
        if (count < 0) return Fail("negative array count", static_cast<int64_t>(entry));
        if (const char* failure = ClaimWords(target, static_cast<uint64_t>(count) * 3)) return failure;
        // Elements are queued only after their table was claimed, so reading them later stays
        // inside the blob. An array that leads back to an earlier table has already failed as an
        // overlap.
        for (int32_t i = 0; i < count; ++i) pending.push_back(static_cast<size_t>(target) + kValueBytes * static_cast<size_t>(i));
        return nullptr;
    case TpoValueType::String:
        return CheckString(target);
    case TpoValueType::Data:
        if (count < 0) return Fail("negative data size", static_cast<int64_t>(entry));
        // Data is only bounds-checked. It is neither claimed nor listed, so its bytes keep their
        // stored order.
        if (count > 0 && !InBlob(target, static_cast<uint64_t>(count))) return Fail("data outside the blob", target);
        return nullptr;
    default:
        return nullptr;  // scalars, and types this reader does not know, carry no reference
    }
}

const char* TpoChecker::Check() {
    // Claiming the header first proves it fits before its fields are read and makes any table that
    // overlaps it fail.
    if (const char* failure = ClaimWords(0, sizeof(TpoHeader) / 4)) return failure;
    const int32_t valueCount = Read(8);
    const int32_t nameCount = Read(16);
    const int32_t thirdCount = Read(24);
    if (valueCount < 0 || nameCount < 0 || thirdCount < 0) return Fail("negative table count", 8);

    // Table offsets in the header count from the start of the blob, unlike those inside entries.
    const int64_t valueOffset = Read(12);
    if (const char* failure = ClaimWords(valueOffset, static_cast<uint64_t>(valueCount) * 3)) return failure;
    const int64_t nameOffset = Read(20);
    if (const char* failure = ClaimWords(nameOffset, static_cast<uint64_t>(nameCount) * 2)) return failure;
    // The third table is bounds-checked and listed for swapping, but its entries are not followed.
    if (const char* failure = ClaimWords(Read(28), static_cast<uint64_t>(thirdCount) * 2)) return failure;

    for (int32_t i = 0; i < nameCount; ++i) {
        const size_t entry = static_cast<size_t>(nameOffset) + kNameBytes * static_cast<size_t>(i);
        if (const char* failure = CheckString(static_cast<int64_t>(entry) + Read(entry))) return failure;
        const int32_t index = Read(entry + 4);
        // Lets GetValue resolve an index found by name in an accepted blob.
        if (index < 0 || index >= valueCount) return Fail("name's value index out of range", static_cast<int64_t>(entry));
    }

    // An explicit stack: arrays may nest to any depth.
    std::vector<size_t> pending;
    // Pushed backwards so that the stack hands the values out in table order. The loop ends
    // because each queued entry has its own claimed words, and the blob has only so many.
    for (int32_t i = valueCount - 1; i >= 0; --i)
        pending.push_back(static_cast<size_t>(valueOffset) + kValueBytes * static_cast<size_t>(i));
    while (!pending.empty()) {
        const size_t entry = pending.back();
        pending.pop_back();
        if (const char* failure = CheckValue(entry, pending)) return failure;
    }
    return nullptr;
}

// Lower-bound search over 8-byte {key offset from the entry, value index}
// entries sorted by unsigned UTF-16 units.
int32_t SearchNameTable(const uint8_t* table, uint32_t count, const char16_t* key) {
    if (table == nullptr || key == nullptr) return -1;
    auto keyAt = [table](uint32_t i) {
        const uint8_t* entry = table + kNameBytes * i;
        // Key offsets count from their own entry, so the table needs no base pointer for the
        // strings.
        return reinterpret_cast<const char16_t*>(entry + LoadI32(entry));
    };
    // <0, 0 or >0 as the stored key sorts before, equal to or after the wanted one.
    auto compare = [key](const char16_t* stored) {
        const char16_t* wanted = key;
        while (*stored == *wanted && *wanted != 0) ++stored, ++wanted;
        // Both units are promoted to int, so the difference orders them as unsigned 16-bit
        // numbers, as the table is sorted.
        return static_cast<int>(*stored) - static_cast<int>(*wanted);
    };
    // The answer stays within first..first + n. With 5 entries the probe is entry 2; if its key is
    // smaller, the search goes on with first = 3 and n = 2. Among equal keys the first one is
    // found.
    uint32_t first = 0;
    uint32_t n = count;
    while (n > 0) {
        const uint32_t half = n / 2;
        if (compare(keyAt(first + half)) < 0) {
            first += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    // first equals count when all stored keys are smaller, or the table is empty, and then there
    // is no entry to compare.
    if (first >= count || compare(keyAt(first)) != 0) return -1;
    return LoadI32(table + kNameBytes * first + 4);
}

}  // namespace

bool TpoHeader::SwapEndian(void* blob, size_t size, bool wantBigEndian) {
    ByteSwapContext context;
    if (CheckFileHeader(context, kTpoId, blob, size, wantBigEndian) == kHeaderInvalid) return false;
    // Later accessors read the header and values through typed pointers, which need this
    // alignment.
    if (reinterpret_cast<uintptr_t>(blob) % 4 != 0 || size < sizeof(TpoHeader)) {
        DebugPrint("TpoHeader::SwapEndian: blob of %zu bytes too short or not 4-byte aligned\n", size);
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(blob);
    TpoChecker checker(bytes, size, context);
    // The full check runs even when no swap is needed, because the accessors depend on it in both
    // cases.
    if (const char* failure = checker.Check()) {
        DebugPrint("TpoHeader::SwapEndian: %s (offset %lld of %zu bytes)\n", failure,
                   static_cast<long long>(checker.FailedAt()), size);
        return false;
    }
    if (!context.IsSwapping()) return true;
    for (const auto& [at, words] : checker.WordRuns())
        for (size_t i = 0; i < words; ++i) context.Swap32(bytes + at + 4 * i);
    for (size_t text : checker.Strings()) ByteSwapContext::SwapStringUnits(bytes + text);
    return true;
}

// The document keeps a pointer, not a copy, so the blob must be writable here and stay in place
// while attached. When validation fails, a previously attached blob remains in use.
bool TpoDocument::Attach(void* blob, size_t size) {
    if (!TpoHeader::SwapEndian(blob, size, kHostBigEndian)) {
        DebugPrint("invalid TPO data : %llX\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(blob)));
        return false;
    }
    m_blob = static_cast<const uint8_t*>(blob);
    m_size = size;
    return true;
}

// Only forgets the blob; its memory is not released.
void TpoDocument::Detach() {
    m_blob = nullptr;
    m_size = 0;
}

const TpoHeader* TpoDocument::GetHeader() const { return reinterpret_cast<const TpoHeader*>(m_blob); }

int32_t TpoDocument::FindIndex(const char16_t* key) const {
    if (m_blob == nullptr) return -1;
    const TpoHeader* header = GetHeader();
    return SearchNameTable(m_blob + header->nameOffset, static_cast<uint32_t>(header->nameCount), key);
}

// A missing key gives index -1, which GetValue turns into null.
const TpoValue* TpoDocument::FindValue(const char16_t* key) const { return GetValue(FindIndex(key)); }

const TpoValue* TpoDocument::GetValue(int32_t index) const {
    if (m_blob == nullptr || index < 0 || index >= GetHeader()->valueCount) return nullptr;
    return reinterpret_cast<const TpoValue*>(m_blob + GetHeader()->valueOffset) + index;
}

int32_t TpoDocument::GetValueCount() const { return m_blob == nullptr ? 0 : GetHeader()->valueCount; }

// Scans linearly because the table is sorted by key and not by index. If several names share a
// value, the first in key order is returned; a value without a name gives null.
const char16_t* TpoDocument::FindName(int32_t index) const {
    if (m_blob == nullptr || index < 0) return nullptr;
    const TpoHeader* header = GetHeader();
    const uint8_t* table = m_blob + header->nameOffset;
    for (int32_t i = 0; i < header->nameCount; ++i) {
        const uint8_t* entry = table + kNameBytes * static_cast<size_t>(i);
        if (LoadI32(entry + 4) == index) return reinterpret_cast<const char16_t*>(entry + LoadI32(entry));
    }
    return nullptr;
}

// The fallback covers a missing key and a value of another type alike; numbers are not converted
// between types.
int32_t TpoDocument::GetInt(const char16_t* key, int32_t fallback) const {
    const TpoValue* value = FindValue(key);
    return value != nullptr ? value->GetInt(fallback) : fallback;
}

float TpoDocument::GetFloat(const char16_t* key, float fallback) const {
    const TpoValue* value = FindValue(key);
    return value != nullptr ? value->GetFloat(fallback) : fallback;
}

const char16_t* TpoDocument::GetString(const char16_t* key, const char16_t* fallback) const {
    const TpoValue* value = FindValue(key);
    return value != nullptr ? value->GetString(fallback) : fallback;
}

int32_t TpoValue::GetInt(int32_t fallback) const { return Is(TpoValueType::Int) ? value : fallback; }

float TpoValue::GetFloat(float fallback) const {
    if (!Is(TpoValueType::Float)) return fallback;
    float result;
    // The word holds the float's bits, so it is copied, not converted.
    std::memcpy(&result, &value, 4);
    return result;
}

const char16_t* TpoValue::GetString(const char16_t* fallback) const {
    if (!Is(TpoValueType::String)) return fallback;
    // The offset counts from this object's address, so the value must be used in place; a copy
    // elsewhere would point at the wrong bytes.
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(this) + value);
}

int32_t TpoValue::GetArrayCount() const { return Is(TpoValueType::Array) ? count : 0; }

const TpoValue* TpoValue::GetElement(int32_t index) const {
    // The count is 0 for anything but an array, so this one test covers the type as well.
    if (index < 0 || index >= GetArrayCount()) return nullptr;
    return reinterpret_cast<const TpoValue*>(reinterpret_cast<const uint8_t*>(this) + value) + index;
}

// Empty data gives null and size 0, the same as a value of another type.
const uint8_t* TpoValue::GetData(size_t* size) const {
    const bool isData = Is(TpoValueType::Data) && count > 0;
    if (size != nullptr) *size = isData ? static_cast<size_t>(count) : 0;
    return isData ? reinterpret_cast<const uint8_t*>(this) + value : nullptr;
}

// Missing elements keep the defaults, so an array of 3 and 4 yields (3, 4, 0, 1), and elements
// after the fourth are ignored. Each element's word is taken as float bits without a look at its
// type.
TpoVector4 ReadTpoVector4(const TpoValue* value) {
    TpoVector4 result{{0.0f, 0.0f, 0.0f, 1.0f}};
    if (value == nullptr) return result;
    const int32_t count = value->GetArrayCount();
    for (int32_t i = 0; i < count && i < 4; ++i) std::memcpy(&result.v[i], &value->GetElement(i)->value, 4);
    return result;
}

// Uses the same name entry layout inside an archive header, with the count at byte 20 and the
// table's offset from the header at byte 28. Nothing is bounds-checked here, so the header must
// already be in host byte order with valid offsets.
int32_t SsaFindIndex(const void* archiveHeader, const char16_t* key) {
    if (archiveHeader == nullptr) return -1;
    const auto* header = static_cast<const uint8_t*>(archiveHeader);
    uint32_t count;
    std::memcpy(&count, header + 20, 4);
    return SearchNameTable(header + LoadI32(header + 28), count, key);
}

}  // namespace tpk
