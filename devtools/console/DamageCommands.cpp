#include "devtools/console/DamageCommands.h"

#include <cstdint>

#include <algorithm>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "base/text/DebugPrint.h"
#include "devtools/console/ConsoleArgs.h"
#include "framework/scene/System.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "net/sync/Network.h"
#include "script/mission/MissionCast.h"
#include "script/mission/MissionMgr.h"

namespace db {

namespace {

using Weak = tpk::ut::WeakPtr<xgs::game::SceneObject>;

// Every live object of the enemies' team (what a mission's clear counts,
// whatever its class), and the live objects of the other teams but the
// players' that are neither soldiers nor vehicles.
bool IsEnemy(const GameObjectBase& object) {
    if (object.IsDead() || object.GetTeam() == mission_cast::kPlayers) return false;
    return object.GetTeam() == mission_cast::kEnemies || (dynamic_cast<const SoldierBase*>(&object) == nullptr &&
                                                           dynamic_cast<const VehicleBase*>(&object) == nullptr);
}

MissionScript* CurrentMission() {
    MissionMgr* missions = MissionMgr::GetInstance();
    return missions ? missions->GetMission() : nullptr;
}

bool GameRuns() {
    net::Network* network = net::Network::GetInstance();
    return network && network->AcquireGameSession().IsValid();
}

class DamageConsole final : public xgs::debug::System::Module {
public:
    DamageConsole() : Module(u"DamageConsole") { s_instance = this; }
    ~DamageConsole() override {
        if (s_instance == this) s_instance = nullptr;
    }
    static DamageConsole* Get() { return s_instance; }

    void StartKilling(int32_t delayFrames) {
        m_delay = std::max(delayFrames, 0);
        m_killing = true;
        m_online = GameRuns();
        m_mission = CurrentMission();
    }

    void Update(const xgs::game::UpdateContext&) override {
        if (m_killing && m_delay > 0) {
            --m_delay;
        } else if (m_killing) {
            if ((m_online && !GameRuns()) || CurrentMission() != m_mission) {
                m_killing = false;
                tpk::DebugPrint("enemy_kill_all : ends with the game\n");
            } else {
                KillEnemies();
            }
        }
        TraceDeaths();
    }

private:
    // Collected first: a death changes the team lists the walk holds.
    template <class Keep>
    static std::vector<Weak> Collect(Keep keep) {
        std::vector<Weak> found;
        TeamManager* teams = TeamManager::GetInstance();
        if (!teams) return found;
        struct Walk final : TeamManager::EnumCallback {
            Keep* keep;
            std::vector<Weak>* found;
            void Invoke(GameObjectBase* object) override {
                if (object && (*keep)(*object)) found->push_back(Weak(object->LockSelf()));
            }
        } walk;
        walk.keep = &keep;
        walk.found = &found;
        teams->EnumerateAll(walk);
        return found;
    }

    void KillEnemies() {
        const std::vector<Weak> enemies = Collect([](const GameObjectBase& object) { return IsEnemy(object); });
        if (enemies.empty()) return;
        HitResultList hits;
        for (const Weak& weak : enemies) {
            const LockedGameObject locked = LockGameObject(weak);
            if (!locked.object) continue;
            // Enough to pass the object's own rate and any durability left.
            // Offline forced, as a hit without a struck body reaches no core,
            // shielded hull or damage window; in an online game plain, as the
            // peers learn of a kill only from a hit they can apply too.
            const float rate = std::max(locked.object->damageTakenMultiplier, 0.001f);
            DamageInfo damage;
            damage.amount = (std::max(locked.object->durability, 0.0f) + std::max(locked.object->maxDurability, 1.0f)) * 2.0f / rate;
            damage.position = locked.object->GetPosition();
            damage.direction = {0.0f, -1.0f, 0.0f, 0.0f};
            if (!m_online) damage.flags |= DamageFlags::Forced;
            hits.Add(weak, damage);
        }
        hits.SendDamage(nullptr, nullptr);
    }

