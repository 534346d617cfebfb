/*
 * Builds a ragdoll from clones of a physics file's bodies and constraints, ties them to the nodes
 * of an animation model and moves poses between the two. Initialize loads the bodies, binds them
 * to nodes, adds the optional hit volume and assigns filter words, in that order, because each
 * step reads what the earlier ones left. Keyframed bodies and hit volume elements follow the
 * animation, either at once or placed first and committed later, while dynamic bodies write their
 * transforms back to the nodes in Update. Mode changes mark the placement lists stale and drop a
 * placed pose, which keeps lists, targets and bodies in step.
 */
#include "animation_physics/ragdoll/RagdollController.h"

#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "graphics/model/ModelInstance.h"
#include "platform/os/Prefetch.h"

namespace {

using pal::physics::RigidBody;
using tpk::mt::Matrix;
using tpk::mt::Vector;

std::u16string WideName(const RigidBody& body) { return tpk::ut::ch::ShiftJisToUtf16(body.GetName()); }

// The offset of a binding entry [[a, b], translation, rotation]: the
// quaternion's rotation in rows 0-2 and the translation in row 3; missing
// numbers come from (0, 0, 0, 1).
Matrix EntryOffset(const tpk::TpoValue& entry) {
    const tpk::TpoVector4 t = tpk::ReadTpoVector4(entry.GetElement(1));
    const tpk::TpoVector4 r = tpk::ReadTpoVector4(entry.GetElement(2));
    Matrix m = tpk::mt::kIdentityMatrix;
    Matrix::FromQuaternion(m, tpk::mt::Quaternion{r.v[0], r.v[1], r.v[2], r.v[3]});
    m.SetRow(3, {t.v[0], t.v[1], t.v[2], 1.0f});
    return m;
}

// The two names of an entry's first element, null when it has no such pair.
bool EntryNames(const tpk::TpoValue& entry, const char16_t** first, const char16_t** second) {
    const tpk::TpoValue* pair = entry.GetElement(0);
    const tpk::TpoValue* a = pair ? pair->GetElement(0) : nullptr;
    const tpk::TpoValue* b = pair ? pair->GetElement(1) : nullptr;
    *first = a ? a->GetString() : nullptr;
    *second = b ? b->GetString() : nullptr;
    return *first && *second;
}

}  // namespace

RagdollController::~RagdollController() {
    // Must come before the collectors are cleared, because Release walks them to take them off the
    // rigid bodies.
    Release();
    // An owner may keep its collector beyond the controller.
    for (auto& collector : m_collectors) collector->m_dispatcher = nullptr;
    m_collectors.clear();
}

bool RagdollController::Initialize(AnimationModel* model, const tpk::TpoValue* value, int32_t mode,
                                   int32_t* idCounter, xgs::game::SceneObject* owner) {
    // The value is a pair [file path, binding blob]. A missing path fails here; a missing blob
    // goes on as null, and the ragdoll then loads without bindings.
    const tpk::TpoValue* path = value ? value->GetElement(0) : nullptr;
    const tpk::TpoValue* blob = value ? value->GetElement(1) : nullptr;
    size_t size = 0;
    const uint8_t* bytes = blob ? blob->GetData(&size) : nullptr;
    const char16_t* text = path ? path->GetString() : nullptr;
    if (!text) {
        tpk::DebugPrint("RagdollController::Initialize( no ragdoll file )\n");
        return false;
    }
    // The blob lies in the owner's parameters, which are converted in place.
    return Initialize(model, text, const_cast<uint8_t*>(bytes), size, mode, idCounter, owner);
}

