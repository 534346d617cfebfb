// BulletBase: construction from the creation record and the bullet events
// of the network side (motion after bounces, stick states, contacts).
#include "game/bullets/BulletBase.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameObjectBase.h"

namespace {

// The reserve of a fresh payload.
constexpr uint64_t kPayloadReserve = 96;
// Three floats of four bytes, the size WriteBlock3 sends.
constexpr size_t kBlockBytes = 12;

bool Finite3(const float (&v)[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A block of at most 12 bytes over x, y, z of `out` (the bytes it lacks keep
// their values). False, nothing changed, for a longer or unreadable block
// and for a value that is no finite number.
bool ReadMotionBlock(tpk::SerialStream& stream, tpk::mt::Vector& out, const char* what) {
    tpk::SerialStream block;
    // The size is checked before the copy below, which would otherwise run past the three floats.
    if (!stream.ReadBytes(block) || block.Size() > kBlockBytes) return false;
    // Starts from the present values, so a block of 8 bytes replaces x and y and keeps z. The
    // result reaches `out` only after the finite check, so a refused block changes nothing.
    float v[3] = {out.x, out.y, out.z};
    if (block.Size() > 0) std::memcpy(v, block.Data(), static_cast<size_t>(block.Size()));
    if (!Finite3(v)) {
        tpk::DebugPrint("BulletBase::Network_OnReceive( non-finite %s refused )\n", what);
        return false;
    }
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    return true;
}

bool WriteBlock3(tpk::SerialStream& stream, const tpk::mt::Vector& v) {
    const float values[3] = {v.x, v.y, v.z};
    return stream.WriteBytes(values, sizeof(values));
}

}  // namespace

BulletBase::BulletBase(InitParam& param, bool setUp) : SceneObject(param) {
    // Until a network id is assigned, -1 keeps OnBulletControlState and SendsEvents from sending
    // anything.
    m_network_id = -1;
    m_random = tpk::mt::kRandomDefaultSeed;
    m_net_received = 0;
    m_net_events = 0;
    if (setUp) {
        m_control.SetUp(GetWorld(), param, this);
        // Registered after SetUp, so states raised during SetUp do not reach this callback.
        m_control.SetStateCallback(&BulletBase::BulletControl_StateCallback, this);
    }
    m_random = param.m_random_seed;
    m_kind_flag = 0;
    m_net_received = 0;
    // Bits choose which controller states are sent: 1 stick, 2 bounce, 4 contact. Derived classes
    // add theirs after this constructor, as BombBullet01 does with 2.
    m_net_events = 1;
}

BulletBase::~BulletBase() = default;

// Drops the references and clears the borrowed pointers, but does not free the record. Plain
// values such as speed and colour stay as they are.
void DestroyBulletInitParam(BulletBase::InitParam& param) {
    param.m_model_gpu_ref.Reset();
    param.m_model_ref.Reset();
    param.m_model = nullptr;
    param.m_model_gpu = nullptr;
    param.m_owner.Reset();
    param.m_target.Reset();
    param.m_attack_target.Reset();
    param.m_custom_parameter = nullptr;
    param.m_animation_model = nullptr;
    param.m_follow_matrix = nullptr;
    param.m_hit_se = audio::SePreset{};
}

void BulletBase::BulletControl_StateCallback(BulletControl* controller, int32_t code, const void* data, void* user) {
    // The cast relies on `this` having been given as user pointer when the callback was set.
    static_cast<BulletBase*>(user)->OnBulletControlState(controller, code, data);
}

// Gives null both when the object is gone and when it is no game object. The lock ends on return,
// so the pointer does not keep the object alive.
GameObjectBase* BulletBase::ToGameObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& handle) {
    const xgs::game::SceneObjectHandle locked = handle.Lock();
    return locked ? dynamic_cast<GameObjectBase*>(locked.Get()) : nullptr;
}

bool BulletBase::SerializeMotion(tpk::SerialStream& stream) const {
    const int32_t mode = m_control.m_contact_mode;
    // Motion is written only in the two bounce modes; once ReflectCallback has switched a bomb to
    // sticking, this returns false and no motion goes out.
    if (mode != BulletControl::kContactBounce && mode != BulletControl::kContactBounceAll) return false;
    // Velocity before position, the order in which Network_OnReceive reads them.
    return WriteBlock3(stream, m_control.m_velocity) && WriteBlock3(stream, m_control.m_position);
}

void BulletBase::OnBulletControlState(BulletControl* controller, int32_t code, const void* data) {
    BulletNetLink& net = GetBulletNet();
    if (!net.IsOnline() || m_network_id == -1) return;
    const xgs::game::SceneObjectHandle owner = GetOwner().Lock();
    const auto* shooter = owner ? dynamic_cast<const GameObjectBase*>(owner.Get()) : nullptr;
    if (!shooter) return;

    if (shooter->IsRemoteCopy()) {
        // A bullet of another machine's shooter sticks only where that machine says.
        if (code == BulletControl::kStateSticky && (m_net_events & 0x1) && !(m_net_received & 0x1))
            controller->ClearStick();
        return;
    }

    tpk::SerialStream payload;
    payload.Reserve(kPayloadReserve);
    bool ok = false;
    if (code == BulletControl::kStateSticky && (m_net_events & 0x1)) {
        // The event code goes first, because the receiver picks its branch from it.
        ok = payload.WriteInt(kBulletNetSticky) && controller->m_stuck && controller->Online_Sticky_Serialize(payload);
    } else if (code == BulletControl::kStateContact && (m_net_events & 0x4)) {
        ok = payload.WriteInt(kBulletNetContact) && controller->Online_Contact_Serialize(payload);
    } else if (code == BulletControl::kStateBounce && (m_net_events & 0x2) && data &&
               *static_cast<const float*>(data) < kMotionTurnCosine) {
        ok = payload.WriteInt(kBulletNetMotion) && SerializeMotion(payload);
    }
    // A step that failed midway leaves a partial payload, which is dropped here.
    if (!ok || payload.Size() == 0) return;
    std::lock_guard<std::recursive_mutex> hold(net.Lock());
    net.PostBulletEvent(*this, payload);
}

bool BulletBase::SendsEvents() const {
    if (!GetBulletNet().IsOnline() || m_network_id == -1) return false;
    const xgs::game::SceneObjectHandle owner = GetOwner().Lock();
    const auto* shooter = owner ? dynamic_cast<const GameObjectBase*>(owner.Get()) : nullptr;
    return shooter && !shooter->IsRemoteCopy();
}

bool BulletBase::PostOwnEvent(const tpk::SerialStream& payload) {
    // True means the payload was handed to the link, not that it arrived. An offline bullet or a
    // remote shooter's copy gives false.
    if (payload.Size() == 0 || !SendsEvents()) return false;
    BulletNetLink& net = GetBulletNet();
    std::lock_guard<std::recursive_mutex> hold(net.Lock());
    net.PostBulletEvent(*this, payload);
    return true;
}

void BulletBase::Network_OnReceive(tpk::SerialStream& stream) {
    switch (stream.ReadInt()) {
        case kBulletNetMotion:
        case 3:
            // A block beyond its size or with a non-finite value leaves that
            // vector as it was.
            ReadMotionBlock(stream, m_control.m_velocity, "velocity");
            ReadMotionBlock(stream, m_control.m_position, "position");
            break;
        case kBulletNetSticky:
            // Set before the data is applied, so a stick state raised while it is applied is not
            // cleared by OnBulletControlState.
            m_net_received |= 0x1;
            m_control.Online_Sticky_Deserialize(stream);
            break;
        case kBulletNetContact:
            m_net_received |= 0x4;
            m_control.Online_Contact_Deserialize(stream);
            break;
        default:
            break;
    }
}
