/*
 * Runs a rider-driven robot that walks on a clinging body, jumps, dodges, fires up to three weapon
 * slots and burns out in stages when destroyed. PreUpdate turns seat 0's raw input into `inputs`
 * and poses the model; Update then smooths that input into turn and walk, hands a velocity to
 * `cling` and steps the action table. The actions meet the passes in `m_operations`: an action
 * writes which operations it permits on entry, and Update consults that mask before it turns,
 * walks, jumps, dodges or fires. Online, the side that holds seat 0 records and sends its state,
 * while a copy replays the received input and is pulled toward the received snapshots.
 */
#include "game/vehicles/Vehicle502_GroundRobo.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectMessage.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "game/vehicles/VehicleSceneLight.h"
#include "graphics/model/ModelInstance.h"
#include "platform/physics/GroupFilter.h"

namespace {

namespace mt = tpk::mt;
using mt::Vector;
using vehicle_params::Number;

constexpr float kGrTwoPi = 6.2831855f;
constexpr float kGrHalfPi = 1.5707964f;
constexpr float kGrPi = 3.1415927f;

// Reads one number of a parameter array; a null array takes the same path as a missing element and
// ends in the fallback, so callers need not test for optional lists.
float GrElement(const tpk::TpoValue* array, int32_t i, float fallback) {
    return Number(array ? array->GetElement(i) : nullptr, fallback);
}

float GrLength(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The order is part of the contract: the constructor stores entry k in `m_clips[k]`, and the
// actions look the clips up by their kClip constants. A clip added here needs its constant at the
// same position.
const char16_t* const kGrBaseClips[] = {u"stand", u"turn_l", u"turn_r", u"walk_f", u"walk_b", u"walk_l", u"walk_r"};
const char16_t* const kGrVariantBases[] = {u"jump_begin", u"jump_up", u"jump_down", u"landing"};
// The order matches the result of VariantIndex: 0 is the plain clip, then forward, left, back,
// right. Reordering it would play a jump clip for the wrong direction.
const char16_t* const kGrSuffixes[] = {u"", u"_f", u"_l", u"_b", u"_r"};
// Indexed by the kVar constants, so the names must stay in that order.
const char16_t* const kGrVariables[] = {u"walk_animation_speed", u"turn_animation_speed", u"turn_speed", u"dir_lerp",
                                      u"angle"};

}  // namespace

// ---- Pure rules ----

bool Vehicle502_GroundRobo::DirectionSector(const Vector& v, float minimum, int32_t& sector, float& fraction) {
    sector = 0;
    fraction = 0.0f;
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(GrLength(v) >= minimum)) return false;
    float a = std::atan2(v.x, v.z);
    if (a < 0.0f) a += kGrTwoPi;
    const float c = a * 4.0f / kGrTwoPi;
    // A tiny negative angle can round to a full turn when 2pi is added, which makes c exactly 4;
    // the remainder brings that back to sector 0.
    sector = static_cast<int32_t>(c) % 4;
    fraction = c - std::floor(c);
    return true;
}

// Picks the suffix of a directional clip by the nearest axis, unlike DirectionSector, which rounds
// down. For (1, 0, 0) the scaled angle 1 plus 0.5 truncates to 1, giving 2, the left clip. For
// (-0.1, 0, 1) it is about 4.44, truncated to 4, masked to 0, giving 1, the forward clip.
int32_t Vehicle502_GroundRobo::VariantIndex(const Vector& v, float minimum) {
    if (!(GrLength(v) >= minimum)) return 0;
    // The length counts y as well, so a purely vertical motion gets here with no heading; it takes
    // the forward clip.
    if (v.x == 0.0f && v.z == 0.0f) return 1;
    float a = std::atan2(v.x, v.z);
    if (a < 0.0f) a += kGrTwoPi;
    return (static_cast<int32_t>(a * 4.0f / kGrTwoPi + 0.5f) & 3) + 1;
}

// Positive x is the robot's left, because ReadInputs negates the stick. The result is -1 while the
// stick is not pushed far enough sideways, and Update then starts no dodge.
int32_t Vehicle502_GroundRobo::DodgeAction(float moveX) {
    if (moveX > kMoving) return kDodgeL;
    if (moveX < -kMoving) return kDodgeR;
    return -1;
}

// The multiples of 8 within the range are 64, 72 and so on up to 176, which makes 15 bursts.
bool Vehicle502_GroundRobo::IsBurstStep(int32_t step) { return step >= 61 && step <= 180 && step % 8 == 0; }

// Closes the fraction kSmoothing of the remaining gap per call, so the result depends on being
// called once per step.
Vector Vehicle502_GroundRobo::Smooth(const Vector& s, const Vector& t) {
    return {s.x + (t.x - s.x) * kSmoothing, s.y + (t.y - s.y) * kSmoothing, s.z + (t.z - s.z) * kSmoothing,
            s.w + (t.w - s.w) * kSmoothing};
}

// ---- Construction ----

