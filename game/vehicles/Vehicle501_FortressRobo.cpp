/*
 * Runs a walking robot vehicle on four state machines: movement, upper-body attacks, damage
 * reaction and AI. PreUpdate turns rider or AI input into a heading, poses the model and delivers
 * its animation events, which open the cancel windows and arm the hit volumes. Update then moves
 * the walking body by the clip's root motion, matches fresh button presses against the attack list
 * and steps the machines, movement first because a body attack waits on it. Online, the side that
 * holds the seat writes state in Serialize and the others check a whole record in Deserialize
 * before taking it, while single events carry reactions, sparks and the random state. The action
 * numbers, clip tables and record layouts are order-bound: a change on one side needs the same
 * change on the other.
 */
#include "game/objects/GameObjectMessage.h"
#include "game/vehicles/Vehicle501_FortressRobo.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/Booster.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/nests/NestEffects.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleParameterValues.h"

namespace {

namespace mt = tpk::mt;
using mt::Vector;
using vehicle_params::Integer;
using vehicle_params::Number;
using Robo = Vehicle501_FortressRobo;

constexpr float kFrPi = 3.1415927f;
constexpr float kFrTwoPi = 6.2831855f;

// Null passes through, so a chain of lookups in a parameter file needs one test at its end instead
// of one at each link.
const char16_t* FrString(const tpk::TpoValue* value) { return value ? value->GetString() : nullptr; }

// The w component is left out: the movement input is kept with w = 1, and an idle stick still has
// to measure 0.
float FrLength(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The gate for vectors that come in from messages, peers and damage records; w is not looked at.
bool FrFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The robot's world vector of a robot-frame one (x side, z forward).
Vector FrToWorld(const mt::Matrix& w, const Vector& local) {
    // Only the three axis rows are used, never the translation row. A direction comes out ready
    // for use, while a point still needs the robot's position added, as the spark event does.
    Vector out{0.0f, 0.0f, 0.0f, 0.0f};
    for (int r = 0; r < 3; ++r) {
        const Vector row = w.GetRow(r);
        const float k = r == 0 ? local.x : (r == 1 ? local.y : local.z);
        out = {out.x + row.x * k, out.y + row.y * k, out.z + row.z * k, 0.0f};
    }
    return out;
}

// The dot products undo FrToWorld only while the axis rows are perpendicular and of length 1,
// which the rows written by StepHeading are.
Vector FrToLocal(const mt::Matrix& w, const Vector& v) {
    return {mt::Vec3Dot(v, w.GetRow(0)), mt::Vec3Dot(v, w.GetRow(1)), mt::Vec3Dot(v, w.GetRow(2)), 0.0f};
}

// Indexed by the result of Quarter, so entry 1 belongs to the robot's +x side and entry 3 to its
// -x side. The foot suffixes below are indexed like m_feet.
const char16_t* const kFrDirections[4] = {u"_f", u"_l", u"_b", u"_r"};
const char16_t* const kFrFeet[2] = {u"l", u"r"};
const char16_t* const kFrDownSuffix[4] = {u"_f", u"_b", u"_l", u"_r"};
const char16_t* const kFrDamageSuffix[4] = {u"_t", u"_b", u"_l", u"_r"};
// The place in this list is the index into m_vars, so the order has to agree with the kVar
// constants that the actions use.
const char16_t* const kFrVariables[] = {u"v_turn_speed", u"v_stand_turn", u"v_stand_turn_reset_l",
                                        u"v_stand_turn_reset_r", u"v_aim_angle"};

}  // namespace

// The place in the list is the sound number that PlaySound takes and that reaction events carry. A
// peer's event may name only the first three entries, so the hit sounds have to stay in front.
const char16_t* const Vehicle501_FortressRobo::kSoundNames[kSeCount] = {
    u"vod被ダメ小", u"vod被ダメ中", u"vod被ダメ大", u"vod爆発小", u"vod爆発極小", u"vod爆発大", u"vod搭乗", u"vod降車"};
const char16_t* const Vehicle501_FortressRobo::kAnchorNames[4] = {u"アンカー１", u"アンカー２", u"アンカー３",
                                                                  u"アンカー４"};

// ---- Keyframe collision ----

Vehicle501_FortressRobo::KeyframeCollisionControl::~KeyframeCollisionControl() { Detach(); }

// The body is given this object's plain address as its listener, so the two have to be parted
// before the control goes away. A second Attach first leaves the former body, and a null body just
// leaves the control detached.
void Vehicle501_FortressRobo::KeyframeCollisionControl::Attach(pal::physics::RigidBody* rigid) {
    Detach();
    if (!rigid) return;
    body = xgs::havok::PhysicsRef<pal::physics::RigidBody>(rigid);
    rigid->AddContactListener(this);
}

// May be called any number of times. The listener is removed while the reference is still held,
// since that reference may be the last thing that keeps the body alive.
void Vehicle501_FortressRobo::KeyframeCollisionControl::Detach() {
    if (body) body->RemoveContactListener(this);
    body = xgs::havok::PhysicsRef<pal::physics::RigidBody>();
}

// The two bodies of an event come in either order, so the one that is not the robot's own is
// picked first. A body without the pass-through property, a null one or the own body on both sides
// keeps its contact.
bool Vehicle501_FortressRobo::KeyframeCollisionControl::Rejects(const pal::physics::RigidBody* own,
                                                                const pal::physics::RigidBody* a,
                                                                const pal::physics::RigidBody* b) {
    const pal::physics::RigidBody* other = a == own ? b : a;
    return other && other != own && other->HasProperty(kPassThroughProperty);
}

void Vehicle501_FortressRobo::KeyframeCollisionControl::ContactPointAddedCallback(
    pal::physics::ContactPointAddedEvent& event) {
    // The mark is only ever set, never cleared, so a rejection made by another listener stands.
    if (Rejects(body.Get(), event.bodies[0], event.bodies[1])) event.reject = true;
}

// ---- Pure rules ----

std::vector<Robo::Attack> Vehicle501_FortressRobo::ReadAttackList(const tpk::TpoValue* list) {
    // An entry is read by position: 0 the name, 1 the button masks and the frame limit, 2 the
    // names of the predecessors, 3 the condition, 4 the body flag, clip and speed, 5 the damage,
    // hit value and hit class. Every absent part falls back to a default, and each entry makes
    // exactly one attack even when it is broken, so an index into the result is also an index into
    // the file's list.
    std::vector<Attack> attacks;
    const int32_t count = list && list->Is(tpk::TpoValueType::Array) ? list->GetArrayCount() : 0;
    // The list is a file's: a bound on its length keeps a broken one from
    // reserving without end.
    constexpr int32_t kMostAttacks = 256, kMostSteps = 32;
    std::map<std::u16string, int32_t> byName;
    for (int32_t i = 0; i < count && i < kMostAttacks; ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        Attack a;
        const char16_t* name = FrString(entry ? entry->GetElement(0) : nullptr);
        a.name = name ? name : u"";
        const tpk::TpoValue* input = entry ? entry->GetElement(1) : nullptr;
        const tpk::TpoValue* masks = input ? input->GetElement(0) : nullptr;
        for (int32_t k = 0; masks && k < masks->GetArrayCount() && k < kMostSteps; ++k)
            a.masks.push_back(static_cast<uint32_t>(Integer(masks->GetElement(k), 0)));
        // The limit is the number of steps the player has for the next mask after a mask has been
        // met. With 0 a sequence of more than one mask cannot be completed.
        a.frameLimit = Integer(input ? input->GetElement(1) : nullptr, 0);
        a.condition = static_cast<uint32_t>(Integer(entry ? entry->GetElement(3) : nullptr, 0));
        const tpk::TpoValue* animation = entry ? entry->GetElement(4) : nullptr;
        a.body = Integer(animation ? animation->GetElement(0) : nullptr, 0);
        const char16_t* clip = FrString(animation ? animation->GetElement(1) : nullptr);
        a.animation = clip ? clip : u"";
        a.speed = Number(animation ? animation->GetElement(2) : nullptr, 1.0f);
        const tpk::TpoValue* hit = entry ? entry->GetElement(5) : nullptr;
        a.damage = Number(hit ? hit->GetElement(0) : nullptr, 0.0f);
        a.hitValue = Number(hit ? hit->GetElement(1) : nullptr, 0.0f);
        a.hitClass = Integer(hit ? hit->GetElement(2) : nullptr, 0);
        // The first of two attacks with the same name keeps the name, which agrees with
        // FindAttack's search from the front.
        if (byName.find(a.name) == byName.end()) byName[a.name] = i;
        attacks.push_back(std::move(a));
    }
    // Predecessors need a pass of their own because an attack may name one that stands further
    // down the list, and byName is complete only now.
    for (int32_t i = 0; i < static_cast<int32_t>(attacks.size()); ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        const tpk::TpoValue* names = entry ? entry->GetElement(2) : nullptr;
        for (int32_t k = 0; names && k < names->GetArrayCount() && k < kMostAttacks; ++k) {
            const char16_t* name = FrString(names->GetElement(k));
            const auto found = name ? byName.find(name) : byName.end();
            // A name that is no attack of the list would otherwise stand for
            // the first attack, and a combo would follow the wrong one.
            if (found == byName.end()) {
                tpk::DebugPrint(u"Vehicle501_FortressRobo( attack %ls : no predecessor %ls, dropped )\n",
                                attacks[static_cast<size_t>(i)].name.c_str(), name ? name : u"");
                continue;
            }
            attacks[static_cast<size_t>(i)].predecessors.push_back(found->second);
        }
    }
    return attacks;
}

// Advances one attack's button sequence by one step and returns true in the step that meets its
// last mask. With two masks and a limit of 10, a first press at step 0 sets progress to 1; the
// second mask then counts at steps 1 to 10, and step 11 finds frames at 10 and starts the sequence
// over.
bool Vehicle501_FortressRobo::MatchSequence(Attack& a, uint32_t stateFlags, uint32_t pressed, int32_t current) {
    const uint32_t mask = a.condition;
    // Only the attack bit of the state takes part. A condition of 0 holds in every state, and a
    // condition with any other bit set never holds.
    if (((stateFlags & kFlagAttack) & mask) != mask) {
        a.progress = 0;
        a.frames = 0;
        return false;
    }
    // An attack with predecessors can follow only one of them, so current has to be in its list.
    // One without predecessors can start only from rest, where current is -1; while another attack
    // runs its progress is left as it stands instead of being cleared.
    if (!a.predecessors.empty()) {
        if (std::find(a.predecessors.begin(), a.predecessors.end(), current) == a.predecessors.end()) {
            a.progress = 0;
            a.frames = 0;
            return false;
        }
    } else if (current != -1) {
        return false;
    }
    if (a.progress > 0) {
        const int32_t before = a.frames++;
        if (before >= a.frameLimit) {
            a.progress = 0;
            a.frames = 0;
            return false;
        }
    }
    // An attack without masks is never chosen by buttons and can be started only by name or
    // number. The upper bound matters as well: Deserialize holds a peer's progress to 0 or more
    // but not to the length of masks, and the next statement indexes with it.
    if (a.masks.empty() || a.progress < 0 || a.progress >= static_cast<int32_t>(a.masks.size())) {
        a.progress = 0;
        a.frames = 0;
        return false;
    }
    const uint32_t step = a.masks[static_cast<size_t>(a.progress)];
    // All bits of the mask have to be newly pressed in the same step. A wrong or absent press does
    // not break the sequence; it only lets the frame count run on.
    if ((pressed & step) != step) return false;
    // The counter counts the steps of this sequence only: it starts again
    // with the sequence's first step and when it completes.
    if (a.progress == 0) a.frames = 0;
    ++a.progress;
    if (a.progress == static_cast<int32_t>(a.masks.size())) {
        a.progress = 0;
        a.frames = 0;
        return true;
    }
    return false;
}

// The order of the list is the priority: the first attack that completes wins, and those after it
// are not advanced in that step. The match is evaluated before ready, so sequences keep advancing
// while the robot cannot attack, but one that completes then is used up without effect.
int32_t Vehicle501_FortressRobo::SelectAttack(std::vector<Attack>& attacks, uint32_t stateFlags, uint32_t pressed,
                                              int32_t current, bool ready) {
    for (size_t i = 0; i < attacks.size(); ++i)
        if (MatchSequence(attacks[i], stateFlags, pressed, current) && ready) return static_cast<int32_t>(i);
    return -1;
}

// Packs the rider's buttons into the bits that the attack masks are written in. The analogue
// triggers count as pressed only above 0.5, and the four lowest buttons are left out because
// ReadInputs uses them for firing.
uint32_t Vehicle501_FortressRobo::AttackButtons(const VehicleRiderInput& in) {
    uint32_t word = 0;
    if (in.buttons & 0x10) word |= kButton4;
    if (in.buttons & 0x20) word |= kButton5;
    if (in.triggers[0] > 0.5f) word |= kTrigger1;
    if (in.triggers[1] > 0.5f) word |= kTrigger2;
    if (in.buttons & 0x40) word |= kButton6;
    if (in.buttons & 0x80) word |= kButton7;
    return word;
}

// The first match wins, and -1 stands for an unknown name; StartAttack ignores -1, so callers may
// hand the result on unchecked.
int32_t Vehicle501_FortressRobo::FindAttack(const std::vector<Attack>& attacks, const std::u16string& name) {
    for (size_t i = 0; i < attacks.size(); ++i)
        if (attacks[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// Sorts a direction into one of four quarters centred on the axes: 0 for +z, 1 for +x, 2 for -z, 3
// for -x. For (1, 0) the angle is a quarter turn plus the eighth added here, three eighths of a
// turn, which gives 1.5 and so quarter 1. A zero vector, like one that is not finite, gives 0.
int32_t Vehicle501_FortressRobo::Quarter(float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return 0;
    float a = std::atan2(x, z) + kFrPi * 0.25f;
    a = std::fmod(a, kFrTwoPi);
    if (a < 0.0f) a += kFrTwoPi;
    // A tiny negative angle can round up to a whole turn when the turn is added, which would give
    // 4; the mask brings that back to 0 and keeps the result a valid table index.
    return static_cast<int32_t>(std::floor(a * 4.0f / kFrTwoPi)) & 3;
}

// Gives 1 when the first foot is ahead, 2 when the second is, 3 when they are abreast but spread
// sideways and 0 when they stand together. Being ahead is tested first, so feet that are both
// staggered and spread count as staggered.
int32_t Vehicle501_FortressRobo::FeetRelation(float forward1, float forward2, float side1, float side2) {
    if (forward1 - forward2 > kFeetAhead) return 1;
    if (forward2 - forward1 > kFeetAhead) return 2;
    if (std::fabs(side1 - side2) > kFeetApart) return 3;
    return 0;
}

// Chooses the clip family and the foot for a step towards quarter q. Going forward, the foot that
// is behind is taken: relation 1 (foot 0 ahead) gives foot 1. Going back the choice is turned
// over, so the same stance gives foot 0. Sideways steps always use the walk clips, while forward
// and back fall to the walk-begin clips when no foot is clearly ahead.
void Vehicle501_FortressRobo::WalkStepChoice(int32_t q, int32_t r, bool foot1AtLeastAsFar, bool& walk, int32_t& foot) {
    if (q == 1 || q == 3) {
        walk = true;
        foot = r == 3 ? 1 : 0;
        if (q == 3) foot = 1 - foot;
        return;
    }
    if (r == 1 || r == 2) {
        walk = true;
        foot = r == 1 ? 1 : 0;
    } else {
        walk = false;
        foot = foot1AtLeastAsFar ? 1 : 0;
    }
    if (q == 2) foot = 1 - foot;
}

// The multiples are counted from step 0 of the action and not from kBurstFirst, so the first burst
// comes at the first multiple of kBurstEvery inside the range.
bool Vehicle501_FortressRobo::IsBurstStep(int32_t step) {
    return step >= kBurstFirst && step <= kBurstLast && step % kBurstEvery == 0;
}

// Spreads the parts of a record over the steps. A manned robot sends input, actions and sequences
// every time, an AI one only what is due: with still at 0, n = 3 gives no flag at all and nothing
// is sent, while n = 80 gives position, heading and AI state.
uint8_t Vehicle501_FortressRobo::SendFlags(bool aiDriven, int32_t n, uint8_t still) {
    uint8_t flags = 0;
    if (!aiDriven) {
        flags = kSendInput | kSendActions | kSendSequences;
        if (n % 2 == 0) flags |= kSendPosition;
        if (n % 5 == 0) flags |= kSendHeading;
        if (n % 5 == 1) flags |= kSendKnockBack;
        return flags;
    }
    if (n % 2 == 0) flags |= kSendPosition;
    if (n % 5 == 0) flags |= kSendHeading;
    // The longer the knock-back has stayed near zero, the more rarely it is sent: still = 0 gives
    // every 5th step, 3 every 20th, and from 7 on the period stays at 40.
    const int32_t p = std::min(5 * (static_cast<int32_t>(still) + 1), 40);
    if (n % p == 1) flags |= kSendKnockBack;
    if (n % 80 == 0) flags |= kSendAi;
    return flags;
}

// The state moves on once per call even when n leaves nothing to choose from. Peers that share the
// state have to make the same number of draws, so this must not be skipped for an empty range.
int32_t Vehicle501_FortressRobo::DrawRandom(uint64_t& state, int32_t n) {
    tpk::mt::RandomStep(state);
    return n > 0 ? tpk::mt::RandomIntOf(state, 0, n) : 0;
}

// ---- Construction ----

Vehicle501_FortressRobo::Vehicle501_FortressRobo(InitParam& param) : VehicleBase(param, 2) {
    // -1 means no clip. The entries stay so when the controller is not initialised, and PlayMain
    // then leaves the running clip alone.
    for (auto* table : {&m_walkBegin, &m_walkClip, &m_walkEnd})
        for (auto& row : *table) row[0] = row[1] = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Big;
    const tpk::TpoDocument document = GetParameterDocument();

    // The starting heading comes from the placed matrix. A forward axis that points straight up or
    // down has no heading and counts as 0, which is along +z.
    const Vector forward = GetWorld().GetRow(2);
    m_smoothed[1] = forward.x == 0.0f && forward.z == 0.0f ? 0.0f : std::atan2(forward.x, forward.z);
    // The targets start equal to the smoothed values; otherwise the robot would turn towards
    // heading 0 in its first steps.
    std::copy(std::begin(m_smoothed), std::end(m_smoothed), std::begin(m_target));

    Ragdoll().SetCollisionFilterInfo(kRagdollLayer);
    for (size_t i = 0; i < Ragdoll().GetBodyCount(); ++i)
        if (pal::physics::RigidBody* rb = Ragdoll().GetBody(i).rigidBody.Get()) ContactDamage().Attach(rb, this, 2);

    pal::physics::CharacterInfo info;
    info.position = xgs::havok::ToPhysics(GetPosition());
    info.mass = 100.0f;
    info.friction = 0.0f;
    info.maxSlope = 1.0995574f;
    info.supportDistance = 0.1f;
    xgs::havok::CharacterControl_Walk::Capsule capsule;
    capsule.vertexA = {0.0f, kCapsuleLow, 0.0f, 0.0f};
    capsule.vertexB = {0.0f, kCapsuleHigh, 0.0f, 0.0f};
    capsule.radius = kCapsuleRadius;
    // Creation may fail, and the robot then goes on without a walking body. That is why the body
    // pointer is tested before each use in the passes and messages.
    if (walk.Create(xgs::game::PhysicsWorld::GetScene(), info, capsule)) {
        walk.body.SetFilterInfo(kBodyFilter);
        if (pal::physics::RigidBody* rb = walk.body.GetRigidBody()) {
            // The pointer is stored without its type, so it is first converted to the scene object
            // base. With several bases the address of the robot and that of its base can differ,
            // and a reader has to get back exactly the type that was stored.
            rb->SetProperty(xgs::havok::kPropertyOwner,
                            xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(this)));
            keyframe.Attach(rb);
            Ragdoll().KeepApartFrom(rb);
            ContactDamage().Attach(rb, this, 2);
        }
    } else {
        tpk::DebugPrint("Vehicle501_FortressRobo( no walking body )\n");
    }
    bounds.Init(GetPosition(), 5, 0.0f, -1000.0f, 1000.0f);

    for (int32_t k = 0; k < 4; ++k) Model().GetMabEntry(&m_anchors[k], kAnchorNames[k]);
    nodeTargets.Build(this, ModelLocatorSet(Model()), 0);
    // The layer and clip numbers have to be known before the machines are bound below, because the
    // entry of Stand plays m_clipStand.
    SetupAnimations();
    const tpk::TpoValue* feet = document.FindValue(kKeyFootName);
    for (int32_t k = 0; k < 2; ++k) {
        const char16_t* name = FrString(feet ? feet->GetElement(k) : nullptr);
        m_feet[k] = name ? Model().Nodes().FindNodeIndex(name) : -1;
    }
    hitGroups.Build(this, ModelLocatorSet(Model()));
    m_attacks = ReadAttackList(document.FindValue(kKeyAttackList));
    m_aiSets = document.FindValue(kKeyAiAttackSetting);
    m_defaultStepNode = document.FindValue(kKeyDefaultStepNode);

    // Without a preset player, or for a name the player does not know, the preset stays without a
    // cue: PlaySound still counts the request, but nothing is heard.
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        for (int32_t k = 0; k < kSeCount; ++k)
            if (!player->GetSePreset(kSoundNames[k], &m_sounds[k])) m_sounds[k] = audio::SePreset{};
    SetupBoosters(document.FindValue(kKeyBoosterSetting));

    // Actions are chosen by number, so the place of each method in these two lists has to agree
    // with the constants kStand, kUpperIdle and so on. The same numbers go to peers, where a
    // shifted list would start the wrong action.
    m_moveTable.table.AddMethods<Robo>(
        this, {&Robo::Stand, &Robo::TurnLeft, &Robo::TurnRight, &Robo::Walk, &Robo::WalkStop, &Robo::Down,
               &Robo::GetUp, &Robo::BodyAttack, &Robo::DestroyedAction, &Robo::Carried, &Robo::Dropped,
               &Robo::Landing});
    m_upperTable.table.AddMethods<Robo>(
        this, {&Robo::UpperIdle, &Robo::UpperAttack, &Robo::UpperRecover, &Robo::BodyAttackStart, &Robo::UpperNone});
    m_move.Bind(&m_moveTable, this);
    m_move.ChangeAction(static_cast<uint32_t>(kStand));
    m_upper.Bind(&m_upperTable, this);
    m_upper.ChangeAction(static_cast<uint32_t>(kUpperIdle));
    m_reaction.Bind(this, &m_reactionRecord);
    m_reaction.ChangeState(&Robo::ReactionNone);
    m_ai.Bind(this, &m_aiRecord);

    sync.snapDistance = kSnapDistance;
    sync.gains[0] = {0.5f, 0.0f, 0.5f, 1.0f};
    sync.gains[1] = {0.3f, 0.1f, 0.3f, 1.0f};
    // The counter is shared by all robots of this class, so each starts its sending cycle one step
    // later than the one before. Of two robots made in turn, one sends its position in the steps
    // in which the other does not.
    static int32_t s_sendStart = 0;
    m_sendCounter = s_sendStart++;
    ApplyMissionSetup(GetMissionSetup());
}

Vehicle501_FortressRobo::~Vehicle501_FortressRobo() {
    // Each booster was given the address of a matrix inside m_boosters, so it has to be removed
    // before that vector is freed. The handle is locked first because the scene may already have
    // dropped the booster.
    for (BoosterRecord& record : m_boosters) {
        const xgs::game::SceneObjectHandle held = record.handle.Lock();
        if (held.Get()) held->Remove();
        record.booster = nullptr;
    }
    xgl::anm::CASController& controller = Model().Controller();
    // The callbacks hold the plain address of this robot. Emptying each name keeps the controller
    // from calling into it during the rest of the destruction; a new event in SetupAnimations
    // needs its name here too.
    if (controller.IsInitialized())
        for (const char16_t* name : {u"step", u"step_cancel", u"action_cancel", u"damage", u"damage_reset", u"booster"})
            controller.SetEventCallback(name, tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback>());
    keyframe.Detach();
}

// Looks up every layer, clip and variable once and keeps the numbers, so the actions need no
// search by name. Without an initialised controller all numbers keep their starting values and the
// robot runs unanimated.
void Vehicle501_FortressRobo::SetupAnimations() {
    xgl::anm::CASController& c = Model().Controller();
    if (!c.IsInitialized()) return;
    m_layerMain = c.FindLayer(u"main");
    m_layerUpper = c.FindLayer(u"upper");
    m_layerReaction = c.FindLayer(u"reaction");
    auto find = [&](int32_t layer, const std::u16string& name) {
        return layer >= 0 ? c.GetAnimationIndex(layer, name.c_str(), true) : -1;
    };
    for (int32_t d = 0; d < 4; ++d)
        for (int32_t f = 0; f < 2; ++f) {
            // Direction and foot make the end of the clip's name: d = 0 with f = 1 gives "_fr", so
            // the three clips are walk_begin_fr, walk_fr and walk_end_fr.
            const std::u16string tail = std::u16string(kFrDirections[d]) + kFrFeet[f];
            m_walkBegin[d][f] = find(m_layerMain, u"walk_begin" + tail);
            m_walkClip[d][f] = find(m_layerMain, u"walk" + tail);
            m_walkEnd[d][f] = find(m_layerMain, u"walk_end" + tail);
        }
    for (int32_t d = 0; d < 4; ++d) {
        m_down[d] = find(m_layerMain, std::u16string(u"down") + kFrDownSuffix[d]);
        m_damageBody[d] = find(m_layerReaction, std::u16string(u"damage_body") + kFrDamageSuffix[d]);
    }
    m_clipStand = find(m_layerMain, u"stand");
    m_clipTurnL = find(m_layerMain, u"turn_l");
    m_clipTurnR = find(m_layerMain, u"turn_r");
    m_clipTransport = find(m_layerMain, u"transport");
    m_clipFall = find(m_layerMain, u"transport_fall");
    m_clipTransportEnd = find(m_layerMain, u"transport_end");
    m_clipUp = find(m_layerMain, u"up");
    for (int32_t v = 0; v < kVarCount; ++v) m_vars[v] = c.FindVariable(kFrVariables[v]);
    // Update moves the body by the motion of this layer's node. A skeleton without the node is
    // left as it is, and whether there is motion to use is then decided by motionValid.
    if (m_layerMain >= 0 && c.GetNodeMap().count(u"globalSRT") != 0) c.SetMotionNode(m_layerMain, u"globalSRT");
    using Callback = xgl::anm::AnimationEventMemberCallback<Robo>;
    const std::pair<const char16_t*, Callback::Function> events[] = {
        {u"step", &Robo::OnStep},       {u"step_cancel", &Robo::OnStepCancel},   {u"action_cancel", &Robo::OnActionCancel},
        {u"damage", &Robo::OnDamage},   {u"damage_reset", &Robo::OnDamageReset}, {u"booster", &Robo::OnBooster},
    };
    for (const auto& [name, function] : events) {
        tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback> callback = tpk::ut::MakeShared<Callback>(this, function);
        c.SetEventCallback(name, callback);
        m_events.push_back(callback);
    }
}

// Works in two passes: first all records get their place and matrix, then the boosters are made.
// At most 16 entries of the setting are used.
void Vehicle501_FortressRobo::SetupBoosters(const tpk::TpoValue* setting) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    const int32_t count = setting && setting->Is(tpk::TpoValueType::Array) ? std::min(setting->GetArrayCount(), 16) : 0;
    // The boosters keep pointers into this vector, so it gets its final size here and must not
    // grow or shrink while they live.
    m_boosters.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        BoosterRecord& record = m_boosters[static_cast<size_t>(i)];
        const char16_t* name = FrString(setting->GetElement(i));
        if (!name || !Model().GetMabEntry(&record.locator, name))
            tpk::DebugPrint(u"Vehicle501_FortressRobo( booster locator not found : %ls )\n", name ? name : u"");
        // A booster whose locator was not found gets the robot's matrix of this moment. Update
        // refreshes only the records with a valid locator.
        if (record.locator.IsValid()) record.locator.GetWorldMatrix(record.matrix);
        else record.matrix = GetWorld();
    }
    // The records are in place: the boosters follow their matrices.
    for (BoosterRecord& record : m_boosters) {
        if (!system) continue;
        Booster::InitParam init;
        init.m_carrier = this;
        init.m_follow_matrix = &record.matrix;
        init.m_width = 30.0f;
        init.m_length = 30.0f;
        init.m_color_start = {0.5f, 1.0f, 1.5f, 1.0f};
        init.m_color_end = {-1.5f, -1.5f, 0.0f, 0.0f};
        record.booster = system->CreateBooster(&record.matrix, init);
        // The scene owns the booster and may remove it at any time. The plain pointer is therefore
        // used only after this weak handle could be locked.
        if (record.booster) record.handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(record.booster->LockSelf());
    }
}

// Element 2 of the setup lists the weapons, each as a file name and a recoil setting. At most two
// slots are filled, and a broken or empty entry skips its own slot only.
void Vehicle501_FortressRobo::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    // Read after the base call, so that the durability it leaves is the one used. Sparks are
    // measured against a durability of 50000: that value gives 2.5, a tenth of it gives 25, and 0
    // or less falls back to 1 instead of dividing by it.
    sparkScale = maxDurability > 0.0f ? 50000.0f / maxDurability * 2.5f : 1.0f;
    const tpk::TpoValue* weapons = setup ? setup->GetElement(2) : nullptr;
    if (!weapons || !weapons->Is(tpk::TpoValueType::Array)) return;
    for (int32_t i = 0; i < 2 && i < static_cast<int32_t>(WeaponSlots().size()); ++i) {
        const tpk::TpoValue* entry = weapons->GetElement(i);
        if (!entry || !entry->Is(tpk::TpoValueType::Array)) continue;  // 0: no weapon
        const char16_t* file = FrString(entry->GetElement(0));
        if (!file || !*file) continue;
        VehicleShotRecoil::Holder recoil;
        VehicleShotRecoil::CreateRecoil(recoil, entry->GetElement(1));
        SetWeaponObject(i, file, recoil, weaponPowerScale);
    }
}

