// The creation natives: the players, single objects at named points, objects
// dropped around another object and the air strike that rains objects
// around a point over time.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "script/mission/EventFactors.h"
#include "script/mission/MissionCast.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"

namespace {

constexpr float kCastPi = 3.14159265f;
constexpr int32_t kVsSpotsPerPlayer = 5;
// The largest finite float, so no event can be registered with a higher finite priority.
constexpr float kGameOverPriority = 3.4028235e38f;

tpk::ut::WeakPtr<xgs::game::SceneObject> CastHandle(xgs::game::SceneObject& object) {
    return tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf());
}

bool IsGuestPeer() { return GetMissionNetLink().IsGuest(); }

// The offsets of players 0 to 3 in the point's frame, before normalising.
constexpr float kPlayerOffsets[mission_cast::kMaxPlayers][2] = {{0.0f, 0.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 1.4142135f}};

// Offset i normalised and turned into the frame (y 0).
tpk::mt::Vector PlayerOffset(const tpk::mt::Matrix& frame, int32_t i) {
    float x = kPlayerOffsets[i][0];
    float z = kPlayerOffsets[i][1];
    const float length = std::sqrt(x * x + z * z);
    // Player 0 has the offset (0, 0), which must not be divided by its length and stays on the
    // point. The others end up one unit away: (-1, 1) becomes about (-0.707, 0.707).
    if (length > 0.0f) {
        x /= length;
        z /= length;
    }
    // Only the horizontal parts of the frame's X and Z rows are used. In a pitched frame the spots
    // therefore move closer to the point; their height is settled by the later ground ray.
    return {x * frame.m[0][0] + z * frame.m[2][0], 0.0f, x * frame.m[0][2] + z * frame.m[2][2], 0.0f};
}

// Horizontal part of a direction scaled to the length; zero when it has none.
tpk::mt::Vector HorizontalOffset(const tpk::mt::Vector& direction, float length) {
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // A direction straight up or down has no horizontal part to scale, so the object goes exactly
    // onto the centre. Otherwise the distance is exact whatever the slope: (0.6, 0.8, 0) with
    // length 10 gives (10, 0, 0).
    if (horizontal <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    return {direction.x / horizontal * length, 0.0f, direction.z / horizontal * length, 0.0f};
}

tpk::mt::Matrix MovedBy(const tpk::mt::Matrix& frame, const tpk::mt::Vector& offset) {
    // Only the translation row changes, so the moved object keeps the frame's orientation.
    tpk::mt::Matrix moved = frame;
    moved.m[3][0] += offset.x;
    moved.m[3][1] += offset.y;
    moved.m[3][2] += offset.z;
    return moved;
}

// ---- create at a point ----

struct PointCreation {
    const char16_t* missingTrace;
    bool fullDirection;
    int32_t team;
};

// The common steps: the point, the object, its class, its team. Null (with
// the native's trace for a missing point) when the native answers -1; the
// object of a wrong class stays in the world.
xgs::game::SceneObject* CreateAtPoint(MissionScript& mission, MissionNativeCall& call, const PointCreation& how) {
    tpk::mt::Matrix frame;
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), how.fullDirection, how.missingTrace, frame))
        return nullptr;
    return GetMissionGameLink().CreateObject(frame, call.Text(1));
}

// Registration with the session, then the handle.
int32_t EnterObject(MissionScript& mission, const MissionNativeCall& call, xgs::game::SceneObject& object,
                    float netValue) {
    // The index is 0 because these natives make one object per call; the air strike, which makes
    // several under one offset, passes its drop number instead.
    mission_cast::RegisterMissionObjectNet(object, IsGuestPeer(), call.offset, 0, netValue);
    return mission.AddObject(CastHandle(object));
}

