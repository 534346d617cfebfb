/*
 * Loads a map in two phases and drives it afterwards. LoadAsync reads the archive and makes the
 * preloads, whose scene changes are recorded in commandQueue instead of being carried out;
 * LoadSync then creates the objects, runs that queue and flushes the queued physics bodies.
 * snapshotQueue keeps a copy of the recording, so a prepared map can be set up again in a new
 * scene without new preloads. While the loading flag is set, OnWorldStepBegin touches neither
 * queue nor batch. placement, objectTable and missionMapData point into buffers that m_resources
 * keeps, so whatever reads them has to be let go before m_resources is.
 */
#include "map/loading/MapMgr.h"

#include <cmath>
#include <cstring>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/visibility/Object.h"
#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Framework.h"
#include "framework/scene/System.h"
#include "graphics/device/Device.h"
#include "game/objects/MoveAreaManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "base/data/Tpo.h"
#include "map/loading/GrassKind.h"
#include "map/loading/LoadStepTimer.h"
#include "map/loading/MapPlacement.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/MapCableMgr.h"
#include "map/rendering/MapGrassMgr.h"
#include "map/rendering/MapRenderer.h"
#include "map/objects/MapNetworkLink.h"
#include "map/objects/MapObject_AnimationModel.h"
#include "map/objects/MapObject_Model.h"
#include "map/objects/MapObject_Shf.h"
#include "map/objects/MapObject_Structure.h"
#include "map/objects/MapObject_Trees.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "script/mission/MissionMgr.h"

namespace map {

namespace {

// Neither factory is owned here. While they are null, collapse requests are taken off their lists
// without effect and each preload slot stays empty.
CollapseFactory* g_collapseFactory = nullptr;
PreloadFactory* g_preloadFactory = nullptr;

// The phase wraps before it leaves the float range.
constexpr float kWindWrap = 1.7014118e38f;  // 2^127

struct MatrixPayload {
    tpk::mt::Matrix world;
    xgs::umbra::Object* object;
};
// RunCreateObject and RunSetMatrix step over exactly 80 bytes, so a payload that outgrew the slot
// would run into the next command.
static_assert(sizeof(MatrixPayload) <= 80);

struct BitPayload {
    xgs::umbra::Object* object;
    uint32_t on;
};
struct CullPayload {
    xgs::umbra::Object* object;
    float nearDistance;
    float farDistance;
};
struct CostPayload {
    xgs::umbra::Object* object;
    uint32_t cost;
};
struct OwnerPayload {
    pal::physics::RigidBody* body;
    const Preload_Base* preload;
};
// With 8-byte pointers CullPayload fills its slot exactly: 8 + 4 + 4 = 16. Another field would
// need a larger kind of command, with a matching step in its Run function.
static_assert(sizeof(BitPayload) <= 16 && sizeof(CullPayload) <= 16 && sizeof(CostPayload) <= 16 &&
              sizeof(OwnerPayload) <= 16);

// The add-entities payload: the count on its own 8 bytes, then the bodies.
constexpr size_t kEntityListHead = 8;

template <typename T>
T ReadPayload(const uint8_t* payload) {
    // Copied out byte by byte because a payload is only a position in a byte stream; T must be
    // trivially copyable.
    T value;
    std::memcpy(&value, payload, sizeof(T));
    return value;
}

MapMgr& Manager(void* context) { return *static_cast<MapMgr*>(context); }

// Like the other Run functions, it returns the address just past its own payload, even when the
// object is null and nothing was done. A wrong step would make the queue read the next command
// from the wrong place.
const uint8_t* RunCreateObject(void*, const uint8_t* payload) {
    const auto p = ReadPayload<MatrixPayload>(payload);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (p.object && scene) p.object->Create(scene->GetCell(), p.world);
    return payload + 80;
}

// The bit is part of the function, so the payload needs only the on/off word. Other bits are kept:
// with a mask of 0x5 and Bit 0x4, off gives 0x1 and on leaves 0x5.
template <uint32_t Bit>
const uint8_t* RunSetBit(void*, const uint8_t* payload) {
    const auto p = ReadPayload<BitPayload>(payload);
    if (p.object) p.object->SetBitmask(p.on ? (p.object->Bitmask() | Bit) : (p.object->Bitmask() & ~Bit));
    return payload + 16;
}

const uint8_t* RunCullDistance(void*, const uint8_t* payload) {
    const auto p = ReadPayload<CullPayload>(payload);
    if (p.object) {
        if (pal::occlusion::Object* library = p.object->Library()) library->SetCullDistance(p.nearDistance, p.farDistance);
        // Stored squared, so a far distance of 200 becomes 40000. It is set even when there is no
        // library object to take the plain distances.
        p.object->SetCullDistanceSquared(p.farDistance * p.farDistance);
    }
    return payload + 16;
}

const uint8_t* RunRenderCost(void*, const uint8_t* payload) {
    const auto p = ReadPayload<CostPayload>(payload);
    if (p.object && p.object->Library()) p.object->Library()->SetRenderCost(static_cast<float>(p.cost));
    return payload + 16;
}

const uint8_t* RunSetMatrix(void*, const uint8_t* payload) {
    const auto p = ReadPayload<MatrixPayload>(payload);
    if (p.object) p.object->SetMatrix(p.world);
    return payload + 80;
}

const uint8_t* RunAddEntities(void* context, const uint8_t* payload) {
    const auto count = ReadPayload<uint32_t>(payload);
    // The bodies are only queued here. They enter the world at the next entityBatch.Flush, which
    // is why callers run the command queue before they flush.
    const uint8_t* bodies = payload + kEntityListHead;
    // A body whose owner let it go before the queue ran reads null.
    for (uint32_t i = 0; i < count; ++i)
        if (auto* body = ReadPayload<pal::physics::RigidBody*>(bodies + i * sizeof(void*)))
            Manager(context).entityBatch.QueueAdd(body);
    // Null entries still take up their place, so the step uses the full count: three bodies with
    // 8-byte pointers take 8 + 24 = 32 bytes.
    return bodies + size_t{count} * sizeof(void*);
}

const uint8_t* RunPhysicsOwner(void* context, const uint8_t* payload) {
    const auto p = ReadPayload<OwnerPayload>(payload);
    // The preload pointer serves only as a lookup key and is never followed here. CreateObjects
    // has to fill preloadOwners before it runs the queue, or the body would get no owner.
    const auto& owners = Manager(context).preloadOwners;
    if (auto it = owners.find(p.preload); p.body && it != owners.end() && it->second)
        p.body->SetProperty(0, reinterpret_cast<uint64_t>(it->second));
    return payload + 16;
}

const uint8_t* RunWaterArea(void* context, const uint8_t* payload) {
    auto& areas = Manager(context).waterAreas;
    // Grows in steps of at least 2, 6 and 14 entries when starting from nothing.
    if (areas.size() == areas.capacity()) areas.reserve(areas.capacity() * 2 + 2);
    areas.push_back(ReadPayload<MapWaterArea>(payload));
    return payload + 48;
}

void TraceInvalidGrassTpo(const MarcEntryView& entry) {
    uint32_t word = 0;
    if (entry.data && entry.size >= 4) std::memcpy(&word, entry.data, 4);
    tpk::DebugPrint("invalid TPO data : %X\n", word);
}

// Every occlusion object that dies takes its recorded set-up with it.
void WithdrawObjectCommands(const xgs::umbra::Object& object) {
    // Without this a queue would keep the address of a dead object and call into it on the next
    // run. Both queues are searched, as the snapshot may be run again much later.
    if (MapMgr* manager = MapMgr::GetInstance()) manager->WithdrawCommands(&object);
}

void WaitRenderIdle() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated()) device.WaitIdle();
}