// ---- Helpers ----

int32_t Vehicle501_FortressRobo::CurrentMove() const {
    // The table's mark for no action becomes -1, which equals no action number, so callers can
    // compare without a special case.
    const uint8_t index = m_move.GetCurrentActionIndex();
    return index == StateMachineTable::kNoAction ? -1 : index;
}

int32_t Vehicle501_FortressRobo::CurrentUpper() const {
    const uint8_t index = m_upper.GetCurrentActionIndex();
    return index == StateMachineTable::kNoAction ? -1 : index;
}

// Numbers outside the table are ignored. The argument reaches the action's entry as its first
// pointer; Down reads the direction of the fall from it.
void Vehicle501_FortressRobo::ChangeMove(int32_t action, int32_t argument) {
    if (action < 0 || action >= kMoveCount) return;
    m_move.ChangeAction(static_cast<uint32_t>(action), &argument);
}

void Vehicle501_FortressRobo::ChangeUpper(int32_t action) {
    if (action < 0 || action >= kUpperCount) return;
    m_upper.ChangeAction(static_cast<uint32_t>(action));
}

void Vehicle501_FortressRobo::StartAttack(int32_t index) {
    // A name that is no attack of the list gives -1: nothing starts.
    if (index < 0 || index >= static_cast<int32_t>(m_attacks.size())) return;
    // The counter tells peers that a new attack has begun, even when it is the same attack again.
    // A remote copy does not count by itself; it takes the number from the record.
    if (IsOnlineMode() && (networkFlags & kNetworkRemoteCopy) == 0) ++m_sequence;
    // Set before the change of action, because the attack's entry reads its clip and speed through
    // m_currentAttack.
    m_currentAttack = index;
    ChangeUpper(m_attacks[static_cast<size_t>(index)].body != 0 ? kBodyAttackStart : kUpperAttack);
}

