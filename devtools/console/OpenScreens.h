#pragma once
// What the console's scripted players look at and press: the newest open UI
// screen of a class and a key put into the window's event queue, as a typed
// key arrives. Main thread.
#include <cstdint>

#include "platform/window/Window.h"
#include "ui/framework/SystemCore.h"

namespace db {

// The newest open screen of the class, null without one.
template <class Screen>
Screen* NewestOpenScreen() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return nullptr;
    Screen* found = nullptr;
    for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
        if (auto* screen = dynamic_cast<Screen*>(object.Get()); screen && !object->IsClosed() && !object->closing)
            found = screen;
    return found;
}

// A key down or up by its virtual-key code.
inline void InjectVirtualKey(pal::window::EventType type, uint32_t key) {
    pal::window::Event event;
    event.type = type;
    event.virtualKey = key;
    pal::window::InjectEvent(event);
}

}  // namespace db
