#include "devtools/console/MapCommands.h"

#include <string>

#include "animation_physics/physics/DamageInfo.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "devtools/console/ConsoleArgs.h"
#include "flow/host/GameFlowStartup.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "graphics/device/Device.h"
#include "graphics/model/StreamResourceManager.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapStartup.h"
#include "map/objects/MapObject_Base.h"
#include "map/rendering/RenderDebris.h"
#include "script/mission/MissionMgr.h"

namespace db {

namespace {

constexpr const char16_t* kPreviewMap = u"app:/Map/Preview.mac";
// The resource group of the missions' and maps' files.
constexpr int32_t kMapResourceGroup = 4;

}  // namespace

void WaitRenderThread() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated()) device.WaitIdle();
}

namespace {

// The map manager the rows need; null (refused) without one.
map::MapMgr* RowMapManager() {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    if (!manager) RefuseRow(u"there is no map manager");
    return manager;
}

}  // namespace

bool MapHup(const xgs::debug::CommandArgs&) {
    map::MapMgr* manager = RowMapManager();
    if (!manager) return false;
    if (!manager->LoadMapParams()) return RefuseRow(u"the map parameters did not load");
    return true;
}

bool FreeMapResource(const xgs::debug::CommandArgs&) {
    map::MapMgr* manager = RowMapManager();
    if (!manager) return false;
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->EndScene();
    WaitRenderThread();
    manager->Unload();
    WaitRenderThread();
    return true;
}

namespace {

// What a map row needs before it touches anything: a map manager, a scene
// and, for a map a person names, its file (the scene would end for a typo);
// false (refused) without them. The preview rows end the scene whether
// their map loads or not.
bool MapRowReady(const std::u16string& path, bool fileFirst = true) {
    if (!RowMapManager()) return false;
    if (!xgs::game::System::GetInstance()) return RefuseRow(u"there is no scene");
    if (path.empty()) return RefuseRow(u"no map is named");
    if (fileFirst && !tpk::fs::FileExists(tpk::fs::PathKey(path).Text())) return RefuseRow(u"there is no " + path);
    return true;
}

// The first half of "map" and "map_preview": a fresh scene with a free
// camera where the last one stood, the map unloaded, the parameters read
// again. False (refused) without the map manager, the scene or (for a named
// map) the map.
bool FullReset(const std::u16string& path, bool fileFirst = true) {
    if (!MapRowReady(path, fileFirst)) return false;
    map::MapMgr* manager = map::MapMgr::GetInstance();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    tpk::mt::Matrix camera = tpk::mt::kIdentityMatrix;
    if (auto active = scene->GetView(0).LockActive()) camera = active->GetWorld();
    scene->EndScene();
    manager->Unload();
    WaitRenderThread();
    scene->BeginScene();
    CreateFreeViewCamera(camera, 0, 0, true);
    manager->LoadMapParams();
    return true;
}

bool LoadNamedMap(const std::u16string& path, const char16_t* weather, bool collision = true) {
    map::MapMgr* manager = map::MapMgr::GetInstance();
    if (!manager || !manager->Load(tpk::fs::PathKey(path), weather, collision))
        return RefuseRow(u"the map " + path + u" did not load");
    map::RunMapLoadedHook();
    return true;
}

std::u16string MapPath(const xgs::debug::CommandArgs& args) {
    const std::u16string name = args.Count() > 0 && args[0].text ? std::u16string(args[0].text) : std::u16string();
    return name.empty() ? name : u"app:/Map/" + name + u".mac";
}

}  // namespace

bool LoadMapCommand(const xgs::debug::CommandArgs& args) {
    const std::u16string path = MapPath(args);
    if (args.Count() < 2 || !FullReset(path)) return false;
    return LoadNamedMap(path, args[1].text);
}

bool MapNoCamera(const xgs::debug::CommandArgs& args) {
    const std::u16string path = MapPath(args);
    if (args.Count() < 2 || !MapRowReady(path)) return false;
    map::MapMgr* manager = map::MapMgr::GetInstance();
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // The map stays (the manager unloads it itself for another weather).
    scene->EndScene();
    WaitRenderThread();
    scene->BeginScene();
    manager->LoadMapParams();
    return LoadNamedMap(path, args[1].text);
}

bool MapPreviewNoCollision(const xgs::debug::CommandArgs& args) {
    // The same fresh scene as "map_preview" (its physics world stays: the
    // preview is looked at, not walked on), the map without its collision.
    if (args.Count() < 1 || !FullReset(kPreviewMap, false) || !LoadNamedMap(kPreviewMap, args[0].text, false))
        return false;
    if (xgs::debug::System* debug = xgs::debug::System::GetInstance())
        if (xgs::debug::System::Module* console = debug->FindModule(u"xgs_console")) console->m_active = 0;
    return true;
}

