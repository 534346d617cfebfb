// BulletControl: what a sweep may hit, its candidates and cast commands,
// the resolution into contacts and damage, blasts and sticking.
#include <cfloat>
#include <cmath>

#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletControl.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"

using tpk::mt::Vector;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

namespace {

BulletControl::HumanTest g_humanTest = nullptr;

xgs::game::SceneObject* OwnerOf(const pal::physics::WorldObject& body) {
    if (!body.HasProperty(xgs::havok::kPropertyOwner)) return nullptr;
    return xgs::havok::PropertyPointer<xgs::game::SceneObject>(body.GetProperty(xgs::havok::kPropertyOwner));
}

// The team number of a team-bound body, or null when the body has none.
const int32_t* TeamTag(const pal::physics::WorldObject& body) {
    if (!body.HasProperty(xgs::havok::kPropertyTeam)) return nullptr;
    return xgs::havok::PropertyPointer<const int32_t>(body.GetProperty(xgs::havok::kPropertyTeam));
}

int32_t Relation(int32_t from, int32_t to) {
    const TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->GetRelation(from, to) : kTeamNeutral;
}

Vector HitPoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

Vector Along(const Vector& from, const Vector& to, float fraction) {
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction,
            from.z + (to.z - from.z) * fraction, 1.0f};
}

}  // namespace

void BulletControl::SetHumanTest(HumanTest test) { g_humanTest = test; }

// ---- the bullet filter ----

bool BulletControl::AcceptBody(pal::physics::WorldObject* body, void* controller) {
    const auto& self = *static_cast<const BulletControl*>(controller);
    xgs::game::SceneObject* owner = OwnerOf(*body);
    GameObjectBase* game = owner ? dynamic_cast<GameObjectBase*>(owner) : nullptr;
    if (owner) {
        const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(owner->LockSelf());
        if (!self.m_can_hit_owner && !handle.IsEmpty() && handle == self.m_param.m_owner) return false;
        if (self.m_hit_set.Contains(handle)) {
            // A character is hit once; a map object still stops the bullet.
            if (game) return false;
        } else if (game && self.m_param.m_ignore_friend && game->team != kNoTeam && self.m_param.m_team != kNoTeam &&
                   Relation(game->team, self.m_param.m_team) == kTeamFriendly) {
            return false;
        }
    }
    if (game && self.m_param.m_ignore_human && g_humanTest && g_humanTest(*game)) return false;
    if (const int32_t* team = TeamTag(*body)) {
        if (*team != kNoTeam && self.m_param.m_team != kNoTeam && Relation(*team, self.m_param.m_team) != kTeamHostile)
            return false;
    }
    return true;
}

// ---- candidates and commands ----

void BulletControl::GatherCandidates(const Vector& from, const Vector& to, bool withWorld) {
    m_cast_pending = 0;
    m_world_candidates.clear();
    m_object_candidates.clear();
    m_object_results.clear();
    m_world_result = pal::physics::RayHit{};
    if (m_collector.hits.empty()) {
        m_position = to;
        return;
    }
    m_cast_from = from;
    m_cast_to = to;
    m_cast_world = withWorld ? 1 : 0;
    m_cast_pending = 1;
    // Hit volumes are opened up into their shapes here, so that the workers'
    // casts only ever read bodies that are in place; from the system's step
    // the volumes met are in place already (PrepareSweepCandidates) and this
    // runs on the workers.
    if (withWorld)
        hit_query::SelectSweptBoxCandidates(m_world_candidates, m_collector.hits, from, to, {0.1f, 0.1f, 0.1f, 0.0f},
                                            kWorldRayFilter);
    hit_query::SelectSweptBoxCandidates(m_object_candidates, m_collector.hits, from, to,
                                        {m_hit_radius, m_hit_radius, m_hit_radius, 0.0f}, kBulletFilter);
}

