#pragma once
// Services the missions and the game-flow script use from layers that are
// built later (the map manager, the UI system, the talk manager). Each is a
// small interface whose base answers as an idle system would: no map to
// load, no screens, no talk. The owning layer registers its implementation
// at start-up; null gives the base back. Main thread only; a registered link
// outlives its users.
#include <cstdint>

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
};

// A screen as the mission and the game-flow script hold it: the closing
// flag, the close operation and whether it is a UI base screen (the only
// kind either hands out handles for).
class ScriptUiObject {
public:
    virtual ~ScriptUiObject() = default;
    virtual bool IsUiBase() const { return true; }
    virtual void OnClose() {}
    // The message {type, value} a screen receives from the UI system.
    virtual void OnMessage(int32_t type, int32_t value) {
        (void)type;
        (void)value;
    }
    bool closing = false;
};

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

void SetMissionMapLink(MissionMapLink* link);
MissionMapLink& GetMissionMapLink();
void SetMissionUiLink(MissionUiLink* link);
MissionUiLink& GetMissionUiLink();
