#pragma once
// The owner of the one map loaded at a time: its archive and resources, the
// renderer link, the environment, the preloads and the objects made for the
// placement entries, and the queues through which objects made off the main
// thread reach the occlusion library and the physics world.
//
// One instance (created and deleted by the Application's "MapMgr" row). The
// asynchronous load phase may run on the resource-loader thread (a ".mac"
// resource); everything else runs on the main thread. stateLock orders the
// hand-over: while `loading` is set the command queue and the entity batch
// belong to the loading thread and the world-step hook leaves them alone.
// Distances in world units; the wind phase in radians per frame.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/text/StringUtil.h"
#include "base/threads/SpinLock.h"
#include "map/loading/CollapseRequest.h"
#include "map/loading/MapCommandQueue.h"
#include "map/loading/MapEntityBatch.h"
#include "map/loading/MapEnvironment.h"
#include "map/loading/MapParams.h"
#include "map/loading/MapPreload.h"
#include "map/loading/MapRendererLink.h"
#include "map/resource/MapResources.h"

#include "script/mission/RmpaManager.h"

namespace pal::physics {
class RigidBody;
class Shape;
class World;
}
namespace xgs::umbra {
class Object;
}

namespace map {

class MapCableMgr;
class MapRenderer;

// A water area announced by a preload: its collision shape (kept alive by
// the preload), rotation quaternion and position; made into a water phantom
// by the synchronous phase.
struct alignas(16) MapWaterArea {
    const pal::physics::Shape* shape = nullptr;
    uint64_t pad = 0;
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(MapWaterArea) == 48);

class MapMgr : public tpk::ut::Singleton<MapMgr> {
public:
    static constexpr size_t kQueueReserve = 0x400000;
    static constexpr float kWindStep = 0.0125f;

    MapMgr();
    ~MapMgr() override;

    // Rebuilds the map-wide parameters; true when the file's root is there.
    bool LoadMapParams();
    // The load entry: drops a pending visibility callback, unloads when the
    // weather differs from the loaded one, then both phases. False when
    // either fails (the trace names the step).
    bool Load(const tpk::fs::PathKey& map, const char16_t* weather, bool collision);
    bool LoadAsync(const tpk::fs::PathKey& map, bool collision);
    bool LoadSync(const tpk::fs::PathKey& map, const char16_t* weather);
    void Unload();

    tpk::ut::SmartPtr<MapEnvironment> GetEnvironment() const { return m_environment; }
    // The object made for the placement entry with these four key words,
    // empty when none is alive.
    tpk::ut::WeakPtr<xgs::game::SceneObject> FindObjectByKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const;
    // Breaks the objects of the listed placement indices with one copy of
    // the damage marked as linked (flag 0x4).
    void ApplyDamageToObjects(const uint32_t* indices, uint32_t count, const ::DamageInfo& damage);
    void RequestCollapse(const tpk::ut::WeakPtr<xgs::game::SceneObject>& requester, const tpk::mt::Matrix& world,
                         const CollapseParam& param, bool removeRequester);

    // Per frame (main thread), world-step begin and scene end. Update hands
    // a loaded map's environment to the scene and the renderer (far clip,
    // scene type, lights, ambient, shadow direction, fog, bloom once per
    // change); without a loaded map the scene keeps its own lighting.
    void Update();
    void ApplyEnvironment(MapEnvironment& environment);
    void OnWorldStepBegin();
    void OnSceneEnd();

    // Records the entity batch's pending adds as one add-entities command.
    void RecordEntityList();

