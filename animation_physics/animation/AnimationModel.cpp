/*
 * Builds a drawable, animated model from a parameter value and keeps its frame state. Create opens
 * the archive, sets up one set of nodes shared by the full model and its LOD levels, then adds the
 * animation controller, the event bundle and, on request, occlusion. Per frame, UpdateTransform
 * refreshes bounds and palette and rolls the drawn state over, while Render picks a level by
 * distance and marks the model as drawn. The bundle also yields locators, which tie a stored
 * offset to a node. PostProcedure brings world matrices up to date after aim and IK corrections.
 */
#include "animation_physics/animation/AnimationModel.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <mutex>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "graphics/model/ModelResource.h"

namespace xgl::anm {

namespace {
ModelOcclusionFactory g_occlusionFactory = nullptr;
}  // namespace

void SetModelOcclusionFactory(ModelOcclusionFactory factory) { g_occlusionFactory = factory; }
ModelOcclusionFactory GetModelOcclusionFactory() { return g_occlusionFactory; }

}  // namespace xgl::anm

namespace tpm {

// Follows link12 and, for type 2, word20 without a range test; LocatorOf has tested 16 and 12
// bytes at those offsets before it fills a locator. Types other than 2 get a translation only, and
// an empty locator gives identity.
void ModelLocator::GetLocalMatrix(tpk::mt::Matrix& out) const {
    out = tpk::mt::kIdentityMatrix;
    if (!locator) return;
    const auto* item = reinterpret_cast<const uint8_t*>(locator);
    const auto* translation = reinterpret_cast<const float*>(item + locator->link12);
    out.SetRow(3, {translation[0], translation[1], translation[2], translation[3]});
    if (locator->type == 2) {
        const auto* angles = reinterpret_cast<const float*>(item + static_cast<int32_t>(locator->word20));
        xgl::anm::RotationFromAngles(out, {angles[0], angles[1], angles[2], 0.0f});
    }
}

void ModelLocator::GetWorldMatrix(tpk::mt::Matrix& out) const {
    if (!locator || !node) {
        out = tpk::mt::kIdentityMatrix;
        return;
    }
    tpk::mt::Matrix local;
    GetLocalMatrix(local);
    tpk::mt::Matrix::Multiply(out, local, node->world);
}

}  // namespace tpm

namespace {

// Scales the squared switch distance while Create reads the levels. A scale of 4 turns a distance
// of 10 into 100 * 4 = 400, so the switch happens at 20; existing models keep their values.
float g_lodDistanceScale = 1.0f;

// The element of an array value, or null.
const tpk::TpoValue* Element(const tpk::TpoValue* value, int32_t index) {
    return value ? value->GetElement(index) : nullptr;
}

const char16_t* StringOf(const tpk::TpoValue* value) { return value ? value->GetString() : nullptr; }

}  // namespace

void AnimationModel::SetLodDistanceScale(float scale) { g_lodDistanceScale = scale; }
float AnimationModel::GetLodDistanceScale() { return g_lodDistanceScale; }

AnimationModel::AnimationModel() = default;

AnimationModel::~AnimationModel() {
    // Nothing may reach the model through the renderer while its parts go.
    m_occlusion.Reset();
    StopAllSe();
    m_voice.Reset();
    m_playingSe.clear();
}

bool AnimationModel::CreateFromParameter(const tpk::mt::Matrix& world, const tpk::TpoDocument& parameters,
                                         const char16_t* key, uint32_t flags) {
    const tpk::TpoValue* value = parameters.FindValue(key);
    if (!value) tpk::DebugPrint(u"AnimationModel::Create( key not found : %ls)\n", key);
    return Create(world, value, flags);
}

