// SmokeCandleBullet01: what it calls (the radar pings, the chat notice, the
// transport ship, the vehicle pop, the bomber formation) and the support
// events it sends, resends and receives.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/input/ControllerSystem.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletNetLink.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/SmokeCandleBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/vehicles/SupportCraft.h"
#include "game/vehicles/VehicleBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kCandlePi = 3.1415927f;
// The ship starts this far out horizontally and kCarrierHeight above the candle, about 515 units
// away in a straight line.
constexpr float kCarrierReach = 500.0f;
constexpr float kCarrierHeight = 125.0f;
constexpr float kBomberRunIn = 1000.0f;
// Caps the shift in ResendCheck: 1 << (2 * 4) gives the longest wait, 256 steps.
constexpr int32_t kResendShiftCap = 4;
// Three 4-byte floats x, y, z: the size SendSupportEvent writes and the largest block
// Network_OnReceive accepts.
constexpr size_t kEventBlockBytes = 12;

// Rows (cos h, 0, -sin h), (0, 1, 0), (sin h, 0, cos h), then `at`.
Matrix CandleHeadingMatrix(float h, const Vector& at) {
    // Row 2 is the forward axis: h = 0 leaves it on +z, and h = pi/2 turns it to +x with row 0 on
    // -z. Pitch and roll stay zero, so whatever is placed with this matrix stands level.
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(0, {std::cos(h), 0.0f, -std::sin(h), 0.0f});
    m.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    m.SetRow(2, {std::sin(h), 0.0f, std::cos(h), 0.0f});
    m.SetRow(3, {at.x, at.y, at.z, 1.0f});
    return m;
}

const char16_t* CandleText(const tpk::TpoValue* value) {
    // A missing or non-string value becomes null, which CandleCreate answers by creating nothing.
    return value && value->Is(tpk::TpoValueType::String) ? value->GetString() : nullptr;
}

xgs::game::SceneObject* CandleCreate(const Matrix& world, const char16_t* file) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system || !file) return nullptr;
    GameObjectBase::InitParam record;
    return system->CreateSceneObjectFromParameters(&world, file, record);
}

}  // namespace

const tpk::TpoValue* SmokeCandleBullet01::Support(int32_t position) const {
    const CustomParameter custom(m_custom, "SmokeCandleBullet01");
    const tpk::TpoValue* node = custom.Has(4) ? custom.Node(4) : nullptr;
    // A negative position asks for the support node itself, as LaunchBomber does with -1 to read
    // the whole list. The same line returns null when the node is absent.
    if (position < 0 || !node) return node;
    return node->GetElement(position);
}

void SmokeCandleBullet01::PostRequestNotice(const char16_t* weaponName) {
    GameObjectBase* owner = ToGameObject(GetOwner());
    if (!owner) return;
    const char16_t* key = nullptr;
    // Types 0 and 2 share one request text; a type outside 0 to 2 leaves the key null and posts
    // nothing.
    if (m_support_type == 0 || m_support_type == 2) key = u"OnlineSys_IndirectRequest";
    if (m_support_type == 1) key = u"OnlineSys_VehicleRequest";
    if (!key) return;
    GetGameNetwork().PostChatNoticeWithText(key, owner, weaponName ? weaponName : u"");
}

void SmokeCandleBullet01::SendPings() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const Vector at = m_control.m_position;
    const float explosion = m_control.m_param.m_explosion;
    if (m_support_type == 0) {
        HudPingInfo area;
        area.active = 0;  // kind 0: the area the strike covers
        area.position = at;
        area.vector = at;
        // The largest of the three wins, so the marked area never shrinks below 30: spread 12 with
        // explosion 20 gives 30, spread 80 gives 80.
        area.size = std::max(std::max(m_emitter.m_spread, explosion), 30.0f);
        area.duration = 900;
        area.colour = {1.0f, 0.0f, 0.0f, 0.5f};
        system->SendMessageToCameras(GameObjectMessage::HudPing, &area);
    }
    // This ping goes out for every support type, so type 0 sends two messages, the area first and
    // then the spot.
    HudPingInfo spot;
    spot.active = 1;  // kind 1: the spot
    spot.position = at;
    spot.vector = {0.0f, 0.0f, 0.0f, 1.0f};
    spot.size = 50.0f;
    spot.duration = 300;
    spot.colour = m_support_type == 1 ? Vector{1.0f, 1.0f, 0.0f, 1.0f} : Vector{1.0f, 0.0f, 0.0f, 1.0f};
    system->SendMessageToCameras(GameObjectMessage::HudPing, &spot);
}