bool RagdollController::Initialize(AnimationModel* model, const char16_t* path, void* binding, size_t bindingSize,
                                   int32_t mode, int32_t* idCounter, xgs::game::SceneObject* owner) {
    // Makes a repeated Initialize start from an empty controller; on a fresh one it finds nothing
    // to undo.
    Release();
    m_model = model;
    m_mode = mode;
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    m_world = holder ? holder->GetWorld() : nullptr;
    dynamicQuality = kDefaultDynamicQuality;
    if (!m_world) {
        tpk::DebugPrint(u"RagdollController::Initialize( no physics world : %ls)\n", path ? path : u"");
        return false;
    }
    if (model) {
        std::vector<tpm::InstanceNode>& nodes = model->Nodes().nodes;
        // Sized once, before any address is taken: the node map, the bodies and their binding
        // entries all keep raw pointers into this vector, so it must not grow afterwards.
        m_nodeBindings.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            m_nodeBindings[i] = {&nodes[i], nullptr, -1};
            if (nodes[i].name) m_nodeMap[nodes[i].name] = &m_nodeBindings[i];
        }
    }
    // Without a caller's counter the part numbers start at 0. The same counter runs on from the
    // bodies into the hit volume.
    int32_t localCounter = 0;
    if (!idCounter) idCounter = &localCounter;
    if (!LoadBodies(path, idCounter, owner)) return false;
    if (!BindDependency(binding, bindingSize)) return false;
    if (mode == kModeHitVolume && !CreateHitVolume(idCounter, owner)) return false;
    // Needs the parents found by BindDependency, since a body's filter word includes its parent's
    // part number.
    AssignFilterWords();
    // In the other modes no SetMode call is made here, and the bodies stay in the mode they were
    // created with.
    if (mode == kModeHitVolume || mode == kModeKeyframed)
        for (auto& body : m_bodies) body->SetMode(mode);
    return true;
}

bool RagdollController::LoadBodies(const char16_t* path, int32_t* idCounter, xgs::game::SceneObject* owner) {
    if (!path || !m_file.Open(tpk::fs::PathKey(path))) {
        tpk::DebugPrint(u"RagdollController::LoadBodies( cannot open : %ls)\n", path ? path : u"");
        return false;
    }
    const pal::physics::PhysicsSystemData* system = m_file.GetFirstPhysicsSystem();
    if (!system) {
        tpk::DebugPrint(u"RagdollController::LoadBodies( no physics system : %ls)\n", path);
        return false;
    }
    // Maps each body of the file to its clone's record, so that the constraints below can be
    // rebuilt between the clones instead of the file's own bodies.
    std::map<const RigidBody*, Body*> byTemplate;
    m_bodies.reserve(system->bodies.size());
    for (size_t i = 0; i < system->bodies.size(); ++i) {
        xgs::havok::PhysicsRef<RigidBody> clone = system->bodies[i]->Clone();
        if (!clone) {
            tpk::DebugPrint(u"RagdollController::LoadBodies( cannot clone body %d : %ls)\n", static_cast<int>(i), path);
            return false;
        }
        // The part number is the index plus one in five bits: body 0 gets 1 and body 30 gets 31.
        // With up to 31 bodies, 0 stays free to mean "no parent" in AssignFilterWords.
        auto body = std::make_unique<Body>(this, clone.Get(), static_cast<uint32_t>(i + 1) & 31u);
        // Motion type and mass are noted while the clone still has the file's values, before a
        // SetMode call.
        body->savedMotionType = static_cast<int32_t>(clone->GetMotionType());
        body->savedMass = clone->GetMass();
        clone->SetRollingFriction(kRollingFriction);
        clone->AddContactListener(body.get());
        clone->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
        // Widened through int64_t first, so a negative counter value is sign-extended and reads
        // back unchanged as a signed 64-bit number.
        clone->SetProperty(xgs::havok::kPropertyPartIndex, static_cast<uint64_t>(static_cast<int64_t>(*idCounter)));
        ++*idCounter;
        byTemplate[system->bodies[i].Get()] = body.get();
        m_bodies.push_back(std::move(body));
    }
    m_constraints.reserve(system->constraints.size());
    for (const auto& source : system->constraints) {
        auto a = byTemplate.find(source->GetBodyA());
        auto b = byTemplate.find(source->GetBodyB());
        Body* bodyA = a != byTemplate.end() ? a->second : nullptr;
        Body* bodyB = b != byTemplate.end() ? b->second : nullptr;
        // A constraint may lack a second body and is then cloned with null in its place. It is
        // skipped only if its first body is unknown, or if it has a second body that is not among
        // the file's bodies. Skipping doesn't fail the load.
        if (!bodyA || (source->GetBodyB() && !bodyB)) {
            tpk::DebugPrint("RagdollController::LoadBodies( constraint %s joins no body of the file )\n",
                            source->GetName().c_str());
            continue;
        }
        Constraint constraint;
        constraint.instance = source->Clone(bodyA->rigidBody.Get(), bodyB ? bodyB->rigidBody.Get() : nullptr);
        if (!constraint.instance) continue;
        constraint.bodyA = bodyA;
        constraint.bodyB = bodyB;
        m_constraints.push_back(std::move(constraint));
    }
    return true;
}

