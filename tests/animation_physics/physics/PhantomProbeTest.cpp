/*
 * Steps a capture probe against a single prey and checks the refusal damage, the capture with its
 * pulls and bites, the release, and the state sent between machines. The prey's answers are set
 * through acceptCapture and the fixture's m_teams; the outcome is read from the lists the prey
 * keeps and from the events gathered in m_events. The probe searches while its phantom is in the
 * world. A capture or StopProbing takes the phantom out, so a test that wants another probing
 * period adds it again.
 */
#include "animation_physics/physics/PhantomProbe.h"

#include <gtest/gtest.h>

#include "tests/animation_physics/physics/HitQueryFixture.h"

namespace {

using namespace hittest;

// Captor and prey start in different teams, so the prey is fair game until a test changes its
// team.
class PhantomProbeTest : public HitQueryFixture {
protected:
    void SetUp() override {
        HitQueryFixture::SetUp();
        m_captor = MakeTarget(1);
        m_prey = MakeTarget(0);
        m_preyBody = AddSphere(m_prey, 0.0f, 0.0f, 0.0f);
        // A capture copies this index into the probe's part, and the online test finds the body
        // again under the same number.
        m_preyBody->SetProperty(xgs::havok::kPropertyPartIndex, 7);
    }
    void MakeProbe(PhantomProbe& probe, int32_t mode) {
        probe.Create(mode, m_captor, &TheWorld(), 0, 0.5f);
        TheWorld().AddPhantom(probe.GetPhantom());
        // The lambda captures nothing and reaches the event list through the address in userData,
        // so that field must be set before the first Update can raise an event.
        probe.onEvent = [](PhantomProbe*, int32_t event, int32_t, uint64_t user) {
            reinterpret_cast<std::vector<int32_t>*>(user)->push_back(event);
        };
        probe.userData = reinterpret_cast<uint64_t>(&m_events);
    }
    // The probe is put at x 0.3, close enough to touch the prey's body at the origin. A null
    // origin leaves out the wall check on the hold point.
    void Step(PhantomProbe& probe, float dt = 0.125f, const tpk::mt::Vector* origin = nullptr) {
        probe.Update({0.3f, 0.0f, 0.0f, 1.0f}, m_hold, origin, &dt);
    }
    size_t Damage(float amount, int32_t kind) const {
        size_t n = 0;
        for (const auto& r : m_prey->received) n += r.amount == amount && r.kind == kind;
        return n;
    }