void SmokeCandleBullet01::LaunchCarrier() {
    // The angle comes from m_random, the state whose value travels in the support event, so a copy
    // that starts from the same seed draws the same approach. A draw of 0.25 gives -pi/2.
    const float a = tpk::mt::RandomFloat(m_random) * 2.0f * kCandlePi - kCandlePi;
    Matrix start = BulletControlWorld(m_control);
    const Vector at = m_control.m_position;
    // Only the translation row is replaced, so the ship keeps the candle's orientation at the
    // start. An angle of 0 puts it at z + 500.
    start.SetRow(3, {at.x + kCarrierReach * std::sin(a), at.y + kCarrierHeight, at.z + kCarrierReach * std::cos(a), 1.0f});
    auto* ship = dynamic_cast<TransporterBase*>(CandleCreate(start, CandleText(Support(0))));
    if (!ship) return;
    // The ship gets the spot as its target and the heading of the launch axis, not that of its own
    // random approach.
    ship->StartCarrier(GetOwner(), {at.x, at.y, at.z, 1.0f}, HeadingOf(m_launch_axis), CandleText(Support(1)),
                       CandleText(Support(2)), Support(3), 0, 1.0f);
    ship->SetTalk(ToGameObject(GetOwner()), TalkTable(1), TalkTable(2));
    BulletNetLink& net = GetBulletNet();
    if (net.IsOnline()) {
        // The locked handle stays in a local so that the owner is held while its key is looked up.
        const xgs::game::SceneObjectHandle owner = GetOwner().Lock();
        ship->RegisterNetwork({6, net.GetObjectKey(owner.Get()), m_network_id});
    }
}

void SmokeCandleBullet01::PopVehicle() {
    const Vector at = m_control.m_position;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->PlaySurroundPresetSe(kVehiclePopSe, at);
    if (EffectGenUtil* util = EffectGenUtil::GetInstance())
        util->SpawnSmokePuff(at, {0.0f, 1.0f, 0.0f, 1.0f}, 5.0f, 0.0f, kCandlePi * 0.5f);
    // Only the heading of the candle's forward row is kept, so the vehicle stands upright however
    // the candle came to lie.
    const float h = HeadingOf(GetWorld().GetRow(2));
    xgs::game::SceneObject* made = CandleCreate(CandleHeadingMatrix(h, at), CandleText(Support(2)));
    auto* vehicle = dynamic_cast<VehicleBase*>(made);
    if (!vehicle) {
        // Only a vehicle can be handed over: anything else goes again.
        if (made) {
            tpk::DebugPrint("SmokeCandleBullet01: the popped object is no vehicle; removed\n");
            made->Remove();
        }
        return;
    }
    vehicle->SetTeam(kVehicleTeam, true);
    VehicleBase::SetupFromNode(vehicle, Support(3));
    if (const xgs::game::SceneObjectHandle owner = GetOwner().Lock()) {
        // The payload is a weak handle of the vehicle.
        tpk::ut::WeakPtr<xgs::game::SceneObject> handed(vehicle->LockSelf());
        // The message carries the address of a local, so the payload is valid only during this
        // call.
        owner->DeliverMessage(GameObjectMessage::VehicleNotice, &handed);
    }
    if (GetBulletNet().IsOnline()) {
        if (xgs::controller::System* controllers = xgs::controller::System::GetInstance())
            controllers->Unregister(&vehicle->inputListener);
        // These fields are reset even when there is no controller system, so the vehicle has no
        // player index or input by the time it is registered with the network.
        vehicle->inputListener.registered = 0;
        vehicle->playerIndex = -1;
        vehicle->playerInput = nullptr;
        const xgs::game::SceneObjectHandle owner = GetOwner().Lock();
        GetGameNetwork().RegisterObjectWithKey(*vehicle, 6, GetBulletNet().GetObjectKey(owner.Get()), m_network_id);
    }
}

