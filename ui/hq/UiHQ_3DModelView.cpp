/*
 * Shows one player's soldier and its weapons as animated models, and swaps them when messages
 * arrive. SetModelSoldier loads the soldier and its loadout and hands on to SetModelSoldierWeapon,
 * which loads the weapons, finds the nodes they hang from, places them and restarts the
 * animations. Update poses m_current and copies it to m_drawCopy; the two sets share their model
 * records, so a model replaced in m_current lives on until Draw drops the copy. Table and file
 * values are read through helpers that turn a missing field into null, -1 or a default, so
 * incomplete data leaves a part out instead of stopping the view.
 */
#include "ui/hq/UiHQ_3DModelView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/AnimationModel.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/StreamResourceManager.h"
#include "framework/input/InputListener.h"
#include "framework/input/UiInput.h"
#include "graphics/render/Context.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/scenes/UiCommon_ModelRoot.h"
#include "ui/hq/UiHQ_MainStatus.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

constexpr int32_t kLights = 4;

// Null or a value that is no array gives null, so lookups can be nested without checks between
// them.
const tpk::TpoValue* Element(const tpk::TpoValue* value, int32_t index) {
    return value && value->Is(tpk::TpoValueType::Array) ? value->GetElement(index) : nullptr;
}

const char16_t* StringAt(const tpk::TpoValue* value, int32_t index) {
    const tpk::TpoValue* element = Element(value, index);
    return element && element->Is(tpk::TpoValueType::String) ? element->GetString() : nullptr;
}

// Null, other types and negative counts become 0, which lets loops run over a missing array.
int32_t ArrayCount(const tpk::TpoValue* value) {
    return value && value->Is(tpk::TpoValueType::Array) ? std::max(value->GetArrayCount(), 0) : 0;
}

const tpk::TpoValue* SoldierEntry(int32_t entry) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetTable().GetSoldier(entry) : nullptr;
}

// Element k of a light entry as (x, y, z, w), the missing components from
// `fallback`.
Vector ReadVector(const tpk::TpoValue* value, const Vector& fallback) {
    // An entry {0.5, 1} over the fallback (0, 0, 0, 1) gives (0.5, 1, 0, 1); elements past the
    // fourth are ignored.
    Vector out = fallback;
    float* lanes[4] = {&out.x, &out.y, &out.z, &out.w};
    const int32_t count = std::min(ArrayCount(value), 4);
    for (int32_t i = 0; i < count; ++i) *lanes[i] = TpoNumber(value, i, *lanes[i]);
    return out;
}

// An absent model or an empty name gives -1, which NodeWorld later turns into null.
int32_t NodeIndex(AnimationModel* model, const std::u16string& name) {
    return model && !name.empty() ? model->Nodes().FindNodeIndex(name.c_str()) : -1;
}

// The pointer leads into the model's own node array: use it at once and don't keep it across a
// reload.
const Matrix* NodeWorld(AnimationModel* model, int32_t node) {
    if (!model || node < 0 || static_cast<size_t>(node) >= model->Nodes().nodes.size()) return nullptr;
    return &model->Nodes().nodes[static_cast<size_t>(node)].world;
}

// The palette is filled from the node matrices of the last update, so the copy has to precede both
// Render calls. Depth test and writes are left on; the view's Draw switches them off after the
// last model.
void DrawModel(xgl::gs::Context& context, AnimationModel& model) {
    model.Nodes().CopyWorldMatricesToPalette();
    xgl::gs::RenderState& state = context.State();
    state.depthStencil.DepthEnable = 1;
    state.depthStencil.DepthWriteMask = 1;
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    model.Render(context, 1, nullptr);
    model.Render(context, 2, nullptr);
}

}  // namespace

// ---- model records ----

UiHQ_3DModelView::LoadedModel::~LoadedModel() {
    // Taken down in reverse of Load: the model was built from a value of the document, and the
    // document reads the file's bytes. Releasing the file first could leave both pointing at freed
    // memory.
    model.reset();
    document.Detach();
    file.Release();
}

