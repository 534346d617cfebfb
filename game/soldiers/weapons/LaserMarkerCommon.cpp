/*
 * Casts a marking ray each step and turns the result into an attack target, network events and
 * beam geometry. Initialize has to come first, since it sets the width, colours, target and
 * collector that the rest reads. Update then either casts (local owner) or continues from what
 * ReceiveEvent stored (remote copy), and finishes with the sound and the pulse phase.
 * SyncRenderState copies the outcome into m_copy, from which UpdateBounds, BuildBeam and
 * BuildMarks work. An end point of (0, 0, 0) is the shared sign for a beam that reaches nowhere.
 */
#include "game/soldiers/weapons/LaserMarkerCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/bullets/BulletDraw.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kLaserTwoPi = 6.2831855f;
constexpr float kLaserHalfPi = 1.5707964f;
// The beam's broad phase sweeps a box this far around the segment.
constexpr float kLaserCastTolerance = 0.001f;
// The point travels as three little-endian floats in one block.
constexpr size_t kLaserPointBytes = 12;

// Without the EffectGenUtil instance this returns an empty texture file, so Initialize can hand
// the result to Setup without a test of its own.
xgl::gs::TextureFile LaserTexture(const char16_t* name) {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(name) : xgl::gs::TextureFile();
}

// The w of both inputs is ignored and set to 1, so the result is a point. t is not clamped: from x
// = 2 to x = 10, t = 0.25 gives 4 and t = 1.5 gives 14.
Vector LaserLerp(const Vector& a, const Vector& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
}

