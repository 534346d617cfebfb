/*
 * Runs the frame's decisions in a fixed order: voice, a confirmed quit, the exit question, the
 * invitation, then a reboot. An earlier step that is still busy returns from Update and holds back
 * the later ones, so a confirmed quit lets neither an invitation screen nor a reboot through.
 * Screens answer through callbacks that only set flags or take the invitation, and the flags are
 * acted on in Update. Voice capture is a small state machine under its own lock, started and
 * stopped from outside and advanced once per Update.
 */
#include "flow/store/StoreSystemService.h"

#include <mutex>

#include "base/text/DebugPrint.h"
#include "flow/host/MainScript.h"
#include "flow/store/StoreInvitation.h"
#include "framework/ui/ScreenService.h"
#include "framework/window/WindowThread.h"
#include "platform/soundkit/SoundKit.h"
#include "platform/store/Store.h"

namespace {

bool SaveLoadScreenAlive() {
    MainScript* host = MainScript::GetInstance();
    return host && host->saveLoadScreen.Lock();
}

void Reboot() {
    MainScript* host = MainScript::GetInstance();
    if (!host) return;
    // The script runs only if it loaded; a failed load leaves "ReBoot" uncalled.
    if (host->Load(MainScript::kScriptPath)) host->Run(u"ReBoot");
}

}  // namespace

steam_SystemService::Hooks steam_SystemService::ProgramHooks() {
    Hooks hooks;
    hooks.saveLoadScreenAlive = &SaveLoadScreenAlive;
    hooks.takeCloseRequest = &xgs::platform::WindowThread::TakeCloseRequest;
    hooks.closeWindow = &xgs::platform::WindowThread::ConfirmQuit;
    hooks.reboot = &Reboot;
    hooks.countInputDevices = &pal::soundkit::CountInputDevices;
    hooks.now = &pal::os::QueryPerformanceCounter;
    hooks.frequency = &pal::os::QueryPerformanceFrequency;
    return hooks;
}

// Only now and frequency are filled in when absent, because now is called without a check, first
// by StampVoiceTime right here. Other hooks may stay null and are tested before each call.
steam_SystemService::steam_SystemService(const Hooks& hooks) : m_hooks(hooks) {
    const Hooks program = ProgramHooks();
    if (!m_hooks.now) m_hooks.now = program.now;
    if (!m_hooks.frequency) m_hooks.frequency = program.frequency;
    StampVoiceTime();
}

void steam_SystemService::Update() {
    // 1.
    UpdateVoice();
    // 2. Quitting waits for the game flow's save or load screen to finish,
    // for a bounded time.
    if (m_quitConfirmed) {
        const uint64_t now = m_hooks.now();
        // The wait is timed from the first Update that sees the confirmation, not from the answer
        // itself.
        if (!m_quitWaiting) {
            m_quitWaiting = true;
            m_quitSince = now;
        }
        if (m_hooks.saveLoadScreenAlive && m_hooks.saveLoadScreenAlive()) {
            const double waited = static_cast<double>(now - m_quitSince) /
                                  static_cast<double>(m_hooks.frequency ? m_hooks.frequency() : 1);
            // With 10,000,000 ticks a second, 4,000,000 ticks give 0.4 s and the frame returns to
            // wait; 10,000,000 ticks give 1.0 s, which is no longer below the limit, and the
            // window closes although the screen lives.
            if (waited < kQuitWaitSeconds) return;
            tpk::DebugPrint("steam_SystemService : quit, %.1f s after it was confirmed, without waiting longer for the "
                            "save or load screen\n",
                            waited);
            if (m_hooks.closeWindow) m_hooks.closeWindow();
            return;
        }
        tpk::DebugPrint("steam_SystemService : quit\n");
        if (m_hooks.closeWindow) m_hooks.closeWindow();
        return;
    }
    // 3. No invitation screen and no reboot while the exit question is open.
    if (m_exitScreenShown && !m_exitScreen.Lock()) {
        tpk::DebugPrint("steam_SystemService : the exit question went unanswered\n");
        m_exitScreenShown = false;
    }
    if (m_exitScreenShown) return;
    // 4.
    if (m_hooks.takeCloseRequest && m_hooks.takeCloseRequest()) OpenExitScreen();
    // Tested again because OpenExitScreen may just have opened the question, or the screen may
    // already have answered it while being made.
    if (m_exitScreenShown || m_quitConfirmed) return;
    // 5. A finished lobby read becomes the received invitation first.
    if (steam_Invitation* invitation = steam_Invitation::GetInstance()) {
        invitation->Update();
        if (!invitation->IsPending()) {
            m_invitationScreenShown = false;
        } else if (!m_invitationScreenShown) {
            // Keeps one screen per invitation: it stays set while the invitation is pending, and
            // the branch above resets it once the invitation has been taken.
            m_invitationScreenShown = true;
            // The callbacks hold plain pointers to the invitation and to this service, so the
            // screen must not call them after either is destroyed.
            xgs::ui::GetScreenService().CreateInvitation([invitation] { return invitation->TakePendingInvitation(); },
                                                         [this] { RequestReboot(); });
        }
    }
    // 6.
    if (m_rebootRequested) ReBoot();
}

