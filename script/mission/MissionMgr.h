#pragma once
// The program-wide manager of the running mission: at most one MissionScript
// and the mission-map data manager its missions load into. The game flow
// creates missions through it and reads their results; the Application's
// world-step hook updates the current mission and releases it once it has
// ended. Singleton, created at the "MissionMgr" start-up row; main thread.
#include <cstdint>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"

class MissionMgr : public tpk::ut::Singleton<MissionMgr> {
public:
    MissionMgr() = default;
    ~MissionMgr() override;

    // Makes a new mission script current (the previous one is released) and
    // initialises it from the ".bvm" path; the last result becomes 0.
    void CreateMission(const char16_t* path);
    // With a current mission: exit result = result, the mission exits and
    // every UI object is told so. Without one nothing happens.
    void ExitMission(int32_t result);
    // What the world-step hook does after the mission's update: copies the
    // result of an exiting mission into the last and exit results and lets
    // the mission go. True when it did.
    bool ReleaseExitedMission();

    MissionScript* GetMission() const { return m_mission.Get(); }
    rmpaManager& GetMaps() { return m_maps; }
    int32_t GetLastResult() const { return m_lastResult; }
    int32_t GetExitResult() const { return m_exitResult; }

private:
    rmpaManager m_maps;
    tpk::ut::SmartPtr<MissionScript> m_mission;
    int32_t m_lastResult = 0;
    int32_t m_exitResult = 0;
};

// The world-step work of the mission road: update the current mission, end a
// skippable sequence when the skip input is down, release an exited mission.
void UpdateMissionStep(bool skipPressed);
