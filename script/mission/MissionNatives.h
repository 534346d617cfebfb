#pragma once
// The natives of mission bytecode: the table of every native (name, argument
// count, result kind, body), the (table, id) selectors that reach them, and
// the call record a native body works on. MissionScript::CallNative
// (MissionDispatch.cpp) decodes the selector, takes the arguments, runs the
// body and writes its result. Main thread, inside the mission update.
#include <cstdint>
#include <string_view>

#include "script/bvm/Process.h"

class MissionScript;
namespace bvm {
class C_Thread;
}

// One call of a native: its arguments (first = deepest), the calling thread
// and where the call sits in the bytecode.
struct MissionNativeCall {
    bvm::C_Thread* thread = nullptr;
    const bvm::Slot* args = nullptr;
    int32_t count = 0;
    uint32_t offset = 0;  // code offset of the native instruction
    int32_t result = 0;

    int32_t Int(int32_t i) const;
    float Float(int32_t i) const;
    // The text a string argument refers to; "" for a reference that names
    // no text (the thread traces it).
    const char16_t* Text(int32_t i) const;
    int32_t Retry() const;
    // Asks to be called again at the next update with the same arguments.
    void Block() const;
};

// Seconds as whole world steps (x 60, truncated toward zero); NaN gives 0
// and values beyond the int range the nearest end of it.
int32_t MissionSecondsToSteps(float seconds);

// The bodies of the condition natives (MissionFactorNatives.cpp).
#define MISSION_FACTOR_NATIVES(X)                                                                                    \
    X(Factor_AllEnemyDestroy) X(Factor_TeamObjectCount) X(Factor_ObjectPartsCount) X(Factor_AreaTeamObjectCount)      \
    X(Factor_TeamBigObjectCount) X(Factor_TeamGeneratorObjectCount) X(Factor_TeamObjectCount2) X(Factor_Wait)        \
    X(Factor_Timer) X(Factor_PlayerAreaIn) X(Factor_AiMoveEnd) X(Factor_AiMoveEndOrDie) X(Factor_AiFollow)           \
    X(Factor_ObjectDurability) X(Factor_ObjectDestroy) X(Factor_ObjectEncount) X(Factor_TeamEncount)

enum class MissionResultKind : uint8_t { kNone = 0, kInt, kHandle, kUiHandle };

using MissionNativeBody = void (*)(MissionScript& mission, MissionNativeCall& call);

struct MissionNativeInfo {
    const char* name;
    int32_t args;
    MissionResultKind result;
    // Null: not built yet. The call pops its arguments, answers -1 for a
    // handle and 0 otherwise, and traces the name once per mission.
    MissionNativeBody body;
};

#define MISSION_DECLARE_NATIVE(name) void name##Native(MissionScript& mission, MissionNativeCall& call);
MISSION_FACTOR_NATIVES(MISSION_DECLARE_NATIVE)
#undef MISSION_DECLARE_NATIVE

// The native a selector reaches; null when its bucket has none (and for
// tables 2 and 3).
const MissionNativeInfo* FindMissionNative(int32_t table, uint32_t id);
// The row of a native in the table (for the once-per-mission trace).
size_t MissionNativeIndex(const MissionNativeInfo* native);
// The native of that name; null when none.
const MissionNativeInfo* FindMissionNativeByName(std::string_view name);