    // The object creation of the synchronous phase: the tree group, one
    // object per placement entry (objects[i] for entry i, the preloads'
    // owners), the recorded commands run and `loading` cleared, the bodies
    // added, the terrain pieces' trees planted and the synchronised objects
    // registered. `terrain` receives a handle per ".shfb" entry (empty when
    // its archive entry is missing). Always true.
    bool CreateObjects(std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& terrain);
    // The cable build: a capsule probe phantom in the world (always made
    // and removed, even for no cables), the section (null: none) handed to
    // the manager (null: none), one wire set per pair, registration.
    static void BuildCableBlocks(MapCableMgr* cables, MapResources* resources, const uint8_t* section, size_t size,
                                 pal::physics::World* world);
    // Every live terrain object plants its trees into the group.
    static void InitializeTrees(const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& terrain,
                                xgs::game::SceneObject& group);
    // A tree member's seed: the entry's seed word, else the wrapping sum of
    // its four key words.
    static uint32_t TreeSeed(const uint8_t* entry);
    // The inner step labels of object creation, in order.
    static constexpr const char16_t* kObjectSteps[] = {u" object_init", u" advance_init", u" havok_entries_init",
                                                       u" InitializeTree", u" havok_entries_init_2"};

    // The ten recorded commands, each naming the object its payload points
    // at (WithdrawCommands). Each returns false when the queue could not
    // take the record.
    bool RecordCreateObject(xgs::umbra::Object* object, const tpk::mt::Matrix& world);
    bool RecordSetBit(xgs::umbra::Object* object, uint32_t bit, bool on);
    bool RecordCullDistance(xgs::umbra::Object* object, float nearDistance, float farDistance);
    bool RecordRenderCost(xgs::umbra::Object* object, uint32_t cost);
    bool RecordSetMatrix(xgs::umbra::Object* object, const tpk::mt::Matrix& world);
    bool RecordAddEntities(pal::physics::RigidBody* const* bodies, uint32_t count);
    bool RecordPhysicsOwner(pal::physics::RigidBody* body, const Preload_Base* preload);
    bool RecordWaterArea(const MapWaterArea& area);
    // Every record of both queues that names the object (an occlusion
    // object, a body, a water area's shape) is dropped, and its entries in
    // add-entities lists read null: for an object that dies before the
    // queues run. Occlusion objects withdraw themselves as they die; the
    // owners of bodies withdraw them. Returns how many were touched.
    size_t WithdrawCommands(const void* named);

    // Objects made after the load (collapses and their remainders) forget
    // the map with the placement's objects when it unloads.
    void AdoptObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) { m_formerObjects.push_back(object); }

    // Crash models register their factory; null makes requests create nothing.
    static void SetCollapseFactory(CollapseFactory* factory);
    // The preload classes register theirs; null makes no preloads.
    static void SetPreloadFactory(PreloadFactory* factory);
    // The preload a class's resource name asks for, by its extension (exact
    // case); `params` is the class's parameter document.
    static PreloadKind PreloadKindOf(const char16_t* name, const tpk::TpoDocument& params);
    // The preload step of the asynchronous phase: one handle per placement
    // entry (empty when none was made), then the add-entities command.
    // False when the program closes during the step.
    bool MakePreloads();