// A negative index starts no clip but still sets the speed of the running one. Deserialize uses
// this to correct the pace without a restart.
void Vehicle501_FortressRobo::PlayMain(int32_t index, float speed, bool restart) {
    xgl::anm::CASController& c = Model().Controller();
    if (!c.IsInitialized() || m_layerMain < 0) return;
    if (index >= 0) c.PlayIndex(m_layerMain, index, restart ? xgl::anm::CASController::kPlayRestart : 0);
    if (auto* layer = c.GetLayer(m_layerMain)) layer->speed = speed;
}

// An absent controller or layer counts as played out. Actions that wait for the end of a clip
// would otherwise never leave their state on a model without animation.
bool Vehicle501_FortressRobo::LayerPlayedOut(int32_t layer) const {
    const xgl::anm::CASController& c = const_cast<Robo*>(this)->Model().Controller();
    return !c.IsInitialized() || layer < 0 || c.IsFinished(layer);
}

bool Vehicle501_FortressRobo::MainPlayedOut() const { return LayerPlayedOut(m_layerMain); }

// A variable the animation set does not have is skipped here and reads as 0 in Variable. Callers
// for whom 0 would be a meaningful value test m_vars themselves, as TurnTests does.
void Vehicle501_FortressRobo::SetVariable(int32_t index, float value) {
    xgl::anm::CASController& c = Model().Controller();
    if (auto* v = m_vars[index] >= 0 && c.IsInitialized() ? c.GetVariable(m_vars[index]) : nullptr) v->floatValue = value;
}

float Vehicle501_FortressRobo::Variable(int32_t index) const {
    xgl::anm::CASController& c = const_cast<Robo*>(this)->Model().Controller();
    const auto* v = m_vars[index] >= 0 && c.IsInitialized() ? c.GetVariable(m_vars[index]) : nullptr;
    return v ? v->floatValue : 0.0f;
}

float Vehicle501_FortressRobo::AimAngle() const { return m_smoothed[0] + 0.5f; }

void Vehicle501_FortressRobo::PlaySound(int32_t sound, const Vector& at) {
    if (sound < 0 || sound >= kSeCount) return;
    // The count and the last sound record the request, whether or not a preset player is there to
    // play it.
    ++m_soundCounts[sound];
    m_lastSound = sound;
    PlaySePresetAt(&m_sounds[sound], at);
}

float Vehicle501_FortressRobo::MoveInput() const { return FrLength(m_moveInput); }

int32_t Vehicle501_FortressRobo::MoveQuarter() const { return Quarter(m_moveInput.x, m_moveInput.z); }

// ---- Movement actions ----

bool Vehicle501_FortressRobo::TurnTests() {
    // Starts a turn on the spot when the animation's turn value lies strictly outside its two
    // limits. With limits of -0.5 and 0.5, a value of -0.7 turns left and exactly 0.5 turns
    // nowhere. All variables involved have to exist, since an absent one reads as 0 and could
    // start a turn by itself.
    const float turn = Variable(kVarStandTurn);
    if (m_vars[kVarStandTurn] >= 0 && m_vars[kVarResetL] >= 0 && turn < Variable(kVarResetL)) {
        ChangeMove(kTurnLeft);
        return true;
    }
    if (m_vars[kVarStandTurn] >= 0 && m_vars[kVarResetR] >= 0 && turn > Variable(kVarResetR)) {
        ChangeMove(kTurnRight);
        return true;
    }
    return false;
}

// The actions are called with phase 0 on entry, 1 in each step and 2 on leaving. Standing gives
// way to walking first and to a turn on the spot only when the movement input is too small to
// walk.
void Vehicle501_FortressRobo::Stand(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsStand;
        PlayMain(m_clipStand, 1.0f, true);
        return;
    }
    if (phase != 1 || (m_stateFlags & kFlagMove) == 0) return;
    if (MoveInput() >= kWalkStart) ChangeMove(kWalk);
    else TurnTests();
}

