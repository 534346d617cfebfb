// Weapon events between a soldier and its remote copy on the loopback link:
// how much of the muzzle a shot carries and when it leaves, the copy firing
// the same bullets from the same muzzle, and lock lists that travel as
// target references.
#include <gtest/gtest.h>

#include "base/data/SerialStream.h"
#include "tests/game/soldiers/NetSoldierRig.h"
#include "tests/support/TestSupport.h"

namespace weapon_network_test {

using datakit::TpoNode;
using soldierrig::TestSoldier;
using tpk::mt::Vector;

class WeaponNetworkTest : public netsoldierrig::NetSoldierScene {
protected:
    static weapontest::WeaponKeys Keys(int32_t ammo, int32_t reload, int32_t interval, float accuracy) {
        weapontest::WeaponKeys keys = soldierrig::ShootKeys();
        keys.Set(u"AmmoCount", TpoNode::Int(ammo))
            .Set(u"ReloadTime", TpoNode::Int(reload))
            .Set(u"FireInterval", TpoNode::Int(interval))
            .Set(u"FireAccuracy", TpoNode::Float(accuracy));
        return keys;
    }
    // The pair, settled.
    void MakePair(const weapontest::WeaponKeys& keys, TestSoldier** local, TestSoldier** copy) {
        NetSoldierScene::MakePair(local, copy, keys);
        Steps(2);
    }
    // The shot event's head and payload up to the serial; the transform mode
    // that follows is told by the caller and read back.
    struct Shot {
        int64_t code, slot, kind, muzzle, parameter, serial;
        uint64_t rest;  // bytes after the serial
    };
    static Shot ReadShot(const std::vector<uint8_t>& bytes) {
        tpk::SerialStream s(bytes.data(), bytes.size());
        Shot shot{s.ReadInt(), s.ReadInt(), s.ReadInt(), s.ReadInt(), s.ReadInt(), s.ReadInt(), 0};
        shot.rest = s.Size() - s.Cursor();
        return shot;
    }
};

TEST_F(WeaponNetworkTest, TheSyncLevelCountsHowMuchEachShotMatters) {
    struct Case {
        const char* name;
        int32_t ammo, reload, interval;
        float accuracy;
        int32_t level;
    };
    const Case kCases[] = {
        {"a slow exact single shot", 3, 60, 60, 0.0f, 3},
        {"rapid fire", 3, 60, 2, 0.0f, 0},
        {"just above the rapid-fire line", 30, 10, 3, 0.0f, 2},
        {"exact rifle", 30, 60, 10, 0.0f, 2},
        {"almost exact", 30, 60, 10, 0.005f, 1},
        {"slow and loose", 30, 60, 46, 0.5f, 2},
        {"small magazine, long reload", 3, 31, 10, 0.5f, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* soldier = MakeArmed(Keys(c.ammo, c.reload, c.interval, c.accuracy));
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->GetWeapons()[0]->GetShotSyncLevel(), c.level);
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(WeaponNetworkTest, TheCopyFiresTheSameBulletsAsTheShotEventSays) {
    struct Case {
        const char* name;
        weapontest::WeaponKeys keys;
        uint64_t transformBytes;  // the transform block with its head, 0 none
        bool queued;
    };
    const Case kCases[] = {
        {"level 3: rotation and position, at once", Keys(3, 60, 60, 0.0f), 30, false},
        {"level 2: rotation only, queued", Keys(30, 60, 10, 0.0f), 18, true},
        {"level 0: nothing, queued", Keys(30, 60, 2, 0.0f), 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier *local, *copy;
        MakePair(c.keys, &local, &copy);
        ASSERT_FALSE(HasFatalFailure());
        m_log.bullets.clear();
        m_link.sent.clear();
        Hold(kTriggerAction, true);
        int steps = 0;
        while (m_link.sent.empty() && steps < 120) Steps(1), ++steps;
        Hold(kTriggerAction, false);
        ASSERT_EQ(m_link.sent.size(), 1u);
        ASSERT_EQ(m_log.bullets.size(), 1u);
        const Shot shot = ReadShot(m_link.sent[0].bytes);
        EXPECT_EQ(shot.code, 0);
        EXPECT_EQ(shot.slot, 0);
        EXPECT_EQ(shot.kind, WeaponBase::kShotEvent);
        EXPECT_EQ(shot.parameter, -1);
        EXPECT_EQ(shot.rest, c.transformBytes);
        EXPECT_EQ(m_link.sent[0].queued, c.queued);

        WeaponBase* copyWeapon = copy->GetWeapons()[0];
        ASSERT_EQ(m_link.Deliver(), 1u);
        ASSERT_EQ(m_log.bullets.size(), 2u) << "the copy fired";
        const weapontest::RecordingBullet* sent = m_log.bullets[0];
        const weapontest::RecordingBullet* replayed = m_log.bullets[1];
        EXPECT_EQ(replayed->GetNetworkId(), sent->GetNetworkId()) << "the same serial under the same slot";
        EXPECT_EQ(replayed->remote, 1) << "a replayed bullet is the peer's";
        EXPECT_EQ(copyWeapon->shotSerial, 0) << "a replay leaves the copy's own serial alone";
        local->Remove();
        copy->Remove();
        Steps(1);
    }
}

TEST_F(WeaponNetworkTest, LockListsTravelAsTargetReferencesOfLiveTargets) {
    weapontest::WeaponKeys keys = Keys(30, 60, 10, 0.0f);
    keys.Set(u"LockonType", TpoNode::Int(1)).Set(u"FireBurstCount", TpoNode::Int(3)).Set(u"AmmoExplosion", TpoNode::Float(5.0f));
    TestSoldier *local, *copy;
    MakePair(keys, &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Three targets on both peers (a target and its copy share a key), and
    // one target without ids.
    std::vector<TestSoldier*> sources, copies;
    for (int32_t i = 0; i < 3; ++i) {
        sources.push_back(MakeArmed());
        copies.push_back(MakeArmed());
        ASSERT_NE(sources.back(), nullptr);
        ASSERT_NE(copies.back(), nullptr);
        sources.back()->AddAttackTarget();
        copies.back()->AddAttackTarget();
        m_link.Pair(sources.back(), copies.back(), 20 + i);
    }
    WeaponBase* weapon = local->GetWeapons()[0];
    ASSERT_EQ(weapon->GetMaxLocks(), 3);
    AttackTarget* unnamed = sources[2]->GetAttackTargetWeak(0).Lock().Get();
    ASSERT_NE(unnamed, nullptr);
    for (TestSoldier* source : sources) weapon->lockedTargets.push_back(source->GetAttackTargetWeak(0));
    // The first target is destroyed before the shot; the third carries no ids.
    AttackTargetWeak destroyed = weapon->lockedTargets[0];
    sources[0]->Remove();
    Steps(1);
    unnamed->identified = false;
    weapon->SendShotEvent(0, -1, 40);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_FALSE(m_link.sent[0].queued) << "an explosive lock-on shot leaves at once";
    tpk::SerialStream s(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    for (int i = 0; i < 6; ++i) s.ReadInt();
    tpk::mt::Matrix transform;
    EXPECT_TRUE(s.ReadTransform(0, transform)) << "the rotation only";
    EXPECT_EQ(s.ReadInt(), 2) << "the destroyed target is left out";
    EXPECT_EQ(s.ReadInt(), 21);
    EXPECT_EQ(s.ReadInt(), 0);
    EXPECT_EQ(s.ReadInt(), -1) << "a target without ids";
    EXPECT_EQ(s.Cursor(), s.Size());

    WeaponBase* copyWeapon = copy->GetWeapons()[0];
    ASSERT_EQ(m_link.Deliver(), 1u);
    ASSERT_EQ(copyWeapon->lockedTargets.size(), 1u) << "the unnamed target is skipped";
    EXPECT_EQ(copyWeapon->lockedTargets[0].Lock().Get(), copies[1]->GetAttackTargetWeak(0).Lock().Get())
        << "the reference names the receiver's copy of the target";
}

TEST_F(WeaponNetworkTest, ALockCountAboveTheWeaponsMaximumIsRefused) {
    weapontest::WeaponKeys keys = Keys(30, 60, 10, 0.0f);
    keys.Set(u"LockonType", TpoNode::Int(1)).Set(u"FireBurstCount", TpoNode::Int(2));
    TestSoldier *local, *copy;
    MakePair(keys, &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    m_log.bullets.clear();
    tpk::SerialStream stream;
    stream.WriteInt(0);
    stream.WriteInt(0);
    stream.WriteInt(WeaponBase::kShotEvent);
    stream.WriteInt(0);
    stream.WriteInt(-1);
    stream.WriteInt(5);
    tpk::mt::Matrix identity = tpk::mt::kIdentityMatrix;
    stream.WriteTransform(0, identity);
    stream.WriteInt(1000000);
    tpk::SerialStream read(stream);
    testsupport::TraceCapture trace;
    copy->ReceiveEvent(read);
    EXPECT_TRUE(trace.Contains("lock count 1000000 refused"));
    EXPECT_TRUE(m_log.bullets.empty());
}

TEST_F(WeaponNetworkTest, ShotsWithBrokenIndicesAreDropped) {
    TestSoldier *local, *copy;
    MakePair(Keys(30, 60, 10, 0.0f), &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        int32_t muzzle;
        int32_t parameter;
        const char* trace;
    };
    const Case kCases[] = {
        {"muzzle past the model's", 5, -1, "broken shot"},
        {"negative muzzle", -2, -1, "broken shot"},
        {"shot parameter below none", 0, -3, "broken shot"},
        {"shot parameter the weapon lacks", 0, 4, "shot parameter 4 unknown"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.bullets.clear();
        tpk::SerialStream stream;
        stream.WriteInt(0);
        stream.WriteInt(0);
        stream.WriteInt(WeaponBase::kShotEvent);
        stream.WriteInt8(static_cast<int8_t>(c.muzzle));
        stream.WriteInt8(static_cast<int8_t>(c.parameter));
        stream.WriteInt(3);
        tpk::mt::Matrix identity = tpk::mt::kIdentityMatrix;
        stream.WriteTransform(0, identity);
        tpk::SerialStream read(stream);
        testsupport::TraceCapture trace;
        copy->ReceiveEvent(read);
        EXPECT_TRUE(trace.Contains(c.trace));
        // Only a known muzzle fires; a missing shot parameter fires the plain shot.
        EXPECT_EQ(m_log.bullets.size(), c.parameter == 4 ? 1u : 0u);
    }
}

}  // namespace weapon_network_test
