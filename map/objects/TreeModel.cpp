/*
 * Looks up a map's models, collisions and textures by name and builds the drawn form of a tree.
 * CreateTreeModel checks its pointers and hands the request to the manager's renderer, where
 * MapRendererLink turns the parameters into a record and picks one of three model classes.
 * Building does not register the tree; AddTree does that in a separate call.
 */
#include "map/objects/TreeModel.h"

#include "base/text/StringUtil.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapRenderObject.h"
#include "map/objects/TreeParams.h"
#include "map/rendering/MapRenderer.h"
#include "map/rendering/MapTreeMgr.h"
#include "map/rendering/RenderDebris.h"
#include "map/rendering/TreeRenderers.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

tpk::ut::SmartPtr<res::Holder> Resource(MapMgr* manager, const std::u16string& name, const char16_t* type) {
    if (!manager || !manager->Resources() || name.empty()) return {};
    return manager->Resources()->Store().GetResource(tpk::ToLowerAscii(name).c_str(), type);
}

}  // namespace

tpk::ut::SmartPtr<res::Holder> FindMapModel(MapMgr* manager, const std::u16string& name) {
    tpk::ut::SmartPtr<res::Holder> holder = Resource(manager, name + u".mdb", u"mb");
    // An entry of another kind counts as not found, so a non-empty result is one of these two
    // kinds.
    const bool model = holder && (holder->Kind() == res::HolderKind::Model ||
                                  holder->Kind() == res::HolderKind::SkinningModel);
    return model ? holder : tpk::ut::SmartPtr<res::Holder>();
}

tpk::ut::SmartPtr<res::Holder> FindMapCollision(MapMgr* manager, const std::u16string& name) {
    tpk::ut::SmartPtr<res::Holder> holder = Resource(manager, name + u".hkt", u"hkt");
    return holder && holder->Kind() == res::HolderKind::Collision ? holder : tpk::ut::SmartPtr<res::Holder>();
}

tpk::ut::SmartPtr<TreeRenderModel> CreateTreeModel(const TreeModelParam& param) {
    // MapRendererLink::CreateTreeModel dereferences both pointers without a test of its own.
    if (!param.manager || !param.params) return {};
    return param.manager->Renderer().CreateTreeModel(param);
}

tpk::ut::SmartPtr<res::Holder> FindMapTexture(MapMgr* manager, const std::u16string& name) {
    tpk::ut::SmartPtr<res::Holder> holder = Resource(manager, name + u".dds", u"dds");
    return holder && holder->Kind() == res::HolderKind::Texture ? holder : tpk::ut::SmartPtr<res::Holder>();
}

tpk::ut::SmartPtr<TreeRenderModel> MapRendererLink::CreateTreeModel(const TreeModelParam& param) {
    MapMgr& manager = *param.manager;
    const TreeRecord record = MakeTreeRecord(*param.params);
    // The empty test belongs here: FindMapModel adds the extension first, so an empty name would
    // be looked up as ".mdb".
    const tpk::ut::SmartPtr<res::Holder> model =
        record.model.empty() ? tpk::ut::SmartPtr<res::Holder>() : FindMapModel(&manager, record.model);
    // A felled tree: its trunk a moving piece, its leaves carried along by
    // an occlusion object of its own.
    if (param.falling) {
        // Falling is tested before the model's kind, so a felled tree with a skinning model also
        // becomes a TreeBrokenModel.
        auto broken = tpk::ut::MakeShared<TreeBrokenModel>(param.world);
        broken->Setup(&manager, record, param.name, param.seed);
        auto wrapper = tpk::ut::MakeShared<TreeRenderer_Umbra>(param.world, broken);
        wrapper->Place();
        return wrapper;
    }
    // A missing model is no error here; it falls through to the plain TreeModel below.
    if (model && model->Kind() == res::HolderKind::SkinningModel) {
        auto swaying = tpk::ut::MakeShared<TreeSkinningModel>(param.world);
        swaying->Setup(&manager, record, param.name, param.seed);
        return swaying;
    }
    auto tree = tpk::ut::MakeShared<TreeModel>(param.world);
    tree->Setup(&manager, record, param.name, param.seed);
    return tree;
}

void MapRendererLink::AddTree(MapMgr& manager, const tpk::ut::SmartPtr<TreeRenderModel>& model) {
    // If either cast fails, nothing is registered and the caller is not told.
    auto* trees = dynamic_cast<MapTreeMgr*>(manager.Trees().Get());
    const tpk::ut::SmartPtr<TreeRenderer_Base> tree = tpk::ut::DynamicPointerCast<TreeRenderer_Base>(model);
    if (trees && tree) trees->AddTree(tree);
}

}  // namespace map