// Reusable: whatever the record held is dropped first, so a failed load never leaves the previous
// model behind.
bool UiHQ_3DModelView::LoadedModel::Load(const char16_t* path) {
    model.reset();
    document.Detach();
    file.Release();
    mainLayer = -1;
    if (!path || !*path || !file.Open(tpk::fs::PathKey(path)) || !file.Data()) {
        tpk::DebugPrint(u"UiHQ_3DModelView( file not found : %ls )\n", path ? path : u"");
        file.Release();
        return false;
    }
    if (!document.Attach(file.Data(), static_cast<size_t>(file.Size()))) {
        file.Release();
        return false;
    }
    auto built = std::make_unique<AnimationModel>();
    // When only the model fails, the document stays attached and its other values can still be
    // read. Callers therefore test the document and the model separately.
    if (!built->Create(tpk::mt::kIdentityMatrix, document.FindValue(u"animation_model"), 0)) {
        tpk::DebugPrint(u"UiHQ_3DModelView( model not built : %ls )\n", path);
        return false;
    }
    model = std::move(built);
    xgl::anm::CASController& controller = model->Controller();
    // Stays -1 without a controller, and the animation steps are skipped for such a layer.
    mainLayer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    return true;
}

// ---- the view ----

Vector UiHQ_3DModelView::StandingPosition(int32_t playerCount, int32_t player) {
    // Alone, the soldier (our model stands 1.8 units tall, its rifle arm
    // out to the right) stands in the column right of the description,
    // between the header and the status panel, clear of both bars.
    if (playerCount < 2) return {3.42f, -0.02f, -5.5f, 1.0f};
    // The two places differ only in y; every player number but 0 gets the second.
    return player == 0 ? Vector{2.5f, 0.25f, -4.0f, 1.0f} : Vector{2.5f, -1.5f, -4.0f, 1.0f};
}

int32_t UiHQ_3DModelView::PickWeighted(const std::vector<RandomAnimationEntry>& table, float r) {
    float sum = 0.0f;
    for (const RandomAnimationEntry& entry : table) sum += entry.weight;
    const float target = r * sum;
    float running = 0.0f;
    for (size_t i = 0; i < table.size(); ++i) {
        running += table[i].weight;
        if (running > target) return static_cast<int32_t>(i);
    }
    return -1;
}

UiHQ_3DModelView::UiHQ_3DModelView(InitParamBase& param) : Ui3DSpace(param) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_playerCount = own->playerCount;
        m_player = own->player;
    }
    m_position = StandingPosition(m_playerCount, m_player);
    m_near = m_position;
    m_far = m_position;
    // Draw uses an identity view, so the eye is at the origin. The far point lies kFarDistance
    // further out on the level line from the eye through the near point: for x 3.42 and z -5.5 the
    // length is about 6.48 and the direction about (0.53, -0.85). Height is not changed by
    // zooming.
    const float length = std::sqrt(m_position.x * m_position.x + m_position.z * m_position.z);
    if (length > 0.0f) {
        m_far.x += kFarDistance * m_position.x / length;
        m_far.z += kFarDistance * m_position.z / length;
    }
    SetKind(kKindScreen, kSpaceMenuScaledText);
    // Always listening and shutting no one out: the player turns the soldier
    // while the menus beside it take the same pad.
    EnableInput(m_player >= 0 ? m_player : -1, xgs::controller::InputListener::kAlways);

    const GameDataMgr* data = GameDataMgr::GetInstance();
    SetModelSoldier(m_player, data ? data->GetSelectedSoldier(m_player) : 0);

    if (!m_environment.Load(tpk::fs::PathKey(kEnvironmentFile)))
        tpk::DebugPrint(u"UiHQ_3DModelView( environment map not found : %ls )\n", kEnvironmentFile);
    // The attached document reads the file's bytes, so the file stays open as long as the view
    // does. Without lighting the view still works, and Draw leaves the lights as it finds them.
    if (m_lightingFile.Open(tpk::fs::PathKey(kLightingFile)) && m_lightingFile.Data()) {
        // Attach checks the magic and version itself ("invalid TPO data").
        if (!m_lighting.Attach(m_lightingFile.Data(), static_cast<size_t>(m_lightingFile.Size())))
            m_lightingFile.Release();
    } else {
        tpk::DebugPrint(u"UiHQ_3DModelView( lighting not found : %ls )\n", kLightingFile);
        m_lightingFile.Release();
    }

    m_timer = 0.0f;
    m_nextRandom = 0.0f;
    m_visibility = kShown;
    tpk::mt::RandomStep(m_random);
    // Needs the class index that SetModelSoldier stored above.
    LoadColours();
}

UiHQ_3DModelView::~UiHQ_3DModelView() {
    m_drawCopy = ModelViewSet();
    m_current = ModelViewSet();
    // Detached before its file is released, for the same reason as in LoadedModel.
    m_lighting.Detach();
    m_lightingFile.Release();
}

AnimationModel* UiHQ_3DModelView::SoldierModel() const {
    return m_current.soldier ? m_current.soldier->model.get() : nullptr;
}