Vehicle502_GroundRobo::Vehicle502_GroundRobo(InitParam& param) : VehicleBase(param, 1) {
    // The table is filled with -1 before the animation setup, which may be skipped; Play takes a
    // negative index as "no clip".
    for (int32_t& clip : m_clips) clip = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    const tpk::TpoValue* setting = document.FindValue(kKeyClingSetting);
    const float size = GrElement(setting, 0, 0.5f);
    const uint32_t word = pal::physics::GroupFilter::CalcFilterInfo(kBodyLayer, 0, 0, 0);
    cling.Create(xgs::game::PhysicsWorld::GetScene(), GetWorld(), size, size * 0.5f, word, kBodyLayer);
    // The body falls under twice the world's gravity: a world value of -10 on y becomes -20 here.
    if (cling.world) {
        const pal::physics::Vector4 g = cling.world->GetGravity();
        cling.gravity = {g.x * 2.0f, g.y * 2.0f, g.z * 2.0f, 1.0f};
    }
    if (pal::physics::RigidBody* body = cling.GetBody()) {
        // The cast fixes which base class address is stored in the property. A reader has to take
        // the pointer back as the same SceneObject type, or the address could be off.
        body->SetProperty(xgs::havok::kPropertyOwner,
                          xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(this)));
        Ragdoll().KeepApartFrom(body);
        ContactDamage().Attach(body, this, 1);
    }
    bounds.Init(GetPosition(), 5, 0.0f, -1000.0f, 1000.0f);
    sounds.Load(document.FindValue(kKeySeTable));

    xgl::anm::CASController& controller = Model().Controller();
    const int32_t main = GetMainLayer();
    // Without an initialized controller or a main layer the robot still works: the clips and
    // variables stay unset and Finished reports true, so no action waits for an animation.
    if (controller.IsInitialized() && main >= 0) {
        m_weaponLayer = controller.FindLayer(u"weapon");
        if (controller.GetNodeMap().count(u"globalSRT") != 0) controller.SetMotionNode(main, u"globalSRT");
        m_armNode = Model().Nodes().FindNodeIndex(u"arm");
        for (int32_t k = 0; k < 7; ++k) m_clips[k] = controller.GetAnimationIndex(main, kGrBaseClips[k], false);
        for (int32_t b = 0; b < 4; ++b)
            for (int32_t s = 0; s < 5; ++s)
                m_clips[kClipJumpBegin + b * 5 + s] =
                    controller.GetAnimationIndex(main, (std::u16string(kGrVariantBases[b]) + kGrSuffixes[s]).c_str(), false);
        m_clips[kClipDodgeL] = controller.GetAnimationIndex(main, u"dodge_l", false);
        m_clips[kClipDodgeR] = controller.GetAnimationIndex(main, u"dodge_r", false);
        m_clips[kClipDestroy] = controller.GetAnimationIndex(main, u"destroy", false);
        if (m_weaponLayer >= 0) m_aimClip = controller.GetAnimationIndex(m_weaponLayer, u"aim", false);
        for (int32_t v = 0; v < kVarCount; ++v) m_vars[v] = controller.FindVariable(kGrVariables[v]);
    }
    // The position in this list is the action's number. It must follow the action constants, since
    // ChangeAction passes them as indices and peers exchange the same numbers.
    m_table.table.AddMethods<Vehicle502_GroundRobo>(
        this, {&Vehicle502_GroundRobo::StandAction, &Vehicle502_GroundRobo::WalkAction,
               &Vehicle502_GroundRobo::JumpBeginAction, &Vehicle502_GroundRobo::JumpUpAction,
               &Vehicle502_GroundRobo::JumpDownAction, &Vehicle502_GroundRobo::LandingAction,
               &Vehicle502_GroundRobo::DodgeLAction, &Vehicle502_GroundRobo::DodgeRAction,
               &Vehicle502_GroundRobo::DestroyAction, &Vehicle502_GroundRobo::DestroyEndAction});
    walkSync.options = net::WalkCharacterSyncControl::kSnapTurns | net::WalkCharacterSyncControl::kSnapCommits;
    // The sync record starts from the body's present pose, so it holds a real place before the
    // first snapshot. This needs `cling` to have been created above.
    walkSync.sendPosition = FootPosition();
    walkSync.sendRotation = walkSync.lastRotation = cling.orientation;
    m_agent.Bind(&m_table, this);
    m_agent.ChangeAction(static_cast<uint32_t>(kStand));
    m_arm.Bind(this, &m_armRecord);
    m_arm.ChangeState(&Vehicle502_GroundRobo::AimPose);
    // Called last because it uses the weapon slots and the model's locators. Inside a constructor
    // the call resolves to this class's version.
    ApplyMissionSetup(GetMissionSetup());
}

Vehicle502_GroundRobo::~Vehicle502_GroundRobo() {
    sounds.StopAll();
    m_lights.clear();
}

