// The map, resource, world and sound natives: each turns its arguments into
// one call of the map manager, the resource manager, the game's damage and
// effect services or the sound front, through the mission links.
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "script/mission/MissionCast.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionLinks.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"

namespace {

// Mission and map resources load in this group.
constexpr int32_t kMissionResourceGroup = 4;
// Damage that breaks map objects whatever their durability.
constexpr float kDestroyAmount = 10000000.0f;
constexpr uint32_t kDestroyFlags = 0x44;
// Used with an amount of 0 by MapObjectDestroy, whereas kDestroyFlags goes with kDestroyAmount.
constexpr uint32_t kBreakFlags = 0x48;

// Only queues the file in the mission group; the call does not wait for the load. Without a
// resource manager the request is traced and dropped, and the mission goes on.
void RequestMissionLoad(const char16_t* path, int32_t userGroup) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (!resources) {
        tpk::DebugPrint(u"MissionScript( no resource manager : %ls not queued )\n", path);
        return;
    }
    resources->RequestLoad(path, kMissionResourceGroup, userGroup);
}

// The mission's current map and weather names; traced when there are none.
bool CurrentMapNames(std::u16string* map, std::u16string* weather, const char* native) {
    if (GetMissionGameLink().GetCurrentMapNames(map, weather)) return true;
    tpk::DebugPrint("%s( no current map in the game data )\n", native);
    return false;
}

// Queues a map and its weather archive under one user group. A different map that is still loaded
// is unloaded first; the same map, compared by path key, stays in place.
void PreloadMapNamed(const char16_t* map, const char16_t* weather, int32_t userGroup) {
    const tpk::fs::PathKey key(map);
    MissionMapLink& maps = GetMissionMapLink();
    const std::u16string loaded = maps.GetLoadedMap();
    if (!loaded.empty() && tpk::fs::PathKey(loaded.c_str()) == key) {
        // The map stays; only its files are queued again.
    } else {
        // Only a trace: the new map is still queued below. With no map loaded nothing is printed,
        // though the detach and unload calls are made all the same.
        if (!loaded.empty())
            tpk::DebugPrint(u" PreloadChecker ::: Preload Failed (%ls)(%ls) \n", loaded.c_str(), key.Text().c_str());
        // The renderer lets go of the map before the map itself is unloaded.
        maps.DetachRenderer();
        maps.Unload();
    }
    RequestMissionLoad(map, userGroup);
    // The archive name is the map path without its extension, then the weather: "m01.map" with
    // "rain" gives "m01_rain.rab".
    std::u16string archive(map);
    const size_t dot = archive.find_last_of(u'.');
    if (dot != std::u16string::npos) archive.resize(dot);
    archive += u"_";
    archive += weather;
    archive += u".rab";
    RequestMissionLoad(archive.c_str(), userGroup);
}

// A "Sphere" area's centre and radius; false (traced when missing) else.
bool FindSphere(const MissionScript& mission, const char16_t* name, const char* native, tpk::mt::Vector* centre,
                float* radius) {
    // A mission without map data gets an empty area and so ends in the same "not found" trace as
    // an unknown name.
    const rmpa::Area area = mission.GetMaps() ? mission.GetMaps()->FindArea(name) : rmpa::Area();
    if (!area) {
        tpk::DebugPrint(u"%hs( not found : %ls )\n", native, name);
        return false;
    }
    // An area of another shape is refused without a trace. The outputs are written only on
    // success, so callers must test the result before using them.
    if (!area.ShapeType().Equals(u"Sphere")) return false;
    const rmpa::AreaShape shape = area.Shape(0);
    if (!shape) return false;
    // Only the area's first shape is used; w is set to 1 to make the centre a point.
    const tpk::mt::Vector at = shape.Centre();
    *centre = {at.x, at.y, at.z, 1.0f};
    *radius = shape.Radius();
    return true;
}

// Scene objects and map objects are reached through separate links, so the same sphere, amount and
// flags go to both.
void DestroyInSphere(const tpk::mt::Vector& centre, float radius, float amount, uint32_t flags) {
    GetMissionGameLink().DamageSphere(centre, radius, amount, flags);
    GetMissionMapLink().DamageMapObjects(centre, radius, amount, flags);
}

// Shared by MapObjectDestroy3 and MapObjectInvincible: sets the breakable limit of the map objects
// in the named sphere and, on request, damages them. Nothing changes when the sphere is not found.
void SetLimitInSphere(MissionScript& mission, MissionNativeCall& call, const char* native, float limit,
                      bool destroy) {
    tpk::mt::Vector centre;
    float radius = 0.0f;
    if (!FindSphere(mission, call.Text(0), native, &centre, &radius)) return;
    // The limit is set ahead of the damage, so that the damage already meets the new value.
    GetMissionMapLink().SetBreakableLimit(centre, radius, limit);
    if (destroy) DestroyInSphere(centre, radius, kDestroyAmount, kDestroyFlags);
}

}  // namespace