// Movement input breaks the turn off once kFlagMove is set; otherwise the clip plays to its end
// and Stand tests the turn value again. A large turn is therefore made of several clips.
void Vehicle501_FortressRobo::TurnLeft(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsMoving;
        PlayMain(m_clipTurnL, 1.0f, true);
    } else if (phase == 1) {
        if ((m_stateFlags & kFlagMove) && MoveInput() >= kWalkStart) ChangeMove(kWalk);
        else if (MainPlayedOut()) ChangeMove(kStand);
    }
}

void Vehicle501_FortressRobo::TurnRight(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsMoving;
        PlayMain(m_clipTurnR, 1.0f, true);
    } else if (phase == 1) {
        if ((m_stateFlags & kFlagMove) && MoveInput() >= kWalkStart) ChangeMove(kWalk);
        else if (MainPlayedOut()) ChangeMove(kStand);
    }
}

// Measures both feet from the robot's position along its forward and side axes. A foot without a
// node counts as lying at the origin, so with both unknown the relation is 0 and the first foot
// counts as at least as far.
int32_t Vehicle501_FortressRobo::CurrentFeetRelation(bool& foot1AtLeastAsFar) const {
    const tpm::ModelGpuData& nodes = const_cast<Robo*>(this)->Model().Nodes();
    const mt::Matrix& w = GetWorld();
    const Vector at = GetPosition();
    float forward[2] = {0.0f, 0.0f}, side[2] = {0.0f, 0.0f};
    for (int32_t k = 0; k < 2; ++k) {
        if (m_feet[k] < 0 || static_cast<size_t>(m_feet[k]) >= nodes.nodes.size()) continue;
        const Vector p = nodes.nodes[static_cast<size_t>(m_feet[k])].world.GetRow(3);
        const Vector d{p.x - at.x, p.y - at.y, p.z - at.z, 0.0f};
        forward[k] = mt::Vec3Dot(d, w.GetRow(2));
        side[k] = mt::Vec3Dot(d, w.GetRow(0));
    }
    foot1AtLeastAsFar = forward[0] >= forward[1];
    return FeetRelation(forward[0], forward[1], side[0], side[1]);
}

// Begins one step and closes the attack and move windows. The clip's step_cancel event opens them
// again, and until then neither the next step nor an attack that needs the attack flag can cut in.
void Vehicle501_FortressRobo::WalkStep(int32_t q) {
    m_stateFlags &= ~(kFlagAttack | kFlagMove);
    bool ahead = true;
    const int32_t r = CurrentFeetRelation(ahead);
    bool isWalk = false;
    int32_t foot = 0;
    WalkStepChoice(q, r, ahead, isWalk, foot);
    // A clip that was not found is -1, and PlayMain then changes only the speed. The direction and
    // foot below are kept in any case, since OnStep needs the foot for its default point.
    const int32_t clip = isWalk ? m_walkClip[q][foot] : m_walkBegin[q][foot];
    PlayMain(clip, kWalkSpeed, true);
    m_walkDirection = q;
    m_walkFoot = foot;
}

// Strings single steps together: each chooses its quarter and foot anew from the input and stance
// of that moment. Entry asks for kWalkKeep, every further step for kWalkStart.
void Vehicle501_FortressRobo::Walk(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsMoving;
        if (MoveInput() >= kWalkKeep) WalkStep(MoveQuarter());
        else ChangeMove(kStand);
        return;
    }
    if (phase != 1) return;
    // The next step may begin when the clip has ended or when its step_cancel event has opened the
    // move window, whichever comes first.
    if (!MainPlayedOut() && (m_stateFlags & kFlagMove) == 0) return;
    if (MoveInput() >= kWalkStart) WalkStep(MoveQuarter());
    else if (TurnTests()) return;
    else if (MainPlayedOut()) ChangeMove(kStand);
}

void Vehicle501_FortressRobo::WalkStop(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsMoving;
        bool ahead = true;
        const int32_t r = CurrentFeetRelation(ahead);
        // With one foot clearly ahead the running clip is left to play out at walking speed. With
        // the feet abreast a forward walk-begin clip is played instead, and in both cases Stand
        // follows at its end.
        if (r == 1 || r == 2) {
            m_walkFoot = r == 1 ? 1 : 0;
        } else {
            m_walkFoot = ahead ? 1 : 0;
            PlayMain(m_walkBegin[0][m_walkFoot], kWalkSpeed, true);
        }
        if (auto* layer = m_layerMain >= 0 ? Model().Controller().GetLayer(m_layerMain) : nullptr)
            layer->speed = kWalkSpeed;
    } else if (phase == 1 && MainPlayedOut()) {
        ChangeMove(kStand);
    }
}

// The fall direction comes through the argument and is masked to 0 to 3, with 0 when none is
// given. Attacks stay blocked from entry until the action is left, and GetUp blocks them again in
// the same way.
void Vehicle501_FortressRobo::Down(int32_t phase, void* a, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsNone;
        m_attackReady = false;
        const int32_t d = a ? (*static_cast<int32_t*>(a) & 3) : 0;
        m_downDirection = d;
        PlayMain(m_down[d], 1.0f, true);
        // Target and smoothed pitch are cleared together, so the aim is level at once and does not
        // glide back during the clip.
        m_target[0] = m_smoothed[0] = 0.0f;
    } else if (phase == 1) {
        // The volumes of an attack that the fall broke off are cleared by this step count, since
        // the attack's own damage_reset event may not come any more.
        if (m_moveTable.steps == kDownResetStep) hitGroups.ResetAll();
        if (MainPlayedOut()) ChangeMove(kGetUp);
    } else {
        m_attackReady = true;
    }
}

void Vehicle501_FortressRobo::GetUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsBusy;
        m_attackReady = false;
        PlayMain(m_clipUp, 1.0f, true);
        m_target[0] = m_smoothed[0] = 0.0f;
    } else if (phase == 1) {
        if (MainPlayedOut()) ChangeMove(kStand);
    } else {
        m_attackReady = true;
        // Sounds that belong to the motion are faded out on leaving, so a change of action before
        // the end of the clip does not leave them running.
        Model().StopEverySe(kMotionSoundFade);
    }
}

// The body half of an attack that BodyAttackStart set going. The attack's clip plays on the main
// layer, and the return to Stand is what tells the upper machine that the attack is over.
void Vehicle501_FortressRobo::BodyAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsBusy;
        // A peer's record can also lead here, so the attack number is checked before it is used.
        // Without a valid attack or clip the main layer keeps what it plays, and the action ends
        // with that clip.
        if (m_currentAttack >= 0 && m_currentAttack < static_cast<int32_t>(m_attacks.size())) {
            const Attack& attack = m_attacks[static_cast<size_t>(m_currentAttack)];
            xgl::anm::CASController& c = Model().Controller();
            const int32_t index =
                c.IsInitialized() && m_layerMain >= 0 ? c.GetAnimationIndex(m_layerMain, attack.animation.c_str(), false) : -1;
            if (index < 0) tpk::DebugPrint(u"CASController::Play( not found. : %ls)\n", attack.animation.c_str());
            else PlayMain(index, attack.speed, true);
        }
        m_target[0] = m_smoothed[0] = 0.0f;
    } else if (phase == 1) {
        if (MainPlayedOut()) ChangeMove(kStand);
    } else {
        Model().StopEverySe(kMotionSoundFade);
    }
}

// Runs the wreck by the action's step count: an explosion on entry, small bursts at the steps
// IsBurstStep names, a large explosion at kFinalExplosion and the removal at kRemoval. Nothing
// here changes to another action, so the sequence runs to its end.
void Vehicle501_FortressRobo::DestroyedAction(int32_t phase, void*, void*) {
    const Vector up = GetWorld().GetRow(1);
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    if (phase == 0) {
        m_stateFlags = kFlagsNone;
        ChangeUpper(kUpperNone);
        Ragdoll().ActivateAllBodies();
        if (effects) effects->SpawnLargeExplosion(GetPosition(), up, 0.5f, 2.0f);
        PlaySound(kSeExplosionSmall, GetPosition());
        // Clears the hit volumes, so an attack that was under way does no more damage through the
        // wreck.
        hitGroups.ResetAll();
        m_target[0] = m_smoothed[0] = 0.0f;
        return;
    }
    if (phase != 1) return;
    const int32_t n = m_moveTable.steps;
    if (IsBurstStep(n)) {
        Vector at, normal;
        // Nothing is picked while the wreck's bodies are out of the world.
        if (Ragdoll().GetWorld() && Ragdoll().FindRandomSurfacePoint(at, normal)) {
            if (effects) effects->SpawnFire(at, normal, 5.0f);
            PlaySound(kSeExplosionTiny, at);
        }
    }
    if (n == kFinalExplosion) {
        if (effects) effects->SpawnLargeExplosion(GetPosition(), up, 1.0f, 2.0f);
        PlaySound(kSeExplosionLarge, GetPosition());
    }
    if (n == kRemoval) Remove();
}

void Vehicle501_FortressRobo::Carried(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsNone;
        m_attackReady = false;
        // While carried the walking body is out of the physics world, so gravity and contacts
        // cannot work against the carrier. The position then comes through kMsgPlace, and
        // PreUpdate stops copying it from the body.
        if (pal::physics::RigidBody* rb = walk.body.GetRigidBody())
            if (pal::physics::World* world = rb->GetWorld()) world->RemoveEntity(rb);
        PlayMain(m_clipTransport, 1.0f, false);
    } else if (phase == 2) {
        // Done on leaving, whatever action follows, so no way out of this state leaves the robot
        // without its body in the world.
        walk.AddToWorld();
        m_attackReady = true;
    }
}

void Vehicle501_FortressRobo::Dropped(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsNone;
        m_attackReady = false;
        PlayMain(m_clipFall, 1.0f, false);
    } else if (phase == 1) {
        // The fall has no fixed length: it lasts until the walking body reports ground under it,
        // and only then does the landing clip begin.
        if (walk.surface.supportedState == pal::physics::kSupported) ChangeMove(kLanding);
    } else {
        m_attackReady = true;
    }
}

// Keeps attacks blocked until the landing clip has ended. Like the other blocking actions it gives
// them back on leaving and not at the clip's end, so that a forced change of action also frees
// them.
void Vehicle501_FortressRobo::Landing(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_stateFlags = kFlagsNone;
        m_attackReady = false;
        PlayMain(m_clipTransportEnd, 1.0f, false);
    } else if (phase == 1) {
        if (MainPlayedOut()) ChangeMove(kStand);
    } else {
        m_attackReady = true;
    }
}

// ---- Attack actions ----

void Vehicle501_FortressRobo::UpperIdle(int32_t phase, void*, void*) {
    if (phase != 0) return;
    // With -1 only attacks without predecessors can be chosen, so a combo has to start anew from
    // here. Peers are told through m_syncedAttack that no attack runs.
    m_currentAttack = -1;
    m_attackReady = true;
    if (IsOnlineMode()) m_syncedAttack = -1;
}

// Plays the chosen attack on the upper layer while the movement machine goes on by itself. It ends
// with the clip, or earlier in UpperRecover when the hit volumes report a certain contact.
void Vehicle501_FortressRobo::UpperAttack(int32_t phase, void*, void*) {
    xgl::anm::CASController& c = Model().Controller();
    if (phase == 0) {
        if (IsOnlineMode()) m_syncedAttack = m_currentAttack;
        hitGroups.ResetAll();
        m_attackReady = false;
        if (m_currentAttack < 0 || m_currentAttack >= static_cast<int32_t>(m_attacks.size())) return;
        const Attack& attack = m_attacks[static_cast<size_t>(m_currentAttack)];
        const int32_t index =
            c.IsInitialized() && m_layerUpper >= 0 ? c.GetAnimationIndex(m_layerUpper, attack.animation.c_str(), false) : -1;
        if (index < 0) {
            tpk::DebugPrint(u"CASController::Play( not found. : %ls)\n", attack.animation.c_str());
            return;
        }
        c.PlayIndex(m_layerUpper, index, xgl::anm::CASController::kPlayRestart);
        if (auto* layer = c.GetLayer(m_layerUpper)) layer->speed = attack.speed;
        return;
    }
    if (phase != 1) return;
    if (LayerPlayedOut(m_layerUpper)) {
        ChangeUpper(kUpperIdle);
        return;
    }
    uint32_t result = 0;
    // The results of all armed volumes are joined before they are judged. A joined value of 0x20
    // breaks the attack off, while 0x28 lets it go on, so one volume's 0x08 or 0x10 outweighs
    // another's 0x20.
    for (auto& [name, group] : hitGroups.groups)
        if (group.forced) result |= group.record.Result();
    if ((result & 0x20) && !(result & 0x18)) ChangeUpper(kUpperRecover);
}

