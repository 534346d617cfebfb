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
    for (uint32_t word : {key.kind, key.a, key.b, key.c}) ok = stream.WriteInt(static_cast<int32_t>(word)) && ok;
    return ok;
}

std::string FormatObjectKey(int32_t key) { return tpk::FormatNarrowString("0x%x", static_cast<uint32_t>(key)); }

}  // namespace net