// Reads element 1 as tuning numbers, element 2 as weapons and element 3 as headlights. It can run
// again: tuning and lights are replaced, and a null setup leaves both as they were.
void Vehicle502_GroundRobo::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    if (!setup) return;
    m_setup.clear();
    // An unreadable number inside the list is stored as 0, so the fallback given to Setup()
    // applies just to indices past the list's end.
    if (const tpk::TpoValue* tuning = setup->GetElement(1))
        for (int32_t i = 0; i < tuning->GetArrayCount() && i < 16; ++i) m_setup.push_back(GrElement(tuning, i, 0.0f));
    if (const tpk::TpoValue* weapons = setup->GetElement(2)) {
        for (int32_t i = 0; i < 3 && i < static_cast<int32_t>(WeaponSlots().size()); ++i) {
            const tpk::TpoValue* entry = weapons->GetElement(i);
            const tpk::TpoValue* path = entry && entry->Is(tpk::TpoValueType::Array) ? entry->GetElement(0) : nullptr;
            const char16_t* file = path ? path->GetString() : nullptr;
            // An entry without a file name leaves that slot's weapon unchanged.
            if (!file || !*file) continue;
            VehicleShotRecoil::Holder recoil;
            VehicleShotRecoil::CreateRecoil(recoil, entry->GetElement(1));
            SetWeaponObject(i, file, recoil, weaponPowerScale);
        }
    }
    m_lights.clear();
    const tpk::TpoValue* lights = setup->GetElement(3);
    xgl::gs::TextureFile mask;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) mask = effects->GetLightTexture(kLightMask);
    // An entry holds the locator name, cone angle, range and colour, in that order; missing
    // numbers take the fallbacks below.
    for (int32_t k = 0; lights && k < lights->GetArrayCount() && k < 8; ++k) {
        const tpk::TpoValue* entry = lights->GetElement(k);
        auto light = std::make_unique<Headlight>();
        const tpk::TpoValue* name = entry ? entry->GetElement(0) : nullptr;
        const char16_t* text = name ? name->GetString() : nullptr;
        // A light whose locator is not found is kept all the same; SafeUpdate then places it at
        // the robot's own world matrix.
        if (!text || !Model().GetMabEntry(&light->locator, text))
            tpk::DebugPrint(u"Vehicle502_GroundRobo( headlight locator not found : %ls )\n", text ? text : u"");
        const tpk::TpoValue* rgb = entry ? entry->GetElement(3) : nullptr;
        light->light.Setup(mask, GetWorld(),
                           {GrElement(rgb, 0, 1.0f), GrElement(rgb, 1, 1.0f), GrElement(rgb, 2, 1.0f), 1.0f});
        light->light.m_cone_angle = GrElement(entry, 1, 1.0f);
        light->light.m_range = GrElement(entry, 2, 10.0f);
        // Lights start off; SafeUpdate switches them by the scene's light state.
        light->light.m_enabled = false;
        m_lights.push_back(std::move(light));
    }
}

// ---- Helpers ----

float Vehicle502_GroundRobo::Setup(int32_t i, float fallback) const {
    return i >= 0 && static_cast<size_t>(i) < m_setup.size() ? m_setup[static_cast<size_t>(i)] : fallback;
}

// The layer's speed is set even if the clip is missing. Actions that call this on successive steps
// leave `restart` false, since a restart would hold the clip at its beginning and Finished would
// not come true.
void Vehicle502_GroundRobo::Play(int32_t clip, float speed, bool restart) {
    xgl::anm::CASController& controller = Model().Controller();
    if (!controller.IsInitialized() || GetMainLayer() < 0) return;
    if (clip >= 0 && clip < kClipCount && m_clips[clip] >= 0)
        controller.PlayIndex(GetMainLayer(), m_clips[clip], restart ? xgl::anm::CASController::kPlayRestart : 0);
    if (auto* layer = controller.GetLayer(GetMainLayer())) layer->speed = speed;
}

void Vehicle502_GroundRobo::PlayVariant(int32_t base, const Vector& v, float speed) {
    Play(base + VariantIndex(v, kMoving), speed);
}

// True also when there is nothing to play, so that jump, landing and dodge move on instead of
// waiting forever.
bool Vehicle502_GroundRobo::Finished() const {
    xgl::anm::CASController& controller = const_cast<Vehicle502_GroundRobo*>(this)->Model().Controller();
    return !controller.IsInitialized() || GetMainLayer() < 0 || controller.IsFinished(GetMainLayer());
}

void Vehicle502_GroundRobo::SetVariable(int32_t v, float value) {
    xgl::anm::CASController& controller = Model().Controller();
    if (auto* variable = m_vars[v] >= 0 && controller.IsInitialized() ? controller.GetVariable(m_vars[v]) : nullptr)
        variable->floatValue = value;
}

// The fallback is 1 because the callers multiply by the result; a model without the variable then
// plays at the unscaled speed.
float Vehicle502_GroundRobo::GetVariable(int32_t v) const {
    xgl::anm::CASController& controller = const_cast<Vehicle502_GroundRobo*>(this)->Model().Controller();
    const auto* variable = m_vars[v] >= 0 && controller.IsInitialized() ? controller.GetVariable(m_vars[v]) : nullptr;
    return variable ? variable->floatValue : 1.0f;
}

// Projects the world velocity onto the rows of the world matrix, so y is the speed along the
// robot's own up axis, which may be tilted. Without a body it is zero.
Vector Vehicle502_GroundRobo::LocalBodyVelocity() const {
    const pal::physics::RigidBody* body = cling.GetBody();
    const Vector v = body ? xgs::havok::FromPhysics(body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    const mt::Matrix& w = GetWorld();
    return {mt::Vec3Dot(v, w.GetRow(0)), mt::Vec3Dot(v, w.GetRow(1)), mt::Vec3Dot(v, w.GetRow(2)), 0.0f};
}

void Vehicle502_GroundRobo::PlayRow(int32_t row, const Vector& at) { PlaySePresetAt(sounds.GetPreset(row), at); }

// Turns the table's "no action" marker into -1, which fails the comparisons with action constants.
int32_t Vehicle502_GroundRobo::CurrentAction() const {
    const uint8_t index = m_agent.GetCurrentActionIndex();
    return index == StateMachineTable::kNoAction ? -1 : index;
}

void Vehicle502_GroundRobo::ChangeAction(int32_t action) { m_agent.ChangeAction(static_cast<uint32_t>(action)); }

// ---- Actions ----

void Vehicle502_GroundRobo::StandAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_operations = kOpAll;
        Play(kClipStand, 1.0f);
        return;
    }
    if (phase != 1) return;
    if (GrLength(m_walk) >= kMoving) {
        ChangeAction(kWalk);
    } else if (std::fabs(inputs.view.y) > kMoving) {
        // The clip's speed follows the turn rate relative to a rate of 0.02. With the view at 0.5,
        // tuning 0.04 and the variable at 1, it is 0.5 * 2 * 1 = 1.
        const float speed = std::fabs(inputs.view.y) * (Setup(1, 0.02f) / 0.02f) * GetVariable(kVarTurnSpeed);
        Play(inputs.view.y > 0.0f ? kClipTurnL : kClipTurnR, speed);
    } else {
        Play(kClipStand, 1.0f);
    }
}

