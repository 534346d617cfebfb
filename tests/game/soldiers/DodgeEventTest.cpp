// The dodge event between two copies of a soldier: what the controlling
// peer's Vuduvi and Vuz Erarid send when they roll, and what a copy does
// with it, through a loopback network link and an online game mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/objects/GameNetworkLink.h"
#include "tests/game/soldiers/PlayableRig.h"
#include "tests/support/TestSupport.h"

namespace dodge_event_test {

using tpk::mt::Vector;

// Captures every object event instead of sending it.
class LoopbackLink : public GameNetworkLink {
public:
    // The bytes are copied out of the payload, so a test can compare them or deliver them to
    // another soldier after the sending call has returned.
    struct Sent {
        GameObjectBase* object;
        std::vector<uint8_t> bytes;
        bool queued;
    };
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) override {
        sent.push_back({&object, std::vector<uint8_t>(payload.Data(), payload.Data() + payload.Size()), queued});
    }
    std::vector<Sent> sent;
};

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    // Online from the start, so a test that wants offline play has to switch it off itself.
    bool online = true;
};

class DodgeEventTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        // If the base scene failed to build, the links are not installed; the fatal failure also
        // keeps the test body from running.
        if (HasFatalFailure()) return;
        SetGameNetworkLink(&m_link);
        SetGameDataLink(&m_data);
    }
    void TearDown() override {
        // The links are members of the fixture, so the global pointers are cleared before the
        // scene goes down and cannot outlive them.
        SetGameNetworkLink(nullptr);
        SetGameDataLink(nullptr);
        PlayableScene::TearDown();
    }
    DodgeSoldier* Make(bool vuduvi, bool remote) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        SoldierBase::InitParam param;
        auto* soldier = dynamic_cast<DodgeSoldier*>(m_system->CreateSceneObjectFromParameters(
            &world, vuduvi ? sampledata::kVuduviFile : sampledata::kVuzEraridFile, param));
        // Null also covers an object of another type, since the cast fails then; the tests assert
        // on the result before using it.
        if (!soldier) return nullptr;
        Steps(2);
        // The flag is set only after the two settling steps, so a copy starts out in the same way
        // as a soldier controlled here.
        if (remote) soldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        return soldier;
    }
    // The sideways jump of the local soldier (stick x and the speed of 6).
    static void SidewaysJump(DodgeSoldier* soldier, float x) {
        // Stick and velocity have to agree and be in place before the action changes, because the
        // roll starts inside ChangeAction with no step in between. With x = 1 the velocity is (6,
        // 0, 0).
        soldier->rawStick = {x, 0.0f, 0.0f, 1.0f};
        soldier->localTargetVelocity = {x * 6.0f, 0.0f, 0.0f, 1.0f};
        soldier->ChangeAction(&HumanBase::JumpStart);
    }
    static tpk::SerialStream Received(const std::vector<uint8_t>& bytes) {
        return tpk::SerialStream(bytes.data(), bytes.size());
    }
    // A dodge event as a peer writes it.
    static std::vector<uint8_t> EventBytes(const Vector& velocity, const Vector& position) {
        tpk::SerialStream stream;
        // The code takes two bytes and each vector eight, so a whole event is 18 bytes: code at 0,
        // velocity at 2, position at 10. The cuts in the broken-event test rely on these offsets.
        stream.WriteInt(16);
        stream.WriteVector3Half(velocity);
        stream.WriteVector3Half(position);
        return {stream.Data(), stream.Data() + stream.Size()};
    }
    static void PutHalf(std::vector<uint8_t>& out, float value) {
        const uint16_t half = tpk::SerialStream::EncodeShortFloat(value);
        // Low byte first: 6.0 encodes as 0x4600 and goes out as 0x00, 0x46.
        out.push_back(static_cast<uint8_t>(half & 0xFF));
        out.push_back(static_cast<uint8_t>(half >> 8));
    }

    LoopbackLink m_link;
    OnlineData m_data;
};