void steam_SystemService::OpenExitScreen() {
    if (m_exitScreenShown) return;
    // Set before the screen exists: a screen may answer while it is made.
    m_exitScreenShown = true;
    // If the screen answers while it is made, AnswerExit has already cleared m_exitScreenShown;
    // the pointer stored afterwards does no harm, since Update looks at it only while that flag is
    // set.
    m_exitScreen = xgs::ui::GetScreenService().CreateExit([this](bool quit) { AnswerExit(quit); });
}

void steam_SystemService::AnswerExit(bool quit) {
    // A confirmation sticks: true followed by false still quits.
    m_quitConfirmed = m_quitConfirmed || quit;
    m_exitScreenShown = false;
}

void steam_SystemService::ReBoot() {
    tpk::DebugPrint("steam_SystemService : reboot\n");
    if (m_hooks.reboot) m_hooks.reboot();
    m_rebootRequested = false;
}

void steam_SystemService::StartVoice() {
    std::lock_guard<pal::os::CriticalSection> guard(m_voiceLock);
    if (m_voiceRecording) return;
    pal::store::StartVoiceRecording();
    // Starting also ends a drain in progress, so recording and draining are not both set. With no
    // device-count hook the device counts as absent.
    m_voiceRecording = true;
    m_voiceDraining = false;
    m_voiceRestartPending = false;
    m_waveInPresent = m_hooks.countInputDevices && m_hooks.countInputDevices() != 0;
    StampVoiceTime();
}

void steam_SystemService::StopVoice() {
    std::lock_guard<pal::os::CriticalSection> guard(m_voiceLock);
    if (!m_voiceRecording) return;
    pal::store::StopVoiceRecording();
    m_voiceRecording = false;
    // Stopping does not end in idle at once: UpdateVoice keeps reading leftover data until the
    // store reports that it is not recording.
    m_voiceDraining = true;
    m_voiceRestartPending = false;
}

// Moves from recording through draining to idle, or back to recording when a restart is pending.
// While draining it returns before the device check, so device changes are looked at only during
// recording.
void steam_SystemService::UpdateVoice() {
    std::lock_guard<pal::os::CriticalSection> guard(m_voiceLock);
    if (m_voiceDraining) {
        // Static to keep 22528 bytes off the stack; m_voiceLock, held here, guards it.
        static uint8_t s_drain[kVoiceBufferSize];
        uint32_t written = 0;
        if (pal::store::GetVoice(true, s_drain, kVoiceBufferSize, &written) == pal::store::kVoiceNotRecording) {
            m_voiceDraining = false;
            if (m_voiceRestartPending) {
                pal::store::StartVoiceRecording();
                m_voiceRecording = true;
                m_voiceRestartPending = false;
                StampVoiceTime();
            }
        }
        return;
    }
    if (!m_voiceRecording) return;
    const double elapsed = static_cast<double>(m_hooks.now() - m_voiceStateTime) /
                           static_cast<double>(m_hooks.frequency ? m_hooks.frequency() : 1);
    // With a device present the count is taken on each update, so its loss shows at once. With
    // none, nothing is counted until 3 seconds after the last stamp: at 2.9 s this returns.
    if (!m_waveInPresent && elapsed < kDevicePollSeconds) return;
    const bool present = m_hooks.countInputDevices && m_hooks.countInputDevices() != 0;
    if (present == m_waveInPresent) return;
    if (present) {
        // A new device: stop, drain, and start again on it.
        pal::store::StopVoiceRecording();
        m_voiceRecording = false;
        m_voiceDraining = true;
        m_voiceRestartPending = true;
    }
    // Losing the device changes only this flag and the time; the capture is left running.
    m_waveInPresent = present;
    StampVoiceTime();
}

bool steam_SystemService::IsWaveInPresent() {
    std::lock_guard<pal::os::CriticalSection> guard(m_voiceLock);
    return m_waveInPresent;
}

steam_SystemService::VoiceState steam_SystemService::GetVoiceState() {
    std::lock_guard<pal::os::CriticalSection> guard(m_voiceLock);
    // All four flags are read under one lock, so they describe the same moment.
    return {m_voiceRecording, m_voiceDraining, m_voiceRestartPending, m_waveInPresent};
}