// Element 0 of the value describes the model (archive path, model name, list of LOD levels),
// element 1 names the animation file and element 2 holds the event bundle. Only a missing
// description, archive or model gives false; a level, animation or bundle that fails is left out
// and the model is still created.
bool AnimationModel::Create(const tpk::mt::Matrix& world, const tpk::TpoValue* value, uint32_t flags) {
    m_flags = flags;
    shown = 1;
    seWhileHidden = 1;
    voiceEnabled = 1;
    m_animated = 0;
    drawnThisFrame = 0;
    // A new model counts as drawn before its first frame has been rendered. The first
    // UpdateTransform that rolls the state over replaces this with what was really drawn.
    drawnLastFrame = 1;
    nearestThisFrame = 0.0f;

    const tpk::TpoValue* description = Element(value, 0);
    // Element 0 may be one description or a list of them; in a list the first is used. The test is
    // whether its own first element is an array rather than a path.
    if (Element(description, 0) && Element(description, 0)->Is(tpk::TpoValueType::Array))
        description = Element(description, 0);
    const char16_t* archivePath = StringOf(Element(description, 0));
    const char16_t* modelName = StringOf(Element(description, 1));
    if (!archivePath || !modelName) {
        tpk::DebugPrint("AnimationModel::Create( no model description )\n");
        return false;
    }
    // A model whose archive or resource is missing stays empty: it draws
    // nothing and its owner hears false.
    if (!m_archive.Open(archivePath)) {
        tpk::DebugPrint(u"AnimationModel::Create( archive not found : %ls)\n", archivePath);
        return false;
    }
    auto* model = dynamic_cast<tpm::res::ModelResource*>(m_archive.FindResource(u"Model", modelName));
    if (!model || !m_nodes.InitializeNodes(model) || !m_draw.Setup(m_archive, model, &m_nodes, nullptr)) {
        tpk::DebugPrint(u"AnimationModel::Create( model not found : %ls:%ls)\n", archivePath, modelName);
        m_draw.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
        m_archive.Release();
        return false;
    }
    m_keyName = tpk::fs::PathKey(std::u16string(archivePath) + u":" + modelName);

    const tpk::TpoValue* lods = Element(description, 2);
    if (lods && lods->Is(tpk::TpoValueType::Array)) {
        m_lods.reserve(static_cast<size_t>(lods->GetArrayCount()));
        for (int32_t i = 0; i < lods->GetArrayCount(); ++i) {
            const tpk::TpoValue* lod = lods->GetElement(i);
            const char16_t* name = StringOf(Element(lod, 0));
            // A level without a distance gets 0 and so passes the threshold test in SelectInstance
            // at every distance.
            const float distance = Element(lod, 1) ? Element(lod, 1)->GetFloat() : 0.0f;
            auto* resource =
                name ? dynamic_cast<tpm::res::ModelResource*>(m_archive.FindResource(u"Model", name)) : nullptr;
            auto entry = std::make_unique<Lod>();
            if (!resource || !entry->draw.Setup(m_archive, resource, &m_nodes, &m_draw)) {
                // The next nearer level stands in at this distance.
                tpk::DebugPrint(u"AnimationModel::Create( LOD not found : %ls)\n", name ? name : u"(null)");
                continue;
            }
            entry->switchDistanceSquared = distance * distance * g_lodDistanceScale;
            m_lods.push_back(std::move(entry));
        }
    }

    xgl::anm::CASController::NodeMap nodeMap;
    // The map points into m_nodes.nodes, so that vector must not grow or move while the controller
    // uses it. The node itself goes along as the user pointer, which PostProcedure casts back. If
    // two nodes share a name, the later one wins.
    for (tpm::InstanceNode& node : m_nodes.nodes)
        if (node.name) nodeMap[node.name] = {&node.local, &node.world, &node};

    const tpk::TpoValue* casPath = Element(value, 1);
    const char16_t* casName = StringOf(casPath);
    if (casName) {
        m_animated = 1;
        if (m_casFile.Open(tpk::fs::PathKey(casName)) &&
            m_controller.Initialize(m_casFile.Data(), m_casFile.Size(), nodeMap)) {
            m_controller.postProcedure = &m_postProcedure;
        } else {
            tpk::DebugPrint(u"AnimationModel::Create( animation not loaded : %ls)\n", casName);
        }
    }

    size_t bundleSize = 0;
    const tpk::TpoValue* bundleValue = Element(value, 2);
    const uint8_t* bundle = bundleValue ? bundleValue->GetData(&bundleSize) : nullptr;
    if (bundle) {
        // The bundle lies in the owner's loaded parameter blob, which is
        // writable memory; it is brought to native form in place, once.
        m_bundle = const_cast<uint8_t*>(bundle);
        m_bundleSize = bundleSize;
        {
            std::lock_guard<pal::os::CriticalSection> lock(xgl::anm::PreparationLock());
            if (!mab::IsPrepared(m_bundle, m_bundleSize) && !mab::SwapEndian(m_bundle, m_bundleSize)) {
                m_bundle = nullptr;
                m_bundleSize = 0;
            }
        }
        if (m_bundle && casName) {
            m_controller.BindEvents(m_bundle, m_bundleSize);
            BindEventHandlers();
            const std::vector<xgl::anm::EventBinding*> se = m_controller.CollectEventBindings(u"se");
            m_seTable = SeTableRegistry::Instance().GetOrCreate(SeTableKey{m_keyName, m_bundle}, se, *this);
            // Each binding keeps its position in the list that was handed to the registry, so its
            // callback can tell which sound event fired.
            for (size_t i = 0; i < se.size(); ++i) se[i]->user = i;
        }
    }

    m_soundPosition = world.GetRow(3);
    seMask = 255;
    // The placement goes into node 0 first, because the world matrices, the bounds and the palette
    // below are worked out from it in that order.
    if (!m_nodes.nodes.empty()) m_nodes.nodes[0].world = world;
    m_nodes.UpdateWorldMatrices(0);
    m_nodes.UpdateBounds();
    m_nodes.CopyWorldMatricesToPalette();

    // Without an occlusion object, Render and MarkDrawn take the distance as 0, so drawing uses
    // the level for distance 0.
    if (m_flags & kFlagOcclusion) {
        if (xgl::anm::ModelOcclusionFactory factory = xgl::anm::GetModelOcclusionFactory())
            m_occlusion = factory(*this, m_nodes.box);
    }
    return true;
}

