/*
 * Builds an animated model with its own pose data, places it in the world and queues its occlusion
 * object, cull distance and shadow bit with the map manager. The constructor then looks up the
 * default action in the parameter document and loads a node animation and a material animation for
 * it; either may be missing without the model being lost. Render later evaluates the bound
 * material animations and draws under the pose lock. Code that uses the model goes through
 * Model(), which returns null for an unusable resource.
 */
#include "map/preload/Preload_AnimationModel.h"

#include <string>

#include "base/text/DebugPrint.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/preload/PreloadCollision.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

// Widens byte by byte, which is right for ASCII text only; the keys built here are ASCII.
std::u16string AsciiToWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The store's resource named by a string key of the document; empty for a
// missing key or an empty name.
tpk::ut::SmartPtr<res::Holder> ResourceByKey(MapMgr* manager, const tpk::TpoDocument& document,
                                             const std::u16string& key, const char16_t* type) {
    const char16_t* name = document.GetString(key.c_str());
    if (!name || !*name || !manager || !manager->Resources()) return {};
    return manager->Resources()->Store().GetResource(name, type);
}

}  // namespace

std::u16string Preload_AnimationModel::ActionPrefix(int32_t action) {
    // The zero is a fixed part of the key, not padding: action 3 gives "Action_03_" and action 12
    // gives "Action_012_".
    return AsciiToWide("Action_0" + std::to_string(action) + "_");
}

void Preload_AnimationModel::FixFlatAxes(tpk::mt::Matrix& box) {
    for (int r = 0; r < 3; ++r) {
        const float* axis = box.m[r];
        // Only a row of exact zero length is changed, and it is x that is set whichever row it is.
        // A flat model thus still gets a box with three axes that have length.
        if (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] == 0.0f) box.m[r][0] = kFlatAxis;
    }
}

