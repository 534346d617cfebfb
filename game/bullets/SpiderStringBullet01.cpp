// SpiderStringBullet01: captures, the reel, the stall release, the hand-over
// to the shooter, the end rules, the reeling sound and the string's events.
#include "game/bullets/SpiderStringBullet01.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "animation_physics/physics/PhysicsWorld.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Vector;

namespace {

// Makes prisoners of the objects the thread fastens to and reels them in toward its origin. A
// touch goes from OnStringAttached to RegisterCapture, which adds an entry to m_captures. Update
// then shortens each entry's distance, pulls the prisoner and drops entries that are lost or
// stalled, while TakeArrivedCapture hands over one that is close enough. Online, events carry
// captures, releases and the end of the string to other machines. Entries name a point of the base
// class and not an object, so the base update has to run first.
constexpr int32_t kCaptureState = 2;
constexpr float kReelStepSeconds = 1.0f / 60.0f;

// Null when the object is gone and also when it is no GameObjectBase. The lock ends with the
// return, so the pointer is for immediate use and not for storing.
GameObjectBase* LiveGameObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& handle) {
    const xgs::game::SceneObjectHandle object = handle.Lock();
    return object ? dynamic_cast<GameObjectBase*>(object.Get()) : nullptr;
}

float DistanceBetween(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool FiniteLocalPoint(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

SpiderStringBullet01::SpiderStringBullet01(InitParam& param) : SpiderStringBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_phase = tpk::mt::RandomFloat(m_random);
    m_ending = m_player_caught = m_delete_received = false;
}

SpiderStringBullet01::~SpiderStringBullet01() {
    if (m_reel_sound) m_reel_sound->Stop();
    m_reel_sound = {};
    m_captures.clear();
}

// The prisoner is whatever object the capture's point holds now.
GameObjectBase* SpiderStringBullet01::Prisoner(const Capture& capture) const {
    return LiveGameObject(GetPoint(capture.m_point).m_object);
}

void SpiderStringBullet01::OnStringAttached(int32_t point) {
    // After the delete event touches add no prisoners, so the list can run empty and let the
    // string end.
    if (GetBulletNet().IsOnline() && m_delete_received) return;
    GameObjectBase* object = LiveGameObject(GetPoint(point).m_object);
    GameObjectBase* spider = LiveGameObject(GetOwner());
    if (!object || !spider) return;
    // Only the machine that controls the spider captures by touch.
    if (!object->AcceptRemoteDamage(spider->IsRemoteCopy(), false)) return;
    // Sent only for a capture that was registered. ReceiveCapture calls RegisterCapture directly,
    // so a received capture is not sent back.
    if (RegisterCapture(point)) Online_Capture(point);
}

bool SpiderStringBullet01::RegisterCapture(int32_t point) {
    GameObjectBase* object = LiveGameObject(GetPoint(point).m_object);
    const xgs::game::SceneObjectHandle spider = GetOwner().Lock();
    Vector origin;
    if (!object || !spider || !GetOrigin(&origin)) return false;
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    Capture capture;
    capture.m_capture_link = std::make_unique<PhantomProbe>();
    PhantomProbe& link = *capture.m_capture_link;
    link.Create(PhantomProbe::kModeNoCaptureDamage, spider.Get(), holder ? holder->GetWorld() : nullptr, 0, 1.0f);
    link.captureDamage = 0.0f;
    link.holdDamage = m_control.m_param.m_damage * kBiteFactor;
    pal::physics::WorldObject* body = GetPoint(point).m_hit_body.Get();
    pal::physics::RigidBody* rigid = body && body->GetKind() == pal::physics::ObjectKind::RigidBody
                                         ? static_cast<pal::physics::RigidBody*>(body)
                                         : nullptr;
    if (!link.RequestCapture(object, rigid, 0)) return false;
    // Starting from the present distance avoids a jerk on the first pull, and FLT_MAX in m_best
    // makes the first measured distance count as progress.
    capture.m_distance = DistanceBetween(object->GetPosition(), origin);
    capture.m_point = point;
    capture.m_best = FLT_MAX;
    capture.m_stall = 0;
    capture.m_remote_released = false;
    m_captures.push_back(std::move(capture));
    return true;
}

// Ends the hold but leaves the entry in m_captures; the caller has to erase it.
void SpiderStringBullet01::LetGo(Capture& capture, int32_t flag) {
    PhantomProbe& link = *capture.m_capture_link;
    GameObjectBase* prisoner = Prisoner(capture);
    // A prisoner no longer in our hold is not ours to release.
    if (prisoner && prisoner->captureState == kCaptureState) link.Release(flag);
    link.target.Reset();
}

// With keepRemoteReleased, entries marked by a release event with flag 1 stay, since
// TakeArrivedCapture may still hand them over.
void SpiderStringBullet01::DropAll(int32_t flag, bool keepRemoteReleased) {
    for (auto it = m_captures.begin(); it != m_captures.end();) {
        if (keepRemoteReleased && it->m_remote_released) {
            ++it;
            continue;
        }
        LetGo(*it, flag);
        it = m_captures.erase(it);
    }
}

GameObjectBase* SpiderStringBullet01::TakeArrivedCapture() {
    Vector origin;
    if (!GetOrigin(&origin)) return nullptr;
    for (auto it = m_captures.begin(); it != m_captures.end(); ++it) {
        GameObjectBase* prisoner = Prisoner(*it);
        if (!prisoner) continue;
        const Vector p = prisoner->GetPosition();
        const float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
        // The negated comparison makes a NaN distance count as not arrived.
        if (!(dx * dx + dy * dy + dz * dz < kArrivedSquared)) continue;
        // A prisoner controlled elsewhere is handed over only after its release event with flag 1
        // has come in.
        if (prisoner->IsRemoteCopy() && !it->m_remote_released) continue;
        Online_Release(prisoner, 1);
        it->m_capture_link->Release(1);
        // The erase invalidates the iterator, so the method returns at once and hands over at most
        // one prisoner per call.
        m_captures.erase(it);
        return prisoner;
    }
    return nullptr;
}

void SpiderStringBullet01::Update(const xgs::game::UpdateContext& context) {
    SpiderStringBase::Update(context);
    GameObjectBase* spider = LiveGameObject(GetOwner());
    if (!spider) {
        // The thread hangs on nothing: its prisoners go free and, holding
        // none, it ends.
        DropAll(0, false);
        m_ending = true;
    }
    m_phase += kPhaseStep;
    m_player_caught = false;

    Vector origin{0.0f, 0.0f, 0.0f, 1.0f};
    const bool pinned = GetOrigin(&origin);
    const GameObjectBase* player = nullptr;
    for (auto it = m_captures.begin(); it != m_captures.end();) {
        GameObjectBase* prisoner = Prisoner(*it);
        // A capture is lost when its object is gone, when the prisoner's captureState has changed,
        // or when the thread has no origin to pull toward.
        if (!prisoner || prisoner->captureState != kCaptureState || !pinned) {
            LetGo(*it, 0);
            it = m_captures.erase(it);
            continue;
        }
        Capture& capture = *it;
        // The distance acts as a rope that shortens each step and pulls but does not push. If it
        // were 5.0 and kReelStep 0.1, a prisoner 6.0 away would be drawn to 4.9, while for one 3.0
        // away the distance itself drops to 3.0, so he cannot regain the slack.
        capture.m_distance = std::max(capture.m_distance - kReelStep, 0.0f);
        const Vector at = prisoner->GetPosition();
        Vector u{at.x - origin.x, at.y - origin.y, at.z - origin.z, 0.0f};
        const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        if (length > capture.m_distance) {
            const float scale = length > 0.0f ? capture.m_distance / length : 0.0f;
            u = {u.x * scale, u.y * scale, u.z * scale, 0.0f};
        }
        capture.m_distance = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        tpk::mt::Matrix hold = tpk::mt::kIdentityMatrix;
        const Vector to{origin.x + u.x, origin.y + u.y, origin.z + u.z, 1.0f};
        hold.SetRow(3, to);
        const float dt = kReelStepSeconds;
        capture.m_capture_link->Update(to, hold, &origin, &dt);
        // The pull may have ended the capture (the prisoner left the hold).
        prisoner = Prisoner(capture);
        // The hold is already over here, so the entry is erased without LetGo.
        if (!prisoner || capture.m_capture_link->target.Expired()) {
            it = m_captures.erase(it);
            continue;
        }
        if (prisoner->IsPlayer()) player = prisoner;

        // Measured to the chain's first point, which can differ from origin when that point is
        // itself fastened. A gain must exceed kProgressMargin, so trembling on the spot does not
        // reset the stall.
        const float h = DistanceBetween(prisoner->GetPosition(), GetPoint(0).m_position);
        if (h < capture.m_best - kProgressMargin) {
            capture.m_best = h;
            capture.m_stall = 0;
        } else if (++capture.m_stall > kStallLimit && !prisoner->IsRemoteCopy()) {
            // Reached on step kStallLimit + 1 without progress. The count rises for remote copies
            // too, but their release is left to the machine that controls them.
            Online_Release(prisoner, 0);
            capture.m_capture_link->Release(1);
            it = m_captures.erase(it);
            continue;
        }
        if (prisoner->playerInput) m_player_caught = true;
        ++it;
    }
    ReelSound(player);

    if (spider) {
        // A remote copy waits for the delete event, while the controlling machine decides by age
        // and announces the end. On both, a held prisoner keeps the string alive past its time.
        if (spider->IsRemoteCopy()) {
            if (m_delete_received && m_captures.empty()) m_ending = true;
        } else if (m_control.m_age >= m_control.m_param.m_alive_time && m_captures.empty() && !m_ending) {
            m_ending = true;
            Online_Delete();
        }
    }
    // Prisoners are freed and the sound is stopped before Remove, so neither has to wait for the
    // destructor.
    if (m_ending) {
        DropAll(0, false);
        ReelSound(nullptr);
        Remove();
    }
}

void SpiderStringBullet01::ReelSound(const GameObjectBase* player) {
    if (!player) {
        if (m_reel_sound) m_reel_sound->Stop();
        m_reel_sound = {};
        return;
    }
    const Vector at = player->GetPosition();
    // A sound that has finished falls through to the start below, so it repeats as long as a
    // player is held.
    if (m_reel_sound && m_reel_sound->IsPlaying()) {
        m_reel_sound->SetPosition(at);
        return;
    }
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset preset;
    if (sounds && sounds->GetSePreset(kReelSound, &preset) && preset.HasCue()) m_reel_sound = sounds->Play3D(preset, at);
}

void SpiderStringBullet01::SafeUpdate() {
    // Replaces the base version instead of calling it, since that would build the ribbon with
    // phase 0 and no blink.
    BuildRibbon(m_phase, m_player_caught);
    tpk::mt::Matrix box;
    GetBoxMatrix(&box);
    if (Library()) SetMatrix(box);
}

// ---- events ----

void SpiderStringBullet01::Online_Capture(int32_t point) {
    if (!SendsEvents()) return;
    BulletNetLink& net = GetBulletNet();
    const Point& p = GetPoint(point);
    const xgs::game::SceneObjectHandle prisoner = p.m_object.Lock();
    const int32_t key = net.GetObjectKey(prisoner.Get());
    BulletBodyReference reference;
    // Without a key for the prisoner and a reference for the struck body nothing is sent, and the
    // capture stays local.
    if (key == -1 || !net.GetBodyReference(p.m_hit_body.Get(), &reference)) return;
    tpk::SerialStream payload;
    // The field order is a contract with ReceiveCapture: event, key, reference kind, the words of
    // that kind, part, point, local point. Change both together.
    payload.WriteInt(kEventCapture);
    payload.WriteInt(key);
    if (reference.kind == kReferenceObjectKey) {
        payload.WriteInt(kReferenceObjectKey);
        payload.WriteInt(key);
    } else if (reference.kind == kReferenceUniqueKey) {
        // This link names bodies by object key only: the words stay empty.
        payload.WriteInt(kReferenceUniqueKey);
        for (int i = 0; i < 4; ++i) payload.WriteInt(0);
    } else {
        payload.WriteInt(kReferenceOther);
    }
    payload.WriteInt(reference.part);
    payload.WriteInt(point);
    // A point relative to the body still fits when the prisoner stands elsewhere on the receiving
    // machine.
    payload.WriteVector3Half(p.m_local_point);
    PostOwnEvent(payload);
}

void SpiderStringBullet01::Online_Release(GameObjectBase* prisoner, int32_t flag) {
    // The machine that controls the prisoner announces the release; for a remote copy this does
    // nothing, so callers need not check.
    if (!prisoner || prisoner->IsRemoteCopy() || !SendsEvents()) return;
    const int32_t key = GetBulletNet().GetObjectKey(prisoner);
    if (key == -1) return;
    tpk::SerialStream payload;
    payload.WriteInt(kEventRelease);
    payload.WriteInt(key);
    payload.WriteInt(flag);
    PostOwnEvent(payload);
}

void SpiderStringBullet01::Online_Delete() {
    tpk::SerialStream payload;
    if (payload.WriteInt(kEventDelete)) PostOwnEvent(payload);
}

void SpiderStringBullet01::Network_OnReceive(tpk::SerialStream& stream) {
    // Kept so that an unknown event can be rewound and read again from its number by the base
    // class.
    const uint64_t start = stream.Cursor();
    switch (stream.ReadInt()) {
        case kEventCapture:
            ReceiveCapture(stream);
            return;
        case kEventRelease:
            ReceiveRelease(stream);
            return;
        case kEventDelete:
            m_delete_received = true;
            DropAll(1, true);
            return;
        default:
            stream.Seek(start);
            BulletBase::Network_OnReceive(stream);
            return;
    }
}

void SpiderStringBullet01::ReceiveCapture(tpk::SerialStream& stream) {
    BulletNetLink& net = GetBulletNet();
    if (!net.IsOnline()) return;
    const int64_t key = stream.ReadInt();
    const int64_t kind = stream.ReadInt();
    int64_t bodyKey = -1;
    // These words must be read even when unused, or part and point would come from the wrong place
    // in the stream.
    if (kind == kReferenceObjectKey) {
        bodyKey = stream.ReadInt();
    } else if (kind == kReferenceUniqueKey) {
        for (int i = 0; i < 4; ++i) stream.ReadInt();
    }
    const int64_t part = stream.ReadInt();
    const int64_t point = stream.ReadInt();
    Vector local{0.0f, 0.0f, 0.0f, 1.0f};
    const bool read = stream.ReadVector3(local);
    tpk::DebugPrint("SpiderStringBullet01  netCapture :: %x,%x\n", static_cast<uint32_t>(key),
                    static_cast<uint32_t>(point));
    // The integers are read as 64 bits and narrowed below, so values outside 32 bits are refused
    // first. bodyKey stays -1 when the kind carries none, which passes.
    if (stream.IsFailed() || !read || key < INT32_MIN || key > INT32_MAX || bodyKey < INT32_MIN ||
        bodyKey > INT32_MAX || part < INT32_MIN || part > INT32_MAX) {
        tpk::DebugPrint("SpiderStringBullet01::Network_OnReceive( broken capture )\n");
        return;
    }
    if (point < 0 || point >= kPointCount) {
        tpk::DebugPrint("SpiderStringBullet01::Network_OnReceive( point %lld out of range )\n",
                        static_cast<long long>(point));
        return;
    }
    // A NaN would pass through FollowAnchor into the point's position and from there into the
    // chain.
    if (!FiniteLocalPoint(local)) {
        tpk::DebugPrint("SpiderStringBullet01::Network_OnReceive( non-finite point refused )\n");
        return;
    }
    auto* prisoner = dynamic_cast<GameObjectBase*>(net.FindObjectByKey(static_cast<int32_t>(key)));
    // Only a reference by object key is resolved here; other kinds give no body and the capture is
    // ignored.
    pal::physics::WorldObject* body =
        kind == kReferenceObjectKey ? net.FindBody(static_cast<int32_t>(bodyKey), static_cast<int32_t>(part)) : nullptr;
    if (!prisoner || !body) return;
    const int32_t index = static_cast<int32_t>(point);
    AttachPoint(index, prisoner->GetPosition(), body, prisoner);
    Point& fastened = GetPoint(index);
    // AttachPoint returns silently while the point holds another live object, whose local point
    // must not be overwritten.
    if (LiveGameObject(fastened.m_object) != prisoner) return;
    fastened.m_local_point = {local.x, local.y, local.z, 1.0f};
    RegisterCapture(index);
}

void SpiderStringBullet01::ReceiveRelease(tpk::SerialStream& stream) {
    const int64_t key = stream.ReadInt();
    const int64_t flag = stream.ReadInt();
    tpk::DebugPrint("netRelease %x\n", static_cast<uint32_t>(key));
    if (stream.IsFailed() || (flag != 0 && flag != 1)) {
        tpk::DebugPrint("SpiderStringBullet01::Network_OnReceive( broken release )\n");
        return;
    }
    BulletNetLink& net = GetBulletNet();
    for (auto it = m_captures.begin(); it != m_captures.end();) {
        GameObjectBase* prisoner = Prisoner(*it);
        if (!prisoner || net.GetObjectKey(prisoner) != key) {
            ++it;
            continue;
        }
        // Flag 1 keeps the entry in the reel and permits the hand-over in TakeArrivedCapture; flag
        // 0 ends the capture at once.
        if (flag == 1) {
            it->m_remote_released = true;
            ++it;
        } else {
            LetGo(*it, 1);
            it = m_captures.erase(it);
        }
    }
}
