#pragma once
// The room chat as the HUD hears it: the online layer hands every chat
// message it dispatches to HudChatFeed::Dispatch, which calls each listener
// once in the order they joined. The chat balloons of every soldier HUD
// listen. `net` lies above `ui`, so the chat notice queue (net/sync) fills
// the feed from above, online and offline alike.
//
// Main thread only: listeners join and leave as their widgets are made and
// dropped (on the main thread), and the dispatch runs there too. A listener
// leaves before it is destroyed.
#include <string>

#include "base/handles/SmartPtr.h"

namespace xgs::game {
class SceneObject;
}

struct HudChatMessage {
    tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
    std::u16string text;
    // Written by a player (not a fixed phrase): the HUD does not show it.
    bool userText = false;
};

class HudChatListener {
public:
    virtual void AddMessage(const HudChatMessage& message) = 0;

protected:
    ~HudChatListener() = default;
};

namespace HudChatFeed {
void AddListener(HudChatListener* listener);
// Every entry of the listener goes.
void RemoveListener(HudChatListener* listener);
// Each listener once; a listener that leaves during the call is not called
// after it left.
void Dispatch(const HudChatMessage& message);
size_t ListenerCount();
}  // namespace HudChatFeed
