#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/soldiers/SoldierBase.h"

namespace {

bool IsFiniteVector(const tpk::mt::Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void SoldierBase::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    switch (stream.ReadInt()) {
    // Leader, reload, weapon action, spot, AI and recovery events (9 to 15)
    // are read here once the soldier synchronisation lands.
    default:
        break;
    }
    stream.Seek(start);
    HumanBase::ReceiveEvent(stream);
}

bool SoldierBase::WriteSyncState(tpk::SerialStream& stream, uint32_t flags) {
    if ((flags & ~kSyncBuiltSections) != 0) {
        tpk::DebugPrint("SoldierBase::WriteSyncState( sections 0x%x not written )\n", flags);
        return false;
    }
    const uint64_t start = stream.Size();
    if ((flags & kSyncPosition) && !stream.WriteVector3Half(GetPosition())) {
        stream.Seek(start);
        tpk::DebugPrint("SoldierBase::WriteSyncState( position not written )\n");
        return false;
    }
    return true;
}

bool SoldierBase::ReadSyncState(tpk::SerialStream& stream, uint32_t flags) {
    if ((flags & ~kSyncBuiltSections) != 0) {
        tpk::DebugPrint("SoldierBase::ReadSyncState( sections 0x%x not read )\n", flags);
        return false;
    }
    if (flags & kSyncPosition) {
        tpk::mt::Vector position;
        if (!stream.ReadVector3(position) || !IsFiniteVector(position)) {
            tpk::DebugPrint("SoldierBase::ReadSyncState( broken position )\n");
            return false;
        }
        if (!syncControl.forced) {
            syncControl.target = position;
            syncControl.reached = false;
            syncControl.newTarget = true;
        }
    }
    return true;
}