void SmokeCandleBullet01::LaunchBomber() {
    if (m_bombers_left <= 0) {
        // A formation of no planes has nothing to launch.
        m_agent.ChangeState(&SmokeCandleBullet01::StateBomberAway);
        return;
    }
    // The test reads the counter before lowering it: a wait of 3 returns on three calls and
    // launches on the fourth. It may drop to -1 here, but the next lines set it again.
    if (m_bomber_wait-- > 0) return;
    const CustomParameter node(Support(-1), "SmokeCandleBullet01 bombers");
    // The wait is set again before the plane is created, so a failed creation also costs one
    // interval.
    m_bomber_wait = node.Int(2);
    const int32_t c = node.Int(1);
    const int32_t d = m_bombers_left;
    // k is the index of this plane, from 0 to c - 1. It follows from the planes left, so a failed
    // launch retries the same slot.
    const int32_t k = c - d;
    const float b = HeadingOf(m_launch_axis) + node.Float(7);
    const float s = CustomParameter(node.Node(9), "SmokeCandleBullet01 spread").Float(0);
    // The planes spread evenly about the centre: five planes with s = 100 get -50, -25, 0, 25 and
    // 50. A single plane gets 0, which also avoids dividing by c - 1 = 0.
    const float offset = c > 1 ? s / static_cast<float>(c - 1) * static_cast<float>(k) - s * 0.5f : 0.0f;
    const Vector at = m_control.m_position;
    float h = b;
    Vector t{at.x, at.y, at.z, 1.0f};
    switch (node.Int(8)) {
        case 0:
            // Line abreast: the offset is a distance along the plane's side axis, so each plane
            // has its own target point and all share a heading. With h = 0 it moves x alone.
            t = {t.x + std::cos(h) * offset, t.y, t.z - std::sin(h) * offset, 1.0f};
            break;
        // Fan: the same offset is an angle in radians added to the heading, so the planes come
        // from different directions towards one target point.
        case 1: h = b + offset; break;
        default:
            Remove();
            return;
    }
    // The start lies behind the target along the heading. With h = 0, the target at the origin and
    // an altitude of 200 it is (0, 200, -1000).
    const Vector start{t.x - kBomberRunIn * std::sin(h), t.y + node.Float(3), t.z - kBomberRunIn * std::cos(h), 1.0f};
    xgs::game::SceneObject* made = CandleCreate(CandleHeadingMatrix(h, start), node.Text(0));
    auto* plane = dynamic_cast<BombingPlane*>(made);
    if (!plane) {
        // The next interval tries again; a stray object of another class
        // would pile up once an interval, so it goes again.
        if (made) made->Remove();
        return;
    }
    // The random state advances only once a plane exists, so failed attempts do not shift the
    // values later planes get. The plane receives the top 16 of the 64 bits.
    const uint64_t value = tpk::mt::RandomStep(m_random);
    const BulletControl::InitParam& own = m_control.m_param;
    plane->StartBombingRun(t, GetOwner(), own.m_damage, own.m_explosion, node.Float(4), node.Float(5), node.Float(6),
                           node.Node(10), static_cast<uint16_t>(value >> 48));
    plane->SetTeam(own.m_team, true);
    // The first plane carries the call talk and the last one the end talk; a formation of one
    // carries both, and planes in between carry none.
    const char16_t* first = d == c ? TalkTable(1) : nullptr;
    const char16_t* last = d == 1 ? TalkTable(2) : nullptr;
    if (first || last) plane->SetTalk(ToGameObject(GetOwner()), first, last);
    if (--m_bombers_left <= 0) m_agent.ChangeState(&SmokeCandleBullet01::StateBomberAway);
}

// ---- online ----

