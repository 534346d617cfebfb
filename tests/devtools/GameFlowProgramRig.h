#pragma once
// The program running its game flow (no batch) with the UI system and the
// store services plugged in as the program's entry plugs them, a scripted
// pad as player 0 and captured sound: what the program tests of the screens
// around a mission share. Main thread of the test.
#include <gtest/gtest.h>

#include "ProgramGlRig.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/StoreSystemService.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"

namespace programgl {

class GameFlowProgramTest : public ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kPad | kSoundPresets; }
    void InstallLayers() override {
        InstallGameFlow();
        InstallStoreServices(0, nullptr);
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallStoreServices();
        UninstallGameFlow();
    }
    // One frame with the buttons down, then two with none.
    void Tap(testsupport::ProbedApplication& app, uint16_t buttons) {
        pal::pad::State state;
        state.packet = ++m_packet;
        state.buttons = buttons;
        m_pads.Set(0, state);
        Frames(app, 1, 1);
        m_pads.Set(0, pal::pad::State{++m_packet});
        Frames(app, 2, 1);
    }
    // Through the headquarters when no mission runs yet, then S01's
    // pre-mission sequence skipped with Start; false (a failure recorded
    // on the way) when the sequence never ran.
    bool PastTheSequence(testsupport::ProbedApplication& app) {
        const auto sequenceRuns = [] {
            const MissionMgr* missions = MissionMgr::GetInstance();
            const MissionScript* mission = missions ? missions->GetMission() : nullptr;
            return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
        };
        const MissionMgr* missions = MissionMgr::GetInstance();
        if (!(missions && missions->GetMission()) && !ThroughTheHeadquarters(app)) return false;
        if (!FramesUntil(app, sequenceRuns, 400)) return false;
        Tap(app, pal::pad::kStart);
        return true;
    }
    // The mission's player once the scene holds it; null (a failure
    // recorded) when it never comes.
    AssultSoldier* ThePlayer(testsupport::ProbedApplication& app) {
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (!FramesUntil(app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 400, 3)) return nullptr;
        return LiveOf<AssultSoldier>(*scene)[0];
    }

    uint32_t m_packet = 0;
};

// The same with the save-data layer under the game flow, as the program has
// it: the tests that save, restart and read the saves back.
class GameFlowSaveProgramTest : public GameFlowProgramTest {
protected:
    void InstallLayers() override {
        InstallSaveData();
        GameFlowProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        GameFlowProgramTest::UninstallLayers();
        UninstallSaveData();
    }
};

}  // namespace programgl
