#include "script/mission/MissionMgr.h"

#include "script/mission/MissionLinks.h"

MissionMgr::~MissionMgr() {
    // The mission resets itself (and clears the maps) while the maps exist.
    m_mission = nullptr;
    m_maps.Clear();
}

void MissionMgr::CreateMission(const char16_t* path) {
    m_lastResult = 0;
    // The old mission is reset before the new one begins its scene.
    m_mission = nullptr;
    m_mission = tpk::ut::MakeShared<MissionScript>(&m_maps);
    m_mission->Initialize(path);
}

void MissionMgr::ExitMission(int32_t result) {
    if (!m_mission) return;
    m_exitResult = result;
    m_mission->Exit(result);
    GetMissionUiLink().SendMessageToAll(1, 2);
}

bool MissionMgr::ReleaseExitedMission() {
    if (!m_mission || m_mission->GetState() != MissionScript::kExiting) return false;
    m_lastResult = m_mission->GetResult();
    m_exitResult = m_lastResult;
    m_mission = nullptr;
    return true;
}

void UpdateMissionStep(bool skipPressed) {
    MissionMgr* manager = MissionMgr::GetInstance();
    if (!manager || !manager->GetMission()) return;
    MissionScript* mission = manager->GetMission();
    mission->Update();
    if (mission->IsSkippable() && mission->GetState() == MissionScript::kRunning && skipPressed)
        manager->ExitMission(1);
    manager->ReleaseExitedMission();
}