int32_t CreateEnemyAt(MissionScript& mission, MissionNativeCall& call, bool fullDirection) {
    MissionGameLink& game = GetMissionGameLink();
    xgs::game::SceneObject* object =
        CreateAtPoint(mission, call, {u"CreateEnemy:ポイントが見つからない%ls\n", fullDirection, mission_cast::kEnemies});
    GameObjectBase* enemy = object ? game.AsGameObject(object) : nullptr;
    if (!enemy) return -1;
    // The script's level is multiplied by the mission's enemy factor, so 1.5 with a factor of 2
    // gives 3. The same product goes to the AI and to the session.
    const float level = call.Float(2) * mission.GetEnemyLevelFactor();
    game.SetTeam(*enemy, mission_cast::kEnemies, true);
    game.SetAiLevel(*enemy, level);
    if (call.Int(3) != 0) game.Encount(*enemy);
    return EnterObject(mission, call, *object, level);
}

}  // namespace

void CreateEnemyNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = CreateEnemyAt(mission, call, false);
}

void CreateEnemyAtTransformNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = CreateEnemyAt(mission, call, true);
}

void CreateEnemyScaledNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = CreateEnemyAt(mission, call, false);
    // Works on the finished enemy, found again by the id the script will receive; when none was
    // made there is nothing to scale and the result stands.
    GameObjectBase* enemy = mission.FindGameObject(call.result);
    if (!enemy) return;
    MissionGameLink& game = GetMissionGameLink();
    const MissionGameLink::ObjectState state = game.ReadObject(*enemy);
    // The fifth argument is a percentage. With 250, an enemy at 200 of 200 goes to 500 of 500, and
    // one at 100 of 200 to 250 of 500. The durability is read after the AI level has been set, so
    // the percentage applies to the values in force by then.
    const float scale = call.Float(4) / 100.0f;
    const float maximum = state.maxDurability * scale;
    game.SetDurability(*enemy, maximum, std::min(state.durability * scale, maximum));
}

void CreateFriendNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = -1;
    MissionGameLink& game = GetMissionGameLink();
    xgs::game::SceneObject* object =
        CreateAtPoint(mission, call, {u"CreateFriend:ポイントが見つからない%ls\n", false, mission_cast::kFriends});
    GameObjectBase* friendly = object ? game.AsGameObject(object) : nullptr;
    if (!friendly) return;
    // Unlike an enemy's, a friend's level is used as the script gives it, without the enemy level
    // factor.
    const float level = call.Float(2);
    game.SetTeam(*friendly, mission_cast::kFriends, true);
    game.SetAiLevel(*friendly, level);
    game.SetSquadFlag(*friendly, call.Int(3) != 0);
    // A friend may also be a vehicle. It then gets the vehicle set-up at a fixed 1.0, not the
    // difficulty-scaled value of CreateVehicleNative, and a dummy rider.
    if (VehicleBase* vehicle = game.AsVehicle(object)) {
        game.SetupMissionVehicle(*vehicle, 1.0f);
        game.SeatDummyRider(*vehicle);
    }
    call.result = EnterObject(mission, call, *object, level);
}

void CreateNeutralNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = -1;
    MissionGameLink& game = GetMissionGameLink();
    xgs::game::SceneObject* object =
        CreateAtPoint(mission, call, {u"CreateNeutral:ポイントが見つからない%ls\n", false, mission_cast::kNeutral});
    if (!object) return;
    float level = call.Float(2);
    GameObjectBase* neutral = game.AsGameObject(object);
    // An object that is no game object gets only the message: it is neither registered with the
    // session nor entered in the object table, and the script receives -1.
    if (!neutral) {
        // An air-strike class placed this way takes its strength from the level.
        game.SendMessage(*object, mission_cast::kAirStrikeMessage, &level);
        return;
    }
    game.SetTeam(*neutral, mission_cast::kNeutral, true);
    game.SetAiLevel(*neutral, level);
    game.ChangeFlags(*neutral, mission_cast::kNoDurabilityLoss, 0);
    call.result = EnterObject(mission, call, *object, level);
}