void Vehicle502_GroundRobo::WalkAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_operations = kOpAll;
        // Starts frozen; phase 1 sets the speed from the smoothed walk vector.
        Play(kClipWalkF, 0.0f);
        return;
    }
    if (phase != 1) return;
    const float speed = GrLength(m_walk) * GetVariable(kVarWalkSpeed);
    const float target = m_walkTarget.x * m_walkTarget.x + m_walkTarget.y * m_walkTarget.y +
                         m_walkTarget.z * m_walkTarget.z;
    // Standing needs both the smoothed walk and its target to be small. The target is compared
    // squared, so 1e-4 means a length of 0.01. While the smoothed value is low but the rider still
    // pushes, the action stays and does not flip back and forth.
    if (GrLength(m_walk) < kMoving && target < 1e-4f) {
        ChangeAction(kStand);
        return;
    }
    int32_t sector = 0;
    float fraction = 0.0f;
    // The result is ignored on purpose: below the threshold the sector is 0 and the fraction 0, so
    // the forward clip plays slowly until the action changes.
    DirectionSector(m_walk, kMoving, sector, fraction);
    SetVariable(kVarDirLerp, fraction);
    static constexpr int32_t kBySector[4] = {kClipWalkF, kClipWalkL, kClipWalkB, kClipWalkR};
    Play(kBySector[sector], speed);
}

// The crouch before the jump. The clip's direction follows the stick on each step, and the stick
// at the moment the clip ends decides the launch, so the rider can still steer until then.
void Vehicle502_GroundRobo::JumpBeginAction(int32_t phase, void*, void*) {
    if (phase == 0) m_operations = kOpFire;
    if (phase > 1) return;
    PlayVariant(kClipJumpBegin, inputs.move, Setup(2, 1.0f));
    if (phase == 1 && Finished()) {
        const mt::Matrix& w = GetWorld();
        const float h = Setup(3, 0.0f), v = Setup(4, 0.0f);
        // The sideways part scales with the stick and the upward part does not: with h = 10, v =
        // 20 and the stick at x = 0.5 the local launch is (5, 20, 0). The loop turns it into world
        // space along the matrix rows.
        const Vector local{h * inputs.move.x, v, h * inputs.move.z, 0.0f};
        Vector launch{0.0f, 0.0f, 0.0f, 1.0f};
        for (int r = 0; r < 3; ++r) {
            const Vector row = w.GetRow(r);
            const float k = r == 0 ? local.x : (r == 1 ? local.y : local.z);
            launch = {launch.x + row.x * k, launch.y + row.y * k, launch.z + row.z * k, 1.0f};
        }
        // The three fields belong together: the velocity carries the body, `clinging` is cleared
        // so that Update stops writing the walking velocity, and the release steps accompany the
        // let-go. Deserialize sets the same three for a copy.
        cling.fallVelocity = launch;
        cling.clinging = 0;
        cling.releaseSteps = 8;
        ChangeAction(kJumpUp);
    }
}

void Vehicle502_GroundRobo::JumpUpAction(int32_t phase, void*, void*) {
    if (phase == 0) m_operations = kOpTurn | kOpFire;
    if (phase > 1) return;
    PlayVariant(kClipJumpUp, LocalBodyVelocity(), 1.0f);
    if (phase != 1) return;
    // Landing is tested first, so a robot that touches a surface while still rising lands without
    // passing through the falling action.
    if (cling.clinging) ChangeAction(kLanding);
    else if (LocalBodyVelocity().y < 0.0f) ChangeAction(kJumpDown);
}

void Vehicle502_GroundRobo::JumpDownAction(int32_t phase, void*, void*) {
    if (phase == 0) m_operations = kOpTurn | kOpFire;
    if (phase > 1) return;
    PlayVariant(kClipJumpDown, LocalBodyVelocity(), 1.0f);
    if (phase == 1 && cling.clinging) ChangeAction(kLanding);
}

// The clip is chosen once, from the velocity at touchdown; later steps just wait for it to end.
void Vehicle502_GroundRobo::LandingAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_operations = kOpFire;
        PlayVariant(kClipLanding, LocalBodyVelocity(), 1.0f);
    } else if (phase == 1 && Finished()) {
        ChangeAction(kStand);
    }
}

// No operation is allowed during a dodge, so the movement comes from the clip's root motion plus
// what remains of the smoothed walk. The restart lets a second dodge play from the beginning.
void Vehicle502_GroundRobo::DodgeLAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_operations = 0;
        Play(kClipDodgeL, Setup(6, 1.0f), true);
    } else if (phase == 1 && Finished()) {
        ChangeAction(kStand);
    }
}

void Vehicle502_GroundRobo::DodgeRAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_operations = 0;
        Play(kClipDodgeR, Setup(6, 1.0f), true);
    } else if (phase == 1 && Finished()) {
        ChangeAction(kStand);
    }
}

