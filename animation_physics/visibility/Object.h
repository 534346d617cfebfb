#pragma once
// The base of everything drawn in the world: an occlusion-library object
// placed in the scene's cell by an oriented box, with the fields the
// commander reads when the library reports it visible (position, radius,
// cull distance, draw-list bits, sort bias) and writes (distance squared).
// A derived class draws itself in Render, once per pass it takes part in,
// and does what the game reads of that pass without drawing in Account.
//
// Owned by its drawable on the main thread, which creates, moves and
// destroys it at points where the render thread draws nothing (the scene's
// removals, scene ends), and writes the fields; the render thread reads them
// and calls Render while a view is processed. SetProperty is applied on the
// render thread in ring order; an object destroyed while one of its
// property commands is still queued waits for the render thread to run it
// (the command holds the object's address). World units; the distances
// are squared.
#include <atomic>
#include <cstdint>
#include <memory>

#include "animation_physics/visibility/VisibilityRequest.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "platform/occlusion/Occlusion.h"

namespace xgl::gs {
class Context;
}
namespace xgs::game {
class OcclusionCell;
}

namespace xgs::umbra {

class Object {
public:
    // Draw-list bits: the main view's opaque pass (and occluders), its
    // translucent pass, and the shadow views' casters.
    static constexpr uint32_t kOpaqueBit = 0x10000000;
    static constexpr uint32_t kTranslucentBit = 0x20000000;
    static constexpr uint32_t kShadowBit = 0x40000000;

    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Run first by every object's destructor, on the thread that destroys
    // it, so that a higher layer holding the object's address in work not
    // yet run (the map's recorded set-up) lets that work go. One hook for
    // the process; null: none.
    using DestroyHook = void (*)(const Object& object);
    static void SetDestroyHook(DestroyHook hook);

    // Draws the object for one pass (render thread).
    virtual void Render(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) = 0;
    // What the rest of the program reads of a pass the object takes part
    // in (the level of detail it picks, the marks that it was in sight),
    // without drawing: run instead of Render where nothing would show the
    // view (render thread). By default the whole Render, so that an object
    // whose drawing and bookkeeping are one keeps both; an object whose
    // Render only draws, or that keeps its bookkeeping apart, overrides it.
    virtual void Account(xgl::gs::Context& context, RenderPhase phase, const RenderSetting& setting) {
        Render(context, phase, setting);
    }

    // Makes the library object from the occlusion system's box model (the
    // earlier one goes), points its user pointer here, sets the bits to
    // kOpaqueBit, places it by the matrix and puts it in the cell the holder
    // refers to. False without an occlusion system.
    bool Create(const tpk::ut::SmartPtr<game::OcclusionCell>& cell, const tpk::mt::Matrix& world);
    // Takes the library object out of its cell, clears its user pointer and
    // lets it go (main thread, while nothing draws); Create can follow.
    void Detach();
    // Hands the matrix (rows 0-2 the box's half-extent axes, row 3 its
    // centre) to the library and returns the new radius, the length of the
    // half-diagonal.
    float SetMatrix(const tpk::mt::Matrix& world);
    // Main thread: switches library property 0 (shown) on the render thread,
    // after the commands queued before it.
    void SetProperty(bool shown);
    // Render thread: the command's effect.
    void ApplyProperty(uint32_t property, bool on);
    // Property commands queued and not yet run (main thread pushes, render
    // thread runs them).
    uint32_t PendingCommands() const { return m_pendingCommands.load(std::memory_order_acquire); }
    // The draw-list bits, here and in the library.
    void SetBitmask(uint32_t mask);
    // The squared distance beyond which a reported object is not drawn.
    void SetCullDistanceSquared(float distanceSquared) { m_cullDistanceSquared = distanceSquared; }

    // Map blocks (terrain, grass, trees) do their per-view work in the
    // occluder pass: with this set, a reported block takes part in it
    // whatever its size on screen.
    void SetOccluderAnySize(bool on) { m_occluderAnySize = on; }
    bool OccluderAnySize() const { return m_occluderAnySize; }

    pal::occlusion::Object* Library() const { return m_library.get(); }
    uint32_t Bitmask() const { return m_bitmask; }
    const tpk::mt::Vector& Position() const { return m_position; }
    float Radius() const { return m_radius; }
    float CullDistanceSquared() const { return m_cullDistanceSquared; }
    float distanceSquared = 0.0f;
    float sortBias = 0.0f;

private:
    std::shared_ptr<pal::occlusion::Object> m_library;
    uint32_t m_bitmask = kOpaqueBit;
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_cullDistanceSquared = 3.4028235e38f;
    float m_radius = 0.0f;
    bool m_occluderAnySize = false;
    std::atomic<uint32_t> m_pendingCommands{0};

    friend void RunPropertyCommand(Object& object, uint32_t property, bool on);
};

// Render thread: runs one queued property command of the object.
void RunPropertyCommand(Object& object, uint32_t property, bool on);

// The library's form of an engine matrix (both hold row vectors).
pal::occlusion::Matrix4 ToLibrary(const tpk::mt::Matrix& matrix);
tpk::mt::Matrix FromLibrary(const pal::occlusion::Matrix4& matrix);

}  // namespace xgs::umbra
