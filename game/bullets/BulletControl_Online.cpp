// BulletControl: the online side — the sticky resend back-off, local
// contacts, and the Sticky and Contact payloads.
#include <cmath>
#include <cstring>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletControl.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Vector;

namespace {

// Three floats, the block that WritePoint writes and the longest one that ReadPoint copies.
constexpr size_t kPointBytes = 12;

// ReadPoint copies raw bytes into floats, so a received point can hold NaN or infinity. The w
// component is not checked because the readers set it to 1 themselves.
bool FiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool WritePoint(tpk::SerialStream& stream, const Vector& v) {
    const float values[3] = {v.x, v.y, v.z};
    return stream.WriteBytes(values, sizeof(values));
}

// A block of at most 12 bytes as x, y, z (missing bytes zero); a longer
// block is not copied.
Vector ReadPoint(tpk::SerialStream& stream) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    tpk::SerialStream block;
    // A block of 8 bytes fills x and y and leaves z at 0. An empty or refused block gives the
    // origin.
    if (stream.ReadBytes(block) && block.Size() <= kPointBytes && block.Size() > 0)
        std::memcpy(values, block.Data(), static_cast<size_t>(block.Size()));
    return {values[0], values[1], values[2], 1.0f};
}

// Key, part index, point and normal of a received payload; `material`
// only when asked for.
struct OnlineHit {
    int32_t key = -1;
    int32_t part = 0;
    int32_t material = 0;
    Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector normal{0.0f, 0.0f, 0.0f, 1.0f};
};

// The reads must follow the order in which the two Serialize methods write. withMaterial has to
// match the payload kind: a sticky payload carries no material, so asking for one would consume
// the start of its point.
OnlineHit ReadOnlineHit(tpk::SerialStream& stream, bool withMaterial) {
    OnlineHit hit;
    hit.key = static_cast<int32_t>(stream.ReadInt());
    hit.part = static_cast<int32_t>(stream.ReadInt());
    if (withMaterial) hit.material = static_cast<int32_t>(stream.ReadInt());
    hit.point = ReadPoint(stream);
    stream.ReadVector3(hit.normal);
    hit.normal.w = 1.0f;
    return hit;
}

}  // namespace

// Stick sends once and sets step 2 with countdown 4. Four unforced calls then only count down and
// the fifth sends; later waits are 16, 64, 256 and 1024 calls. The send made at step 10 sets the
// step to -1, which ends the unforced resends.
void BulletControl::ResendSticky(bool force) {
    if (!GetBulletNet().IsOnline() || !m_state_callback || !m_stuck) return;
    if (m_sync_step >= 0 && m_sync_countdown > 0) {
        --m_sync_countdown;
        if (!force) return;
    } else if (m_sync_step < 0 && !force) {
        return;
    }
    m_state_callback(this, kStateSticky, nullptr, m_state_user);
    // A forced send restarts the back-off: the step goes from 0 to 2 below and the countdown
    // becomes 4, even after the resends had ended.
    if (force) m_sync_step = 0;
    if (m_sync_step >= 10) {
        m_sync_step = -1;
    } else {
        m_sync_step += 2;
    }
    // The mask keeps the shift in range when the step is -1. The countdown set in that case is not
    // used, since a negative step is tested before it.
    m_sync_countdown = static_cast<int32_t>(1u << (static_cast<uint32_t>(m_sync_step) & 31u));
}

// Offline, one contact of whatever kind is enough. Online, a contact counts when its object still
// exists and either has no network key or is not a remote copy; contacts without a live object are
// passed over.
bool BulletControl::HasLocalContact() const {
    BulletNetLink& net = GetBulletNet();
    if (!net.IsOnline()) return !m_contacts.Empty();
    for (const BulletContact& contact : m_contacts) {
        const xgs::game::SceneObjectHandle object = contact.m_object.Lock();
        if (!object) continue;
        if (net.GetObjectKey(object.Get()) == -1) return true;
        const auto* go = dynamic_cast<const GameObjectBase*>(object.Get());
        if (!go || !go->IsRemoteCopy()) return true;
    }
    return false;
}

