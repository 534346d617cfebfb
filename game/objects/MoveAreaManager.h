#pragma once
// The box inside which the game world is playable and the water volumes of
// the current map. Objects keep themselves inside the box with their own
// MoveBounds; once per physics step every game object whose body lies in
// water is told the height of the water surface above it (message
// 0x8000001c).
//
// One per process (made and deleted in the application's start-up and
// shutdown orders); it registers itself as a scene callback: the box and
// the water go back to their defaults when a scene begins and when it ends,
// and the water notices go out at the beginning of every world step. The
// map loader sets the box and adds the water. Main thread only. The manager
// holds one reference to each water phantom; the scene's world holds another
// while the phantom is in it. World units.
#include <cstdint>
#include <list>

#include "base/handles/Singleton.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "framework/scene/System.h"
#include "platform/physics/Body.h"

class MoveAreaManager : public tpk::ut::Singleton<MoveAreaManager>, public xgs::game::System::Callback {
public:
    static constexpr const char* kJournalName = "MoveAreaManager";
    static constexpr float kFloor = -1000.0f;      // the box's bottom, whatever the map says
    static constexpr float kLowestRoof = 500.0f;   // the box's top is never lower
    static constexpr float kDefaultHalfExtent = 500.0f;
    static constexpr float kDefaultCeiling = 10000.0f;
    static constexpr uint32_t kWaterFilterInfo = 23;
    static constexpr float kRayTop = 1000.0f;  // the water rays run from here down to -kRayTop
    static constexpr tpk::mt::Vector kDefaultMin{-kDefaultHalfExtent, kFloor, -kDefaultHalfExtent, 1.0f};
    static constexpr tpk::mt::Vector kDefaultMax{kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent, 1.0f};

    // Which bodies entering a water volume hear of it: those of game objects
    // only, so terrain, bullets and debris never get a water notice.
    class WaterOverlapListener {
    public:
        static bool Accepts(const pal::physics::WorldObject& body);
    };

    MoveAreaManager();
    ~MoveAreaManager() override;

    // min = centre - half, max = centre + half (w from the centre); then the
    // floor is kFloor and the roof at least kLowestRoof.
    void SetBox(const tpk::mt::Vector& centre, const tpk::mt::Vector& halfExtents);
    // A water volume of the shape at the transform, added to the scene's
    // world when it is in none; false (with a trace line) without a shape.
    bool AddWaterPhantom(const tpk::mt::Matrix& transform, const pal::physics::Shape* shape);
    // The box back to the default, the ceiling to 10000, every water volume
    // taken out of its world and dropped.
    void Reset();
    // Every water volume taken out of its world and dropped (a map reload).
    void ClearWater();
    // For every water volume in a world: each game object's body that
    // penetrates it gets message 0x8000001c with the surface above it.
    void SendWaterNotices();

    size_t GetWaterCount() const { return m_water.size(); }

    // Scene callbacks.
    void OnSceneBegin() override { Reset(); }
    void OnSceneEnd() override { Reset(); }
    void OnWorldStepBegin(const xgs::game::UpdateContext&) override { SendWaterNotices(); }

    tpk::mt::Vector boxMin = kDefaultMin;
    tpk::mt::Vector boxMax = kDefaultMax;
    float ceiling = kDefaultCeiling;  // highest allowed height of bounds that refresh it

private:
    std::list<pal::physics::Ref<pal::physics::ShapePhantom>> m_water;
    bool m_callbackRegistered = false;
};

// The box an object is kept in: the manager's box with the object's own
// height limits, widened horizontally by a margin, and never farther from
// the area than the object already reached. Embedded by value in its owner;
// main thread. World units.
struct MoveBounds {
    enum Flags : uint32_t {
        kClampSides = 0x1,     // x and z
        kClampTop = 0x2,
        kLiftFromBelow = 0x4,  // below the bottom: put back at the top
        kRefreshCeiling = 0x10,
    };

    tpk::mt::Vector allowedMin{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector allowedMax{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector areaMin{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector areaMax{0.0f, 0.0f, 0.0f, 1.0f};
    float margin = 0.0f;
    uint32_t flags = 0;

    void Init(const tpk::mt::Vector& position, uint32_t boundFlags, float boundMargin, float lowHeight,
              float highHeight);
    // Writes the position kept inside the bounds into out; the bits of
    // Flags that had to correct it (0 when none did).
    uint32_t Extend(tpk::mt::Vector& out, const tpk::mt::Vector& position);
};