void CreateVehicleNative(MissionScript& mission, MissionNativeCall& call) {
    call.result = -1;
    MissionGameLink& game = GetMissionGameLink();
    xgs::game::SceneObject* object =
        CreateAtPoint(mission, call, {u"CreateVehicle:ポイントが見つからない%ls\n", false, mission_cast::kVehicles});
    VehicleBase* vehicle = object ? game.AsVehicle(object) : nullptr;
    GameObjectBase* base = vehicle ? game.AsGameObject(object) : nullptr;
    if (!base) return;
    game.SetTeam(*base, mission_cast::kVehicles, true);
    // A tenth of the difficulty-scaled value, but never below 1: a scaled value of 25 gives 2.5,
    // while 5 would give 0.5 and is raised to 1.
    game.SetupMissionVehicle(*vehicle, std::max(game.ScaleByDifficulty(1.0f) / 10.0f, 1.0f));
    // The session is told 1.0 here, not the set-up value above.
    call.result = EnterObject(mission, call, *object, 1.0f);
}

namespace {

// A transport ship made at the start point flies to the target point and
// sets down its container with the cargo. The first form scales the cargo's
// value by the difficulty and takes a tenth of it; the second passes the
// value as it is and asks for the follow-up.
void CreateTransporterAt(MissionScript& mission, MissionNativeCall& call, bool followUp) {
    call.result = -1;
    tpk::mt::Matrix start;
    tpk::mt::Matrix target;
    const char16_t* missing = u"CreateTransporter:ポイントが見つからない%ls\n";
    // Both points are looked up before anything is created, so a missing target leaves no ship
    // behind.
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), false, missing, start)) return;
    if (!mission_cast::FindPointOrTrace(mission, call.Text(1), false, missing, target)) return;
    MissionGameLink& game = GetMissionGameLink();
    const float value = call.Float(5);
    MissionGameLink::TransporterOrder order;
    order.target = target.GetRow(3);
    const tpk::mt::Vector forward = target.GetRow(2);
    // The angle is measured from +z toward +x, the convention of YawFrame: a target frame facing
    // +x gives about 1.57.
    order.heading = std::atan2(forward.x, forward.z);
    order.containerFile = call.Text(3);
    order.cargoFile = call.Text(4);
    order.followUp = followUp ? 1 : 0;
    // Only the first form scales: a scaled value of 30 is passed on as 3. With the follow-up the
    // script's number goes through unchanged.
    order.value = followUp ? value : game.ScaleByDifficulty(value) / 10.0f;
    order.noticeKind = mission_cast::kMissionNotice;
    // The notice about the cargo goes out under this native's offset, which the order has to carry
    // because the ship sets the cargo down only later.
    order.noticeOffset = call.offset;
    order.noticeIndex = 0;
    // An object of another class stays in the world, as the other natives leave theirs.
    xgs::game::SceneObject* ship = game.CreateObject(start, call.Text(2));
    // Nothing enters the object table unless the ship accepted the order, so the script gets -1
    // both for a failed creation and for a class that cannot fly it.
    if (!ship || !game.StartTransporter(*ship, order)) return;
    call.result = mission.AddObject(CastHandle(*ship));
}

}  // namespace

void CreateTransporterNative(MissionScript& mission, MissionNativeCall& call) {
    CreateTransporterAt(mission, call, false);
}

void CreateTransporter2Native(MissionScript& mission, MissionNativeCall& call) {
    CreateTransporterAt(mission, call, true);
}