// The first of two stages: the ragdoll bodies are activated and a small explosion starts it, fires
// burst along the model, and at step 240 the final stage takes over.
void Vehicle502_GroundRobo::DestroyAction(int32_t phase, void*, void*) {
    const Vector up = GetWorld().GetRow(1);
    if (phase == 0) {
        m_operations = 0;
        Ragdoll().ActivateAllBodies();
        Play(kClipDestroy, 1.0f);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnExplosion(GetPosition(), up, 1.4f, 1.0f);
        PlayRow(kSeDestruction, GetPosition());
        return;
    }
    if (phase != 1) return;
    const int32_t step = m_table.steps;
    if (IsBurstStep(step)) {
        // A point on the wreck: the model's nodes in turn.
        Vector at = GetPosition();
        const tpm::ModelGpuData& nodes = Model().Nodes();
        // Walks through the nodes by burst number: with 5 nodes, step 64 takes node 3 and step 72
        // takes node 4. A model without nodes burns at its position.
        if (!nodes.nodes.empty()) at = nodes.nodes[static_cast<size_t>(step / 8) % nodes.nodes.size()].world.GetRow(3);
        const Vector normal = up;
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnLargeFire(at, normal, 0.7f);
        PlayRow(kSeBurst, at);
    }
    if (step >= 240) ChangeAction(kDestroyEnd);
}

void Vehicle502_GroundRobo::DestroyEndAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnExplosion(GetPosition(), GetWorld().GetRow(1), 3.0f, 1.0f);
        PlayRow(kSeFinal, GetPosition());
        return;
    }
    // The robot stays for 60 more steps after the final explosion. This needs the table's step
    // count to start anew with the action, as it has already passed 240 in the stage before.
    if (phase == 1 && m_table.steps > 60) Remove();
}

// Starts the aim clip once on the weapon layer; the aim itself comes from the angle variable that
// Update sets.
void Vehicle502_GroundRobo::AimPose(int32_t phase, void*, void*) {
    if (phase != 0 || m_weaponLayer < 0 || m_aimClip < 0) return;
    xgl::anm::CASController& controller = Model().Controller();
    controller.PlayIndex(m_weaponLayer, m_aimClip, 0);
    if (auto* layer = controller.GetLayer(m_weaponLayer)) layer->speed = 1.0f;
}

// ---- Passes ----

void Vehicle502_GroundRobo::SafeUpdate() {
    VehicleBase::SafeUpdate();
    const bool on = VehicleSceneLight::IsOn();
    // The light matrix must be refreshed before its projection is updated, or the cone would lag
    // behind the robot.
    for (auto& light : m_lights) {
        light->light.m_enabled = on;
        if (light->locator.IsValid()) light->locator.GetWorldMatrix(light->light.m_matrix);
        else light->light.m_matrix = GetWorld();
        light->light.UpdateProjection();
    }
}

// Rebuilds the inputs from nothing, so a step without seats leaves the robot with no commands.
void Vehicle502_GroundRobo::ReadInputs() {
    inputs = Inputs{};
    if (seats.empty()) return;
    const VehicleRiderInput& in = seats[0].input;
    // The signs turn stick axes into the robot's: +x is left and +z forward. The view is stored as
    // rotations, with pitch in x (from the stick's y) and yaw in y (from its x).
    inputs.move = {-in.move.x, 0.0f, -in.move.y, 1.0f};
    inputs.view = {-in.aim.y, -in.aim.x, 0.0f, 1.0f};
    // Input may come from a peer. A NaN let through would stay in the smoothed turn and walk for
    // good, since each new value is built from the last.
    for (float* v : {&inputs.move.x, &inputs.move.z, &inputs.view.x, &inputs.view.y})
        if (!std::isfinite(*v)) *v = 0.0f;
    inputs.jump = (in.buttons & 0x03) != 0;
    inputs.fire = in.triggers[1] > 0.5f;
    inputs.weapon1 = (in.buttons & 0x10) != 0;
    inputs.weapon2 = (in.buttons & 0x20) != 0;
    inputs.dodge = in.triggers[0] > 0.5f;
}

void Vehicle502_GroundRobo::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    ReadInputs();
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized() && GetMainLayer() >= 0) {
        // Time advances before the poses are computed, and the weapon layer is computed after the
        // main one.
        controller.Update(1.0f);
        controller.ComputePose(GetMainLayer());
        if (m_weaponLayer >= 0) controller.ComputePose(m_weaponLayer);
        controller.DispatchEvents();
    }
}