// The map renderer leaves the callback list only from the main thread (or
// without a render thread): the render thread walks that list.
void UnregisterMapRenderer(MapRenderer& renderer) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // On any other thread the renderer stays registered while a device exists, so callers that go
    // on to free render data belong on the main thread.
    if (device.IsCreated() && !device.IsMainThread()) return;
    // The wait comes after the renderer has left the list: frames already under way finish with
    // the old data, and no new one starts with it.
    if (renderer.Unregister()) WaitRenderIdle();
}

}  // namespace

MapMgr::MapMgr() {
    // Set before anything can be recorded. The destructor clears it first, so occlusion objects
    // that die during shutdown no longer call into a manager that is being taken apart.
    xgs::umbra::Object::SetDestroyHook(&WithdrawObjectCommands);
    snapshotQueue.Reserve(kQueueReserve);
    commandQueue.Reserve(kQueueReserve);
    m_environment = tpk::ut::MakeShared<MapEnvironment>();
    LoadMapParams();
    m_mapRenderer = std::make_unique<MapRenderer>(this);
}

MapMgr::~MapMgr() {
    xgs::umbra::Object::SetDestroyHook(nullptr);
    UnregisterMapRenderer(*m_mapRenderer);
    // The scene may keep the map objects a little longer; they let their
    // preloads and records go with the map, before the models those
    // preloads were built through.
    ForgetObjects();
    m_mapRenderer->ReleaseRenderers();
    // The renderer's tables hold the map's models, which must go while the
    // graphics device that made their materials is still there.
    GetMapRendererLink().ResetMapData();
    // Bodies still queued leave with their references; nothing else is
    // touched (the scene's world may already be gone).
    entityBatch.Discard(nullptr);
}

void MapMgr::SetCollapseFactory(CollapseFactory* factory) { g_collapseFactory = factory; }

void MapMgr::SetPreloadFactory(PreloadFactory* factory) { g_preloadFactory = factory; }

PreloadKind MapMgr::PreloadKindOf(const char16_t* name, const tpk::TpoDocument& params) {
    if (!name) return PreloadKind::None;
    const std::u16string_view text(name);
    // The last dot decides, and the comparison is case-sensitive: "gate.old.mdx" is a model,
    // "gate.MDX" is nothing.
    const size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos) return PreloadKind::None;
    const std::u16string_view extension = text.substr(dot);
    if (extension == u".mosb") return PreloadKind::Structure;
    // Only the presence of the key counts, not its value. CreateObjects repeats this test when it
    // creates the object, and the two must agree or an object would be given a preload of the
    // other kind.
    if (extension == u".mdx")
        return params.FindIndex(u"HAS_ANIMATION") >= 0 ? PreloadKind::AnimationModel : PreloadKind::Model;
    if (extension == u".shfb") return PreloadKind::Shf;
    return PreloadKind::None;
}

// Appends exactly one slot for each placement entry, empty ones included, because CreateObjects
// pairs preloads[i] with entry i. Skipping a slot would shift all later preloads onto the wrong
// objects.
bool MapMgr::MakePreloads() {
    const uint32_t count = placement ? MapPlacement::EntryCount(placement) : 0;
    preloads.reserve(preloads.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        // On a quit the list stays short. The false result keeps LoadAsync from setting
        // m_asyncDone, so this half-made map is not taken over later.
        if (xgs::IsQuitRequested()) return false;
        PreloadParam param;
        param.manager = this;
        param.index = i;
        param.entry = MapPlacement::Entry(placement, i);
        param.classRecord = MapPlacement::ClassRecord(param.entry);
        param.mapoRecord = objectTable ? MapObjectTable::Record(objectTable, i) : nullptr;
        param.world = MapPlacement::EntryMatrix(param.entry);
        const char16_t* name = MapPlacement::ClassName(param.classRecord);
        tpk::TpoDocument document;
        const uint8_t* blob = MapPlacement::ClassParameters(param.classRecord);
        if (blob) {
            // The blob runs to the end of the placement file at most.
            const size_t room = placementSize - static_cast<size_t>(blob - placement);
            // A blob that is no parameter file leaves the document empty
            // (Attach writes the trace line).
            document.Attach(const_cast<uint8_t*>(blob), room);
        }
        param.params = &document;
        const PreloadKind kind = PreloadKindOf(name, document);
        std::u16string baseName;
        if (kind == PreloadKind::Shf) {
            const std::u16string full(name);
            // For "hill_03.shfb" the base name is "hill_03", and the colour and normal members are
            // "hill_03.cols.tpo" and "hill_03.norm.tpo". Both are optional: their lookup results
            // are ignored.
            baseName = full.substr(0, full.rfind(u'.'));
            const bool found = m_resources && m_resources->FindEntry(name, &param.shf);
            if (found) {
                m_resources->FindEntry((baseName + u".cols.tpo").c_str(), &param.colors);
                m_resources->FindEntry((baseName + u".norm.tpo").c_str(), &param.normals);
                // Points into the local string, as param.params points to the local document. Both
                // end with this loop step, so a preload has to copy what it wants to keep during
                // Create.
                param.baseName = baseName.c_str();
            }
            if (!found) {
                preloads.emplace_back();
                continue;
            }
        }
        tpk::ut::SmartPtr<Preload_Base> preload;
        if (kind != PreloadKind::None && g_preloadFactory) preload = g_preloadFactory->Create(kind, param);
        if (preload && kind == PreloadKind::Shf) ++m_terrainPreloads;
        preloads.push_back(preload);
    }
    // Records the bodies that the preloads queued in entityBatch as one command. LoadSync discards
    // the batch before it creates objects, so it is this command that queues the bodies again, on
    // the first load as well as on each later run of the snapshot.
    RecordEntityList();
    return true;
}