bool MapObjBreakShow(const xgs::debug::CommandArgs& args) {
    if (args.Count() < 1) return false;
    map::DebrisDisplayFlag.store(args[0].i != 0);
    return true;
}

bool FreeAllResource(const xgs::debug::CommandArgs&) {
    // A running mission ends first, so no script is left pointing into the
    // manager that goes below.
    if (MissionMgr* missions = MissionMgr::GetInstance())
        if (MissionScript* mission = missions->GetMission()) mission->Exit(0);
    xgl::ren::StreamResourceManager::Get().Clear();
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->EndScene();
    WaitRenderThread();
    if (map::MapMgr* manager = map::MapMgr::GetInstance()) manager->Unload();
    WaitRenderThread();
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance())
        resources->FreeGroup(kMapResourceGroup);
    RecreatePhysicsWorld();
    RecreateMissionManager();
    tpk::DebugPrint("free_all_resource: map, mission and group %d freed; new physics world and mission manager\n",
                    kMapResourceGroup);
    return true;
}

bool MapPreview(const xgs::debug::CommandArgs& args) {
    if (args.Count() < 1 || !FullReset(kPreviewMap, false)) return false;
    const bool loaded = LoadNamedMap(kPreviewMap, args[0].text);
    if (xgs::debug::System* debug = xgs::debug::System::GetInstance())
        if (xgs::debug::System::Module* console = debug->FindModule(u"xgs_console")) console->m_active = 0;
    return loaded;
}

namespace {

// The console's test damage: a reset record with a large amount, pointing
// up the z axis, with one hit part of defaults.
DamageInfo MakeBreakRecord(uint16_t flags) {
    DamageInfo record;
    record.Reset();
    record.amount = 100000.0f;
    record.direction = {0.0f, 0.0f, 100.0f, 1.0f};
    record.flags = flags;
    SetSingle(record.parts, RefPair{});
    return record;
}

// One hexadecimal word as the console reads it: leading blanks and a "0x"
// are skipped, the first other character ends it, no digits give 0.
uint32_t HexWord(const std::u16string& piece) {
    size_t i = 0;
    while (i < piece.size() && (piece[i] == u' ' || piece[i] == u'\t')) ++i;
    if (i + 1 < piece.size() && piece[i] == u'0' && (piece[i + 1] == u'x' || piece[i + 1] == u'X')) i += 2;
    uint32_t value = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i];
        uint32_t digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else break;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

bool ParseMapObjectKey(const char16_t* text, uint32_t words[4]) {
    if (!text) return false;
    const std::u16string line(text);
    static constexpr std::u16string_view kOpen = u"MAP_GetObject(";
    const size_t open = line.find(kOpen);
    const size_t close = line.find(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || close < open + kOpen.size()) return false;
    const std::u16string inner = line.substr(open + kOpen.size(), close - open - kOpen.size());
    size_t start = 0;
    uint32_t count = 0;
    for (;;) {
        const size_t comma = inner.find(u',', start);
        const std::u16string piece = inner.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
        if (count == 4) return false;
        words[count++] = HexWord(piece);
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    return count == 4;
}

bool MapObjBreak(const xgs::debug::CommandArgs& args) {
    map::MapMgr* manager = RowMapManager();
    if (!manager) return false;
    if (args.Count() > 0) {
        uint32_t words[4];
        if (!ParseMapObjectKey(args[0].text, words))
            return RefuseRow(u"'" + std::u16string(args[0].text ? args[0].text : u"") +
                             u"' is no key MAP_GetObject(w0,w1,w2,w3)");
        tpk::ut::SmartPtr<xgs::game::SceneObject> object =
            manager->FindObjectByKey(words[0], words[1], words[2], words[3]).Lock();
        auto* target = dynamic_cast<map::MapObject_Base*>(object.Get());
        if (!target) return RefuseRow(u"the map has no object of that key");
        DamageInfo record = MakeBreakRecord(0);
        target->OnDamaged(record);
        return true;
    }
    DamageInfo record = MakeBreakRecord(map::kDamageBreak);
    // A break may change the list (a collapse removes its object).
    const auto handles = manager->objects;
    for (const auto& handle : handles) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> object = handle.Lock();
        auto* target = dynamic_cast<map::MapObject_Base*>(object.Get());
        if (target && target->IsDamageable(record)) target->OnDamaged(record);
    }
    return true;
}

}  // namespace db
