#include "ui/hud/HudChatFeed.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<HudChatListener*>& Listeners() {
    static std::vector<HudChatListener*> s_listeners;
    return s_listeners;
}
}  // namespace

namespace HudChatFeed {

void AddListener(HudChatListener* listener) {
    if (listener) Listeners().push_back(listener);
}

void RemoveListener(HudChatListener* listener) { std::erase(Listeners(), listener); }

void Dispatch(const HudChatMessage& message) {
    // A snapshot, each still checked before its call: a listener may leave
    // (its widget dropped) while another handles the message.
    const std::vector<HudChatListener*> snapshot = Listeners();
    for (HudChatListener* listener : snapshot) {
        const std::vector<HudChatListener*>& live = Listeners();
        if (std::find(live.begin(), live.end(), listener) != live.end()) listener->AddMessage(message);
    }
}

size_t ListenerCount() { return Listeners().size(); }

}  // namespace HudChatFeed