pal::physics::World* MapMgr::SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

// The two flags fall at different times. m_loading ends in CreateObjects, once the recorded set-up
// has run; m_busy lasts until grass and cables are built as well.
bool MapMgr::IsBusy() const {
    tpk::th::SpinLockGuard guard(m_stateLock);
    return m_busy;
}

bool MapMgr::IsLoading() const {
    tpk::th::SpinLockGuard guard(m_stateLock);
    return m_loading;
}

void MapMgr::SetLoading(bool value) {
    tpk::th::SpinLockGuard guard(m_stateLock);
    m_loading = value;
}

bool MapMgr::LoadMapParams() {
    m_params.Reset();
    m_params = tpk::ut::MakeShared<MapParams>();
    return m_params->HasRoot();
}

void MapMgr::MakeBlockManagers() {
    MapRendererLink& link = GetMapRendererLink();
    MapRenderer* renderer = m_mapRenderer.get();
    m_trees = link.CreateBlockManager(MapBlockManager::Kind::Trees, MapRendererLink::kTreeFirst,
                                      MapRendererLink::kTreeSecond, renderer);
    m_grass = link.CreateBlockManager(MapBlockManager::Kind::Grass, MapRendererLink::kGrassFirst,
                                      MapRendererLink::kGrassSecond, renderer);
    m_cables = link.CreateBlockManager(MapBlockManager::Kind::Cables, 0.0f, 0.0f, renderer);
}

void MapMgr::InitCables() {
    // The cable section's offset sits in the placement header's last word.
    constexpr size_t kCableOffsetField = 124;
    const uint8_t* section = nullptr;
    size_t size = 0;
    if (placement && placementSize >= MapPlacement::kHeaderSize) {
        uint32_t offset = 0;
        std::memcpy(&offset, placement + kCableOffsetField, sizeof(offset));
        // Offset 0 means the map has no cables. A valid section runs to the end of the file:
        // offset 4200 in a file of 5000 bytes leaves 800. Otherwise a null section of size 0 is
        // passed on.
        if (offset != 0 && offset < placementSize) {
            section = placement + offset;
            size = placementSize - offset;
        }
    }
    BuildCableBlocks(dynamic_cast<MapCableMgr*>(m_cables.Get()), m_resources.Get(), section, size, SceneWorld());
}

void MapMgr::BuildCableBlocks(MapCableMgr* cables, MapResources* resources, const uint8_t* section, size_t size,
                              pal::physics::World* world) {
    pal::physics::Ref<pal::physics::Shape> capsule = pal::physics::CreateCapsuleShape(
        {0.0f, MapCableMgr::kProbeBottom, 0.0f, 0.0f}, {0.0f, MapCableMgr::kProbeTop, 0.0f, 0.0f},
        MapCableMgr::kProbeRadius);
    pal::physics::Ref<pal::physics::ShapePhantom> probe;
    if (capsule)
        probe = pal::physics::ShapePhantom::Create(capsule.Get(), {pal::physics::Quat{0.0f, 0.0f, 0.0f, 1.0f}, {}}, 0);
    // True only when the world, the probe and the insertion all worked. The same flag guards the
    // removal at the end, so a phantom that was never added is not taken out.
    const bool probing = world && probe && world->AddPhantom(probe.Get());
    // Init and the registration pair run even without a probe, which leaves the manager with its
    // data read and its registration closed, just without cables.
    if (cables) {
        cables->Init(resources, section, size);
        cables->BeginRegistration();
        const CableSection& cableData = cables->Section();
        if (!probing && cableData.ConnectionCount() > 0)
            tpk::DebugPrint("MapCableMgr : no physics world to probe the cables' ends in; %u connections skipped\n",
                            cableData.ConnectionCount());
        for (uint32_t i = 0; probing && i < cableData.ConnectionCount(); ++i) {
            const CableConnectionRecord pair = cableData.Connection(i);
            // A cable belongs to the block that holds its start point, even if its end lies in
            // another. A connection whose start falls in no block is skipped.
            MapUmbraBlockMgr::BlockHandle block = cables->BlockOfPoint(pair.start);
            if (block) cables->AddCable(static_cast<MapCableMgr::CableBlock&>(*block), *probe, pair.start, pair.end);
        }
        cables->EndRegistration();
    }
    if (probing) world->RemovePhantom(probe.Get());
}

void MapMgr::InitGrass(const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& terrain) {
    const tpk::ut::SmartPtr<GrassRenderer> grass = m_mapRenderer->GetGrass();
    // The early returns all come before BeginRegistration, so the pair of calls on m_grass stays
    // balanced.
    if (!m_resources || !grass) return;
    MapResourceStore::HolderHandle texture = m_resources->Store().GetResource(u"grass.merge.dds", u"dds");
    if (!texture) return;
    grass->SetTexture(texture);
    MarcEntryView merge;
    if (!m_resources->FindEntry(u"grass.merge.tpo", &merge) || !merge.data) return;
    // Both documents lie in the main file's buffer, which is ours.
    tpk::TpoDocument keys;
    if (!keys.Attach(const_cast<uint8_t*>(merge.data), merge.size)) TraceInvalidGrassTpo(merge);
    auto* blocks = dynamic_cast<MapGrassMgr*>(m_grass.Get());
    if (m_grass) m_grass->BeginRegistration();
    MapRendererLink& link = GetMapRendererLink();
    GrassRegions regions;
    if (placement && placementSize >= MapPlacement::kHeaderSize) regions.Open(placement, placementSize);
    for (uint32_t k = 0; k < regions.KindCount(); ++k) {
        GrassRegions::Region region;
        if (!regions.Kind(k, region)) continue;
        MarcEntryView file;
        if (!m_resources->FindEntry((region.name + u".grb").c_str(), &file) || !file.data) continue;
        tpk::TpoDocument document;
        if (!document.Attach(const_cast<uint8_t*>(file.data), file.size)) TraceInvalidGrassTpo(file);
        GrassKind kind;
        GrassKind::Read(document, kind);
        std::vector<uint16_t> layers;
        for (const GrassRule& rule : kind.rules) {
            // The merge document maps a rule's name to its type number. A rule without a key there
            // adds no layer.
            const tpk::TpoValue* key = keys.IsAttached() ? keys.FindValue(rule.name.c_str()) : nullptr;
            if (!key) continue;
            layers.push_back(link.FindOrAddType(*this, static_cast<uint16_t>(key->value), rule.parameters, rule.value));
        }
        const GrassRules rules = kind.Rules();
        // Both seeds are constants, so they bring no difference between one load of a map and the
        // next.
        GrassScatter scatter(rules, blocks, GrassScatter::kItemSeed);
        scatter.ScatterRegion(*grass, GrassScatter::kPlacementSeed, region.triangles.data(),
                              static_cast<uint32_t>(region.triangles.size()), regions.Points(), regions.PointCount(),
                              layers);
    }
    // This comes after the region scatter but still inside the registration. The list can hold
    // empty handles, since CreateObjects adds one for a terrain piece that could not be made, and
    // a piece may be on its way out already.
    for (const auto& handle : terrain) {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> object = handle.Lock();
        if (auto* piece = dynamic_cast<MapObject_Shf*>(object.Get()); piece && !piece->IsRemoving())
            piece->GrowGrasses(keys);
    }
    if (m_grass) m_grass->EndRegistration();
}

