/*
 * Holds typed property values and converts them to and from the text pairs kept as lobby data.
 * CollectProperties writes a map out through the key builders and LobbyNumber, and
 * ReadPropertyEntry takes one pair back through ParseWholeInt. The letter in the key decides how a
 * value is read, so a float, sent as a scaled integer, comes back as an integer. The date
 * functions at the end work in 100 ns units counted from 1601.
 */
#include "net/session/Properties.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"

namespace net {

namespace {

// The store's limits on lobby data: keys below 32 bytes, values below 64.
constexpr size_t kMaxKeyBytes = 31;
constexpr size_t kMaxValueBytes = 63;

}  // namespace

PropertyValue PropertyValue::Integer(int32_t value, int32_t scope) {
    PropertyValue v;
    v.scope = scope;
    v.type = kInteger;
    // Going through uint32_t keeps the 32-bit pattern without sign extension: -1 is held as
    // 0xFFFFFFFF.
    v.number = static_cast<uint32_t>(value);
    return v;
}

PropertyValue PropertyValue::Float(float value, int32_t scope) {
    PropertyValue v;
    v.scope = scope;
    v.type = kFloat;
    uint32_t bits = 0;
    // Stores the float's bits, not its rounded value, so AsFloat gets back exactly what was put
    // in: 1.0 is held as 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    v.number = bits;
    return v;
}

PropertyValue PropertyValue::Text(std::u16string value, int32_t scope) {
    PropertyValue v;
    v.scope = scope;
    v.type = kText;
    v.text = std::move(value);
    return v;
}

float PropertyValue::AsFloat() const {
    const uint32_t bits = static_cast<uint32_t>(number);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Floats are published in thousandths, cut towards zero: 1.5 gives 1500 and 1.2345 gives 1234.
int32_t PropertyValue::LobbyNumber() const {
    if (type != kFloat) return AsInteger();
    const double scaled = static_cast<double>(AsFloat()) * 1000.0;
    // A NaN or a value past 32 bits has no whole number; clamping keeps the
    // conversion defined.
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

// Scope and the published mark are left out. Floats compare by their bits, so 0.0 and -0.0 differ.
bool PropertyValue::SameValue(const PropertyValue& other) const {
    return type == other.type && number == other.number && text == other.text;
}

// The key is printed as signed, so 0x10000071 gives "vi 268435569" and 0xFFFFFFFF gives "vi -1".
// ReadPropertyEntry casts the parsed number back to unsigned, which restores the same key.
std::string NumberKey(uint32_t key) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "vi %d", static_cast<int32_t>(key));
    return buffer;
}

std::string TextKey(uint32_t key) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "vs %d", static_cast<int32_t>(key));
    return buffer;
}

// Answers whether any value was unpublished before the call, and marks them all published even
// when pairs is null; a second call on an unchanged map answers false. The pairs cover the whole
// map, not just the new values.
bool CollectProperties(PropertyMap& properties, std::vector<LobbyDataPair>* pairs) {
    bool unpublished = false;
    for (auto& [key, value] : properties) {
        if (!value.published) unpublished = true;
        value.published = true;
        if (!pairs) continue;
        if (value.type == PropertyValue::kInteger || value.type == PropertyValue::kFloat) {
            pairs->push_back({NumberKey(key), std::to_string(value.LobbyNumber())});
        } else if (value.type == PropertyValue::kText) {
            pairs->push_back({TextKey(key), tpk::ut::ch::Utf16ToShiftJis(value.text)});
        }
    }
    return unpublished;
}

bool ReadPropertyEntry(std::string_view key, std::string_view value, uint32_t* propertyKey, PropertyValue* out) {
    // The length test comes first because the next ones index up to key[2]. On a false answer
    // neither output has been written.
    if (key.size() < 3 || key[0] != 'v' || key[2] != ' ' || (key[1] != 'i' && key[1] != 's')) return false;
    if (key.size() > kMaxKeyBytes || value.size() > kMaxValueBytes) {
        tpk::DebugPrint("RoomInfo : lobby data entry past the limits dropped (key %zu bytes, value %zu bytes)\n",
                        key.size(), value.size());
        return false;
    }
    *propertyKey = static_cast<uint32_t>(ParseWholeInt(key.substr(3)));
    if (key[1] == 'i') {
        *out = PropertyValue::Integer(ParseWholeInt(value), 2);
    } else {
        *out = PropertyValue::Text(tpk::ut::ch::ShiftJisToUtf16(value), 2);
    }
    return true;
}

// Base 0 accepts prefixes: "0x1F" gives 31 and "010" gives 8. Trailing characters or a number
// beyond 32 bits give 0, which callers can't tell from a real zero.
int32_t ParseWholeInt(std::string_view text) {
    if (text.empty() || text.size() > 64) return 0;
    // strtoll needs a terminated string, which a view does not promise.
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(copy.c_str(), &end, 0);
    if (end == copy.c_str() || *end != '\0' || errno == ERANGE) return 0;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

std::u16string FormatDateStamp(uint64_t time100ns) {
    // Days from 1601-01-01 to the civil date, by the proleptic Gregorian
    // calendar (the usual days-to-civil count, shifted to 1601).
    const uint64_t seconds = time100ns / 10000000ull;
    const int64_t days = static_cast<int64_t>(seconds / 86400ull);
    const int32_t secondOfDay = static_cast<int32_t>(seconds % 86400ull);
    // 1601-01-01 is 134774 days before 1970-01-01.
    const int64_t z = days - 134774 + 719468;
    // An era is 400 years, or 146097 days. Years are counted from 1 March, which puts the leap day
    // at the end of the year.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March, so January and February are 10 and 11 and belong to the next civil year.
    // For 1970-01-01, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, giving day 1,
    // month 1 and year 369 + 1600 + 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int32_t day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    const int32_t month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    const int32_t year = static_cast<int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "date(%d/%d/%d %d:%d:%d)", year, month, day, secondOfDay / 3600,
                  secondOfDay / 60 % 60, secondOfDay % 60);
    return tpk::ut::ch::Utf8ToUtf16(buffer);
}

uint64_t CurrentDateStampTime() {
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The 134774 days between the two epochs in 100 ns units; dividing the nanoseconds by 100
    // brings them to the same unit.
    constexpr uint64_t k1601To1970 = 116444736000000000ull;
    return k1601To1970 + static_cast<uint64_t>(since1970.count() / 100);
}

}  // namespace net