// The order matters: the position is corrected, the world matrix is taken from the body, input
// becomes velocity, `cling` moves, and then the actions run on the result. The mask read in the
// first half is thus the one left by the action of an earlier step.
void Vehicle502_GroundRobo::Update(const xgs::game::UpdateContext& context) {
    if (durability > 0.0f && cling.GetBody()) {
        if ((bounds.flags & 0x7) != 0) {
            Vector corrected;
            // Done before GetTransform, so this step's world matrix already has the corrected
            // place. A destroyed robot is no longer held in bounds.
            if (bounds.Extend(corrected, cling.position) != 0) cling.SetPosition(corrected);
        }
    }
    mt::Matrix world;
    cling.GetTransform(world, true, nullptr);
    if (cling.GetBody()) SetWorld(world);

    // When turning is not permitted the target becomes zero but the smoothing continues, so the
    // turn fades out instead of stopping dead. The walk below works the same way.
    m_turnTarget = (m_operations & kOpTurn) ? mt::Vector{inputs.view.x * Setup(1, 0.0f), inputs.view.y * Setup(1, 0.0f),
                                                         0.0f, 1.0f}
                                            : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    m_turn = Smooth(m_turn, m_turnTarget);
    if (cling.GetBody()) cling.Turn(m_turn.y);
    m_walkTarget = (m_operations & kOpWalk)
                       ? Vector{inputs.move.x * Setup(0, 0.0f), 0.0f, inputs.move.z * Setup(0, 0.0f), 1.0f}
                       : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    m_walk = Smooth(m_walk, m_walkTarget);
    const mt::Matrix& w = GetWorld();
    Vector worldWalk{0.0f, 0.0f, 0.0f, 0.0f};
    for (int r = 0; r < 3; ++r) {
        const Vector row = w.GetRow(r);
        const float k = r == 0 ? m_walk.x : (r == 1 ? m_walk.y : m_walk.z);
        worldWalk = {worldWalk.x + row.x * k, worldWalk.y + row.y * k, worldWalk.z + row.z * k, 0.0f};
    }
    const int32_t action = CurrentAction();
    // Jump wins over dodge when both are pressed. A dodge also needs the stick pushed to a side.
    if ((m_operations & kOpJump) && inputs.jump) ChangeAction(kJumpBegin);
    else if ((m_operations & kOpDodge) && inputs.dodge && DodgeAction(inputs.move.x) >= 0)
        ChangeAction(DodgeAction(inputs.move.x));
    (void)action;
    if (m_operations & kOpFire) {
        const bool wants[3] = {inputs.fire, inputs.weapon1, inputs.weapon2};
        for (int32_t i = 0; i < 3 && i < static_cast<int32_t>(WeaponSlots().size()); ++i)
            if (wants[i]) PullTrigger(i);
    }
    Vector root{0.0f, 0.0f, 0.0f, 0.0f};
    xgl::anm::CASController& controller = Model().Controller();
    const auto* layer = controller.IsInitialized() && GetMainLayer() >= 0 ? controller.GetLayer(GetMainLayer()) : nullptr;
    if (layer && layer->motionValid) {
        // The clip's motion per step is scaled to a velocity and turned into world space along the
        // matrix rows; `m_push` is added in the robot's frame.
        const Vector t = layer->motionTranslation;
        const Vector local{t.x * kRootMotionScale + m_push.x, t.y * kRootMotionScale + m_push.y,
                           t.z * kRootMotionScale + m_push.z, 0.0f};
        for (int r = 0; r < 3; ++r) {
            const Vector row = w.GetRow(r);
            const float k = r == 0 ? local.x : (r == 1 ? local.y : local.z);
            root = {root.x + row.x * k, root.y + row.y * k, root.z + row.z * k, 0.0f};
        }
    }
    const bool present = (!seats.empty() && seats[0].occupant) || IsAiDriven();
    // Plays a sound when the robot goes from undriven to driven or back; an AI counts as a driver.
    if (present != m_pilotPresent) PlayRow(present ? kSeBoard : kSeAlight, GetPosition());
    m_pilotPresent = present;
    // The walking velocity is written just while the body clings. In the air `cling` carries it by
    // the fall velocity, which this write would cancel.
    if (pal::physics::RigidBody* body = cling.GetBody(); body && durability > 0.0f && cling.clinging) {
        Vector v = mt::Vec3Add(root, worldWalk);
        // The correction comes from FollowWalkSync and is cleared at the start of the next
        // OnlineUpdate.
        if (m_corrected) v = mt::Vec3Add(v, m_correction);
        body->Activate();
        body->SetLinearVelocity({v.x, v.y, v.z, 0.0f});
    }
    cling.Update(context.elapsed);
    // The push loses 5% per step: 10 becomes 9.5, then 9.025, and about half is left after 14
    // steps.
    m_push = mt::Vec3Scale(m_push, 0.95f);
    StateMachine::Step(m_table, context);
    m_aimPitch = std::clamp(m_aimPitch + inputs.view.x * kAimRate, -kGrHalfPi, kGrHalfPi);
    // Maps the pitch range from -pi/2 to pi/2 onto 0 to 1, so a level aim gives 0.5.
    SetVariable(kVarAngle, m_aimPitch / kGrPi + 0.5f);
    SetVariable(kVarTurnRate, m_turn.y);
    tpm::ModelGpuData& nodes = Model().Nodes();
    if (m_armNode >= 0 && static_cast<size_t>(m_armNode) < nodes.nodes.size()) {
        // The arm itself follows the aim: up is a turn about -x.
        mt::Matrix& arm = nodes.nodes[static_cast<size_t>(m_armNode)].local;
        // The node's translation is saved and put back, since the matrix is rebuilt from identity;
        // without it the arm would jump to its parent's origin.
        const Vector place = arm.GetRow(3);
        const float c = std::cos(m_aimPitch), s = std::sin(m_aimPitch);
        arm = mt::kIdentityMatrix;
        arm.SetRow(1, {0.0f, c, s, 0.0f});
        arm.SetRow(2, {0.0f, -s, c, 0.0f});
        arm.SetRow(3, place);
    }
    velocity = cling.GetBody() ? xgs::havok::FromPhysics(cling.GetBody()->GetLinearVelocity()) : Vector{};
    velocity.w = 1.0f;
    // Recorded after the move and the action step, so the snapshot holds this step's final place
    // and action.
    if (IsOnlineMode() && durability > 0.0f && IsSeatLocal(0)) RecordLocalSync();
    VehicleBase::Update(context);
}