bool MapMgr::Load(const tpk::fs::PathKey& map, const char16_t* weather, bool collision) {
    // The render thread must be off the map's data before any of it is freed, so the renderer and
    // a pending visibility callback go first, each followed by a wait if it was really there.
    UnregisterMapRenderer(*m_mapRenderer);
    if (GetMapRendererLink().DropPendingVisibilityCallback()) WaitRenderIdle();
    const tpk::WideString wanted = tpk::ToLowerAscii(weather ? tpk::WideStringView(weather) : tpk::WideStringView());
    // A change of weather drops the whole map, key and resources included, so LoadAsync reads the
    // archive afresh. m_weather is still empty when only LoadAsync has run; such a prepared map is
    // kept. "Rain" and "rain" count as the same weather.
    if (!m_weather.empty() && wanted != m_weather) Unload();
    if (LoadAsync(map, collision) && LoadSync(map, weather)) return true;
    // Needed only on failure: a successful load has already cleared the flag inside CreateObjects.
    // Left set, it would stop OnWorldStepBegin from running the queue or flushing bodies.
    SetLoading(false);
    return false;
}

bool MapMgr::LoadAsync(const tpk::fs::PathKey& map, bool collision) {
    {
        // Set before anything is recorded, so the main thread leaves the queue alone from here on.
        // The lock covers just the two flags; held for the whole load, it would keep IsLoading and
        // IsBusy spinning.
        tpk::th::SpinLockGuard guard(m_stateLock);
        m_loading = true;
        m_busy = true;
    }
    // A map whose preloads were made (by a background ".mac" resource or an
    // earlier load) is taken over: its recorded set-up runs again against
    // the new scene. A half-made map is loaded afresh.
    if (m_resources && m_asyncDone && map == m_mapKey) {
        // CreateObjects empties commandQueue after running it, so the recording has to come back
        // from the snapshot.
        if (!commandQueue.Assign(snapshotQueue))
            tpk::DebugPrint("MapMgr : the recorded set-up of the map did not fit the command queue\n");
        return true;
    }
    // Cleared first, so a failure anywhere below leaves the map marked as not prepared. The key is
    // set after Unload because Unload wipes it.
    m_asyncDone = false;
    Unload();
    m_mapKey = map;
    if (!LoadArchive(map, collision)) return false;
    // Copied after the last preload has recorded its commands and before LoadSync runs and clears
    // the queue. A later copy would miss them.
    snapshotQueue.Assign(commandQueue);
    m_asyncDone = true;
    ++m_asyncPhases;
    return true;
}

bool MapMgr::LoadArchive(const tpk::fs::PathKey& map, bool collision) {
    MapRendererLink& link = GetMapRendererLink();
    link.ResetMapData();
    m_mapRenderer->ReleaseRenderers();
    m_resources = tpk::ut::MakeShared<MapResources>();
    const std::u16string& path = map.Text();
    {
        LoadStepTimer step(kMapLoadSteps[0]);
        if (!m_resources->Load(path, MapSiblingPath(path, u".RAB"), collision)) {
            tpk::DebugPrint(u"MapMgr : map %ls did not load\n", path.c_str());
            return false;
        }
    }
    {
        LoadStepTimer step(kMapLoadSteps[1]);
        // The renderers have to exist before the map data is given to the link, and LoadArchive
        // released the old ones above.
        m_mapRenderer->CreateRenderers();
        if (!link.InitializeMapData(m_resources.Get())) {
            tpk::DebugPrint(u"MapMgr : the renderer refused map %ls\n", path.c_str());
            return false;
        }
    }
    {
        LoadStepTimer step(kMapLoadSteps[2]);
        m_resources->CreateStaticResources();
    }
    MarcEntryView objects, places;
    if (!m_resources->FindEntry(u"map.mapo", &objects) || !objects.data || !m_resources->FindEntry(u"map.mapb", &places) ||
        !places.data) {
        tpk::DebugPrint(u"MapMgr : map %ls has no map.mapo or map.mapb\n", path.c_str());
        return false;
    }
    // The main file's buffer is ours: both convert in place.
    uint8_t* objectData = const_cast<uint8_t*>(objects.data);
    // The conversion changes the buffer itself, so it may run only once for each time the file is
    // read. Taking over a prepared map skips LoadArchive and therefore does not convert twice.
    uint8_t* placeData = const_cast<uint8_t*>(places.data);
    if (!MapObjectTable::ConvertByteOrder(objectData, objects.size, u"map.mapo") ||
        !MapPlacement::ConvertByteOrder(placeData, places.size, u"map.mapb"))
        return false;
    // Set only after both tables have converted, so a placement pointer that is not null always
    // refers to converted data.
    objectTable = objectData;
    objectTableSize = objects.size;
    placement = placeData;
    placementSize = places.size;
    LoadStepTimer step(kMapLoadSteps[3]);
    return MakePreloads();
}