namespace {

// A neutral object around another one, d units away in a random direction.
void SpawnNear(MissionScript& mission, MissionNativeCall& call, bool facing) {
    MissionGameLink& game = GetMissionGameLink();
    GameObjectBase* anchor = mission.FindGameObject(call.Int(0));
    if (!anchor) return;
    // The cone around the up axis opens to half a turn, so any direction can come out. The draw
    // uses the global random state, not a seed from the position as the group placements do.
    const tpk::mt::Vector direction =
        tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kCastPi, xgs::GlobalRandomSeed());
    // A negative distance counts as 0 and puts the object at the anchor's own x and z.
    const tpk::mt::Vector offset = HorizontalOffset(direction, std::max(call.Float(1), 0.0f));
    const MissionGameLink::ObjectState state = game.ReadObject(*anchor);
    float yaw = call.Float(3);
    if (facing) {
        const xgs::game::SceneObject* self = mission.FindSceneObject(call.Int(0));
        const tpk::mt::Vector forward = self ? self->GetWorld().GetRow(2) : tpk::mt::Vector{0.0f, 0.0f, 1.0f, 0.0f};
        // Half a turn is added to the anchor's heading, so with an angle argument of 0 the object
        // looks opposite to the anchor: an anchor facing +z gets one facing -z. The argument then
        // turns it further, in radians.
        yaw = kCastPi + std::atan2(forward.x, forward.z) + yaw;
    }
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    // The anchor's height is taken as it is; no ground ray follows, so beside an anchor in the air
    // the object also starts in the air.
    world.SetRow(3, {state.position.x + offset.x, state.position.y, state.position.z + offset.z, 1.0f});
    xgs::game::SceneObject* object = game.CreateObject(world, call.Text(2));
    GameObjectBase* spawned = object ? game.AsGameObject(object) : nullptr;
    if (!spawned) return;
    // The script passes no level here; the mission's enemy factor alone serves as the level,
    // although the object is neutral.
    const float factor = mission.GetEnemyLevelFactor();
    game.SetTeam(*spawned, mission_cast::kNeutral, true);
    game.SetAiLevel(*spawned, factor);
    game.ChangeFlags(*spawned, mission_cast::kNoDurabilityLoss, 0);
    // The object is announced to the session but not entered in the mission's object table, so the
    // script gets no id for it.
    mission_cast::RegisterMissionObjectNet(*object, IsGuestPeer(), call.offset, 0, factor);
}

}  // namespace

void SpawnNearObjectNative(MissionScript& mission, MissionNativeCall& call) { SpawnNear(mission, call, false); }
void SpawnNearObjectFacingNative(MissionScript& mission, MissionNativeCall& call) { SpawnNear(mission, call, true); }

void PointAriStrikeNative(MissionScript& mission, MissionNativeCall& call) {
    // An interval under one frame drops one object per frame.
    const int32_t frames = std::max(MissionSecondsToSteps(call.Float(5)), 1);
    const int32_t retry = call.Retry();
    // With an interval of 30 steps the retry values 0, 30 and 60 drop objects 0, 1 and 2; the
    // values between only block again. The retry count is thus the strike's whole clock, and
    // nothing else is kept between calls.
    if (retry % frames != 0) {
        call.Block();
        return;
    }
    const int32_t k = retry / frames;
    tpk::mt::Matrix frame;
    // A missing point returns without blocking, which ends the strike instead of tracing the same
    // line on each step.
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), false, u"PointAriStrike:ポイントが見つからない%ls\n", frame))
        return;
    const tpk::mt::Vector at = frame.GetRow(3);
    // The state is rebuilt from the point and the drop number on each call, so a drop's place does
    // not depend on the earlier ones or on the global random state.
    uint64_t state = mission_cast::PlacementSeed((at.x + at.y + at.z) * mission_cast::kSeedFactor * static_cast<float>(k));
    const tpk::mt::Vector direction = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kCastPi, state);
    uint64_t peek = state;
    const float radius = std::max(call.Float(1) * tpk::mt::RandomFloat(peek), 0.0f);
    MissionGameLink& game = GetMissionGameLink();
    // The object is created at the point's own height and in its orientation; only x and z are
    // scattered.
    xgs::game::SceneObject* object = game.CreateObject(MovedBy(frame, HorizontalOffset(direction, radius)), call.Text(2));
    // A creation that gives no game object costs only this drop; the count below goes on as usual.
    if (GameObjectBase* strike = object ? game.AsGameObject(object) : nullptr) {
        const float level = call.Float(3) * mission.GetEnemyLevelFactor();
        game.SetTeam(*strike, mission_cast::kNeutral, true);
        game.SetAiLevel(*strike, level);
        game.ChangeFlags(*strike, mission_cast::kNoDurabilityLoss, 0);
        // The drop number serves as the index, which tells the objects registered under the one
        // offset apart.
        mission_cast::RegisterMissionObjectNet(*object, IsGuestPeer(), call.offset, k, level);
    }
    // A count of 0 or less ends with the first object rather than never.
    if (k < call.Int(4) - 1) call.Block();
}

