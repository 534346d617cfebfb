#pragma once
// Small routines between creatures' models and the physics world:
// - PartStateMap: body parts that crush what they strike, one point per step
//   in turn (or all points of a forced group every step), with an area-damage
//   sphere that follows the part.
// - NodeTargetList: aim points on model locators, registered with the
//   attack-target manager.
// - FollowPointList: a Verlet point system with distance links (webs).
// - FlightMotion: a point on a tether behind an anchor, with inertia,
//   turning and a half-space limit (flyers).
//
// Main thread, in the owner's passes. The locators come from the owner's
// animated model through LocatorSet; the live positions of FollowPointList
// belong to the caller. World units, seconds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "base/math/Geometry.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"

namespace xgs::game {
class SceneObject;
}

// The locators of an animated model as these routines read them; the model
// that owns them provides this view and keeps the data alive.
class LocatorSet {
public:
    struct Locator {
        std::u16string name;
        tpk::mt::Vector translation{0.0f, 0.0f, 0.0f, 1.0f};
        float radius = 0.0f;
        void* params = nullptr;  // the parameter blob, brought to host order on reading
        size_t paramsSize = 0;
        const tpk::mt::Matrix* node = nullptr;  // the world matrix of the locator's node
    };
    virtual ~LocatorSet() = default;
    virtual uint32_t GetCount(int32_t group) const = 0;
    virtual bool GetLocator(int32_t group, uint32_t index, Locator& out) const = 0;
};

class PartStateMap {
public:
    static constexpr int32_t kLocatorGroup = 3;
    static constexpr uint32_t kForcedFilter = 9;
    static constexpr uint32_t kTurnFilter = 19;
    static constexpr int32_t kStrikeKind = 4;

    struct Point {
        LocatorSet::Locator locator;
        tpk::mt::Vector previous{0.0f, 0.0f, 0.0f, 1.0f};
        bool strikes = false;  // its parameters name "auto_map_collision"
        bool firstStep = true;
    };
    struct Group {
        Group();
        std::vector<Point> points;
        DamageInfo record;
        uint16_t flagsA = 0;
        uint16_t flagsB = 0;
        HitSet hitSet;
        uint8_t forced = 0;
        float velocityScale = 1.0f;
    };

    // One point per locator of group 3, grouped by locator name.
    void Build(xgs::game::SceneObject* owner, const LocatorSet& locators);
    void Update();
    void ResetAll();
    void Set(const std::u16string& part, float amount, float areaRadius, float velocityScale, uint16_t flags);
    void StrikeNow(const std::u16string& part, float amount, float areaRadius, float velocityScale);

    std::map<std::u16string, Group> groups;
    uint32_t totalPoints = 0;
    uint32_t stepCounter = 0;
    xgs::game::SceneObject* owner = nullptr;
};

class NodeTargetList {
public:
    struct Entry {
        xgs::havok::AttackTarget* target = nullptr;
        LocatorSet::Locator locator;
    };
    void Build(xgs::game::SceneObject* owner, const LocatorSet& locators, int32_t group);
    // Each aim point = its locator's translation x its node's world matrix.
    void Update();
    std::vector<Entry> entries;
};

class FollowPointList {
public:
    static constexpr int32_t kPinned = 1;
    static constexpr int32_t kRope = 1;

    struct Point {
        tpk::mt::Vector previous;
        tpk::mt::Vector* live = nullptr;
        float mass = 1.0f;
        float retained = 1.0f;  // share of the velocity a step keeps
        int32_t kind = 0;
    };
    struct Link {
        int32_t kind = 0;
        int32_t first = 0;
        int32_t second = 0;
        float stiffness = 1.0f;
        float restLength = 0.0f;
    };

    int32_t AddPoint(tpk::mt::Vector* live, float mass, float retained, int32_t kind);
    // -1 for an index that names no point.
    int32_t AddLink(int32_t first, int32_t second, float stiffness, int32_t kind);
    void Update(int32_t iterations);
    // Centre and half extents of the live positions (w 1).
    void GetBounds(tpk::mt::Box& out) const;

    std::vector<Point> points;
    std::vector<Link> links;
};

class FlightMotion {
public:
    void UpdateFrame();
    // The turn by fraction k of the angle from the anchor-to-point direction
    // towards t (identity when they agree).
    tpk::mt::Quaternion TurnTowards(const tpk::mt::Vector& t, float k) const;
    // Keeps the point on the positive side of the plane through the anchor.
    void ClampToHalfSpace(const tpk::mt::Vector& n);

    tpk::mt::Vector anchor{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector current{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector previous{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector push{0.0f, 0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    float inertia = 0.0f;
};