void AnimationModel::UpdateTransform() {
    // A model without the flag skips the roll-over below as well, so its drawn and nearest values
    // are not moved on here.
    if (!(m_flags & kFlagOcclusion)) return;
    m_nodes.UpdateBounds();
    m_nodes.CopyWorldMatricesToPalette();
    m_nodes.UpdateBounds();
    if (m_occlusion) m_occlusion->SetMatrix(m_nodes.box);
    UpdateSePositions(m_nodes.box.GetRow(3));
    // This frame's values are copied before they are cleared. Starting from FLT_MAX lets the first
    // mark win: squared distances 25 and then 9 leave 9.
    drawnLastFrame = drawnThisFrame;
    drawnThisFrame = 0;
    nearestLastFrame = nearestThisFrame;
    nearestThisFrame = FLT_MAX;
}

// Takes the last level whose threshold the distance has reached and stops at the first that lies
// beyond, so levels must come in rising order. With thresholds 100 and 400, a squared distance of
// 50 gives the full model, 250 the first level and 400 the second.
const tpm::ModelInstance& AnimationModel::SelectInstance(float distanceSquared) const {
    const tpm::ModelInstance* chosen = &m_draw;
    for (const auto& lod : m_lods) {
        if (lod->switchDistanceSquared > distanceSquared) break;
        chosen = &lod->draw;
    }
    return *chosen;
}

void AnimationModel::Render(xgl::gs::Context& context, int32_t phase, const void*) {
    if (!IsCreated() || phase < 0 || phase > 3) return;
    const float distanceSquared = m_occlusion ? m_occlusion->GetDistanceSquared() : 0.0f;
    // Drawing only reads the instance; the model library's draw takes it as
    // its owner's.
    auto& instance = const_cast<tpm::ModelInstance&>(SelectInstance(distanceSquared));
    instance.Draw(context, phase, m_nodes, false);
    MarkDrawn(phase);
}

void AnimationModel::MarkDrawn(int32_t phase) {
    // Render accepts phases 0 to 3, but only 1 and 2 count as being seen; 0 and 3 leave the drawn
    // state as it is.
    if (!IsCreated() || (phase != 1 && phase != 2)) return;
    const float distanceSquared = m_occlusion ? m_occlusion->GetDistanceSquared() : 0.0f;
    drawnThisFrame = 1;
    nearestThisFrame = std::min(nearestThisFrame, distanceSquared);
}

