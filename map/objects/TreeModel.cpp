#include "map/objects/TreeModel.h"

#include "base/text/StringUtil.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapRenderObject.h"
#include "map/objects/TreeParams.h"
#include "map/rendering/MapRenderer.h"
#include "map/rendering/RenderDebris.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

tpk::ut::SmartPtr<res::Holder> Resource(MapMgr* manager, const std::u16string& name, const char16_t* type) {
    if (!manager || !manager->Resources() || name.empty()) return {};
    return manager->Resources()->Store().GetResource(tpk::ToLowerAscii(name).c_str(), type);
}

// A standing tree: its trunk model as one render object that casts shadows.
class TreeModel_Standing final : public TreeRenderModel {
public:
    TreeModel_Standing(MapMgr& manager, ModelRenderer& renderer, const TreeModelParam& param,
                       tpk::ut::SmartPtr<res::Holder> model) {
        const TreeParams& p = *param.params;
        const float far = p.farDistance > 0.0f ? p.farDistance * p.farDistance : -1.0f;
        RenderItemDescList list;
        list.Append();
        RenderItemDesc::Init(list.Back(), param.world, std::move(model), far, nullptr, 0.0f);
        if (p.tint[0] != 1.0f || p.tint[1] != 1.0f || p.tint[2] != 1.0f) {
            list.Back().hasTint = true;
            list.Back().tint = {p.tint[0], p.tint[1], p.tint[2], p.tint[3]};
        }
        m_built = renderer.BuildRenderObject(m_object, list, far, nullptr, &manager);
        if (m_built) manager.RecordSetBit(&m_object, xgs::umbra::Object::kShadowBit, true);
    }
    ~TreeModel_Standing() override { m_object.Detach(); }
    bool HasDrawing() const override { return m_built; }

private:
    RenderObject m_object;
    bool m_built = false;
};

// A falling tree: its trunk model as a moving piece.
class TreeModel_Falling final : public TreeRenderModel {
public:
    TreeModel_Falling(MapMgr& manager, ModelRenderer& renderer, const TreeModelParam& param,
                      tpk::ut::SmartPtr<res::Holder> model) {
        RenderItemDesc desc;
        RenderItemDesc::Init(desc, tpk::mt::kIdentityMatrix, std::move(model), 0.0f, nullptr, 0.0f);
        m_built = m_debris.Build(renderer, &manager, param.world, desc, true);
    }
    ~TreeModel_Falling() override { m_debris.Detach(); }
    bool IsVisible() const override { return !m_debris.NotSeenFor(kNotSeenSeconds); }
    void UpdateBounds(const tpk::mt::Matrix& world) override { m_debris.SetMatrix(world); }
    bool HasDrawing() const override { return m_built; }

private:
    RenderDebris m_debris;
    bool m_built = false;
};

}  // namespace

tpk::ut::SmartPtr<res::Holder> FindMapModel(MapMgr* manager, const std::u16string& name) {
    tpk::ut::SmartPtr<res::Holder> holder = Resource(manager, name + u".mdb", u"mb");
    const bool model = holder && (holder->Kind() == res::HolderKind::Model ||
                                  holder->Kind() == res::HolderKind::SkinningModel);
    return model ? holder : tpk::ut::SmartPtr<res::Holder>();
}

tpk::ut::SmartPtr<res::Holder> FindMapCollision(MapMgr* manager, const std::u16string& name) {
    tpk::ut::SmartPtr<res::Holder> holder = Resource(manager, name + u".hkt", u"hkt");
    return holder && holder->Kind() == res::HolderKind::Collision ? holder : tpk::ut::SmartPtr<res::Holder>();
}

tpk::ut::SmartPtr<TreeRenderModel> CreateTreeModel(const TreeModelParam& param) {
    if (!param.manager || !param.params) return {};
    return param.manager->Renderer().CreateTreeModel(param);
}

tpk::ut::SmartPtr<TreeRenderModel> MapRendererLink::CreateTreeModel(const TreeModelParam& param) {
    MapMgr& manager = *param.manager;
    tpk::ut::SmartPtr<res::Holder> model =
        param.params->trunk ? FindMapModel(&manager, param.params->trunk) : tpk::ut::SmartPtr<res::Holder>();
    const tpk::ut::SmartPtr<ModelRenderer> renderer = manager.GetMapRenderer().Models();
    if (!model || !renderer) return tpk::ut::MakeShared<TreeRenderModel>();
    if (param.falling)
        return tpk::ut::SmartPtr<TreeRenderModel>(new TreeModel_Falling(manager, *renderer, param, std::move(model)));
    return tpk::ut::SmartPtr<TreeRenderModel>(new TreeModel_Standing(manager, *renderer, param, std::move(model)));
}

}  // namespace map