void Vehicle501_FortressRobo::UpperRecover(int32_t phase, void*, void*) {
    xgl::anm::CASController& c = Model().Controller();
    if (phase == 0) {
        hitGroups.ResetAll();
        // Attacks are allowed from the first step of the return to neutral. m_currentAttack still
        // holds the attack just broken off, so until UpperIdle clears it only attacks that name it
        // as predecessor can follow.
        m_attackReady = true;
        const int32_t index = c.IsInitialized() && m_layerUpper >= 0 ? c.GetAnimationIndex(m_layerUpper, u"neutral", false) : -1;
        if (index >= 0) {
            c.PlayIndex(m_layerUpper, index, xgl::anm::CASController::kPlayRestart);
            if (auto* layer = c.GetLayer(m_layerUpper)) layer->speed = 1.0f;
        }
    } else if (phase == 1 && LayerPlayedOut(m_layerUpper)) {
        ChangeUpper(kUpperIdle);
    }
}

// Hands the attack to the movement machine and waits. Anything that takes movement out of
// kBodyAttack ends the wait, be it the clip's end or a fall, so the upper machine cannot stay
// stuck in an attack.
void Vehicle501_FortressRobo::BodyAttackStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode()) m_syncedAttack = m_currentAttack;
        hitGroups.ResetAll();
        m_attackReady = false;
        ChangeMove(kBodyAttack);
    } else if (phase == 1 && CurrentMove() != kBodyAttack) {
        ChangeUpper(kUpperIdle);
    }
}

void Vehicle501_FortressRobo::UpperNone(int32_t, void*, void*) {}

// ---- Reaction ----

void Vehicle501_FortressRobo::ReactionNone(int32_t phase, void*, void*) {
    // Stopping the layer on entry is all there is to do; the state then rests until ApplyReaction
    // starts the next reaction.
    if (phase != 0) return;
    xgl::anm::CASController& c = Model().Controller();
    if (c.IsInitialized() && m_layerReaction >= 0) c.StopLayer(m_layerReaction);
}

// Plays one of four body reactions on a layer of its own, so walking and attacks go on beneath it.
// Without a clip for the direction the state ends as soon as the layer counts as played out.
void Vehicle501_FortressRobo::ReactionPlay(int32_t phase, void* a, void*) {
    xgl::anm::CASController& c = Model().Controller();
    if (phase == 0) {
        const int32_t d = a ? (*static_cast<int32_t*>(a) & 3) : 0;
        m_reactionDirection = d;
        if (c.IsInitialized() && m_layerReaction >= 0 && m_damageBody[d] >= 0) {
            c.PlayIndex(m_layerReaction, m_damageBody[d], 0);
            if (auto* layer = c.GetLayer(m_layerReaction)) layer->speed = 1.0f;
        }
    } else if (phase == 1 && LayerPlayedOut(m_layerReaction)) {
        m_reaction.ChangeState(&Robo::ReactionNone);
    }
}

// ---- Events ----

void Vehicle501_FortressRobo::OnStep(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const char16_t* point = parameters ? parameters->GetString(u"point") : nullptr;
    // An event without a point of its own uses the default node of the foot that WalkStep or
    // WalkStop chose last, so m_walkFoot has to be right before the clip's events arrive.
    if (!point || !*point) point = FrString(m_defaultStepNode ? m_defaultStepNode->GetElement(m_walkFoot) : nullptr);
    if (!point) return;
    tpm::ModelLocator entry;
    if (!Model().GetMabEntry(&entry, point)) return;
    mt::Matrix at;
    entry.GetWorldMatrix(at);
    // One number drives both effects: a scale of 1 gives dirt of size 5 and a camera shake of 0.5,
    // a scale of 2 gives 10 and 1.
    const float s = 5.0f * (parameters ? parameters->GetFloat(u"scale", 1.0f) : 1.0f);
    const Vector p = at.GetRow(3);
    nests::ShakeCameras(p, 0.1f * s, 1.0f, 0);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnDirt(p, {0.0f, 1.0f, 0.0f, 0.0f}, s);
}

// Opens the windows that WalkStep closed. From this point of the clip the next step may begin, and
// attacks whose condition asks for the attack flag can match.
void Vehicle501_FortressRobo::OnStepCancel(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    m_stateFlags |= kFlagAttack | kFlagMove;
}

// Lets the next attack begin before the present clip has ended. As m_currentAttack is still set,
// only attacks that name it as their predecessor can make use of this.
void Vehicle501_FortressRobo::OnActionCancel(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    m_attackReady = true;
}

void Vehicle501_FortressRobo::OnDamage(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // Online, only the side that holds the first seat arms the volumes. Every peer plays the same
    // clip with the same events, and the hit would otherwise be dealt once on each of them.
    if (IsOnlineMode() && !IsSeatLocal(0)) return;
    const char16_t* group = parameters ? parameters->GetString(u"group") : nullptr;
    // With no attack playing there is no damage to give the volumes.
    if (!group || m_currentAttack < 0 || m_currentAttack >= static_cast<int32_t>(m_attacks.size())) return;
    const Attack& attack = m_attacks[static_cast<size_t>(m_currentAttack)];
    // The two low bits of the hit class become damage flags: class 1 gives 0x80, class 2 gives
    // 0x100 and class 3 gives both. OnDamageReaction reads the same two flags when this robot is
    // the one hit.
    uint16_t damageFlags = 0;
    if (attack.hitClass & 1) damageFlags |= 0x80;
    if (attack.hitClass & 2) damageFlags |= 0x100;
    hitGroups.Set(group, attack.damage * weaponPowerScale, 10.0f, attack.hitValue, damageFlags);
}

void Vehicle501_FortressRobo::OnDamageReset(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    hitGroups.ResetAll();
}

void Vehicle501_FortressRobo::OnBooster(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const int32_t number = parameters ? parameters->GetInt(u"no", -1) : -1;
    const int32_t time = parameters ? parameters->GetInt(u"time", 60) : 60;
    // A missing number reads as -1 and ends here, as does one past the end of the list, so a clip
    // may be made for more boosters than the setting has.
    if (number < 0 || static_cast<size_t>(number) >= m_boosters.size()) return;
    BoosterRecord& record = m_boosters[static_cast<size_t>(number)];
    if (!record.booster || !record.handle.Lock().Get()) return;
    record.booster->m_level = 1.0f;
    record.booster->m_pulse = 0.5f;
    // The burn time comes from the clip's data and is held to 0 to 6000 steps.
    record.booster->m_level_steps = std::clamp(time, 0, 6000);
}

// ---- Passes ----

void Vehicle501_FortressRobo::ReadInputs() {
    // Kept before the new word is read, because Update takes only fresh presses: with 0x1 held in
    // the last step and 0x3 now, just 0x2 counts as pressed.
    m_lastButtons = m_buttons;
    if (IsAiDriven()) {
        m_moveInput = {m_aiInput.move.x, 0.0f, m_aiInput.move.z, 1.0f};
        m_pitchInput = m_aiInput.aim.x;
        m_yawInput = m_aiInput.aim.y;
        m_fire = m_aiInput.fire;
        m_buttons = m_aiInput.buttons;
        return;
    }
    const VehicleRiderInput in = seats.empty() ? VehicleRiderInput{} : seats[0].input;
    // The stick's axes are turned into the robot's frame, where +x is the side of quarter 1. A
    // stick value of x = 1 gives -1 here and so quarter 3, and y = -1 gives z = 1, straight ahead.
    m_moveInput = {-in.move.x, 0.0f, -in.move.y, 1.0f};
    m_pitchInput = -in.aim.y;
    m_yawInput = -in.aim.x;
    // The seat's input may have come from a peer's record. A value that is not finite would
    // otherwise enter the heading target and stay there, since that target is only ever added to.
    for (float* v : {&m_moveInput.x, &m_moveInput.z, &m_pitchInput, &m_yawInput})
        if (!std::isfinite(*v)) *v = 0.0f;
    // Any of the four lowest buttons fires, and firing works while they are held, unlike the
    // attack buttons, which count only when newly pressed.
    m_fire = (in.buttons & 0x0F) != 0;
    m_buttons = AttackButtons(in);
}

// Input moves the targets, and the smoothed values follow by a fixed share of the remaining gap.
// The state's flags decide whether hull and aim answer at all, but the smoothing runs on in every
// state.
void Vehicle501_FortressRobo::StepHeading() {
    if (m_stateFlags & kFlagTurnHull) m_target[1] += m_yawInput * kYawRate;
    if (m_stateFlags & kFlagTilt) m_target[0] += m_pitchInput * kPitchRate;
    m_target[0] = std::clamp(m_target[0], -kPitchLimit, kPitchLimit);
    const float yawBefore = m_smoothed[1];
    // The yaw is not wrapped to one turn, neither here nor in its target. Wrapping only one of the
    // two would make the robot spin a whole turn to close the gap.
    for (int k = 0; k < 3; ++k) m_smoothed[k] += (m_target[k] - m_smoothed[k]) * kHeadingSmoothing;
    const float c = std::cos(m_smoothed[1]), s = std::sin(m_smoothed[1]);
    mt::Matrix world = GetWorld();
    // The axes are rebuilt from the yaw alone, so the robot stays upright. A yaw of a quarter turn
    // gives c = 0 and s = 1: forward becomes +x and side becomes -z. The position row is the one
    // already in the matrix.
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    SetWorld(world);
    SetVariable(kVarTurnSpeed, m_smoothed[1] - yawBefore);
    SetVariable(kVarAimAngle, AimAngle());
}

// Input comes first, then the position from the body, the heading and last the pose. The pose pass
// delivers the animation events, so their flags and hit volumes are in place when Update chooses
// attacks and steps the machines.
void Vehicle501_FortressRobo::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    ReadInputs();
    // An AI counts as a rider, so the boarding and leaving sounds mark the change between driven
    // and empty, not a change from one driver to another.
    const bool occupied = (!seats.empty() && seats[0].occupant) || IsAiDriven();
    if (occupied != m_occupied) PlaySound(occupied ? kSeBoard : kSeLeave, GetPosition());
    m_occupied = occupied;
    pal::physics::RigidBody* rb = walk.body.GetRigidBody();
    // The correction goes into the body and not into the matrix, because the matrix is overwritten
    // from the body just below.
    if (durability > 0.0f && rb && (bounds.flags & 0x7) != 0) {
        Vector corrected;
        if (bounds.Extend(corrected, GetPosition()) != 0) rb->SetPosition(xgs::havok::ToPhysics(corrected));
    }
    // The physics body leads and the object's matrix follows. A carried robot is the exception,
    // since its body is out of the world and its place is set by message.
    if (rb && CurrentMove() != kCarried) {
        mt::Matrix world = GetWorld();
        const Vector p = xgs::havok::FromPhysics(rb->GetPosition());
        world.SetRow(3, {p.x, p.y, p.z, 1.0f});
        SetWorld(world);
    }
    StepHeading();
    xgl::anm::CASController& c = Model().Controller();
    if (c.IsInitialized()) {
        c.Update(1.0f);
        // The three layers are evaluated one by one, and a pose pass moves
        // every layer's clock and starts a new event queue: each layer gets
        // its own step in its own pass, and its events are delivered before
        // the next one, so the upper and reaction layers' events are seen.
        const int32_t layers[3] = {m_layerMain, m_layerUpper, m_layerReaction};
        float advance[3] = {0.0f, 0.0f, 0.0f};
        for (int32_t k = 0; k < 3; ++k)
            if (auto* layer = layers[k] >= 0 ? c.GetLayer(layers[k]) : nullptr) {
                // All clocks are emptied before the first pass and handed back one at a time.
                // Otherwise the first pass would already use up the advance of the other two
                // layers.
                advance[k] = layer->pendingAdvance;
                layer->pendingAdvance = 0.0f;
            }
        for (int32_t k = 0; k < 3; ++k) {
            auto* layer = layers[k] >= 0 ? c.GetLayer(layers[k]) : nullptr;
            if (!layer) continue;
            layer->pendingAdvance = advance[k];
            c.ComputePose(layers[k]);
            c.DispatchEvents();
        }
    }
}