bool Vehicle502_GroundRobo::OnMessage(uint32_t code, void* payload) {
    // The robot is destroyed as soon as the water stands above its position. The notice counts as
    // handled even if nothing happens.
    if (code == GameObjectMessage::WaterNotice) {
        const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
        if (notice && durability > 0.0f && notice->height > GetPosition().y) DestroyNow();
        return true;
    }
    // These codes are reported as handled and do not reach the base class.
    if (code == 0x2000 || code == 0x2001 || code == 0x2002) return true;
    return VehicleBase::OnMessage(code, payload);
}

void Vehicle502_GroundRobo::OnDamageReaction(DamageInfo& damage) {
    if (durability <= 0.0f) {
        // Further hits on the wreck come through here too; the flag keeps the riders' exit and the
        // destroy action to a single run.
        if (!m_dead) {
            m_dead = true;
            const bool ai = IsAiDriven();
            for (VehicleSeat& seat : seats)
                if (seat.occupant || ai) Leave(&seat, -1);
            ChangeAction(kDestroy);
        }
        return;
    }
    PlayRow(kSeHit, damage.position);
    feedback[0] = std::clamp(feedback[0], 0.0f, 1.0f);
    // Raises the second feedback value to at least 0.5 for damage with a radius and 0.2 for other
    // hits. A stronger value already present stays, up to 1.
    feedback[1] = std::min(1.0f, std::max(feedback[1], damage.radius > 1e-6f ? 0.5f : 0.2f));
}

// ---- Online ----

Vector Vehicle502_GroundRobo::FootPosition() const {
    const Vector& up = cling.smoothUp;
    return {cling.position.x - up.x * cling.radius, cling.position.y - up.y * cling.radius,
            cling.position.z - up.z * cling.radius, 1.0f};
}

// Clinging alone is not enough: a dodge may also touch the ground, but its motion is not covered
// by the snapshots.
bool Vehicle502_GroundRobo::IsGroundedForSync() const {
    const int32_t action = CurrentAction();
    return cling.clinging != 0 && (action == kStand || action == kWalk || action == kLanding);
}

void Vehicle502_GroundRobo::RecordLocalSync() {
    // The grounded snapshot starts when the robot begins to stand or walk
    // on the ground and ends when it leaves it (a jump, a dodge).
    const bool grounded = IsGroundedForSync();
    if (grounded && !walkSync.active) walkSync.Activate(FootPosition(), cling.orientation);
    else if (!grounded && walkSync.active) walkSync.Commit(true);
    walkSync.SetLocalState(FootPosition(), cling.orientation);
}

void Vehicle502_GroundRobo::FollowWalkSync() {
    // A copy follows the snapshots while it stands or walks on the ground
    // itself; off the ground the launch velocity carries it.
    const bool follows = IsGroundedForSync();
    if (follows && !walkSync.active) walkSync.Follow(FootPosition(), cling.orientation);
    else if (!follows && walkSync.active) walkSync.Commit(false);
    walkSync.moveDirection = (m_operations & kOpWalk) ? Vector{m_walk.x, 0.0f, m_walk.z, 0.0f} : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    // The answer is applied in parts, according to its flags; velocity and position are taken just
    // when finite, so a broken value cannot reach the body.
    net::WalkSyncOutput out;
    walkSync.Update(out, FootPosition(), cling.orientation, GrLength(m_walk) * kSyncStepFactor, cling.clinging != 0,
                    cling.radius);
    auto finite = [](const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    net::ApplySurfaceAnswer(out, cling);
    if ((out.flags & net::WalkSyncOutput::kVelocity) && finite(out.velocity)) {
        // Update adds this to the walking velocity while the body clings; off the ground it goes
        // into `extraVelocity` below instead.
        m_corrected = true;
        m_correction = {out.velocity.x, out.velocity.y, out.velocity.z, 1.0f};
        if (!cling.clinging) {
            // In the air the correction replaces the launch.
            cling.fallVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
            cling.extraVelocity = {out.velocity.x, out.velocity.y, out.velocity.z, 1.0f};
        }
    }
    if (out.flags & net::WalkSyncOutput::kRotation) {
        cling.orientation = out.rotation;
        // A rotation that comes together with a position is a jump to a new place, so the smoothed
        // orientation is set as well and does not swing over from the old one.
        if (out.flags & net::WalkSyncOutput::kPosition) cling.smoothOrientation = out.rotation;
    }
    if ((out.flags & net::WalkSyncOutput::kPosition) && finite(out.position)) cling.SetPosition(out.position);
}

// Writes one record, in the order flags, input, pitch, walk snapshots, action, velocity.
// Deserialize reads in the same order, so a change here needs the same change there. False means
// nothing was written.
bool Vehicle502_GroundRobo::Serialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f || !IsSeatLocal(0)) return false;
    ++m_sendCounter;
    uint8_t flags = kSendInputs | kSendAction;
    // Spreads the load over sends: pitch goes out on counts 4, 8, 12 and the periodic walk data on
    // 1, 5, 9. A sudden turn is sent at once.
    if (m_sendCounter % 4 == 0) flags |= kSendPitch;
    const bool turned = (walkSync.sendFlags & net::WalkCharacterSyncControl::kSnap) &&
                        (walkSync.sendFlags & net::WalkCharacterSyncControl::kChanged);
    if (turned || (walkSync.active && m_sendCounter % 4 == 1)) flags |= kSendWalk;
    // In the air, the current velocity goes with each record, so a copy that missed the jump still
    // catches up.
    if (!cling.clinging && !walkSync.active) flags |= kSendLaunch;
    stream.WriteInt8(static_cast<int8_t>(flags));
    if (!seats.empty()) WriteRiderInput(seats[0].input, stream, kMoveX | kMoveY | kViewX | kViewY);
    if (flags & kSendPitch) stream.WriteFloat(m_aimPitch);
    if (flags & kSendWalk) walkSync.Serialize(stream);
    const int32_t action = CurrentAction();
    // With no action, -1 is written. The reader takes the byte as unsigned, gets 255 and ignores
    // it as past the table.
    stream.WriteInt8(static_cast<int8_t>(action < 0 ? -1 : action));
    if (flags & kSendLaunch) {
        const pal::physics::RigidBody* body = cling.GetBody();
        stream.WriteVector3Half(body ? xgs::havok::FromPhysics(body->GetLinearVelocity()) : Vector{});
    }
    return true;
}

