#pragma once
// The drawn form of a tree, made through the renderer link
// (MapRendererLink::CreateTreeModel) and registered with the tree manager
// (MapRendererLink::AddTree): the tree renderers of map/rendering
// (TreeRenderers.h) draw the trunk with the map's model renderer and the
// leaves and billboards with the map's leaf renderer. A standing tree is
// drawn by its tree block; a falling one has an occlusion object of its
// own that follows the matrix it is given and reports whether it was drawn
// lately.
//
// Made and released on the main thread (or the loading thread while a map
// loads); drawn on the render thread. The map's model and leaf renderers
// must outlive it. Matrices in world units.
#include <cstdint>
#include <string>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

namespace map {

class MapMgr;
struct TreeParams;
namespace res {
class Holder;
class Holder_Collision;
}

// The model "<name>.mdb" of the manager's map (lower-case name), empty when
// the map has none; and the collision "<name>.hkt", null when none.
tpk::ut::SmartPtr<res::Holder> FindMapModel(MapMgr* manager, const std::u16string& name);
tpk::ut::SmartPtr<res::Holder> FindMapCollision(MapMgr* manager, const std::u16string& name);
// The texture "<name>.dds" of the manager's map, empty when it has none.
tpk::ut::SmartPtr<res::Holder> FindMapTexture(MapMgr* manager, const std::u16string& name);

class TreeRenderModel {
public:
    // A falling model not drawn for this long counts as out of sight.
    static constexpr float kNotSeenSeconds = 2.0f;

    virtual ~TreeRenderModel() = default;
    // Falling models: drawn lately (the falling tree is dropped when not).
    virtual bool IsVisible() const { return true; }
    // Falling models: the matrix the model and its visibility bounds follow.
    virtual void UpdateBounds(const tpk::mt::Matrix& world) { (void)world; }
    // Whether the model has anything to draw.
    virtual bool HasDrawing() const { return false; }
};

// What a tree model is made from: the tree's parameters, its matrix, its
// resource name (null: none), seed and whether it falls.
struct TreeModelParam {
    MapMgr* manager = nullptr;
    const TreeParams* params = nullptr;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    const char16_t* name = nullptr;
    uint32_t seed = 0;
    bool falling = false;
};

// The model of the registered renderer link (empty without a manager or
// parameters).
tpk::ut::SmartPtr<TreeRenderModel> CreateTreeModel(const TreeModelParam& param);

}  // namespace map