// ---- players ----

void CreatePlayerNative(MissionScript& mission, MissionNativeCall& call) {
    tpk::mt::Matrix frame;
    if (!mission_cast::FindPointOrTrace(mission, call.Text(0), true, u"CreatePlayer:ポイントが見つからない%ls\n", frame))
        return;
    mission_cast::PlayerList players;
    if (!mission_cast::CollectPlayers(players)) return;
    MissionGameLink& game = GetMissionGameLink();
    MissionNetLink& net = GetMissionNetLink();
    // Stays true only online and only while each player made here is under local authority; a
    // single remote member clears it, and this peer then sends no room request.
    bool start = net.IsOnlineMode();
    for (int32_t i = 0; i < players.count; ++i) {
        tpk::mt::Matrix world = MovedBy(frame, PlayerOffset(frame, i));
        tpk::mt::Vector ground;
        const tpk::mt::Vector spot = world.GetRow(3);
        // The roof search runs from 1 above the spot to 20 above it, so under a ceiling the player
        // lands on the floor below and not on the roof. A spot without ground ends the native at
        // once, before the event is registered.
        if (!mission_cast::GetCratePosition(ground, spot, spot.y + mission_cast::kPlayerDropHeight, true)) return;
        world.SetRow(3, ground);
        xgs::game::SceneObject* object =
            mission_cast::CreatePlayerObject(world, i, players.pads[i], players.localCount, mission_cast::kPlayers, call.offset);
        if (!object) continue;
        // The slot is the player's index even when an earlier player could not be made, so slots
        // and players stay matched.
        mission.GetPlayers()[i] = CastHandle(*object);
        if (GameObjectBase* player = game.AsGameObject(object); player && !game.HasLocalAuthority(*player))
            start = false;
    }
    mission.RegisterEvent(u"MissionGameOverEvent", kGameOverPriority);
    // NewestEvent must directly follow RegisterEvent: another registration between them would hang
    // the condition on the wrong event.
    if (MissionScript::MissionEvent* event = mission.NewestEvent()) {
        if (auto* factor = mission.RegisterFactor<EventFactor_TeamObjectCount>(*event, call.offset)) {
            factor->team = mission_cast::kPlayers;
            factor->threshold = 0;
        }
    }
    // Sent last, when the players and the game-over event are in place.
    if (start) net.BeginRoomRequest();
}