// The point and normal go out in the frame of the body or volume shape that the bullet stuck to,
// as Stick stored them, so they stay valid while the target moves.
bool BulletControl::Online_Sticky_Serialize(tpk::SerialStream& stream) const {
    BulletNetLink& net = GetBulletNet();
    const xgs::game::SceneObjectHandle target = m_stuck_target.Lock();
    const int32_t key = net.GetObjectKey(target.Get());
    if (key == -1) return false;
    BulletBodyReference reference;
    if (!net.GetBodyReference(m_stuck_hit_body.Get(), &reference)) return false;
    return stream.WriteInt(key) && stream.WriteInt(reference.part) && WritePoint(stream, m_stuck_point) &&
           stream.WriteVector3Half(m_stuck_normal);
}

bool BulletControl::Online_Sticky_Deserialize(tpk::SerialStream& stream) {
    BulletNetLink& net = GetBulletNet();
    if (!net.HasGameSession()) return false;
    const OnlineHit hit = ReadOnlineHit(stream, false);
    pal::physics::WorldObject* body = net.FindBody(hit.key, hit.part);
    if (!body) {
        tpk::DebugPrint("BulletControl::Online_Sticky_Deserialize :: world_object == NULL\n");
        return false;
    }
    // Both checks come before ClearStick, so a refused payload leaves the present stick untouched.
    if (stream.IsFailed() || !FiniteVector(hit.point) || !FiniteVector(hit.normal)) {
        tpk::DebugPrint("BulletControl::Online_Sticky_Deserialize :: bad point or normal\n");
        return false;
    }
    ClearStick();
    m_stuck = 1;
    // The target must be set before BindStickFrame, which follows a hit volume's shape only while
    // the target is alive and otherwise binds to the body itself.
    if (xgs::game::SceneObject* object = net.FindObjectByKey(hit.key))
        m_stuck_target = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    BindStickFrame(body, &frame);
    // The received values are already relative to the bound frame, so the matrix from
    // BindStickFrame is not applied to them.
    m_stuck_point = hit.point;
    m_stuck_normal = hit.normal;
    return true;
}

// Only the newest contact is sent, so this has to run before another one is appended. A contact
// whose object is gone or has no key gives false with nothing written.
bool BulletControl::Online_Contact_Serialize(tpk::SerialStream& stream) const {
    if (m_contacts.Empty()) return false;
    BulletNetLink& net = GetBulletNet();
    const BulletContact& contact = m_contacts[m_contacts.Count() - 1];
    const xgs::game::SceneObjectHandle object = contact.m_object.Lock();
    if (!object) return false;
    const int32_t key = net.GetObjectKey(object.Get());
    if (key == -1) return false;
    BulletBodyReference reference;
    if (!net.GetBodyReference(contact.m_body.Get(), &reference)) return false;
    return stream.WriteInt(key) && stream.WriteInt(reference.part) && stream.WriteInt(contact.m_material) &&
           WritePoint(stream, contact.m_point) && stream.WriteVector3Half(contact.m_normal);
}

// Appends the contact without calling the state callback or queueing damage, unlike AddContact.
// Both the body and its scene object must be found, and the list is unchanged on failure.
bool BulletControl::Online_Contact_Deserialize(tpk::SerialStream& stream) {
    BulletNetLink& net = GetBulletNet();
    if (!net.HasGameSession()) return false;
    const OnlineHit hit = ReadOnlineHit(stream, true);
    pal::physics::WorldObject* body = net.FindBody(hit.key, hit.part);
    if (!body) {
        tpk::DebugPrint("BulletControl::Online_Contact_Deserialize :: world_object == NULL\n");
        return false;
    }
    xgs::game::SceneObject* object = net.FindObjectByKey(hit.key);
    if (!object) {
        tpk::DebugPrint("BulletControl::Online_Contact_Deserialize :: hit_scene_object == NULL\n");
        return false;
    }
    if (stream.IsFailed() || !FiniteVector(hit.point) || !FiniteVector(hit.normal)) {
        tpk::DebugPrint("BulletControl::Online_Contact_Deserialize :: bad point or normal\n");
        return false;
    }
    BulletContact contact;
    // The payload has no separate bullet position, so the hit point stands in for it.
    contact.m_bullet_position = hit.point;
    contact.m_point = hit.point;
    contact.m_normal = {hit.normal.x, hit.normal.y, hit.normal.z, 1.0f};
    contact.m_material = hit.material;
    contact.m_body.Set(body);
    contact.m_object = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    m_contacts.Append(std::move(contact));
    return true;
}