// Moves the body, chooses attacks and then steps the machines. An attack chosen here therefore
// sees the flags the last step left, together with the events PreUpdate has just delivered.
void Vehicle501_FortressRobo::Update(const xgs::game::UpdateContext& context) {
    VehicleBase::Update(context);
    Vector root{0.0f, 0.0f, 0.0f, 0.0f};
    xgl::anm::CASController& c = Model().Controller();
    const auto* layer = c.IsInitialized() && m_layerMain >= 0 ? c.GetLayer(m_layerMain) : nullptr;
    // The clip's own motion is given in the robot's frame and drives the walk, so how far the
    // robot gets depends on the clip and its speed. A wreck gets none.
    if (layer && layer->motionValid && CurrentMove() != kDestroyed)
        root = mt::Vec3Scale(FrToWorld(GetWorld(), layer->motionTranslation), kRootMotionScale);
    walk.moveVelocity = {root.x + m_knockBack.x, root.y + m_knockBack.y, root.z + m_knockBack.z, 1.0f};
    if (durability > 0.0f) walk.Update();
    else walk.moveVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    // Weakened after its use, so a push takes effect once at full strength and then fades by the
    // same factor in each step.
    m_knockBack = mt::Vec3Scale(m_knockBack, kKnockBackDecay);

    if (durability > 0.0f) {
        const uint32_t pressed = m_buttons & ~m_lastButtons;
        const int32_t chosen = SelectAttack(m_attacks, m_stateFlags, pressed, m_currentAttack, m_attackReady);
        if (chosen >= 0) StartAttack(chosen);
        // Both weapon slots are triggered together on every step that the fire input is held.
        if (durability > 0.0f && m_fire) {
            for (int32_t i = 0; i < 2 && i < static_cast<int32_t>(WeaponSlots().size()); ++i) PullTrigger(i);
        }
    }
    // The boosters follow these matrices by pointer, so they are refreshed after the pose pass and
    // at the body's new pose of this step.
    for (BoosterRecord& record : m_boosters)
        if (record.locator.IsValid()) record.locator.GetWorldMatrix(record.matrix);
    // Movement is stepped before the upper machine, whose BodyAttackStart asks CurrentMove whether
    // the body attack still runs.
    StateMachine::Step(m_moveTable, context);
    StateMachine::Step(m_upperTable, context);
    StateMachine::Step(m_reactionRecord, context);
    nodeTargets.Update();
    hitGroups.Update();
    // An armed volume that reports 0x20 sets both feedback channels to full, the same strength as
    // a direct hit taken.
    for (auto& [name, group] : hitGroups.groups)
        if (group.forced && (group.record.Result() & 0x20)) feedback[0] = feedback[1] = 1.0f;
    const pal::physics::RigidBody* rb = walk.body.GetRigidBody();
    velocity = rb ? xgs::havok::FromPhysics(rb->GetLinearVelocity()) : Vector{};
    velocity.w = 1.0f;
}

// True means that the message was one of the robot's own, even when it had no effect, for instance
// with a null payload or on a wreck. Everything else is left to the base.
bool Vehicle501_FortressRobo::OnMessage(uint32_t code, void* payload) {
    switch (code) {
    case GameObjectMessage::MissionCommand: {
        // Command 0 starts the attack named ground_charge if the list has it, past the button
        // sequences and the ready flag. Command 1 narrows the AI's targets until the AI is next
        // activated.
        if (durability > 0.0f && payload) {
            const int32_t command = *static_cast<const int32_t*>(payload);
            if (command == 0) StartAttack(FindAttack(m_attacks, u"ground_charge"));
            else if (command == 1) restrictedTarget = 1;
        }
        return true;
    }
    case kMsgCarried:
        if (durability > 0.0f) ChangeMove(kCarried);
        return true;
    case kMsgPlace: {
        const auto* m = static_cast<const mt::Matrix*>(payload);
        if (!m) return true;
        const Vector p = m->GetRow(3);
        const Vector f = m->GetRow(2);
        // A matrix with a broken position or forward axis is ignored as a whole, because the
        // heading taken from it would otherwise spoil the smoothed values for good.
        if (!FrFinite(p) || !FrFinite(f)) return true;
        // The body is moved even when it is out of the world: when the robot is let go, PreUpdate
        // copies the position back from the body.
        if (pal::physics::RigidBody* rb = walk.body.GetRigidBody()) rb->SetPosition(xgs::havok::ToPhysics(p));
        mt::Matrix world = GetWorld();
        world.SetRow(3, {p.x, p.y, p.z, 1.0f});
        SetWorld(world);
        m_smoothed[1] = f.x == 0.0f && f.z == 0.0f ? 0.0f : std::atan2(f.x, f.z);
        // Target and smoothed heading are set together, so the robot faces the new way at once
        // instead of turning towards it.
        std::copy(std::begin(m_smoothed), std::end(m_smoothed), std::begin(m_target));
        return true;
    }
    case kMsgAnchor: {
        // The index, then the position written back in the same record.
        struct Query {
            int32_t index;
            Vector position;
        };
        auto* query = static_cast<Query*>(payload);
        // The position is written only for an anchor the model has. In every other case the
        // caller's record stays as it was, though the answer is still true.
        if (!query || query->index < 0 || query->index > 3 || !m_anchors[query->index].IsValid()) return true;
        mt::Matrix at;
        m_anchors[query->index].GetWorldMatrix(at);
        query->position = at.GetRow(3);
        return true;
    }
    case kMsgDropped:
        if (durability > 0.0f) ChangeMove(kDropped);
        return true;
    default:
        return VehicleBase::OnMessage(code, payload);
    }
}

// Used both for a hit taken here and for a peer's event, so both sides show the same reaction. The
// indices are masked to the four directions before they reach the clip tables.
void Vehicle501_FortressRobo::ApplyReaction(bool heavy, int32_t reaction, int32_t down, int32_t sound, const Vector& at,
                                            const Vector& direction) {
    int32_t d = reaction & 3;
    m_reaction.ChangeState(&Robo::ReactionPlay, &d);
    if (heavy) ChangeMove(kDown, down & 3);
    // The push stays on the ground and within its limit.
    m_knockBack = mt::Vec3Add(m_knockBack, direction);
    // Height is cleared before the length is taken, so the limit applies to the ground push alone.
    // A push of twice the limit is halved and keeps its direction; further hits add to what is
    // left of the former ones.
    m_knockBack.y = 0.0f;
    const float length = FrLength(m_knockBack);
    if (length > kKnockBackLimit) m_knockBack = mt::Vec3Scale(m_knockBack, kKnockBackLimit / length);
    PlaySound(sound, at);
}

// A carried robot takes no damage: its body is out of the world and a reaction would throw it out
// of the carried state.
bool Vehicle501_FortressRobo::IsDamageable(const DamageInfo& damage) {
    return CurrentMove() != kCarried && VehicleBase::IsDamageable(damage);
}

// Works on the durability that is left after the hit. A fatal hit starts the destruction once and
// skips every other reaction; a hit survived gives a push, sparks and feedback and is noted for
// the peers.
void Vehicle501_FortressRobo::OnDamageReaction(DamageInfo& damage) {
    if (durability <= 0.0f) {
        // A second fatal hit finds the wreck already burning.
        if (!m_destroyed) {
            m_destroyed = true;
            ChangeMove(kDestroyed);
        }
        return;
    }
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    // The first contact part gives a more exact place than the damage record's own position, which
    // serves when there are no parts; the normal then points straight up.
    const Vector hitAt = damage.parts.Count() > 0 ? damage.parts[0].position : damage.position;
    const Vector normal = damage.parts.Count() > 0 ? damage.parts[0].normal : Vector{0.0f, 1.0f, 0.0f, 0.0f};
    if (damage.kind == 4) {
        const Vector local = FrToLocal(GetWorld(), damage.direction);
        const int32_t d = Quarter(local.x, local.z);
        const bool heavy = (damage.flags & 0x100) != 0;
        const int32_t sound = heavy ? kSeHitMedium : ((damage.flags & 0x80) ? kSeHitLarge : kSeHitSmall);
        // A direction that is not finite still gives the reaction and its sound but no push, so it
        // cannot enter m_knockBack.
        const Vector direction = FrFinite(damage.direction) ? damage.direction : Vector{0.0f, 0.0f, 0.0f, 0.0f};
        ApplyReaction(heavy, d, d, sound, hitAt, direction);
        if (IsOnlineMode()) SendReaction(heavy, d, d, sound, hitAt, direction);
    }
    // With a durability of 50000, sparkScale is 2.5 and a damage of 100 gives sparks of 100. With
    // 5000 the same damage gives 1000, so the effect shows the share of durability lost.
    const float base = sparkScale * damage.amount / 2.5f;
    if (damage.kind != 0) {
        if (effects) effects->SpawnMetalSparks(hitAt, normal, damage.direction, base);
        feedback[0] = feedback[1] = 1.0f;
    } else {
        // Damage of kind 0 gives sparks a fifth as strong, and only without a blast radius. With a
        // radius there are no sparks but more feedback, 0.5 in place of 0.2.
        if (effects && damage.radius <= 1e-6f) effects->SpawnMetalSparks(hitAt, normal, damage.direction, base * 0.2f);
        AddFeedback(0.0f, damage.radius > 1e-6f ? 0.5f : 0.2f);
    }
    // Hits flagged 0x40 are kept out of the queue that StepHitSync sends to the peers.
    if (IsOnlineMode() && (damage.flags & 0x40) == 0) hitSync.AddHit(damage, 0, GetWorld(), maxDurability, 3.0f, 0);
}

// ---- AI ----

bool Vehicle501_FortressRobo::OnAiActivate() {
    // Every activation starts clean: seeking, no set chosen, a fresh wait and no mission
    // restriction on targets. The wait is drawn from seed2, the state that is also shared with
    // peers.
    m_aiInput = AiInput{};
    m_ai.ChangeState(&Robo::AiSeek);
    m_countdown = kCountdownBase + DrawRandom(seed2, kCountdownSpread);
    m_setStep = 0;
    restrictedTarget = 0;
    m_set = -1;
    return true;
}

void Vehicle501_FortressRobo::OnAiUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::OnAiUpdate(context);
    // The input is cleared in every step, so the robot stands still unless the present AI state
    // asks for movement again. ReadInputs picks the result up in PreUpdate.
    m_aiInput = AiInput{};
    StateMachine::Step(m_aiRecord, context);
}

// Turns towards a point and walks only when it lies within an eighth of a turn to either side of
// straight ahead. With a heading target of 0, a point 10 units along +x gives side 10 and ahead 0,
// so aim.y becomes 1 and there is no walking yet. Points nearer than minimum give no input.
void Vehicle501_FortressRobo::Steer(const Vector& point, float forward, float minimum) {
    const Vector at = GetPosition();
    const Vector d{point.x - at.x, 0.0f, point.z - at.z, 0.0f};
    // Measured against the heading target and not the smoothed heading. The target already holds
    // the turning asked for so far, so the AI stops asking in time and does not swing past the
    // point.
    const float c = std::cos(-m_target[1]), s = std::sin(-m_target[1]);
    // Into the robot's frame: turned by minus the heading target.
    const float side = d.x * c + d.z * s;
    const float ahead = -d.x * s + d.z * c;
    if (minimum * minimum > side * side + ahead * ahead) return;
    const float a = std::atan2(side, ahead);
    if (-a > kAiTurnDeadZone) m_aiInput.aim.y = -1.0f;
    else if (-a < -kAiTurnDeadZone) m_aiInput.aim.y = 1.0f;
    if (std::fabs(a) < kFrPi * 0.25f) m_aiInput.move.z = forward;
}

