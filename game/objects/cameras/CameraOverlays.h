#pragma once
// The world markers and lock-on displays the player-following camera draws
// over its view: the throw arc of a weapon with a trajectory preview, join
// marks over friends that will join the player's squad, rising rings around
// the vehicle seats the player may take, one lock-on display per weapon set
// (the lock candidate, the locked targets, the targets of guided shots and
// the outline of the lock-on cone) and the counters of the player's attack
// targets.
//
// Data is gathered on the main thread (the camera's frame update and fixed
// steps) into per-frame snapshots; the draw functions run on the render
// thread from the camera's overlay passes and read only the snapshots.
// Owned by their camera. World units; screen positions in pixels of the
// camera's rectangle, y downward; angles in radians.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/TeamManager.h"
#include "graphics/deferred/DrawUtility.h"

class WeaponBase;
namespace effects {
class EmitterTexture;
}
namespace xgl::gs {
class Context;
}

// Flags of ProjectToScreen.
namespace ScreenFlag {
enum : uint32_t {
    Right = 0x01,   // beyond the right border
    Left = 0x02,    // beyond the left border
    Lower = 0x04,   // beyond the lower border
    Upper = 0x08,   // beyond the upper border
    Behind = 0x10,  // behind the camera (mirrored through the centre)
    NegativeX = 0x20,
    NegativeY = 0x40,
    Outside = 0x1F,
};
}  // namespace ScreenFlag

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A point through the view-projection onto the viewport (width x height
// pixels). With `clamp` a point outside the box shrunk by `margin` slides to
// its border along its direction from the centre. Returns ScreenFlag bits.
uint32_t ProjectToScreen(ScreenPoint& out, const tpk::mt::Vector& point, const tpk::mt::Matrix& viewProjection,
                         float width, float height, bool clamp, float margin);

// What a screen overlay draws, built on the render thread from a snapshot
// and then handed to the draw utility (and read by tests).
struct ScreenDrawList {
    enum Texture : int32_t { kReticle = 0, kCursor = 1, kAfter = 2 };
    struct Quad {
        ScreenPoint centre;
        float width = 0.0f;
        float height = 0.0f;
        float angle = 0.0f;
        int32_t texture = kCursor;
    };
    struct Square {
        ScreenPoint corner;  // top left
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };
    std::vector<Quad> quads;
    std::vector<ScreenPoint> lines;                  // pairs
    std::vector<std::vector<ScreenPoint>> outlines;  // closed strips
    std::vector<Square> squares;
    void Clear() {
        quads.clear();
        lines.clear();
        outlines.clear();
        squares.clear();
    }
};

struct LockonMarker {
    enum State : int32_t { kShowing = 0, kVanishing = 1, kGone = 2 };
    int32_t kind = 0;  // 0 a locked target, 1 a guided shot's target
    AttackTargetWeak target;
    int32_t state = kShowing;
    int32_t steps = 0;
    float scale = 0.0f;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    bool seen = false;
};

class LockonDisplay {
public:
    static constexpr float kLockedStartScale = 2.0f;
    static constexpr float kGuidedStartScale = 0.0f;
    static constexpr float kScaleRate = 0.1f;
    static constexpr float kTurnPerStep = 0.01f;
    static constexpr float kConeReach = 1000.0f;
    static constexpr float kCrossHalfLength = 1000.0f;

    // What the weapon shows this step.
    struct State {
        bool coneActive = false;
        AttackTargetManager::Cone cone;
        bool candidateShown = false;
        tpk::mt::Vector candidate{0.0f, 0.0f, 0.0f, 1.0f};
    };
    struct SnapshotState : State {
        std::vector<LockonMarker> markers;
    };

    LockonDisplay();
    ~LockonDisplay();
    LockonDisplay(const LockonDisplay&) = delete;
    LockonDisplay& operator=(const LockonDisplay&) = delete;

    // Another weapon clears the display; the same one changes nothing.
    void Bind(WeaponBase* weapon);
    void Clear();
    void Step();
    void Snapshot();
    // Render thread: the snapshot onto the list (quad sizes from the cursor
    // texture's pixel size), seen from a camera whose Z axis is `cameraZ`.
    void Build(ScreenDrawList& out, const tpk::mt::Matrix& viewProjection, float width, float height,
               const tpk::mt::Vector& cameraZ, float quadWidth, float quadHeight) const;
    // Render thread: builds and draws with the display's textures.
    void Draw(xgl::gs::Context& context, const tpk::mt::Matrix& viewProjection, float width, float height,
              const tpk::mt::Vector& cameraZ) const;

    WeaponBase* GetWeapon() const { return m_weapon; }
    const State& GetState() const { return m_state; }
    const SnapshotState& GetSnapshot() const { return m_snapshot; }
    // The markers in map order.
    std::vector<LockonMarker> Markers() const;

private:
    // By kind, then by the address of the target's handle.
    using Key = std::pair<int32_t, const void*>;
    void Track(int32_t kind, const AttackTargetWeak& target);

    WeaponBase* m_weapon = nullptr;
    State m_state;
    SnapshotState m_snapshot;
    std::map<Key, LockonMarker> m_markers;
    std::unique_ptr<effects::EmitterTexture> m_textures[3];
};

// The arc of a weapon's trajectory preview.
struct ArcState {
    static constexpr int32_t kMaxPoints = 240;
    bool active = false;
    int32_t highlight = 0;
    int32_t count = 0;
    tpk::mt::Vector start{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector acceleration{0.0f, 0.0f, 0.0f, 0.0f};

    // From the weapon when its preview length is 2 or more (capped at 240);
    // false leaves the state as it was.
    bool Collect(const WeaponBase& weapon, int32_t stepCounter);
    // The line points of the arc with the pulse at the highlight point.
    void BuildPoints(std::vector<xgl::ren::LinePoint>& out) const;
};

// Render thread: the arc as one line strip with its texture.
void DrawArc(xgl::gs::Context& context, const ArcState& arc, const effects::EmitterTexture& texture);
// A texture of the effects' archive for an overlay (empty without one).
std::unique_ptr<effects::EmitterTexture> LoadOverlayTexture(const char16_t* name);

// The free seats the followed soldier may take, as {position, radius}.
class VehicleDraw : public TeamManager::EnumCallback {
public:
    static constexpr size_t kReserve = 64;
    static constexpr int32_t kVehicleTeam = 5;
    static constexpr int32_t kCirclePoints = 64;
    static constexpr int32_t kRings = 8;
    static constexpr float kBlinkStep = 0.01f;
    struct Marker {
        tpk::mt::Vector position;
        float radius;
    };
    VehicleDraw();
    ~VehicleDraw() override;
    void Invoke(GameObjectBase* object) override { Collect(object); }
    void Collect(GameObjectBase* object);
    void Reset(uint32_t mask);
    void Blink();
    void Draw(xgl::gs::Context& context) const;

    std::vector<Marker> markers;
    uint32_t mask = 0;
    // The rings' phase as drawn: taken from the stepped phase when the
    // markers are collected, so the render thread never reads what the
    // frame's steps advance.
    float blink = 0.0f;
    float steppedBlink = 0.0f;

private:
    std::unique_ptr<effects::EmitterTexture> m_texture;
};

// Marks over the friends that will join the player's squad when approached.
class InterflowMarkDraw : public TeamManager::EnumCallback {
public:
    static constexpr size_t kReserve = 64;
    static constexpr uint32_t kBatch = 32;
    static constexpr float kRaise = 2.25f;
    InterflowMarkDraw();
    ~InterflowMarkDraw() override;
    void Invoke(GameObjectBase* object) override { Collect(object); }
    void Collect(GameObjectBase* object);
    void Draw(xgl::gs::Context& context) const;

    std::vector<tpk::mt::Vector> marks;

private:
    std::unique_ptr<effects::EmitterTexture> m_texture;
};

// Render thread: the draw utility's camera for the screen lists: pixels of
// a width x height rectangle, y downward. The marks are drawn a thousandth
// of a unit per pixel, so that distance fog and fade leave them alone.
void SetScreenOverlayCamera(float width, float height);

// Render thread: a list's squares, lines and outlines in screen pixels (its
// quads need the lock-on textures); the orthographic camera is set.
void DrawScreenList(xgl::gs::Context& context, const ScreenDrawList& list);

// One attack target of the player's side with its three counters.
struct TargetCounterMarker {
    static constexpr int32_t kColumns = 11;
    static constexpr int32_t kLines = 5;
    static constexpr float kSquare = 8.0f;
    static constexpr float kPitch = 10.0f;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t counters[4] = {0, 0, 0, 0};
    const GameObjectBase* owner = nullptr;
    int32_t kind = 0;

    // The squares beside the projected position (at the border when off
    // screen); `time` picks yellow or green for the third counter.
    void Build(ScreenDrawList& out, const tpk::mt::Matrix& viewProjection, float width, float height,
               float time) const;
};