// Reads the two lists of the binding data and then derives the body hierarchy. The parent search
// comes last because it needs every node's body to be known. Absent lists count as empty, and
// unusable entries are skipped, so binding never makes Initialize fail.
bool RagdollController::BindDependency(void* binding, size_t size) {
    if (!binding) {
        tpk::DebugPrint("invalid TPO data : %X\n", 0u);
        return true;
    }
    // Attach traces a blob that is no parameter file; such a ragdoll binds
    // nothing and its bodies stay where the file put them.
    if (!m_binding.Attach(binding, size)) return true;
    const tpk::TpoValue* fromList = m_binding.FindValue(u"ragdoll_from_animation");
    const tpk::TpoValue* toList = m_binding.FindValue(u"animation_from_ragdoll");
    const int32_t fromCount = fromList ? fromList->GetArrayCount() : 0;
    const int32_t toCount = toList ? toList->GetArrayCount() : 0;

    for (auto& body : m_bodies) {
        const std::u16string name = WideName(*body->rigidBody);
        for (int32_t i = 0; i < fromCount; ++i) {
            const tpk::TpoValue* entry = fromList->GetElement(i);
            const char16_t* node = nullptr;
            const char16_t* bodyName = nullptr;
            // The name pair is ordered [node, body] in this list and [body, node] in the one
            // below, hence the swapped arguments of EntryNames there.
            if (!entry || !EntryNames(*entry, &node, &bodyName) || name != bodyName) continue;
            auto found = m_nodeMap.find(node);
            // A body may collect several entries, but posing uses only the first, so the order in
            // the data matters.
            if (found != m_nodeMap.end()) body->fromAnimation.push_back({EntryOffset(*entry), found->second});
        }
    }
    for (size_t b = 0; b < m_bodies.size(); ++b) {
        Body& body = *m_bodies[b];
        const std::u16string name = WideName(*body.rigidBody);
        for (int32_t i = 0; i < toCount; ++i) {
            const tpk::TpoValue* entry = toList->GetElement(i);
            const char16_t* bodyName = nullptr;
            const char16_t* node = nullptr;
            if (!entry || !EntryNames(*entry, &bodyName, &node) || name != bodyName) continue;
            auto found = m_nodeMap.find(node);
            if (found == m_nodeMap.end()) {
                tpk::DebugPrint(u"RagdollController::BindDependency( ragdoll to animation node not fount. : %ls)\n",
                                node);
                continue;
            }
            NodeBinding* binding = found->second;
            // If several bodies name the same node, the last one owns it. Likewise, a body with
            // several entries keeps the last node as its nodeBinding, while Update still writes
            // all of its toAnimation nodes.
            binding->body = &body;
            binding->bodyIndex = static_cast<int32_t>(b);
            body.nodeBinding = binding;
            body.toAnimation.push_back({EntryOffset(*entry), binding});
        }
    }
    // The parent body is the nearest other body bound at or above the node.
    for (auto& body : m_bodies) {
        NodeBinding* binding = body->nodeBinding;
        // The walk starts at the body's own node, which normally holds the body itself and is
        // passed over. If a forearm node hangs from an unbound twist node below a bound upper arm,
        // the forearm's parent is the upper arm's body. The step limit ends the walk if the parent
        // indices form a loop.
        for (size_t steps = 0; binding && steps <= m_nodeBindings.size(); ++steps) {
            if (binding->body && binding->body->rigidBody.Get() != body->rigidBody.Get()) {
                body->parent = binding->body;
                binding->body->children.push_back(body.get());
                break;
            }
            const int32_t up = binding->node ? binding->node->parent : -1;
            binding = up >= 0 && static_cast<size_t>(up) < m_nodeBindings.size() ? &m_nodeBindings[up] : nullptr;
        }
    }
    return true;
}