bool MapMgr::LoadSync(const tpk::fs::PathKey& map, const char16_t* weather) {
    ReleaseObjectHandles();
    // Drops the bodies queued while the preloads were made. The recorded add-entities command
    // queues them again when CreateObjects runs the queue.
    entityBatch.Discard(SceneWorld());
    windPhase = 0.0f;
    windValue = 0.0f;
    windStep = kWindStep;
    // Old water and mission data go before anything new is built.
    if (MoveAreaManager* area = MoveAreaManager::GetInstance()) area->ClearWater();
    ReleaseMissionData();
    UnregisterMapRenderer(*m_mapRenderer);
    if (GetMapRendererLink().DropPendingVisibilityCallback()) WaitRenderIdle();
    GetMapRendererLink().ResetModelData();
    if (const tpk::ut::SmartPtr<GrassRenderer> grass = m_mapRenderer->GetGrass()) grass->Reset();
    m_environment = tpk::ut::MakeShared<MapEnvironment>();
    m_weather = tpk::ToLowerAscii(weather ? tpk::WideStringView(weather) : tpk::WideStringView());
    {
        LoadStepTimer step(kMapLoadSteps[4]);
        if (m_resources) {
            // Weather "rain" gives the suffix "_RAIN.RAB", extension included. A missing archive
            // is only traced and the load goes on.
            const std::u16string weatherPath =
                MapSiblingPath(map.Text(), tpk::ToUpperAscii(u"_" + m_weather + u".rab"));
            if (!m_resources->OpenWeatherArchive(weatherPath))
                tpk::DebugPrint(u"警告:天候用の.rabファイルが見つかりません(%ls)\n", weatherPath.c_str());
        }
    }
    // Must come before CreateObjects, InitGrass and InitCables, which register into these three
    // managers.
    MakeBlockManagers();
    if (!placement || !objectTable) {
        tpk::DebugPrint(u"MapMgr : map %ls has no placement data\n", map.Text().c_str());
        Unload();
        return false;
    }
    // Filled completely before it replaces the default one made above, so a holder of
    // m_environment sees either plain defaults or a finished record.
    auto environment = tpk::ut::MakeShared<MapEnvironment>(this);
    environment->Load(placement, placementSize, m_weather.c_str(), m_resources ? &m_resources->Store() : nullptr);
    m_environment = environment;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> terrain;
    {
        LoadStepTimer step(kMapLoadSteps[5]);
        // Object creation runs the recorded set-up itself before handing the
        // queue back to the main thread.
        CreateObjects(terrain);
    }
    {
        LoadStepTimer step(kMapLoadSteps[6]);
        InitGrass(terrain);
    }
    {
        LoadStepTimer step(kMapLoadSteps[7]);
        InitCables();
    }
    MapRendererLink& link = GetMapRendererLink();
    link.RebuildRotationMatrices();
    if (const tpk::ut::SmartPtr<ModelRenderer> models = m_mapRenderer->Models()) models->BuildRotationMatrices();
    {
        tpk::th::SpinLockGuard guard(m_stateLock);
        m_busy = false;
    }
    {
        // Has to follow CreateObjects: running the recorded set-up is what fills waterAreas, and
        // the mission step turns them into phantoms.
        LoadStepTimer step(kMapLoadSteps[8]);
        SetUpMissionMap();
    }
    link.PostLoadInstancedModels();
    link.PostLoadModelGroups();
    link.PostLoad();
    // The grass is uploaded here only on the main thread with a device in place; in other cases
    // this step is left out and the load still succeeds.
    if (const tpk::ut::SmartPtr<GrassRenderer> grass = m_mapRenderer->GetGrass();
        grass && xgl::gs::Device::Get().IsCreated() && xgl::gs::Device::Get().IsMainThread())
        grass->Upload();
    // Comes last, so the render thread meets the renderer only after objects, grass, cables and
    // models are in place.
    m_mapRenderer->Register();
    return true;
}

void MapMgr::ReleaseMissionData() {
    if (m_missionData) {
        // The mission manager may be gone already (shutdown): the entry went
        // with it.
        MissionMgr* missions = MissionMgr::GetInstance();
        // Comparing addresses also covers a mission manager that has been replaced since: the
        // stored owner is then not followed, and the handle is simply dropped.
        if (missions && &missions->GetMaps() == m_missionDataOwner) m_missionDataOwner->Remove(m_missionData);
    }
    m_missionData.Reset();
    m_missionDataOwner = nullptr;
    missionMapData = nullptr;
}

void MapMgr::SetUpMissionMap() {
    MarcEntryView entry;
    if (!m_resources || !m_resources->FindEntry(u"map.rmpa", &entry) || !entry.data) {
        // Without mission-map data the water areas wait for a later load.
        return;
    }
    missionMapData = entry.data;
    if (MissionMgr* missions = MissionMgr::GetInstance()) {
        // rmpaManager checks the data and converts it in place; the main
        // file's buffer is ours and outlives the entry (removed at unload).
        m_missionData = missions->GetMaps().Add(const_cast<uint8_t*>(entry.data), entry.size);
        if (m_missionData) m_missionDataOwner = &missions->GetMaps();
    }
    // A refused mission file skips only the move limit. The water phantoms are made either way, as
    // they come from the recorded areas and not from this data.
    if (m_missionData) ApplyMoveLimit(*m_missionData);
    MakeWaterPhantoms();
}

bool MapMgr::ApplyMoveLimit(const rmpaManager::MapMissionData& data) {
    using Table = rmpaManager::MapMissionData::Table;
    MoveAreaManager* area = MoveAreaManager::GetInstance();
    // The loop serves only to find the first group with items. With group sizes 0, 0 and 3 it
    // looks at item 0 of group 2 and returns from there, whatever it finds.
    const int32_t groups = data.GroupCount(Table::kAreas);
    for (int32_t g = 0; g < groups; ++g) {
        if (data.ItemCount(Table::kAreas, g) <= 0) continue;
        // Only the first area of the first non-empty group is looked at.
        const rmpa::AreaSet set(data.Item(Table::kAreas, g, 0));
        if (!set || set.Word(0x10) == 0 || !set.Name().Equals(u"move_limit")) return false;
        const rmpa::Area first = set.GetArea(0);
        if (!first || !first.ShapeType().Equals(u"Rectangle")) return false;
        const rmpa::AreaShape shape = first.Shape(0);
        if (!shape) return false;
        if (area) area->SetBox(shape.Centre(), shape.HalfExtents());
        // True means a limit rectangle was found in the data, even when there is no manager to
        // give it to.
        return true;
    }
    return false;
}

void MapMgr::MakeWaterPhantoms() {
    MoveAreaManager* area = MoveAreaManager::GetInstance();
    for (const MapWaterArea& water : waterAreas) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::FromQuaternion(
            world, tpk::mt::Quaternion{water.rotation[0], water.rotation[1], water.rotation[2], water.rotation[3]});
        // Row 3 is the translation. It is written after the rotation, so the quaternion step
        // cannot overwrite it.
        world.SetRow(3, {water.position[0], water.position[1], water.position[2], 1.0f});
        if (area) area->AddWaterPhantom(world, water.shape);
    }
    // Emptied even without a manager, so the areas are not added a second time by the next load.
    waterAreas.clear();
}

