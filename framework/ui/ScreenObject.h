#pragma once
// The face of a UI screen below the UI layer: what scripts, missions and the
// store services may ask of a screen they hold (close it, fade it, ask
// whether its fade has run out), and the record of the framework's broadcast
// messages. The UI layer's objects (xgs::ui::Object) derive from it, so a
// handle to one shares its control block with the script's handle.
//
// Used on the main thread (Draw of the UI layer's objects excepted); handles
// may be copied and dropped on any thread.
#include <cstdint>

#include "base/handles/SmartPtr.h"

namespace xgs::ui {

// The framework's broadcast messages (the first argument of OnMessage).
// Types 3 to 11 belong to the screen families that send and handle them.
enum UiMessageType : uint32_t {
    kUiMessageCloseRequest = 0,  // every object of the target kind closes, through its transition
    kUiMessageCloseNow = 1,      // every object of the target kind closes at once
    kUiMessageQuery = 2,         // an object of the target kind sets answered
    kUiMessageScript = 11,       // the game-flow script's two values (UiScriptMessage)
};

// The record of message types 0 to 2.
struct UiMessage {
    int32_t target = 0;    // the kind addressed
    uint8_t answered = 0;  // written by an object that answers a query
};

// The record of message type 11: what the game-flow script posts to every
// screen ("void PostUIMessage(int,int)").
struct UiScriptMessage {
    int32_t first = 0;
    int32_t second = 0;
};

// One screen as a script holds it. The closing flag is set once a close has
// been asked for; the UI system drops the screen later.
class ScreenObject {
public:
    virtual ~ScreenObject() = default;
    // Only UI base screens get script handles.
    virtual bool IsUiBase() const { return true; }
    virtual void OnClose() {}
    // A message from the UI system: `message` points to the record of its
    // type (a UiMessage for types 0 to 2). True when handled.
    virtual bool OnMessage(uint32_t type, void* message) {
        (void)type;
        (void)message;
        return true;
    }
    virtual void OnCloseRequest() {}
    virtual void RequestClose() { closing = true; }
    // Fade modes 0 and 1 are immediate; others run for the seconds.
    virtual void StartFade(int32_t mode, float seconds) {
        (void)mode;
        (void)seconds;
    }
    // True once the fade started last has run out.
    virtual bool IsFadeDone() const { return true; }
    // The loading screen's "loading finished" notice.
    virtual void Notify() {}
    // A model root screen takes the screens that draw under it.
    virtual void AddChild(const tpk::ut::WeakPtr<ScreenObject>& child) { (void)child; }
    // A message pump queues messages for the script: kNotAPump for other
    // screens, kEmpty when none is queued, kTaken with the message's two
    // ints, kOtherKind for a message that carries none.
    enum class Pop { kNotAPump, kEmpty, kTaken, kOtherKind };
    virtual Pop PopMessage(int32_t& first, int32_t& second) {
        (void)first;
        (void)second;
        return Pop::kNotAPump;
    }
    bool closing = false;
};

}  // namespace xgs::ui
