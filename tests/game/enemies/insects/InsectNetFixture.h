#pragma once
// An insect fixture in an online game mode with the loopback as the online
// layer, and the kinds of the events the insects sent so far.
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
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
    // An event's bytes read by `object`.
    template <typename T>
    static void Receive(T& object, const tpk::SerialStream& written) {
        tpk::SerialStream read(written.Data(), written.Size());
        object.ReceiveEvent(read);
    }
    // The flag byte of the owner's record on serialise call n (-1: nothing written).
    template <typename T>
    static int64_t FlagsOnCall(T& owner, int32_t n) {
        owner.serializeCounter = n - 1;
        tpk::SerialStream record;
        if (!owner.Serialize(record)) return -1;
        tpk::SerialStream read(record.Data(), record.Size());
        return read.ReadInt();
    }
    // Hits on `owner` at steps 0, 4 and 8 (apart beyond the merge radius, at
    // height y), its pre step every step for 30 steps: the step its first
    // event went out (-1: none).
    template <typename T>
    int HitsAndFirstSend(T& owner, float y) {
        int sentAt = -1;
        for (int i = 0; i < 30; ++i) {
            if (i < 10 && i % 4 == 0) {
                DamageInfo hit;
                hit.amount = 37.0f;
                RefPair part;
                part.position = {owner.GetPosition().x + static_cast<float>(i), y, 0.0f, 1.0f};
                part.normal = {0.0f, 1.0f, 0.0f, 0.0f};
                SetSingle(hit.parts, part);
                owner.OnHitEffect(hit);
            }
            owner.OnlinePreStep();
            if (sentAt < 0 && !m_link.sent.empty()) sentAt = i;
        }
        return sentAt;
    }
    netloop::LoopbackLink m_link;
};

}  // namespace insectnettest
