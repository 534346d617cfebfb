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

// The key by which peers name one physics body: its owner's keys and the
// body's part index. Two keys are the same when part, the four words and n
// are; state and objectKey take no part (the tables order by part, then the
// words, then n).
struct WorldObjectKey {
    enum State : int32_t { kPosted = 0, kUnposted = 1, kNone = 2, kRemoved = 3, kInvalid = 4 };

    int32_t state = kInvalid;
    int32_t objectKey = -1;  // the owner's object key in state 0, else -1
    UniqueKey key;           // all zero in states 2 and 4
    int16_t part = 0;

    static WorldObjectKey Invalid() { return {}; }
    static WorldObjectKey None() {
        WorldObjectKey none;
        none.state = kNone;
        return none;
    }
    bool IsValid() const { return state != kInvalid; }

    // Unless ownerOnly: the state as an integer item (0x00 posted, 0x01
    // unposted, 0x02 none or removed: the wire has no removed state), then
    // the object key (state 0) or kind, a, b, c (state 1); always the part.
    // State 4 writes nothing and gives false; n is never written.
    bool Write(bool ownerOnly, tpk::SerialStream& stream) const;

    friend bool operator<(const WorldObjectKey& x, const WorldObjectKey& y);
    friend bool operator==(const WorldObjectKey& x, const WorldObjectKey& y) { return !(x < y) && !(y < x); }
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
