// The large spider and the web between an owner and its remote copy on the
// loopback link: volleys replayed from seed and serial, damage notes that
// cut only their own volley, the periodic record that puts the copy's
// wandering in step, the attack event, batched hit blood, the walk, and a
// web's capture replayed on the peer's web.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "base/data/SerialStream.h"
#include "tests/game/enemies/insects/InsectNetFixture.h"
#include "tests/game/enemies/insects/WebFixture.h"
#include "tests/support/TestSupport.h"

namespace nephila_network_test {

using tpk::mt::Vector;
using xgs::game::SceneObject;

class NephilaNetworkTest : public insectnettest::OnlineTest<webtest::WebTest> {
protected:
    // An owner and its copy (key 3) on the floor, ten units apart, settled.
    void MakePair(Nephila** owner, Nephila** copy, bool ai = false) {
        *owner = MakeSpider(0.0f, 0.0f, 0.0f);
        *copy = MakeSpider(10.0f, 0.0f, 0.0f);
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 3);
        if (ai)
            for (Nephila* spider : {*owner, *copy}) {
                spider->aiStrength = 10.0f;
                spider->EnableUpdates(SceneObject::UpdateFlags::AiUpdate);
            }
        Frames(30);
        m_link.sent.clear();
    }
    // The live strings of one spider by network id.
    std::map<int32_t, SpiderStringBullet01*> StringsOf(const Nephila* spider) {
        std::map<int32_t, SpiderStringBullet01*> out;
        for (SpiderStringBullet01* s : LiveStrings()) {
            const xgs::game::SceneObjectHandle owner = s->GetOwner().Lock();
            if (owner.Get() == spider) out[s->GetNetworkId()] = s;
        }
        return out;
    }
    static std::vector<uint8_t> DamageNote(float taken, bool released, int32_t serial) {
        tpk::SerialStream s;
        s.WriteInt(Nephila::kDamageEvent);
        s.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, Nephila::kKnockBackPackScale);
        s.WriteFloat(taken);
        s.WriteInt8(released ? 1 : 0);
        if (released) s.WriteInt(serial);
        return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
    }
    static void Receive(Nephila* spider, const std::vector<uint8_t>& bytes) {
        tpk::SerialStream stream(bytes.data(), bytes.size());
        spider->ReceiveEvent(stream);
    }
    // One record of the owner with its serialisation counter at `n`, read by the copy.
    bool Record(Nephila* owner, int32_t n) {
        owner->sync.serializeCounter = n - 1;
        return m_link.SyncAs<Nephila>(*owner);
    }
    int64_t RecordFlags() const {
        tpk::SerialStream s(m_link.lastRecord.data(), m_link.lastRecord.size());
        return s.ReadInt();
    }
};

TEST_F(NephilaNetworkTest, AnOwnersVolleyIsMadeAgainOnTheCopyFromItsSeedAndSerials) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // A copy that counted otherwise (it joined late) takes the owner's serials.
    copy->sync.stringSerial = 50;
    for (int volley = 0; volley < 2; ++volley) {
        SCOPED_TRACE(volley);
        owner->FireVolley();
        ASSERT_EQ(SentKinds(), std::vector<int64_t>{Nephila::kVolleyEvent});
        EXPECT_EQ(m_link.Deliver(), 1u);
        const auto mine = StringsOf(owner), theirs = StringsOf(copy);
        ASSERT_EQ(mine.size(), 3u);
        ASSERT_EQ(theirs.size(), 3u);
        // The same network ids (slot 0, serials counting on across volleys)
        // and the same spread about each spider's muzzle.
        int32_t serial = volley * 3;
        for (const auto& [id, string] : mine) {
            EXPECT_EQ(id, serial++);
            ASSERT_TRUE(theirs.count(id));
            const Vector a = string->GetWorld().GetRow(2), b = theirs.at(id)->GetWorld().GetRow(2);
            EXPECT_NEAR(a.x, b.x, 1e-4f);
            EXPECT_NEAR(a.y, b.y, 1e-4f);
            EXPECT_NEAR(a.z, b.z, 1e-4f);
        }
        EXPECT_EQ(copy->sync.stringSerial, owner->sync.stringSerial);
        EXPECT_EQ(copy->sync.volleySerial, volley * 3);
        EXPECT_EQ(copy->volleys, volley + 1);
        for (auto& [id, string] : mine) string->m_ending = true;
        for (auto& [id, string] : theirs) string->m_ending = true;
        Frames(2);
    }
    // A copy never fires of its own; an owner takes no volley from a peer.
    copy->OnFireEvent(nullptr, nullptr);
    EXPECT_TRUE(m_link.sent.empty());
    tpk::SerialStream volley;
    volley.WriteInt(Nephila::kVolleyEvent);
    volley.WriteInt64(99);
    volley.WriteInt(40);
    owner->ReceiveEvent(volley);
    EXPECT_EQ(owner->volleys, 2);
    EXPECT_EQ(owner->sync.stringSerial, 6);
}