bool AnimationModel::LocatorOf(const uint8_t* item, tpm::ModelLocator* out) {
    // Every offset the locator's reader follows must stay inside the bundle.
    auto inside = [&](int64_t at, uint64_t bytes) {
        // Offsets count from the item, so its own position is added before the range test. An
        // offset may point backwards as long as the result stays in the bundle.
        const int64_t from = (item - m_bundle) + at;
        return from >= 0 && static_cast<uint64_t>(from) + bytes <= m_bundleSize && (from % 4) == 0;
    };
    const auto* locator = reinterpret_cast<const mab::MabItem*>(item);
    if (!inside(locator->link12, 16) || (locator->type == 2 && !inside(static_cast<int32_t>(locator->word20), 12)))
        return false;
    const char16_t* nodeName = NameInBundle(item, locator->link4);
    tpm::InstanceNode* node = nodeName ? m_nodes.FindNode(nodeName) : nullptr;
    if (!node) return false;
    out->locator = locator;
    out->node = node;
    return true;
}

bool AnimationModel::GetMabEntry(tpm::ModelLocator* out, const char16_t* name) {
    *out = tpm::ModelLocator{};
    const uint8_t* items = GroupItems(0);
    if (!items || !name) return false;
    const auto* group = reinterpret_cast<const mab::MabGroup*>(
        m_bundle + reinterpret_cast<const mab::MabHeader*>(m_bundle)->groupTableOffset);
    for (uint16_t i = 0; i < group->itemCount; ++i) {
        const uint8_t* item = items + uint64_t{i} * mab::kItemSize;
        const char16_t* itemName = NameInBundle(item, reinterpret_cast<const mab::MabItem*>(item)->nameOffset);
        // The first item with the name decides: if its locator fails, later items of the same name
        // are not tried.
        if (itemName && std::u16string_view(itemName) == name) return LocatorOf(item, out);
    }
    return false;
}

bool AnimationModel::GetMabEntryAt(tpm::ModelLocator* out, int32_t groupIndex, int32_t index) {
    *out = tpm::ModelLocator{};
    const uint8_t* items = GroupItems(groupIndex);
    if (!items || index < 0) return false;
    const auto* header = reinterpret_cast<const mab::MabHeader*>(m_bundle);
    const auto* group = reinterpret_cast<const mab::MabGroup*>(m_bundle + header->groupTableOffset) + groupIndex;
    if (index >= group->itemCount) return false;
    return LocatorOf(items + static_cast<int64_t>(index) * mab::kItemSize, out);
}

int32_t AnimationModel::GetMabItemCount(int32_t groupIndex) const {
    if (!GroupItems(groupIndex)) return 0;
    const auto* header = reinterpret_cast<const mab::MabHeader*>(m_bundle);
    return reinterpret_cast<const mab::MabGroup*>(m_bundle + header->groupTableOffset)[groupIndex].itemCount;
}

bool AnimationModel::GetMabItem(tpm::ModelLocatorItem* out, int32_t groupIndex, int32_t index) {
    *out = tpm::ModelLocatorItem{};
    const uint8_t* items = GroupItems(groupIndex);
    if (!items || index < 0 || index >= GetMabItemCount(groupIndex)) return false;
    const uint8_t* item = items + static_cast<int64_t>(index) * mab::kItemSize;
    const auto* record = reinterpret_cast<const mab::MabItem*>(item);
    out->name = NameInBundle(item, record->nameOffset);
    out->nodeName = NameInBundle(item, record->link4);
    // Both names are required, while a node the model lacks or absent parameters still return
    // true.
    if (!out->name || !out->nodeName) return false;
    if (!LocatorOf(item, &out->locator)) {
        // Keep the locator record for a node the model lacks, so that the
        // owner can name both in its trace.
        out->locator.locator = nullptr;
        out->locator.node = nullptr;
    }
    GetItemParameters(item, &out->parameters, &out->parametersSize);
    return true;
}

bool AnimationModel::GetItemParameters(const uint8_t* item, void** out, size_t* size) const {
    *out = nullptr;
    *size = 0;
    if (!m_bundle || item < m_bundle || item >= m_bundle + m_bundleSize) return false;
    const auto* record = reinterpret_cast<const mab::MabItem*>(item);
    // The item stores no length, so the size reported is what remains up to the bundle's end: in a
    // bundle of 1000 bytes, an item at 200 with link28 of 300 gives a blob at 500 and a size of
    // 500.
    const int64_t blob = (item - m_bundle) + record->link28;
    // A stored 0 points at the bundle's own header: no parameters.
    if (record->link28 == 0 || blob <= 0 || blob % 4 != 0 || static_cast<uint64_t>(blob) >= m_bundleSize) return false;
    *out = m_bundle + blob;
    *size = m_bundleSize - static_cast<size_t>(blob);
    return true;
}

