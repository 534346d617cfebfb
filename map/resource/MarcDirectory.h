#pragma once
// MARC containers (the map's ".mac" main file and ".mad" collision file): a
// 36-byte header, a table of 24-byte entries (a UTF-16 name, a data range)
// and a table of 16-bit values. Read in place; a container stored in the
// other byte order is converted once (a second conversion finds the native
// magic and changes nothing). Entry names are UTF-16 little-endian in both
// byte orders and are never converted.
//
// Before anything is read or converted, every offset, count, name and data
// range is checked against the container's size; a container that fails is
// refused with one trace line and left untouched. A file of another magic,
// or one in the other byte order with a version other than 5, is accepted
// as stored (one trace line): it is not valid, so nothing is found in it.
// Any thread, on data the caller owns. Sizes and offsets in bytes.
#include <cstddef>
#include <cstdint>

namespace map {

struct MarcEntryView {
    const char16_t* name = nullptr;  // may be unaligned; read through NameUnit
    const uint8_t* nameBytes = nullptr;
    const uint8_t* data = nullptr;  // null: the entry has no data
    uint32_t size = 0;
};

class MarcDirectory {
public:
    static constexpr uint32_t kMagic = 0x4352414Du;  // "MARC" as a little-endian word
    static constexpr uint32_t kVersion = 5;
    static constexpr size_t kHeaderSize = 36;
    static constexpr size_t kEntrySize = 24;
    static constexpr size_t kEntryTableField = 20;
    // Longer entry names (terminator included) are refused.
    static constexpr size_t kMaxNameUnits = 1024;

    // Checks the container and converts it to native order when it is stored
    // reversed. False (one trace line naming `what`) when it is refused;
    // true also for a file accepted as stored, which IsValid then refuses.
    static bool ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what);
    // True when the native-order container passes every check.
    static bool IsValid(const uint8_t* data, size_t size);

    // Views of a converted container that IsValid takes.
    static uint32_t EntryCount(const uint8_t* data);
    static MarcEntryView Entry(const uint8_t* data, uint32_t index);
    // The first entry whose name equals `name` unit by unit; false when none.
    static bool FindEntry(const uint8_t* data, size_t size, const char16_t* name, MarcEntryView* out);
    // Unit i of an entry's name (the name may sit on an odd address).
    static char16_t NameUnit(const MarcEntryView& entry, size_t i);
    static bool NameEquals(const MarcEntryView& entry, const char16_t* name);
};

}  // namespace map
