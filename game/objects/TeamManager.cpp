#include "game/objects/TeamManager.h"

#include <mutex>

#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"

namespace {

using Guard = std::lock_guard<pal::os::CriticalSection>;

// Players (0) and friendly units (2) against the enemies (1); civilians (4)
// are fair game for the enemies only. The obstacles of team 6 (spider webs,
// cave walls) hold the players' side (0 and 2) hostile, one way only: a
// body tagged with team 6 stops that side's rounds (the bullets read the
// tag's relation to their own team) and a web catches its soldiers, while
// the side's own searchers (soldiers' targets, sentries, mines) leave the
// obstacles alone and the enemies pass them by.
constexpr int32_t kDefaultRelations[TeamManager::kTeamCount][TeamManager::kTeamCount] = {
    {1, 2, 1, 0, 0, 0, 0}, {2, 1, 2, 0, 2, 0, 0}, {1, 2, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0},
    {0, 2, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}, {2, 0, 2, 0, 0, 0, 1},
};
// Four players, every one against every other.
constexpr int32_t kVersusRelations[TeamManager::kTeamCount][TeamManager::kTeamCount] = {
    {1, 2, 2, 2, 0, 0, 0}, {2, 1, 2, 2, 0, 0, 0}, {2, 2, 1, 2, 0, 0, 0}, {2, 2, 2, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1},
};
constexpr int32_t kIdentityRelations[TeamManager::kTeamCount][TeamManager::kTeamCount] = {
    {1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1},
};

}  // namespace

TeamManager::TeamManager() {
    SetDefaultRelations();
    ResetScores();
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        scene->AddCallback(this);
        m_callbackRegistered = true;
    }
}

TeamManager::~TeamManager() {
    if (m_callbackRegistered) {
        if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->RemoveCallback(this);
    }
}

void TeamManager::Register(GameObjectBase* object) {
    if (!object) return;
    if (!IsValidTeam(object->team)) {
        tpk::DebugPrint("TeamManager::Register( invalid team : %d)\n", object->team);
        return;
    }
    Guard guard(m_lock);
    Row& row = m_rows[object->team];
    if (row.objects.insert(object).second) ++row.changes;
}

void TeamManager::Unregister(GameObjectBase* object) {
    if (!object || !IsValidTeam(object->team)) return;
    Guard guard(m_lock);
    Row& row = m_rows[object->team];
    if (row.objects.erase(object) != 0) ++row.changes;
}

void TeamManager::Walk(TeamID team, WalkFilter filter, EnumCallback& callback) {
    // A callback may deliver messages, and a killing hit takes its object out
    // of the set being walked: the walk goes over a copy and skips objects
    // that have left in the meantime. The outermost walk goes over the row's
    // array, made again only once the set has changed (nested walks leave it
    // alone, as the outer walk may be going over it); a nested walk copies
    // into a kept buffer of its depth.
    Row& row = m_rows[team];
    const std::vector<GameObjectBase*>* objects = &row.snapshot;
    if (m_walkDepth == 0) {
        if (row.snapshotChanges != row.changes) {
            row.snapshot.assign(row.objects.begin(), row.objects.end());
            row.snapshotChanges = row.changes;
        }
    } else {
        if (m_walkDepth > m_walkBuffers.size()) m_walkBuffers.resize(m_walkDepth);
        std::vector<GameObjectBase*>& copy = m_walkBuffers[m_walkDepth - 1];
        copy.assign(row.objects.begin(), row.objects.end());
        objects = &copy;
    }
    const uint64_t changes = row.changes;
    ++m_walkDepth;
    for (GameObjectBase* object : *objects) {
        if (row.changes != changes && row.objects.count(object) == 0) continue;
        if (filter == WalkFilter::kLive &&
            (object->durability <= 0.0f || (object->flags & GameObjectFlags::Hidden) != 0))
            continue;
        if (filter == WalkFilter::kFallen && object->durability > 0.0f) continue;
        callback.Invoke(object);
    }
    --m_walkDepth;
}

void TeamManager::EnumerateTeam(TeamID team, EnumCallback& callback) {
    if (!IsValidTeam(team)) return;
    Guard guard(m_lock);
    Walk(team, WalkFilter::kAll, callback);
}