// Gives each body that has an animation target an element with the body's own shape at that
// target. Bodies without a target get no element, and the code that uses elements checks for a
// negative index.
bool RagdollController::CreateHitVolume(int32_t* idCounter, xgs::game::SceneObject* owner) {
    m_hitVolume.Initialize(m_world, kHitVolumeFilterWord, idCounter, owner);
    for (auto& body : m_bodies) {
        Matrix placement;
        if (!body->AnimationTarget(placement)) continue;
        const int32_t element = m_hitVolume.AddShape(body->rigidBody->GetShape(), placement, idCounter, owner);
        // One shape that can't be added fails the whole Initialize, unlike an unusable constraint
        // or binding entry.
        if (element < 0) return false;
        body->element = element;
        body->hitVolume = &m_hitVolume;
        m_hitVolume.GetElement(static_cast<size_t>(element)).matrix = placement;
    }
    return true;
}

void RagdollController::AssignFilterWords() {
    CollisionFilter* filter = CollisionFilter::GetInstance();
    if (!filter) tpk::DebugPrint("RagdollController::Initialize( no collision filter: system group 0 )\n");
    // One group is shared by all bodies of this ragdoll. The contact collector compares it, from
    // the upper 16 bits of the filter word, to ignore limbs of one ragdoll touching and to tell
    // which side is the ragdoll.
    m_systemGroup = filter ? filter->GetNewSystemGroup() : 0;
    for (auto& body : m_bodies) {
        const uint32_t parentPart = body->parent ? body->parent->subPart : 0;
        body->ownFilterInfo =
            pal::physics::GroupFilter::CalcFilterInfo(kRagdollLayer, m_systemGroup, body->subPart, parentPart);
        body->rigidBody->SetCollisionFilterInfo(body->ownFilterInfo);
    }
}

// Keeps the count that lets Update skip ragdolls without dynamic bodies. Going from dynamic to
// keyframed gives 0 - 1 = -1, the way back gives +1, and dynamic to dynamic gives 0, so a repeated
// mode doesn't disturb it.
void RagdollController::NoteModeChange(int32_t from, int32_t to) {
    m_dynamicBodies += (to == kModeDynamic ? 1 : 0) - (from == kModeDynamic ? 1 : 0);
    m_placementsStale = true;
    // A staged target belongs to a position in the old placement list, so it can't be used once
    // that list is to be rebuilt.
    DropPlacedPose();
}

// Flattens the bodies that follow the animation into two lists, so that posing needn't visit the
// others. The entries hold raw pointers to node matrices and bodies and are valid only until
// Release or the next mode change.
void RagdollController::RebuildPosePlacements() {
    m_keyframedPlacements.clear();
    m_volumePlacements.clear();
    for (auto& body : m_bodies) {
        const bool keyframed = body->mode == kModeKeyframed;
        // Keyframed bodies pass with or without an element; hit volume bodies pass only with one.
        // Every other mode is left out.
        if (!keyframed && (body->mode != kModeHitVolume || body->element < 0)) continue;
        if (body->fromAnimation.empty()) continue;
        const BindingEntry& entry = body->fromAnimation[0];
        if (!entry.binding || !entry.binding->node) continue;
        (keyframed ? m_keyframedPlacements : m_volumePlacements)
            .push_back({entry.offset, &entry.binding->node->world, body.get(), body->element});
    }
    m_placementsStale = false;
}