bool Vehicle501_FortressRobo::TargetCounts(GameObjectBase*& target) const {
    target = GetLiveTarget();
    // Restricted by its mission, it goes only for a target a player drives
    // here and now: one whose input listener the controller system keeps
    // active. Every other target is left to the route.
    if (target && restrictedTarget && !target->inputListener.active) target = nullptr;
    return target != nullptr;
}

// Follows the route while it has one and changes over as soon as a target counts. The change does
// not end the route, which AiAttack goes on following first.
void Vehicle501_FortressRobo::AiSeek(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (GetRouteExplorer() && moving) Steer(moveTarget, 1.0f, 0.0f);
    GameObjectBase* target = nullptr;
    if (TargetCounts(target)) m_ai.ChangeState(&Robo::AiAttack);
}

// A route under way comes before any fighting. Off the route the robot walks at its target, and
// once near it waits out the countdown, chooses a set of attacks, plays the set one attack at a
// time and begins the wait anew.
void Vehicle501_FortressRobo::AiAttack(int32_t phase, void*, void*) {
    if (phase != 1) return;
    GameObjectBase* target = nullptr;
    const bool hasTarget = TargetCounts(target);
    const bool onRoute = GetRouteExplorer() && moving;
    if (onRoute) {
        Steer(moveTarget, 1.0f, 0.0f);
        return;
    }
    if (!hasTarget) {
        m_ai.ChangeState(&Robo::AiSeek);
        return;
    }
    const Vector p = target->GetPosition(), at = GetPosition();
    Steer(p, 1.0f, 0.0f);
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    // The squares are compared without a root, so kAiNear is a squared distance. Farther off, the
    // countdown and a set already begun simply pause.
    if (dx * dx + dy * dy + dz * dz >= kAiNear) return;
    const int32_t sets = m_aiSets && m_aiSets->Is(tpk::TpoValueType::Array) ? m_aiSets->GetArrayCount() : 0;
    if (m_countdown > 0) {
        --m_countdown;
        return;
    }
    if (m_set < 0) {
        // An empty list has no set to choose: the robot keeps walking.
        if (sets <= 0) return;
        // The state goes out before the draw: a peer that takes it and steps it once reaches the
        // same set number. Sent after the draw, the peer would be one step ahead.
        SendRandomState();
        m_set = DrawRandom(seed2, sets);
        m_setStep = 0;
        return;
    }
    // Element 2 of a set lists its attacks by name. An unusable set has a count of 0 and falls
    // through to a new wait.
    const tpk::TpoValue* set = m_set < sets ? m_aiSets->GetElement(m_set) : nullptr;
    const tpk::TpoValue* names = set ? set->GetElement(2) : nullptr;
    const int32_t count = names ? names->GetArrayCount() : 0;
    if (m_setStep < count) {
        if (m_attackReady) {
            const char16_t* name = FrString(names->GetElement(m_setStep));
            // The place in the set moves on even when the name is unknown, so a wrong name costs
            // one step and does not hold up the rest of the set.
            StartAttack(name ? FindAttack(m_attacks, name) : -1);
            ++m_setStep;
        }
        return;
    }
    m_countdown = kCountdownBase + DrawRandom(seed2, kCountdownSpread);
    m_set = -1;
}

// ---- Online ----

uint8_t Vehicle501_FortressRobo::AttackIndexByte() const { return static_cast<uint8_t>(CurrentUpper()); }

// The order of the fields has to match the reading in ReceiveEvent. The quarter and sound numbers
// are sent ready-made, so the peer does not work them out from its own slightly different heading.
void Vehicle501_FortressRobo::SendReaction(bool heavy, int32_t reaction, int32_t down, int32_t sound, const Vector& at,
                                           const Vector& direction) {
    tpk::SerialStream stream;
    stream.WriteInt(kEventReaction);
    stream.WriteInt8(heavy ? 1 : 0);
    stream.WriteInt(reaction);
    stream.WriteInt(down);
    stream.WriteInt8(static_cast<int8_t>(sound));
    stream.WriteVector3Half(at);
    stream.WriteVector3Half(direction);
    SendEvent(stream, false);
}

void Vehicle501_FortressRobo::SendRandomState() {
    // Only the side that runs the AI shares its random state; a remote copy or a manned robot
    // stays silent.
    if (!IsOnlineMode() || (networkFlags & kNetworkRemoteCopy) != 0 || !IsAiDriven()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventRandom);
    stream.WriteInt64(static_cast<int64_t>(seed2));
    SendEvent(stream, false);
}

// Gives one length for the size of the posed model, to which sender and receiver both scale the
// hit points. A box that is not finite gives 0.
float Vehicle501_FortressRobo::HitPointScale() {
    tpm::ModelGpuData& nodes = Model().Nodes();
    nodes.UpdateBounds();
    const Vector sum = mt::Vec3Add(mt::Vec3Add(nodes.box.GetRow(0), mt::Vec3Scale(nodes.box.GetRow(1), 2.0f)),
                                   nodes.box.GetRow(2));
    const float length = FrLength(sum);
    return std::isfinite(length) ? length : 0.0f;
}

// Gathers hits for a short while and sends them in one event. The first step with a hit waiting
// only sets the countdown; with a delay of 3 the event goes out three steps later and takes along
// all that came in meanwhile.
void Vehicle501_FortressRobo::StepHitSync() {
    if (hitSync.Count() == 0) return;
    if (m_hitSendCountdown == 0) {
        m_hitSendCountdown = kHitSendDelay;
        return;
    }
    if (--m_hitSendCountdown > 0) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventSparks);
    stream.WriteInt(hitSync.Count());
    // Both peers size the same model alike, so the points need only the
    // box's scale and a byte of length.
    const float scale = HitPointScale() / 255.0f;
    for (int32_t i = 0; i < hitSync.Count(); ++i) {
        const net::HitSyncBuffer::Entry& e = hitSync.FromOldest(i);
        // Each entry is point, second vector, direction and damage, read back in this order and
        // with the same scales by ReceiveEvent.
        stream.WriteDirection(e.point, scale);
        stream.WriteDirection(e.second, 1.0f / 255.0f);
        stream.WriteDirection(e.direction, 1.0f);
        stream.WriteFloat(e.damage);
    }
    SendEvent(stream, false);
    // Emptied after sending, so each hit goes out once. The countdown has reached 0 by now, and
    // the next hit starts a new wait.
    hitSync.Clear();
}

void Vehicle501_FortressRobo::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    // Kinds below kEventReaction belong to the base. The stream is set back to its start first,
    // because the base reads the kind again by itself.
    if (stream.IsFailed() || kind < kEventReaction) {
        stream.Seek(start);
        VehicleBase::ReceiveEvent(stream);
        return;
    }
    // A wreck takes no more events of its own: a late reaction would otherwise bring it out of its
    // destruction.
    if (durability <= 0.0f) return;
    if (kind == kEventReaction) {
        const int64_t heavy = stream.ReadInt();
        const int64_t reaction = stream.ReadInt();
        const int64_t down = stream.ReadInt();
        const int64_t sound = stream.ReadInt();
        Vector at, direction;
        stream.ReadVector3(at);
        stream.ReadVector3(direction);
        // A peer's index outside the robot's tables drops the event.
        if (stream.IsFailed() || reaction < 0 || reaction > 3 || down < 0 || down > 3 || sound < 0 || sound > 2 ||
            !FrFinite(at) || !FrFinite(direction)) {
            tpk::DebugPrint("Vehicle501_FortressRobo::ReceiveEvent( broken reaction : dropped )\n");
            return;
        }
        ApplyReaction(heavy != 0, static_cast<int32_t>(reaction), static_cast<int32_t>(down), static_cast<int32_t>(sound),
                      at, direction);
        return;
    }
    if (kind == kEventSparks) {
        const int64_t count = stream.ReadInt();
        // The count is held to what a sender's buffer can contain, so a broken number cannot start
        // an endless loop.
        if (stream.IsFailed() || count < 0 || count > net::HitSyncBuffer::kCapacity) return;
        EffectGenUtil* effects = EffectGenUtil::GetInstance();
        m_receivedSparks.clear();
        const float scale = HitPointScale() / 255.0f;
        for (int64_t i = 0; i < count; ++i) {
            Vector point{0.0f, 0.0f, 0.0f, 1.0f}, normal{0.0f, 1.0f, 0.0f, 0.0f}, direction{0.0f, 0.0f, 0.0f, 0.0f};
            stream.ReadDirection(point, scale);
            stream.ReadDirection(normal, 1.0f / 255.0f);
            stream.ReadDirection(direction, 1.0f);
            const float damage = stream.ReadFloat();
            // A broken entry ends the event, since nothing after it can be trusted to lie in its
            // place. Sparks of the entries before it have already been shown.
            if (stream.IsFailed() || !std::isfinite(damage) || !FrFinite(point)) return;
            // Points are sent in the robot's frame, so they land on the copy's hull even where it
            // stands a little apart from the sender's robot.
            const Vector world = mt::Vec3Add(GetPosition(), FrToWorld(GetWorld(), point));
            m_receivedSparks.push_back(world);
            if (effects)
                effects->SpawnMetalSparks(world, FrToWorld(GetWorld(), normal), FrToWorld(GetWorld(), direction),
                                          damage * maxDurability * sparkScale / 2.5f * 0.2f);
        }
        return;
    }
    if (kind == kEventRandom) {
        const int64_t state = stream.ReadInt();
        if (stream.IsFailed()) return;
        // The side that runs the AI answers with its own state before it takes over the other's.
        if (IsAiDriven() && (networkFlags & kNetworkRemoteCopy) == 0) SendRandomState();
        seed2 = static_cast<uint64_t>(state);
        // One step and one draw, exactly as in DrawRandom, so both sides come to the same set. The
        // countdown goes to 0 so that the set is not held back, and a set already chosen is kept.
        tpk::mt::RandomStep(seed2);
        const int32_t sets = m_aiSets && m_aiSets->Is(tpk::TpoValueType::Array) ? m_aiSets->GetArrayCount() : 0;
        if (m_set < 0 && sets > 0) {
            m_countdown = 0;
            m_setStep = 0;
            m_set = tpk::mt::RandomIntOf(seed2, 0, sets);
        }
        return;
    }
    tpk::DebugPrint("Vehicle501_FortressRobo::ReceiveEvent( kind %lld : dropped )\n", static_cast<long long>(kind));
}

// False means that nothing was written. Carried and dropped robots are not sent, as they move by
// message, and only the holder of the first seat speaks for the robot.
bool Vehicle501_FortressRobo::Serialize(tpk::SerialStream& stream) {
    const int32_t move = CurrentMove();
    if (durability <= 0.0f || move == kCarried || move == kDropped || !IsSeatLocal(0)) return false;
    // A rider in the seat comes before the AI here, so a manned robot sends its input and actions
    // in every record.
    const bool ai = IsAiDriven() && (seats.empty() || !seats[0].occupant);
    const int32_t n = ++m_sendCounter;
    const uint8_t flags = SendFlags(ai, n, m_still);
    if (ai && (flags & kSendKnockBack)) {
        // Counts the sends, not the steps, for which the knock-back was near zero, and SendFlags
        // makes the pauses longer from it. The first real push sets it back to 0.
        if (FrLength(m_knockBack) < 0.1f) m_still = static_cast<uint8_t>(std::min(m_still + 1, 127));
        else m_still = 0;
    }
    if (flags == 0) return false;
    // The flags lead the record and tell the reader which parts follow; the order of the parts
    // below has to be the same in Deserialize.
    stream.WriteInt8(static_cast<int8_t>(flags));
    if (flags & kSendInput) WriteRiderInput(seats.empty() ? VehicleRiderInput{} : seats[0].input, stream,
                                            kMoveX | kMoveY | kViewX | kViewY);
    if (flags & kSendPosition) stream.WriteVector3Half(GetPosition());
    if (flags & kSendHeading) {
        stream.WriteFloat(m_target[0]);
        stream.WriteFloat(m_target[1]);
    }
    if (flags & kSendKnockBack) stream.WriteVector3Half(m_knockBack);
    if (flags & kSendActions) {
        stream.WriteInt8(static_cast<int8_t>(move));
        // No action goes out as 255, which the reader's range test turns away.
        stream.WriteInt8(static_cast<int8_t>(AttackIndexByte()));
        stream.WriteInt(m_syncedAttack);
        const auto* layer = m_layerMain >= 0 && Model().Controller().IsInitialized()
                                ? Model().Controller().GetLayer(m_layerMain)
                                : nullptr;
        stream.WriteInt(layer ? layer->animation : -1);
        stream.WriteInt8(static_cast<int8_t>(m_sequence));
    }
    if (flags & kSendSequences) {
        // The count has to fit a signed byte, so at most 127 sequences are sent; the reader stops
        // at the same number.
        stream.WriteInt8(static_cast<int8_t>(std::min<size_t>(m_attacks.size(), 127)));
        for (size_t i = 0; i < m_attacks.size() && i < 127; ++i) {
            stream.WriteInt(m_attacks[i].progress);
            stream.WriteInt(m_attacks[i].frames);
        }
    }
    if (flags & kSendAi) {
        stream.WriteInt(m_countdown);
        stream.WriteInt(m_set);
        // A state that fits into 31 bits goes out in the shorter form. The reader takes both forms
        // through the same ReadInt.
        if (seed2 <= 0x7FFFFFFFull) stream.WriteInt(static_cast<int32_t>(seed2));
        else stream.WriteInt64(static_cast<int64_t>(seed2));
        stream.WriteInt(m_setStep);
    }
    return true;
}

