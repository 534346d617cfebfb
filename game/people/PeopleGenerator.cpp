/*
 * Releases civilians one at a time at the start of a route and retires each by its own countdown.
 * Update moves the generator through WaitForView, Spawning and WaitForEnd, then ages the list of
 * spawned civilians. SpawnOne serves both the host, which draws a fresh seed, and a remote copy,
 * which gets that seed through ReceiveEvent, so whatever is random in a spawn has to be derived
 * from the seed. CreatePeopleGenerator checks the record beforehand, and the spawn code relies on
 * those checks.
 */
#include "game/people/PeopleGenerator.h"

#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/TalkManager.h"
#include "game/people/EscapeRouteExplorer.h"
#include "platform/physics/Query.h"
#include "platform/physics/World.h"

namespace {

using tpk::mt::Vector;

// Works on its own copy of the state, so each draw of a spawn can name its step: 1 picks the class
// file, 2 the place across the route, 3 the explorer's seed. Changing a number here on one side
// alone would make host and guest spawn different civilians.
uint64_t Stepped(uint64_t state, int times) {
    for (int i = 0; i < times; ++i) tpk::mt::RandomStep(state);
    return state;
}

}  // namespace

PeopleGenerator::PeopleGenerator(InitParam& param) : SceneObject(param) {
    m_record.noRoute = param.noRoute;
    m_record.route = param.route;
    m_record.startPoint = param.startPoint;
    m_record.activationRadius = param.activationRadius;
    m_record.lifetime = param.lifetime;
    m_record.spawnsLeft = param.spawnsLeft;
    m_record.interval = param.interval;
    m_record.classFiles = param.classFiles;
    m_record.remoteCopy = param.remoteCopy;
    // One more than spawnsLeft, because Spawning tests the count before lowering it: 2 left gives
    // attempts at 2, 1 and 0.
    m_eventsAllowed = param.spawnsLeft + 1;
    EnableUpdates(UpdateFlags::Update);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, GetRootPosition());
    SetWorld(world);
    m_agent.Bind(this, &m_run);
    m_agent.ChangeState(&PeopleGenerator::WaitForView);
}

PeopleGenerator::~PeopleGenerator() {
    // The run record points at m_agent, which is destroyed before it, so the pointer is cleared
    // first.
    if (m_run.current == &m_agent) m_run.current = nullptr;
}

Vector PeopleGenerator::GetRootPosition() const {
    if (m_record.noRoute || !m_record.route) return {0.0f, 0.0f, 0.0f, 1.0f};
    if (m_record.startPoint < 0 || m_record.startPoint >= m_record.route.PointCount()) return {0.0f, 0.0f, 0.0f, 1.0f};
    Vector p = m_record.route.Point(m_record.startPoint).Position();
    p.w = 1.0f;
    return p;
}

Vector PeopleGenerator::GetSpawnDirection() const {
    if (m_record.noRoute || !m_record.route) return {0.0f, 0.0f, 0.0f, 1.0f};
    // The start point is not range-checked here; CreatePeopleGenerator has refused a bad one.
    const rmpa::RoutePoint start = m_record.route.Point(m_record.startPoint);
    const int32_t link = start.LinkCount() > 0 ? start.Link(0) : -1;
    Vector d{0.0f, 0.0f, 0.0f, 1.0f};
    if (link >= 0 && link < m_record.route.PointCount())
        d = tpk::mt::Vec3Sub(m_record.route.Point(link).Position(), start.Position());
    int32_t size = 0;
    const bool hasBlock = start.ParameterBlock(&size) != nullptr && size > 0;
    const tpk::TpoDocument parameters = start.Parameters();
    // A block that is present but unreadable is traced, and the width then falls back to 1.
    if (hasBlock && !parameters.IsAttached())
        tpk::DebugPrint("invalid TPO data : %X\n", static_cast<uint32_t>(m_record.startPoint));
    d.w = parameters.IsAttached() ? parameters.GetFloat(GameObjectBase::AiRouteExplorerBase::kWidthKey, 1.0f) : 1.0f;
    return d;
}

bool PeopleGenerator::ProbeGround(const Vector& point, float height, Vector& out) {
    const Vector from{point.x, height, point.z, 1.0f};
    const Vector to{point.x, kProbeBottom, point.z, 1.0f};
    // Set before the first exit, so a caller that ignores a false result still gets the start of
    // the ray.
    out = from;
    const xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    const pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    if (!world) return false;
    pal::physics::ClosestRayHitCollector collector;
    world->CastRay({xgs::havok::ToPhysics(from), xgs::havok::ToPhysics(to), kGroundFilter}, collector);
    if (!collector.HasHit()) return false;
    const float f = collector.GetHit().fraction;
    // The hit fraction runs from the top to the bottom of the ray: from 1000 to -1000, a fraction
    // of 0.5 gives height 0.
    out = {from.x, from.y + (to.y - from.y) * f, from.z, 1.0f};
    return true;
}

