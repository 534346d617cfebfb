// The condition natives: each validates its arguments (team range, object
// handle, area name), then registers its condition on the newest event under
// the key of its call site.
#include "base/text/DebugPrint.h"
#include "script/mission/EventFactors.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"

namespace {

// The newest event; a condition before any event is ignored with a trace.
MissionScript::MissionEvent* ConditionEvent(MissionScript& mission, const char* native) {
    // A condition attaches to whichever event was registered last, so a script must register an
    // event before its conditions and finish them before registering the next.
    MissionScript::MissionEvent* event = mission.NewestEvent();
    if (!event) tpk::DebugPrint("%s( no event registered : ignored )\n", native);
    return event;
}

// Teams 0 to 6: the rows of the team manager.
constexpr uint32_t kMissionTeams = 7;

// Converting to unsigned covers negative numbers too: -1 becomes 4294967295 and fails, 6 passes, 7
// fails.
bool IsMissionTeam(int32_t team) { return static_cast<uint32_t>(team) < kMissionTeams; }

rmpa::Area FindMissionArea(const MissionScript& mission, const char16_t* name) {
    // Without maps the result is an empty area, which callers handle exactly like a name that was
    // not found.
    return mission.GetMaps() ? mission.GetMaps()->FindArea(name) : rmpa::Area();
}

// A team-count condition: no condition and the validity mark cleared for a
// team outside 0 to 6.
template <typename T>
T* RegisterTeamFactor(MissionScript& mission, MissionNativeCall& call, const char* native, int32_t team) {
    // The event is fetched before the team is checked because a bad team has to be marked on it. A
    // null return covers no event, a bad team and a failed registration alike, so callers fill in
    // further fields only on a non-null result.
    MissionScript::MissionEvent* event = ConditionEvent(mission, native);
    if (!event) return nullptr;
    if (!IsMissionTeam(team)) {
        event->valid = 0;
        return nullptr;
    }
    // CallNative fills call.offset with the thread's instruction offset, which is what tells one
    // call site from another.
    T* factor = mission.RegisterFactor<T>(*event, call.offset);
    if (factor) factor->team = team;
    return factor;
}

// A condition on one object: nothing for a handle that finds no game object
// (and the validity mark cleared when asked).
template <typename T>
void RegisterObjectFactor(MissionScript& mission, MissionNativeCall& call, const char* native, bool markInvalid,
                          float percent = 0.0f) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, native);
    if (!event) return;
    const int32_t handle = call.Int(0);
    GameObjectBase* object = mission.FindGameObject(handle);
    if (!object) {
        // With markInvalid false, a missing object just leaves this condition out and the event's
        // mark as it was. The move-end and follow natives pass true; the or-die, durability,
        // destroy and encounter natives pass false.
        if (markInvalid) event->valid = 0;
        return;
    }
    T* factor = mission.RegisterFactor<T>(*event, call.offset);
    if (!factor) return;
    // The handle is dereferenced without a test because FindGameObject has already succeeded for
    // the same number.
    factor->handle = *mission.FindObjectHandle(handle);
    factor->object = object;
    // Compiled in only for condition types that have a percent member; for the others the argument
    // is dropped, so they can share this template.
    if constexpr (requires { factor->percent; }) factor->percent = percent;
}

}  // namespace

void Factor_AllEnemyDestroyNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_AllEnemyDestroy");
    if (!event) return;
    // The script counts in seconds and the condition in steps, so the delay is converted once, at
    // registration.
    if (auto* factor = mission.RegisterFactor<EventFactor_AllEnemyDestroy>(*event, call.offset))
        factor->delay = MissionSecondsToSteps(call.Float(0));
}

void Factor_TeamObjectCountNative(MissionScript& mission, MissionNativeCall& call) {
    if (auto* factor = RegisterTeamFactor<EventFactor_TeamObjectCount>(mission, call, "Factor_TeamObjectCount",
                                                                       call.Int(0)))
        factor->threshold = call.Int(1);
}

void Factor_TeamObjectCount2Native(MissionScript& mission, MissionNativeCall& call) {
    // Registers the same condition type as Factor_TeamObjectCountNative; only the trace name and
    // skipParts differ, so a change to that type affects both.
    if (auto* factor = RegisterTeamFactor<EventFactor_TeamObjectCount>(mission, call, "Factor_TeamObjectCount2",
                                                                       call.Int(0))) {
        factor->threshold = call.Int(1);
        factor->skipParts = 1;
    }
}

void Factor_TeamBigObjectCountNative(MissionScript& mission, MissionNativeCall& call) {
    if (auto* factor = RegisterTeamFactor<EventFactor_TeamBigObjectCount>(mission, call, "Factor_TeamBigObjectCount",
                                                                          call.Int(0)))
        factor->threshold = call.Int(1);
}

void Factor_TeamEncountNative(MissionScript& mission, MissionNativeCall& call) {
    // The team is all this condition needs from the script, so the returned pointer can be
    // ignored.
    RegisterTeamFactor<EventFactor_TeamEncount>(mission, call, "Factor_TeamEncount", call.Int(0));
}

void Factor_TeamGeneratorObjectCountNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_TeamGeneratorObjectCount");
    if (!event) return;
    if (auto* factor = mission.RegisterFactor<EventFactor_TeamGeneratorObjectCount>(*event, call.offset)) {
        // The team is fixed here, so no range check is needed and argument 0 is the threshold, not
        // a team as in the other team conditions.
        factor->team = 1;
        factor->threshold = call.Int(0);
    }
}

