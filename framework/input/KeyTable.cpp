/*
 * Maps a key index to the key's name and virtual-key code through one constant table, so both
 * lookups agree on what an index means. The index also ties the other input code together: a
 * keyboard binding code is the index plus 15, and a menu set position is the index plus 41.
 */
#include "framework/input/KeyTable.h"

namespace xgs::controller {

namespace {

struct Key {
    const char16_t* name;
    uint8_t vk;
};

// A row's position is its key index, so inserting or reordering rows shifts the binding codes and
// the key indexes fixed in the menu input: W in row 22 is binding code 37 and menu position 63. A
// dropped row would still compile and leave a null name at the end.
constexpr Key kKeys[kKeyCount] = {
    {u"A", 0x41}, {u"B", 0x42}, {u"C", 0x43}, {u"D", 0x44}, {u"E", 0x45}, {u"F", 0x46}, {u"G", 0x47},
    {u"H", 0x48}, {u"I", 0x49}, {u"J", 0x4A}, {u"K", 0x4B}, {u"L", 0x4C}, {u"M", 0x4D}, {u"N", 0x4E},
    {u"O", 0x4F}, {u"P", 0x50}, {u"Q", 0x51}, {u"R", 0x52}, {u"S", 0x53}, {u"T", 0x54}, {u"U", 0x55},
    {u"V", 0x56}, {u"W", 0x57}, {u"X", 0x58}, {u"Y", 0x59}, {u"Z", 0x5A},
    {u"0", 0x30}, {u"1", 0x31}, {u"2", 0x32}, {u"3", 0x33}, {u"4", 0x34}, {u"5", 0x35}, {u"6", 0x36},
    {u"7", 0x37}, {u"8", 0x38}, {u"9", 0x39},
    {u"Num0", 0x60}, {u"Num1", 0x61}, {u"Num2", 0x62}, {u"Num3", 0x63}, {u"Num4", 0x64},
    {u"Num5", 0x65}, {u"Num6", 0x66}, {u"Num7", 0x67}, {u"Num8", 0x68}, {u"Num9", 0x69},
    {u"F1", 0x70}, {u"F2", 0x71}, {u"F3", 0x72}, {u"F4", 0x73}, {u"F5", 0x74}, {u"F6", 0x75},
    {u"F7", 0x76}, {u"F8", 0x77}, {u"F9", 0x78}, {u"F10", 0x79}, {u"F11", 0x7A}, {u"F12", 0x7B},
    {u"Hyphen", 0xBD}, {u"Caret", 0xDE}, {u"Yen", 0xDC}, {u"At", 0xC0}, {u"Semicolon", 0xBB},
    {u"Colon", 0xBA}, {u"BracketsL", 0xDB}, {u"BracketsR", 0xDD}, {u"Comma", 0xBC}, {u"Period", 0xBE},
    {u"ShiftL", 0xA0}, {u"ShiftR", 0xA1}, {u"ControlL", 0xA2}, {u"ControlR", 0xA3}, {u"AltL", 0xA4},
    {u"AltR", 0xA5}, {u"WinL", 0x5B}, {u"WinR", 0x5C},
    {u"Up", 0x26}, {u"Down", 0x28}, {u"Left", 0x25}, {u"Right", 0x27}, {u"Return", 0x0D},
    {u"Space", 0x20}, {u"BackSpace", 0x08}, {u"Tab", 0x09}, {u"Insert", 0x2D}, {u"Delete", 0x2E},
    {u"Home", 0x24}, {u"End", 0x23}, {u"PageDown", 0x22}, {u"PageUp", 0x21}, {u"Help", 0x2F},
    {u"Escape", 0x1B}, {u"Print", 0x2A}, {u"Pause", 0x13}, {u"NumLock", 0x90}, {u"Multi", 0x6A},
    {u"Add", 0x6B}, {u"Separator", 0x6C}, {u"Subtract", 0x6D}, {u"Decimal", 0x6E}, {u"Divide", 0x6F},
    {u"Sleep", 0x5F}, {u"Kana", 0x15},
};

}  // namespace

const char16_t* GetKeyName(int32_t keyIndex) {
    return keyIndex >= 0 && keyIndex < kKeyCount ? kKeys[keyIndex].name : u"";
}

// Index -1 or 103 gives 0, a code that no row of the table uses.
uint32_t KeyIndexToVirtualKey(int32_t keyIndex) {
    return keyIndex >= 0 && keyIndex < kKeyCount ? kKeys[keyIndex].vk : 0;
}

}  // namespace xgs::controller
