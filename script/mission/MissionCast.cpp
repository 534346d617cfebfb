#include "script/mission/MissionCast.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"

namespace mission_cast {

bool FindPointFrame(const MissionScript& mission, const char16_t* name, bool fullDirection, tpk::mt::Matrix& out) {
    const rmpaManager* maps = mission.GetMaps();
    if (!maps || !name) return false;
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    const bool found = fullDirection ? maps->GetPointLookAtMatrix(name, frame) : maps->GetPointMatrix(name, frame);
    if (found) out = frame;
    return found;
}

bool FindPointOrTrace(const MissionScript& mission, const char16_t* name, bool fullDirection,
                      const char16_t* missingFormat, tpk::mt::Matrix& out) {
    if (FindPointFrame(mission, name, fullDirection, out)) return true;
    tpk::DebugPrint(missingFormat, name ? name : u"");
    return false;
}

bool GetCratePosition(tpk::mt::Vector& out, const tpk::mt::Vector& in, float top, bool searchRoof) {
    const MissionGameLink& game = GetMissionGameLink();
    float start = top;
    float fraction = 0.0f;
    if (searchRoof) {
        const float from = in.y + kRoofStart;
        if (game.CastPlacementRay({in.x, from, in.z, 1.0f}, {in.x, top, in.z, 1.0f}, &fraction))
            start = from + (top - from) * fraction - kGroundLift;
    }
    if (game.CastPlacementRay({in.x, start, in.z, 1.0f}, {in.x, kGroundBottom, in.z, 1.0f}, &fraction)) {
        out = {in.x, start + (kGroundBottom - start) * fraction + kGroundLift, in.z, 1.0f};
        return true;
    }
    out = in;
    out.w = 1.0f;
    return false;
}

bool CollectPlayers(PlayerList& players) {
    players = PlayerList();
    const MissionNetLink& net = GetMissionNetLink();
    if (net.IsOnlineMode()) {
        int32_t pads[kMaxPlayers] = {-1, -1, -1, -1};
        int32_t local = 0;
        int32_t count = 0;
        if (!net.CollectMembers(pads, &local, &count)) return false;
        players.count = std::clamp(count, 0, kMaxPlayers);
        players.localCount = std::clamp(local, 0, players.count);
        std::copy(std::begin(pads), std::end(pads), std::begin(players.pads));
        return true;
    }
    players.count = std::clamp(GetMissionGameLink().GetPlayerCount(), 0, kMaxPlayers);
    players.localCount = players.count;
    for (int32_t i = 0; i < players.count; ++i) players.pads[i] = i;
    return true;
}

namespace {

tpk::ut::WeakPtr<xgs::game::SceneObject> WeakOf(xgs::game::SceneObject& object) {
    return tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
}

// A local player's strip of the screen: the whole of it alone, else one of
// localCount vertical strips from the left by pad.
void CutPlayerView(int32_t pad, int32_t localCount) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene || static_cast<uint32_t>(pad) >= xgs::game::SceneCamera::kViewCount) return;
    xgs::game::SceneView& view = scene->GetView(static_cast<uint32_t>(pad));
    int32_t width = 0;
    int32_t height = 0;
    view.GetScreenSize(width, height);
    int32_t x = 0;
    if (localCount >= 2) {
        width /= localCount;
        x = pad * width;
    }
    view.requested = xgs::game::ViewRect{x, 0, std::max(width, 0), std::max(height, 0)};
    view.UpdateRenderTargets();
}

}  // namespace

xgs::game::SceneObject* CreatePlayerObject(const tpk::mt::Matrix& world, int32_t player, int32_t pad,
                                           int32_t localCount, int32_t team, uint32_t offset) {
    MissionGameLink& game = GetMissionGameLink();
    MissionNetLink& net = GetMissionNetLink();
    const bool online = net.IsOnlineMode();
    int32_t slot = -1;
    xgs::game::SceneObject* object =
        online ? net.CreateMemberPlayer(player, world, &slot) : game.CreatePlayerSoldier(player, world);
    GameObjectBase* gameObject = object ? game.AsGameObject(object) : nullptr;
    if (!gameObject) return nullptr;
    game.BindController(*gameObject, pad < 0 ? -1 : pad);
    game.SetTeam(*gameObject, team, true);
    if (pad >= 0) {
        CutPlayerView(pad, localCount);
        game.FollowWithCamera(*object, pad);
    }
    if (online && slot >= 0) net.RegisterObject(WeakOf(*object), pad == -1, offset, slot, 1.0f);
    return object;
}

void RegisterMissionObjectNet(xgs::game::SceneObject& object, bool guest, uint32_t offset, int32_t index,
                              float value) {
    MissionNetLink& net = GetMissionNetLink();
    if (!net.HasSession()) return;
    MissionGameLink& game = GetMissionGameLink();
    if (guest) {
        if (GameObjectBase* gameObject = game.AsGameObject(&object)) game.BindController(*gameObject, -1);
    }
    net.RegisterObject(WeakOf(object), guest, offset, index, value);
}

uint64_t PlacementSeed(float value) {
    if (std::isnan(value)) return 0;
    // 2^63 is the first float beyond the signed range.
    constexpr float kLimit = 9.2233720368547758e18f;
    if (value >= kLimit) return static_cast<uint64_t>(INT64_MAX);
    if (value <= -kLimit) return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

}  // namespace mission_cast
