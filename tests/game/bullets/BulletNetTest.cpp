// The bullet events of the network side: the payload bytes a shooter's
// machine posts after bounces, sticks and contacts, what a peer's copy does
// with them (through the loopback link), the sticky resend back-off, and
// received blocks that are refused.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/game/bullets/BulletNetRig.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace bullet_net_test {

using namespace bullettest;

using BulletNetTest = SolidScene;

// Lays out a vector as a posted payload carries it: a two-byte header, then x, y and z as raw
// floats in memory order, 14 bytes in all. The second header byte is the length, 0x0C for 12; w is
// not part of the block.
std::vector<uint8_t> Block3(float x, float y, float z) {
    const float v[3] = {x, y, z};
    std::vector<uint8_t> out = {0xA0, 0x0C};
    const auto* bytes = reinterpret_cast<const uint8_t*>(v);
    out.insert(out.end(), bytes, bytes + 12);
    return out;
}

// The state callback is called by hand with the cosine as its data, so no frame is stepped and no
// real bounce is needed. What gets posted then depends on the event bits, the contact mode and the
// cosine alone.
TEST_F(BulletNetTest, MotionAfterABounceIsPostedOnlyForSharpTurnsOfBouncingBullets) {
    LoopbackNet net;
    Character* shooter = MakeCharacter(P(0, 1, -5), 0);
    BulletBase::InitParam param = Record(shooter);
    struct Case {
        const char* name;
        float cosine;
        int32_t contactMode;
        uint32_t events;
        bool posted;
    };
    // The rows vary the conditions around cases that post. The cosine limit is strict: 0.9499
    // posts, 0.95 does not. The event mask needs bit 1, which 0x3 has and 0x1 lacks.
    const Case kCases[] = {
        {"a turn of cosine 0.9499, bouncing", 0.9499f, BulletControl::kContactBounce, 0x3, true},
        {"touching mode sends too", 0.5f, BulletControl::kContactBounceAll, 0x3, true},
        {"exactly 0.95 sends nothing", 0.95f, BulletControl::kContactBounce, 0x3, false},
        {"without bit 1 nothing", 0.5f, BulletControl::kContactBounce, 0x1, false},
        {"contact mode 0 writes no motion", 0.5f, BulletControl::kContactStop, 0x3, false},
        {"contact mode 3 writes no motion", 0.5f, BulletControl::kContactStick, 0x3, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The link outlives the rows, so a post left from an earlier row would be counted in this
        // one.
        net.posts.clear();
        auto* bullet = Shoot(u"SolidBullet01", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        net.RegisterBullet(*bullet, 1, 7);
        // The second argument fills the low bits and the first starts at bit 24: 1 and 7 give
        // 0x01000007.
        EXPECT_EQ(bullet->GetNetworkId(), 7 | (1 << 24));
        bullet->m_net_events = c.events;
        BulletControl& control = bullet->m_control;
        control.m_contact_mode = c.contactMode;
        // Six different numbers, so that swapped components or a swapped order of the two blocks
        // would show in the byte comparison below.
        control.m_velocity = {1.0f, 2.0f, 3.0f, 1.0f};
        control.m_position = {4.0f, 5.0f, 6.0f, 1.0f};
        bullet->OnBulletControlState(&control, BulletControl::kStateBounce, &c.cosine);
        if (!c.posted) {
            EXPECT_TRUE(net.posts.empty());
            continue;
        }
        ASSERT_EQ(net.posts.size(), 1u);
        // The event value 0, then velocity before position: 1 + 14 + 14 = 29 bytes.
        std::vector<uint8_t> expected = {0x00};
        for (const auto& block : {Block3(1, 2, 3), Block3(4, 5, 6)}) expected.insert(expected.end(), block.begin(), block.end());
        EXPECT_EQ(net.posts[0], expected);
    }
}

// The last row is the control: it runs the same shot with both conditions met and does post, so
// the silence of the other two comes from being offline or unregistered and not from a miss.
TEST_F(BulletNetTest, OfflineOrUnregisteredBulletsPostNothing) {
    LoopbackNet net;
    Character* shooter = MakeCharacter(P(0, 1, -5), 0);
    Character* target = MakeCharacter(P(0, 1, 5), 1);
    // A contact is sent by key and body reference. Without these two entries the link could not
    // name the target, and even the last row would have nothing to post.
    net.keys[target] = 11;
    net.bodies[{11, 0}] = target->volume.GetElement(0).phantom.Get();
    struct Case {
        const char* name;
        bool online;
        bool registered;
        size_t posts;
    };
    const Case kCases[] = {{"offline", false, true, 0}, {"online, never registered", true, false, 0},
                           {"online and registered: the contact goes", true, true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net.online = c.online;
        net.posts.clear();
        BulletBase::InitParam param = Record(shooter);
        auto* bullet = Shoot(u"SolidBullet01", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        // Turns on bits 0 to 2 in every row, so the event mask cannot be what keeps a row silent.
        bullet->m_net_events = 0x7;
        if (c.registered) net.RegisterBullet(*bullet, 0, 1);
        // One frame is enough for the hit: the target's sphere has radius 0.5 around z = 5, so the
        // bullet has about 4.5 units to fly.
        Frames(1);
        EXPECT_EQ(target->hits.size(), 1u) << "the hit itself happens either way";
        // The same target serves all rows; without this the next row would count two hits.
        target->hits.clear();
        EXPECT_EQ(net.posts.size(), c.posts);
    }
}

// A payload as a peer sends it: the event value, then the blocks given.
std::vector<uint8_t> Payload(uint8_t value, std::initializer_list<std::vector<uint8_t>> blocks) {
    std::vector<uint8_t> out = {value};
    for (const auto& block : blocks) out.insert(out.end(), block.begin(), block.end());
    return out;
}

// No frame is stepped between launch and the checks, so a difference from the launch state can
// come only from Network_OnReceive.
TEST_F(BulletNetTest, ReceivedMotionMovesTheBulletUnlessTheValueOrABlockIsRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A block whose header announces 13 bytes and which really holds them: resize counts the two
    // header bytes too, giving 15 in all. It is therefore refused for its length and not for
    // running out of data.
    std::vector<uint8_t> long13 = {0xA0, 0x0D};
    long13.resize(2 + 13, 0x11);
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        Vector velocity;
        Vector position;
        const char* trace;
    };
    // The launch state of SolidBullet01 fired along z from (0, 1, 0), which a refused part must
    // leave as it was.
    const Vector v0{0.0f, 0.0f, 1199.99992f, 1.0f}, p0{0.0f, 1.0f, 0.0f, 1.0f};
    // Velocity and position are judged apart: refusing one still applies the other. One bad
    // component refuses its whole vector, and a refused block is still read past, or the position
    // after the 13-byte block would not come out as (4, 5, 6).
    const Case kCases[] = {
        {"0 moves", Payload(0, {Block3(1, 2, 3), Block3(4, 5, 6)}), {1, 2, 3, 1}, {4, 5, 6, 1}, nullptr},
        {"3 moves like 0", Payload(3, {Block3(1, 2, 3), Block3(4, 5, 6)}), {1, 2, 3, 1}, {4, 5, 6, 1}, nullptr},
        {"4 changes nothing", Payload(4, {Block3(1, 2, 3), Block3(4, 5, 6)}), v0, p0, nullptr},
        {"a 13-byte block is not copied", Payload(0, {long13, Block3(4, 5, 6)}), v0, {4, 5, 6, 1}, nullptr},
        {"a non-finite velocity is refused", Payload(0, {Block3(nan, 2, 3), Block3(4, 5, 6)}), v0, {4, 5, 6, 1},
         "BulletBase::Network_OnReceive( non-finite velocity refused )"},
        {"a non-finite position is refused", Payload(0, {Block3(1, 2, 3), Block3(4, inf, 6)}), {1, 2, 3, 1}, p0,
         "BulletBase::Network_OnReceive( non-finite position refused )"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new bullet for each row, since motion accepted in one row would otherwise be the
        // starting state of the next.
        BulletBase::InitParam param = Record(nullptr);
        auto* bullet = Shoot(u"SolidBullet01", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        testsupport::TraceCapture trace;
        tpk::SerialStream stream(c.payload.data(), c.payload.size());
        bullet->Network_OnReceive(stream);
        const BulletControl& control = bullet->m_control;
        EXPECT_FLOAT_EQ(control.m_velocity.x, c.velocity.x);
        EXPECT_FLOAT_EQ(control.m_velocity.y, c.velocity.y);
        EXPECT_FLOAT_EQ(control.m_velocity.z, c.velocity.z);
        EXPECT_FLOAT_EQ(control.m_position.x, c.position.x);
        EXPECT_FLOAT_EQ(control.m_position.y, c.position.y);
        EXPECT_FLOAT_EQ(control.m_position.z, c.position.z);
        // A null trace means that the row does not check the trace output, not that the output
        // must be empty.
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
}

// Both bullets fly the same path at the same target. The local one sticks within the frame, which
// proves that the target is in reach; the remote one gets there too but must wait for the sticky
// event of its shooter's machine.
TEST_F(BulletNetTest, ARemoteShootersBulletKeepsNoStickOfItsOwnBeforeASticky) {
    LoopbackNet net;
    Character* target = MakeCharacter(P(0, 1, 5), 1);
    net.keys[target] = 11;
    net.bodies[{11, 0}] = target->volume.GetElement(0).phantom.Get();
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote shooter" : "local shooter");
        net.posts.clear();
        Character* shooter = MakeCharacter(P(remote ? 2.0f : -2.0f, 1, -5), 0);
        // Set before the record is made and the bullet is launched, so the shooter counts as
        // remote for the bullet's whole flight.
        if (remote) shooter->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        BulletBase::InitParam param = Record(shooter);
        auto* bullet = Shoot(u"StickyBullet", param, P(0, 1, 0), P(0, 0, 1));
        ASSERT_NE(bullet, nullptr);
        net.RegisterBullet(*bullet, 0, 1);
        Frames(1);
        EXPECT_EQ(bullet->m_control.m_stuck, remote ? 0 : 1);
        EXPECT_EQ(net.posts.size(), remote ? 0u : 1u) << "only the shooter's machine sends";
    }
}

TEST_F(BulletNetTest, StickAndContactTravelThroughTheLoopbackToTheCopy) {
    LoopbackNet net;
    Character* shooter = MakeCharacter(P(0, 1, -5), 0);
    Character* remoteShooter = MakeCharacter(P(0, 1, -6), 0);
    remoteShooter->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Character* target = MakeCharacter(P(0, 1, 5), 1);
    net.keys[target] = 11;
    pal::physics::WorldObject* targetBody = target->volume.GetElement(0).phantom.Get();
    net.bodies[{11, 0}] = targetBody;

    // Stick: the copy flies away from everything and sticks only where told.
    BulletBase::InitParam param = Record(shooter);
    auto* stick = Shoot(u"StickyBullet", param, P(0, 1, 0), P(0, 0, 1));
    BulletBase::InitParam copyParam = Record(remoteShooter);
    auto* stickCopy = Shoot(u"StickyBullet", copyParam, P(30, 1, 0), P(1, 0, 0));
    ASSERT_TRUE(stick && stickCopy);
    // Bullet and copy take the same id, as one bullet does on two machines. The loopback itself
    // does not look at the id; it finds the copy through the pointer map.
    net.RegisterBullet(*stick, 0, 1);
    net.RegisterBullet(*stickCopy, 0, 1);
    // Must be in place before the frame: the link delivers inside PostBulletEvent, and a bullet
    // with no entry is merely recorded.
    net.copies[stick] = stickCopy;
    Frames(1);
    ASSERT_EQ(stick->m_control.m_stuck, 1);
    ASSERT_EQ(net.posts.size(), 1u);
    EXPECT_EQ(net.posts[0][0], 0x01);
    const BulletControl& copy = stickCopy->m_control;
    // The mask of received events does not follow the event value directly: value 1 sets bit 0
    // here, while value 2 sets bit 2 for the contact below.
    EXPECT_EQ(stickCopy->m_net_received, 0x1u);
    EXPECT_EQ(copy.m_stuck, 1);
    EXPECT_EQ(copy.m_stuck_target.Lock().Get(), target);
    EXPECT_EQ(copy.m_stuck_volume, &target->volume);
    EXPECT_EQ(copy.m_stuck_hit_body.Get(), targetBody);
    // Twelve bytes cover x, y and z; w is not compared. The normal gets a tolerance because half
    // floats just below 1 lie about 0.0005 apart.
    EXPECT_EQ(std::memcmp(&copy.m_stuck_point, &stick->m_control.m_stuck_point, 12), 0) << "points travel as raw floats";
    EXPECT_NEAR(copy.m_stuck_normal.z, stick->m_control.m_stuck_normal.z, 1e-3f) << "normals as half floats";

    // Contact: the copy records the contact and ends with it, as the shooter's bullet does.
    net.posts.clear();
    param = Record(shooter);
    auto* solid = Shoot(u"SolidBullet01", param, P(0.1f, 1, 0), P(0, 0, 1));
    copyParam = Record(remoteShooter);
    auto* solidCopy = Shoot(u"SolidBullet01", copyParam, P(30, 1, 0), P(1, 0, 0));
    ASSERT_TRUE(solid && solidCopy);
    // The copy is removed during the frame but read after it, so this handle keeps the object
    // alive until the checks are done.
    const xgs::game::SceneObjectHandle keepCopy = solidCopy->LockSelf();
    // Adds the contact event to whatever bits the bullet already has; the sticky bullet above
    // posted without a bit being set by hand.
    solid->m_net_events |= 0x4;
    net.RegisterBullet(*solid, 0, 2);
    net.RegisterBullet(*solidCopy, 0, 2);
    net.copies[solid] = solidCopy;
    Frames(1);
    ASSERT_EQ(net.posts.size(), 1u);
    EXPECT_EQ(net.posts[0][0], 0x02);
    EXPECT_EQ(solidCopy->m_net_received, 0x4u);
    ASSERT_EQ(solidCopy->m_control.m_contacts.Count(), 1u);
    const BulletContact& received = solidCopy->m_control.m_contacts[0];
    EXPECT_EQ(received.m_object.Lock().Get(), target);
    EXPECT_EQ(received.m_body.Get(), targetBody);
    EXPECT_TRUE(solidCopy->IsRemoving()) << "the copy ends at the received contact";

    // A world contact names no object: nothing is sent.
    net.posts.clear();
    // The wall spans x from -5 to 5, so the shot at x = 3 passes the target at x = 0 and meets the
    // wall.
    AddWallAtZ(20.0f);
    param = Record(shooter);
    auto* wallShot = Shoot(u"SolidBullet01", param, P(3, 1, 0), P(0, 0, 1));
    ASSERT_NE(wallShot, nullptr);
    const xgs::game::SceneObjectHandle keepWallShot = wallShot->LockSelf();
    wallShot->m_net_events |= 0x4;
    net.RegisterBullet(*wallShot, 0, 3);
    Frames(2);
    // Shows that the wall was reached; otherwise the empty post list could just mean a miss.
    EXPECT_TRUE(wallShot->IsRemoving());
    EXPECT_TRUE(net.posts.empty());
}

// The link's tables are empty here, so key 99 finds neither an object nor a body. Both rows can
// share one bullet because a refused event leaves it unchanged.
TEST_F(BulletNetTest, ReceivedStickOrContactWithAnUnknownKeyChangesNothing) {
    LoopbackNet net;
    BulletBase::InitParam param = Record(nullptr);
    auto* bullet = Shoot(u"StickyBullet", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bullet, nullptr);
    struct Case {
        const char* name;
        uint8_t value;
        const char* trace;
    };
    const Case kCases[] = {
        {"sticky", 1, "BulletControl::Online_Sticky_Deserialize :: world_object == NULL\n"},
        {"contact", 2, "BulletControl::Online_Contact_Deserialize :: world_object == NULL\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Written in the order the receiver reads: event value, object key, an int, one more int
        // for a contact, the raw point, the half-float normal. The additional int must go with
        // value 2 alone, or the fields after it would be read from the wrong place.
        tpk::SerialStream out;
        out.WriteInt(c.value);
        out.WriteInt(99);
        out.WriteInt(0);
        if (c.value == 2) out.WriteInt(3);
        // Point and normal are valid, which leaves the unknown key as the one reason to refuse.
        const float point[3] = {1, 2, 3};
        out.WriteBytes(point, 12);
        out.WriteVector3Half({0, 1, 0, 1});
        testsupport::TraceCapture trace;
        tpk::SerialStream in(out.Data(), static_cast<size_t>(out.Size()));
        bullet->Network_OnReceive(in);
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(bullet->m_control.m_stuck, 0);
        EXPECT_TRUE(bullet->m_control.m_contacts.Empty());
    }
}

// The reverse of the unknown-key test: key 11 and its body resolve, so the refusal comes from the
// point. A single NaN component is enough, for a stick and for a contact alike.
TEST_F(BulletNetTest, ANonFiniteReceivedPointIsRefused) {
    LoopbackNet net;
    Character* target = MakeCharacter(P(0, 1, 5), 1);
    net.keys[target] = 11;
    net.bodies[{11, 0}] = target->volume.GetElement(0).phantom.Get();
    BulletBase::InitParam param = Record(nullptr);
    auto* bullet = Shoot(u"StickyBullet", param, P(0, 1, 0), P(0, 0, -1));
    ASSERT_NE(bullet, nullptr);
    for (uint8_t value : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(value);
        tpk::SerialStream out;
        out.WriteInt(value);
        out.WriteInt(11);
        out.WriteInt(0);
        if (value == 2) out.WriteInt(0);
        const float point[3] = {1, std::numeric_limits<float>::quiet_NaN(), 3};
        out.WriteBytes(point, 12);
        out.WriteVector3Half({0, 1, 0, 1});
        testsupport::TraceCapture trace;
        tpk::SerialStream in(out.Data(), static_cast<size_t>(out.Size()));
        bullet->Network_OnReceive(in);
        EXPECT_TRUE(trace.Contains("bad point or normal"));
        EXPECT_EQ(bullet->m_control.m_stuck, 0);
        EXPECT_TRUE(bullet->m_control.m_contacts.Empty());
    }
}

// The tests use calls itself as their loop counter, so each entry in sends is the number of the
// call that caused it.
struct CallLog {
    int32_t calls = 0;
    std::vector<int32_t> sends;
};

// ResendSticky announces a resend through the state callback, which is where it is caught here;
// other states are ignored.
void RecordSticky(BulletControl*, int32_t code, const void*, void* user) {
    if (code == BulletControl::kStateSticky) static_cast<CallLog*>(user)->sends.push_back(static_cast<CallLog*>(user)->calls);
}

// Works on a bare controller with no bullet or scene object; the link is there because resending
// depends on being online.
TEST_F(BulletNetTest, StickyResendsBackOffAndAForcedResendRestartsTheSeries) {
    LoopbackNet net;
    BulletControl control;
    CallLog log;
    control.SetStateCallback(&RecordSticky, &log);
    // As a stick leaves it.
    control.m_stuck = 1;
    // A countdown of 4 lets four calls pass and sends on the fifth. Each send then loads 4 to the
    // power of the step and raises the step: 16, 64, 256 and 1024 calls pass, giving gaps of 17,
    // 65, 257 and 1025. The next send would be call 5466, beyond the 3000 made here.
    control.m_sync_step = 2;
    control.m_sync_countdown = 4;
    for (log.calls = 1; log.calls <= 3000; ++log.calls) control.ResendSticky(false);
    EXPECT_EQ(log.sends, (std::vector<int32_t>{5, 22, 87, 344, 1369}));

    log.sends.clear();
    // Reset to 0 so that the forced send, which happens at once, is logged as call 0. It also puts
    // the countdown back to 4, hence the next send at call 5 and not thousands of calls later.
    log.calls = 0;
    control.ResendSticky(true);
    for (log.calls = 1; log.calls <= 5; ++log.calls) control.ResendSticky(false);
    EXPECT_EQ(log.sends, (std::vector<int32_t>{0, 5}));

    log.sends.clear();
    net.online = false;
    // Forcing skips the countdown but not the online check.
    control.ResendSticky(true);
    EXPECT_TRUE(log.sends.empty()) << "offline nothing is resent";
}

// Online, a contact counts as local unless its object is both a remote copy and known to the link
// by a key. Offline, neither matters.
TEST_F(BulletNetTest, LocalContactsOfflineAndOnline) {
    LoopbackNet net;
    Character* local = MakeCharacter(P(0, 1, 5), 1);
    Character* remote = MakeCharacter(P(3, 1, 5), 1);
    remote->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    net.keys[local] = 1;
    net.keys[remote] = 2;
    struct Case {
        const char* name;
        bool online;
        Character* object;
        bool keyed;
        bool local;
    };
    // The last three rows separate the two conditions: a key without the remote flag, the flag
    // without a key, then both. Only both together make the contact another machine's.
    const Case kCases[] = {
        {"offline: any contact", false, remote, true, true},
        {"online: an object this machine controls", true, local, true, true},
        {"online: no network object", true, remote, false, true},
        {"online: another machine's object", true, remote, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net.online = c.online;
        if (!c.keyed) net.keys.erase(c.object);
        // A new controller for each row, so that it holds just the one contact being judged.
        BulletControl control;
        BulletContact contact;
        contact.m_object = Handle(c.object);
        control.m_contacts.Append(std::move(contact));
        EXPECT_EQ(control.HasLocalContact(), c.local);
        // Puts back the key that a row may have erased. Without it the last row would find the
        // remote character keyless and see its contact as local.
        net.keys[c.object] = c.object == local ? 1 : 2;
    }
}

}  // namespace bullet_net_test
