#pragma once
// A terrain piece's preload: the piece's renderer from the map renderer
// link (a shadow caster unless the entry's "CasterShadow_Enable" is 0) and
// the fixed physics body of its height field (TerrainBody), queued in the
// map's entity batch so that it enters the world when the recorded set-up
// runs on the main thread. A piece without a body is discarded by the
// preload factory; its renderer's blocks take their recorded set-up with
// them.
//
// Made on the loading thread by the map's preload factory; owned by
// MapMgr::preloads. Withdraw (main thread) takes the body out of its world
// and the renderer's blocks out of the occlusion world. Positions and
// heights in world units.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "map/loading/MapPreload.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"

namespace map {

class ShfRender;

// The fixed body of one piece: a height field scaled by the cell sizes, one
// material number per sample (from the material entries' "material"; 0 for
// an entry without one, or a sample whose index lies past the table),
// friction 0.8, restitution 0.4, filter info 15, placed at the entry's
// matrix. Its owner, deferred, is the piece's map object (class code 3,
// index 0).
class TerrainBody {
public:
    static constexpr float kFriction = 0.8f;
    static constexpr float kRestitution = 0.4f;
    static constexpr uint32_t kFilterInfo = 15;
    static constexpr uint32_t kClassCode = 3;
    static constexpr uint32_t kIndex = 0;

    // `data` must be a checked, native-order height field (converted again
    // here: a native file is left alone). No body, with a trace line naming
    // the piece, when it is not, when a cell size is not a finite number
    // above 0 or the lowest or highest height not a finite number (the
    // physics layer would refuse the shape or build it without bounds), or
    // when the physics layer refuses it.
    TerrainBody(uint8_t* data, size_t size, const tpk::mt::Matrix& world, const char16_t* name = u"terrain piece");
    // The body leaves the entity batch and the map's recorded commands with
    // its owner.
    ~TerrainBody();
    TerrainBody(const TerrainBody&) = delete;
    TerrainBody& operator=(const TerrainBody&) = delete;

    pal::physics::RigidBody* Body() const { return m_body.Get(); }
    const std::vector<uint32_t>& Materials() const { return m_materials; }

private:
    pal::physics::Ref<pal::physics::Shape> m_shape;
    pal::physics::Ref<pal::physics::RigidBody> m_body;
    std::vector<uint32_t> m_materials;
};

class Preload_Shf final : public Preload_Base {
public:
    explicit Preload_Shf(const PreloadParam& param);
    ~Preload_Shf() override;

    const TerrainBody* Terrain() const { return m_terrain.get(); }
    // Empty when the piece cannot be drawn.
    ShfRender* Renderer() const { return m_render.Get(); }
    // Takes the body out of its world and the blocks out of theirs.
    void Withdraw() override;

private:
    std::unique_ptr<TerrainBody> m_terrain;
    tpk::ut::SmartPtr<ShfRender> m_render;
};

}  // namespace map
