// Damage events as a peer's damage job receives them: the damage record, the
// target count and the target blocks, then each target record, read with
// the receiver's own readers. Nothing reads past the event or a block, a
// count or a part count beyond its bound is refused, and a record that is
// not finite never passes. Events as the sending batch writes them are the
// first corpus entries.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/data/SerialStream.h"
#include "fuzz/SeedFiles.h"
#include "net/sync/DamageInfoBatch.h"

namespace {

void WriteRecord(tpk::SerialStream& s, float amount, bool mapObject) {
    s.WriteInt(-1);
    s.WriteInt8(mapObject ? 8 : 0);
    s.WriteInt8(-1);
    s.WriteVector3Half(tpk::mt::Vector{1.0f, 2.0f, 3.0f, 1.0f});
    s.WriteScaledVector(tpk::mt::Vector{0.0f, 0.0f, 2.0f, 0.0f});
    s.WriteFloat32(amount);
    s.WriteFloat(mapObject ? 6.0f : 0.0f);
    s.WriteInt(0);
    s.WriteFloat(0.5f);
}

void Seed(const char* name, const tpk::SerialStream& s) {
    fuzzseeds::WriteSeed(name, std::vector<uint8_t>(s.Data(), s.Data() + s.Size()));
}

void WriteSeeds() {
    {
        tpk::SerialStream s;
        WriteRecord(s, 500.0f, false);
        s.WriteInt8(2);
        for (int32_t key = 101; key < 103; ++key) {
            tpk::SerialStream target;
            target.WriteInt(key);
            target.WriteInt8(1);
            target.WriteFloat32(1.0f);
            target.WriteInt8(~1);
            target.WriteVector3Half(tpk::mt::Vector{1.0f, 2.0f, 3.0f, 1.0f});
            target.WriteDirection(tpk::mt::Vector{0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
            target.WriteInt(0);
            target.WriteInt(key);
            target.WriteInt(3);
            s.WriteBytes(target.Data(), static_cast<size_t>(target.Size()));
        }
        Seed("two_kills.bin", s);
    }
    {
        tpk::SerialStream s;
        WriteRecord(s, 40.0f, true);
        s.WriteInt8(1);
        tpk::SerialStream target;
        target.WriteInt(110);
        target.WriteInt8(1);
        target.WriteInt8(2);
        target.WriteInt8(0x25);
        target.WriteInt8(0x6B);
        target.WriteInt(1);
        for (int32_t word : {2, 0, 0, 0}) target.WriteInt(word);
        target.WriteInt(0);
        target.WriteInt(2);
        target.WriteInt(1);
        s.WriteBytes(target.Data(), static_cast<size_t>(target.Size()));
        Seed("map_object.bin", s);
    }
    {
        tpk::SerialStream s;
        WriteRecord(s, 10.0f, false);
        s.WriteInt8(0);
        Seed("no_targets.bin", s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tpk::SerialStream stream(data, size);
    net::DamageEventState state;
    int32_t attacker = -1;
    if (!net::ParseDamageEvent(stream, state, attacker)) return 0;
    if (!std::isfinite(state.damage.amount) || state.targets.size() > static_cast<size_t>(net::kMaxTargetRecords)) abort();
    for (const auto& target : state.targets) {
        if (target->Size() > tpk::SerialStream::kMaxBlock) abort();
        net::DamageTargetFields fields;
        if (!net::ParseTargetRecord(*target, state.damage, fields)) continue;
        if (!(fields.rate > 0.0f) || !std::isfinite(fields.rate) ||
            fields.parts.size() > static_cast<size_t>(net::DamageInfoBatch::kMaxParts))
            abort();
    }
    return 0;
}