    // Members other parts of the map read.
    const uint8_t* placement = nullptr;
    size_t placementSize = 0;
    const uint8_t* objectTable = nullptr;
    size_t objectTableSize = 0;
    const uint8_t* missionMapData = nullptr;
    // The mission-map data registered with the mission manager's rmpaManager
    // ("map.rmpa"); removed again at unload.
    const rmpaManager::Handle& MissionData() const { return m_missionData; }
    MapRendererLink& Renderer() const { return GetMapRendererLink(); }
    // The map renderer, made with the manager: the visibility callback that
    // draws the map's models and its sky.
    MapRenderer& GetMapRenderer() const { return *m_mapRenderer; }
    // The loaded map's files and resource store; empty when no map is loaded.
    const tpk::ut::SmartPtr<MapResources>& Resources() const { return m_resources; }
    const tpk::ut::SmartPtr<MapParams>& Params() const { return m_params; }
    const tpk::WideString& Weather() const { return m_weather; }
    float windStep = 0.0f;
    // Stepped by Update on the main thread; the render thread reads it for
    // the grass and leaves' sway, hence atomic (relaxed: a frame-old value
    // only lags the sway by a step).
    std::atomic<float> windPhase{0.0f};
    float windValue = 0.0f;
    bool IsBusy() const;
    bool IsLoading() const;
    bool IsAsyncDone() const { return m_asyncDone; }
    std::map<const Preload_Base*, xgs::game::SceneObject*> preloadOwners;
    std::vector<tpk::ut::SmartPtr<Preload_Base>> preloads;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> objects;
    // The map's tree group (trees and props, placed and grown).
    tpk::ut::WeakPtr<xgs::game::SceneObject> treeGroup;
    std::vector<MapWaterArea> waterAreas;
    MapCommandQueue snapshotQueue;
    MapCommandQueue commandQueue;
    MapEntityBatch entityBatch;
    const tpk::fs::PathKey& MapKey() const { return m_mapKey; }
    const tpk::ut::SmartPtr<MapBlockManager>& Grass() const { return m_grass; }
    const tpk::ut::SmartPtr<MapBlockManager>& Trees() const { return m_trees; }
    const tpk::ut::SmartPtr<MapBlockManager>& Cables() const { return m_cables; }
    size_t PendingCollapseCount() const { return m_collapseRequests.size(); }
    // How many asynchronous phases did their full work (diagnostics).
    uint32_t AsyncPhaseCount() const { return m_asyncPhases; }
    // How many terrain pieces of the loaded map got a preload.
    uint32_t TerrainPreloadCount() const { return m_terrainPreloads; }

private:
    // The physics world of the running scene, null when there is none.
    static pal::physics::World* SceneWorld();
    void MakeBlockManagers();
    // "map::sync::grass_init": the grass texture and rule keys, the grass
    // regions of the placement scattered, every live terrain piece's grown
    // grass; nothing without "grass.merge.dds" or "grass.merge.tpo".
    void InitGrass(const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& terrain);
    // "map::sync::cable_init": the placement's cable section into the cable
    // manager's blocks.
    void InitCables();
    void SetLoading(bool value);
    bool LoadArchive(const tpk::fs::PathKey& map, bool collision);
    void ReleaseMissionData();
    // The objects of the unloading map (this load's and earlier loads')
    // forget its records and leave.
    void ForgetObjects();
    // The load's handles go to m_formerObjects (the live ones).
    void ReleaseObjectHandles();
    // The move-area box from the "move_limit" rectangle: the first area of
    // the first non-empty area group only. False when that is no such area.
    static bool ApplyMoveLimit(const rmpaManager::MapMissionData& data);
    // "map.rmpa": the mission-map data, the move limit, the water areas.
    void SetUpMissionMap();
    void MakeWaterPhantoms();

    tpk::ut::SmartPtr<MapResources> m_resources;
    tpk::ut::SmartPtr<MapParams> m_params;
    tpk::WideString m_weather;
    bool m_busy = false;
    bool m_asyncDone = false;
    std::list<tpk::ut::SmartPtr<CollapseRequest>> m_fixedCollapseRequests;
    std::list<tpk::ut::SmartPtr<CollapseRequest>> m_collapseRequests;
    mutable tpk::th::SpinLock m_stateLock;
    bool m_loading = false;
    tpk::fs::PathKey m_mapKey;
    tpk::ut::SmartPtr<MapEnvironment> m_environment;
    tpk::ut::SmartPtr<MapBlockManager> m_grass;
    tpk::ut::SmartPtr<MapBlockManager> m_trees;
    tpk::ut::SmartPtr<MapBlockManager> m_cables;
    uint32_t m_asyncPhases = 0;
    uint32_t m_terrainPreloads = 0;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_formerObjects;
    rmpaManager::Handle m_missionData;
    // The rmpaManager m_missionData was added to.
    rmpaManager* m_missionDataOwner = nullptr;
    std::unique_ptr<MapRenderer> m_mapRenderer;
};

}  // namespace map