void MapMgr::Unload() {
    // The recorded set-up goes first, so that the map's objects and
    // preloads find nothing to withdraw as they go (and again at the end,
    // with anything they recorded on the way out).
    snapshotQueue.Clear();
    commandQueue.Clear();
    m_fixedCollapseRequests.clear();
    m_collapseRequests.clear();
    // The objects must forget the map while its files and preloads still exist; the scene can keep
    // them alive past this function.
    ForgetObjects();
    // Clearing the list only drops our references. Withdraw is called on each preload first
    // because an object that outlives the map may still hold one.
    for (const auto& preload : preloads)
        if (preload) preload->Withdraw();
    preloads.clear();
    m_terrainPreloads = 0;
    preloadOwners.clear();
    snapshotQueue.Clear();
    commandQueue.Clear();
    m_mapKey = tpk::fs::PathKey();
    objects.clear();
    UnregisterMapRenderer(*m_mapRenderer);
    GetMapRendererLink().ResetMapData();
    m_mapRenderer->ReleaseRenderers();
    // Bodies waiting for removal still leave the world here, and waiting adds are dropped without
    // entering it.
    entityBatch.Discard(SceneWorld());
    m_cables.Reset();
    m_grass.Reset();
    m_trees.Reset();
    m_environment.Reset();
    placement = nullptr;
    placementSize = 0;
    // The mission entry reads from the main file's buffer, so it has to go before m_resources
    // releases that buffer.
    ReleaseMissionData();
    m_resources.Reset();
    objectTable = nullptr;
    objectTableSize = 0;
    waterAreas.clear();
    // Puts a default record back, so m_environment is not left null between maps.
    m_environment = tpk::ut::MakeShared<MapEnvironment>();
    m_weather.clear();
}

void MapMgr::ForgetObjects() {
    // Objects may outlive the map in the scene; the records they point
    // into go with the map's files.
    for (const auto* list : {&objects, &m_formerObjects})
        for (const auto& handle : *list) {
            tpk::ut::SmartPtr<xgs::game::SceneObject> object = handle.Lock();
            if (auto* map = dynamic_cast<MapObject_Base*>(object.Get()); map && !map->IsRemoving()) map->ForgetMap();
        }
    m_formerObjects.clear();
}

void MapMgr::ReleaseObjectHandles() {
    // A map loaded again keeps its files, and the scene may keep the
    // objects of the earlier load: they still point into them.
    std::erase_if(m_formerObjects, [](const auto& handle) { return !handle.Lock(); });
    for (auto& handle : objects)
        if (handle.Lock()) m_formerObjects.push_back(std::move(handle));
    objects.clear();
}

tpk::ut::WeakPtr<xgs::game::SceneObject> MapMgr::FindObjectByKey(uint32_t a, uint32_t b, uint32_t c,
                                                                 uint32_t d) const {
    const uint32_t wanted[4] = {a, b, c, d};
    for (const auto& handle : objects) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> object = handle.Lock();
        const auto* map = dynamic_cast<const MapObject_Base*>(object.Get());
        // Skips expired handles, objects of other classes and objects without a placement record.
        // The search is linear and the first entry with all four key words equal wins.
        if (!map || !map->placement) continue;
        bool same = true;
        for (uint32_t k = 0; k < 4 && same; ++k) same = MapPlacement::EntryKey(map->placement, k) == wanted[k];
        if (same) return handle;
    }
    return {};
}

uint32_t MapMgr::TreeSeed(const uint8_t* entry) {
    const uint32_t seed = MapPlacement::EntrySeed(entry);
    if (seed) return seed;
    uint32_t sum = 0;
    // Used only when the entry has no seed of its own. Keys 1, 2, 3 and 4 give 10; the unsigned
    // sum wraps on overflow. It depends on the entry alone, so a tree gets the same seed at each
    // load.
    for (uint32_t k = 0; k < 4; ++k) sum += MapPlacement::EntryKey(entry, k);
    return sum;
}

void MapMgr::InitializeTrees(const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& terrain,
                             xgs::game::SceneObject& group) {
    auto* trees = dynamic_cast<MapObject_Trees*>(&group);
    if (!trees) return;
    for (const auto& handle : terrain) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> object = handle.Lock();
        if (auto* piece = dynamic_cast<MapObject_Shf*>(object.Get())) piece->PlantTrees(*trees);
    }
}

