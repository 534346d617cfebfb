/*
 * Puts the camera's aids over the picture: lock-on markers, the predicted shot arc, seat markers,
 * join marks and target counters. State is first gathered from weapons and objects into plain
 * values, and drawing then works from those. The lock-on display and the counters project world
 * points to pixels with ProjectToScreen, collect shapes in a ScreenDrawList and submit it under
 * the camera of SetScreenOverlayCamera; the arc, seats and join marks are drawn in world space.
 * LockonDisplay shows what Step built only after Snapshot, and VehicleDraw needs Reset, which sets
 * the seat mask, before Collect.
 */
#include "game/objects/cameras/CameraOverlays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation_physics/physics/PhysicsWorld.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterParts.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/render/Context.h"
#include "platform/gpu/GpuTypes.h"

namespace mt = tpk::mt;
using mt::Matrix;
using mt::Vector;

namespace {

// Length of one step in seconds, 1/60. ArcState::Collect multiplies by it twice to turn an
// acceleration per second squared into one per step squared.
constexpr float kStepsPerSecond = 0.016666668f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kArcHalfWidth = 0.05f;
constexpr float kArcFade = 0.0625f;  // the pulse fades over 16 points on each side
constexpr float kMarkAngle = -0.7853982f;
constexpr float kMarkSize = 0.5f;
constexpr float kBandHalfHeightMax = 2.5f;
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kRingColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kBandColor[4] = {0.3f, 0.3f, 1.0f, 1.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Pixel coordinates are scaled by this in kPixelWorld, and SetScreenOverlayCamera scales the
// screen size by the same value, so the two must change together.
constexpr float kPixelUnit = 0.001f;
constexpr float kScreenFar = 10000.0f;  // the far fade starts 50 before the far plane
const Matrix kPixelWorld = {{{kPixelUnit, 0.0f, 0.0f, 0.0f},
                             {0.0f, kPixelUnit, 0.0f, 0.0f},
                             {0.0f, 0.0f, 1.0f, 0.0f},
                             {0.0f, 0.0f, 0.0f, 1.0f}}};
// The order matters: entry i is loaded into m_textures[i], and SubmitScreenList picks the texture
// with the quad's ScreenDrawList index.
const char16_t* const kLockonTextures[3] = {u"lockon_reticle.dds", u"lockon_cursor.dds", u"lockon_after.dds"};

int32_t Topology(pal::gpu::PrimitiveTopology t) { return static_cast<int32_t>(t); }

bool HasTexture(const effects::EmitterTexture& texture) { return static_cast<bool>(texture.Texture().Handle()); }

// Takes a vector from the cone's own axes to world axes. It only rotates (w is 0), so a caller
// wanting a point adds the cone's origin itself.
Vector Turned(const AttackTargetManager::Cone& cone, float x, float y, float z) {
    return {cone.axisX.x * x + cone.axisY.x * y + cone.forward.x * z,
            cone.axisX.y * x + cone.axisY.y * y + cone.forward.y * z,
            cone.axisX.z * x + cone.axisY.z * y + cone.forward.z * z, 0.0f};
}

}  // namespace

// The result is never null, even without an EffectGenUtil: Setup then gets an empty file. That is
// why the draw code tests HasTexture and not the pointer alone.
std::unique_ptr<effects::EmitterTexture> LoadOverlayTexture(const char16_t* name) {
    auto texture = std::make_unique<effects::EmitterTexture>();
    xgl::gs::TextureFile file;
    if (EffectGenUtil* util = EffectGenUtil::GetInstance()) file = util->GetTexture(name);
    texture->Setup(file, nullptr);
    return texture;
}

// ---- projection ----

uint32_t ProjectToScreen(ScreenPoint& out, const Vector& point, const Matrix& viewProjection, float width,
                         float height, bool clamp, float margin) {
    const Vector p = Vector::Transform({point.x, point.y, point.z, 1.0f}, viewProjection);
    float x = p.x, y = p.y, z = p.z;
    // A point with w of 0 has no perspective quotient, so its coordinates stay undivided instead
    // of becoming infinite.
    if (p.w != 0.0f) {
        x /= p.w;
        y /= p.w;
        z /= p.w;
    }
    // The margin pulls the limits in from the screen edge: 0.1 gives f = 0.9, so a point at x =
    // 0.95 already counts as off to the right.
    const float f = 1.0f - margin;
    uint32_t flags = 0;
    if (x < -f) flags |= ScreenFlag::Left;
    if (x > f) flags |= ScreenFlag::Right;
    if (y < -f) flags |= ScreenFlag::Upper;
    if (y > f) flags |= ScreenFlag::Lower;
    if (z < 1.0f) {
        x = -x;
        y = -y;
        flags |= ScreenFlag::Behind;
    }
    if (clamp && flags != 0) {
        // A point on the screen centre has no direction to be pushed in; it is given one along y,
        // which also keeps the division by length from being 0 / 0.
        if (x * x + y * y < 1e-12f) y = 1.0f;
        const float length = std::sqrt(x * x + y * y);
        x = x / length * 2000.0f;
        y = y / length * 2000.0f;
        // The side flags are rebuilt from the direction alone, so a clamped point carries one
        // horizontal and one vertical side even if it was outside on a single axis.
        flags = (flags & ScreenFlag::Behind) | (x < 0.0f ? ScreenFlag::Left : ScreenFlag::Right) |
                (y < 0.0f ? ScreenFlag::Upper : ScreenFlag::Lower);
        // Shrinks the long vector until its larger component lies on the limit, keeping the
        // direction. With f = 0.9, (1.8, 0.45) ends at (0.9, 0.225); on a screen 1000 wide that is
        // x = 950. The 2000 cancels out. An x of 0 gives infinity here, which min discards, while
        // y has its own test.
        const float shrink = std::min(f / std::fabs(x), std::fabs(y) > 0.0f ? f / std::fabs(y) : 1.0f);
        x *= shrink;
        y *= shrink;
    }
    // Taken after any clamping, these tell which half of the screen the returned point is in, also
    // for points inside the limits.
    if (x < 0.0f) flags |= ScreenFlag::NegativeX;
    if (y < 0.0f) flags |= ScreenFlag::NegativeY;
    out.x = width * (x + 1.0f) * 0.5f;
    out.y = height * (y + 1.0f) * 0.5f;
    return flags;
}

// ---- lock-on display ----

LockonDisplay::LockonDisplay() {
    for (int i = 0; i < 3; ++i) m_textures[i] = LoadOverlayTexture(kLockonTextures[i]);
    m_state.cone.maxAngleX = 0.1f;
    m_state.cone.maxAngleY = 0.1f;
    m_state.cone.range = 100.0f;
    m_state.cone.team = kNoTeam;
    m_state.cone.kindMask = 3;
    // Fills the snapshot's State part at once, so a Build before the first Snapshot reads the same
    // defaults as the live state.
    static_cast<State&>(m_snapshot) = m_state;
}

LockonDisplay::~LockonDisplay() {
    for (auto& texture : m_textures)
        if (texture) texture->Release();
}

// Touches the live state only; what was last copied by Snapshot is still drawn until the next one.
void LockonDisplay::Clear() {
    m_state.coneActive = false;
    m_state.candidateShown = false;
    m_markers.clear();
}

void LockonDisplay::Bind(WeaponBase* weapon) {
    // Binding the same weapon again must not clear, or its markers would restart their animation.
    // A different weapon, or null, drops the old markers at once without letting them shrink away.
    if (weapon == m_weapon) return;
    Clear();
    m_weapon = weapon;
}

void LockonDisplay::Track(int32_t kind, const AttackTargetWeak& target) {
    // The kind is part of the key, so one target can carry a locked and a guided marker together,
    // while several shots at the same target share one. A marker already vanishing is found here
    // too, but Step does not revive it; a new one starts once it has been erased.
    const Key key{kind, target.Block()};
    auto found = m_markers.find(key);
    if (found != m_markers.end()) {
        found->second.seen = true;
        return;
    }
    const AttackTargetRef held = target.Lock();
    if (!held) return;
    LockonMarker marker;
    marker.kind = kind;
    marker.target = target;
    marker.position = held->position;
    marker.seen = true;
    // The two kinds start at different sizes; Step brings either one to 1, from above or from
    // below.
    marker.scale = kind == 0 ? kLockedStartScale : kGuidedStartScale;
    m_markers.emplace(key, marker);
}

void LockonDisplay::Step() {
    m_state.coneActive = false;
    m_state.candidateShown = false;
    if (m_weapon) {
        if (m_weapon->lockCandidate.stepRan) {
            m_state.coneActive = true;
            m_state.cone = m_weapon->lockonCone;
        }
        if (const AttackTargetRef candidate = m_weapon->lockCandidate.target) {
            m_state.candidateShown = true;
            m_state.candidate = candidate->position;
        }
    }
    // Mark and sweep: all markers are unmarked, Track marks those the weapon still lists, and the
    // loop below starts the vanishing of the rest. A marker added by Track takes its first scale
    // step in this same call.
    for (auto& entry : m_markers) entry.second.seen = false;
    if (m_weapon) {
        for (const WeaponBase::LockNode& node : m_weapon->lockedTargets) Track(0, node.target);
        for (const WeaponBase::GuidedShot& shot : m_weapon->guidedShots) Track(1, shot.target);
    }
    for (auto it = m_markers.begin(); it != m_markers.end();) {
        LockonMarker& m = it->second;
        // When the target is gone the marker keeps its last known position and vanishes there,
        // even if the weapon still lists the target.
        if (const AttackTargetRef held = m.target.Lock())
            m.position = held->position;
        else
            m.seen = false;
        if (m.state == LockonMarker::kShowing) {
            if (!m.seen) {
                m.state = LockonMarker::kVanishing;
            } else if (m.scale > 1.0f) {
                m.scale -= kScaleRate;
                // Stopping at exactly 1 keeps a scale that steps past it from swinging back and
                // forth around full size.
                if (m.scale <= 1.0f) m.scale = 1.0f;
            } else if (m.scale < 1.0f) {
                m.scale += kScaleRate;
                if (m.scale >= 1.0f) m.scale = 1.0f;
            }
        } else if (m.state == LockonMarker::kVanishing) {
            m.scale -= kScaleRate;
            // Erased only once below 0. If kScaleRate were 0.25, a full-size marker would pass
            // 0.75, 0.5, 0.25 and 0, and go on the fifth shrinking step.
            if (m.scale < 0.0f) {
                m.scale = 0.0f;
                m.state = LockonMarker::kGone;
            }
        }
        ++m.steps;
        // erase returns the following entry, so the walk goes on correctly after a removal.
        it = m.state == LockonMarker::kGone ? m_markers.erase(it) : std::next(it);
    }
}

std::vector<LockonMarker> LockonDisplay::Markers() const {
    std::vector<LockonMarker> out;
    out.reserve(m_markers.size());
    for (const auto& entry : m_markers) out.push_back(entry.second);
    return out;
}

void LockonDisplay::Snapshot() {
    // The cast copies the State part alone; the markers are copied one by one below, because their
    // target references have to be dropped.
    static_cast<State&>(m_snapshot) = m_state;
    m_snapshot.markers.clear();
    for (const auto& entry : m_markers) {
        LockonMarker copy = entry.second;
        copy.target.Reset();  // the draw reads the copied values only
        m_snapshot.markers.push_back(copy);
    }
}

void LockonDisplay::Build(ScreenDrawList& out, const Matrix& viewProjection, float width, float height,
                          const Vector& cameraZ, float quadWidth, float quadHeight) const {
    // Only the snapshot is read, so calls to Step, Bind or Clear since the last Snapshot have no
    // effect on what is built.
    const SnapshotState& s = m_snapshot;
    ScreenPoint p;
    for (const LockonMarker& m : s.markers) {
        if (ProjectToScreen(p, m.position, viewProjection, width, height, false, 0.0f) & ScreenFlag::Outside) continue;
        out.quads.push_back({p, quadWidth * m.scale, quadHeight * m.scale, static_cast<float>(m.steps) * kTurnPerStep,
                             m.kind == 0 ? ScreenDrawList::kCursor : ScreenDrawList::kAfter});
    }
    if (s.candidateShown &&
        !(ProjectToScreen(p, s.candidate, viewProjection, width, height, false, 0.0f) & ScreenFlag::Outside)) {
        // Four points make two separate segments, as the list is drawn as a line list: points must
        // be added in pairs.
        out.lines.push_back({p.x - kCrossHalfLength, p.y});
        out.lines.push_back({p.x + kCrossHalfLength, p.y});
        out.lines.push_back({p.x, p.y - kCrossHalfLength});
        out.lines.push_back({p.x, p.y + kCrossHalfLength});
        out.quads.push_back({p, quadWidth, quadHeight, 0.0f, ScreenDrawList::kReticle});
    }
    if (!s.coneActive) return;
    // The tangents are half the rectangle's size at distance 1; the corners are later scaled by
    // kConeReach. An angle of 0.1 gives 0.1003, so a reach of 10 would make the half width about
    // 1. The cone's range plays no part.
    const float tx = std::tan(s.cone.maxAngleX), ty = std::tan(s.cone.maxAngleY);
    // The fifth corner repeats the first, because the outline is drawn as a line strip and would
    // otherwise stay open.
    const float corners[5][2] = {{-tx, -ty}, {tx, -ty}, {tx, ty}, {-tx, ty}, {-tx, -ty}};
    // Only a rectangle that faces the camera is drawn: one behind the view
    // would project mirrored.
    const Vector e1 = Turned(s.cone, corners[1][0] - corners[0][0], corners[1][1] - corners[0][1], 0.0f);
    const Vector e2 = Turned(s.cone, corners[2][0] - corners[1][0], corners[2][1] - corners[1][1], 0.0f);
    // e1 runs along axisX and e2 along axisY, so their cross product is the rectangle's normal,
    // and only its sign against cameraZ matters. Edge-on, a product of 0, is not drawn either.
    if (mt::Vec3Dot(mt::Vec3Cross(e1, e2), cameraZ) <= 0.0f) return;
    std::vector<ScreenPoint> outline;
    for (const auto& c : corners) {
        const Vector local = Turned(s.cone, c[0] * kConeReach, c[1] * kConeReach, kConeReach);
        const Vector world{s.cone.origin.x + local.x, s.cone.origin.y + local.y, s.cone.origin.z + local.z, 1.0f};
        // The flags are ignored on purpose of the shape: a corner off the screen keeps its true
        // place, so the visible edges stay straight.
        ProjectToScreen(p, world, viewProjection, width, height, false, 0.0f);
        outline.push_back(p);
    }
    out.outlines.push_back(std::move(outline));
}

namespace {

// Screen points as red lines at depth 0.
void DrawScreenPoints(xgl::gs::Context& context, const std::vector<ScreenPoint>& points,
                      pal::gpu::PrimitiveTopology topology) {
    std::vector<float> flat;
    // Three floats per point, packed without gaps, since the buffer is handed on below as an array
    // of float[3].
    flat.reserve(points.size() * 3);
    for (const ScreenPoint& p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
        flat.push_back(0.0f);
    }
    xgl::ren::DrawUtility::DrawPositionVertices(context, kPixelWorld, kRed, Topology(topology),
                                                reinterpret_cast<const float(*)[3]>(flat.data()),
                                                static_cast<uint32_t>(points.size()));
}

// The quads, lines, outlines and squares of a list in screen pixels; the
// caller has set the orthographic camera.
void SubmitScreenList(xgl::gs::Context& context, const ScreenDrawList& list,
                      const std::unique_ptr<effects::EmitterTexture>* textures) {
    using xgl::ren::DrawUtility;
    const Matrix& pixels = kPixelWorld;
    for (const ScreenDrawList::Square& s : list.squares) {
        const float q = TargetCounterMarker::kSquare;
        // Right before left, upper pair before lower: the vertex order a triangle strip needs to
        // cover the square with two triangles.
        const float v[4][3] = {{s.corner.x + q, s.corner.y, 0.0f},
                               {s.corner.x, s.corner.y, 0.0f},
                               {s.corner.x + q, s.corner.y + q, 0.0f},
                               {s.corner.x, s.corner.y + q, 0.0f}};
        DrawUtility::DrawPositionVertices(context, pixels, s.color, Topology(pal::gpu::PrimitiveTopology::TriangleStrip),
                                          v, 4);
    }
    if (!list.lines.empty()) DrawScreenPoints(context, list.lines, pal::gpu::PrimitiveTopology::LineList);
    for (const std::vector<ScreenPoint>& outline : list.outlines)
        DrawScreenPoints(context, outline, pal::gpu::PrimitiveTopology::LineStrip);
    // Without textures the quads are left out, while squares and lines above have been drawn. This
    // is the path DrawScreenList takes.
    if (!textures) return;
    for (const ScreenDrawList::Quad& q : list.quads) {
        const effects::EmitterTexture* texture = textures[q.texture].get();
        if (!texture || !HasTexture(*texture)) continue;
        texture->Bind(context);
        const float c = std::cos(q.angle), s = std::sin(q.angle);
        const float hw = q.width * 0.5f, hh = q.height * 0.5f;
        // Each row is an offset from the centre followed by its texture coordinates. The offset is
        // rotated, the coordinates are not, so the image turns with the quad. At a quarter turn
        // with hw = 16 and hh = 8, the first corner (16, -8) moves to (8, 16).
        const float corners[4][4] = {{hw, -hh, 1.0f, 0.0f}, {-hw, -hh, 0.0f, 0.0f}, {hw, hh, 1.0f, 1.0f},
                                     {-hw, hh, 0.0f, 1.0f}};
        float v[4][5];
        for (int k = 0; k < 4; ++k) {
            v[k][0] = q.centre.x + corners[k][0] * c - corners[k][1] * s;
            v[k][1] = q.centre.y + corners[k][0] * s + corners[k][1] * c;
            v[k][2] = 0.0f;
            v[k][3] = corners[k][2];
            v[k][4] = corners[k][3];
        }
        DrawUtility::DrawTexturedVertices(context, pixels, kRed, Topology(pal::gpu::PrimitiveTopology::TriangleStrip),
                                          v, 4);
    }
}

}  // namespace

void LockonDisplay::Draw(xgl::gs::Context& context, const Matrix& viewProjection, float width, float height,
                         const Vector& cameraZ) const {
    const effects::EmitterTexture& cursor = *m_textures[ScreenDrawList::kCursor];
    // The cursor's size in pixels serves for the reticle and the after image as well; 32 stands in
    // while the cursor has no texture.
    const float w = HasTexture(cursor) ? static_cast<float>(cursor.Texture().Width()) : 32.0f;
    const float h = HasTexture(cursor) ? static_cast<float>(cursor.Texture().Height()) : 32.0f;
    ScreenDrawList list;
    Build(list, viewProjection, width, height, cameraZ, w, h);
    SubmitScreenList(context, list, m_textures);
}

// ---- arc ----

bool ArcState::Collect(const WeaponBase& weapon, int32_t stepCounter) {
    int32_t n = weapon.trajectoryPreview;
    if (n > kMaxPoints) n = kMaxPoints;
    // A line needs two points. This return comes before any field is written, so active and the
    // rest keep their earlier values and the caller has to heed the result.
    if (n < 2) return false;
    auto& muzzles = const_cast<WeaponBase&>(weapon).GetMuzzles();
    // The arc starts at the first muzzle, or at the weapon's own frame when it has none.
    const Matrix& frame = muzzles.empty() ? weapon.GetWorld() : muzzles.front().world;
    active = true;
    highlight = stepCounter;
    count = n;
    start = frame.GetRow(3);
    start.w = 1.0f;
    const Vector& f = weapon.GetParams().fireVector;
    // Rotates the fire direction by the frame's first three rows, without its translation. The
    // length is then set to the bullet's speed, so only the direction of fireVector counts.
    Vector v{f.x * frame.m[0][0] + f.y * frame.m[1][0] + f.z * frame.m[2][0],
             f.x * frame.m[0][1] + f.y * frame.m[1][1] + f.z * frame.m[2][1],
             f.x * frame.m[0][2] + f.y * frame.m[1][2] + f.z * frame.m[2][2], 0.0f};
    mt::Vec3SetLength(v, std::max(weapon.bulletRecord.m_speed, 0.0f));
    const Vector inherited = weapon.GetInheritedVelocity();
    velocity = {v.x + inherited.x, v.y + inherited.y, v.z + inherited.z, 0.0f};
    const Vector g = xgs::game::PhysicsWorld::SceneGravity();
    // With a gravity of -9.8 and a factor of 1, the change per step is -9.8 / 3600, about -0.0027.
    // BuildPoints adds it to the velocity once per point.
    const float k = weapon.bulletRecord.m_gravity_factor * kStepsPerSecond * kStepsPerSecond;
    acceleration = {g.x * k, g.y * k, g.z * k, 0.0f};
    return true;
}

void ArcState::BuildPoints(std::vector<xgl::ren::LinePoint>& out) const {
    out.clear();
    if (!active || count < 2) return;
    // The bright point moves along the arc with the counter and starts over: 125 on an arc of 60
    // points gives 5. The remainder of a negative counter is negative, hence the added count
    // below.
    const int32_t b = highlight % count;
    Vector point = start, move = velocity;
    for (int32_t i = 0; i < count; ++i) {
        // t runs from 0 at the bright point to 1 at 16 or more points away. Eight points away it
        // is 0.5, giving a red of 3, green and blue of 0.25 and alpha 0.75. The distance does not
        // wrap from one end of the arc to the other.
        const float t = std::min(static_cast<float>(std::abs(i - (b < 0 ? b + count : b))) * kArcFade, 1.0f);
        xgl::ren::LinePoint p{};
        p.position[0] = point.x;
        p.position[1] = point.y;
        p.position[2] = point.z;
        p.color[0] = 5.0f - 4.0f * t;
        p.color[1] = 0.5f - 0.5f * t;
        p.color[2] = 0.5f - 0.5f * t;
        // Both end points are fully transparent, so the line fades in and out instead of being cut
        // off.
        p.color[3] = (i == 0 || i == count - 1) ? 0.0f : 1.0f - 0.5f * t;
        p.v = 0.5f;
        p.halfWidth = kArcHalfWidth;
        out.push_back(p);
        // The point moves before the velocity changes, so point n lies at start + n * velocity +
        // n(n - 1)/2 * acceleration; point 3 has three of each.
        point = mt::Vec3Add(point, move);
        point.w = 1.0f;
        move = mt::Vec3Add(move, acceleration);
    }
}

void DrawArc(xgl::gs::Context& context, const ArcState& arc, const effects::EmitterTexture& texture) {
    if (!arc.active || !HasTexture(texture)) return;
    std::vector<xgl::ren::LinePoint> points;
    arc.BuildPoints(points);
    texture.Bind(context);
    xgl::ren::DrawUtility::DrawLineStrip(context, mt::kIdentityMatrix, points.data(),
                                         static_cast<uint32_t>(points.size()), false);
}

// ---- seat markers ----

VehicleDraw::VehicleDraw() : m_texture(LoadOverlayTexture(u"Particle1_k.dds")) { markers.reserve(kReserve); }

VehicleDraw::~VehicleDraw() { m_texture->Release(); }

void VehicleDraw::Reset(uint32_t seatMask) {
    markers.clear();
    mask = seatMask;
    // Freezes the phase for this round of drawing; Blink advances steppedBlink only, and the rings
    // move at the next Reset.
    blink = steppedBlink;
}

void VehicleDraw::Collect(GameObjectBase* object) {
    // Null and objects that are not vehicles both end up as null here, so any object may be passed
    // in.
    const auto* vehicle = dynamic_cast<const VehicleBase*>(object);
    if (!vehicle) return;
    for (const VehicleSeat& seat : vehicle->seats) {
        // A seat is marked only if it matches the mask given to Reset, is empty and is on offer.
        if ((seat.mask & mask) == 0 || seat.occupant || !seat.IsOffered()) continue;
        Vector position = seat.rideLocator.GetRow(3);
        position.w = 1.0f;
        markers.push_back({position, seat.rideRadius});
    }
}

void VehicleDraw::Blink() {
    steppedBlink += kBlinkStep;
    // The phase wraps at 2, the same period as the fmod in Draw, so the rings do not jump when it
    // starts over.
    if (steppedBlink > 2.0f) steppedBlink -= 2.0f;
}

void VehicleDraw::Draw(xgl::gs::Context& context) const {
    using xgl::ren::DrawUtility;
    if (markers.empty()) return;
    float circle[kCirclePoints][2];
    for (int32_t i = 0; i < kCirclePoints; ++i) {
        // Dividing by one less than the number of points puts the last point on the first, which
        // closes both the ring strips and the band.
        const float a = static_cast<float>(i) / static_cast<float>(kCirclePoints - 1) * kTwoPi;
        circle[i][0] = std::cos(a);
        circle[i][1] = std::sin(a);
    }
    float ring[kCirclePoints][3];
    for (const Marker& m : markers) {
        for (int32_t j = 0; j < kRings; ++j) {
            // Rings are an eighth of a radius apart, rise with the phase and re-enter at the
            // bottom. A sum of 2.25 wraps to 0.25, which is a height of -0.75 radius.
            const float d = std::fmod(static_cast<float>(j) * 0.125f + blink, 2.0f);
            const float h = (d - 1.0f) * m.radius;
            for (int32_t i = 0; i < kCirclePoints; ++i) {
                ring[i][0] = m.position.x + circle[i][0] * m.radius;
                ring[i][1] = m.position.y + h;
                ring[i][2] = m.position.z + circle[i][1] * m.radius;
            }
            DrawUtility::DrawPositionVertices(context, mt::kIdentityMatrix, kRingColor,
                                              Topology(pal::gpu::PrimitiveTopology::LineStrip), ring, kCirclePoints);
        }
    }
    if (!HasTexture(*m_texture)) return;
    m_texture->Bind(context);
    float band[kCirclePoints * 2][5];
    for (const Marker& m : markers) {
        // Unlike the rings, the band has a height limit: for a radius of 4 the rings span 4 up and
        // down, the band 2.5.
        const float h = std::min(m.radius, kBandHalfHeightMax);
        for (int32_t i = 0; i < kCirclePoints; ++i) {
            for (int32_t k = 0; k < 2; ++k) {
                float* v = band[i * 2 + k];
                v[0] = m.position.x + circle[i][0] * m.radius;
                // Lower and upper points alternate, as the triangle strip needs, with the
                // texture's second coordinate going from 0 below to 1 above.
                v[1] = m.position.y + (k == 0 ? -h : h);
                v[2] = m.position.z + circle[i][1] * m.radius;
                v[3] = 0.5f;
                v[4] = static_cast<float>(k);
            }
        }
        DrawUtility::DrawTexturedVertices(context, mt::kIdentityMatrix, kBandColor,
                                          Topology(pal::gpu::PrimitiveTopology::TriangleStrip), band,
                                          kCirclePoints * 2);
    }
}

// ---- join marks ----

InterflowMarkDraw::InterflowMarkDraw() : m_texture(LoadOverlayTexture(u"合流マーク.dds")) { marks.reserve(kReserve); }

InterflowMarkDraw::~InterflowMarkDraw() { m_texture->Release(); }

void InterflowMarkDraw::Collect(GameObjectBase* object) {
    // Marks only objects that can join by themselves and have no leader yet.
    if (!object || !object->autoJoin || object->GetFormationLeader()) return;
    const Vector p = object->GetPosition();
    marks.push_back({p.x, p.y + kRaise, p.z, 1.0f});
}

void InterflowMarkDraw::Draw(xgl::gs::Context& context) const {
    if (marks.empty() || !HasTexture(*m_texture)) return;
    m_texture->Bind(context);
    xgl::ren::ParticleRecord batch[kBatch] = {};
    for (size_t done = 0; done < marks.size();) {
        // The marks go out in portions of the fixed array's size, the last one shorter: with a
        // size of 64, 150 marks would take 64, 64 and 22.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBatch, marks.size() - done));
        for (uint32_t i = 0; i < n; ++i) {
            xgl::ren::ParticleRecord& r = batch[i];
            // The array is used again for each portion, so a record is cleared before it is
            // filled.
            r = {};
            const Vector& p = marks[done + i];
            r.position[0] = p.x;
            r.position[1] = p.y;
            r.position[2] = p.z;
            for (int k = 0; k < 4; ++k) r.color[k] = kWhite[k];
            r.angle = kMarkAngle;
            r.size = kMarkSize;
            r.frame = 0;
        }
        xgl::ren::DrawUtility::DrawBillboards(context, mt::kIdentityMatrix, batch, n, 1);
        done += n;
    }
}

// ---- attack-target counters ----

void TargetCounterMarker::Build(ScreenDrawList& out, const Matrix& viewProjection, float width, float height,
                                float time) const {
    ScreenPoint p;
    // Clamping with a margin of 0.1 keeps the counters of an off-screen target near the edge, in
    // its direction.
    ProjectToScreen(p, position, viewProjection, width, height, true, 0.1f);
    // Flips with each quarter of a time unit, switching the third counter between yellow and
    // green: 1.3 gives 5, odd and yellow; 1.5 gives 6, green.
    const bool odd = (static_cast<int64_t>(time * 4.0f) & 1) != 0;
    const float colors[3][4] = {{1.0f, 0.0f, 0.0f, 1.0f},
                                {1.0f, 1.0f, 1.0f, 1.0f},
                                {odd ? 1.0f : 0.0f, 1.0f, 0.0f, 1.0f}};
    int32_t index = 0;
    const int32_t limit = kColumns * kLines;
    for (int32_t c = 0; c < 3; ++c) {
        for (int32_t unit = 0; unit < counters[c] && index < limit; ++unit, ++index) {
            ScreenDrawList::Square square;
            square.corner = {p.x + kPitch * static_cast<float>(index % kColumns),
                             p.y + kPitch * static_cast<float>(index / kColumns)};
            for (int k = 0; k < 4; ++k) square.color[k] = colors[c][k];
            out.squares.push_back(square);
        }
    }
}

void DrawScreenList(xgl::gs::Context& context, const ScreenDrawList& list) { SubmitScreenList(context, list, nullptr); }

void SetScreenOverlayCamera(float width, float height) {
    Matrix ortho;
    // The extent is the screen size times kPixelUnit, matching kPixelWorld: on a width of 1920 the
    // right edge is 1.92, and pixel 960 becomes 0.96, the middle. Call this before submitting a
    // screen list.
    Matrix::OrthographicOffCenter(ortho, 0.0f, 0.0f, width * kPixelUnit, height * kPixelUnit, 0.0f, kScreenFar);
    xgl::ren::DeferredRenderSystem::SetCamera(mt::kIdentityMatrix, ortho);
}