TEST_F(DodgeEventTest, TheLocalRollSendsOneQueuedEventThatStartsTheRollOnTheCopy) {
    DodgeSoldier* local = Make(true, false);
    DodgeSoldier* copy = Make(true, true);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(copy, nullptr);
    // With the aim at zero, the event's local x velocity can be expected on the world's x axis
    // below.
    copy->smoothedAim.y = 0.0f;
    SidewaysJump(local, 1.0f);
    ASSERT_TRUE(local->IsDodging());
    // Read with no step after the jump, so it is still the position that went into the event.
    const Vector at = local->GetPosition();

    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_EQ(m_link.sent[0].object, local);
    EXPECT_TRUE(m_link.sent[0].queued) << "the event leaves with the next send";
    // 16 in the two-byte int form, the velocity (6, 0, 0) and the position
    // as blocks of three halves.
    std::vector<uint8_t> expected = {0x20, 0x10, 0xA0, 0x06, 0x00, 0x46, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x06};
    // The position is not fixed in advance, so its halves are encoded from the soldier's own
    // values and the comparison can stay exact.
    for (float value : {at.x, at.y, at.z}) PutHalf(expected, value);
    EXPECT_EQ(m_link.sent[0].bytes, expected);

    tpk::SerialStream stream = Received(m_link.sent[0].bytes);
    copy->ReceiveEvent(stream);
    EXPECT_TRUE(copy->IsDodging());
    // An exact comparison is possible because 6 has an exact half form; the position below gets a
    // tolerance for rounding.
    EXPECT_EQ(copy->localTargetVelocity.x, 6.0f);
    EXPECT_NEAR(copy->worldTargetVelocity.x, 24.0f, 1e-4f) << "the copy rolls at full speed the way the event says";
    EXPECT_NEAR(copy->syncControl.target.x, at.x, 0.01f);
    EXPECT_NEAR(copy->syncControl.target.z, at.z, 0.01f);
    EXPECT_FALSE(copy->syncControl.stopped);
    EXPECT_TRUE(copy->syncControl.received);
    // The total is still the one event sent by the local soldier, so two peers cannot bounce a
    // roll back and forth.
    EXPECT_EQ(m_link.sent.size(), 1u) << "a remote copy's roll sends nothing";
}

TEST_F(DodgeEventTest, OfflineTheRollSendsNothing) {
    m_data.online = false;
    DodgeSoldier* soldier = Make(false, false);
    ASSERT_NE(soldier, nullptr);
    SidewaysJump(soldier, 1.0f);
    // Being offline suppresses only the message; the roll itself goes ahead.
    EXPECT_TRUE(soldier->IsDodging());
    EXPECT_TRUE(m_link.sent.empty());
}

