#pragma once
// Polled once a frame on the main thread (after the input controllers): turns
// the window's close request into the exit question, closes the program once
// the player confirms and no save or load screen of the game flow lives (or
// kQuitWaitSeconds after the confirmation, whatever they are doing: the way
// out never waits without a bound),
// opens the invitation screen for a pending invitation, restarts the
// game-flow script on request, and keeps the store's voice capture in step
// with the presence of a sound-input device.
//
// Process-wide singleton made by its start-up row after the job queue. Main
// thread, except that the voice fields are guarded by the service's own lock
// (the online layer takes its room's lock before it). Times are
// performance-counter ticks.
#include <cstdint>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "platform/os/Os.h"

namespace xgs::ui {
class ScreenObject;
}

class steam_SystemService : public tpk::ut::Singleton<steam_SystemService> {
public:
    // The drain buffer of a stopped capture, thrown away.
    static constexpr uint32_t kVoiceBufferSize = 22528;
    // While no device is present the count is looked at this often at most.
    static constexpr double kDevicePollSeconds = 3.0;
    // How long a confirmed quit waits for the game flow's save or load
    // screen: a save in flight finishes its set in far less, a question the
    // screens ask is answered as cancelled once the quit is confirmed, and
    // a set stopped by the end is completed at the next start.
    static constexpr double kQuitWaitSeconds = 1.0;

    // What the service asks of the rest of the program; tests give their own.
    struct Hooks {
        // The game flow still shows a save or load screen.
        bool (*saveLoadScreenAlive)() = nullptr;
        // The window's close request, taken and cleared.
        bool (*takeCloseRequest)() = nullptr;
        // The window closed for good (the frame loop ends).
        void (*closeWindow)() = nullptr;
        // The game-flow script reloaded and run with "ReBoot".
        void (*reboot)() = nullptr;
        // Sound-input devices present.
        int32_t (*countInputDevices)() = nullptr;
        // Performance counter and its frequency.
        uint64_t (*now)() = nullptr;
        uint64_t (*frequency)() = nullptr;
    };
    // The program's hooks (the window, the game-flow host, the sound kit).
    static Hooks ProgramHooks();

    explicit steam_SystemService(const Hooks& hooks = ProgramHooks());

    void Update();
    // Creates the exit question unless it is open. A question that went
    // without answering (the UI system cleared under it) counts as closed
    // at the next Update, so a later close request asks again.
    void OpenExitScreen();
    // The online layer's room session starts and ends voice.
    void StartVoice();
    void StopVoice();

    void RequestReboot() { m_rebootRequested = true; }
    // The player's answer to the exit question (also a close asked for by a
    // signal, which counts as confirmed).
    void AnswerExit(bool quit);

    bool IsExitScreenShown() const { return m_exitScreenShown; }
    bool IsQuitConfirmed() const { return m_quitConfirmed; }
    bool IsRebootRequested() const { return m_rebootRequested; }
    bool IsInvitationScreenShown() const { return m_invitationScreenShown; }
    bool IsWaveInPresent();
    struct VoiceState {
        bool recording;
        bool draining;
        bool restartPending;
        bool waveInPresent;
    };
    VoiceState GetVoiceState();

private:
    void UpdateVoice();
    void ReBoot();
    void StampVoiceTime() { m_voiceStateTime = m_hooks.now(); }

    Hooks m_hooks;
    tpk::ut::WeakPtr<xgs::ui::ScreenObject> m_exitScreen;
    uint64_t m_quitSince = 0;  // the counter when the quit was first seen confirmed
    bool m_quitWaiting = false;
    bool m_invitationScreenShown = false;
    bool m_rebootRequested = false;
    bool m_exitScreenShown = false;
    bool m_quitConfirmed = false;
    bool m_voiceRecording = false;
    bool m_voiceDraining = false;
    bool m_voiceRestartPending = false;
    bool m_waveInPresent = false;
    pal::os::CriticalSection m_voiceLock;
    uint64_t m_voiceStateTime = 0;
};

// The Application rows "store system service" and "store invitation" (the
// invitation reads the lobby of "+connect_lobby" in the joined command line)
// and the frame's update in place of the immediate quit on close. Call
// Install before the Application is built and Uninstall after.
void InstallStoreServices(int argc, const char* const* argv);
void UninstallStoreServices();