// Walks the placement entries once and makes one handle for each, then runs the recorded set-up,
// flushes the bodies, plants the trees and flushes again. The order of these steps matters: owners
// have to be known before the queue runs, and the queue has to run before the first flush.
bool MapMgr::CreateObjects(std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& terrain) {
    using Handle = tpk::ut::WeakPtr<xgs::game::SceneObject>;
    preloadOwners.clear();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    tpk::ut::SmartPtr<xgs::game::SceneObject> group;
    if (scene) {
        MapObject_Base::InitParam record;
        record.owner = this;
        if (MapObject_Trees* made = scene->CreateMapObject_Trees(record)) group = made->LockSelf();
    }
    treeGroup = Handle(group);
    // Stays open across the entry loop and the planting below, because both can add trees; it is
    // closed after InitializeTrees.
    if (m_trees) m_trees->BeginRegistration();
    MapSyncObjectDesc sync;
    sync.group = Handle(group);
    auto* trees = dynamic_cast<MapObject_Trees*>(group.Get());
    {
        LoadStepTimer step(kObjectSteps[0]);
        const uint32_t count = placement ? MapPlacement::EntryCount(placement) : 0;
        objects.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = MapPlacement::Entry(placement, i);
            const uint8_t* record = MapPlacement::ClassRecord(entry);
            const char16_t* name = MapPlacement::ClassName(record);
            const std::u16string_view text = name ? std::u16string_view(name) : std::u16string_view();
            const size_t dot = text.rfind(u'.');
            const std::u16string_view extension = dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot);
            tpk::TpoDocument document;
            if (const uint8_t* blob = MapPlacement::ClassParameters(record))
                document.Attach(const_cast<uint8_t*>(blob), placementSize - static_cast<size_t>(blob - placement));
            const tpk::mt::Matrix world = MapPlacement::EntryMatrix(entry);
            // An interrupted preload step leaves the later entries without one.
            tpk::ut::SmartPtr<Preload_Base> preload;
            // A slot can also be empty, for a kind without preload or a failed one. The object is
            // created all the same.
            if (i < preloads.size()) preload = preloads[i];
            auto fill = [&](MapObject_Base::InitParam& param) {
                param.owner = this;
                if (extension != u".shfb") param.document = document;
                param.placement = entry;
                param.classRecord = record;
                param.mapoRecord = objectTable ? MapObjectTable::Record(objectTable, i) : nullptr;
                param.index = static_cast<int32_t>(i);
                param.preload = preload;
            };
            tpk::ut::SmartPtr<xgs::game::SceneObject> object;
            bool child = false;
            if (scene && extension == u".mosb") {
                MapObject_Base::InitParam param;
                fill(param);
                if (auto* made = scene->CreateMapObject_Structure(&world, param)) object = made->LockSelf();
                child = true;
            } else if (scene && extension == u".mdx") {
                MapObject_Base::InitParam param;
                fill(param);
                xgs::game::SceneObject* made = nullptr;
                if (document.FindIndex(u"HAS_ANIMATION") >= 0)
                    made = scene->CreateMapObject_AnimationModel(&world, param);
                else
                    made = scene->CreateMapObject_Model(&world, param);
                if (made) object = made->LockSelf();
                child = true;
            } else if (extension == u".trb" || extension == u".mlb") {
                MarcEntryView member;
                // Trees and ".mlb" objects do not become scene objects of their own. They join the
                // shared group, so several entries in `objects` can refer to that one group, and
                // `child` stays false to keep it out of the list of children.
                if (trees && m_resources && m_resources->FindEntry(name, &member) && member.data) {
                    AnyObjectCreateParam param;
                    param.world = world;
                    param.name = std::u16string(text);
                    param.seed = TreeSeed(entry);
                    // The blob is the map's, in its main file's buffer.
                    param.params.Attach(const_cast<uint8_t*>(member.data), member.size);
                    if (trees->AddMember(static_cast<int32_t>(i),
                                         extension == u".trb" ? MapObject_Trees::MemberKind::Tree
                                                              : MapObject_Trees::MemberKind::AnyObject,
                                         param))
                        object = group;
                }
            } else if (extension == u".shfb") {
                MapObject_Shf::InitParam param;
                fill(param);
                const bool found = m_resources && m_resources->FindEntry(name, &param.shf) && param.shf.data;
                if (found) {
                    const std::u16string material = std::u16string(text.substr(0, dot)) + u".mat";
                    m_resources->FindEntry(material.c_str(), &param.material);
                    if (scene)
                        if (auto* made = scene->CreateMapObject_Shf(&world, param)) object = made->LockSelf();
                    child = true;
                }
                // Added even when creation failed, so readers of this list must test each handle.
                terrain.push_back(Handle(object));
            }
            // Filled for all entries before the queue runs below, since RunPhysicsOwner looks the
            // owners up here.
            if (object && preload) preloadOwners[preload.Get()] = object.Get();
            if (object && child) sync.children.push_back(Handle(object));
            // One handle for each entry, empty or not: ApplyDamageToObjects uses the placement
            // index as an index into this list.
            objects.push_back(Handle(object));
        }
    }
    {
        LoadStepTimer step(kObjectSteps[1]);
        // The flag falls only after the queue has been run and emptied. If it fell earlier,
        // OnWorldStepBegin on the main thread could run the same commands at the same time.
        commandQueue.Execute(this);
        commandQueue.Clear();
        SetLoading(false);
    }
    {
        LoadStepTimer step(kObjectSteps[2]);
        entityBatch.Flush(SceneWorld());
    }
    {
        LoadStepTimer step(kObjectSteps[3]);
        // Planting begins only after the flush above has applied the bodies queued so far.
        if (group) InitializeTrees(terrain, *group);
        if (m_trees) m_trees->EndRegistration();
    }
    {
        LoadStepTimer step(kObjectSteps[4]);
        // Takes in whatever bodies planting and the end of registration have queued, so they need
        // not wait for the next world step.
        entityBatch.Flush(SceneWorld());
    }
    if (!sync.children.empty()) GetMapNetwork().RegisterSyncObjects(sync);
    return true;
}

void MapMgr::ApplyDamageToObjects(const uint32_t* indices, uint32_t count, const ::DamageInfo& damage) {
    if (count == 0 || !indices) return;
    ::DamageInfo linked = damage;
    // Set on a copy, so the caller's record is unchanged: flags 0x3 are passed on as 0x7.
    linked.flags |= 0x4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = indices[i];
        if (index >= objects.size()) {
            tpk::DebugPrint("MapMgr : damage for object %u of %zu skipped\n", index, objects.size());
            continue;
        }
        tpk::ut::SmartPtr<xgs::game::SceneObject> object = objects[index].Lock();
        // The index goes along with the call because one object can stand for several entries, as
        // the tree group does. Objects that cannot break are passed over silently.
        if (auto* breakable = dynamic_cast<MapObjectBreakable*>(object.Get())) breakable->BreakByIndex(index, linked);
    }
}

void MapMgr::RequestCollapse(const tpk::ut::WeakPtr<xgs::game::SceneObject>& requester, const tpk::mt::Matrix& world,
                             const CollapseParam& param, bool removeRequester) {
    if (!placement) return;
    // The request gets its own clone, so the caller's param may end right after this call.
    tpk::ut::SmartPtr<CollapseParam> copy(param.Clone());
    auto request = tpk::ut::MakeShared<CollapseRequest>(requester, world, copy, removeRequester);
    // Both lists share one request. Update handles the fixed remainders of all requests first and
    // then the collapses themselves.
    m_collapseRequests.push_back(request);
    m_fixedCollapseRequests.push_back(request);
}

void MapMgr::ApplyEnvironment(MapEnvironment& e) {
    namespace ren = xgl::ren;
    using tpk::mt::Vector;
    auto vec = [](const MapEnvironment::Vec4& v) { return Vector{v[0], v[1], v[2], v[3]}; };
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (scene) {
        for (uint32_t view = 0; view < xgs::game::SceneCamera::kViewCount; ++view)
            for (const auto& camera : scene->GetViewCameras(view))
                if (camera) camera->zFar = e.farClipZ;
        scene->frameLightSceneType = e.sceneType;
        // The scene's sun follows the shadow direction, which includes shadowLightOffset, while
        // directional light 0 below uses the plain light direction.
        const MapEnvironment::Vec4 shadow = e.ShadowDirection();
        scene->sunDirection = {shadow[0], shadow[1], shadow[2], 1.0f};
    }
    ren::DeferredRenderSystem::SetDirectionalLight(0, vec(e.lightDirection), vec(e.lightColor), vec(e.specularColor));
    // The second light is given no specular part; subSpecularColor is not handed on here.
    ren::DeferredRenderSystem::SetDirectionalLight(1, vec(e.subLightDirection), vec(e.subLightColor),
                                                   Vector{0.0f, 0.0f, 0.0f, 0.0f});
    ren::DeferredRenderSystem::SetAmbient(vec(e.skyColor));
    ren::DeferredRenderSystem::SetFog(e.FogNear(), e.FogFar(), vec(e.fogColor));
    // Done once for each loaded environment. The flag is cleared only inside this branch, so
    // without a scene the values wait for a later frame. The parameters are read first and written
    // back whole, which keeps the fields not set here.
    if (e.bloomDirty && scene) {
        xgs::game::PostProcessParams post = scene->GetPostProcessParams();
        for (int k = 0; k < 3; ++k) {
            post.glow1[k] = e.highBloom[k];
            post.glow2[k] = e.lowBloom[k];
        }
        post.glow1Weight = e.highBloom[3];
        post.glow2Weight = e.lowBloom[3];
        post.adaptation[0] = e.tone[2];
        post.adaptation[1] = e.tone[3];
        post.adaptation[2] = e.toneIntensity;
        scene->SetPostProcessParams(post);
        e.bloomDirty = false;
    }
}

