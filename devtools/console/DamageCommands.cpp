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
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "net/sync/Network.h"
#include "script/mission/MissionMgr.h"

namespace db {

namespace {

using Weak = tpk::ut::WeakPtr<xgs::game::SceneObject>;

bool IsEnemy(const GameObjectBase& object) {
    return object.GetTeam() != 0 && !object.IsDead() && dynamic_cast<const SoldierBase*>(&object) == nullptr &&
           dynamic_cast<const VehicleBase*>(&object) == nullptr;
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
            const float rate = std::max(locked.object->damageTakenMultiplier, 0.001f);
            DamageInfo damage;
            damage.amount = (std::max(locked.object->durability, 0.0f) + std::max(locked.object->maxDurability, 1.0f)) * 2.0f / rate;
            damage.position = locked.object->GetPosition();
            damage.direction = {0.0f, -1.0f, 0.0f, 0.0f};
            hits.Add(weak, damage);
        }
        hits.SendDamage(nullptr, nullptr);
    }

    void TraceDeaths() {
        for (const Weak& weak : Collect([](const GameObjectBase& object) { return object.GetInfo() && !object.IsDead(); })) {
            const LockedGameObject locked = LockGameObject(weak);
            if (locked.object && m_seen.insert(locked.object).second) m_watched.push_back(weak);
        }
        for (auto it = m_watched.begin(); it != m_watched.end();) {
            const LockedGameObject locked = LockGameObject(*it);
            if (locked.object && !locked.object->IsDead()) {
                ++it;
                continue;
            }
            if (locked.object && locked.object->GetInfo())
                tpk::DebugPrint("net_dead : %s %s\n", locked.object->GetInfo()->key.ToString().c_str(),
                                typeid(*locked.object).name());
            it = m_watched.erase(it);
        }
    }

    static inline DamageConsole* s_instance = nullptr;
    bool m_killing = false;
    int32_t m_delay = 0;
    bool m_online = false;
    MissionScript* m_mission = nullptr;
    std::vector<Weak> m_watched;
    // Objects already watched once (a dead one is not watched again).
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
