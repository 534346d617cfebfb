#pragma once
// An insect fixture in an online game mode with the loopback as the online
// layer, and the kinds of the events the insects sent so far.
#include <vector>

#include "base/data/SerialStream.h"
#include "game/objects/GameNetworkLink.h"
#include "tests/game/NetLoopback.h"

namespace insectnettest {

template <typename Base>
class OnlineTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        this->m_data.online = true;
        SetGameNetworkLink(&m_link);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        Base::TearDown();
    }
    std::vector<int64_t> SentKinds() const {
        std::vector<int64_t> kinds;
        for (const auto& event : m_link.sent) {
            tpk::SerialStream stream(event.bytes.data(), event.bytes.size());
            kinds.push_back(stream.ReadInt());
        }
        return kinds;
    }
    netloop::LoopbackLink m_link;
};

}  // namespace insectnettest