TEST_F(NephilaNetworkTest, ADamageNoteForAnOlderVolleyLeavesTheNewerStringsAlone) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    owner->FireVolley();
    m_link.Deliver();
    owner->FireVolley();
    m_link.Deliver();
    ASSERT_EQ(copy->sync.volleySerial, 3);
    ASSERT_EQ(copy->fire.strings.size(), 6u);
    const float full = copy->fire.durability;
    ASSERT_GT(full, 1.0f);

    struct Case {
        const char* name;
        float taken;
        bool released;
        int32_t serial;
        size_t strings;
        float durability;
    };
    const Case kCases[] = {{"a plain hit", 1.0f, false, 0, 6u, full - 1.0f},
                           {"a cut of the older volley", 1.0f, true, 0, 6u, full - 2.0f},
                           {"more than is left keeps a sliver", 1.0e6f, false, 0, 6u, Nephila::kLeastStringDurability},
                           {"the cut of its own volley", 0.0f, true, 3, 0u, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Receive(copy, DamageNote(c.taken, c.released, c.serial));
        EXPECT_EQ(copy->fire.strings.size(), c.strings);
        EXPECT_FLOAT_EQ(copy->fire.durability, c.durability);
        EXPECT_TRUE(copy->IsRunning(&Nephila::ActionDamage));
        EXPECT_FLOAT_EQ(copy->knockBack.y, 1.0f);
    }
}