float UiHQ_3DModelView::NextRandom() { return tpk::mt::RandomFloat(m_random); }

// Copies the two selected colours saved for this player and class into the current set. Colours
// are stored by class, so this has to follow every SetModelSoldier.
void UiHQ_3DModelView::LoadColours() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t entry = m_class[Own()];
    // Both numbers index fixed arrays; outside their range the set keeps the colours it has.
    if (!data || m_player < 0 || m_player > 1 || entry < 0 || entry >= GameDataTable::kMaxSoldiers) return;
    const LoadoutSet& set = data->EquipmentRecord().loadouts[m_player];
    for (int32_t k = 0; k < 2; ++k) {
        const ColorRecord& record = set.colours[entry][k];
        // A saved index outside the twelve reads the first colour.
        const int32_t selected = record.selected >= 0 && record.selected < 12 ? record.selected : 0;
        std::memcpy(k == 0 ? m_current.colour0 : m_current.colour1, record.colours[selected], sizeof(float) * 4);
    }
}

void UiHQ_3DModelView::SetModelSoldier(int32_t player, int32_t entry) {
    m_current.loading = 1;
    m_dualWield = 0;
    const tpk::TpoValue* soldier = SoldierEntry(entry);
    // A new record instead of a refill: the draw copy may still share the old one.
    m_current.soldier = tpk::ut::MakeShared<ModelViewSoldier>();
    ModelViewSoldier& record = *m_current.soldier;
    // A row without a file name makes Load fail and leaves a record without a model; the weapons
    // are loaded all the same.
    record.Load(StringAt(Element(soldier, 5), 1));
    if (AnimationModel* model = record.model.get()) {
        xgl::anm::CASController& controller = model->Controller();
        const tpk::TpoValue* slots = record.document.FindValue(u"soldier_weapon_slot");
        for (int32_t v = 0; v < ArrayCount(slots); ++v) {
            const char16_t* layer = StringAt(Element(slots, v), 1);
            const int32_t index = layer && controller.IsInitialized() ? controller.FindLayer(layer) : -1;
            if (index >= 0) record.weaponLayers.push_back(index);
        }
        record.gripTarget = controller.IsInitialized() ? controller.FindVariable(kGripTarget) : -1;
    }
    m_current.weaponCount = 1;
    // Must be settled before SetModelSoldierWeapon runs, since the grouping of slots, the placing
    // and the random table all depend on it.
    if (TpoInteger(soldier, 0, 0) == kDualWieldKind) {
        m_current.weaponCount = 2;
        m_dualWield = 1;
    }
    const int32_t own = player == 1 ? 1 : 0;
    m_class[own] = entry;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Clamped because the loadout row in m_weapons holds kMaxSlots entries.
    m_slotCount[own] = std::clamp(ArrayCount(Element(soldier, 4)), 0, kMaxSlots);
    // Slots beyond the soldier's own count are set to -1, so no weapon of the previous class
    // remains.
    for (int32_t slot = 0; slot < kMaxSlots; ++slot)
        m_weapons[own][slot] = slot < m_slotCount[own] && data ? data->ReadLoadoutWeapon(player, entry, slot) : -1;
    SetModelSoldierWeapon(player, 0);
    m_current.loading = 0;
}