void CreatePlayerVsNative(MissionScript& mission, MissionNativeCall& call) {
    const char16_t* prefix = call.Text(0);
    MissionGameLink& game = GetMissionGameLink();
    // The clamp keeps the later indexing of the four world matrices in range.
    const int32_t playerCount = std::clamp(game.GetPlayerCount(), 0, mission_cast::kMaxPlayers);
    std::u16string text;
    const char16_t* name = u"";
    const auto format = [&](int32_t p, int32_t k) {
        // The name points into the string's buffer, so both are always renewed together; a name
        // kept from an earlier call would dangle. Player 2 and spot 3 with the prefix "VS" give
        // "VS2_3".
        text = tpk::FormatWideString(u"%ls%d_%d", prefix, p, k);
        name = text.c_str();
    };
    // This first pass only traces which of the spots exist and have ground; nothing it finds
    // affects the choice below.
    for (int32_t p = 1; p <= playerCount; ++p) {
        for (int32_t k = 1; k <= kVsSpotsPerPlayer; ++k) {
            format(p, k);
            tpk::mt::Matrix frame;
            if (!mission_cast::FindPointFrame(mission, name, false, frame)) {
                tpk::DebugPrint(u"VsStartPosition:%ls CreatePlayer:VSポイントが見つからない\n", name);
                continue;
            }
            tpk::mt::Vector ground;
            const tpk::mt::Vector spot = frame.GetRow(3);
            if (mission_cast::GetCratePosition(ground, spot, spot.y + mission_cast::kPlayerDropHeight, true))
                tpk::DebugPrint(u"VsStartPosition:%ls OK\n", name);
            else
                tpk::DebugPrint(u"VsStartPosition:%ls CreatePlayer( cast error.)\n", name);
        }
    }
    tpk::mt::Matrix worlds[mission_cast::kMaxPlayers];
    for (int32_t p = 1; p <= playerCount; ++p) {
        const uint64_t seed = tpk::mt::RandomStep(xgs::GlobalRandomSeed());
        // Scales the upper 32 random bits to 0 to 4 without a division, then adds 1. Upper bits of
        // 0x80000000 give 2 and so spot 3; the largest value gives 4 and spot 5.
        const int32_t k = 1 + static_cast<int32_t>((static_cast<uint64_t>(kVsSpotsPerPlayer) * (seed >> 32)) >> 32);
        format(p, k);
        tpk::mt::Matrix& world = worlds[p - 1];
        if (!mission_cast::FindPointFrame(mission, name, false, world)) {
            tpk::DebugPrint(u"CreatePlayer:VSポイントが見つからない%ls\n", name);
            // A missing spot falls back to the world origin, which must still pass the ground ray
            // below.
            world.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
        }
        tpk::mt::Vector ground;
        const tpk::mt::Vector spot = world.GetRow(3);
        // All spots are settled before any player is created, so one without ground ends the
        // native with nobody placed.
        if (!mission_cast::GetCratePosition(ground, spot, spot.y + mission_cast::kPlayerDropHeight, true)) return;
        world.SetRow(3, ground);
    }
    mission_cast::PlayerList players;
    if (!mission_cast::CollectPlayers(players)) return;
    // Matrices were filled only for the game data's player count, while the list can hold more
    // session members; the smaller number keeps the loop on filled ones.
    for (int32_t j = 0; j < std::min(players.count, playerCount); ++j) {
        xgs::game::SceneObject* object =
            mission_cast::CreatePlayerObject(worlds[j], j, players.pads[j], players.localCount, j, call.offset);
        if (!object) continue;
        if (GameObjectBase* player = game.AsGameObject(object)) game.RefillWeapons(*player);
        mission.GetPlayers()[j] = CastHandle(*object);
    }
}

void SetPlayerCameraNative(MissionScript& mission, MissionNativeCall& call) {
    const int32_t slot = call.Int(0);
    xgs::game::SceneObject* object = mission.FindSceneObject(call.Int(1));
    if (!object || !GetMissionGameLink().AsGameObject(object)) return;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // Negative slots become huge as unsigned and are refused together with those past the last
    // view.
    if (!scene || static_cast<uint32_t>(slot) >= xgs::game::SceneCamera::kViewCount) return;
    GetMissionGameLink().FollowWithCamera(*object, slot);
    // Slot 0 only changes what its camera follows. A higher slot also splits the screen: view 0
    // takes the left half and the slot's view the right.
    if (slot <= 0) return;
    // Two halves of the current back buffer, whatever its size.
    xgs::game::SceneView& first = scene->GetView(0);
    int32_t width = 0;
    int32_t height = 0;
    first.GetScreenSize(width, height);
    // Halving rounds down, so a width of 1281 gives two halves of 640 and leaves one column over.
    const int32_t half = std::max(width / 2, 0);
    height = std::max(height, 0);
    first.requested = xgs::game::ViewRect{0, 0, half, height};
    // Each view's new rectangle is followed by its own update of the render targets, as in
    // CutPlayerView.
    first.UpdateRenderTargets();
    xgs::game::SceneView& second = scene->GetView(static_cast<uint32_t>(slot));
    second.requested = xgs::game::ViewRect{half, 0, half, height};
    second.UpdateRenderTargets();
}

void LoadPlayerEquipmentNative(MissionScript&, MissionNativeCall&) {
    mission_cast::PlayerList players;
    if (!mission_cast::CollectPlayers(players)) return;
    // Online members queue their own equipment through the session.
    if (GetMissionNetLink().IsOnlineMode()) return;
    // Offline the pads are simply 0 to count - 1, so the loop index names the player directly.
    for (int32_t i = 0; i < players.count; ++i) GetMissionGameLink().PreloadPlayer(i);
}