bool BulletControl::BuildWorldRay(BulletRayCommand& command) {
    if (!m_cast_world || m_world_candidates.empty()) return false;
    Vector end = m_cast_to;
    if (m_contact_mode == kContactStop) {
        // The ray runs a hair past the step's end: a surface lying exactly
        // on the end is met by this step, where the next step's ray, starting
        // on the surface, would miss it and the bullet would pass through.
        const Vector span = tpk::mt::Vec3Sub(m_cast_to, m_cast_from);
        const float d = tpk::mt::Vec3Length(span);
        if (d == 0.0f) {
            m_cast_limit = 1.0f;
        } else {
            end = HitPoint(tpk::mt::Vec3Add(m_cast_from, tpk::mt::Vec3Scale(span, (d + kEndMargin) / d)));
            m_cast_limit = (d + kEndMargin * 0.5f) / (d + kEndMargin);
        }
    } else {
        // A bouncing or sticking bullet looks 0.1 beyond the end of its step,
        // so that it meets a surface there before it could pass it; the ray
        // starts at the sweep's start, so the limit falls exactly on its end.
        const Vector span = tpk::mt::Vec3Sub(m_cast_to, m_cast_from);
        const float d = tpk::mt::Vec3Length(span);
        if (d == 0.0f) {
            m_cast_limit = 0.0f;
        } else {
            end = HitPoint(tpk::mt::Vec3Add(m_cast_from, tpk::mt::Vec3Scale(span, (d + 0.1f) / d)));
            m_cast_limit = d / (d + 0.1f);
        }
    }
    command.input = {ToPhysics(HitPoint(m_cast_from)), ToPhysics(HitPoint(end)), kWorldRayFilter};
    command.candidates = &m_world_candidates;
    command.result = &m_world_result;
    command.hits = 0;
    return true;
}

void BulletControl::BuildObjectCasts(BulletCastCommand* commands) {
    if (m_shape_radius != m_hit_radius) CreateCollisionShape();
    m_transform.translation = ToPhysics(HitPoint(m_cast_from));
    m_collidable.transform = m_transform;
    m_object_results.assign(m_object_candidates.size(), BulletCastResult{});
    for (size_t i = 0; i < m_object_candidates.size(); ++i) {
        BulletCastCommand& command = commands[i];
        command.moving = m_collidable;
        command.to = ToPhysics(HitPoint(m_cast_to));
        command.candidate = m_object_candidates[i];
        command.result = &m_object_results[i];
    }
}

// ---- resolution ----

void BulletControl::ResolveSweep() {
    if (!m_cast_pending) return;
    if (HostRemoved()) {
        Retire();
        return;
    }
    float limit = FLT_MAX;
    bool any = false;
    bool worldOk = true;
    // Team-bound bodies (barriers) stop everything 0.01 of the sweep beyond
    // them, the world included.
    for (const BulletCastResult& result : m_object_results) {
        if (!result.hit || !result.body || !TeamTag(*result.body)) continue;
        if (result.fraction < limit) limit = result.fraction + 0.01f;
        any = true;
        worldOk = false;
        m_hit_barrier = 1;
    }
    const BulletCastResult* closest = nullptr;
    for (const BulletCastResult& result : m_object_results) {
        if (!result.hit) continue;
        any = true;
        if (!(result.fraction < limit)) continue;
        if (m_penetrate) {
            AddContact(Along(m_cast_from, m_cast_to, result.fraction), m_velocity, result.body, result.point,
                       result.normal, 0);
        } else {
            closest = &result;
            limit = result.fraction;
        }
    }
    if (!m_penetrate && closest) {
        const Vector at = Along(m_cast_from, m_cast_to, closest->fraction);
        AddContact(at, m_velocity, closest->body, closest->point, closest->normal, 0);
        m_position = at;
    } else if (worldOk && m_world_result.object) {
        // Hits beyond the cast limit did not move m_cast_to: the surface just
        // ahead is met at the end of the step.
        const uint32_t material =
            hit_query::GetShapeKeyData(*m_world_result.object, m_world_result.path, m_world_result.path.Leaf());
        AddContact(m_cast_to, m_velocity, m_world_result.object, HitPoint(m_cast_to), FromPhysics(m_world_result.normal),
                   static_cast<int32_t>(material));
        m_position = m_cast_to;
    } else {
        if (worldOk && m_penetrate) m_position = m_cast_to;
        if (!any) {
            m_position = m_cast_to;
            m_position.w = 1.0f;
            return;
        }
    }

    if (!m_fuse && m_contact_mode != kContactStick && m_hit_sound && m_param.m_hit_se.cueId != audio::kNoCue) {
        const float at[4] = {m_position.x, m_position.y, m_position.z, 1.0f};
        audio::SePreset::PlayAt(&m_param.m_hit_se, at, nullptr);
    }
    if (m_contact_mode != kContactStick && (m_contact_mode != kContactBounceAll || m_touch_damage)) {
        if (m_explosive) {
            if (!m_fuse) Explode();
            m_hit_results.Clear();
        } else {
            m_hit_results.SendDamage(nullptr, &m_hit_set);
        }
    } else {
        // Entries that this mode never delivers would otherwise be handed out
        // by a later sweep of another mode.
        m_hit_results.Clear();
    }
    if (m_contact_mode == kContactStick && !m_contacts.Empty()) Stick(m_contacts[0]);
    m_position.w = 1.0f;
}