// Gate for the group lookups: it accepts a group only when the whole group table and that group's
// whole item array lie inside the bundle on 4-byte offsets. Sums are made in 64 bits, so large
// counts or offsets do not wrap. Callers may index up to itemCount once this returns a pointer.
const uint8_t* AnimationModel::GroupItems(int32_t groupIndex) const {
    if (!m_bundle || groupIndex < 0) return nullptr;
    const auto* header = reinterpret_cast<const mab::MabHeader*>(m_bundle);
    const int64_t table = header->groupTableOffset;
    if (groupIndex >= header->groupCount || table < 0 || table % 4 != 0 ||
        static_cast<uint64_t>(table) + uint64_t{header->groupCount} * mab::kGroupSize > m_bundleSize)
        return nullptr;
    const uint8_t* group = m_bundle + table + static_cast<int64_t>(groupIndex) * mab::kGroupSize;
    const auto* record = reinterpret_cast<const mab::MabGroup*>(group);
    const int64_t items = (group - m_bundle) + record->itemsOffset;
    if (items < 0 || items % 4 != 0 ||
        static_cast<uint64_t>(items) + uint64_t{record->itemCount} * mab::kItemSize > m_bundleSize)
        return nullptr;
    return m_bundle + items;
}

const char16_t* AnimationModel::NameInBundle(const uint8_t* record, int32_t offset) const {
    const int64_t at = (record - m_bundle) + offset;
    if (at < 0 || static_cast<uint64_t>(at) >= m_bundleSize || (at % 2) != 0) return nullptr;
    for (uint64_t u = static_cast<uint64_t>(at); u + 2 <= m_bundleSize; u += 2)
        if (m_bundle[u] == 0 && m_bundle[u + 1] == 0) return reinterpret_cast<const char16_t*>(m_bundle + at);
    return nullptr;
}

// Puts nodes back to identity under the given world matrix, but leaves the descendants of keptNode
// where they stand in the world. The kept node itself is reset. An index no node has, such as -1,
// resets every node reached.
void AnimationModel::ResetNodeOverrides(const tpk::mt::Matrix& world, int32_t keptNode) {
    std::vector<tpm::InstanceNode>& nodes = m_nodes.nodes;
    const int32_t count = static_cast<int32_t>(nodes.size());
    // Depth first from the root level; a node is below the kept node when an
    // ancestor is the kept node.
    struct Visit {
        int32_t node;
        bool belowKept;
    };
    std::vector<Visit> pending;
    // Links are followed at most once per node, whatever the model holds.
    int32_t links = 0;
    // Node 0 and its siblings form the root level. The shared link count ends the walk even if
    // sibling or child links form a loop.
    for (int32_t n = count > 0 ? 0 : -1; n >= 0 && n < count && links++ < count;
         n = nodes[static_cast<size_t>(n)].sibling)
        pending.push_back({n, false});
    size_t guard = 0;
    while (!pending.empty() && guard++ < static_cast<size_t>(count)) {
        const Visit v = pending.back();
        pending.pop_back();
        tpm::InstanceNode& node = nodes[static_cast<size_t>(v.node)];
        // A parent leaves the stack before its children are pushed, so this is already the
        // parent's new world matrix. Root nodes use the given one.
        const tpk::mt::Matrix& parentWorld =
            (node.parent >= 0 && node.parent < count) ? nodes[static_cast<size_t>(node.parent)].world : world;
        if (v.belowKept) {
            // Kept where it is: the local matrix is what places it there
            // under the parent's new world matrix (an orthonormal frame).
            tpk::mt::Matrix inverse = tpk::mt::kIdentityMatrix;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) inverse.m[r][c] = parentWorld.m[c][r];
            // For an orthonormal frame the inverse is the transposed rotation with the translation
            // turned back and negated. A parent at x = 5 without rotation gives -5 in row 3, so a
            // node standing at x = 7 gets a local x of 2.
            const tpk::mt::Vector t = parentWorld.GetRow(3);
            for (int c = 0; c < 3; ++c)
                inverse.m[3][c] = -(t.x * parentWorld.m[c][0] + t.y * parentWorld.m[c][1] + t.z * parentWorld.m[c][2]);
            tpk::mt::Matrix::Multiply(node.local, node.world, inverse);
        } else {
            node.local = tpk::mt::kIdentityMatrix;
            node.world = parentWorld;
        }
        const bool childBelow = v.belowKept || v.node == keptNode;
        for (int32_t c = node.child; c >= 0 && c < count && links++ < 2 * count;
             c = nodes[static_cast<size_t>(c)].sibling)
            pending.push_back({c, childBelow});
    }
    m_nodes.boundsDirty = true;
}

