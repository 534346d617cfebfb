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

// Every test here works on a pair: a soldier that fires and its remote copy. Events the first one
// sends collect in m_link.sent and reach the copy only when the test calls Deliver, so the bytes
// can be read in between. Bullets of both peers land in one log, m_log.bullets, in the order they
// were fired.
class WeaponNetworkTest : public netsoldierrig::NetSoldierScene {
protected:
    // Starts from the common shooting keys and overwrites four of them, so any other value a test
    // depends on must be set on the result.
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
        // The qualified name is needed: this MakePair hides the inherited one, which takes its
        // arguments in another order with the keys last.
        NetSoldierScene::MakePair(local, copy, keys);
        Steps(2);
    }
    // The shot event's head and payload up to the serial; the transform mode
    // that follows is told by the caller and read back.
    struct Shot {
        // The fields stand in the order the values are read from the event, so moving one changes
        // what the others receive.
        int64_t code, slot, kind, muzzle, parameter, serial;
        uint64_t rest;  // bytes after the serial
    };
    static Shot ReadShot(const std::vector<uint8_t>& bytes) {
        tpk::SerialStream s(bytes.data(), bytes.size());
        // Braces evaluate their elements from left to right, which ties the six reads to the six
        // fields. As arguments of a function call the reads could run in any order.
        Shot shot{s.ReadInt(), s.ReadInt(), s.ReadInt(), s.ReadInt(), s.ReadInt(), s.ReadInt(), 0};
        // What is left is the transform block and, for a lock-on weapon, the lock list after it.
        // It is 0 when the event ends with the serial.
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
    // Some rows differ in one value and show what it is worth. The first two differ only in the
    // interval, 60 against 2, and the level goes from 3 to 0. The two exact rifles differ only in
    // accuracy, 0 against 0.005, and the level goes from 2 to 1, so even a tiny spread costs a
    // level.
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
    // The 12 bytes between 30 and 18 are the position that level 2 leaves out. The same weapons
    // show the timing: only the level 3 shot skips the queue.
    const Case kCases[] = {
        {"level 3: rotation and position, at once", Keys(3, 60, 60, 0.0f), 30, false},
        {"level 2: rotation only, queued", Keys(30, 60, 10, 0.0f), 18, true},
        {"level 0: nothing, queued", Keys(30, 60, 2, 0.0f), 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier *local, *copy;
        MakePair(c.keys, &local, &copy);
        // A fatal assertion inside a helper returns from that helper only, so the test has to stop
        // itself before it uses the two pointers.
        ASSERT_FALSE(HasFatalFailure());
        m_log.bullets.clear();
        m_link.sent.clear();
        Hold(kTriggerAction, true);
        // The limit turns a weapon that does not fire into a failed size check below instead of an
        // endless loop. The loop ends on the step that sends the event, and the trigger is
        // released before another step runs, so even the weapon with interval 2 fires one shot.
        int steps = 0;
        while (m_link.sent.empty() && steps < 120) Steps(1), ++steps;
        Hold(kTriggerAction, false);
        ASSERT_EQ(m_link.sent.size(), 1u);
        ASSERT_EQ(m_log.bullets.size(), 1u);
        const Shot shot = ReadShot(m_link.sent[0].bytes);
        EXPECT_EQ(shot.code, 0);
        EXPECT_EQ(shot.slot, 0);
        EXPECT_EQ(shot.kind, WeaponBase::kShotEvent);
        // -1 means the shot has no parameter.
        EXPECT_EQ(shot.parameter, -1);
        EXPECT_EQ(shot.rest, c.transformBytes);
        EXPECT_EQ(m_link.sent[0].queued, c.queued);

        WeaponBase* copyWeapon = copy->GetWeapons()[0];
        ASSERT_EQ(m_link.Deliver(), 1u);
        ASSERT_EQ(m_log.bullets.size(), 2u) << "the copy fired";
        // The sender's bullet was logged when it fired and the copy's on delivery, so index 0 is
        // the original and index 1 the replay.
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
    // Without these three keys the same weapon is the queued level 2 shot of the test above. The
    // lock-on and the explosion are what make it leave at once, while the transform is still the
    // rotation alone.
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
        // The targets get keys 20, 21 and 22, valid on both peers, which are the numbers looked
        // for in the event below.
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
    // The removal has to take effect before the shot, so that the first entry of the lock list no
    // longer leads to a target when the list is written.
    Steps(1);
    unnamed->identified = false;
    weapon->SendShotEvent(0, -1, 40);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_FALSE(m_link.sent[0].queued) << "an explosive lock-on shot leaves at once";
    tpk::SerialStream s(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    // Skips the same six integers that ReadShot reads, up to and including the serial.
    for (int i = 0; i < 6; ++i) s.ReadInt();
    tpk::mt::Matrix transform;
    EXPECT_TRUE(s.ReadTransform(0, transform)) << "the rotation only";
    // The list is a count followed by that many references. Of three locks the first is gone, so
    // the count is 2. The live target is written as its key 21 and then 0; the one without ids is
    // a single -1 with no second number, and a reader must not expect one.
    EXPECT_EQ(s.ReadInt(), 2) << "the destroyed target is left out";
    EXPECT_EQ(s.ReadInt(), 21);
    EXPECT_EQ(s.ReadInt(), 0);
    EXPECT_EQ(s.ReadInt(), -1) << "a target without ids";
    EXPECT_EQ(s.Cursor(), s.Size());

    WeaponBase* copyWeapon = copy->GetWeapons()[0];
    ASSERT_EQ(m_link.Deliver(), 1u);
    // The count on the wire was 2, but the -1 entry names nothing the receiver could lock, so one
    // entry remains. The receiver's list can therefore be shorter than the count it was sent.
    ASSERT_EQ(copyWeapon->lockedTargets.size(), 1u) << "the unnamed target is skipped";
    EXPECT_EQ(copyWeapon->lockedTargets[0].Lock().Get(), copies[1]->GetAttackTargetWeak(0).Lock().Get())
        << "the reference names the receiver's copy of the target";
}

// Pairs of soldiers carrying one attack target each under keys 20, 21, ...:
// the sender's side and the receiver's side of each target.
struct TargetPairs {
    // Both vectors run in parallel: index i is the same target seen from the two sides, paired
    // under key 20 + i.
    std::vector<TestSoldier*> sources, copies;
    AttackTargetWeak Source(size_t i) const { return sources[i]->GetAttackTargetWeak(0); }
    // The reference is dropped on return, so the plain pointer keeps nothing alive. Use it for
    // comparing while the soldier is still in the scene.
    AttackTarget* Copy(size_t i) const { return copies[i]->GetAttackTargetWeak(0).Lock().Get(); }
};

class WeaponLockNetworkTest : public WeaponNetworkTest {
protected:
    // The burst count doubles as the number of locks the weapon can hold, which the tests confirm
    // through GetMaxLocks.
    static weapontest::WeaponKeys LockKeys(int32_t locks, bool autoTimeOut = false) {
        weapontest::WeaponKeys keys = Keys(30, 60, 10, 0.0f);
        keys.Set(u"LockonType", TpoNode::Int(1))
            .Set(u"FireBurstCount", TpoNode::Int(locks))
            .Set(u"Lockon_AutoTimeOut", TpoNode::Int(autoTimeOut ? 1 : 0));
        return keys;
    }
    // The gtest assertions that abort need a function returning void, hence the out parameter;
    // callers check HasFatalFailure afterwards. Keys start at 20 on each call, so a second call in
    // one test would hand out the same keys again.
    void MakeTargets(int32_t count, TargetPairs* out) {
        for (int32_t i = 0; i < count; ++i) {
            out->sources.push_back(MakeArmed());
            out->copies.push_back(MakeArmed());
            ASSERT_NE(out->sources.back(), nullptr);
            ASSERT_NE(out->copies.back(), nullptr);
            out->sources.back()->AddAttackTarget();
            out->copies.back()->AddAttackTarget();
            m_link.Pair(out->sources.back(), out->copies.back(), 20 + i);
        }
    }
    // The keys of the objects behind a lock list (-1 for a gone target).
    std::vector<int32_t> KeysOf(const std::vector<WeaponBase::LockNode>& list) const {
        // A target and its copy share a key, so lists from the two peers can be compared by key
        // although they point at different objects.
        std::vector<int32_t> keys;
        for (const WeaponBase::LockNode& lock : list) {
            AttackTargetRef target = lock.Lock();
            keys.push_back(target ? m_link.GetObjectKey(target->object) : -1);
        }
        return keys;
    }
};

TEST_F(WeaponLockNetworkTest, CandidateCompleteAndCancelMoveTheCopysLockState) {
    TestSoldier *local, *copy;
    MakePair(LockKeys(2), &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    TargetPairs targets;
    MakeTargets(3, &targets);
    ASSERT_FALSE(HasFatalFailure());
    // The third target still exists but has no ids, which gives the payload of a lone -1 in the
    // table.
    targets.sources[2]->GetAttackTargetWeak(0).Lock()->identified = false;
    WeaponBase* weapon = local->GetWeapons()[0];
    WeaponBase* copyWeapon = copy->GetWeapons()[0];
    ASSERT_EQ(copyWeapon->GetMaxLocks(), 2);
    m_link.sent.clear();

    struct Case {
        const char* name;
        int32_t kind;
        int32_t target;  // index into the pairs, -1 none
        std::vector<int64_t> payload;
        AttackTarget* candidate;       // the copy's remote candidate after it
        std::vector<int32_t> lockKeys;  // the copy's locked list after it
    };
    // The rows are one sequence, not separate cases, because the copy's lock list carries over
    // from row to row: it goes from empty to 20 and then to 20, 21. The last row completes a third
    // lock on a weapon that holds two, and the list stays as it was. Moving a row changes what the
    // later ones must expect.
    const Case kCases[] = {
        {"a candidate", WeaponBase::kLockCandidateEvent, 0, {20, 0}, targets.Copy(0), {}},
        {"its lock completes", WeaponBase::kLockCompleteEvent, 0, {20, 0}, nullptr, {20}},
        {"the next candidate", WeaponBase::kLockCandidateEvent, 1, {21, 0}, targets.Copy(1), {20}},
        {"cancelled", WeaponBase::kLockCancelEvent, -1, {}, nullptr, {20}},
        {"a candidate without ids drops the copy's", WeaponBase::kLockCandidateEvent, 2, {-1}, nullptr, {20}},
        {"the second lock", WeaponBase::kLockCompleteEvent, 1, {21, 0}, nullptr, {20, 21}},
        {"a lock past the maximum is not kept", WeaponBase::kLockCompleteEvent, 0, {20, 0}, nullptr, {20, 21}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A stale candidate in progress on the copy: every lock event restarts it.
        copyWeapon->remoteCandidate = targets.copies[1]->GetAttackTargetWeak(0);
        // Any value other than 0 would do; it proves that the 0 checked after delivery came from
        // the event. In the third row the expected candidate is the same as the stale one, so
        // there only the progress shows that the event was applied.
        copyWeapon->remoteProgress = 7.0f;
        if (c.kind == WeaponBase::kLockCandidateEvent) weapon->SendLockonCandidateEvent(targets.Source(c.target));
        else if (c.kind == WeaponBase::kLockCompleteEvent) weapon->SendLockonCompleteEvent(targets.Source(c.target));
        else weapon->SendLockonCancelEvent();
        ASSERT_EQ(m_link.sent.size(), 1u);
        EXPECT_FALSE(m_link.sent[0].queued) << "lock events leave at once";
        tpk::SerialStream s(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
        EXPECT_EQ(s.ReadInt(), 0);
        EXPECT_EQ(s.ReadInt(), 0) << "the slot";
        EXPECT_EQ(s.ReadInt(), c.kind);
        for (int64_t item : c.payload) EXPECT_EQ(s.ReadInt(), item);
        // Reaching the end proves that nothing follows the listed payload; a cancel is the three
        // head integers alone.
        EXPECT_EQ(s.Cursor(), s.Size());
        // Nothing else in the loop clears m_link.sent, so the check for exactly one event in the
        // next row relies on delivery emptying it.
        ASSERT_EQ(m_link.Deliver(), 1u);
        EXPECT_EQ(copyWeapon->remoteCandidate.Lock().Get(), c.candidate);
        EXPECT_EQ(copyWeapon->remoteProgress, 0.0f);
        EXPECT_EQ(KeysOf(copyWeapon->lockedTargets), c.lockKeys);
    }
}

// A guest locks on an enemy before the host's key of it came: the lock
// event names the enemy and goes with its key once it has one; a reference
// written meanwhile names no target, so its ids are not read as the next
// fields of the event.
TEST_F(WeaponLockNetworkTest, ALockOnATargetWithoutAKeyWaitsForItsKeyAndAReferenceNamesNone) {
    TestSoldier *local, *copy;
    MakePair(LockKeys(2), &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    TestSoldier* enemy = MakeArmed();
    TestSoldier* enemyCopy = MakeArmed();
    ASSERT_TRUE(enemy && enemyCopy);
    enemy->AddAttackTarget();
    enemyCopy->AddAttackTarget();
    AttackTargetRef target = enemy->GetAttackTargetWeak(0).Lock();
    // The target has its ids here, unlike the unidentified targets of the other tests. What is
    // missing is the key of the object that carries it.
    ASSERT_TRUE(target && target->identified);

    tpk::SerialStream reference;
    WeaponBase::WriteTargetReference(reference, target.Get());
    // A marker right behind the reference. It comes back intact only if the reader consumes
    // exactly what the writer wrote.
    reference.WriteInt(99);
    tpk::SerialStream read(reference);
    AttackTargetWeak found;
    // A reference that names no target is still a valid one: reading succeeds and leaves the
    // result empty, so success alone does not mean there is a target.
    ASSERT_TRUE(WeaponBase::ReadTargetReference(read, found));
    EXPECT_FALSE(found.Lock());
    EXPECT_EQ(read.ReadInt(), 99) << "the reference's ids were read as the next field";

    WeaponBase* weapon = local->GetWeapons()[0];
    WeaponBase* copyWeapon = copy->GetWeapons()[0];
    m_link.sent.clear();
    m_link.named.clear();
    // While this is set, an event that names an object stays with the link. That is why
    // m_link.sent is empty after the lock completes and the enemy shows up in m_link.named.
    m_link.holdNamed = true;
    weapon->SendLockonCompleteEvent(enemy->GetAttackTargetWeak(0));
    EXPECT_TRUE(m_link.sent.empty());
    EXPECT_EQ(m_link.named, std::vector<GameObjectBase*>{enemy});
    // The key must exist before the held event is released, since the copy finds its own enemy by
    // the key 30 in it.
    m_link.Pair(enemy, enemyCopy, 30);
    m_link.ReleaseNamed();
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_EQ(KeysOf(copyWeapon->lockedTargets), std::vector<int32_t>{30});
}

TEST_F(WeaponLockNetworkTest, NoLockEventLeavesOfflineFromACopyOrForAGoneTarget) {
    TestSoldier *local, *copy;
    MakePair(LockKeys(2), &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    TargetPairs targets;
    MakeTargets(1, &targets);
    ASSERT_FALSE(HasFatalFailure());
    const AttackTargetWeak live = targets.Source(0);
    struct Case {
        const char* name;
        bool online;
        bool fromCopy;
        bool gone;
        // Three calls are made per row, so 3 means that all of them were sent. A gone target
        // leaves 1, because a cancel names no target and has nothing to lose.
        size_t sent;  // candidate, complete, cancel
    };
    const Case kCases[] = {
        {"online, the controlling peer", true, false, false, 3},
        {"offline", false, false, false, 0},
        {"the copy's weapon", true, true, false, 0},
        {"the target gone: only the cancel", true, false, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_data.online = c.online;
        WeaponBase* weapon = (c.fromCopy ? copy : local)->GetWeapons()[0];
        // A default weak reference never leads to a target, which stands for one that has been
        // destroyed.
        const AttackTargetWeak target = c.gone ? AttackTargetWeak() : live;
        m_link.sent.clear();
        weapon->SendLockonCandidateEvent(target);
        weapon->SendLockonCompleteEvent(target);
        weapon->SendLockonCancelEvent();
        EXPECT_EQ(m_link.sent.size(), c.sent);
    }
    m_data.online = true;
}

TEST_F(WeaponLockNetworkTest, AFullListSendsACancelEachLockStep) {
    TestSoldier *local, *copy;
    MakePair(LockKeys(2), &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    TargetPairs targets;
    MakeTargets(2, &targets);
    ASSERT_FALSE(HasFatalFailure());
    WeaponBase* weapon = local->GetWeapons()[0];
    ASSERT_EQ(weapon->GetMaxLocks(), 2);
    weapon->selected = 1;
    // Rules out the other explanation for the silence below: with a weapon unable to fire, an
    // empty m_link.sent would say nothing about the room left in the list.
    ASSERT_TRUE(weapon->CanFire());
    weapon->lockedTargets.push_back(targets.Source(0));
    m_link.sent.clear();
    weapon->UpdateLockon();
    EXPECT_TRUE(m_link.sent.empty()) << "room for a lock: no cancel";
    weapon->lockedTargets.push_back(targets.Source(1));
    // Three steps with the list unchanged show that the cancel is repeated on each step, not sent
    // once when the list fills up.
    for (int32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        m_link.sent.clear();
        weapon->UpdateLockon();
        ASSERT_EQ(m_link.sent.size(), 1u);
        tpk::SerialStream s(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
        EXPECT_EQ(s.ReadInt(), 0);
        EXPECT_EQ(s.ReadInt(), 0) << "the slot";
        EXPECT_EQ(s.ReadInt(), WeaponBase::kLockCancelEvent);
        EXPECT_EQ(s.Cursor(), s.Size());
    }
}

TEST_F(WeaponLockNetworkTest, WithUsedUpLocksTheCopysListAfterAShotEqualsTheSenders) {
    TestSoldier *local, *copy;
    MakePair(LockKeys(3, true), &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    TargetPairs targets;
    MakeTargets(3, &targets);
    ASSERT_FALSE(HasFatalFailure());
    WeaponBase* weapon = local->GetWeapons()[0];
    WeaponBase* copyWeapon = copy->GetWeapons()[0];
    for (size_t i = 0; i < 3; ++i) weapon->lockedTargets.push_back(targets.Source(i));
    // The copy missed the second lock and still holds one the sender let go.
    copyWeapon->lockedTargets = {targets.copies[0]->GetAttackTargetWeak(0), targets.copies[2]->GetAttackTargetWeak(0),
                                 targets.copies[2]->GetAttackTargetWeak(0)};
    m_link.sent.clear();
    // Two shots for three locks, so the sender's list is not used up before the last comparison.
    for (int32_t shot = 0; shot < 2; ++shot) {
        SCOPED_TRACE(shot);
        weapon->FireShot(shot, nullptr);
        ASSERT_EQ(m_link.sent.size(), 1u);
        ASSERT_EQ(m_link.Deliver(), 1u);
        // Two empty lists would also compare equal, so the comparison counts only while the sender
        // still has locks.
        ASSERT_FALSE(weapon->lockedTargets.empty());
        EXPECT_EQ(KeysOf(copyWeapon->lockedTargets), KeysOf(weapon->lockedTargets));
    }
}

TEST_F(WeaponNetworkTest, SecondaryFireOnTheCopySoundsAndNotifiesItsOwnPlacedObjects) {
    weapontest::WeaponKeys keys = Keys(10, 60, 10, 0.5f);
    keys.Set(u"SecondaryFire_Type", TpoNode::Int(2));
    TestSoldier *local, *copy;
    MakePair(keys, &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    WeaponBase* weapon = local->GetWeapons()[0];
    WeaponBase* copyWeapon = copy->GetWeapons()[0];
    // Has to be set before the shot: it makes the recorded bullets stay as placed objects, which
    // the secondary fire then has something to notify.
    m_log.persistent = true;
    m_log.bullets.clear();
    weapon->FireShot(0, nullptr);
    ASSERT_EQ(m_link.Deliver(), 1u);
    ASSERT_EQ(m_log.bullets.size(), 2u);
    ASSERT_EQ(copyWeapon->GetSpawnedObjects().size(), 1u) << "the replayed shot placed the copy's own object";
    weapontest::RecordingBullet* placedHere = m_log.bullets[0];
    weapontest::RecordingBullet* placedThere = m_log.bullets[1];
    // The shot's own event and sounds are cleared away, so the counts below belong to the
    // secondary fire alone.
    m_link.sent.clear();
    m_sound.named.clear();
    // Sets the request directly in place of a button press. The following steps pick it up, and
    // although two of them run, a single event goes out.
    weapon->secondaryLatch = 1;
    Steps(2);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_FALSE(m_link.sent[0].queued);
    EXPECT_EQ(placedHere->notices, (std::vector<int32_t>{0}));
    EXPECT_TRUE(placedThere->notices.empty()) << "the peer notifies its objects when the event arrives";
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_EQ(placedThere->notices, (std::vector<int32_t>{0}));
    // One entry comes from the sender's step and the other from the delivery to the copy.
    EXPECT_EQ(m_sound.named, (std::vector<std::u16string>{u"武器起動", u"武器起動"})) << "both peers sound";
}

TEST_F(WeaponNetworkTest, ALockCountAboveTheWeaponsMaximumIsRefused) {
    weapontest::WeaponKeys keys = Keys(30, 60, 10, 0.0f);
    keys.Set(u"LockonType", TpoNode::Int(1)).Set(u"FireBurstCount", TpoNode::Int(2));
    TestSoldier *local, *copy;
    MakePair(keys, &local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    m_log.bullets.clear();
    // The event is written by hand because a real sender would not produce this count. The order
    // must match a real shot: code, slot, kind, muzzle, parameter, serial, rotation, then the lock
    // count.
    tpk::SerialStream stream;
    stream.WriteInt(0);
    stream.WriteInt(0);
    stream.WriteInt(WeaponBase::kShotEvent);
    stream.WriteInt(0);
    stream.WriteInt(-1);
    stream.WriteInt(5);
    tpk::mt::Matrix identity = tpk::mt::kIdentityMatrix;
    stream.WriteTransform(0, identity);
    // The weapon holds two locks, and no references follow the count. The shot is dropped as a
    // whole, so no bullet appears, rather than being fired with a shortened list.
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
    // For the parameter -1 is the value for none, so -3 is malformed and the shot is dropped. 4 is
    // well formed but unknown to this weapon: it is traced, and the shot still fires, which makes
    // it the one row with a bullet.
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
        // The table's values lie between -3 and 5, so the narrowing keeps both value and sign.
        stream.WriteInt8(static_cast<int8_t>(c.muzzle));
        stream.WriteInt8(static_cast<int8_t>(c.parameter));
        stream.WriteInt(3);
        tpk::mt::Matrix identity = tpk::mt::kIdentityMatrix;
        // Completes the event, so that the row with the unknown parameter can really fire. No lock
        // count follows, as this weapon has no lock-on key set.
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
