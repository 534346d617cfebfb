#include "base/text/CharGroups.h"

namespace tpk::ut::ch {

uint16_t MapCharCode(const CharGroup* const* table, size_t count, uint16_t code) {
    if (!table) return 0;
    size_t n = count;
    while (n > 0) {
        size_t m = n / 2;
        const CharGroup& middle = *table[m];
        if (code < middle.Start()) {
            n = m;
        } else if (middle.Holds(code)) {
            return middle.Map(code);
        } else {
            table += m + 1;
            n -= m + 1;
        }
    }
    return 0;
}

uint16_t ShiftJisToUnicode(uint16_t shiftJisCode) {
    if (uint16_t unit = MapCharCode(ShiftJisLinearTable(), shiftJisCode)) return unit;
    return MapCharCode(ShiftJisListTable(), shiftJisCode);
}

uint16_t UnicodeToShiftJis(uint16_t unit) {
    if (uint16_t code = MapCharCode(UnicodeLinearTable(), unit)) return code;
    return MapCharCode(UnicodeListTable(), unit);
}

}  // namespace tpk::ut::ch