bool PeopleGenerator::SpawnOne(uint64_t seed, bool fromNetwork) {
    const Vector direction = GetSpawnDirection();
    const float width = direction.w;
    // The direction needs no normalising, as atan2 uses just the ratio; a zero direction gives yaw
    // 0, facing +z.
    const float yaw = std::atan2(direction.x, direction.z);
    const float c = std::cos(yaw), s = std::sin(yaw);
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    frame.SetRow(0, {c, 0.0f, -s, 0.0f});
    frame.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    frame.SetRow(2, {s, 0.0f, c, 0.0f});
    const float u2 = tpk::mt::RandomUnitOf(Stepped(seed, 2));
    // Spreads the draw over -width to +width: a draw of 0.75 with width 4 gives 8 - 4 = 2 units
    // along the frame's first row.
    const float offset = u2 * 2.0f * width - width;
    const Vector base = GetRootPosition();
    const Vector across{base.x + c * offset, base.y, base.z - s * offset, 1.0f};
    Vector point;
    // Without ground the host gives up this spawn. A guest goes on from the top of the ray, since
    // the host has already made its civilian.
    if (!ProbeGround(across, kProbeHeight, point) && !fromNetwork) return false;
    frame.SetRow(3, point);

    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene || m_record.classFiles.empty()) return false;
    // Scales the upper 32 bits to an index below the list size without a modulo: 0x80000000 with 3
    // files gives 1.
    const size_t pick = static_cast<size_t>(((Stepped(seed, 1) >> 32) * m_record.classFiles.size()) >> 32);
    GameObjectBase::InitParam param;
    xgs::game::SceneObject* created =
        scene->CreateSceneObjectFromParameters(&frame, m_record.classFiles[pick].first.c_str(), param);
    auto* object = dynamic_cast<GameObjectBase*>(created);
    if (!object) {
        if (created) {
            tpk::DebugPrint(u"PeopleGenerator::SpawnOne( not a game object : %ls )\n",
                            m_record.classFiles[pick].first.c_str());
            // The scene has already made the object, so one of the wrong type must be removed
            // again.
            created->Remove();
        }
        return false;
    }
    object->SetTeam(kTeam, true);
    object->SetAiLevel(kAiLevel);
    object->flags |= GameObjectFlags::Invulnerable;
    AddRider(object);
    // A civilian that already has a formation leader keeps the explorer it came with.
    if (!m_record.noRoute && m_record.route && !object->GetFormationLeader()) {
        object->ReleaseRouteExplorer();
        object->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(
            new EscapeRouteExplorer(object, m_record.route, m_record.startPoint, Stepped(seed, 3) >> 48)));
    }
    // The weak pointer does not keep the civilian alive; if it goes early, its entry still stays
    // until the countdown ends.
    m_spawned.push_back({tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf()), m_record.lifetime});
    if (IsOnlineMode()) {
        if (fromNetwork) {
            object->BindController(-1);
            object->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        }
        GameNetworkLink& link = GetGameNetwork();
        // The generator's key and the spawn number identify the civilian across machines, so
        // m_spawnNumber must be set before SpawnOne runs.
        link.RegisterGeneratedObject(*object, link.GetSceneObjectKey(this), m_spawnNumber, fromNetwork, kSyncPeriod);
    }
    return true;
}

void PeopleGenerator::SendSpawnEvent(uint64_t seed, int32_t number) {
    tpk::SerialStream stream;
    stream.WriteInt(static_cast<int32_t>(seed));
    stream.WriteInt(number);
    GetGameNetwork().SendSceneObjectEvent(*this, stream);
}

void PeopleGenerator::ReceiveEvent(tpk::SerialStream& stream) {
    const int64_t seed = stream.ReadInt();
    const int64_t number = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("PeopleGenerator::ReceiveEvent( cut short )\n");
        return;
    }
    // Only the host's generator spawns, and only as often as it may.
    if (!m_record.remoteCopy || m_receivedEvents >= m_eventsAllowed) {
        tpk::DebugPrint("PeopleGenerator::ReceiveEvent( spawn %d refused )\n", static_cast<int32_t>(number));
        return;
    }
    // Counted before the spawn, so an event whose spawn fails uses up its turn too.
    ++m_receivedEvents;
    m_spawnNumber = static_cast<int32_t>(number);
    // The mask restores the 16-bit range the host drew from, whatever integer the event carried.
    SpawnOne(static_cast<uint64_t>(seed) & 0xFFFF, true);
}