void MapMgr::Update() {
    // Only a loaded map's environment is handed on: without one the scene
    // keeps the lighting its own set-up gave it.
    if (placement && m_environment) ApplyEnvironment(*m_environment);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene || !scene->IsPaused()) {
        // The phase stands still while the scene is paused. Load, add and store are three separate
        // steps, so only one thread at a time may advance it.
        float phase = windPhase.load(std::memory_order_relaxed) + windStep;
        if (phase > kWindWrap) phase = -kWindWrap;
        windPhase.store(phase, std::memory_order_relaxed);
        const float strength = m_environment ? m_environment->wind : 1.0f;
        // The sine swings between -1 and 1, so a wind of 0.3 keeps the value within -0.3 and 0.3.
        // Without an environment the strength is 1.
        windValue = std::sin(phase) * strength;
    }
    for (const auto& request : m_fixedCollapseRequests) {
        if (request->param && request->param->fixedRemainder && placement && g_collapseFactory)
            g_collapseFactory->CreateFixedRemainder(*request);
    }
    m_fixedCollapseRequests.clear();
    while (!m_collapseRequests.empty()) {
        // Taken off the list before the factory runs, so a collapse that requests another one can
        // append safely, and the new request is handled in this same loop.
        tpk::ut::SmartPtr<CollapseRequest> request = m_collapseRequests.front();
        m_collapseRequests.pop_front();
        if (placement && g_collapseFactory) g_collapseFactory->CreateCollapse(*request);
    }
}

void MapMgr::OnWorldStepBegin() {
    if (IsLoading()) return;
    // The queue runs before the flush because its add-entities command fills the batch; the other
    // way round, those bodies would wait one more step.
    commandQueue.Execute(this);
    commandQueue.Clear();
    entityBatch.Flush(SceneWorld());
}

void MapMgr::OnSceneEnd() {
    // Only the pending work goes. The resources, the preloads and the snapshot stay, which lets
    // the next Load of the same map take them over.
    commandQueue.Clear();
    entityBatch.Discard(SceneWorld());
    m_environment = tpk::ut::MakeShared<MapEnvironment>();
    MakeBlockManagers();
}

void MapMgr::RecordEntityList() {
    const auto& adds = entityBatch.Adds();
    RecordAddEntities(adds.data(), static_cast<uint32_t>(adds.size()));
}

bool MapMgr::RecordCreateObject(xgs::umbra::Object* object, const tpk::mt::Matrix& world) {
    const MatrixPayload p{world, object};
    // The object is passed once more as the name under which WithdrawCommands can find this
    // command. The result is false when the queue did not take it.
    return commandQueue.Push80(&RunCreateObject, &p, object) != nullptr;
}

bool MapMgr::RecordSetBit(xgs::umbra::Object* object, uint32_t bit, bool on) {
    MapCommandQueue::Callback callback = nullptr;
    // The bit is a template argument of the Run function, so a run-time value has to be matched to
    // one of the three built versions. Any other bit is refused with nothing recorded.
    switch (bit) {
        case xgs::umbra::Object::kOpaqueBit:
            callback = &RunSetBit<xgs::umbra::Object::kOpaqueBit>;
            break;
        case xgs::umbra::Object::kTranslucentBit:
            callback = &RunSetBit<xgs::umbra::Object::kTranslucentBit>;
            break;
        case xgs::umbra::Object::kShadowBit:
            callback = &RunSetBit<xgs::umbra::Object::kShadowBit>;
            break;
        default:
            tpk::DebugPrint("MapMgr : no command sets visibility bit 0x%X\n", bit);
            return false;
    }
    const BitPayload p{object, on ? 1u : 0u};
    return commandQueue.Push16(callback, &p, object) != nullptr;
}

bool MapMgr::RecordCullDistance(xgs::umbra::Object* object, float nearDistance, float farDistance) {
    const CullPayload p{object, nearDistance, farDistance};
    return commandQueue.Push16(&RunCullDistance, &p, object) != nullptr;
}

bool MapMgr::RecordRenderCost(xgs::umbra::Object* object, uint32_t cost) {
    const CostPayload p{object, cost};
    return commandQueue.Push16(&RunRenderCost, &p, object) != nullptr;
}

bool MapMgr::RecordSetMatrix(xgs::umbra::Object* object, const tpk::mt::Matrix& world) {
    const MatrixPayload p{world, object};
    return commandQueue.Push80(&RunSetMatrix, &p, object) != nullptr;
}

bool MapMgr::RecordAddEntities(pal::physics::RigidBody* const* bodies, uint32_t count) {
    // The vector starts zeroed, so the bytes between the 4-byte count and the bodies at offset 8
    // are defined. Two bodies with 8-byte pointers make 8 + 16 = 24 bytes.
    std::vector<uint8_t> payload(kEntityListHead + size_t{count} * sizeof(void*));
    std::memcpy(payload.data(), &count, sizeof(count));
    // An empty batch may hand over a null pointer, which memcpy must not be given. The command is
    // still recorded, with a count of 0.
    if (count) std::memcpy(payload.data() + kEntityListHead, bodies, size_t{count} * sizeof(void*));
    return commandQueue.PushList(&RunAddEntities, payload.data(), payload.size(), kEntityListHead, count) != nullptr;
}

bool MapMgr::RecordPhysicsOwner(pal::physics::RigidBody* body, const Preload_Base* preload) {
    // Keeps two plain addresses and takes no reference. The command is filed under the body, so
    // withdrawing the body removes it.
    const OwnerPayload p{body, preload};
    return commandQueue.Push16(&RunPhysicsOwner, &p, body) != nullptr;
}

bool MapMgr::RecordWaterArea(const MapWaterArea& area) {
    return commandQueue.Push48(&RunWaterArea, &area, area.shape) != nullptr;
}

size_t MapMgr::WithdrawCommands(const void* named) {
    // Both queues must let the name go, or a later run of the snapshot would use it again. The
    // counts are added, so a command still present in both counts as two.
    return commandQueue.Withdraw(named) + snapshotQueue.Withdraw(named);
}

}  // namespace map
