#pragma once
// Room and search properties, and the small text helpers the store room and
// the room search share.
//
// PropertyMap: the ordered map from a 32-bit property key to its value that
// a room keeps (its settings) and a search asks for. A room publishes its
// integer and float values as lobby data "vi <key>" (floats times 1000,
// truncated toward zero) and its texts as "vs <key>" (code page 932); a
// found room reads them back. Values have no lock of their own: the room
// guards its map with "room_settings_mutex", a search owns its copy.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct PropertyValue {
    static constexpr int32_t kInteger = 0;
    static constexpr int32_t kText = 2;
    static constexpr int32_t kFloat = 3;
    static constexpr int32_t kInteger64 = 5;

    int32_t scope = 1;  // 1 or 2; carried along, never looked at here
    int32_t type = kInteger;
    // An integer or a float (its bits) in the low 32 bits; type 5 all 64.
    uint64_t number = 0;
    std::u16string text;
    // Written to the room's lobby since it last changed (the host's own mark).
    bool published = false;

    static PropertyValue Integer(int32_t value, int32_t scope = 1);
    static PropertyValue Float(float value, int32_t scope = 1);
    static PropertyValue Text(std::u16string value, int32_t scope = 1);
    int32_t AsInteger() const { return static_cast<int32_t>(static_cast<uint32_t>(number)); }
    float AsFloat() const;
    // The number a "vi" entry carries: the integer, or the float times 1000
    // truncated toward zero (outside the 32-bit range: clamped).
    int32_t LobbyNumber() const;
    // Same type, number and text (scope and the published mark aside).
    bool SameValue(const PropertyValue& other) const;
};

using PropertyMap = std::map<uint32_t, PropertyValue>;

// One lobby data entry of a property: key "vi %d" or "vs %d" (the property
// key as a signed decimal), value "%d" or the code page 932 text.
struct LobbyDataPair {
    std::string key;
    std::string value;
};

// Walks the map in key order, marks every value published and lists the
// integer, float and text values as lobby data pairs (other types are
// skipped). True when any value was unpublished before.
bool CollectProperties(PropertyMap& properties, std::vector<LobbyDataPair>* pairs);

// The lobby data key of a property: "vi %d" / "vs %d".
std::string NumberKey(uint32_t key);
std::string TextKey(uint32_t key);

// Reads one lobby data entry back into a property: keys of at most 31 bytes
// beginning "vi " (the value a whole number, {scope 2, integer}) or "vs "
// (values of at most 63 bytes, {scope 2, text}); the rest of the key read by
// ParseWholeInt. False for any other entry (and, with a trace line, for one
// past the store's limits).
bool ReadPropertyEntry(std::string_view key, std::string_view value, uint32_t* propertyKey, PropertyValue* out);

// A whole number of the text with an automatic base (optional sign; "0x"
// hexadecimal, a leading 0 octal, else decimal), 0 for an empty text, any
// character left over or a value outside 32 bits.
int32_t ParseWholeInt(std::string_view text);

// "date(%d/%d/%d %d:%d:%d)" of a time counted in 100 ns since 1601-01-01
// (UTC, no time-zone change): year, month, day, hour, minute, second.
std::u16string FormatDateStamp(uint64_t time100ns);
// The current time in that count.
uint64_t CurrentDateStampTime();

}  // namespace net