    Target* m_captor = nullptr;
    Target* m_prey = nullptr;
    RigidBody* m_preyBody = nullptr;
    tpk::mt::Matrix m_hold = tpk::mt::kIdentityMatrix;
    std::vector<int32_t> m_events;
};

TEST_F(PhantomProbeTest, ARefusingObjectIsHurtFourTimesOnceAProbingPeriod) {
    PhantomProbe probe;
    MakeProbe(probe, 1);
    for (int i = 0; i < 3; ++i) Step(probe);
    // Three steps touch the prey but leave one record: 40, four times the 10 that a capture's bite
    // does.
    EXPECT_EQ(Damage(40.0f, 1), 1u);
    EXPECT_EQ(probe.target.StrongCount(), 0);
    probe.StopProbing();
    EXPECT_EQ(probe.GetPhantom()->GetWorld(), nullptr);
    // Putting the phantom back opens a new probing period, in which the prey may be hurt once
    // more.
    TheWorld().AddPhantom(probe.GetPhantom());
    Step(probe);
    EXPECT_EQ(Damage(40.0f, 1), 2u);
    // Friends of the captor are not asked at all.
    m_prey->team = 1;
    const size_t asked = m_prey->codes.size();
    // Starts a fresh period, so that the shared team is what keeps the prey from being asked, not
    // the limit of one hit per period.
    probe.StopProbing();
    TheWorld().AddPhantom(probe.GetPhantom());
    Step(probe);
    EXPECT_EQ(m_prey->codes.size(), asked);
}

TEST_F(PhantomProbeTest, ACaptureHoldsPullsAndBitesAtItsInterval) {
    struct Case {
        const char* name;
        int32_t mode;
        size_t captureBites;
    };
    const Case kCases[] = {{"mode 1 bites at once", 1, 1}, {"mode 2 does not", 2, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one prey, so the records of the previous case are wiped before they are
        // counted again.
        m_prey->received.clear();
        m_events.clear();
        m_prey->acceptCapture = true;
        m_teams.captureModes[m_prey] = c.mode;
        m_prey->team = -1;  // teamless: anyone may capture it
        PhantomProbe probe;
        MakeProbe(probe, c.mode);
        probe.captureSound.cueId = 12;
        Step(probe);
        ASSERT_EQ(probe.target.StrongCount(), 1);
        EXPECT_EQ(probe.part, 7);
        EXPECT_EQ(probe.justCaptured, 1);
        // With a target held there is nothing left to search for, so the phantom leaves the world.
        EXPECT_EQ(probe.GetPhantom()->GetWorld(), nullptr);
        EXPECT_EQ(m_events, std::vector<int32_t>{PhantomProbe::kEventCaptured});
        EXPECT_EQ(Damage(10.0f, 1), c.captureBites);
        EXPECT_EQ(m_teams.played.back(), 12);
        // 1/8 s steps, the capture's own included: the first bite comes once
        // more than 0.5 s has passed.
        for (int i = 0; i < 3; ++i) Step(probe);
        // Four steps add up to exactly 0.5, without rounding since 1/8 is a binary fraction, and
        // the interval has to be exceeded. The fifth step makes 0.625 and brings the bite.
        EXPECT_EQ(Damage(1.0f, 2), 0u);
        EXPECT_EQ(probe.justCaptured, 0);
        Step(probe);
        EXPECT_EQ(Damage(1.0f, 2), 1u);
        // The pull follows the hold matrix, still the identity, and not the probe's own position
        // at x 0.3.
        EXPECT_EQ(m_prey->lastPull.m[3][0], 0.0f);
        // The capture ends when the prey no longer records it.
        m_teams.captureModes[m_prey] = 0;
        Step(probe);
        EXPECT_EQ(probe.target.StrongCount(), 0);
        EXPECT_EQ(m_events.back(), PhantomProbe::kEventReleased);
        EXPECT_EQ(m_prey->codes.back(), PhantomProbe::kMessageRelease);
    }
}

TEST_F(PhantomProbeTest, AHeldPlayerIsKeptOutOfWalls) {
    m_prey->acceptCapture = true;
    m_teams.captureModes[m_prey] = 1;
    m_teams.players.insert(m_prey);
    AddSphere(nullptr, 5.0f, 0.0f, 0.0f, 1.0f, 15);  // a wall in a map layer
    PhantomProbe probe;
    MakeProbe(probe, 1);
    // The capture is made without an origin and with the hold point still at 0, so the wall plays
    // no part yet.
    Step(probe);
    ASSERT_EQ(probe.target.StrongCount(), 1);
    m_hold.m[3][0] = 8.0f;  // beyond the wall from the origin
    const tpk::mt::Vector origin{0.0f, 0.0f, 0.0f, 1.0f};
    Step(probe, 0.125f, &origin);
    // The way from the origin to x 8 meets the wall's near side at 5 - 1 = 4, and the prey is held
    // 0.1 short of it.
    EXPECT_NEAR(m_prey->lastPull.m[3][0], 4.0f - 0.1f, 1e-3f);
    // Not a player: the hold point stays.
    m_teams.players.clear();
    Step(probe, 0.125f, &origin);
    EXPECT_EQ(m_prey->lastPull.m[3][0], 8.0f);
}

TEST_F(PhantomProbeTest, TheOnlineStateTravelsAndOldOrForeignStatesAreIgnored) {
    PhantomProbe probe;
    MakeProbe(probe, 1);
    tpk::SerialStream empty;
    // Without a target nothing is written, yet the sequence number still moves from 0 to 1.
    EXPECT_FALSE(probe.Serialize(empty));
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(probe.sequence, 1);  // bumped while the owner lives
    m_teams.dead.insert(m_captor);
    probe.Serialize(empty);
    EXPECT_EQ(probe.sequence, 1);
    m_teams.dead.clear();

    m_prey->acceptCapture = true;
    m_teams.captureModes[m_prey] = 1;
    // The receiving side looks the prey up by key 44 and its body by part 7, so both are
    // registered before any state is exchanged.
    m_teams.keys[44] = m_prey;
    m_teams.parts[7] = m_preyBody;
    Step(probe);
    tpk::SerialStream state;
    ASSERT_TRUE(probe.Serialize(state));

    struct Case {
        const char* name;
        int32_t part;
        int32_t sequenceShift;
        bool senderRemote;
        bool receiverRemote;
        bool captures;
    };
    // The mirror stands at sequence 10: a state numbered 10 is accepted, one numbered 5 is stale.
    // Part -1 means no body and still captures, while lower values and those beyond the table are
    // refused and capture nothing.
    const Case kCases[] = {
        {"a fresh state captures", 7, 0, false, false, true},
        {"a state without a body captures", -1, 0, false, false, true},
        {"an older state is ignored", 7, -5, false, false, false},
        {"two copies of other machines' objects", 7, 0, true, true, false},
        {"a part beyond any table", 1 << 20, 0, false, false, false},
        {"a part below the no-part value", -3, 0, false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PhantomProbe mirror;
        mirror.Create(1, m_captor, &TheWorld(), 0, 0.5f);
        mirror.sequence = 10;
        tpk::SerialStream sent;
        // Written by hand in the order Deserialize reads: key, part, sequence, then a byte in
        // which 2 marks a sender that is itself a copy.
        sent.WriteInt(44);
        sent.WriteInt(c.part);
        sent.WriteInt(10 + c.sequenceShift);
        sent.WriteInt8(c.senderRemote ? 2 : 0);
        tpk::SerialStream received(sent.Data(), static_cast<size_t>(sent.Size()));
        if (c.receiverRemote) m_teams.remote.insert(m_captor);
        mirror.Deserialize(received);
        // Cleared at once so that the next case starts with a captor that counts as local.
        m_teams.remote.clear();
        EXPECT_EQ(mirror.target.StrongCount() > 0, c.captures);
        if (c.captures) {
            EXPECT_EQ(mirror.part, c.part < 0 ? PhantomProbe::kNoBody : c.part);
        }
        // Lets go of the prey before the next case builds its own mirror on it.
        mirror.Release(0);
    }
}

}  // namespace
