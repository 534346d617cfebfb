#pragma once
// Services the missions and the game-flow script use from layers that are
// built later (the map manager, the UI system, the talk manager). Each is a
// small interface whose base answers as an idle system would: no map to
// load, no screens, no talk. The owning layer registers its implementation
// at start-up; null gives the base back. Main thread only; a registered link
// outlives its users.
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/Vector.h"
#include "base/handles/SmartPtr.h"
#include "framework/ui/ScreenService.h"

namespace xgs::game {
class SceneObject;
}

// What a mission needs of the map manager.
class MissionMapLink {
public:
    virtual ~MissionMapLink() = default;
    // Starts loading the map (unloading another first). The base loads
    // nothing and answers true.
    virtual bool Load(const char16_t* map, const char16_t* weather) {
        (void)map;
        (void)weather;
        return true;
    }
    // False while a load started by Load is still under way.
    virtual bool IsLoadComplete() { return true; }
    virtual void Unload() {}
    // The path key text of the loaded map; empty when none is loaded.
    virtual std::u16string GetLoadedMap() const { return {}; }
    // Takes the map renderer's occlusion callback out and waits for the
    // render thread, before an unload.
    virtual void DetachRenderer() {}
    // The breakable limit of every map object overlapping the sphere (0 or
    // below: it refuses all damage).
    virtual void SetBreakableLimit(const tpk::mt::Vector& centre, float radius, float limit) {
        (void)centre;
        (void)radius;
        (void)limit;
    }
    // A damage record {position the centre, team -1, amount, flags} to the
    // map objects in the sphere.
    virtual void DamageMapObjects(const tpk::mt::Vector& centre, float radius, float amount, uint32_t flags) {
        (void)centre;
        (void)radius;
        (void)amount;
        (void)flags;
    }
    // The current environment's fog distances; false without an environment.
    virtual bool SetFog(float begin, float end) {
        (void)begin;
        (void)end;
        return false;
    }
};

// A screen as the mission and the game-flow script hold it (the closing
// flag, the close operation, whether it is a UI base screen: the only kind
// either hands out handles for).
using ScriptUiObject = xgs::ui::ScreenObject;

// What a mission needs of the UI system and the talk manager.
class MissionUiLink {
public:
    virtual ~MissionUiLink() = default;
    // The message {type, value} to every live UI object.
    virtual void SendMessageToAll(int32_t type, int32_t value) {
        (void)type;
        (void)value;
    }
    // The UI core takes its pending objects into its live list.
    virtual void TakePendingObjects() {}
    // The talk manager's three talk-group masks.
    virtual void SetTalkGroupMasks(int32_t mask) { (void)mask; }
    // The talk manager's range value (0 to 1).
    virtual void SetTalkRange(float value) { (void)value; }
};

// What a mission needs of the talk manager: the busy test, the enable byte,
// the group masks and range, the speakers around a point (with their voice-
// set names), the lines of a group handed over to be spoken, random talk and
// radio voices. The base is a talk manager with nobody to speak: never
// busy, no speakers, every line traced.
class MissionTalkLink {
public:
    struct Speaker {
        tpk::ut::WeakPtr<xgs::game::SceneObject> object;
        std::u16string voiceSet;
    };
    struct Line {
        tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
        std::u16string cue;   // "%s" already replaced by the voice set
        std::u16string text;
        int32_t delay = 0;    // frames
    };
    virtual ~MissionTalkLink() = default;
    virtual bool IsBusy() const { return false; }
    virtual void SetEnabled(bool enabled) { (void)enabled; }
    virtual void SetGroupMask(int32_t group, int32_t mask) {
        (void)group;
        (void)mask;
    }
    virtual void SetRange(float value) { (void)value; }
    // The speakers the talk manager gathers around the point.
    virtual std::vector<Speaker> GatherSpeakers(const tpk::mt::Vector& point) {
        (void)point;
        return {};
    }
    // The voice-set name of an object ("" when it has none).
    virtual std::u16string VoiceSet(const xgs::game::SceneObject& object) const {
        (void)object;
        return {};
    }
    // The object's followers, in its follower list's order.
    virtual std::vector<Speaker> Followers(const xgs::game::SceneObject& leader) const {
        (void)leader;
        return {};
    }
    virtual void Speak(const std::vector<Line>& lines);
    // True when a line was queued (its entry then goes first).
    virtual bool RandomTalk(xgs::game::SceneObject& object, const char16_t* table) {
        (void)object;
        (void)table;
        return false;
    }
    virtual void PlayVoice(const char* cue) { (void)cue; }
};

void SetMissionMapLink(MissionMapLink* link);
MissionMapLink& GetMissionMapLink();
void SetMissionUiLink(MissionUiLink* link);
MissionUiLink& GetMissionUiLink();
void SetMissionTalkLink(MissionTalkLink* link);
MissionTalkLink& GetMissionTalkLink();