// Runs the waiting contact handlers first, then copies the dynamic bodies to the animation. The
// flag is cleared before the collectors are dispatched, so a contact that arrives meanwhile raises
// it again and is not forgotten until the next contact.
void RagdollController::Update() {
    // A crowd's ragdolls meet nothing and lie still in their animation
    // nearly always: neither their collectors nor their bodies need a visit.
    if (m_contactsWaiting.exchange(false, std::memory_order_acquire))
        for (auto& collector : m_collectors) collector->Dispatch();
    if (m_dynamicBodies == 0) return;
    for (auto& body : m_bodies) {
        if (body->mode != kModeDynamic) continue;
        Matrix placement;
        // The body's transform drives the nodes here, the reverse of PlacePose: each bound node's
        // world matrix becomes the entry's offset times the body's placement.
        xgs::havok::TransformToMatrix(placement, body->rigidBody->GetTransform());
        for (BindingEntry& entry : body->toAnimation)
            if (entry.binding->node) Matrix::Multiply(entry.binding->node->world, entry.offset, placement);
        // Posing covers only elements whose body is in hit volume mode, so the element of a body
        // that went dynamic has to follow it from here.
        if (m_mode == kModeHitVolume && body->element >= 0)
            m_hitVolume.GetElement(static_cast<size_t>(body->element)).matrix = placement;
    }
}

// Computes the targets of both lists once for the direct and the staged path. keyTo receives the
// index in the keyframed list and the target transform; elementMatrix returns the matrix to write
// for an element. The callers differ only in where these two put the result.
template <class KeyTo, class ElementMatrix>
void RagdollController::PlacePose(KeyTo&& keyTo, ElementMatrix&& elementMatrix) {
    if (m_placementsStale) RebuildPosePlacements();
    for (size_t i = 0; i < m_keyframedPlacements.size(); ++i) {
        const PosePlacement& placement = m_keyframedPlacements[i];
        Matrix target;
        NormalisedProduct(target, placement.offset, *placement.nodeWorld);
        keyTo(i, xgs::havok::MatrixToTransform(target));
    }
    for (const PosePlacement& placement : m_volumePlacements)
        NormalisedProduct(elementMatrix(static_cast<size_t>(placement.element)), placement.offset,
                          *placement.nodeWorld);
}

void RagdollController::ApplyAnimationPose() {
    // Straight into the bodies and the elements: the owners that pose on the
    // main thread pay for no staging.
    DropPlacedPose();
    PlacePose(
        [this](size_t i, const pal::physics::Transform& t) {
            m_keyframedPlacements[i].body->rigidBody->ApplyHardKeyFrame(t.translation, t.rotation, kInverseStep);
        },
        [this](size_t element) -> Matrix& { return m_hitVolume.GetElement(element).matrix; });
    // Called after all element matrices are written, so that it works on the whole new pose.
    m_hitVolume.Update();
}

// Computes the pose into staging only: rigid bodies and live element matrices stay untouched until
// CommitAnimationPose.
void RagdollController::PlaceAnimationPose() {
    // PlacePose would rebuild the lists too, but the target array must be sized from the rebuilt
    // list before PlacePose writes into it by index.
    if (m_placementsStale) RebuildPosePlacements();
    m_keyframedTargets.resize(m_keyframedPlacements.size());
    PlacePose([this](size_t i, const pal::physics::Transform& t) { m_keyframedTargets[i] = t; },
              [this](size_t element) -> Matrix& { return m_hitVolume.StagedMatrix(element); });
    m_hitVolume.StageBoxes();
    m_posePlaced = true;
}

void RagdollController::CommitAnimationPose() {
    // Covers a caller that never placed a pose and one whose pose was dropped by a mode change in
    // between. Either way, lists and targets match in length and order below.
    if (!m_posePlaced) PlaceAnimationPose();
    m_posePlaced = false;
    // Target i belongs to placement i; this holds because a mode change and Release both drop the
    // placed pose along with the lists.
    for (size_t i = 0; i < m_keyframedPlacements.size(); ++i) {
        const pal::physics::Transform& t = m_keyframedTargets[i];
        m_keyframedPlacements[i].body->rigidBody->ApplyHardKeyFrame(t.translation, t.rotation, kInverseStep);
    }
    m_hitVolume.CommitStaged();
}