TEST_F(NephilaNetworkTest, TheOwnersCutGoesAtOnceAndAPlainHitAfterFiveSteps) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    owner->FireVolley();
    m_link.Deliver();
    owner->maxDurability = 1.0e6f;
    owner->SetDurability(1.0e6f);
    auto damageNotes = [this] {
        int n = 0;
        for (int64_t kind : SentKinds()) n += kind == Nephila::kDamageEvent ? 1 : 0;
        return n;
    };
    // A plain hit waits five steps, gathered with what follows.
    Damage(owner, HitAt(2.0f, owner->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    Frames(1);
    Damage(owner, HitAt(3.0f, owner->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    Frames(4);
    EXPECT_EQ(damageNotes(), 0);
    Frames(1);
    ASSERT_EQ(damageNotes(), 1);
    const float before = copy->fire.durability;
    m_link.Deliver();
    EXPECT_FLOAT_EQ(copy->fire.durability, before - 5.0f);
    EXPECT_EQ(copy->fire.strings.size(), 3u);

    // A cut goes with the next step and names the volley.
    Damage(owner, HitAt(owner->fire.durability + 1.0f, owner->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(owner->fire.strings.empty());
    Frames(1);
    ASSERT_EQ(damageNotes(), 1);
    m_link.Deliver();
    EXPECT_TRUE(copy->fire.strings.empty());
    EXPECT_FLOAT_EQ(copy->fire.durability, 0.0f);
}

TEST_F(NephilaNetworkTest, TheRecordPutsTheCopysWanderingInStep) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(owner->GetAppliedFlags() & SceneObject::UpdateFlags::AiUpdate);
    // Without a web: the AI state and the home point every 80th record,
    // the timer codes every 6th (in place of the AI state on a multiple
    // of both), nothing else.
    struct Cadence {
        int32_t n;
        int64_t flags;
    };
    // The first record carries the walker's first state; then the walker
    // goes with every 40th record unless a state went since the last.
    for (const Cadence& c : {Cadence{1, 1}, Cadence{6, 8}, Cadence{80, 6}, Cadence{240, 13}, Cadence{7, -1}})
        EXPECT_EQ(Record(owner, c.n) ? RecordFlags() : -1, c.flags) << c.n;

    owner->RerollWander();
    owner->walkCountdown = 123;
    owner->attackCountdown = 77;
    owner->home = {3.0f, 0.0f, 4.0f, 1.0f};
    ASSERT_TRUE(Record(owner, 80));
    EXPECT_EQ(copy->turnRate, owner->turnRate);
    EXPECT_EQ(copy->homeRadius, owner->homeRadius);
    EXPECT_EQ(copy->speed, owner->speed);
    EXPECT_EQ(copy->walkCountdown, 123);
    EXPECT_EQ(copy->turnCountdown, owner->turnCountdown);
    EXPECT_EQ(copy->rerollCountdown, owner->rerollCountdown);
    EXPECT_EQ(copy->attackCountdown, 77);
    EXPECT_EQ(copy->seed2, owner->seed2);
    EXPECT_EQ(copy->sync.aiSeed, owner->sync.aiSeed);
    EXPECT_NEAR(copy->home.z, 4.0f, 1e-2f);
    // The next re-roll draws alike on both.
    owner->RerollWander();
    copy->RerollWander();
    EXPECT_EQ(copy->turnRate, owner->turnRate);
    EXPECT_EQ(copy->walkCountdown, owner->walkCountdown);

    // Timer codes: 55, 25, 7, 0 go out as 0, 1, 2, 3; a copy holding 5,
    // 60, 30, 9 keeps 5, clamps to 40, cuts to 10 and zeroes.
    struct Code {
        int32_t sent, held, kept;
    };
    for (const Code& c : {Code{55, 5, 5}, Code{25, 60, 40}, Code{7, 30, 10}, Code{0, 9, 0}}) {
        SCOPED_TRACE(c.sent);
        owner->turnCountdown = owner->walkCountdown = c.sent;
        copy->turnCountdown = copy->walkCountdown = c.held;
        ASSERT_TRUE(Record(owner, 6));
        EXPECT_EQ(copy->turnCountdown, c.kept);
        EXPECT_EQ(copy->walkCountdown, c.kept);
    }
    // A dead owner sends nothing; a record reaching an owner changes nothing.
    std::vector<uint8_t> kept = m_link.lastRecord;
    tpk::SerialStream back(kept.data(), kept.size());
    owner->turnCountdown = 33;
    EXPECT_TRUE(owner->Deserialize(back));
    EXPECT_EQ(owner->turnCountdown, 33);
}

TEST_F(NephilaNetworkTest, TheOwnersAttackStartsTheCopysWithTheSameDraws) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy, true);
    ASSERT_FALSE(HasFatalFailure());
    anttest::AntDummy* prey = MakeDummy(0.0f, 0.5f, 20.0f, 1.5f);
    ASSERT_NE(prey, nullptr);
    owner->SetTarget(prey);
    owner->attackCountdown = 0;
    owner->input.Clear();
    owner->DecideAttack();
    ASSERT_EQ(owner->input.commands[0], 1);
    ASSERT_EQ(SentKinds(), std::vector<int64_t>{Nephila::kAttackEvent});
    m_link.Deliver();
    EXPECT_EQ(copy->input.commands[0], 1);
    EXPECT_EQ(copy->attackCountdown, owner->attackCountdown);
    EXPECT_EQ(copy->seed2, owner->seed2);
    EXPECT_GE(copy->attackCountdown, 240);
    EXPECT_LT(copy->attackCountdown, 480);
    Frames(1);
    EXPECT_TRUE(copy->IsRunning(&Nephila::ActionAttack));
    // The copy itself never decides an attack.
    copy->SetTarget(prey);
    copy->attackCountdown = 0;
    copy->input.Clear();
    m_link.sent.clear();
    copy->DecideAttack();
    EXPECT_EQ(copy->input.commands[0], 0);
    EXPECT_TRUE(m_link.sent.empty());
}

TEST_F(NephilaNetworkTest, HitsGoOutAsOneEventAfterFifteenStepsAndTheCopySpraysThem) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    owner->maxDurability = 100.0f;
    owner->SetDurability(100.0f);
    copy->maxDurability = 100.0f;
    // Three hits far apart on the owner, a step between each.
    const Vector at = owner->GetPosition();
    for (int i = 0; i < 3; ++i) {
        Damage(owner, HitAt(25.0f, {at.x - 3.0f + 3.0f * static_cast<float>(i), at.y + 1.0f, at.z, 1.0f},
                            {0.0f, 0.0f, 1.0f, 0.0f}));
        Frames(1);
    }
    int hits = 0;
    auto count = [&] {
        for (const auto& sent : m_link.sent) {
            tpk::SerialStream s(sent.bytes.data(), sent.bytes.size());
            if (s.ReadInt() == Nephila::kHitsEvent) {
                ++hits;
                EXPECT_TRUE(sent.queued);
                EXPECT_EQ(s.ReadInt(), 3);
            }
        }
    };
    Frames(12);
    count();
    EXPECT_EQ(hits, 0);
    Frames(1);
    count();
    EXPECT_EQ(hits, 1);
    const int32_t sounds = m_sounds.Count(Nephila::kSeHit);
    m_link.Deliver();
    EXPECT_EQ(m_sounds.Count(Nephila::kSeHit), sounds + 3) << "one splash for each hit";
}

TEST_F(NephilaNetworkTest, ACopyWalksAfterItsOwner) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    const Vector start = owner->GetPosition();
    // Half the stick: half a unit a step; then a turn on the spot.
    Pad(owner, 0.0f, -0.5f, false);
    for (int step = 0; step < 90; ++step) {
        Frames(1);
        m_link.Deliver();
        m_link.SyncAs<Nephila>(*owner);
    }
    Pad(owner, 0.0f, 0.0f, false);
    owner->input.turn = 0.0f;
    m_pad.axes[2].value = 1.0f;
    for (int step = 0; step < 30; ++step) {
        Frames(1);
        m_link.SyncAs<Nephila>(*owner);
    }
    m_pad.axes[2].value = 0.0f;
    // Standing, the copy creeps after it and snaps to it once its playback
    // runs out.
    for (int step = 0; step < net::WalkCharacterSyncControl::kPlaybackSteps + 30; ++step) {
        Frames(1);
        m_link.SyncAs<Nephila>(*owner);
    }
    const Vector a = owner->GetWorld().GetRow(2), b = copy->GetWorld().GetRow(2);
    EXPECT_GT(a.x * b.x + a.z * b.z, 0.98f) << "and turned with it";
    EXPECT_GT(Distance(owner->GetPosition(), start), 30.0f) << "the owner walked";
    EXPECT_LT(Distance(copy->GetPosition(), owner->GetPosition()), 1.0f) << "the copy walked after it";
}

