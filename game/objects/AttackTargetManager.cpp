/*
 * Keeps the list of attack targets and decides which of them a team or a weapon may aim at.
 * AddTarget lists a new entry beside a weak handle to it; when the last strong handle goes, the
 * deleter takes the entry off the list and frees it. IsTargetFor settles team and kind, and both
 * CollectTargets and TestInCone build on its answer.
 */
#include "game/objects/AttackTargetManager.h"

#include <cmath>

#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"

void AttackTargetDeleter::Destroy(void* p) {
    auto* target = static_cast<AttackTarget*>(p);
    // Must come before the delete: the list holds plain pointers that its walks dereference, and
    // RemoveTarget reads the kind. Without a manager the entry is just freed.
    if (AttackTargetManager* manager = AttackTargetManager::GetInstance()) manager->RemoveTarget(target);
    delete target;
}

AttackTargetRef AttackTargetManager::AddTarget(GameObjectBase* object, int32_t kind) {
    auto* target = new AttackTarget;
    target->kind = kind;
    target->object = object;
    AttackTargetRef handle(target);
    m_nodes.push_back(Node{target, AttackTargetWeak(handle)});
    if (kind == 1 && IsOnlineMode()) GetGameNetwork().AddSharedAttackTarget(target);
    return handle;
}

void AttackTargetManager::RemoveTarget(AttackTarget* target) {
    if (!target) return;
    if (target->kind == 1 && IsOnlineMode()) GetGameNetwork().RemoveSharedAttackTarget(target);
    m_nodes.remove_if([target](const Node& node) { return node.target == target; });
}

AttackTargetWeak AttackTargetManager::HandleOf(const AttackTarget* target) const {
    for (const Node& node : m_nodes) {
        if (node.target == target) return node.weak;
    }
    return {};
}

bool AttackTargetManager::IsTargetFor(const AttackTarget& target, int32_t team) {
    if (!target.active || team == kNoTeam || !target.object || target.object->team == kNoTeam) return false;
    const TeamManager* teams = TeamManager::GetInstance();
    // Without a team manager every relation is neutral, which matches no kind, so nothing is a
    // target.
    const int32_t relation = teams ? teams->GetRelation(team, target.object->team) : kTeamNeutral;
    switch (target.kind) {
        case 0:
            return target.object->durability > 0.0f && relation == kTeamHostile;
        case 1:
        case 2:
            return relation == kTeamFriendly;
        default:
            return false;
    }
}

void AttackTargetManager::CollectTargets(int32_t team, tpk::ut::Buffer<AttackTargetWeak>& out) const {
    for (const Node& node : m_nodes) {
        if (IsTargetFor(*node.target, team)) out.Append(node.weak);
    }
}

namespace {

// |atan2(side, ahead)|, 0 when both are 0.
float OffAngle(float side, float ahead) { return side == 0.0f && ahead == 0.0f ? 0.0f : std::fabs(std::atan2(side, ahead)); }

}  // namespace

bool AttackTargetManager::TestInCone(ConeResult& result, const AttackTarget& target, const Cone& cone) {
    if (target.kind == 0 && (cone.kindMask & 1u) == 0) return false;
    if (target.kind == 1 && (cone.kindMask & 2u) == 0) return false;
    if (!IsTargetFor(target, cone.team)) return false;
    const tpk::mt::Vector d = tpk::mt::Vec3Sub(target.position, cone.origin);
    // A larger size stretches the range: with range 100 and size 1.5, an entry 120 away passes,
    // and straight ahead its reported distance is 120 / 1.5 = 80.
    if (tpk::mt::Vec3Length(d) > cone.range * target.size) return false;
    const float ahead = tpk::mt::Vec3Dot(d, cone.forward);
    // Entries behind the origin go here. One exactly to the side has ahead 0 and goes on to the
    // angle tests, where it measures a quarter turn.
    if (ahead < 0.0f) return false;
    const float a = OffAngle(tpk::mt::Vec3Dot(d, cone.axisX), ahead);
    if (a > cone.maxAngleX) return false;
    const float b = OffAngle(tpk::mt::Vec3Dot(d, cone.axisY), ahead);
    if (b > cone.maxAngleY) return false;
    result.angleX = a;
    result.angleY = b;
    result.distance = ahead / target.size;
    return true;
}