void Vehicle502_GroundRobo::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return;
    const int64_t raw = stream.ReadInt();
    // Five flag bits exist, so a value above 0x1F cannot be a valid record, and the fields after
    // it could not be located.
    if (stream.IsFailed() || raw < 0 || raw > 0x1F) {
        tpk::DebugPrint("Vehicle502_GroundRobo::Deserialize( broken flags : dropped )\n");
        return;
    }
    const int32_t flags = static_cast<int32_t>(raw);
    // Everything is read before anything is taken: a record cut short or
    // broken anywhere changes nothing.
    VehicleRiderInput input = seats.empty() ? VehicleRiderInput{} : seats[0].input;
    if (flags & kSendInputs) ReadRiderInput(input, stream, kMoveX | kMoveY | kViewX | kViewY);
    // A pitch that is absent or not finite keeps the last received one; a finite one is limited to
    // the range Update uses.
    float pitch = m_receivedPitch;
    if (flags & kSendPitch) {
        const float p = stream.ReadFloat();
        if (std::isfinite(p)) pitch = std::clamp(p, -kGrHalfPi, kGrHalfPi);
    }
    // The snapshots are read into a copy, which replaces the real one after the whole record has
    // passed its checks.
    net::WalkCharacterSyncControl sync = walkSync;
    const bool walkRead = (flags & kSendWalk) == 0 || sync.Deserialize(stream);
    int32_t action = -1;
    if (flags & kSendAction) action = static_cast<int32_t>(static_cast<uint8_t>(stream.ReadInt()));
    Vector launch{0.0f, 0.0f, 0.0f, 1.0f};
    bool launched = false;
    if (flags & kSendLaunch) {
        stream.ReadVector3(launch);
        launched = std::isfinite(launch.x) && std::isfinite(launch.y) && std::isfinite(launch.z);
        if (!launched) tpk::DebugPrint("Vehicle502_GroundRobo::Deserialize( velocity not finite : dropped )\n");
    }
    if (stream.IsFailed() || !walkRead) {
        tpk::DebugPrint("Vehicle502_GroundRobo::Deserialize( broken record : dropped )\n");
        return;
    }
    const bool walked = (flags & kSendWalk) && sync.Count() > 0;
    // The newest snapshot's position and the launch velocity must also be plausible; otherwise the
    // whole record is dropped, inputs included.
    if (!RemoteMotionInBounds("Vehicle502_GroundRobo::Deserialize", walked ? &sync.Newest().position : nullptr,
                              launched ? &launch : nullptr))
        return;
    if (flags & kSendInputs) {
        m_inputAge = 0;
        if (!seats.empty()) seats[0].input = input;
    }
    m_receivedPitch = pitch;
    if (flags & kSendWalk) walkSync = sync;
    // A peer's index past the table changes nothing.
    if ((flags & kSendAction) && action < kActionCount && action != CurrentAction()) ChangeAction(action);
    // Done after the action change, so the copy leaves the ground with the sender's velocity, as
    // at the end of JumpBeginAction.
    if (launched) {
        cling.fallVelocity = {launch.x, launch.y, launch.z, 1.0f};
        cling.clinging = 0;
        cling.releaseSteps = 8;
    }
}

void Vehicle502_GroundRobo::OnlineUpdate() {
    if (durability <= 0.0f) return;
    VehicleBase::OnlineUpdate();
    // Cleared each time so that a correction does not outlive the step it was computed for.
    m_corrected = false;
    m_correction = {0.0f, 0.0f, 0.0f, 1.0f};
    if (IsSeatLocal(0)) {
        m_inputAge = 0;
        // Keeps the received pitch equal to the own one, so the aim does not drift to an old value
        // if the seat passes to a peer.
        m_receivedPitch = m_aimPitch;
        return;
    }
    // Between records the copy goes on with the last input. Once kInputHold steps pass without a
    // new one the input is cleared, so a lost connection does not leave the robot walking.
    if (++m_inputAge >= kInputHold) {
        if (!seats.empty()) seats[0].input.Clear();
        m_inputAge = 0;
    }
    // Closes 1% of the gap per step: a difference of 0.5 shrinks by 0.005 at first and is halved
    // after about 69 steps. The replayed view input does the quick part, and this removes the
    // remaining drift.
    m_aimPitch += (m_receivedPitch - m_aimPitch) * 0.01f;
    FollowWalkSync();
}