// Shows the weapon group that a loadout slot belongs to. With dual wielding slots 0 and 1 form
// group 0, and 2 and 3 form group 1; otherwise the group is the remainder by 3, so slot 4 gives
// group 1. Each soldier_weapon_slot entry then lists, by group, the loadout slot that feeds its
// weapon.
void UiHQ_3DModelView::SetModelSoldierWeapon(int32_t player, int32_t slot) {
    m_current.loading = 1;
    const int32_t own = player == 1 ? 1 : 0;
    const int32_t group = m_dualWield ? slot / 2 : slot % 3;
    ModelViewSoldier* soldier = m_current.soldier.Get();
    const tpk::TpoValue* slots = soldier ? soldier->document.FindValue(u"soldier_weapon_slot") : nullptr;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    for (int32_t v = 0; v < std::min(ArrayCount(slots), 2); ++v) {
        const tpk::TpoValue* entry = Element(slots, v);
        // A list {0, 2} with group 1 takes the weapon of loadout slot 2. A missing or out-of-range
        // number gives weapon -1, whose record stays empty and is passed over when placing,
        // animating and drawing.
        const int32_t k = TpoInteger(Element(entry, 0), group, -1);
        const int32_t weaponId = k >= 0 && k < kMaxSlots ? m_weapons[own][k] : -1;
        m_shownWeapons[v] = weaponId;
        m_current.weapons[v] = tpk::ut::MakeShared<ModelViewWeapon>();
        ModelViewWeapon& weapon = *m_current.weapons[v];
        weapon.Load(data && weaponId >= 0 ? data->GetWeaponFile(weaponId) : nullptr);
        const char16_t* suffixText = StringAt(entry, 3);
        const std::u16string suffix = suffixText ? suffixText : u"";
        AnimationModel* body = soldier ? soldier->model.get() : nullptr;
        const tpk::TpoValue* constraint = weapon.document.IsAttached() ? weapon.document.FindValue(u"ModelConstraint")
                                                                      : nullptr;
        // The entry's suffix lets one weapon file hang from different nodes of the soldier: a
        // constraint node grip with the suffix _a is looked up as grip_a. The weapon's own node
        // names and the fallback node below take no suffix.
        if (const char16_t* node = StringAt(constraint, 0)) {
            weapon.attachNode = NodeIndex(body, node + suffix);
        } else if (const char16_t* hand = StringAt(entry, 2)) {
            // A weapon file without constraints hangs from the node the soldier
            // carries that weapon set on.
            weapon.attachNode = NodeIndex(body, hand);
        }
        // Element 0 was the attach node, so the pairs begin at 1. Each ties a node of the soldier
        // to one of the weapon; a name that is missing is kept as -1 and skipped by PlaceWeapon.
        for (int32_t i = 1; i < ArrayCount(constraint); ++i) {
            const tpk::TpoValue* pair = Element(constraint, i);
            const char16_t* from = StringAt(pair, 0);
            const char16_t* to = StringAt(pair, 1);
            weapon.pairs.push_back({NodeIndex(body, from ? from + suffix : std::u16string()),
                                    NodeIndex(weapon.model.get(), to ? to : u"")});
        }
        // The first locator of the weapon says where it is gripped: an offset local to a node. If
        // that node isn't found, gripNode is -1 and UpdateWeapons leaves the soldier's grip target
        // alone.
        if (AnimationModel* model = weapon.model.get(); model && model->GetMabItemCount(0) > 0) {
            tpm::ModelLocatorItem item;
            if (model->GetMabItem(&item, 0, 0)) {
                item.locator.GetLocalMatrix(weapon.gripOffset);
                weapon.gripNode = item.locator.node && item.nodeName ? NodeIndex(model, item.nodeName) : -1;
                if (weapon.gripNode < 0)
                    tpk::DebugPrint(u"UiHQ_3DModelView::SetModelSoldierWeapon( grip node not found : %ls : %ls )\n",
                                    item.name ? item.name : u"", item.nodeName ? item.nodeName : u"");
            }
        }
    }
    // The loop above may have loaded two weapons, but only the first weaponCount of them are
    // placed, animated and drawn.
    for (int32_t v = 0; v < m_current.weaponCount; ++v)
        if (ModelViewWeapon* weapon = m_current.weapons[v].Get()) PlaceWeapon(*weapon);
    // Comes after loading because the animation names are taken from the weapons' documents. Every
    // weapon change thus restarts the stand.
    SetupAnimations();
    m_current.loading = 0;
}

// Hangs a weapon on the soldier by its nodes' current world matrices, so it has to be repeated
// whenever the soldier moves. A missing attach node falls back to the soldier's root, and a
// missing soldier to the identity.
void UiHQ_3DModelView::PlaceWeapon(ModelViewWeapon& weapon) {
    AnimationModel* model = weapon.model.get();
    if (!model || model->Nodes().nodes.empty()) return;
    AnimationModel* body = m_current.soldier ? m_current.soldier->model.get() : nullptr;
    const Matrix* at = NodeWorld(body, weapon.attachNode);
    const Matrix attach = at ? *at : (body && !body->Nodes().nodes.empty() ? body->Nodes().nodes[0].world
                                                                           : tpk::mt::kIdentityMatrix);
    tpm::ModelGpuData& nodes = model->Nodes();
    if (m_current.weaponCount > 1 && !weapon.pairs.empty()) {
        model->ResetNodeOverrides(attach, weapon.pairs.front().second);
        for (const auto& [from, to] : weapon.pairs) {
            const Matrix* source = NodeWorld(body, from);
            if (!source || to < 0 || static_cast<size_t>(to) >= nodes.nodes.size()) continue;
            // The paired node takes the soldier's matrix as it stands; with update off, the pass
            // at the end is kept from computing it again from its parent.
            nodes.nodes[static_cast<size_t>(to)].world = *source;
            nodes.nodes[static_cast<size_t>(to)].update = false;
        }
    }
    nodes.nodes[0].world = attach;
    nodes.UpdateWorldMatrices(0);
}