bool PeopleGenerator::OnMessage(uint32_t code, void*) {
    if (code != kMsgRemoveAll) return false;
    Remove();
    return true;
}

void PeopleGenerator::Update(const xgs::game::UpdateContext& context) {
    tpk::mt::Matrix world = GetWorld();
    world.SetRow(3, GetRootPosition());
    SetWorld(world);
    // Runs before the ageing loop, so a civilian made in this step loses its first count at once;
    // with lifetime 0 it is removed in the same Update.
    StateMachine::Step(m_run, context);
    for (size_t i = 0; i < m_spawned.size();) {
        Spawned& entry = m_spawned[i];
        if (entry.countdown != 0) {
            --entry.countdown;
            ++i;
            continue;
        }
        if (const xgs::game::SceneObjectHandle held = entry.object.Lock()) held->Remove();
        // The index stays put after an erase, because the next entry has moved into this slot.
        m_spawned.erase(m_spawned.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void PeopleGenerator::WaitForView(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const float radius = m_record.activationRadius;
    if (TalkManager::NearestCameraDistanceSquared(GetRootPosition()) <= radius * radius)
        m_agent.ChangeState(&PeopleGenerator::Spawning);
}

void PeopleGenerator::Spawning(int32_t phase, void*, void*) {
    // A remote copy stops here each step: its civilians come from ReceiveEvent, and it does not go
    // on to WaitForEnd by itself.
    if (phase != 1 || m_record.remoteCopy) return;
    if (m_spawnTimer != 0) {
        --m_spawnTimer;
        return;
    }
    // Set before the attempt, so a failed spawn waits as long as a good one. With interval 2 the
    // attempts fall on steps 0, 3 and 6.
    m_spawnTimer = m_record.interval;
    uint64_t& global = xgs::GlobalRandomSeed();
    tpk::mt::RandomStep(global);
    // The top 16 bits are the whole seed of the spawn, small enough to travel in the event's int.
    const uint64_t seed = global >> 48;
    if (SpawnOne(seed, false) && IsOnlineMode()) {
        // Sent after SpawnOne has registered the civilian under the same number. The number rises
        // on success alone, so failed attempts leave no gaps.
        SendSpawnEvent(seed, m_spawnNumber);
        ++m_spawnNumber;
    }
    // Failed attempts count as well, so the state ends after spawnsLeft + 1 tries, not that many
    // civilians.
    if (m_record.spawnsLeft-- == 0) m_agent.ChangeState(&PeopleGenerator::WaitForEnd);
}

void PeopleGenerator::WaitForEnd(int32_t phase, void*, void*) {
    // The list empties by countdown, so the generator outlasts the last entry's lifetime even if
    // its civilian has gone earlier.
    if (phase == 1 && m_spawned.empty()) Remove();
}

PeopleGenerator* CreatePeopleGenerator(xgs::game::System& scene, PeopleGenerator::InitParam& param) {
    if (param.classFiles.empty() || param.classFiles.size() > PeopleGenerator::kMaxClassFiles) {
        tpk::DebugPrint("CreatePeopleGenerator( %d class files )\n", static_cast<int32_t>(param.classFiles.size()));
        return nullptr;
    }
    if (param.spawnsLeft < 0 || param.spawnsLeft >= PeopleGenerator::kMaxSpawns || param.interval < 0 ||
        param.lifetime < 0) {
        tpk::DebugPrint("CreatePeopleGenerator( spawns %d, interval %d, lifetime %d refused )\n", param.spawnsLeft,
                        param.interval, param.lifetime);
        return nullptr;
    }
    if (!param.noRoute) {
        const bool valid = param.route && param.startPoint >= 0 && param.startPoint < param.route.PointCount();
        // An invalid start point gets an empty RoutePoint that is not read, as first then becomes
        // -1 and the record is refused below.
        const rmpa::RoutePoint start = valid ? param.route.Point(param.startPoint) : rmpa::RoutePoint(nullptr);
        const int32_t first = valid && start.LinkCount() > 0 ? start.Link(0) : -1;
        if (first < 0 || first >= param.route.PointCount()) {
            tpk::DebugPrint("CreatePeopleGenerator( start point %d has no links )\n", param.startPoint);
            return nullptr;
        }
    }
    return scene.CreateTyped<PeopleGenerator>(param);
}