void RagdollController::DropPlacedPose() {
    // Without a placed pose there is nothing staged, so callers may drop freely.
    if (!m_posePlaced) return;
    m_posePlaced = false;
    m_hitVolume.DropStaged();
}

void RagdollController::PrefetchPose() const {
    // A placed pose leaves the main thread the staged placement to copy in
    // instead of the lists to walk.
    if (m_posePlaced) {
        m_hitVolume.PrefetchStaged();
    } else {
        for (const std::vector<PosePlacement>* list : {&m_keyframedPlacements, &m_volumePlacements})
            pal::os::FetchLines(list->data(), list->size() * sizeof(PosePlacement));
    }
    // The hit volume's own data is fetched on both paths, because a commit and a direct pose both
    // write to it.
    m_hitVolume.Prefetch();
}

// Puts every body back in the controller's own mode and takes all joints out of the world. If that
// mode lies outside the range from none to keyframed, the bodies keep their modes and only the
// joints go.
void RagdollController::ResetBodyModes() {
    for (auto& body : m_bodies)
        if (m_mode >= kModeNone && m_mode <= kModeKeyframed) body->SetMode(m_mode);
    for (Constraint& constraint : m_constraints) constraint.RemoveFromWorld(m_world);
}

void RagdollController::ActivateAllBodies() {
    // SetMode runs on all bodies before the first joint is added, so no joint is added while one
    // of its bodies still waits for its change.
    for (auto& body : m_bodies) body->SetMode(kModeDynamic);
    for (Constraint& constraint : m_constraints) constraint.AddToWorld(m_world);
}

void RagdollController::SetCollisionFilterInfo(uint32_t layer) {
    for (auto& body : m_bodies) {
        RigidBody& rigid = *body->rigidBody;
        // The new word is made from the body's current one. ownFilterInfo is not changed and keeps
        // the word that AssignFilterWords computed.
        rigid.SetCollisionFilterInfo(SetCollisionLayer(rigid.GetCollisionFilterInfo(), layer));
        // The world has to be told, because it doesn't re-filter a body by itself when the word
        // changes. A body outside any world has nobody to tell.
        if (pal::physics::World* world = rigid.GetWorld()) world->UpdateCollisionFilterOnObject(&rigid);
    }
}

void RagdollController::SetProperty(uint32_t key, uint64_t value) {
    for (auto& body : m_bodies) body->rigidBody->SetProperty(key, value);
    m_hitVolume.SetPropertyAll(key, value);
}

void RagdollController::RemoveProperty(uint32_t key) {
    for (auto& body : m_bodies) body->rigidBody->RemoveProperty(key);
    m_hitVolume.RemovePropertyAll(key);
}

void RagdollController::KeepApartFrom(pal::physics::RigidBody* body) {
    if (!body) return;
    // The exclusion is set pair by pair, and only for the bodies loaded at the time of the call.
    for (auto& own : m_bodies) body->DisableCollisionsWith(own->rigidBody.Get());
}

// Reaches only the bodies that exist now, so it belongs after Initialize. Release takes off the
// bodies' own listeners and the collectors; a listener added here directly stays the caller's to
// remove.
void RagdollController::AddContactListener(pal::physics::ContactListener* listener) {
    for (auto& body : m_bodies) body->rigidBody->AddContactListener(listener);
}

void RagdollController::AddCollector(const tpk::ut::SmartPtr<ContactCollectorBase>& collector) {
    if (!collector) return;
    // Set before the collector is registered with the bodies, so that its first contact can
    // already raise the waiting flag.
    collector->m_dispatcher = this;
    m_collectors.push_back(collector);
    AddContactListener(collector.Get());
}

