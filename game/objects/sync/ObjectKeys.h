#pragma once
// How peers name objects on the wire: the 32-bit object key the game session
// hands out, and the unique key every peer makes alike when it registers an
// object (kind, three words of the kind, an extra number that stays local).
// Plain values; any thread. The writers append to a compact serial stream.
#include <cstdint>
#include <string>

namespace tpk {
class SerialStream;
}

namespace net {

struct UniqueKey {
    uint32_t kind = 0;  // how the key was made (5: spawned by another object)
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    int32_t n = 0;  // never sent

    // "0x%x,0x%x,0x%x,0x%x(%d)" of kind, a, b, c and n, for traces.
    std::string ToString() const;
    friend bool operator==(const UniqueKey&, const UniqueKey&) = default;
};

// The key as the smallest integer item; false only when the stream
// cannot take it (a stream opened for reading, no memory).
bool WriteObjectKey(int32_t key, tpk::SerialStream& stream);
// kind, a, b and c, each the smallest integer item of the word taken as
// signed; n is not written. False as above.
bool WriteUniqueKey(const UniqueKey& key, tpk::SerialStream& stream);
// "0x%x" of the key.
std::string FormatObjectKey(int32_t key);

}  // namespace net