// Loads through the map link directly, unlike the preload natives, which queue files with the
// resource manager. Without a current map it does nothing beyond the trace.
void LoadCurrentMapNative(MissionScript&, MissionNativeCall&) {
    std::u16string map;
    std::u16string weather;
    if (!CurrentMapNames(&map, &weather, "LoadCurrentMap")) return;
    const tpk::fs::PathKey key(map.c_str());
    GetMissionMapLink().Load(key.Text().c_str(), weather.c_str());
}

// Arguments: map path, weather name, user group.
void PreloadMapNative(MissionScript&, MissionNativeCall& call) {
    PreloadMapNamed(call.Text(0), call.Text(1), call.Int(2));
}

// Takes map and weather from the game data, so its one argument is the user group.
void PreloadCurrentMapNative(MissionScript&, MissionNativeCall& call) {
    std::u16string map;
    std::u16string weather;
    if (CurrentMapNames(&map, &weather, "PreloadCurrentMap")) PreloadMapNamed(map.c_str(), weather.c_str(), call.Int(0));
}

void LoadResourceNative(MissionScript&, MissionNativeCall& call) { RequestMissionLoad(call.Text(0), call.Int(1)); }

// Passes no damage amount and leaves the effect to kBreakFlags; MapObjectDestroy2 and 3 use the
// large amount instead.
void MapObjectDestroyNative(MissionScript& mission, MissionNativeCall& call) {
    tpk::mt::Vector centre;
    float radius = 0.0f;
    if (FindSphere(mission, call.Text(0), "MapObjectDestroy", &centre, &radius))
        DestroyInSphere(centre, radius, 0.0f, kBreakFlags);
}

void MapObjectDestroy2Native(MissionScript& mission, MissionNativeCall& call) {
    tpk::mt::Vector centre;
    float radius = 0.0f;
    if (FindSphere(mission, call.Text(0), "MapObjectDestroy2", &centre, &radius))
        DestroyInSphere(centre, radius, kDestroyAmount, kDestroyFlags);
}

// Differs from MapObjectDestroy2 in raising the limit to 1 before it deals the same damage.
void MapObjectDestroy3Native(MissionScript& mission, MissionNativeCall& call) {
    SetLimitInSphere(mission, call, "MapObjectDestroy3", 1.0f, true);
}

// Sets the limit to 0 and deals no damage, so the objects stay as they are.
void MapObjectInvincibleNative(MissionScript& mission, MissionNativeCall& call) {
    SetLimitInSphere(mission, call, "MapObjectInvincible", 0.0f, false);
}

void ExplosionNative(MissionScript& mission, MissionNativeCall& call) {
    tpk::mt::Matrix frame;
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), false, u"Explosion:ポイントが見つからない%ls\n", frame)) return;
    // Row 3 of the point's frame is its position and row 2 its z axis; the two float arguments are
    // passed on unchanged.
    GetMissionGameLink().SpawnExplosion(frame.GetRow(3), frame.GetRow(2), call.Float(1), call.Float(2));
}

void SetFogNative(MissionScript&, MissionNativeCall& call) {
    if (!GetMissionMapLink().SetFog(call.Float(0), call.Float(1)))
        tpk::DebugPrint("SetFog( no map environment )\n");
}

void PlayBgmNative(MissionScript&, MissionNativeCall& call) {
    // The sound front takes Shift-JIS names, so the text is converted. The converted string is a
    // temporary that lives only until the call returns.
    GetMissionGameLink().PlayBgm(tpk::ut::ch::Utf16ToShiftJis(call.Text(0)).c_str());
}

// The fade is given in seconds and converted to steps: 1.5 becomes 90. Zero gives 0, the value
// Exit and Reset pass.
void StopBgmNative(MissionScript&, MissionNativeCall& call) {
    GetMissionGameLink().StopBgm(MissionSecondsToSteps(call.Float(0)));
}

// The second argument is in seconds as well: 2.0 becomes 120 steps.
void PlayBgmFadeNative(MissionScript&, MissionNativeCall& call) {
    GetMissionGameLink().PlayBgmFade(tpk::ut::ch::Utf16ToShiftJis(call.Text(0)).c_str(),
                                     MissionSecondsToSteps(call.Float(1)));
}

// Preset effects are named in UTF-16, so no conversion is needed here.
void PlayPresetSeNative(MissionScript&, MissionNativeCall& call) { GetMissionGameLink().PlayPresetSe(call.Text(0)); }

// The sound is placed at a named mission point; when the point is missing this is traced and
// nothing plays.
void PlaySurroundseNative(MissionScript& mission, MissionNativeCall& call) {
    tpk::mt::Matrix frame;
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), false, u"PlaySurroundse:ポイントが見つからない%ls\n",
                                        frame))
        return;
    GetMissionGameLink().PlaySurroundSe(frame.GetRow(3), call.Text(1));
}