// Reads a record in three stages: every part, then every check, then the taking over. A wreck and
// a carried or dropped robot take nothing.
void Vehicle501_FortressRobo::Deserialize(tpk::SerialStream& stream) {
    const int32_t current = CurrentMove();
    if (durability <= 0.0f || current == kCarried || current == kDropped) return;
    const int64_t raw = stream.ReadInt();
    if (stream.IsFailed() || raw < 0 || raw > 0x7F) {
        tpk::DebugPrint("Vehicle501_FortressRobo::Deserialize( broken flags : dropped )\n");
        return;
    }
    const int32_t flags = static_cast<int32_t>(raw);
    // Everything is read before anything is taken: a record cut short or
    // broken anywhere changes nothing.
    VehicleRiderInput input = seats.empty() ? VehicleRiderInput{} : seats[0].input;
    // The input is read into a copy that starts from the seat's present input, and the seat itself
    // changes only after all checks.
    if (flags & kSendInput) ReadRiderInput(input, stream, kMoveX | kMoveY | kViewX | kViewY);
    Vector position{0.0f, 0.0f, 0.0f, 1.0f}, knock = m_knockBack;
    if (flags & kSendPosition) stream.ReadVector3(position);
    float pitch = m_target[0], yaw = m_target[1];
    if (flags & kSendHeading) {
        pitch = stream.ReadFloat();
        yaw = stream.ReadFloat();
    }
    if (flags & kSendKnockBack) stream.ReadVector3(knock);
    int32_t move = -1, upper = -1, attack = -1, clip = -1, counter = m_sequence;
    if (flags & kSendActions) {
        // The numbers were written as signed bytes, so the cast brings values above 127 back from
        // negative. That leaves one upper bound to test for the two action numbers.
        move = static_cast<uint8_t>(stream.ReadInt());
        upper = static_cast<uint8_t>(stream.ReadInt());
        attack = static_cast<int32_t>(stream.ReadInt());
        clip = static_cast<int32_t>(stream.ReadInt());
        counter = static_cast<uint8_t>(stream.ReadInt());
    }
    std::vector<std::pair<int32_t, int32_t>> sequences;
    if (flags & kSendSequences) {
        const int64_t count = stream.ReadInt();
        for (int64_t i = 0; i < count && i < 127 && !stream.IsFailed(); ++i) {
            const int32_t progress = static_cast<int32_t>(stream.ReadInt());
            const int32_t frames = static_cast<int32_t>(stream.ReadInt());
            sequences.emplace_back(progress, frames);
        }
    }
    // Parts that are not in the record keep the robot's present values, so the checks below can
    // look at them without asking for the flag.
    int64_t countdown = m_countdown, set = m_set, state = static_cast<int64_t>(seed2), step = m_setStep;
    if (flags & kSendAi) {
        countdown = stream.ReadInt();
        set = stream.ReadInt();
        state = stream.ReadInt();
        step = stream.ReadInt();
    }
    if (stream.IsFailed() || !FrFinite(position) || !FrFinite(knock) || !std::isfinite(pitch) || !std::isfinite(yaw)) {
        tpk::DebugPrint("Vehicle501_FortressRobo::Deserialize( broken record : dropped )\n");
        return;
    }
    // The knock-back is held to its own limit here; a peer's beyond it (and
    // the halves' rounding) is no knock this robot could have taken.
    if (!RemoteMotionInBounds("Vehicle501_FortressRobo::Deserialize", (flags & kSendPosition) ? &position : nullptr,
                              nullptr))
        return;
    if ((flags & kSendKnockBack) && FrLength(knock) > kKnockBackLimit * 1.01f) {
        tpk::DebugPrint("Vehicle501_FortressRobo::Deserialize( knock-back %.1f past %.1f : refused )\n", FrLength(knock),
                        kKnockBackLimit);
        return;
    }
    // A peer's index past the robot's tables drops the record.
    const int32_t sets = m_aiSets && m_aiSets->Is(tpk::TpoValueType::Array) ? m_aiSets->GetArrayCount() : 0;
    // These numbers index the action tables and the attack list. An attack of -1 is allowed and
    // means that none runs.
    if ((flags & kSendActions) &&
        (move >= kMoveCount || upper >= kUpperCount || attack < -1 || attack >= static_cast<int32_t>(m_attacks.size()))) {
        tpk::DebugPrint("Vehicle501_FortressRobo::Deserialize( index out of range : dropped )\n");
        return;
    }
    if ((flags & kSendAi) && (set < -1 || set >= sets || step < 0 || countdown < 0 || countdown > 100000)) {
        tpk::DebugPrint("Vehicle501_FortressRobo::Deserialize( AI set out of range : dropped )\n");
        return;
    }

    if (flags & kSendInput) {
        m_inputGap = 0;
        if (!seats.empty()) seats[0].input = input;
    }
    // The position becomes a target for the sync control and does not move the body here;
    // FollowCopy closes the gap step by step.
    if (flags & kSendPosition) sync.target = {position.x, position.y, position.z, 1.0f};
    if (flags & kSendHeading) {
        m_target[0] = std::clamp(pitch, -kPitchLimit, kPitchLimit);
        m_target[1] = yaw;
    }
    if (flags & kSendKnockBack) m_knockBack = {knock.x, knock.y, knock.z, 0.0f};
    if (flags & kSendActions) {
        // Being carried, dropped, landing, down or getting up each runs its own course on every
        // side. A record neither starts nor ends these states, since a late one would cut a fall
        // short or begin it again.
        auto locked = [](int32_t a) { return a == kCarried || a == kDropped || a == kLanding || a == kDown || a == kGetUp; };
        const int32_t now = CurrentMove();
        if ((move != now || (move == kBodyAttack && attack != m_currentAttack)) && !locked(move) && !locked(now)) {
            if (move == kWalk) {
                // Whether the copy walks is decided by its own input, with the same limit Walk
                // uses on entry; otherwise Walk would at once change back to Stand and the copy
                // would flicker between the two.
                const int32_t want = MoveInput() >= kWalkKeep ? kWalk : kStand;
                if (want != now) ChangeMove(want);
            } else if (move == kBodyAttack) {
                // An attack begins only when the counter differs from the one taken last. Records
                // repeat the running attack many times, and without this test each could start it
                // again.
                if (static_cast<uint8_t>(counter) != m_sequence && attack >= 0) {
                    m_sequence = static_cast<uint8_t>(counter);
                    m_currentAttack = attack;
                    ChangeUpper(kBodyAttackStart);
                }
            } else {
                ChangeMove(move);
            }
        }
        // The counter was already taken when a body attack started above, so the same record
        // cannot start a second attack here.
        if ((upper != CurrentUpper() || attack != m_currentAttack) && (upper == kUpperAttack || upper == kUpperRecover) &&
            static_cast<uint8_t>(counter) != m_sequence && attack >= 0) {
            m_sequence = static_cast<uint8_t>(counter);
            m_currentAttack = attack;
            ChangeUpper(upper);
        }
        // Looks for the sender's walk clip in the copy's own tables. A different clip is started
        // afresh, while the same one only gets its speed, so the step is not torn back to its
        // start; the windows close as they do in WalkStep.
        for (int32_t d = 0; d < 4 && clip >= 0; ++d)
            for (int32_t f = 0; f < 2; ++f) {
                if (clip != m_walkBegin[d][f] && clip != m_walkClip[d][f]) continue;
                xgl::anm::CASController& c = Model().Controller();
                const auto* layer = c.IsInitialized() && m_layerMain >= 0 ? c.GetLayer(m_layerMain) : nullptr;
                if (layer && layer->animation != clip) PlayMain(clip, kWalkSpeed, true);
                else PlayMain(-1, kWalkSpeed, false);
                m_stateFlags &= ~(kFlagAttack | kFlagMove);
                m_walkDirection = d;
                m_walkFoot = f;
                // Ends the outer loop as well, since the break leaves only the inner one.
                d = 4;
                break;
            }
    }
    for (size_t i = 0; i < sequences.size() && i < m_attacks.size(); ++i) {
        // Only negative values are raised to 0 here; MatchSequence tests the upper end against the
        // attack's own masks.
        m_attacks[i].progress = std::max(sequences[i].first, 0);
        m_attacks[i].frames = std::max(sequences[i].second, 0);
    }
    // How much is taken depends on what the copy is doing. While it seeks or has no target it
    // takes the whole AI state. While its own wait runs it takes a wait that is also still
    // running. Once both sides have a set, only the random state is taken, so a set being played
    // is not disturbed.
    if (flags & kSendAi) {
        GameObjectBase* target = nullptr;
        if (AiSeeking() || !TargetCounts(target)) {
            m_countdown = static_cast<int32_t>(countdown);
            m_set = static_cast<int32_t>(set);
            seed2 = static_cast<uint64_t>(state);
            m_setStep = static_cast<int32_t>(step);
        } else if (m_countdown != 0) {
            if (countdown > 0) {
                m_setStep = 0;
                m_countdown = static_cast<int32_t>(countdown);
                seed2 = static_cast<uint64_t>(state);
            }
        } else if (countdown <= 0 && set >= 0 && m_set >= 0) {
            seed2 = static_cast<uint64_t>(state);
        }
    }
}

class Vehicle501_FortressRobo::SyncReach final : public net::HumanCharacterSyncControl::SyncChecker {
public:
    // Reached means less than 2 units away on the ground; a difference in height does not count.
    // An offset of (1, 1) is about 1.41 and passes, one of (2, 0) does not.
    bool Check(const Vector& position, const Vector& target, const Vector&) override {
        return std::hypot(target.x - position.x, target.z - position.z) < 2.0f;
    }
};

void Vehicle501_FortressRobo::FollowCopy() {
    SyncReach reach;
    sync.StepWalkBody(*this, walk, reach);
}

// The holder of the first seat moves its robot by itself, so there the sync control is off.
// Everywhere else the copy is drawn towards the last position received, as long as the robot has
// durability left.
void Vehicle501_FortressRobo::OnlineUpdate() {
    if (durability > 0.0f) VehicleBase::OnlineUpdate();
    if (!IsOnlineMode()) return;
    if (durability > 0.0f) StepHitSync();
    if (IsSeatLocal(0)) {
        m_inputGap = 0;
        sync.Disable();
        return;
    }
    // Every record with input sets the gap back to 0. When records stay away for longer than
    // kInputGap steps the input is cleared, so a copy does not walk on forever with the last stick
    // position it heard of.
    if (m_inputGap++ == kInputGap) {
        if (!seats.empty()) seats[0].input.Clear();
        m_inputGap = 0;
    }
    if (durability > 0.0f) FollowCopy();
    else sync.Disable();
}
