#pragma once
// The link between the text input fields and the system's text input: the
// window's committed text, its input method's compositions and its keys.
// It exists while at least one field uses it (the first field's Setup makes
// and starts it, the last one's Release stops and deletes it). Started, it
// is the window thread's hook: it hands every window event first to the
// hook that was there before it (the developer console's), and what that
// hook does not take to the registered fields in registration order (so
// that a field hears no typing while the console owns the keyboard); it
// takes nothing itself but its own messages. It answers two messages
// of its own on the window thread: kStartMessage sets the input-method flag
// and starts the window's text input, kReleaseMessage clears both.
//
// The system's input method (ibus, fcitx) shows its own candidate window,
// so no candidate list is read here: the page stays empty and the list, if
// one were drawn, would be a column. ReadCandidates is the paging a list
// would get.
//
// Threads: Create, Start, Stop, Register, Unregister and the user count on
// the main thread; the hook, the messages and the fields' edits on the
// window thread under the window state's hook lock, which the main thread
// takes around every change of the field list and every copy it reads.
// Messages go to the window thread through its event queue and are waited
// for (at most kAnswerWaitMs each); with no window thread running, or on the
// window thread itself, they are handled at once on the calling thread.
// The process owns one instance, reached through Get.
#include <cstdint>
#include <vector>

#include "platform/os/Os.h"

namespace pal::window {
struct Event;
}

class TextInputField;

class TextInputManager {
public:
    static constexpr uint32_t kStartMessage = 0x1000;
    static constexpr uint32_t kReleaseMessage = 0x1001;
    static constexpr int32_t kPageSize = 9;
    // How long a message may take the window thread (it answers within a
    // millisecond or two while it runs).
    static constexpr uint32_t kAnswerWaitMs = 10000;

    // One page of a candidate list of `count` entries with `selection` its
    // selected entry: pages of kPageSize; the selection within the page.
    struct CandidatePage {
        int32_t pageStart = 0;
        int32_t selection = 0;
        int32_t pageItemCount = 0;
        int32_t pageCount = 0;
        bool operator==(const CandidatePage&) const = default;
    };
    static CandidatePage ReadCandidates(int32_t count, int32_t selection);

    // Deletes an existing instance and makes a new one (null when out of
    // memory).
    static TextInputManager* Create();
    static TextInputManager* Get();
    // Stops (when started) and deletes the instance.
    static void Destroy();
    // The input-method flag: set while the window takes typed text for the
    // fields. Any thread.
    static bool IsInputMethodOn();

    TextInputManager() = default;
    ~TextInputManager();
    TextInputManager(const TextInputManager&) = delete;
    TextInputManager& operator=(const TextInputManager&) = delete;

    // Installs the hook and has the window thread handle kStartMessage.
    // Ready is set whether that worked or not (a window thread that does
    // not answer is traced), so a field's Setup never waits without end.
    void Start();
    // Removes the hook (the one before it comes back) and clears the flag.
    void Stop();
    bool IsReady() { return m_ready.IsSet(); }
    bool IsStarted() const { return m_started; }
    // Waits until ready (Setup of the first field).
    void WaitReady() { m_ready.Wait(); }

    void Register(TextInputField* field);
    void Unregister(TextInputField* field);
    int32_t AddUser() { return ++m_users; }
    int32_t RemoveUser() { return --m_users; }
    int32_t GetUsers() const { return m_users; }
    size_t FieldCount();

    // Has the window thread handle the message (see the header comment).
    void SendToWindow(uint32_t message);

    // The list, if one were drawn, is a column (0 would make it a row).
    uint8_t GetVerticalCandidates() const { return m_verticalCandidates; }

private:
    static bool WindowProcHook(const pal::window::Event& event);
    // Window thread, hook lock held.
    void HandleMessage(uint32_t message);
    void ForwardMessage(const pal::window::Event& event);

    std::vector<TextInputField*> m_fields;  // hook lock
    int32_t m_users = 0;
    bool m_started = false;
    uint8_t m_verticalCandidates = 1;
    pal::os::Event m_ready{true, false};
    pal::os::Event m_answer{false, false};
    using Hook = bool (*)(const pal::window::Event& event);
    Hook m_previousHook = nullptr;  // hook lock
};