void Factor_ObjectPartsCountNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_ObjectPartsCount");
    if (!event) return;
    const int32_t handle = call.Int(0);
    // An unknown handle adds no condition and leaves the event's mark alone, as
    // RegisterObjectFactor does with markInvalid false.
    if (!mission.FindGameObject(handle)) return;
    if (auto* factor = mission.RegisterFactor<EventFactor_ObjectPartsCount>(*event, call.offset)) {
        // Here the object field takes the looked-up handle, whereas RegisterObjectFactor stores
        // the game object pointer in the field of that name.
        factor->object = *mission.FindObjectHandle(handle);
        factor->kind = call.Int(1);
        factor->threshold = call.Int(2);
    }
}

void Factor_AreaTeamObjectCountNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_AreaTeamObjectCount");
    if (!event) return;
    const char16_t* name = call.Text(0);
    const rmpa::Area area = FindMissionArea(mission, name);
    // An unknown area is traced and the condition left out, but the event's mark stays;
    // Factor_PlayerAreaInNative clears it in the same case.
    if (!area) {
        tpk::DebugPrint(u"Factor_AreaTeamObjectCount( not found : %ls )\n", name);
        return;
    }
    const int32_t team = call.Int(1);
    // The team indexes the seven team rows.
    if (!IsMissionTeam(team)) {
        event->valid = 0;
        return;
    }
    auto* factor = mission.RegisterFactor<EventFactor_AreaTeamObjectCountCheck>(*event, call.offset);
    // The condition is already on the event when Initialize runs, so a failure is recorded by
    // clearing the event's mark.
    if (factor && !factor->Initialize(area, team, call.Int(2))) event->valid = 0;
}

void Factor_PlayerAreaInNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_PlayerAreaIn");
    if (!event) return;
    const char16_t* name = call.Text(0);
    const rmpa::Area area = FindMissionArea(mission, name);
    if (!area) {
        tpk::DebugPrint(u"Factor_PlayerAreaIn:エリアが見つからない%ls\n", name);
        // A missing area clears the mark, so the event does not carry on without its area
        // condition.
        event->valid = 0;
        return;
    }
    auto* factor = mission.RegisterFactor<EventFactor_ObjectAreaCheck>(*event, call.offset);
    // The condition is set up with the player list as GetPlayers returns it at this call.
    if (factor && !factor->Initialize_Area(area, mission.GetPlayers())) {
        // Without a supported area nothing is watched: the event cancels.
        factor->handles.clear();
        event->valid = 0;
    }
}

void Factor_WaitNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_Wait");
    if (!event) return;
    // The wait is stored as a step count of its own, unlike Factor_TimerNative, which watches a
    // timer kept by the mission.
    if (auto* factor = mission.RegisterFactor<EventFactor_Wait>(*event, call.offset))
        factor->remaining = MissionSecondsToSteps(call.Float(0));
}

void Factor_TimerNative(MissionScript& mission, MissionNativeCall& call) {
    MissionScript::MissionEvent* event = ConditionEvent(mission, "Factor_Timer");
    if (!event) return;
    const int32_t index = call.Int(0);
    // Looked up before registration, so an index out of range adds no condition and only clears
    // the mark.
    int32_t* timer = mission.TimerSlot(index);
    if (!timer) {
        tpk::DebugPrint("Factor_Timer( timer %d out of range )\n", index);
        event->valid = 0;
        return;
    }
    if (auto* factor = mission.RegisterFactor<EventFactor_Timer>(*event, call.offset)) {
        // Stores the slot's address and not its present value, so the condition sees later changes
        // to the timer. The slot must outlive the condition.
        factor->timer = timer;
        factor->target = MissionSecondsToSteps(call.Float(1));
    }
}

void Factor_AiMoveEndNative(MissionScript& mission, MissionNativeCall& call) {
    // A handle that finds no object clears the event's mark here, while
    // Factor_AiMoveEndOrDieNative leaves it.
    RegisterObjectFactor<EventFactor_AiMoveEnd>(mission, call, "Factor_AiMoveEnd", true);
}

void Factor_AiMoveEndOrDieNative(MissionScript& mission, MissionNativeCall& call) {
    RegisterObjectFactor<EventFactor_AiMoveEndOrDie>(mission, call, "Factor_AiMoveEndOrDie", false);
}

void Factor_AiFollowNative(MissionScript& mission, MissionNativeCall& call) {
    RegisterObjectFactor<EventFactor_AiFollow>(mission, call, "Factor_AiFollow", true);
}

void Factor_ObjectDurabilityNative(MissionScript& mission, MissionNativeCall& call) {
    // The percentage is stored as given, 50 as 50 and not as 0.5.
    RegisterObjectFactor<EventFactor_ObjectDurability>(mission, call, "Factor_ObjectDurability", false, call.Float(1));
}

void Factor_ObjectDestroyNative(MissionScript& mission, MissionNativeCall& call) {
    RegisterObjectFactor<EventFactor_ObjectDestroy>(mission, call, "Factor_ObjectDestroy", false);
}

void Factor_ObjectEncountNative(MissionScript& mission, MissionNativeCall& call) {
    RegisterObjectFactor<EventFactor_ObjectEncount>(mission, call, "Factor_ObjectEncount", false);
}