void SmokeCandleBullet01::SendSupportEvent(int32_t id) {
    // One event per candle: the flag is also set by Network_OnReceive, so a candle that has taken
    // over an event does not send its own.
    if (m_event_sent != 0 || !SendsEvents()) return;
    const Vector at = m_control.m_position;
    tpk::SerialStream payload;
    const float block[3] = {at.x, at.y, at.z};
    // Network_OnReceive reads the id, the block and the seed in this order, so both sides must
    // change together. A failed write returns before the flag is set.
    if (!payload.WriteInt(id) || !payload.WriteBytes(block, sizeof(block)) ||
        !payload.WriteInt64(static_cast<int64_t>(m_random)))
        return;
    if (!PostOwnEvent(payload)) return;
    m_event_sent = 1;
    m_resend_count += 1;
    // The first wait is 1 << 2 = 4 steps.
    m_resend_wait = 1 << (2 * m_resend_count);
    m_event_id = id;
    m_event_position = {at.x, at.y, at.z, 1.0f};
    // The seed is kept as it was sent, because later draws advance m_random and a resend must
    // repeat the same event.
    m_event_seed = m_random;
}

void SmokeCandleBullet01::ResendCheck() {
    // Only the machine that controls the thrower resends, and only what it sent.
    if (m_event_sent == 0 || !LiveOwner() || !SendsEvents()) return;
    // A wait of 4 uses up four calls, and the fifth sends again.
    if (m_resend_wait > 0) {
        --m_resend_wait;
        return;
    }
    tpk::SerialStream payload;
    const float block[3] = {m_event_position.x, m_event_position.y, m_event_position.z};
    if (!payload.WriteInt(m_event_id) || !payload.WriteBytes(block, sizeof(block)) ||
        !payload.WriteInt64(static_cast<int64_t>(m_event_seed)))
        return;
    PostOwnEvent(payload);
    m_resend_count += 1;
    // The count is 2 at the first resend, giving 16, then 64, then 256 from the fourth on.
    m_resend_wait = 1 << (2 * std::min(m_resend_count, kResendShiftCap));
}

void SmokeCandleBullet01::Network_OnReceive(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t id = stream.ReadInt();
    if (id != kIndirectFire && id != kVehicleCarrier && id != kCallBomber) {
        // Rewinds to before the id so that the base class reads its own event from the start.
        stream.Seek(start);
        BulletBase::Network_OnReceive(stream);
        return;
    }
    tpk::SerialStream block;
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!stream.ReadBytes(block) || block.Size() > kEventBlockBytes) {
        tpk::DebugPrint("SmokeCandleBullet01::Network_OnReceive( support event without its position )\n");
        return;
    }
    // A block shorter than 12 bytes leaves the remaining coordinates at 0.
    if (block.Size() > 0) std::memcpy(v, block.Data(), static_cast<size_t>(block.Size()));
    const uint64_t seed = static_cast<uint64_t>(stream.ReadInt());
    // All reads are checked together here, before any member of the candle has changed, so a
    // refused event leaves it as it was.
    if (stream.IsFailed() || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
        tpk::DebugPrint("SmokeCandleBullet01::Network_OnReceive( support event refused )\n");
        return;
    }
    // Resends of the same event arrive here too; without this test each would move the candle and
    // enter the support state again.
    if (m_event_sent != 0) return;
    m_event_sent = 1;
    // The seed and position go in before the state change, because the launch code draws from
    // m_random and reads m_control.m_position.
    m_random = seed;
    const Vector at{v[0], v[1], v[2], 1.0f};
    m_control.m_position = at;
    Matrix world = GetWorld();
    world.SetRow(3, at);
    SetWorld(world);
    switch (id) {
        case kIndirectFire:
            // The emitter keeps a position of its own, which must follow the candle to the
            // received spot.
            m_emitter.m_position = at;
            m_agent.ChangeState(&SmokeCandleBullet01::StateIndirectFire);
            break;
        case kVehicleCarrier: m_agent.ChangeState(&SmokeCandleBullet01::StateVehicleCarrier); break;
        default: m_agent.ChangeState(&SmokeCandleBullet01::StateCallBomber); break;
    }
}