void TeamManager::EnumerateFallen(TeamID team, EnumCallback& callback) {
    if (!IsValidTeam(team)) return;
    Guard guard(m_lock);
    Walk(team, WalkFilter::kFallen, callback);
}

void TeamManager::EnumerateAll(EnumCallback& callback) {
    Guard guard(m_lock);
    for (int32_t team = 0; team < kTeamCount; ++team) Walk(team, WalkFilter::kAll, callback);
}

void TeamManager::EnumerateHostiles(TeamID team, EnumCallback& callback) {
    if (!IsValidTeam(team)) return;
    Guard guard(m_lock);
    for (int32_t j = 0; j < kTeamCount; ++j) {
        if (m_rows[team].relations[j] == kTeamHostile) Walk(j, WalkFilter::kLive, callback);
    }
}

void TeamManager::EnumerateFriends(TeamID team, EnumCallback& callback) {
    if (!IsValidTeam(team)) return;
    Guard guard(m_lock);
    for (int32_t j = 0; j < kTeamCount; ++j) {
        if (m_rows[team].relations[j] == kTeamFriendly) Walk(j, WalkFilter::kAll, callback);
    }
}

namespace {

class DeliverEncountCheck final : public TeamManager::EnumCallback {
public:
    explicit DeliverEncountCheck(EncountCheckInfo& payload) : m_payload(payload) {}
    void Invoke(GameObjectBase* object) override {
        if (object->flags & GameObjectFlags::HearsEncountChecks) {
            object->DeliverMessage(GameObjectMessage::EncountCheck, &m_payload);
            return;
        }
        // The same test the message's receiver makes.
        if (object->encountered) return;
        const float distanceSq = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(object->GetPosition(), m_payload.position));
        if (!(distanceSq < m_payload.radius * m_payload.radius)) return;
        object->DeliverMessage(GameObjectMessage::EncountCheck, &m_payload);
    }

private:
    EncountCheckInfo& m_payload;
};

}  // namespace

void TeamManager::BroadcastEncountCheck(TeamID team, EncountCheckInfo& payload) {
    DeliverEncountCheck deliver(payload);
    EnumerateTeam(team, deliver);
}

int32_t TeamManager::CountAlive(TeamID team, bool excludeUncounted) {
    if (!IsValidTeam(team)) return 0;
    Guard guard(m_lock);
    int32_t count = 0;
    for (GameObjectBase* object : m_rows[team].objects) {
        if (object->durability <= 0.0f) continue;
        if (excludeUncounted && (object->flags & GameObjectFlags::Uncounted) != 0) continue;
        ++count;
    }
    return count;
}

int32_t TeamManager::CountBigAlive(TeamID team) {
    if (!IsValidTeam(team)) return 0;
    Guard guard(m_lock);
    int32_t count = 0;
    for (GameObjectBase* object : m_rows[team].objects) {
        if (object->durability > 0.0f && (object->flags & GameObjectFlags::Big) != 0) ++count;
    }
    return count;
}

void TeamManager::RemoveTeamObjects(TeamID team) {
    if (!IsValidTeam(team)) return;
    std::vector<xgs::game::SceneObjectHandle> objects;
    {
        Guard guard(m_lock);
        for (GameObjectBase* object : m_rows[team].objects) objects.push_back(object->LockSelf());
    }
    for (const xgs::game::SceneObjectHandle& object : objects)
        if (object) object->Remove();
}

void TeamManager::AddScoreToHostiles(TeamID team, float amount) {
    if (!IsValidTeam(team)) return;
    Guard guard(m_lock);
    for (int32_t j = 0; j < kTeamCount; ++j) {
        if (m_rows[team].relations[j] == kTeamHostile) m_rows[j].score += amount;
    }
}

void TeamManager::ResetScores() {
    Guard guard(m_lock);
    for (Row& row : m_rows) row.score = 0.0f;
}

void TeamManager::SetPreset(const int32_t (&table)[kTeamCount][kTeamCount]) {
    Guard guard(m_lock);
    for (int32_t i = 0; i < kTeamCount; ++i)
        for (int32_t j = 0; j < kTeamCount; ++j) m_rows[i].relations[j] = table[i][j];
}

void TeamManager::SetIdentityRelations() { SetPreset(kIdentityRelations); }
void TeamManager::SetDefaultRelations() { SetPreset(kDefaultRelations); }
void TeamManager::SetVersusRelations() { SetPreset(kVersusRelations); }