TEST_F(NephilaNetworkTest, BrokenOrForeignPeerInputChangesNothing) {
    Nephila *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    const float durability = copy->fire.durability;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto make = [](auto write) {
        tpk::SerialStream s;
        write(s);
        return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
    };
    const Case kCases[] = {
        {"a volley cut short", make([](tpk::SerialStream& s) {
             s.WriteInt(Nephila::kVolleyEvent);
             s.WriteInt64(5);
         })},
        {"a volley seed out of range", make([](tpk::SerialStream& s) {
             s.WriteInt(Nephila::kVolleyEvent);
             s.WriteInt64(-5);
             s.WriteInt(0);
         })},
        {"a damage note with a NaN", make([](tpk::SerialStream& s) {
             s.WriteInt(Nephila::kDamageEvent);
             s.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, Nephila::kKnockBackPackScale);
             s.WriteFloat32(std::nanf(""));
             s.WriteInt8(0);
         })},
        {"a released flag of 2", make([](tpk::SerialStream& s) {
             s.WriteInt(Nephila::kDamageEvent);
             s.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, Nephila::kKnockBackPackScale);
             s.WriteFloat(1.0f);
             s.WriteInt8(2);
         })},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        copy->fire.durability = durability;
        Receive(copy, c.bytes);
        EXPECT_TRUE(trace.Contains("Nephila::ReceiveEvent( broken"));
        EXPECT_EQ(copy->volleys, 0);
        EXPECT_FLOAT_EQ(copy->fire.durability, durability);
    }
    // A record whose home point is not finite is refused whole.
    tpk::SerialStream record;
    record.WriteInt(Nephila::kSyncHome);
    record.WriteVector3Half({std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 1.0f});
    const Vector home = copy->home;
    testsupport::TraceCapture trace;
    EXPECT_FALSE(copy->Deserialize(record));
    EXPECT_EQ(copy->home.x, home.x);
}

