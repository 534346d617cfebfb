/*
 * Compares two names up to their first differing byte and returns that difference, so "ab" against
 * "abc" gives -99.
 */
#include "formats/BoundTable.h"

namespace audio {

int32_t CompareBankNames(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return static_cast<int32_t>(*x) - static_cast<int32_t>(*y);
}

}  // namespace audio