// An unknown name is logged and the layer goes on with what it was playing; a layer of -1 is
// passed over silently.
void UiHQ_3DModelView::PlayByName(AnimationModel& model, int32_t layer, const std::u16string& name) {
    xgl::anm::CASController& controller = model.Controller();
    if (layer < 0 || !controller.IsInitialized()) return;
    const int32_t index = controller.GetAnimationIndex(layer, name.c_str(), false);
    if (index < 0) {
        tpk::DebugPrint(u"CASController::GetAnimationIndex(not found. : %ls)\n", name.c_str());
        return;
    }
    controller.PlayIndex(layer, index, 0);
    if (auto* state = controller.GetLayer(layer)) state->speed = 1.0f;
}

// Builds the animation names from the soldier's random_animation value (shortest wait, longest
// wait, entries of name ending and weight, prefixes) and from the weapons' documents, then starts
// the stand, the aims and the standby poses.
void UiHQ_3DModelView::SetupAnimations() {
    ModelViewSoldier* soldier = m_current.soldier.Get();
    const tpk::TpoValue* random = soldier ? soldier->document.FindValue(u"random_animation") : nullptr;
    m_randomMin = TpoNumber(random, 0, 0.0f);
    m_randomMax = TpoNumber(random, 1, 0.0f);
    ModelViewWeapon* first = m_current.weapons[0].Get();
    const char16_t* base = first && first->document.IsAttached() ? first->document.GetString(u"BaseAnimation") : nullptr;
    const std::u16string prefix = base ? base : u"";
    const tpk::TpoValue* entries = Element(random, 2);
    m_randomTable.clear();
    // A dual-wielding soldier has its own prefixes, and each is joined with every ending: two
    // prefixes and three endings make six entries, with the ending's weight repeated. Other
    // soldiers put the first weapon's BaseAnimation in front, so a base rifle and an ending _idle
    // give rifle_idle.
    if (m_dualWield) {
        const tpk::TpoValue* prefixes = Element(random, 3);
        for (int32_t j = 0; j < ArrayCount(entries); ++j)
            for (int32_t p = 0; p < ArrayCount(prefixes); ++p) {
                const char16_t* head = StringAt(prefixes, p);
                const char16_t* tail = StringAt(Element(entries, j), 0);
                m_randomTable.push_back({std::u16string(head ? head : u"") + (tail ? tail : u""),
                                         TpoNumber(Element(entries, j), 1, 0.0f)});
            }
    } else {
        for (int32_t j = 0; j < ArrayCount(entries); ++j) {
            const char16_t* tail = StringAt(Element(entries, j), 0);
            m_randomTable.push_back({prefix + (tail ? tail : u""), TpoNumber(Element(entries, j), 1, 0.0f)});
        }
    }
    m_standAnimation = prefix + u"_stand";
    if (AnimationModel* body = soldier ? soldier->model.get() : nullptr) {
        PlayByName(*body, soldier->mainLayer, m_standAnimation);
        for (int32_t j = 0; j < m_current.weaponCount && j < static_cast<int32_t>(soldier->weaponLayers.size()); ++j) {
            ModelViewWeapon* weapon = m_current.weapons[j].Get();
            const char16_t* aim = weapon && weapon->document.IsAttached() ? weapon->document.GetString(u"AimAnimation")
                                                                         : nullptr;
            if (aim) PlayByName(*body, soldier->weaponLayers[static_cast<size_t>(j)], aim);
        }
    }
    for (int32_t j = 0; j < m_current.weaponCount; ++j) {
        ModelViewWeapon* weapon = m_current.weapons[j].Get();
        AnimationModel* model = weapon ? weapon->model.get() : nullptr;
        if (!model || weapon->mainLayer < 0) continue;
        PlayByName(*model, weapon->mainLayer, u"standby");
        // The standby pose shows at once, before the first update.
        xgl::anm::CASController& controller = model->Controller();
        // A step of 0 computes the pose without moving the animation on.
        controller.Update(0.0f);
        controller.ComputePose(weapon->mainLayer);
        controller.DispatchEvents();
        controller.RunClipCommands(weapon->mainLayer);
    }
    // With waits of 2 and 6 seconds, a random value of 0.5 and the timer at 10, the next one is
    // due at 14.
    m_nextRandom = m_timer + m_randomMin + NextRandom() * (m_randomMax - m_randomMin);
}

