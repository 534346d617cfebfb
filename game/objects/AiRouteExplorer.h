#pragma once
// Route explorers: each step they decide which point of a route (a graph of
// linked points of the mission-map data) an AI-driven object heads for; the
// object's own AI then moves toward it.
// - GameObject_SimpleRouteExplorer follows the route in the direction the
//   object faces.
// - GameObject_MeshRouteExplorer treats the route as a mesh of paths and
//   steers at each junction toward a goal (the object's target or a fixed
//   point) or away from it, turning back at dead ends.
// - GameObject_RoughRouteExplorer follows the route along the segment it is on.
// A point counts as reached within the owner's route update distance; without
// the owner's 3D flag the height difference is ignored.
//
// Held by its owner through a shared handle; main thread only (the owner's
// AI pass). The route belongs to the mission-map data, which outlives the
// explorer. Links that name no point of the route are ignored.
#include <cstdint>

#include "base/data/SerialStream.h"
#include "base/math/Vector.h"
#include "game/objects/GameObjectBase.h"
#include "script/mission/RmpaRecords.h"

class GameObjectBase::AiRouteExplorerBase {
public:
    static constexpr const char16_t* kWidthKey = u"rmpa_float_WayPointWidth";

    AiRouteExplorerBase(GameObjectBase* owner, const rmpa::Route& route, int32_t current, int32_t second);
    virtual ~AiRouteExplorerBase() = default;
    AiRouteExplorerBase(const AiRouteExplorerBase&) = delete;
    AiRouteExplorerBase& operator=(const AiRouteExplorerBase&) = delete;

    virtual void Reverse() {}
    // Writes the point to head for (w 1) and answers whether to move.
    virtual bool Step(tpk::mt::Vector& moveTarget) = 0;
    // Whether `object` has reached `point` (within radius, strictly).
    virtual bool IsPointReached(const tpk::mt::Vector& point, const GameObjectBase& object, float radius) const;
    // Whether the explorer steers toward a goal (only the mesh explorer does).
    virtual bool IsGoalDriven() const = 0;
    virtual int32_t GoalDrivenLevel() const = 0;
    // 0 Simple, 1 Mesh, 2 Rough; 255 for none of them.
    virtual uint8_t GetKind() const { return 255; }
    virtual bool WriteState(tpk::SerialStream& stream) const {
        (void)stream;
        return true;
    }
    virtual void ReadState(tpk::SerialStream& stream) { (void)stream; }

    // The current point's "rmpa_float_WayPointWidth", -1 when it has none.
    void ReadWayPointWidth();

    GameObjectBase* owner;
    rmpa::Route route;
    int32_t current;
    int32_t second;
    float wayPointWidth = -1.0f;
    bool finished = false;
    bool endReached = false;
    int32_t flee = 0;

protected:
    bool IsValidPoint(int32_t index) const { return index >= 0 && index < route.PointCount(); }
    // The point's position with w 1; the origin for an index outside the route.
    tpk::mt::Vector PointPosition(int32_t index) const;
    // The owner is within its route update distance of the point.
    bool IsWithinReach(int32_t index) const;
    // The link of the current point other than the second point whose unit
    // direction from the owner best follows `direction` (the first of
    // equals); -1 when there is none.
    int32_t PickLink(const tpk::mt::Vector& direction) const;
    // Moves on to `pick` (or finishes without one), as Simple and Rough do.
    void Advance(int32_t pick);
};

class GameObject_SimpleRouteExplorer final : public GameObjectBase::AiRouteExplorerBase {
public:
    GameObject_SimpleRouteExplorer(GameObjectBase* owner, const rmpa::Route& route, int32_t start);
    bool Step(tpk::mt::Vector& moveTarget) override;
    bool IsPointReached(const tpk::mt::Vector& point, const GameObjectBase& object, float radius) const override;
    bool IsGoalDriven() const override { return false; }
    int32_t GoalDrivenLevel() const override { return 0; }
    uint8_t GetKind() const override { return 0; }

    tpk::mt::Vector startPosition{0.0f, 0.0f, 0.0f, 1.0f};
};

class GameObject_MeshRouteExplorer final : public GameObjectBase::AiRouteExplorerBase {
public:
    static constexpr int32_t kGoalTarget = 0;
    static constexpr int32_t kGoalPoint = 1;
    static constexpr float kFleeDistance = 1000.0f;

    // Starts on the route's segment nearest to the owner, facing the owner's
    // forward axis. A route without links leaves both points -1 and the
    // explorer never moves.
    GameObject_MeshRouteExplorer(GameObjectBase* owner, int32_t mode, const rmpa::Route& route);
    void Reverse() override;
    bool Step(tpk::mt::Vector& moveTarget) override;
    bool IsGoalDriven() const override { return true; }
    int32_t GoalDrivenLevel() const override { return 1; }
    uint8_t GetKind() const override { return 1; }
    bool WriteState(tpk::SerialStream& stream) const override;
    void ReadState(tpk::SerialStream& stream) override;

    int32_t goalMode;
    tpk::mt::Vector goalPoint{0.0f, 0.0f, 0.0f, 1.0f};
};

class GameObject_RoughRouteExplorer final : public GameObjectBase::AiRouteExplorerBase {
public:
    GameObject_RoughRouteExplorer(GameObjectBase* owner, const rmpa::Route& route, int32_t current, int32_t second);
    bool Step(tpk::mt::Vector& moveTarget) override;
    bool IsPointReached(const tpk::mt::Vector&, const GameObjectBase&, float) const override { return true; }
    bool IsGoalDriven() const override { return false; }
    int32_t GoalDrivenLevel() const override { return 0; }
    uint8_t GetKind() const override { return 2; }
};

// Replace the object's explorer with a simple explorer from the start point,
// or a rough one between the current and the second point; the new handle,
// empty without an object. Callers skip objects that follow a leader.
GameObjectBase::RouteExplorerHandle CreateSimpleRouteExplorer(GameObjectBase* object, const rmpa::Route& route,
                                                              int32_t start);
GameObjectBase::RouteExplorerHandle CreateRoughRouteExplorer(GameObjectBase* object, const rmpa::Route& route,
                                                             int32_t current, int32_t second);

// Replaces the object's explorer with a mesh explorer over the route; the
// new explorer (null without an object).
GameObject_MeshRouteExplorer* CreateMeshRouteExplorer(GameObjectBase* object, const rmpa::Route& route,
                                                       int32_t goalMode = GameObject_MeshRouteExplorer::kGoalTarget);
