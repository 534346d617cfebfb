#pragma once
// The civilian generator: an invisible scene object at the start point of a
// mission route. Once a camera comes within its activation radius it
// releases a civilian every `interval` steps (spawns left + 1 of them, the
// first at once), each drawn from its class files, standing on the ground
// across the route's width, on team 4, invulnerable and riding the
// generator; each gets an EscapeRouteExplorer that runs it along the route
// in a lane of its own, and is retired after `lifetime` steps. When every
// civilian is gone (or on the scene's broadcast 0x8000001b) the generator
// removes itself, and the civilians riding it with it.
//
// Online the host's generator sends each spawn's seed and number; the
// guests' copies repeat the spawn from them. Main thread only. Owned by the
// scene system's lists; the route belongs to the mission-map data, which
// outlives the generator. Times in steps of 1/60 s, distances in world units.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/scene/SceneObject.h"
#include "game/objects/StateMachine.h"
#include "script/mission/RmpaRecords.h"

class GameObjectBase;
namespace tpk {
class SerialStream;
}
namespace xgs::game {
class System;
}

class PeopleGenerator : public xgs::game::SceneObject {
public:
    static constexpr uint32_t kMsgRemoveAll = 0x8000001b;
    static constexpr int32_t kTeam = 4;
    static constexpr float kAiLevel = 1.0f;
    static constexpr uint32_t kGroundFilter = 19;
    static constexpr float kProbeHeight = 1000.0f;
    static constexpr float kProbeBottom = -1000.0f;
    static constexpr int32_t kSyncPeriod = 14;
    static constexpr float kDefaultActivationRadius = 65535.0f;
    // The creation function refuses more than this many spawns or class files.
    static constexpr int32_t kMaxSpawns = 4096;
    static constexpr size_t kMaxClassFiles = 256;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        int32_t noRoute = 0;
        rmpa::Route route;
        int32_t startPoint = -1;
        float activationRadius = kDefaultActivationRadius;
        int32_t lifetime = 0;
        int32_t spawnsLeft = 0;
        int32_t interval = 0;
        std::vector<std::pair<std::u16string, int32_t>> classFiles;
        // A guest's copy of the host's generator: it spawns only from events.
        bool remoteCopy = false;
    };

    struct Spawned {
        tpk::ut::WeakPtr<xgs::game::SceneObject> object;
        int32_t countdown = 0;
    };

    explicit PeopleGenerator(InitParam& param);
    ~PeopleGenerator() override;

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    // A spawn event of the host's generator {int seed, int spawn number}.
    // Taken only by a remote copy, and at most spawns left + 1 times; a
    // cut-short event is refused (traced).
    void ReceiveEvent(tpk::SerialStream& stream);

    tpk::mt::Vector GetRootPosition() const;
    // The direction from the start point to its first link (w: the start
    // point's way-point width, 1 without one); (0, 0, 0, 1) without a route.
    tpk::mt::Vector GetSpawnDirection() const;
    // The ground under (x, height, z) along filter 19: true and the hit, or
    // false and the start of the ray.
    static bool ProbeGround(const tpk::mt::Vector& point, float height, tpk::mt::Vector& out);
    // One civilian from the 16-bit seed; false when none was made.
    bool SpawnOne(uint64_t seed, bool fromNetwork);

    void WaitForView(int32_t phase, void* a, void* b);
    void Spawning(int32_t phase, void* a, void* b);
    void WaitForEnd(int32_t phase, void* a, void* b);

    const InitParam& Record() const { return m_record; }
    const std::vector<Spawned>& GetSpawned() const { return m_spawned; }
    bool IsWaitingForView() const { return m_agent.IsRunning(&PeopleGenerator::WaitForView); }
    bool IsSpawning() const { return m_agent.IsRunning(&PeopleGenerator::Spawning); }
    bool IsWaitingForEnd() const { return m_agent.IsRunning(&PeopleGenerator::WaitForEnd); }
    int32_t GetSpawnNumber() const { return m_spawnNumber; }
    int32_t GetSpawnTimer() const { return m_spawnTimer; }
    int32_t GetSpawnsLeft() const { return m_record.spawnsLeft; }
    int32_t GetReceivedEvents() const { return m_receivedEvents; }

private:
    void SendSpawnEvent(uint64_t seed, int32_t number);

    InitParam m_record;
    int32_t m_spawnTimer = 0;
    std::vector<Spawned> m_spawned;
    StateMachine::RunRecord m_run;
    StateMachine::Agent<PeopleGenerator> m_agent;
    int32_t m_spawnNumber = 0;
    // Spawn events a copy may still take: the host makes spawns left + 1.
    int32_t m_eventsAllowed = 0;
    int32_t m_receivedEvents = 0;
};

// The creation function behind the mission's crowd command: checks the
// record (class files, a start point with links), makes the generator in
// the scene and returns it; null, with a trace line, when it refuses.
PeopleGenerator* CreatePeopleGenerator(xgs::game::System& scene, PeopleGenerator::InitParam& param);