void BulletControl::AddContact(const Vector& damagePosition, const Vector& velocity, pal::physics::WorldObject* body,
                               const Vector& point, const Vector& normal, int32_t material) {
    xgs::game::SceneObject* owner = body ? OwnerOf(*body) : nullptr;
    tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
    if (owner) handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
    if (owner && !handle.IsEmpty()) {
        if (m_continuous)
            m_damage_info.amount = m_param.m_damage * m_param.m_damage_rate * static_cast<float>(m_step_count);
        m_damage_info.position = HitPoint(damagePosition);
        const Vector impulse = tpk::mt::Vec3Scale(velocity, m_param.m_hit_impulse_adjust);
        m_damage_info.direction = {impulse.x, impulse.y, impulse.z, velocity.w};
        RefPair part;
        part.position = HitPoint(point);
        part.normal = normal;
        part.body.Set(body);
        SetSingle(m_damage_info.parts, part);
        m_hit_results.Add(handle, m_damage_info);
    }
    BulletContact contact;
    contact.m_bullet_position = m_position;
    contact.m_point = HitPoint(point);
    contact.m_normal = normal;
    contact.m_material = material;
    contact.m_body.Set(body);
    contact.m_object = handle;
    m_contacts.Append(std::move(contact));
    if (m_state_callback) m_state_callback(this, kStateContact, &m_contacts.Back(), m_state_user);
}

void BulletControl::Explode() {
    if (m_continuous)
        m_damage_info.amount = m_param.m_damage * m_param.m_damage_rate * static_cast<float>(m_step_count);
    m_damage_info.position = HitPoint(m_position);
    hit_query::SphereDamage(m_damage_info, nullptr, &m_hit_set, m_damage_info.radius, kQueryFilter);
}

// ---- sticking ----

void BulletControl::Stick(const BulletContact& contact) {
    ClearStick();
    m_stuck = 1;
    m_stuck_target = contact.m_object;
    pal::physics::WorldObject* body = contact.m_body.Get();
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    BindStickFrame(body, &frame);
    tpk::mt::Matrix inverse;
    tpk::mt::Matrix::Inverse(inverse, frame);
    m_stuck_point = HitPoint(Vector::Transform(HitPoint(m_position), inverse));
    m_stuck_normal = HitPoint(Vector::Transform({contact.m_normal.x, contact.m_normal.y, contact.m_normal.z, 0.0f}, inverse));
    if (GetBulletNet().IsOnline() && m_state_callback) {
        m_state_callback(this, kStateSticky, nullptr, m_state_user);
        m_sync_step = 2;
        m_sync_countdown = 4;
    }
}

void BulletControl::BindStickFrame(pal::physics::WorldObject* body, tpk::mt::Matrix* frameOut) {
    tpk::mt::Matrix& frame = *frameOut;
    HitVolume* volume = body ? HitVolume::Of(*body) : nullptr;
    if (volume && !m_stuck_target.Expired()) {
        const int32_t index = volume->GetShapeHandle(body);
        if (index >= 0) {
            m_stuck_volume = volume;
            m_stuck_shape_handle = index;
            frame = volume->GetElement(static_cast<size_t>(index)).matrix;
        } else {
            // Not one of the volume's shapes (any more): the body itself is
            // the only frame left to follow.
            m_stuck_body.Set(body);
        }
    } else if (body) {
        m_stuck_body.Set(body);
    }
    if (m_stuck_body) xgs::havok::TransformToMatrix(frame, m_stuck_body->GetTransform());
    m_stuck_hit_body.Set(body);
}
