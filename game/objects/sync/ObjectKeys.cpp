/*
 * Writes object keys to a stream, formats them for traces and orders them for sorted lookup.
 * WorldObjectKey::Write builds on WriteUniqueKey, and its state decides which fields precede the
 * part.
 */
#include "game/objects/sync/ObjectKeys.h"

#include "base/data/SerialStream.h"
#include "base/text/Format.h"

namespace net {

std::string UniqueKey::ToString() const {
    return tpk::FormatNarrowString("0x%x,0x%x,0x%x,0x%x(%d)", kind, a, b, c, n);
}

bool WriteObjectKey(int32_t key, tpk::SerialStream& stream) { return stream.WriteInt(key); }

bool WriteUniqueKey(const UniqueKey& key, tpk::SerialStream& stream) {
    bool ok = true;
    // Each word keeps its bits in the cast, so 0xFFFFFFFF is sent as -1.
    for (uint32_t word : {key.kind, key.a, key.b, key.c}) ok = stream.WriteInt(static_cast<int32_t>(word)) && ok;
    return ok;
}

bool WorldObjectKey::Write(bool ownerOnly, tpk::SerialStream& stream) const {
    // Refused before anything is written, numbers outside the enum included, so the stream gets no
    // half key.
    if (state == kInvalid || state < kPosted || state > kInvalid) return false;
    bool ok = true;
    if (!ownerOnly) {
        ok = stream.WriteInt(state == kRemoved ? kNone : state);
        if (state == kPosted) ok = stream.WriteInt(objectKey) && ok;
        if (state == kUnposted) ok = WriteUniqueKey(key, stream) && ok;
    }
    return stream.WriteInt(part) && ok;
}

// Compares field by field and moves on only on a tie, giving the strict order that sorted
// containers and the derived == rely on.
bool operator<(const WorldObjectKey& x, const WorldObjectKey& y) {
    if (x.part != y.part) return x.part < y.part;
    if (x.key.kind != y.key.kind) return x.key.kind < y.key.kind;
    if (x.key.a != y.key.a) return x.key.a < y.key.a;
    if (x.key.b != y.key.b) return x.key.b < y.key.b;
    if (x.key.c != y.key.c) return x.key.c < y.key.c;
    return x.key.n < y.key.n;
}

std::string FormatObjectKey(int32_t key) { return tpk::FormatNarrowString("0x%x", static_cast<uint32_t>(key)); }

}  // namespace net