// Takes the ragdoll out of the world and empties the controller. Constraints leave first, while
// the world and both bodies are still there, then listeners and bodies. It may run repeatedly: a
// second call meets empty lists and a null world.
void RagdollController::Release() {
    if (m_world)
        for (Constraint& constraint : m_constraints) constraint.RemoveFromWorld(m_world);
    for (auto& body : m_bodies) {
        RigidBody& rigid = *body->rigidBody;
        // The clone may outlive the controller (a query may hold it): it must
        // not call back into freed listeners.
        rigid.RemoveContactListener(body.get());
        for (auto& collector : m_collectors) rigid.RemoveContactListener(collector.Get());
        if (pal::physics::World* world = rigid.GetWorld()) world->RemoveEntity(&rigid);
        // Switches off the body's element before the records are destroyed; Clear below then
        // empties the whole volume.
        if (body->element >= 0) m_hitVolume.GetElement(static_cast<size_t>(body->element)).enabled = false;
    }
    // Constraints hold raw pointers to the body records, so they go first.
    m_constraints.clear();
    m_bodies.clear();
    m_dynamicBodies = 0;
    // These entries point to the bodies just destroyed and to node matrices of the model, so they
    // must not survive into the next Initialize.
    m_keyframedPlacements.clear();
    m_volumePlacements.clear();
    m_placementsStale = true;
    DropPlacedPose();
    m_hitVolume.Clear();
    m_file.Release();
    m_binding.Detach();
    m_model = nullptr;
    m_nodeBindings.clear();
    m_nodeMap.clear();
    m_world = nullptr;
}

const RagdollController::NodeBinding* RagdollController::FindNodeBinding(const char16_t* nodeName) const {
    if (!nodeName) return nullptr;
    auto found = m_nodeMap.find(nodeName);
    return found != m_nodeMap.end() ? found->second : nullptr;
}

// Takes a node name and matches that node only. It doesn't climb to a parent as BodyAtOrAbove
// does, so a node without a body of its own gives -1.
int32_t RagdollController::FindBodyByName(const char16_t* nodeName) const {
    const NodeBinding* binding = FindNodeBinding(nodeName);
    return binding && binding->body ? binding->bodyIndex : -1;
}

int32_t RagdollController::FindBodyIndexByRigidBodyName(const char16_t* name) const {
    if (!name) return -1;
    // Rigid body names are Shift-JIS, so the argument is converted once instead of widening each
    // body's name. The first match wins if names repeat.
    const std::string narrow = tpk::ut::ch::Utf16ToShiftJis(name);
    for (size_t i = 0; i < m_bodies.size(); ++i)
        if (m_bodies[i]->rigidBody->GetName() == narrow) return static_cast<int32_t>(i);
    return -1;
}

// Accepts either the rigid body or the phantom of its hit volume element; both give the same
// index, so a hit on either leads to the same limb. Anything else, including null, gives -1.
int32_t RagdollController::FindBodyIndex(const pal::physics::WorldObject* object) const {
    if (!object) return -1;
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const Body& body = *m_bodies[i];
        if (body.rigidBody.Get() == object) return static_cast<int32_t>(i);
        if (body.element >= 0 && static_cast<size_t>(body.element) < m_hitVolume.GetElementCount() &&
            m_hitVolume.GetElement(static_cast<size_t>(body.element)).phantom.Get() == object)
            return static_cast<int32_t>(i);
    }
    return -1;
}

RagdollController::Body* RagdollController::FindBody(const pal::physics::WorldObject* object) const {
    const int32_t index = FindBodyIndex(object);
    return index >= 0 ? m_bodies[static_cast<size_t>(index)].get() : nullptr;
}

xgs::havok::PhysicsRef<RigidBody> RagdollController::GetRigidBodyOfNode(const char16_t* nodeName) const {
    const NodeBinding* binding = FindNodeBinding(nodeName);
    if (!binding || !binding->body) return {};
    // The caller receives a reference of its own, which may keep the rigid body alive after
    // Release.
    return binding->body->rigidBody;
}

// The order of the two bodies doesn't matter. The result points into m_constraints and is valid
// only as long as that vector is unchanged.
RagdollController::Constraint* RagdollController::FindConstraint(const Body* a, const Body* b) {
    for (Constraint& c : m_constraints)
        if ((c.bodyA == a && c.bodyB == b) || (c.bodyA == b && c.bodyB == a)) return &c;
    return nullptr;
}