// ---- The web ----

TEST_F(NephilaNetworkTest, AWebsCaptureIsHeldOnThePeersWebToo) {
    Gate(0.0f);
    Gate(40.0f);
    SpiderNet* web = MakeWeb(0.0f, 6.0f, 0.0f);
    SpiderNet* peerWeb = MakeWeb(0.0f, 6.0f, 40.0f);
    ASSERT_NE(web, nullptr);
    ASSERT_NE(peerWeb, nullptr);
    Frames(2);
    // A soldier inside the web: the web catches him and tells the peer.
    anttest::AntDummy* soldier = MakeDummy(0.5f, 5.5f, 0.0f, 1.5f);
    anttest::AntDummy* soldierCopy = MakeDummy(0.0f, 1.0f, 20.0f, 1.5f);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldierCopy, nullptr);
    soldier->SetTeam(0, true);
    soldierCopy->SetTeam(0, true);
    m_link.Pair(web, peerWeb, 8);
    // The soldier's key comes only after the web caught him: the capture
    // names him and waits for it.
    m_link.holdNamed = true;
    Frames(2);
    ASSERT_EQ(web->Captures().size(), 1u);
    EXPECT_TRUE(m_link.sent.empty());
    EXPECT_EQ(m_link.named, std::vector<GameObjectBase*>{soldier});
    m_link.Pair(soldier, soldierCopy, 9);
    m_link.ReleaseNamed();
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_EQ(m_link.Deliver(), 1u);
    ASSERT_EQ(peerWeb->Captures().size(), 1u);
    EXPECT_EQ(peerWeb->Captures().front()->probe.target.Lock().Get(), static_cast<SceneObject*>(soldierCopy));
    EXPECT_EQ(soldierCopy->captureState, SpiderNet::kCaptureProbeKind);
    EXPECT_NEAR(peerWeb->Captures().front()->probe.position.y, 5.5f, 0.05f) << "from where the peer caught him";
    // The copy never starts a capture itself, and a key nobody knows holds nothing.
    tpk::SerialStream unknown;
    unknown.WriteInt(77);
    unknown.WriteVector3Half({0.0f, 6.0f, 40.0f, 1.0f});
    peerWeb->ReceiveEvent(unknown);
    EXPECT_EQ(peerWeb->Captures().size(), 1u);
    Frames(3);
    EXPECT_EQ(m_link.sent.size(), 0u);
}

}  // namespace nephila_network_test