// A held key replaces the stick's value. When both keys of a pair are held the later test wins, so
// E beats Q and F beats R. Turn and zoom move by a fixed step per call, whatever the elapsed time.
void UiHQ_3DModelView::ReadInput(const UpdateParam& param) {
    if (!param.activeInput) return;
    const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
    auto value = [&set](const char16_t* name) {
        const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
        return binding ? binding->value : 0.0f;
    };
    auto held = [&set](const char16_t* name) {
        const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
        return binding && binding->held;
    };
    float turn = value(u"RightStickX");
    if (held(u"KeyQ")) turn = -kKeyInput;
    if (held(u"KeyE")) turn = kKeyInput;
    float zoom = value(u"RightStickY");
    if (held(u"KeyR")) zoom = -kKeyInput;
    if (held(u"KeyF")) zoom = kKeyInput;
    m_yaw += turn * kTurnStep;
    m_zoom = std::clamp(m_zoom + zoom * kZoomStep, 0.0f, 1.0f);
    // Zoom 0 is the near point, 1 the far one and 0.5 halfway between them. Update puts the result
    // into the root matrix.
    m_position.x = m_near.x + (m_far.x - m_near.x) * m_zoom;
    m_position.y = m_near.y + (m_far.y - m_near.y) * m_zoom;
    m_position.z = m_near.z + (m_far.z - m_near.z) * m_zoom;
}

// The controller is advanced in sixtieths of a second, so 0.5 seconds is a step of 30. The world
// matrices are computed after the pose, which they depend on, and the clip commands run last.
void UiHQ_3DModelView::UpdateSoldierAnimation(float elapsed) {
    ModelViewSoldier* soldier = m_current.soldier.Get();
    AnimationModel* model = soldier ? soldier->model.get() : nullptr;
    if (!model) return;
    xgl::anm::CASController& controller = model->Controller();
    if (soldier->mainLayer >= 0) {
        controller.Update(elapsed * 60.0f);
        controller.ComputePose(soldier->mainLayer);
        controller.DispatchEvents();
    }
    if (!model->Nodes().nodes.empty()) model->Nodes().UpdateWorldMatrices(0);
    if (soldier->mainLayer >= 0) controller.RunClipCommands(soldier->mainLayer);
}

void UiHQ_3DModelView::UpdateWeapons(float elapsed) {
    ModelViewSoldier* soldier = m_current.soldier.Get();
    for (int32_t v = 0; v < m_current.weaponCount; ++v) {
        ModelViewWeapon* weapon = m_current.weapons[v].Get();
        AnimationModel* model = weapon ? weapon->model.get() : nullptr;
        if (!model) continue;
        if (weapon->mainLayer >= 0) {
            xgl::anm::CASController& controller = model->Controller();
            controller.Update(elapsed * 60.0f);
            controller.ComputePose(weapon->mainLayer);
            controller.DispatchEvents();
            controller.RunClipCommands(weapon->mainLayer);
        }
        // Placed before the grip is read, because the grip node's world matrix follows from the
        // weapon's root.
        PlaceWeapon(*weapon);
        AnimationModel* body = soldier ? soldier->model.get() : nullptr;
        const Matrix* grip = NodeWorld(model, weapon->gripNode);
        if (!body || soldier->gripTarget < 0 || !grip) continue;
        if (xgl::anm::CASController::Variable* target = body->Controller().GetVariable(soldier->gripTarget)) {
            Matrix product;
            // Offset first, then the node's world matrix, which carries the grip point into world
            // space for the soldier's controller to reach for.
            tpk::mt::Matrix::Multiply(product, weapon->gripOffset, *grip);
            target->matrix = product;
            target->matrixSet = 1;
        }
    }
}

// An animation past its end only sets the flag and returns. The first later update that finds the
// layer without an animation, or back within its length, clears the flag, draws a new waiting time
// and goes back to the stand.
void UiHQ_3DModelView::UpdateRandomAnimation() {
    ModelViewSoldier* soldier = m_current.soldier.Get();
    AnimationModel* model = soldier ? soldier->model.get() : nullptr;
    xgl::anm::CASController* controller = model && model->Controller().IsInitialized() ? &model->Controller() : nullptr;
    const xgl::anm::CASController::Layer* layer =
        controller && soldier->mainLayer >= 0 ? controller->GetLayer(soldier->mainLayer) : nullptr;
    if (layer && layer->animation >= 0) {
        const float length = controller->GetAnimationLength(soldier->mainLayer, layer->animation);
        // One step of the layer's speed is allowed beyond the length: at length 60 and speed 1 the
        // end is reached once the time passes 61. A time below 0 counts as ended too.
        if (layer->time < 0.0f || layer->time > length + layer->speed) {
            m_animationEnded = 1;
            return;
        }
    }
    if (m_animationEnded) {
        m_animationEnded = 0;
        m_nextRandom = m_timer + m_randomMin + NextRandom() * (m_randomMax - m_randomMin);
        if (model) PlayByName(*model, soldier->mainLayer, m_standAnimation);
    }
    if (m_nextRandom > m_timer) return;
    const int32_t pick = PickWeighted(m_randomTable, NextRandom());
    if (pick < 0) return;
    ++m_randomPlays;
    if (model) PlayByName(*model, soldier->mainLayer, m_randomTable[static_cast<size_t>(pick)].name);
}