    // Each networked object once when first seen here ("net_seen : KEY
    // CLASS own|copy at X Y Z"), once when it dies ("net_dead : KEY CLASS")
    // and once when it has left the scene ("net_gone : KEY CLASS step N",
    // the scene's simulation step): what
    // two programs' logs compare of who exists where.
    void TraceDeaths() {
        for (const Weak& weak : Collect([](const GameObjectBase& object) { return object.GetInfo() && !object.IsDead(); })) {
            const LockedGameObject locked = LockGameObject(weak);
            if (!locked.object || !m_seen.insert(locked.object).second) continue;
            Watched watched{weak, locked.object, locked.object->GetInfo()->key.ToString(), typeid(*locked.object).name()};
            const tpk::mt::Vector at = locked.object->GetPosition();
            tpk::DebugPrint("net_seen : %s %s %s at %.2f %.2f %.2f\n", watched.key.c_str(), watched.kind.c_str(),
                            locked.object->IsRemoteCopy() ? "copy" : "own", static_cast<double>(at.x),
                            static_cast<double>(at.y), static_cast<double>(at.z));
            m_watched.push_back(std::move(watched));
        }
        for (auto it = m_watched.begin(); it != m_watched.end();) {
            const LockedGameObject locked = LockGameObject(it->object);
            if (locked.object && !it->dead && locked.object->IsDead()) {
                tpk::DebugPrint("net_dead : %s %s\n", it->key.c_str(), it->kind.c_str());
                it->dead = true;
            }
            if (locked.object) {
                ++it;
                continue;
            }
            const xgs::game::System* scene = xgs::game::System::GetInstance();
            tpk::DebugPrint("net_gone : %s %s step %d\n", it->key.c_str(), it->kind.c_str(),
                            scene ? scene->GetStepCounter() : 0);
            // A later object may take the same address.
            m_seen.erase(it->raw);
            it = m_watched.erase(it);
        }
    }

    static inline DamageConsole* s_instance = nullptr;
    bool m_killing = false;
    int32_t m_delay = 0;
    bool m_online = false;
    MissionScript* m_mission = nullptr;
    struct Watched {
        Weak object;
        const GameObjectBase* raw = nullptr;
        std::string key, kind;
        bool dead = false;
    };
    std::vector<Watched> m_watched;
    // Objects being watched (a dead one stays watched until it is gone).
    std::set<const GameObjectBase*> m_seen;
};

}  // namespace

bool EnemyKillAll(const xgs::debug::CommandArgs& args) {
    DamageConsole* console = DamageConsole::Get();
    if (!console) return RefuseRow(u"there is no damage console");
    if (args.Count() > 0 && !ArgumentInRange(args[0].i, 0, INT32_MAX, u"frames")) return false;
    net::Network* network = net::Network::GetInstance();
    if (network && network->HasAnySession() && !network->IsHost()) {
        tpk::DebugPrint("enemy_kill_all : only the host kills\n");
        return false;
    }
    const int32_t delay = args.Count() > 0 ? args[0].i : 0;
    console->StartKilling(delay);
    tpk::DebugPrint("enemy_kill_all : every enemy dies each frame from frame %d until the game ends\n", delay);
    return true;
}

bool NetworkArm(const xgs::debug::CommandArgs& args) {
    if (args.Count() < 1 || !args[0].text) return false;
    const LockedGameObject locked = LockGameObject(CurrentObject());
    auto* soldier = dynamic_cast<SoldierBase*>(locked.object);
    if (!soldier) {
        tpk::DebugPrint("network_arm : the current object is no soldier\n");
        return false;
    }
    const std::u16string file = std::u16string(u"app:/") + args[0].text;
    if (!soldier->AddWeapon(file.c_str())) {
        tpk::DebugPrint(u"network_arm : %ls made no weapon\n", file.c_str());
        return false;
    }
    soldier->SelectInitialWeapons();
    tpk::DebugPrint(u"network_arm : %ls\n", file.c_str());
    return true;
}

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeDamageConsoleModule() {
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new DamageConsole);
}

}  // namespace db