bool LaserFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shifting the bits out one byte at a time fixes the order on the wire whatever the host's own
// byte order. 1.0f has the bits 0x3F800000 and is written as 00 00 80 3F.
void LaserPutFloat(uint8_t* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float LaserTakeFloat(const uint8_t* in) {
    uint32_t bits = 0;
    // The cast to uint32_t comes before the shift because a plain uint8_t promotes to int, and a
    // top byte of 0x80 or more shifted by 24 would land in the sign bit.
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

LaserMarkerCommon::LaserMarkerCommon() = default;

LaserMarkerCommon::~LaserMarkerCommon() {
    m_beamTexture.Release();
    m_ringTexture.Release();
    if (m_playback) m_playback->Stop();
    m_playback = {};
    m_target.Reset();
    m_collector.reset();
}

void LaserMarkerCommon::Initialize(GameObjectBase* owner, WeaponBase* weapon, const Vector& colour, float width,
                                   float weight, float size, int32_t kind) {
    m_owner = owner;
    m_weapon = weapon;
    if (AttackTargetManager* manager = AttackTargetManager::GetInstance(); manager && owner) {
        // The target exists only when there is both a manager and an owner. The later uses in this
        // class test m_target first, so the beam can be cast and drawn without one.
        m_target = manager->AddTarget(owner, kind);
        if (weapon) {
            m_target->identified = true;
            // The complement turns slot numbers from 0 up into negative ids: slot 0 gives -1 and
            // slot 1 gives -2.
            m_target->id1 = ~static_cast<int32_t>(weapon->GetSlotIndex());
            m_target->id2 = -1;
        }
        m_target->active = false;
        m_target->weight = weight;
        m_target->size = size;
        m_target->flag = true;
    }
    m_colour = colour;
    // Same red, green and blue with alpha 0, so AdvanceRings fades a ring's opacity and leaves its
    // hue alone.
    m_fade = {colour.x, colour.y, colour.z, 0.0f};
    m_ringStartSize = 0.0f;
    m_width = width;

    m_beamTexture.Setup(LaserTexture(kBeamTexture), nullptr);
    m_ringTexture.Setup(LaserTexture(kRingTexture), nullptr);

    m_ringLifetime = kRingLifetime;
    m_ringSpacing = kRingSpacing;
    m_restartDelay = 0;
    for (int32_t i = 0; i < kRings; ++i) {
        Ring& ring = m_rings[static_cast<size_t>(i)];
        ring = Ring{};
        ring.lifetime = m_ringLifetime;
        // A negative counter is a waiting time. With a spacing of 20 the rings start at 0 and -20,
        // which puts the second one half of the 40-step lifetime behind the first.
        ring.counter = -(i * m_ringSpacing);
    }
    m_phase = 0.0f;
    m_pulseStep = kPulseStep;
    m_pulseStrength = kPulseStrength;
    m_start = m_end = owner ? owner->GetWorld().GetRow(3) : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    m_hit = false;

    m_collector = std::make_unique<hit_query::TargetCollector>();
    m_collector->filterWord = kFilterWord;
    m_collector->SetFilter(&LaserMarkerCommon::IgnoreOwnerBody, this);

    // UpdateBounds needs m_width, so this comes after the width is set. It also reads the render
    // copy, which SyncRenderState has not filled yet on a new object; the box is therefore
    // provisional and is replaced once the beam reaches somewhere.
    if (PlaceEffectOcclusion(*this, UpdateBounds(), kTranslucentBit)) ApplyProperty(pal::occlusion::kEnabled, false);
    // Has to agree with the disabled property above, because SyncRenderState touches the property
    // only when visibility differs from this value.
    m_visible = false;
}

// Returns true to keep a candidate and false to drop it. Bodies that carry no owner property are
// kept. The owner is cast to SceneObject before the comparison because a cast to a base class can
// change the address, and the two sides must be formed from the same type.
bool LaserMarkerCommon::IgnoreOwnerBody(pal::physics::WorldObject* candidate, void* user) {
    const auto* beam = static_cast<const LaserMarkerCommon*>(user);
    if (!beam->m_owner || !candidate->HasProperty(xgs::havok::kPropertyOwner)) return true;
    return candidate->GetProperty(xgs::havok::kPropertyOwner) !=
           xgs::havok::PointerProperty(static_cast<const xgs::game::SceneObject*>(beam->m_owner));
}

bool LaserMarkerCommon::OwnerIsRemote() const { return m_owner && m_owner->IsRemoteCopy(); }

void LaserMarkerCommon::Update(const Vector& start, const Vector& farEnd, bool on, bool suppressed) {
    if (m_target) {
        // The step's locked and being-locked tallies become the last step's.
        int32_t* counters = m_target->counters;
        counters[3] = counters[1];
        counters[4] = counters[2];
        counters[0] = counters[1] = counters[2] = 0;
    }
    // A remote copy casts nothing and ignores the on argument; m_on and m_hit come from
    // ReceiveEvent. During a hit m_end stays at the received point, otherwise it follows the local
    // aim to farEnd.
    if (OwnerIsRemote()) {
        m_start = start;
        if (m_hit)
            AdvanceRings();
        else
            m_end = farEnd;
    } else {
        // Compares with the previous step's m_on, so it must run before m_on is assigned below.
        // One event goes out per change: if m_on is still true here, the beam is being switched
        // off.
        if (IsOnlineMode() && on != m_on) Send(m_on ? kOffEvent : kOnEvent, false, nullptr, false);
        m_hit = false;
        m_on = on;
        // Resets to the "reaches nowhere" value. If the beam is off or suppressed it stays that
        // way, which empties the strip in BuildBeam and hides the object in SyncRenderState.
        m_end = {0.0f, 0.0f, 0.0f, 1.0f};
        if (m_target) m_target->active = false;
        if (on && !suppressed) {
            m_start = start;
            m_end = farEnd;
            Cast(start, farEnd);
        }
    }
    UpdateSound(suppressed);
    // At 0.04 per step a cycle takes about 25 steps. The phase feeds a sine of full turns, so 1
    // and 0 look the same and the restart leaves hardly a visible jump.
    m_phase += m_pulseStep;
    if (m_phase > 1.0f) m_phase = 0.0f;
}

// Works in two stages: a thin box swept along the segment gathers candidate bodies, then an exact
// ray is tested against just those. Update has already cleared m_hit and the target's active flag,
// so a miss has nothing to undo.
void LaserMarkerCommon::Cast(const Vector& start, const Vector& end) {
    bool struck = false;
    float fraction = 1.0f;
    const Vector half{kLaserCastTolerance, kLaserCastTolerance, kLaserCastTolerance, 0.0f};
    if (m_collector && hit_query::CastAabb(*m_collector, start, end, half)) {
        pal::physics::RayInput ray;
        ray.from = xgs::havok::ToPhysics(start);
        ray.to = xgs::havok::ToPhysics(end);
        ray.filterInfo = kFilterWord;
        pal::physics::ClosestRayHitCollector closest;
        hit_query::CastRayAgainstList(ray, m_collector->hits, closest);
        if (closest.HasHit()) {
            struck = true;
            fraction = closest.GetHit().fraction;
        }
    }
    if (!struck) {
        // A miss is sent as well, with the far end and a hit flag of 0; that flag is what clears
        // m_hit on the peers.
        Send(kPointEvent, true, &end, false);
        return;
    }
    // The fraction runs from start to end: 0.25 on a beam 100 units long marks a point 25 units
    // from the start.
    const Vector point = LaserLerp(start, end, fraction);
    if (m_target) {
        m_target->active = true;
        m_target->position = point;
    }
    Send(kPointEvent, true, &point, true);
    m_marked = point;
    m_hit = true;
    // Rings advance only on steps with a hit. When the beam loses its mark they stand still and go
    // on from the same counters at the next hit.
    AdvanceRings();
}

// Each running ring grows from m_ringStartSize to five beam widths while its colour moves to
// m_fade. With width 1 and counter 19 of 40, d is 0.5: the size is sin(45 degrees) * 5, about
// 3.54, and the alpha is half way to 0.
void LaserMarkerCommon::AdvanceRings() {
    const float a = m_ringStartSize, b = m_width * 5.0f;
    for (Ring& ring : m_rings) {
        const int32_t n = ring.counter;
        ring.counter = n + 1;
        if (n < 0) continue;
        const float d = static_cast<float>(n + 1) / static_cast<float>(ring.lifetime);
        // A quarter turn of sine makes the ring spread fast at first and slow down near full size.
        ring.size = std::sin(d * kLaserHalfPi) * (b - a) + a;
        ring.colour = {m_colour.x + (m_fade.x - m_colour.x) * d, m_colour.y + (m_fade.y - m_colour.y) * d,
                       m_colour.z + (m_fade.z - m_colour.z) * d, m_colour.w + (m_fade.w - m_colour.w) * d};
        // With a restart delay of 0 the ring begins again on the next step. A delay of 10 would
        // set the counter to -10 and hold the ring for ten steps.
        if (ring.counter > ring.lifetime) ring.counter = -m_restartDelay;
    }
}

void LaserMarkerCommon::UpdateSound(bool suppressed) {
    if (!beamSound.HasCue()) return;
    // The handle is dropped together with the fade, so switching the beam on again starts a new
    // playback and does not pick up the one fading out.
    if (!m_on || suppressed) {
        if (m_playback) m_playback->FadeOut(kSoundFadeSeconds);
        m_playback = {};
        return;
    }
    // Also restarts a cue that has run to its end while the beam is still on. The position is
    // refreshed below on each step, so the sound follows the moving start point.
    if (!m_playback || !m_playback->IsPlaying()) {
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        m_playback = player ? player->Play3D(beamSound, m_start) : xgl::anm::SoundPlaybackHandle();
    }
    if (m_playback) m_playback->SetPosition({m_start.x, m_start.y, m_start.z, 1.0f});
}

void LaserMarkerCommon::Send(int32_t kind, bool queued, const Vector* point, bool hit) {
    // Remote copies never send, so a received event is not echoed back. Offline, or without an
    // owner or weapon, the call does nothing.
    if (!IsOnlineMode() || !m_owner || !m_weapon || OwnerIsRemote()) return;
    tpk::SerialStream stream;
    m_weapon->BeginEvent(stream, kind);
    // Only the point event has a body: the hit flag, then one 12-byte block. ReceiveEvent reads
    // them in this order, so both ends must change together.
    if (point) {
        stream.WriteInt8(hit ? 1 : 0);
        uint8_t bytes[kLaserPointBytes];
        LaserPutFloat(bytes, point->x);
        LaserPutFloat(bytes + 4, point->y);
        LaserPutFloat(bytes + 8, point->z);
        stream.WriteBytes(bytes, sizeof(bytes));
    }
    m_owner->SendEvent(stream, queued);
}

void LaserMarkerCommon::ReceiveEvent(int32_t kind, tpk::SerialStream& stream) {
    switch (kind) {
        case kOnEvent:
            if (m_target) m_target->active = true;
            m_on = true;
            return;
        case kOffEvent:
            if (m_target) m_target->active = false;
            m_hit = false;
            m_on = false;
            return;
        case kPointEvent: break;
        default:
            tpk::DebugPrint("LaserMarkerCommon::ReceiveEvent( unknown kind %d )\n", kind);
            return;
    }
    // Everything is read and checked before any member is written, so a rejected event leaves the
    // beam as it was.
    const int64_t hit = stream.ReadInt();
    tpk::SerialStream block;
    if (stream.IsFailed() || !stream.ReadBytes(block) || block.Size() > kLaserPointBytes) {
        tpk::DebugPrint("LaserMarkerCommon::ReceiveEvent( broken point )\n");
        return;
    }
    // Missing coordinates keep the defaults of (0, 0, 0, 1).
    uint8_t bytes[kLaserPointBytes] = {};
    if (block.Size() > 0) std::memcpy(bytes, block.Data(), static_cast<size_t>(block.Size()));
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    // A coordinate counts only when all four of its bytes arrived: a 6-byte block gives x and
    // leaves y and z at 0.
    for (size_t i = 0; i < 3; ++i)
        if (block.Size() >= (i + 1) * 4) xyz[i] = LaserTakeFloat(bytes + i * 4);
    const Vector point{xyz[0], xyz[1], xyz[2], 1.0f};
    if (!LaserFinite(point)) {
        tpk::DebugPrint("LaserMarkerCommon::ReceiveEvent( point not finite : dropped )\n");
        return;
    }
    // The on state is part of the test so that a point arriving after the off event cannot make
    // the target active again.
    m_hit = hit != 0 && m_on;
    if (m_target) {
        m_target->active = m_hit;
        m_target->position = point;
    }
    m_marked = point;
    m_end = point;
}

void LaserMarkerCommon::SyncRenderState() {
    m_copy.start = m_start;
    m_copy.end = m_end;
    m_copy.marked = m_marked;
    m_copy.hit = m_hit;
    m_copy.on = m_on;
    m_copy.ringMode = ringMode;
    m_copy.progress = progress;
    m_copy.phase = m_phase;
    // BuildMarks draws these previous values and not the live ones, which AdvanceRings goes on
    // changing in later steps.
    for (Ring& ring : m_rings) {
        ring.previousSize = ring.size;
        ring.previousColour = ring.colour;
    }
    // Measures m_end from the world origin, not the length of the beam; it is the test for the (0,
    // 0, 0) value set in Update.
    const bool reaches = tpk::mt::Vec3LengthSq(m_end) > 0.0f;
    if (!Library()) {
        m_visible = reaches;
        return;
    }
    // The box is placed before the object is shown, so it does not appear with the bounds of an
    // earlier beam. UpdateBounds reads m_copy, which is why the copy is filled first.
    if (reaches) SetMatrix(UpdateBounds());
    if (reaches != m_visible) {
        m_visible = reaches;
        SetProperty(reaches);
    }
}

Matrix LaserMarkerCommon::UpdateBounds() const {
    // The box holds what is drawn: up to the marked point on a hit, else the
    // whole beam.
    const Vector tip = m_copy.hit ? m_copy.marked : m_copy.end;
    const Vector& start = m_copy.start;
    Vector direction = tpk::mt::Vec3Sub(tip, start);
    const float length = tpk::mt::Vec3Length(direction);
    Matrix box;
    Matrix::FromDirection(box, direction);
    // Half of the five widths a ring grows to, added at both ends as well. Width 2 and length 100
    // give half extents of 5 across and 55 along, the latter on row 2, the beam's direction.
    const float across = m_width * 2.5f;
    const float along = length * 0.5f + across;
    for (int r = 0; r < 3; ++r) {
        const float scale = r == 2 ? along : across;
        const Vector axis = box.GetRow(r);
        box.SetRow(r, {axis.x * scale, axis.y * scale, axis.z * scale, 0.0f});
    }
    box.SetRow(3, LaserLerp(start, tip, 0.5f));
    return box;
}

void LaserMarkerCommon::BuildBeam(std::vector<xgl::ren::LinePoint>& out) const {
    out.clear();
    // A beam that reaches nowhere (off, or suppressed) is not drawn.
    if (!m_copy.on || tpk::mt::Vec3LengthSq(m_copy.end) <= 0.0f) return;
    const Vector& start = m_copy.start;
    // Distance to the mark. Points are laid out over the whole beam to m_copy.end, and the first
    // one beyond this distance is moved back onto the mark and ends the strip.
    const float reach = m_copy.hit ? tpk::mt::Vec3Length(tpk::mt::Vec3Sub(m_copy.marked, start)) : 0.0f;
    for (int32_t i = 0; i < kBeamPoints; ++i) {
        // Divides by the number of points, so t stops at 119/120. On a beam of 120 units with a
        // hit at 30.5, points 0 to 30 stay one unit apart, point 31 becomes the mark, and the
        // strip has 32 points.
        const float t = static_cast<float>(i) / static_cast<float>(kBeamPoints);
        Vector p = LaserLerp(start, m_copy.end, t);
        bool last = false;
        if (m_copy.hit && tpk::mt::Vec3Length(tpk::mt::Vec3Sub(p, start)) > reach) {
            p = m_copy.marked;
            last = true;
        }
        // The negative half of the sine is cut to 0, leaving plain beam between pulses. Sixteen
        // pulses over 120 points repeat every 7.5 points, and a rising phase moves them away from
        // the start.
        const float m = std::max(0.0f, std::sin(kLaserTwoPi * m_copy.phase -
                                                t * static_cast<float>(kBeamPulses) * kLaserTwoPi));
        xgl::ren::LinePoint v{};
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        // At the crest, m = 1, the colour is doubled and the alpha is raised by m_pulseStrength.
        v.color[0] = m_colour.x * (1.0f + m);
        v.color[1] = m_colour.y * (1.0f + m);
        v.color[2] = m_colour.z * (1.0f + m);
        v.color[3] = m_colour.w + m_pulseStrength * m;
        v.v = 0.5f;
        v.halfWidth = kBeamHalfWidth;
        out.push_back(v);
        if (last) break;
    }
}

void LaserMarkerCommon::BuildMarks(std::vector<Mark>& out) const {
    out.clear();
    if (!m_copy.hit) return;
    // Mode 0 shows the spreading rings, mode 1 a single ring that closes in as progress rises
    // (0.25 gives size 7.5, 1 gives 0), and other modes leave just the dot. The dot is added last
    // and so is drawn over the rings.
    if (m_copy.ringMode == 0) {
        for (const Ring& ring : m_rings) out.push_back({m_copy.marked, ring.previousColour, ring.previousSize, true});
    } else if (m_copy.ringMode == 1) {
        out.push_back({m_copy.marked, m_colour, (1.0f - m_copy.progress) * kShrinkingRingSize, true});
    }
    out.push_back({m_copy.marked, m_colour, m_width, false});
}

void LaserMarkerCommon::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    std::vector<xgl::ren::LinePoint> strip;
    BuildBeam(strip);
    // A line strip needs two points; BuildBeam returns none while the beam is off.
    if (strip.size() >= 2) {
        // No depth writes, alpha blending, back faces culled.
        xgl::ren::DrawUtility::SetStates(0, 1, 2);
        m_beamTexture.Bind(context);
        xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, strip.data(),
                                            static_cast<uint32_t>(strip.size()), false);
    }
    std::vector<Mark> marks;
    BuildMarks(marks);
    for (const Mark& mark : marks) {
        xgl::ren::DrawUtility::SetStates(0, 1, 2);
        (mark.ringTexture ? m_ringTexture : m_beamTexture).Bind(context);
        DrawBulletHead(context, mark.position, mark.colour, mark.size);
    }
}