void UiHQ_3DModelView::Update(const UpdateParam& param) {
    ReadInput(param);
    // A hide request takes effect here and not in OnMessage, so a draw between the two still shows
    // the soldier.
    if (m_visibility == kHiding) m_visibility = kHidden;
    if (AnimationModel* body = SoldierModel(); body && !body->Nodes().nodes.empty()) {
        // A turn about the y axis with the position in the last row. At a yaw of a quarter turn
        // the model's x axis points to (0, 0, -1).
        const float c = std::cos(m_yaw), s = std::sin(m_yaw);
        Matrix root = tpk::mt::kIdentityMatrix;
        root.m[0][0] = c;
        root.m[0][2] = -s;
        root.m[2][0] = s;
        root.m[2][2] = c;
        root.m[3][0] = m_position.x;
        root.m[3][1] = m_position.y;
        root.m[3][2] = m_position.z;
        body->Nodes().nodes[0].world = root;
        // Carries the new root to all nodes before the weapons are placed. A single weapon is
        // placed before the soldier is posed, and would otherwise trail a turn by one update.
        body->Nodes().UpdateWorldMatrices(0);
    }
    // The pair of the dual-wielding class follows this update's arms; a
    // single weapon's grip is set before the arm reaches for it.
    if (m_dualWield) {
        UpdateSoldierAnimation(param.elapsed);
        UpdateWeapons(param.elapsed);
    } else {
        UpdateWeapons(param.elapsed);
        UpdateSoldierAnimation(param.elapsed);
    }
    UpdateRandomAnimation();
    m_timer += param.elapsed;
    // Last, so that the copy carries this update's state. It shares the models and holds its own
    // colours.
    m_drawCopy = m_current;
}

// The payload is cast by message type without a check, so senders must match the layouts: soldier
// {player, entry}, weapon {player, slot, weapon}, visibility {state}. The four types count as
// handled even when they name another player or a value out of range.
bool UiHQ_3DModelView::OnMessage(uint32_t type, void* message) {
    const auto* words = static_cast<const int32_t*>(message);
    switch (type) {
    case kMessageSoldier:
        if (words && words[0] == m_player) {
            // The pause spans the whole reload and is a count, so each 1 needs its matching -1.
            xgl::ren::StreamResourceManager::Get().AddPause(1);
            SetModelSoldier(m_player, words[1]);
            LoadColours();
            xgl::ren::StreamResourceManager::Get().AddPause(-1);
        }
        return true;
    case kMessageWeapon:
        if (words && words[0] == m_player) {
            const int32_t slot = words[1];
            if (slot >= 0 && slot < kMaxSlots) {
                // Changes the view's own loadout only, not the game data. The weapon stays until
                // the slot is set again or SetModelSoldier reads the saved loadout anew.
                m_weapons[Own()][slot] = words[2];
                SetModelSoldierWeapon(m_player, slot);
            }
        }
        return true;
    case kMessageColour:
        if (const auto* colour = static_cast<const ColourMessage*>(message); colour && colour->player == m_player) {
            if (colour->index == 0 || colour->index == 1)
                std::memcpy(colour->index == 0 ? m_current.colour0 : m_current.colour1, colour->rgba, sizeof(float) * 4);
        }
        return true;
    case kMessageVisibility:
        if (words) {
            if (words[0] == 0 || words[0] == 3) m_visibility = kShown;
            else if (words[0] == 1 && m_visibility != kHidden) m_visibility = kHiding;
            else if (words[0] == 2) m_visibility = kHidden;
        }
        return true;
    default:
        return ui::Base::OnMessage(type, message);
    }
}

