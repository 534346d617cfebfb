// CMPL expansion of arbitrary bytes: never reads or writes out of bounds, and
// whatever it accepts matches the plain window decoder exactly.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/fs/Cmpl.h"
#include "tools/datakit/cmpl/LzssReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    bool ok = tpk::fs::ExpandCmpl(data, size, out);
    if (!tpk::fs::IsCmpl(data, size)) {
        if (ok) std::abort();
        return 0;
    }
    uint32_t expected = 0;
    tpk::fs::ReadCmplSize(data, size, &expected);
    // The reference decoder is slow: compare only for outputs of modest size.
    if (expected > (1u << 20)) return 0;
    bool overflowed = false;
    std::vector<uint8_t> reference =
        datakit::LzssDecodeReference(data + tpk::fs::kCmplHeaderSize, size - tpk::fs::kCmplHeaderSize, expected,
                                     &overflowed);
    bool referenceOk = !overflowed && reference.size() == expected;
    if (ok != referenceOk) std::abort();
    if (ok && out != reference) std::abort();
    return 0;
}