Preload_AnimationModel::Preload_AnimationModel(const PreloadParam& param) : Preload_Base(param) {
    MapMgr* manager = param.manager;
    const uint8_t* record = param.classRecord;
    const std::u16string base = PreloadBaseName(record);
    // The instance must not be shared, since the placement matrix and the animated pose are
    // written into it; two entries of one class would otherwise overwrite each other.
    if (manager && manager->Resources() && !base.empty())
        m_model = manager->Resources()->Store().GetResource((base + u".mdb").c_str(), u"mb", true);
    m_collision = MakePreloadCollision(*this, param.world, m_body);
    if (res::Holder_Model* model = Model()) {
        tpm::ModelGpuData& data = model->InstanceData();
        // The placement has to be in the node matrices before the palette and the bounds are made
        // from them. A model without nodes skips this step.
        if (!data.nodes.empty()) {
            data.nodes[0].local = param.world;
            data.SetWorldMatrix(param.world);
        }
        data.CopyWorldMatricesToPalette();
        data.UpdateBounds();
        // A copy, so that widening flat axes for the occlusion object leaves the model's own box
        // as it is.
        tpk::mt::Matrix box = data.box;
        FixFlatAxes(box);
        if (manager) {
            manager->RecordCreateObject(this, box);
            // Both bits are set because Render serves the opaque and the translucent phase with
            // the same object.
            manager->RecordSetBit(this, kOpaqueBit, true);
            manager->RecordSetBit(this, kTranslucentBit, true);
            const float radius = MapPlacement::ClassRadius(record);
            // A radius of 0 or less records no cull distance. A radius of 50 with a view scale of
            // 2 gives a far distance of 120.
            if (radius > 0.0f) {
                const float scaled = radius * GetMapLodScales().ViewScale(MapPlacement::ClassKind(record));
                manager->RecordCullDistance(this, 0.0f, scaled + kCullMargin);
            }
            // When the key is absent no command is recorded, which differs from recording false.
            if (const tpk::TpoValue* shadow = Document().FindValue(u"CasterShadow_Enable"))
                manager->RecordSetBit(this, kShadowBit, shadow->value != 0);
        }
        Preload_Base::m_position.x = box.m[3][0];
        Preload_Base::m_position.z = box.m[3][2];
    }
    // A missing key and a stored -1 both mean no action, and construction ends there with the
    // model at rest.
    m_action = Document().FindValue(u"DefaultAction") ? Document().GetInt(u"DefaultAction", -1) : -1;
    m_nodeAnimation.Reset();
    if (m_action == -1) return;
    const std::u16string prefix = ActionPrefix(m_action);
    m_nodeAnimation = ResourceByKey(manager, Document(), prefix + u"Filename_00", u"canm");
    // The kind is tested before the cast, which would otherwise treat another holder type as a
    // clip.
    if (m_nodeAnimation && (m_nodeAnimation->Kind() != res::HolderKind::HierarchyAnim ||
                            !static_cast<const res::Holder_HierarchyAnim&>(*m_nodeAnimation).Blob())) {
        // A damaged clip image animates nothing; the model stands in its
        // rest pose.
        tpk::DebugPrint(u"Preload_AnimationModel : node animation %ls is not a clip image; not played\n",
                        Document().GetString((prefix + u"Filename_00").c_str()));
        m_nodeAnimation.Reset();
    }
    tpk::ut::SmartPtr<res::Holder> animation = ResourceByKey(manager, Document(), prefix + u"Filename_01", u"mta");
    if (!animation || animation->Kind() != res::HolderKind::MaterialAnim) return;
    auto binding = tpk::ut::MakeShared<MaterialAnimBinding>();
    binding->holder = animation;
    binding->state = tpk::ut::MakeShared<tpm::MaterialAnimationState>();
    const auto& data = static_cast<const res::Holder_MaterialAnim&>(*animation);
    // The binding is appended below even if it was not bound or there is no model; bound stays
    // false then and Render passes over it.
    if (res::Holder_Model* model = Model()) {
        // The block lies in the map's main file, whose buffer is ours.
        binding->bound = binding->state->Bind(const_cast<uint8_t*>(data.Data()), data.Size(), model->Instance());
        if (!binding->bound) tpk::DebugPrint("Preload_AnimationModel : material animation not bound\n");
    }
    m_materials.Append(binding);
}

// The material states were bound to this model's instance, so they are freed before the model is
// released.
Preload_AnimationModel::~Preload_AnimationModel() {
    m_materials.Free();
    m_body.Destroy();
    m_nodeAnimation.Reset();
    m_model.Reset();
}

// Null for no holder, for a holder of another kind, and for a holder that carries no model. The
// kind test is what makes the cast valid.
res::Holder_Model* Preload_AnimationModel::Model() const {
    if (!m_model) return nullptr;
    const res::HolderKind kind = m_model->Kind();
    if (kind != res::HolderKind::Model && kind != res::HolderKind::SkinningModel) return nullptr;
    auto* model = static_cast<res::Holder_Model*>(m_model.Get());
    return model->Model() ? model : nullptr;
}

void Preload_AnimationModel::Withdraw() {
    Detach();
    m_body.RemoveFromWorld();
}

void Preload_AnimationModel::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                    const xgs::umbra::RenderSetting& setting) {
    res::Holder_Model* model = Model();
    if (!model) return;
    tpk::th::SpinLockGuard guard(m_poseLock);
    // Other phases skip the evaluation and draw with the material values as last applied.
    if (phase == xgs::umbra::kPhaseOpaque || phase == xgs::umbra::kPhaseTranslucent) {
        for (auto& binding : m_materials) {
            if (!binding || !binding->bound) continue;
            binding->state->Evaluate(binding->state->time);
            binding->state->Apply(0);
        }
    }
    tpm::ModelGpuData& data = model->InstanceData();
    model->Instance().Draw(context, phase, data, setting.deferred == 0);
    // Distinct from MarkDrawn, which runs for every phase that gets this far.
    if (phase == xgs::umbra::kPhaseTranslucent) drawn.store(1);
    MarkDrawn();
}

}  // namespace map