void UiHQ_3DModelView::Draw(xgl::gs::Context& context) {
    // The copy is dropped even when nothing is drawn, so it doesn't keep replaced models alive.
    if (m_drawCopy.loading || m_visibility == kHidden) {
        m_drawCopy = ModelViewSet();
        return;
    }
    SetFieldOfView(m_fieldOfView);
    SetViewMatrix(tpk::mt::kIdentityMatrix);
    SetupDrawState(context);
    // The flags are shared with other model drawing; they are saved here and put back after the
    // last weapon.
    const uint32_t flags = tpm::GetModelRenderFlags();
    tpm::SetModelRenderFlags(flags | tpm::kModelRenderKeepDepth);
    if (m_lighting.IsAttached()) {
        const tpk::TpoValue* lights = m_lighting.FindValue(u"Light_Setting");
        // All four lights are set even if the file lists fewer. A missing entry gives zero
        // vectors, so no light keeps values from before.
        for (int32_t k = 0; k < kLights; ++k) {
            const tpk::TpoValue* light = Element(lights, k);
            Vector direction = ReadVector(Element(light, 0), {0.0f, 0.0f, 0.0f, 1.0f});
            const float length =
                std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
            // A direction of length 0 stays as it is, which avoids a division by zero.
            if (length > 0.0f) {
                direction.x /= length;
                direction.y /= length;
                direction.z /= length;
            }
            xgl::ren::DeferredRenderSystem::SetDirectionalLight(
                k, direction, ReadVector(Element(light, 1), {0.0f, 0.0f, 0.0f, 0.0f}),
                ReadVector(Element(light, 2), {0.0f, 0.0f, 0.0f, 0.0f}));
        }
        xgl::ren::DeferredRenderSystem::SetAmbient(
            ReadVector(m_lighting.FindValue(u"Ambient_Setting"), {0.0f, 0.0f, 0.0f, 0.0f}));
    }
    if (m_environment.Handle()) xgl::ren::DeferredRenderSystem::SetEnvironmentMapNow(m_environment);
    ModelViewSoldier* soldier = m_drawCopy.soldier.Get();
    if (AnimationModel* body = soldier ? soldier->model.get() : nullptr) {
        const tpk::TpoValue* change = soldier->document.FindValue(u"change_color");
        for (int32_t k = 0; k < 2; ++k) {
            const tpk::TpoValue* entry = Element(change, k);
            const char16_t* parameter = StringAt(entry, 1);
            if (!parameter) continue;
            const float* colour = k == 0 ? m_drawCopy.colour0 : m_drawCopy.colour1;
            // The colours' alpha never reaches the model.
            const float rgba[4] = {colour[0], colour[1], colour[2], 1.0f};
            uint32_t words[4];
            // The parameter takes raw words, so the bits are passed on and not a converted number:
            // 1.0 becomes 0x3F800000.
            for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(rgba[i]);
            body->SetMaterialParameter(StringAt(entry, 0), parameter, words);
        }
        DrawModel(context, *body);
    }
    for (int32_t v = 0; v < m_drawCopy.weaponCount && v < 2; ++v) {
        ModelViewWeapon* weapon = m_drawCopy.weapons[v].Get();
        if (weapon && weapon->model) DrawModel(context, *weapon->model);
    }
    tpm::SetModelRenderFlags(flags);
    xgl::gs::RenderState& state = context.State();
    // Undoes what DrawModel switched on, so that later drawing in this context starts without
    // depth.
    state.depthStencil.DepthEnable = 0;
    state.depthStencil.DepthWriteMask = 0;
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    // Lets go of the shared records once drawn. Another Draw before the next Update then finds no
    // models.
    m_drawCopy = ModelViewSet();
    m_drawCopy.weaponCount = 0;
}

namespace hq {

// Registers how the model root makes its two children, the soldier view and the status panel, so
// it has to run before a model root asks for them. Without a UI system the factories return an
// empty handle.
void ProvideModelRootChildren() {
    ui::SetModelRootChildFactories(
        [](int32_t playerCount, int32_t player) -> xgs::ui::ObjectWeak {
            xgs::ui::System* system = xgs::ui::System::GetInstance();
            if (!system) return {};
            UiHQ_3DModelView::InitParam param;
            param.playerCount = playerCount;
            param.player = player;
            return system->Create<UiHQ_3DModelView>(param);
        },
        [](int32_t player) -> xgs::ui::ObjectWeak {
            xgs::ui::System* system = xgs::ui::System::GetInstance();
            if (!system) return {};
            UiHQ_MainStatus::InitParam param;
            param.player = player;
            return system->Create<UiHQ_MainStatus>(param);
        });
}

}  // namespace hq