// A null material selects every material of the main instance. Materials without the named
// parameter are passed over silently.
void AnimationModel::SetMaterialParameter(const char16_t* material, const char16_t* parameter,
                                          const uint32_t words[4]) {
    if (!parameter) return;
    const std::string name = tpk::text::Utf16ToUtf8(parameter);
    for (tpm::InstanceMaterial& m : m_draw.materials) {
        if (!m.material) continue;
        if (material && !(m.model && m.model->name && std::u16string_view(m.model->name) == material)) continue;
        const int64_t index = m.material->FindParameter(name);
        // At most the 16 bytes the words hold, however large the parameter.
        if (index >= 0) m.material->SetParameter(index, words, 4 * sizeof(uint32_t));
    }
}

void AnimationModel::ApplyMaterialSettings(const tpk::TpoValue* settings) {
    if (!settings) return;
    for (int32_t i = 0; i < settings->GetArrayCount(); ++i) {
        const tpk::TpoValue* setting = settings->GetElement(i);
        const tpk::TpoValue* material = Element(setting, 0);
        const char16_t* parameter = StringOf(Element(setting, 1));
        const tpk::TpoVector4 values = tpk::ReadTpoVector4(Element(setting, 2));
        uint32_t words[4];
        // Keeps the float's bits rather than its numeric value: 1.0 becomes 0x3F800000.
        for (int w = 0; w < 4; ++w) words[w] = std::bit_cast<uint32_t>(values.v[w]);
        // A material entry that is not a string becomes null, which applies the setting to every
        // material.
        SetMaterialParameter(material && material->Is(tpk::TpoValueType::String) ? material->GetString() : nullptr,
                             parameter, words);
    }
}

// Recomputes world matrices starting from the root's index; the other two entries play no part. An
// entry without a user pointer has no model node behind it and is skipped.
void AnimationModel::PostProcedure::OnAim(const xgl::anm::CASController::NodeMapEntry* root,
                                          const xgl::anm::CASController::NodeMapEntry*,
                                          const xgl::anm::CASController::NodeMapEntry*) {
    if (!root || !root->second.user) return;
    m_nodes->UpdateWorldMatrices(static_cast<tpm::InstanceNode*>(root->second.user)->index);
}

void AnimationModel::PostProcedure::OnTwoBoneIk(const xgl::anm::CASController::NodeMapEntry* root,
                                                const xgl::anm::CASController::NodeMapEntry* middle,
                                                const xgl::anm::CASController::NodeMapEntry* end) {
    // The three transforms were set directly: hold them while the rest of
    // the chain follows the root.
    tpm::InstanceNode* chain[3] = {};
    bool flags[3] = {};
    const xgl::anm::CASController::NodeMapEntry* entries[3] = {root, middle, end};
    for (int i = 0; i < 3; ++i) {
        if (!entries[i] || !entries[i]->second.user) continue;
        chain[i] = static_cast<tpm::InstanceNode*>(entries[i]->second.user);
        // The old flag is saved rather than assumed true, because a node may already have been
        // held for another reason.
        flags[i] = chain[i]->update;
        chain[i]->update = false;
    }
    if (chain[0]) m_nodes->UpdateWorldMatrices(chain[0]->index);
    // Restored even when the root is missing and no update ran, so later updates treat these nodes
    // as before.
    for (int i = 0; i < 3; ++i)
        if (chain[i]) chain[i]->update = flags[i];
}