// Finds the body that carries a node by climbing to the nearest ancestor with one: a finger
// without a body yields the hand's body, if the hand has one. Gives null for an unknown name or if
// no ancestor is bound. The step limit guards against looping parent indices, as in
// BindDependency.
RagdollController::Body* RagdollController::BodyAtOrAbove(const char16_t* nodeName) const {
    const NodeBinding* binding = FindNodeBinding(nodeName);
    for (size_t steps = 0; binding && steps <= m_nodeBindings.size(); ++steps) {
        if (binding->body) return binding->body;
        const int32_t up = binding->node ? binding->node->parent : -1;
        binding = up >= 0 && static_cast<size_t>(up) < m_nodeBindings.size() ? &m_nodeBindings[up] : nullptr;
    }
    return nullptr;
}

// Makes a body limp and, unless kNoPropagate is set, everything below it. Without a cut flag, the
// joint to the parent is added so that the limb hangs from it; with one, that joint is removed and
// the limb comes loose.
void RagdollController::ActivateRigidBody(pal::physics::World* world, Body* body, uint8_t flags) {
    if (!body) return;
    const bool cut = (flags & (kCut | kCutAll)) != 0;
    Body* parent = body->parent;
    // A limp body hangs from a parent that follows the animation.
    if (parent && !cut && parent->mode == kModeNone) parent->SetMode(kModeKeyframed);
    // Also ends the descent: children of a body that is already dynamic are not visited unless
    // kEvenIfDynamic or a cut flag is given.
    if (!(flags & kEvenIfDynamic) && body->mode == kModeDynamic && !cut) return;
    // A held body keeps its mode, yet its joint and its children are still handled below.
    if (body->mode != kModeHold) body->SetMode(kModeDynamic);
    if (parent) {
        Constraint* joint = FindConstraint(body, parent);
        // A missing joint is reported only if it was needed, that is for a cut or when the parent
        // is in the world to hang from.
        if (!joint && (cut || parent->IsInWorld())) {
            const std::u16string a = WideName(*body->rigidBody);
            const std::u16string b = WideName(*parent->rigidBody);
            tpk::DebugPrint(u"RagdollController::ActivateRigidBody( error constraint setting. %ls <-> %ls)\n",
                            a.c_str(), b.c_str());
        } else if (joint && cut) {
            joint->RemoveFromWorld(world);
        } else if (joint && parent->IsInWorld()) {
            joint->AddToWorld(world);
        }
    }
    // kCut applies to the first body alone and is removed for the children: cutting an upper arm
    // frees it from the chest but leaves the forearm jointed to it. kCutAll is passed on, so every
    // joint below is cut as well.
    if (!(flags & kNoPropagate))
        for (Body* child : body->children) ActivateRigidBody(world, child, static_cast<uint8_t>(flags & ~kCut));
}

// Returns false only if neither the node nor any of its ancestors has a body. True means that a
// body was found, even if it was already dynamic and nothing changed.
bool RagdollController::ActivateNode(const char16_t* nodeName, uint8_t flags) {
    Body* body = BodyAtOrAbove(nodeName);
    if (!body) return false;
    ActivateRigidBody(m_world, body, flags);
    return true;
}

void RagdollController::ResetNode(const char16_t* nodeName, bool recursive) {
    if (Body* body = BodyAtOrAbove(nodeName)) ResetBody(m_world, body, recursive);
}

// Undoes an activation: removes the joint to the parent, then returns the body to the controller's
// mode. Joints to the children stay in the world unless recursive is set, since each joint is
// removed by its child's own reset.
void RagdollController::ResetBody(pal::physics::World* world, Body* body, bool recursive) {
    if (!body) return;
    if (body->parent)
        if (Constraint* joint = FindConstraint(body, body->parent)) joint->RemoveFromWorld(world);
    // The same range check as in ResetBodyModes: a controller mode outside it leaves the body's
    // mode as it is.
    if (m_mode >= kModeNone && m_mode <= kModeKeyframed) body->SetMode(m_mode);
    if (recursive)
        for (Body* child : body->children) ResetBody(world, child, true);
}
