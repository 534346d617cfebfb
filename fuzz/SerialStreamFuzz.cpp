// Every reader of the serial stream over arbitrary bytes. The first bytes
// choose the order of read kinds; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

// Splits the input into a length byte, 1 to 16 control bytes and the stream, then lets the control
// bytes, reused in a cycle, pick the next read until the cursor reaches the end. The value holders
// are shared by all reads, so each starts with what earlier ones left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // A first byte of 18 gives 1 + 18 % 16 = 3 control bytes, so the stream starts at data + 4.
    const size_t controlSize = 1 + data[0] % 16;
    if (size < 1 + controlSize) return 0;
    const uint8_t* control = data + 1;
    tpk::SerialStream stream(data + 1 + controlSize, size - 1 - controlSize);
    tpk::SerialStream target;
    tpk::mt::Vector v;
    tpk::mt::Matrix m = {};
    std::string narrow;
    std::u16string wide;
    // The step limit is needed because case 12 leaves this stream's cursor alone: control bytes of
    // only 12 would otherwise loop forever.
    for (size_t i = 0; i < 4 * size + 16 && stream.Cursor() < stream.Size(); ++i) {
        switch (control[i % controlSize] % 14) {
            case 0: stream.ReadInt(); break;
            case 1: stream.ReadFloat(); break;
            case 2: stream.ReadBytes(target); break;
            case 3: stream.ReadNarrowString(narrow); break;
            case 4: stream.ReadString(wide); break;
            case 5: stream.ReadVector3(v); break;
            case 6: stream.ReadVector4Half(v); break;
            case 7: stream.ReadScaledVector(v, false); break;
            case 8: stream.ReadScaledVector(v, true); break;
            case 9: stream.ReadDirection(v, 0.5f); break;
            case 10: stream.ReadTransform(0, m); break;
            case 11: stream.ReadTransform(1, m); break;
            case 12: target.ReadInt(); break;
            // Only bytes with remainder 13 get here, so the skip is 13, 27 and so on up to 251,
            // never 0.
            default: stream.Seek(stream.Cursor() + control[i % controlSize]); break;
        }
    }
    return 0;
}