TEST_F(DodgeEventTest, WhoStartsTheRollOnReceipt) {
    struct Case {
        const char* name;
        bool vuduvi;
        bool remote;
        bool localPlayer;
        bool dead;
        bool ragdoll;  // in Ragdoll with the action-blocking pose bit
        bool rolls;
        bool targetSet;
    };
    // Some rows differ only by class. The local player's Vuduvi ignores the event, while the Vuz
    // Erarid in the same place rolls; in Ragdoll it is the Vuduvi copy that rolls and the Vuz
    // Erarid copy that does not.
    const Case kCases[] = {
        {"Vuduvi copy", true, true, false, false, false, true, true},
        {"Vuduvi, local player's soldier", true, false, true, false, false, false, false},
        {"Vuduvi copy of a player's soldier", true, true, true, false, false, true, true},
        {"Vuz Erarid, local player's soldier", false, false, true, false, false, true, true},
        {"Vuduvi copy, dead", true, true, false, true, false, false, true},
        {"Vuz Erarid copy, dead", false, true, false, true, false, false, true},
        {"Vuduvi copy in Ragdoll", true, true, false, false, true, true, true},
        {"Vuz Erarid copy in Ragdoll", false, true, false, false, true, false, true},
    };
    const Vector position{3.0f, 0.5f, -2.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DodgeSoldier* soldier = Make(c.vuduvi, c.remote);
        ASSERT_NE(soldier, nullptr);
        // The online record is what makes this a player's soldier; together with the remote flag
        // it decides who may start the roll.
        if (c.localPlayer) soldier->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
        if (c.dead) soldier->durability = 0.0f;
        if (c.ragdoll) {
            soldier->ChangeAction(&HumanBase::Ragdoll);
            soldier->poseFlags |= DodgeRoll::kPoseBlockActions;
        }
        // The link keeps its events across cases, so each case counts from here.
        const size_t sentBefore = m_link.sent.size();
        tpk::SerialStream stream = Received(EventBytes({0.0f, 0.0f, 4.0f, 1.0f}, position));
        soldier->ReceiveEvent(stream);
        EXPECT_EQ(soldier->IsDodging(), c.rolls);
        // Target and roll are decided separately: a dead copy still takes the reported position
        // although it does not roll.
        EXPECT_EQ(soldier->syncControl.received, c.targetSet);
        if (c.targetSet) {
            EXPECT_EQ(soldier->syncControl.target.x, 3.0f);
        }
        if (c.rolls) {
            // The event says 4, and the roll still runs at 24, just as 6 gave 24 in the first
            // test, so only the direction of the received velocity counts.
            EXPECT_NEAR(soldier->worldTargetVelocity.z, 24.0f, 1e-4f);
        }
        // Only the local player's Vuz Erarid controls its soldier: its roll goes out again.
        EXPECT_EQ(m_link.sent.size() - sentBefore, (c.rolls && !c.remote) ? 1u : 0u);
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(DodgeEventTest, OtherCodesGoOnWithTheStreamBackAtTheCode) {
    DodgeSoldier* soldier = Make(true, true);
    ASSERT_NE(soldier, nullptr);
    tpk::SerialStream written;
    written.WriteInt(40);
    // A second number shows where reading resumes: if the stream were left behind the code, the
    // base class would report event 77 instead of 40.
    written.WriteInt(77);
    tpk::SerialStream stream(written);
    testsupport::TraceCapture trace;
    soldier->ReceiveEvent(stream);
    EXPECT_NE(playablerig::Joined(trace).find("GameObjectBase::ReceiveEvent( unknown event 40 )"), std::string::npos)
        << playablerig::Joined(trace);
    // The soldier could have rolled, being a living Vuduvi copy, so it was the code alone that
    // kept it from doing so.
    EXPECT_FALSE(soldier->IsDodging());
}

TEST_F(DodgeEventTest, BrokenEventsAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> whole = EventBytes({1.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f, 1.0f});
    // A packed vector whose scale is not a number: a tag-7 head, then the
    // 32-bit scale at bytes 2 to 5 and the direction at bytes 6 to 9.
    std::vector<uint8_t> nanVelocity = {0x20, 0x10, 0xE0, 0x00};
    const uint32_t nanBits = 0x7FC00000u;
    for (int i = 0; i < 4; ++i) nanVelocity.push_back(static_cast<uint8_t>(nanBits >> (8 * i)));
    for (int i = 0; i < 4; ++i) nanVelocity.push_back(0x00);
    // The code and the packed velocity fill 12 bytes; the sound position, bytes 10 to 17 of the
    // whole event, follows them.
    nanVelocity.insert(nanVelocity.end(), whole.begin() + 10, whole.end());
    // Keeps the code and the sound velocity, then adds the 10 bytes of the packed vector from the
    // other event in place of the position.
    std::vector<uint8_t> nanPosition(whole.begin(), whole.begin() + 10);
    nanPosition.insert(nanPosition.end(), nanVelocity.begin() + 2, nanVelocity.begin() + 12);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
    };
    // The expected message shows which reader refused: the dodge code for the velocity, the sync
    // state for the position, and the base class when not even a code can be read.
    const Case kCases[] = {
        {"code only", {whole.begin(), whole.begin() + 2}, "DodgeSoldier::ReceiveEvent( broken dodge event )"},
        {"velocity cut", {whole.begin(), whole.begin() + 7}, "DodgeSoldier::ReceiveEvent( broken dodge event )"},
        {"no position", {whole.begin(), whole.begin() + 10}, "SoldierBase::ReadSyncState( broken position )"},
        {"position cut", {whole.begin(), whole.end() - 1}, "SoldierBase::ReadSyncState( broken position )"},
        {"velocity not a number", nanVelocity, "DodgeSoldier::ReceiveEvent( broken dodge event )"},
        {"position not a number", nanPosition, "SoldierBase::ReadSyncState( broken position )"},
        {"empty", {}, "GameObjectBase::ReceiveEvent( broken event )"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DodgeSoldier* soldier = Make(true, true);
        ASSERT_NE(soldier, nullptr);
        // Kept from before the event, so the check below can tell that the velocity was not
        // replaced.
        const Vector velocity = soldier->localTargetVelocity;
        tpk::SerialStream stream = Received(c.bytes);
        testsupport::TraceCapture trace;
        soldier->ReceiveEvent(stream);
        EXPECT_NE(playablerig::Joined(trace).find(c.trace), std::string::npos) << playablerig::Joined(trace);
        // In the position cases the velocity was already read and valid, so the roll must wait
        // until both vectors have been accepted.
        EXPECT_FALSE(soldier->IsDodging());
        EXPECT_FALSE(soldier->syncControl.received);
        EXPECT_EQ(soldier->localTargetVelocity.x, velocity.x);
        // A failed read must not push the cursor past the end of the shortened data.
        EXPECT_LE(stream.Cursor(), stream.Size());
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(DodgeEventTest, ThePositionSectionIsOneHalfVectorAndAForcedTargetWaits) {
    DodgeSoldier* soldier = Make(false, true);
    ASSERT_NE(soldier, nullptr);
    tpk::SerialStream stream;
    EXPECT_TRUE(soldier->WriteSyncState(stream, SoldierBase::kSyncPosition));
    // Eight bytes are a two-byte head and three halves of two bytes.
    EXPECT_EQ(stream.Size(), 8u);
    tpk::SerialStream read(stream);
    soldier->syncControl.snapPending = true;
    // Holding the target back is not an error, so the read still succeeds.
    EXPECT_TRUE(soldier->ReadSyncState(read, SoldierBase::kSyncPosition));
    EXPECT_FALSE(soldier->syncControl.received) << "a target waits while a snap is pending";
    // The vector is consumed even though it is not used; otherwise a section behind it would be
    // read from the wrong place.
    EXPECT_EQ(read.Cursor(), read.Size());
}

}  // namespace dodge_event_test
