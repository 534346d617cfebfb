/*
 * Drives a walking vehicle as a state machine whose actions pick animation clips and set the
 * shared `walk` object, whose physics body gives the vehicle its place. Update keeps a fixed
 * order: take the place from physics, choose power, read the seats, turn the aims, steer, run the
 * current action, step the body, fire, advance the animation, write the nodes. Animation events
 * set the foot, take-off and jump-cancel fields that the actions read. Death releases the walking
 * body, and the vehicle then follows its ragdoll. Online, the peer with the driver's seat local
 * sends the motion and the others ease towards it.
 */
#include "game/vehicles/VehicleWalkRobo.h"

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
#include "framework/scene/System.h"
#include "game/effects/Booster.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "graphics/model/ModelInstance.h"

namespace {

namespace mt = tpk::mt;
using mt::Vector;
using vehicle_params::Number;

constexpr float kWrDegree = 0.017453292f;
constexpr float kWrHalfPi = 1.5707964f;
constexpr float kWrPi = 3.1415927f;
constexpr float kWrTiny = 1.1920929e-7f;

// A null array gives the fallback, so callers can pass on a failed lookup without testing it
// first.
float WrElement(const tpk::TpoValue* array, int32_t i, float fallback) {
    return Number(array ? array->GetElement(i) : nullptr, fallback);
}

// Values within kWrTiny of zero count as zero, so a stick resting at 1e-8 gives no direction. A
// NaN fails both comparisons and gives 0 too.
int32_t WrSign(float v) { return v > kWrTiny ? 1 : (v < -kWrTiny ? -1 : 0); }

// The clip of a sign: none, forward, back.
int32_t WrBySign(float v, int32_t none, int32_t forward, int32_t back) {
    const int32_t s = WrSign(v);
    return s > 0 ? forward : (s < 0 ? back : none);
}

}  // namespace

// The order must match the clip constants, because SetupAnimations stores the index of name k in
// m_clips[k]. A big robot looks up just the first kBigClipCount names, so the clips it needs have
// to stay at the front.
const char16_t* const VehicleWalkRobo::kClipNames[kClipCount] = {
    u"Sleep",     u"WakeUp",   u"Stand",    u"WalkB",     u"WalkF",     u"WalkEndBL", u"WalkEndBR", u"WalkEndFL",
    u"WalkEndFR", u"TurnL",    u"TurnR",    u"Jump",      u"Hovering",  u"Landing",   u"JumpB",     u"HoveringB",
    u"LandingB",  u"JumpF",    u"HoveringF", u"LandingF", u"Dead",      u"RunB",      u"RunF"};

// ---- Contact sounds ----

bool WalkRoboContactPlaySeProcedure::IsFootfall(const ContactInfo& contact) {
    // Contact data of another type, or a contact that breaks an object, is no footfall. Otherwise
    // the normal must lean towards `up`: a floor normal equal to `up` gives a dot of 1 and counts,
    // a vertical wall gives 0 and does not.
    const auto* extra = dynamic_cast<const VehicleSeHelper::ExtendContactData*>(contact.userData.get());
    if (!extra || extra->breaksObject) return false;
    return mt::Vec3Dot(contact.normal, extra->up) > 0.0f;
}

bool WalkRoboContactPlaySeProcedure::Accept(pal::physics::RigidBody* other, const ContactInfo& contact) {
    // A negative separating velocity means the bodies are closing in. Contacts that slide or part
    // are turned down before the base class rule is asked.
    return contact.separatingVelocity < 0.0f && ContactPlaySeProcedureBase::Accept(other, contact);
}

void WalkRoboContactPlaySeProcedure::OnContact(ContactInfo& contact) {
    // Footfalls end here without a sound from this class; the remaining contacts take the base
    // class path.
    if (IsFootfall(contact)) return;
    ContactPlaySeProcedureBase::OnContact(contact);
}

// ---- Pure rules ----

std::unique_ptr<walkrobo::AimInputController> VehicleWalkRobo::MakeController(int32_t kind) {
    // An unknown kind gives null, which SetupPilots turns into an empty pilot place.
    switch (kind) {
        case kGunner: return std::make_unique<GunnerInputController>();
        case kAimOnly: return std::make_unique<AimInputController>();
        case kBigGunner: return std::make_unique<BigGunnerInputController>();
        default: return nullptr;
    }
}

// The buttons of all pilots form one run of numbers. If pilot 0 has two buttons and pilot 1 has
// one, they own 0 to 1 and 2. A table {2, 0} then fires slot 0 on pilot 1's bit 0 and slot 1 on
// pilot 0's bit 0. A table value of -1 lies below the first range, so its slot does not fire.
std::vector<int32_t> VehicleWalkRobo::FiringSlots(const std::vector<const AimInputController*>& pilots,
                                                  const std::vector<int32_t>& table) {
    std::vector<int32_t> slots;
    for (size_t slot = 0; slot < table.size(); ++slot) {
        const int32_t d = table[slot];
        int32_t first = 0;
        for (const AimInputController* pilot : pilots) {
            // A null pilot uses up no button numbers. SetupPilots counts firstButton the same way,
            // and the two must agree.
            if (!pilot) continue;
            const int32_t count = pilot->GetButtonCount();
            if (d >= first && d < first + count) {
                if ((pilot->Current() & (1u << (d - first))) != 0) slots.push_back(static_cast<int32_t>(slot));
                break;
            }
            first += count;
        }
    }
    return slots;
}

// Returns the action to change to, or -1 for no change. A taken seat wakes a sleeper and disturbs
// no other action; an empty robot goes to sleep from whatever it is doing, even in the air, unless
// it is already asleep or dead.
int32_t VehicleWalkRobo::PowerAction(bool anySeatTaken, int32_t current) {
    if (anySeatTaken) return current == kActSleep ? kActWakeUp : -1;
    return current != kActSleep && current != kActDead ? kActSleep : -1;
}

bool VehicleWalkRobo::FallsIntoHovering(int32_t airborne, int32_t current) {
    // Shorter losses of ground, such as a step down, leave the current action running.
    if (airborne < walkrobo::WalkRoboCtrlWalk::kAirborneSteps) return false;
    switch (current) {
        // These actions handle the air themselves or must not be cut off: Jump makes its own
        // change to Hovering, and Sleep and WakeUp play their own landing.
        case kActSleep: case kActWakeUp: case kActJump: case kActHovering: case kActLanding: case kActDead:
            return false;
        default: return true;
    }
}

// Foot 0 is the left and 1 the right. Runs share the end clips of walks, so kRunF with foot 1
// gives kWalkEndFR. A clip that is neither walk nor run gives -1, and WalkEnd then goes straight
// to Stand.
int32_t VehicleWalkRobo::WalkEndClip(int32_t playing, int32_t foot) {
    const bool back = playing == kWalkB || playing == kRunB;
    const bool forward = playing == kWalkF || playing == kRunF;
    if ((!back && !forward) || (foot != 0 && foot != 1)) return -1;
    if (back) return foot == 0 ? kWalkEndBL : kWalkEndBR;
    return foot == 0 ? kWalkEndFL : kWalkEndFR;
}

// A negative threshold switches running off, while a threshold of zero would mean running at any
// speed. The velocity's sign is dropped, so -0.3 against a threshold of 0.2 counts as running
// backwards.
bool VehicleWalkRobo::IsRunning(bool big, float changeRunSpeed, float forwardVelocity) {
    return !big && changeRunSpeed >= 0.0f && changeRunSpeed <= std::fabs(forwardVelocity);
}

int32_t VehicleWalkRobo::OnReceivedAction(int32_t current, int32_t received, int32_t actionCount) {
    // The order of the tests matters. A robot already dead here answers kDestroy even to a
    // matching Dead, so this has to come before the equality test.
    if (current == kActDead) return kDestroy;
    if (received == current) return kKeep;
    if (received == kActDead) return kDestroy;
    // Indices come from peers: one past the table, WakeUp (each peer powers
    // up by itself) and "none" change nothing.
    if (received < 0 || received >= actionCount || received == kActWakeUp ||
        received == StateMachineTable::kNoAction)
        return kKeep;
    return kChange;
}

// State 2 jumps to full at once, state 1 closes the kBoostIdleRate share of the gap to the idle
// level on each call, and any other state cuts to zero. After a push the level therefore sinks
// gradually to idle instead of dropping.
float VehicleWalkRobo::BoostLevel(float level, int32_t state) {
    if (state == 2) return 1.0f;
    if (state == 1) return level + (kBoostIdleLevel - level) * kBoostIdleRate;
    return 0.0f;
}

// ---- Construction ----

VehicleWalkRobo::VehicleWalkRobo(InitParam& param) : VehicleBase(param, 2) {
    // -1 marks a clip as absent. Without a working controller these values stay, and the code that
    // plays clips tests for them.
    for (int32_t& clip : m_clips) clip = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    // Read before the set-up calls below, because the clip count and the boosters depend on it.
    m_big = Number(document.FindValue(kKeyBig), 0.0f) != 0.0f;

    const tpk::TpoValue* rigid = document.FindValue(kKeyRigidBody);
    // Starts from the setting's own defaults; an element missing from the parameters leaves its
    // default in place.
    walkrobo::WalkRoboCtrlWalk::RigidBodySetting setting;
    setting.length = WrElement(rigid, 0, setting.length);
    setting.radius = WrElement(rigid, 1, setting.radius);
    setting.friction = WrElement(rigid, 2, setting.friction);
    setting.maxSlopeDegrees = WrElement(rigid, 3, setting.maxSlopeDegrees);
    setting.mass = WrElement(rigid, 4, setting.mass);
    if (walk.Create(xgs::game::PhysicsWorld::GetScene(), GetWorld(), setting, 0)) {
        // The owner is stored as a SceneObject pointer, so code that reads the property back must
        // cast to that same type, not to VehicleWalkRobo.
        if (pal::physics::RigidBody* rb = walk.body.GetRigidBody())
            rb->SetProperty(xgs::havok::kPropertyOwner,
                            xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(this)));
    } else {
        tpk::DebugPrint("VehicleWalkRobo( no walking body )\n");
    }
    const tpk::TpoValue* move = document.FindValue(kKeyMove);
    walk.minimumMovingSpeed = WrElement(move, 0, walk.minimumMovingSpeed);
    walk.turnThreshold = WrElement(move, 1, walk.turnThreshold);
    walk.hoverVelocityFactor = WrElement(move, 2, walk.hoverVelocityFactor);
    if (pal::physics::RigidBody* rb = walk.body.GetRigidBody()) Ragdoll().KeepApartFrom(rb);

    SetupAnimations();
    submergeHeight = Number(document.FindValue(kKeySubmergeHeight), 0.0f);

    sounds.Load(document.FindValue(kKeySeTable));
    // These rows are played through LoopRow, which uses handle 0, so one handle each is enough.
    for (const int32_t row : {static_cast<int32_t>(kSeBoost), static_cast<int32_t>(kSePowerUp),
                              static_cast<int32_t>(kSePowerDown), static_cast<int32_t>(kSeLauncherUp),
                              static_cast<int32_t>(kSeLauncherDown)})
        sounds.SetHandleCount(row, 1);
    // Without this entry the scaling keeps its initial values; with it, a missing element becomes
    // 1.
    if (const tpk::TpoValue* scaling = document.FindValue(kKeySeDamageScaling)) {
        impactScaling.volumeLow = WrElement(scaling, 0, 1.0f);
        impactScaling.volumeHigh = WrElement(scaling, 1, 1.0f);
        impactScaling.pitchLow = WrElement(scaling, 2, 1.0f);
        impactScaling.pitchHigh = WrElement(scaling, 3, 1.0f);
    }
    aimSounds.Load(document.FindValue(kKeyAimSeTable));
    // Needs aimSounds loaded, because it sets their handle counts. It must also come before
    // ApplyWalkSetup, which gives its aim rates to the pilots that exist by then.
    SetupPilots(document);
    if (!m_big) SetupBoost(document.FindValue(kKeyBoost));

    tpm::ModelGpuData& nodes = Model().Nodes();
    // The parts are given pointers to this vehicle's nodes and ragdoll, and are all added before
    // Setup reads the dead-effect parameters.
    wreck.Add(tpk::ut::MakeShared<ExplosionPartFunc>(&nodes, sounds.GetPreset(kSeHeavy)));
    wreck.Add(tpk::ut::MakeShared<BlazingPartFunc>(&Ragdoll(), sounds.GetPreset(kSeHeavy)));
    wreck.Add(tpk::ut::MakeShared<ExplosionAddSelectActivePartFunc>(&nodes, &Ragdoll(), sounds.GetPreset(kSeHeavy)));
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    pause->remaining = 5.0f;
    wreck.Add(pause);
    wreck.Setup(document.FindValue(kKeyDeadEffect));
    // Just the pointer is kept and Dead reads it much later, so the parameter data has to stay
    // loaded for the vehicle's whole life.
    m_ragdollContact = document.FindValue(kKeyRagdollContact);

    if (pal::physics::RigidBody* rb = walk.body.GetRigidBody()) {
        const int32_t crush = static_cast<int32_t>(Number(document.FindValue(kKeyMapObjectDestruction), 0.0f));
        // ContactDamage is attached first, since contactSound is handed a pointer to it.
        ContactDamage().Attach(rb, this, crush);
        contactSound.Attach(rb, &sounds, &ContactDamage(), kSeLight, kSeHeavy);
    }
    water.splashRow = kSeSplash;
    water.wadingRow = -1;
    water.exitRow = kSeWaterExit;

    // The order gives each method its action number and must match the kAct constants. Peers
    // exchange these numbers too, so a reordering would also change what a record means.
    m_table.table.AddMethods<VehicleWalkRobo>(
        this, {&VehicleWalkRobo::Sleep, &VehicleWalkRobo::WakeUp, &VehicleWalkRobo::Stand, &VehicleWalkRobo::Turn,
               &VehicleWalkRobo::Walk, &VehicleWalkRobo::WalkEnd, &VehicleWalkRobo::Jump, &VehicleWalkRobo::Hovering,
               &VehicleWalkRobo::Landing, &VehicleWalkRobo::Dead});
    m_agent.Bind(&m_table, this);
    // With no previous action, the first Sleep takes its start-up branch: a frozen wake-up clip
    // instead of the power-down sound and clip.
    m_previousAction = -1;
    m_agent.ChangeAction(static_cast<uint32_t>(kActSleep));
    // The online targets start at the present pose, so following them before a record has arrived
    // moves nothing.
    m_yawTarget = walk.yaw;
    m_positionTarget = GetPosition();
    // Applies the walk part alone; ApplyMissionSetup would run the base class part as well.
    ApplyWalkSetup(GetMissionSetup());
}

VehicleWalkRobo::~VehicleWalkRobo() {
    contactSound.DetachAll();
    sounds.StopAll();
    aimSounds.StopAll();
    // The seats belong to the base class and outlive m_pilots, so their pointers to the pilots'
    // aims are cleared before the pilots are destroyed.
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
    for (BoostRecord& record : m_boost) {
        // A booster follows a matrix stored in this object, so it must be removed before that
        // memory goes. The weak handle tells whether it still exists.
        const xgs::game::SceneObjectHandle held = record.handle.Lock();
        if (held.Get()) held->Remove();
        record.booster = nullptr;
    }
    xgl::anm::CASController& controller = Model().Controller();
    // The callbacks carry a raw `this`, so each name registered in SetupAnimations is emptied
    // here. An event added there needs its name in this list too.
    if (controller.IsInitialized())
        for (const char16_t* name : {u"GroundL", u"GroundR", u"Landing", u"AnimEventJumpStart",
                                     u"JumpCancelPointStart", u"JumpCancelPointEnd", u"LauncherSe"})
            controller.SetEventCallback(name, tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback>());
}

void VehicleWalkRobo::SetupAnimations() {
    xgl::anm::CASController& controller = Model().Controller();
    const int32_t main = GetMainLayer();
    const int32_t count = m_big ? kBigClipCount : kClipCount;
    if (controller.IsInitialized() && main >= 0) {
        for (int32_t k = 0; k < count; ++k) {
            m_clips[k] = controller.GetAnimationIndex(main, kClipNames[k], false);
            // An absent clip is traced and stays negative; the actions then run on without it.
            if (m_clips[k] < 0) tpk::DebugPrint(u"CASController::GetAnimationIndex(not found. : %ls)\n", kClipNames[k]);
        }
        // A variable that is not found leaves a negative index, which Variable reads as 0 and
        // SetVariable ignores.
        m_varWalkSpeed = controller.FindVariable(u"WALK_FB_PLAY_SPEED");
        m_varTurnSpeed = controller.FindVariable(u"TURN_PLAY_SPEED");
        m_varRunSpeed = controller.FindVariable(u"CHANGE_RUN_SPEED");
        const int32_t aimLayer = controller.FindLayer(u"AddAim");
        if (aimLayer >= 0) controller.Play(aimLayer, u"Aim", 0);
        using Callback = xgl::anm::AnimationEventMemberCallback<VehicleWalkRobo>;
        // These names must match the events in the animation data, and the destructor's list.
        const std::pair<const char16_t*, Callback::Function> events[] = {
            {u"GroundL", &VehicleWalkRobo::OnGroundL},
            {u"GroundR", &VehicleWalkRobo::OnGroundR},
            {u"Landing", &VehicleWalkRobo::OnLandingEvent},
            {u"AnimEventJumpStart", &VehicleWalkRobo::OnJumpStart},
            {u"JumpCancelPointStart", &VehicleWalkRobo::OnJumpCancelStart},
            {u"JumpCancelPointEnd", &VehicleWalkRobo::OnJumpCancelEnd},
            {u"LauncherSe", &VehicleWalkRobo::OnLauncherSe},
        };
        for (const auto& [name, function] : events) {
            tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback> callback = tpk::ut::MakeShared<Callback>(this, function);
            controller.SetEventCallback(name, callback);
            m_events.push_back(callback);
        }
    }
    const tpm::ModelGpuData& nodes = Model().Nodes();
    // Looked up even without a controller. A node that is missing makes NodePosition fall back to
    // the vehicle's own position.
    m_nodeToeL = nodes.FindNodeIndex(u"toe_l");
    m_nodeToeR = nodes.FindNodeIndex(u"toe_r");
    m_nodeKoshi = nodes.FindNodeIndex(u"koshi");
    m_nodeHead = nodes.FindNodeIndex(u"head");
    m_nodeLauncher = nodes.FindNodeIndex(u"rocket_launcher");
}

// A class entry holds the controller kind, the limits in degrees (pitch minimum and maximum, then
// yaw), and a node list of aim class, pitch node and yaw node. Pitch comes first here, the reverse
// of the order in VehicleTurrets::ReadAims.
void VehicleWalkRobo::SetupPilots(const tpk::TpoDocument& document) {
    const tpk::TpoValue* classes = document.FindValue(kKeyPilotClass);
    const int32_t count = classes ? std::max(classes->GetArrayCount(), 0) : 0;
    xgl::anm::CASController& controller = Model().Controller();
    const int32_t aimVar = controller.IsInitialized() ? controller.FindVariable(u"AIM_SIZE") : -1;
    // The number of pilots that have their own aim variables in the animation. It is 0 when the
    // variable is missing, and the pilots then turn their nodes directly in WriteAimNodes.
    const int32_t aimSize =
        aimVar >= 0 && controller.GetVariable(aimVar) ? static_cast<int32_t>(controller.GetVariable(aimVar)->floatValue)
                                                      : 0;
    std::vector<int32_t> perClass;
    int32_t button = 0;
    for (int32_t i = 0; i < count && i < kMaxSeats; ++i) {
        const tpk::TpoValue* entry = classes->GetElement(i);
        const int32_t kind = static_cast<int32_t>(WrElement(entry, 0, -1.0f));
        auto pilot = std::make_unique<Pilot>();
        pilot->controller = MakeController(kind);
        if (!pilot->controller) {
            tpk::DebugPrint("VehicleWalkRobo( pilot %d : controller kind %d skipped )\n", i, kind);
            // The empty place keeps pilot i matched with seat i and with bit i of the online mask.
            m_pilots.push_back(nullptr);
            continue;
        }
        const tpk::TpoValue* limits = entry ? entry->GetElement(1) : nullptr;
        pilot->aim.pitch.minimum = WrElement(limits, 0, 0.0f) * kWrDegree;
        pilot->aim.pitch.maximum = WrElement(limits, 1, 0.0f) * kWrDegree;
        pilot->aim.yaw.minimum = WrElement(limits, 2, 0.0f) * kWrDegree;
        pilot->aim.yaw.maximum = WrElement(limits, 3, 0.0f) * kWrDegree;
        const tpk::TpoValue* nodesEntry = entry ? entry->GetElement(2) : nullptr;
        const int32_t aimClass = std::max(0, static_cast<int32_t>(WrElement(nodesEntry, 0, 0.0f)));
        auto node = [&](int32_t k) {
            const tpk::TpoValue* v = nodesEntry ? nodesEntry->GetElement(k) : nullptr;
            const char16_t* name = v ? v->GetString() : nullptr;
            return name ? Model().Nodes().FindNodeIndex(name) : -1;
        };
        pilot->aim.pitch.node = node(1);
        pilot->aim.yaw.node = node(2);
        pilot->aim.inputMode = VehicleWeaponAim::kViewStick;
        if (static_cast<size_t>(aimClass) >= perClass.size()) perClass.resize(static_cast<size_t>(aimClass) + 1, 0);
        // Each aim class takes two sound rows, and pilots of one class share the row through
        // separate handles. Classes 0, 0 and 1 give rows 0, 0 and 2 with handles 0, 1 and 0, and
        // perClass ends as {2, 1}.
        pilot->seRow = 2 * aimClass;
        pilot->seHandle = perClass[static_cast<size_t>(aimClass)]++;
        // The pilot's first number in the shared run of buttons: with two buttons for pilot 0,
        // pilot 1 starts at 2.
        pilot->firstButton = button;
        button += pilot->controller->GetButtonCount();
        if (i < aimSize && controller.IsInitialized()) {
            // One character is appended, so pilot 1 gets aim_side_1 and aim_up_1; the scheme holds
            // for indices 0 to 9.
            const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
            pilot->aimSide = controller.FindVariable((u"aim_side_" + digit).c_str());
            pilot->aimUp = controller.FindVariable((u"aim_up_" + digit).c_str());
        }
        m_pilots.push_back(std::move(pilot));
    }
    // Each pilot is its own heap object, so these pointers stay good even though m_pilots grew on
    // the way.
    for (size_t i = 0; i < m_pilots.size() && i < seats.size(); ++i)
        if (m_pilots[i]) seats[i].weaponAim = &m_pilots[i]->aim;
    for (size_t c = 0; c < perClass.size(); ++c)
        if (perClass[c] > 0) aimSounds.SetHandleCount(static_cast<int32_t>(2 * c), perClass[c]);
    // An unreadable element becomes -1, and FiringSlots finds no button for that slot.
    if (const tpk::TpoValue* table = document.FindValue(kKeyWeaponInputTable))
        for (int32_t k = 0; k < table->GetArrayCount(); ++k)
            m_weaponInputTable.push_back(static_cast<int32_t>(WrElement(table, k, -1.0f)));
}

// The setting holds the node names, then two groups of an offset and a size and strength pair.
// Boosters go in pairs: i / 2 picks the group, so 0 and 1 share the first and 2 and 3 the second.
void VehicleWalkRobo::SetupBoost(const tpk::TpoValue* setting) {
    const tpk::TpoValue* names = setting ? setting->GetElement(0) : nullptr;
    for (int32_t g = 0; g < 2; ++g) {
        const tpk::TpoValue* group = setting ? setting->GetElement(1 + g) : nullptr;
        const tpk::TpoValue* offset = group ? group->GetElement(0) : nullptr;
        const tpk::TpoValue* power = group ? group->GetElement(1) : nullptr;
        BoostGroup& out = m_boostGroups[static_cast<size_t>(g)];
        out.offset = {WrElement(offset, 0, 0.0f), WrElement(offset, 1, 0.0f), WrElement(offset, 2, 0.0f),
                      WrElement(offset, 3, 1.0f)};
        out.size = WrElement(power, 0, 1.0f);
        out.strength = WrElement(power, 1, 1.0f);
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    for (int32_t i = 0; i < kBoosters; ++i) {
        BoostRecord& record = m_boost[static_cast<size_t>(i)];
        const tpk::TpoValue* name = names ? names->GetElement(i) : nullptr;
        const char16_t* text = name ? name->GetString() : nullptr;
        record.node = text ? Model().Nodes().FindNodeIndex(text) : -1;
        if (record.node < 0) tpk::DebugPrint(u"VehicleWalkRobo( booster node not found : %ls )\n", text ? text : u"");
        // A booster without a node starts from the vehicle's matrix, so the booster created below
        // has a usable one.
        record.matrix = record.node >= 0 ? Model().Nodes().nodes[static_cast<size_t>(record.node)].world : GetWorld();
        // With no system no booster is made, but the node is kept and TiltNozzles can still turn
        // it.
        if (!system) continue;
        Booster::InitParam init;
        init.m_carrier = this;
        // The booster is given the address of this matrix, so the record must not move while the
        // booster exists. UpdateBoosterMatrices refreshes what it points to.
        init.m_follow_matrix = &record.matrix;
        init.m_width = m_boostGroups[static_cast<size_t>(i / 2)].size;
        init.m_length = 1.0f;
        init.m_color_start = {0.5f, 1.0f, 1.5f, 1.0f};
        init.m_color_end = {-1.5f, -1.5f, 0.0f, 0.0f};
        record.booster = system->CreateBooster(&record.matrix, init);
        // The raw pointer may be used only while this weak handle still locks; StepBoost, Dead and
        // the destructor check it first.
        if (record.booster) record.handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(record.booster->LockSelf());
    }
}

void VehicleWalkRobo::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    ApplyWalkSetup(setup);
}

// Elements 1 to 5 of the set-up are walk, jump, aim rates, weapons and damping. Most missing
// values keep what is set now, so a set-up may name just what it changes.
void VehicleWalkRobo::ApplyWalkSetup(const tpk::TpoValue* setup) {
    if (!setup) return;
    const tpk::TpoValue* w = setup->GetElement(1);
    walk.walkSpeed = WrElement(w, 0, walk.walkSpeed);
    walk.velocitySmoothing = WrElement(w, 1, walk.velocitySmoothing);
    // The parameters are in degrees and the field in radians, so the fallback is turned into
    // degrees first. A missing value then comes back as it was instead of being scaled down.
    walk.turnRate = WrElement(w, 2, walk.turnRate / kWrDegree) * kWrDegree;
    walk.turnSmoothing = WrElement(w, 3, walk.turnSmoothing);
    const tpk::TpoValue* j = setup->GetElement(2);
    walk.jumpSpeed = WrElement(j, 0, walk.jumpSpeed);
    walk.jumpAnimationSpeed = WrElement(j, 1, walk.jumpAnimationSpeed);
    walk.jumpTilt = WrElement(j, 2, walk.jumpTilt / kWrDegree) * kWrDegree;
    walk.hoverSteps = static_cast<int32_t>(WrElement(j, 3, static_cast<float>(walk.hoverSteps)));
    walk.hoverLift = WrElement(j, 4, walk.hoverLift);
    // Unlike its neighbours this does not keep the old value: a list of fewer than six elements
    // resets it to 0.
    walk.riseSteps = j && j->GetArrayCount() >= 6 ? static_cast<int32_t>(WrElement(j, 5, 0.0f)) : 0;
    const tpk::TpoValue* rates = setup->GetElement(3);
    for (size_t i = 0; i < m_pilots.size(); ++i) {
        if (!m_pilots[i]) continue;
        const tpk::TpoValue* r = rates ? rates->GetElement(static_cast<int32_t>(i)) : nullptr;
        if (!r) continue;
        VehicleWeaponAim& aim = m_pilots[i]->aim;
        // Degrees per second become radians per step at 60 steps a second: 90 gives about 0.0262.
        // A missing value gives 0 here, not the earlier speed.
        aim.maxSpeed = WrElement(r, 0, 0.0f) * kWrDegree / 60.0f;
        aim.riseFactor = WrElement(r, 1, aim.riseFactor);
        aim.fallFactor = WrElement(r, 2, aim.fallFactor);
    }
    if (const tpk::TpoValue* weapons = setup->GetElement(4)) {
        for (int32_t i = 0; i < weapons->GetArrayCount() && i < static_cast<int32_t>(WeaponSlots().size()); ++i) {
            const tpk::TpoValue* entry = weapons->GetElement(i);
            // An entry that is no array, or has no file name, leaves whatever the slot holds.
            if (!entry || !entry->Is(tpk::TpoValueType::Array)) continue;
            const tpk::TpoValue* path = entry->GetElement(0);
            const char16_t* file = path ? path->GetString() : nullptr;
            if (!file || !*file) continue;
            VehicleShotRecoil::Holder recoil;
            VehicleShotRecoil::CreateRecoil(recoil, entry->GetElement(1));
            SetWeaponObject(i, file, recoil, weaponPowerScale);
        }
    }
    if (const tpk::TpoValue* damping = setup->GetElement(5)) {
        walk.momentumDamping = WrElement(damping, 0, walk.momentumDamping);
        // A missing drift value falls back to the class constant, not to the pilot's present one.
        // The presence of this element also turns damping on for the pitch of all pilots.
        const float drift = WrElement(damping, 1, VehicleWeaponAim::kDriftDamping);
        for (auto& pilot : m_pilots) {
            if (!pilot) continue;
            pilot->aim.pitch.driftDamping = drift;
            pilot->aim.pitch.damped = true;
        }
    }
    // Copied after the walk values are read, so that water effects scale with the speeds now in
    // force.
    water.linearSpeedScale = walk.walkSpeed;
    water.angularSpeedScale = walk.turnRate;
}

// ---- Helpers ----

Vector VehicleWalkRobo::NodePosition(int32_t node) const {
    // The cast is there because Model() is not const; nothing is changed through it. Row 3 of a
    // node's world matrix is its position.
    const tpm::ModelGpuData& nodes = const_cast<VehicleWalkRobo*>(this)->Model().Nodes();
    if (node >= 0 && static_cast<size_t>(node) < nodes.nodes.size())
        return nodes.nodes[static_cast<size_t>(node)].world.GetRow(3);
    return GetPosition();
}

void VehicleWalkRobo::Shake(int32_t node, float factor) {
    EffectGenUtil::ShakeCameras(NodePosition(node), factor * kShakeScale, 1.0f);
}

void VehicleWalkRobo::FeetShake(float factor) {
    const float strength = factor * kFeetShakeScale;
    EffectGenUtil::ShakeCameras(NodePosition(m_nodeToeL), strength, 1.0f);
    EffectGenUtil::ShakeCameras(NodePosition(m_nodeToeR), strength, 1.0f);
}

void VehicleWalkRobo::PlayRow(int32_t row, const Vector& at) { PlaySePresetAt(sounds.GetPreset(row), at); }

void VehicleWalkRobo::LoopRow(int32_t row, bool on, bool restart, const Vector& at, float pitch, float volume) {
    // Actions start a sound with `on` and `restart` set, call again each step with `restart` off
    // so that it follows the vehicle, and pass `on` as false to stop it.
    VehicleSePlayRequest request;
    request.on = on;
    request.position = at;
    request.pitchScale = pitch;
    request.volumeScale = volume;
    sounds.Update(request, row, 0, restart);
}

bool VehicleWalkRobo::PlayedOut() const {
    const xgl::anm::CASController& controller = const_cast<VehicleWalkRobo*>(this)->Model().Controller();
    // Without a controller or main layer this is true, so actions that wait for the end of a clip
    // move on instead of waiting for ever.
    return !controller.IsInitialized() || GetMainLayer() < 0 || controller.IsFinished(GetMainLayer());
}

float VehicleWalkRobo::Variable(int32_t index) const {
    xgl::anm::CASController& controller = const_cast<VehicleWalkRobo*>(this)->Model().Controller();
    const auto* v = index >= 0 && controller.IsInitialized() ? controller.GetVariable(index) : nullptr;
    // A missing variable reads as 0, so a product with it drops out of the speed maxima in the
    // actions and their lower bound decides.
    return v ? v->floatValue : 0.0f;
}

void VehicleWalkRobo::SetVariable(int32_t index, float value) {
    xgl::anm::CASController& controller = Model().Controller();
    if (auto* v = index >= 0 && controller.IsInitialized() ? controller.GetVariable(index) : nullptr)
        v->floatValue = value;
}

// Turns ground speed into clip speed, so that the legs keep up: speed 0.1 with a variable of 12
// plays at 1.2.
float VehicleWalkRobo::SpeedRatio() const { return mt::Vec3Length(walk.localVelocity) * Variable(m_varWalkSpeed); }

void VehicleWalkRobo::SetMainSpeed(float speed) {
    xgl::anm::CASController& controller = Model().Controller();
    if (auto* layer = controller.IsInitialized() ? controller.GetLayer(GetMainLayer()) : nullptr) layer->speed = speed;
}

float VehicleWalkRobo::MainSpeed() const {
    const xgl::anm::CASController& controller = const_cast<VehicleWalkRobo*>(this)->Model().Controller();
    const auto* layer = controller.IsInitialized() ? controller.GetLayer(GetMainLayer()) : nullptr;
    return layer ? layer->speed : 0.0f;
}

int32_t VehicleWalkRobo::PlayingClip() const {
    const xgl::anm::CASController& controller = const_cast<VehicleWalkRobo*>(this)->Model().Controller();
    const auto* layer = controller.IsInitialized() ? controller.GetLayer(GetMainLayer()) : nullptr;
    // The negative test is needed because absent clips are stored as -1 and would otherwise match
    // a layer that plays nothing.
    if (!layer || layer->animation < 0) return -1;
    for (int32_t k = 0; k < kClipCount; ++k)
        if (m_clips[k] == layer->animation) return k;
    return -1;
}

int32_t VehicleWalkRobo::CurrentAction() const {
    const uint8_t index = m_agent.GetCurrentActionIndex();
    // The agent marks "no action" with a number of its own; callers here, and the records sent
    // online, use -1.
    return index == StateMachineTable::kNoAction ? -1 : index;
}

void VehicleWalkRobo::ChangeAction(int32_t action) {
    // Stored before the change, because the entry phase of the new action reads it: Sleep, Stand
    // and Hovering choose by where they came from.
    m_previousAction = CurrentAction();
    m_agent.ChangeAction(static_cast<uint32_t>(action));
}

bool VehicleWalkRobo::SeatRiderRemote(size_t n) const {
    if (n >= seats.size() || !seats[n].occupant) return false;
    const LockedGameObject rider = LockGameObject(seats[n].riderHandle);
    // A remote rider counts while alive. Once that rider is dead or gone, the seat's input is
    // handled here again.
    return rider.object && rider.object->IsRemoteCopy() && rider.object->durability > 0.0f;
}

// Common entry step of the actions. The flags choose what is reset, but a missing clip does not
// stop the rest from running: inputs, steering and jump state are set either way.
void VehicleWalkRobo::PlayBodyAnim(int32_t clip, uint32_t flags) {
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized() && clip >= 0 && clip < kClipCount && m_clips[clip] >= 0)
        controller.PlayIndex(GetMainLayer(), m_clips[clip], 0);
    const bool inputs = (flags & kInputs) != 0;
    // Inputs are switched both ways, so an action that leaves the flag out shuts them off for the
    // driver and all pilots alike. ReadInputs then stops at body.enabled.
    body.SetInputEnabled(inputs);
    for (auto& pilot : m_pilots)
        if (pilot) pilot->controller->SetInputEnabled(inputs);
    if (flags & kSpeedOne) SetMainSpeed(1.0f);
    if (flags & kResetAims)
        for (auto& pilot : m_pilots)
            if (pilot) pilot->aim.Reset();
    if (flags & kNoDirection) walk.walkDirection = 0;
    if (flags & kResetMovement) walk.ResetMovement();
    // Assigned rather than just set, so an entry without the flag gives steering back.
    walk.steeringOff = (flags & kSteeringOff) != 0;
    // Cleared on each entry, because a clip cut short may not reach the event that closes the
    // window.
    walk.jumpCancelWindow = false;
    walk.jumpCounter = 0;
    // A new jump has to wait for its own take-off event; Jump holds back the lift until this is
    // cleared.
    walk.takeOffPending = true;
}

// ---- Events ----

void VehicleWalkRobo::OnGroundL(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // WalkEnd uses the last foot down to choose the end clip that continues the stride.
    m_lastFoot = 0;
    Shake(m_nodeToeL, 0.25f);
}

void VehicleWalkRobo::OnGroundR(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    m_lastFoot = 1;
    Shake(m_nodeToeR, 0.25f);
}

void VehicleWalkRobo::OnLandingEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { FeetShake(1.0f); }

// Ends the crouch of a jump; from then on Jump moves the body through JumpStep.
void VehicleWalkRobo::OnJumpStart(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { walk.takeOffPending = false; }

void VehicleWalkRobo::OnJumpCancelStart(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    walk.jumpCancelWindow = true;
}

void VehicleWalkRobo::OnJumpCancelEnd(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    walk.jumpCancelWindow = false;
}

void VehicleWalkRobo::OnLauncherSe(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const tpk::TpoValue* value = parameters ? parameters->FindValue(u"value") : nullptr;
    // An event without a value counts as 1 and plays the "up" sound.
    const bool up = Number(value, 1.0f) != 0.0f;
    LoopRow(up ? kSeLauncherUp : kSeLauncherDown, true, true, NodePosition(m_nodeLauncher));
}

// ---- Actions ----

void VehicleWalkRobo::Sleep(int32_t phase, void*, void*) {
    // In the actions phase 0 enters, phase 1 runs step by step and phase 2 leaves.
    if (phase == 0) {
        // The very first sleep makes no sound: the wake-up clip is held at speed 0, so the robot
        // rests in that clip's opening pose.
        if (m_previousAction < 0) {
            PlayBodyAnim(kWakeUp, 0x30);
            SetMainSpeed(0.0f);
            return;
        }
        LoopRow(kSePowerDown, true, true, GetPosition());
        // When power is lost in the air, momentum is committed first and the flags leave out bit
        // 0x10, which the case on the ground passes.
        if (walk.airborne >= walk.kAirborneSteps) {
            walk.CommitMomentum();
            PlayBodyAnim(kSleep, 0x2E);
        } else {
            PlayBodyAnim(kSleep, 0x3E);
        }
    } else if (phase == 1) {
        LoopRow(kSePowerDown, true, false, GetPosition());
        // -1 is taken as the moment of touching down, so a robot that falls while asleep still
        // lands with a thud and a shake.
        if (walk.airborne == -1) {
            PlayRow(kSeLandingThud, GetPosition());
            FeetShake(1.0f);
        }
    } else {
        // On leaving, both loops that may still be running are stopped.
        LoopRow(kSePowerDown, false, false, GetPosition());
        LoopRow(kSeLauncherDown, false, false, GetPosition());
    }
}

void VehicleWalkRobo::WakeUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_completed = false;
        LoopRow(kSePowerUp, true, true, GetPosition());
        PlayBodyAnim(kWakeUp, 0x2A);
    } else if (phase == 1) {
        LoopRow(kSePowerUp, true, false, GetPosition());
        if (walk.airborne == -1) {
            PlayRow(kSeLandingThud, GetPosition());
            FeetShake(1.0f);
        }
        if (PlayedOut()) {
            // Set before the change of action, because the leaving phase tests it: a finished
            // wake-up lets its sounds ring out, an interrupted one has them cut.
            m_completed = true;
            ChangeAction(kActStand);
        }
    } else if (!m_completed) {
        LoopRow(kSePowerUp, false, false, GetPosition());
        LoopRow(kSeLauncherUp, false, false, GetPosition());
    }
}

void VehicleWalkRobo::Stand(int32_t phase, void*, void*) {
    if (phase == 0) {
        // A slow landing comes here straight from Hovering, so the momentum is committed here; a
        // fast one does it in Landing.
        if (m_previousAction == kActHovering) walk.CommitMomentum();
        // With the stick held the robot goes on to Walk without a stand clip. The direction is
        // stored first because Walk's entry chooses its clip by it.
        walk.walkDirection = WrSign(body.forward);
        if (walk.walkDirection == 0) PlayBodyAnim(kStand, 3);
        else ChangeAction(kActWalk);
        return;
    }
    if (phase != 1) return;
    const int32_t sign = walk.MoveSign();
    // Real motion wins over the stick, so a robot still sliding forward walks forward even with
    // the stick pulled back.
    walk.walkDirection = sign != 0 ? sign : WrSign(body.forward);
    // Jump goes before walk and walk before turn when several are asked for in one step.
    if (JumpPressed()) ChangeAction(kActJump);
    else if (walk.walkDirection != 0) ChangeAction(kActWalk);
    else if (std::fabs(walk.yawRate) > walk.turnThreshold || std::fabs(body.turn) > kWrTiny) ChangeAction(kActTurn);
}

void VehicleWalkRobo::Turn(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayBodyAnim(walk.yawRate > 0.0f || body.turn > 0.0f ? kTurnL : kTurnR, 9);
        return;
    }
    if (phase != 1) return;
    if (JumpPressed()) {
        ChangeAction(kActJump);
        return;
    }
    if (PlayedOut()) {
        ChangeAction(kActStand);
        return;
    }
    // The clip speeds up with the turn but does not fall below 1: a yaw rate of -0.03 with a
    // variable of 50 plays at 1.5.
    SetMainSpeed(std::max({std::fabs(walk.yawRate) * Variable(m_varTurnSpeed), SpeedRatio(), 1.0f}));
    if (std::fabs(body.turn) > kWrTiny) {
        // While the stick is held the clip follows the real yaw rate, which may still run against
        // the stick for a moment.
        const int32_t clip = walk.yawRate > 0.0f ? kTurnL : kTurnR;
        if (m_clips[clip] >= 0) Model().Controller().PlayIndex(GetMainLayer(), m_clips[clip], 0);
    }
}

void VehicleWalkRobo::Walk(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The direction was left by Stand or WalkEnd. If it is 0, as it can be when a peer's
        // record starts the walk, the robot goes back to Stand.
        if (walk.walkDirection == 1) {
            PlayBodyAnim(kWalkF, 1);
            // A starting value for the foot, used if the walk ends before the first ground event.
            m_lastFoot = 0;
        } else if (walk.walkDirection == -1) {
            PlayBodyAnim(kWalkB, 1);
            m_lastFoot = 1;
        } else {
            ChangeAction(kActStand);
        }
        return;
    }
    if (phase != 1) return;
    SetMainSpeed(std::max(SpeedRatio(), 1.0f));
    if (JumpPressed()) {
        ChangeAction(kActJump);
        return;
    }
    // Both must be at rest: the stick let go and the body no longer moving. A robot that is still
    // sliding keeps walking.
    if (std::fabs(body.forward) <= kWrTiny && walk.MoveSign() == 0) {
        ChangeAction(kActWalkEnd);
        return;
    }
    const float v = walk.localVelocity.z;
    // A missing variable is passed as -1 to switch running off. Its plain reading of 0 would make
    // the robot run at any speed.
    const bool running = IsRunning(m_big, m_varRunSpeed >= 0 ? Variable(m_varRunSpeed) : -1.0f, v);
    // The clip goes by real velocity, so with the stick pulled back at z = 0.05 the forward clip
    // stays until the motion turns.
    const int32_t clip = v >= 0.0f ? (running ? kRunF : kWalkF) : (running ? kRunB : kWalkB);
    walk.walkDirection = v >= 0.0f ? 1 : -1;
    if (m_clips[clip] >= 0) Model().Controller().PlayIndex(GetMainLayer(), m_clips[clip], 0);
}

void VehicleWalkRobo::WalkEnd(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The clip still playing is read before PlayBodyAnim replaces it, because it tells forward
        // from back.
        const int32_t clip = WalkEndClip(PlayingClip(), m_lastFoot);
        if (clip < 0) ChangeAction(kActStand);
        else PlayBodyAnim(clip, 1);
        return;
    }
    if (phase != 1) return;
    if (PlayedOut()) {
        ChangeAction(kActStand);
        return;
    }
    // The layer's present speed is one of the candidates, so within this action the clip can speed
    // up but not slow down.
    SetMainSpeed(std::max({MainSpeed(), SpeedRatio(), std::fabs(walk.yawRate) * Variable(m_varTurnSpeed)}));
    walk.walkDirection = walk.MoveSign();
    if (JumpPressed()) ChangeAction(kActJump);
    else if (walk.walkDirection != 0) ChangeAction(kActWalk);
}

void VehicleWalkRobo::Jump(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayBodyAnim(WrBySign(body.forward, kJump, kJumpF, kJumpB), 0x3B);
        SetMainSpeed(walk.jumpAnimationSpeed);
        return;
    }
    if (phase != 1) return;
    if (walk.takeOffPending) {
        // The end of the clip stands in for the take-off event, so a clip that has none still
        // leaves the ground.
        if (PlayedOut()) walk.takeOffPending = false;
        // Until take-off the player can still change the jump's direction.
        const int32_t clip = WrBySign(body.forward, kJump, kJumpF, kJumpB);
        if (walk.takeOffPending && m_clips[clip] >= 0) Model().Controller().PlayIndex(GetMainLayer(), m_clips[clip], 0);
        // If the ground goes away during the crouch, the robot hovers without having jumped.
        if (walk.airborne >= walk.kAirborneSteps) ChangeAction(kActHovering);
        if (walk.takeOffPending) return;
    }
    if (walk.JumpStep(body.forward) == walk.kTop) {
        // Hover steps are granted here, at the top of a jump, and before the change of action so
        // that Hovering finds them.
        walk.hoverCount = walk.hoverSteps;
        ChangeAction(kActHovering);
    }
}

void VehicleWalkRobo::ChooseBoostState() {
    // A remote copy does not work out its own boost; it shows the state from the last record.
    if ((networkFlags & kNetworkRemoteCopy) != 0 && IsOnlineMode()) {
        m_boostState = m_receivedBoost;
        return;
    }
    // State 2 is a push in this step. State 1 is idling, which needs hover steps left and jets
    // already lit: flag 0x01 means off, so after a jump the jets stay dark until the first push.
    // State 0 is off.
    if (m_boostedThisStep) m_boostState = 2;
    else if (walk.hoverCount != 0 && (m_boostFlags & 0x01) == 0) m_boostState = 1;
    else m_boostState = 0;
}

void VehicleWalkRobo::BoostHover() {
    m_boostedThisStep = false;
    // Pushing takes a remaining hover step and the driver's button 0.
    if (walk.hoverCount == 0 || (body.Current() & 1u) == 0) return;
    // Each push damps the old speed and adds lift. With a factor of 0.9 and a lift of 0.02, a fall
    // of -0.1 becomes -0.07, and a long push settles near 0.2.
    walk.verticalVelocity.y = walk.verticalVelocity.y * walk.hoverVelocityFactor + walk.hoverLift;
    // Rising without support is marked as a jump.
    if (walk.surface.supportedState != pal::physics::kSupported && walk.verticalVelocity.y > 0.0f) walk.jumping = 1;
    --walk.hoverCount;
    m_boostedThisStep = true;
}

void VehicleWalkRobo::Hovering(int32_t phase, void*, void*) {
    if (phase == 0) {
        const int32_t playing = PlayingClip();
        // The direction of the jump clip carries over; any other clip leads to the neutral hover.
        const int32_t clip = playing == kJumpF ? kHoveringF : (playing == kJumpB ? kHoveringB : kHovering);
        PlayBodyAnim(clip, 0x2B);
        // Walking off an edge or being dropped gives no boost; the steps set by Jump are kept only
        // when coming from there.
        if (!m_big && m_previousAction != kActJump) walk.hoverCount = 0;
        return;
    }
    if (phase == 2) {
        if (!m_big) m_boostState = 0;
        m_boostedThisStep = false;
        return;
    }
    // Landing needs real support as well as a short airborne count.
    if (walk.airborne < walk.kAirborneSteps && walk.IsSupported()) {
        // A fast landing gets its own action with a recovery clip. A slow one shakes the cameras a
        // little and stands at once.
        if (walk.IsFastLanding()) {
            ChangeAction(kActLanding);
        } else {
            FeetShake(0.4f);
            ChangeAction(kActStand);
        }
        return;
    }
    // The big robot has no boosters and no directional hover, so it just falls.
    if (m_big) return;
    const int32_t clip = WrBySign(body.forward, kHovering, kHoveringF, kHoveringB);
    if (m_clips[clip] >= 0) Model().Controller().PlayIndex(GetMainLayer(), m_clips[clip], 0);
    // Must run before the next two lines, which both read m_boostedThisStep. Steering in the air
    // works only in steps where the jets push.
    BoostHover();
    walk.steeringOff = !m_boostedThisStep;
    ChooseBoostState();
}

void VehicleWalkRobo::Landing(int32_t phase, void*, void*) {
    if (phase == 0) {
        const int32_t playing = PlayingClip();
        // The landing clip matches the direction of the hover clip.
        const int32_t clip = playing == kHoveringF ? kLandingF : (playing == kHoveringB ? kLandingB : kLanding);
        walk.CommitMomentum();
        PlayBodyAnim(clip, 0x2B);
        return;
    }
    if (phase != 1) return;
    // Inside the window opened by the animation events, a press of jump cuts the recovery short,
    // provided the robot stands on something.
    if (walk.jumpCancelWindow && JumpPressed() && walk.IsSupported()) ChangeAction(kActJump);
    else if (PlayedOut()) ChangeAction(kActStand);
}

void VehicleWalkRobo::Dead(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayBodyAnim(kDead, 0x1E);
        // The contact sound is attached to the walking body, so it is detached before that body is
        // released.
        contactSound.DetachAll();
        walk.body.Release();
        // Every body turns dynamic and every joint joins the world.
        RagdollController& ragdoll = Ragdoll();
        ragdoll.ActivateAllBodies();
        if (m_ragdollContact) RagdollController::SetupContactSound(&m_wreckContact, &ragdoll, m_ragdollContact);
        // m_onFirstBody is the world matrix times the inverse of the first body's transform.
        // FollowFirstBody multiplies it by that body's later transform, so at first the product is
        // the present world matrix and nothing jumps. If there is no body or no inverse, the
        // vehicle stays where it is.
        m_followsFirstBody = false;
        if (ragdoll.GetBodyCount() > 0 && ragdoll.GetBody(0).rigidBody.Get()) {
            mt::Matrix first, inverse;
            xgs::havok::TransformToMatrix(first, ragdoll.GetBody(0).rigidBody->GetTransform());
            if (mt::Matrix::Inverse(inverse, first)) {
                mt::Matrix::Multiply(m_onFirstBody, GetWorld(), inverse);
                m_followsFirstBody = true;
            }
        }
        sounds.StopAll();
        aimSounds.StopAll();
        // StepBoost no longer runs for a dead robot, so the boosters are put out here by hand.
        m_boostState = 0;
        for (BoostRecord& record : m_boost)
            if (record.handle.Lock().Get() && record.booster) record.booster->m_level = 0.0f;
        SendDeadNote();
        return;
    }
}

// ---- Passes ----

void VehicleWalkRobo::SafeUpdate() { VehicleBase::SafeUpdate(); }

void VehicleWalkRobo::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    contactSound.Flush();
    contactSound.Tick();
    // The wreck's contact sound is set up on death, so its cooldown is counted down just in that
    // state.
    if (CurrentAction() == kActDead && m_wreckContact.cooldown > 0) --m_wreckContact.cooldown;
}

void VehicleWalkRobo::ReadInputs() {
    // For a remote driver, Deserialize writes the stick values into `body`, so BeginStep is left
    // out and they stay as received.
    if (!SeatRiderRemote(0)) body.BeginStep();
    for (size_t i = 0; i < m_pilots.size(); ++i)
        if (m_pilots[i] && !SeatRiderRemote(i)) m_pilots[i]->controller->BeginStep();
    // One switch for all seats, since PlayBodyAnim sets the driver and the pilots together.
    if (!body.enabled) return;
    if (!seats.empty() && seats[0].occupant && !SeatRiderRemote(0)) body.Read(seats[0].input);
    for (size_t i = 0; i < m_pilots.size() && i < seats.size(); ++i)
        if (m_pilots[i] && seats[i].occupant && !SeatRiderRemote(i)) m_pilots[i]->controller->Read(seats[i].input);
}

void VehicleWalkRobo::Update(const xgs::game::UpdateContext& context) {
    const bool alive = durability > 0.0f;
    if (alive) {
        mt::Matrix world = GetWorld();
        // After a failed creation there is no body, and the vehicle keeps its own matrix.
        if (walk.body.GetRigidBody()) {
            walk.PreStep(world, -seatReach);
            SetWorld(world);
        }
        // An AI driver counts as a taken seat; otherwise the robot would fall asleep with nobody
        // aboard.
        bool anyone = IsAiDriven();
        for (int32_t i = 0; i < std::min(SeatCount(), kMaxSeats); ++i) anyone = anyone || seats[static_cast<size_t>(i)].occupant;
        const int32_t power = PowerAction(anyone, CurrentAction());
        // Comes before the inputs are read, because entering Sleep or WakeUp decides whether they
        // are enabled.
        if (power >= 0) ChangeAction(power);
        ReadInputs();
        // Asks for the current action again, since the power change above may have replaced it.
        if (FallsIntoHovering(walk.airborne, CurrentAction())) ChangeAction(kActHovering);
        for (auto& pilot : m_pilots)
            if (pilot) pilot->aim.Update(pilot->controller->aimX, pilot->controller->aimY);
        // Steering goes before the state machine, whose actions read the yaw rate and direction.
        walk.Steer(body);
    }
    // Also runs at zero durability, so the Dead action gets its phases.
    StateMachine::Step(m_table, context);
    // Tested afresh instead of using `alive`, because the action step may have changed the state.
    if (durability > 0.0f && CurrentAction() != kActDead) {
        if (walk.body.GetRigidBody()) walk.Step();
        for (auto& pilot : m_pilots) {
            if (!pilot) continue;
            // The angle is cut to a quarter turn each way and mapped to 0 to 1 for the animation:
            // straight ahead gives 0.5, 45 degrees gives 0.75.
            const float side = std::clamp(pilot->aim.yaw.angle, -kWrHalfPi, kWrHalfPi);
            const float up = std::clamp(pilot->aim.pitch.angle, -kWrHalfPi, kWrHalfPi);
            SetVariable(pilot->aimSide, (side + kWrHalfPi) / kWrPi);
            SetVariable(pilot->aimUp, (up + kWrHalfPi) / kWrPi);
        }
        std::vector<const AimInputController*> controllers;
        // Null pilots go in as null, so the list has the same order as m_pilots.
        for (auto& pilot : m_pilots) controllers.push_back(pilot ? pilot->controller.get() : nullptr);
        // The input table may be longer than the slot list, so each slot is checked before it
        // fires.
        for (const int32_t slot : FiringSlots(controllers, m_weaponInputTable))
            if (slot < static_cast<int32_t>(WeaponSlots().size())) PullTrigger(slot);
        xgl::anm::CASController& controller = Model().Controller();
        if (controller.IsInitialized() && GetMainLayer() >= 0) {
            controller.Update(1.0f);
            controller.ComputePose(GetMainLayer());
            controller.DispatchEvents();
        }
        // Comes after ComputePose, so that this step's pose does not replace the aimed nodes; the
        // nozzles below follow for the same reason.
        WriteAimNodes();
        if (!m_big) {
            // Boost belongs to hovering alone, whichever way that action was left.
            if (CurrentAction() != kActHovering) m_boostState = 0;
            StepBoost();
            TiltNozzles();
        }
        velocity = xgs::havok::FromPhysics(walk.body.GetRigidBody() ? walk.body.GetRigidBody()->GetLinearVelocity()
                                                                     : pal::physics::Vector4{});
        velocity.w = 1.0f;
    } else if (CurrentAction() == kActDead) {
        FollowFirstBody();
        bool occupied = false;
        for (const VehicleSeat& seat : seats) occupied = occupied || seat.occupant != nullptr;
        // The wreck is updated first, so its effects go on while someone is still seated. The
        // vehicle is removed when they are done and all seats are empty.
        if (wreck.Update(context) && !occupied) {
            Remove();
            // Nothing more is run on the vehicle after Remove.
            return;
        }
    }
    VehicleBase::Update(context);
}

void VehicleWalkRobo::FollowFirstBody() {
    RagdollController& ragdoll = Ragdoll();
    if (!m_followsFirstBody || ragdoll.GetBodyCount() == 0 || !ragdoll.GetBody(0).rigidBody.Get()) return;
    mt::Matrix first, world;
    xgs::havok::TransformToMatrix(first, ragdoll.GetBody(0).rigidBody->GetTransform());
    mt::Matrix::Multiply(world, m_onFirstBody, first);
    const Vector place = world.GetRow(3);
    // A place that is not finite is dropped, and the wreck stays at its last good one.
    if (std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(place.z)) SetWorld(world);
}

void VehicleWalkRobo::WriteAimNodes() {
    // Pilots without a pair of aim variables turn their nodes themselves.
    tpm::ModelGpuData& nodes = Model().Nodes();
    auto local = [&](int32_t node) -> mt::Matrix* {
        return node >= 0 && static_cast<size_t>(node) < nodes.nodes.size() ? &nodes.nodes[static_cast<size_t>(node)].local
                                                                            : nullptr;
    };
    for (auto& pilot : m_pilots) {
        // With both variables present the animation layer does the aiming, and writing the nodes
        // too would turn them twice.
        if (!pilot || (pilot->aimSide >= 0 && pilot->aimUp >= 0)) continue;
        mt::Matrix* yaw = local(pilot->aim.yaw.node);
        mt::Matrix* pitch = local(pilot->aim.pitch.node);
        mt::Matrix spareYaw = mt::kIdentityMatrix, sparePitch = mt::kIdentityMatrix;
        pilot->aim.GetMatrices(yaw ? *yaw : spareYaw, pitch ? *pitch : sparePitch);
    }
}

void VehicleWalkRobo::StepBoost() {
    // UpdateModel compares the two levels to find the step in which the jets go out.
    m_previousBoostLevel = m_boostLevel;
    m_boostLevel = BoostLevel(m_boostLevel, m_boostState);
    // One bit is held at a time: 0x01 off, 0x08 first step of a push, 0x04 push going on, 0x02
    // idle. A jump with two pushes runs 0x01, 0x08, 0x04, 0x02, 0x08, 0x04 and back to 0x01. From
    // off, state 1 leaves the flag as it is.
    if (m_boostState == 2) {
        if (m_boostFlags & 0x03) m_boostFlags = 0x08;
        else if (m_boostFlags & 0x08) m_boostFlags = 0x04;
    } else if (m_boostState == 1) {
        if (m_boostFlags & 0x0C) m_boostFlags = 0x02;
    } else {
        m_boostFlags = 0x01;
    }
    for (int32_t i = 0; i < kBoosters; ++i) {
        BoostRecord& record = m_boost[static_cast<size_t>(i)];
        if (!record.booster || !record.handle.Lock().Get()) continue;
        record.booster->m_level = m_boostGroups[static_cast<size_t>(i / 2)].strength * m_boostLevel;
        record.booster->m_level_steps = -1;
        // The pulse is given just once per push, in the step that holds 0x08.
        if (m_boostFlags & 0x08) record.booster->m_pulse = 1.0f;
    }
}

void VehicleWalkRobo::TiltNozzles() {
    const bool hovering = CurrentAction() == kActHovering;
    // In a hover with the stick at rest the target is -1, and full forward brings it to 0; pulling
    // back is treated as rest. Outside a hover both targets are 0, so the nozzles ease back.
    const float t1 = hovering ? std::max(body.forward, 0.0f) - 1.0f : 0.0f;
    const float t2 = hovering ? -body.turn : 0.0f;
    m_nozzle[0] += (t1 - m_nozzle[0]) * kNozzleRate;
    m_nozzle[1] += (t2 - m_nozzle[1]) * kNozzleRate;
    tpm::ModelGpuData& nodes = Model().Nodes();
    // Only boosters from the second pair on have nozzles that turn.
    for (int32_t i = 2; i < kBoosters; ++i) {
        const int32_t node = m_boost[static_cast<size_t>(i)].node;
        if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) continue;
        mt::Matrix& local = nodes.nodes[static_cast<size_t>(node)].local;
        // The factors are 25 and 30 degrees in radians, so an eased value of -1 tilts the nozzle
        // 30 degrees about X.
        const float ay = m_nozzle[1] * 0.43633232f, ax = m_nozzle[0] * 0.5235988f;
        const float cy = std::cos(ay), sy = std::sin(ay), cx = std::cos(ax), sx = std::sin(ax);
        // Rows: about Y, then about X, keeping the node's place.
        mt::Matrix r = mt::kIdentityMatrix;
        r.SetRow(0, {cy, 0.0f, -sy, 0.0f});
        r.SetRow(1, {sy * sx, cx, cy * sx, 0.0f});
        r.SetRow(2, {sy * cx, -sx, cy * cx, 0.0f});
        const Vector place = local.GetRow(3);
        local = r;
        local.SetRow(3, place);
    }
}

void VehicleWalkRobo::UpdateBoosterMatrices() {
    // With the jets off nobody needs the matrices, so they keep their last values.
    if (m_boostFlags & 0x01) return;
    const tpm::ModelGpuData& nodes = Model().Nodes();
    for (int32_t i = 0; i < kBoosters; ++i) {
        BoostRecord& record = m_boost[static_cast<size_t>(i)];
        if (record.node < 0 || static_cast<size_t>(record.node) >= nodes.nodes.size()) continue;
        mt::Matrix m = nodes.nodes[static_cast<size_t>(record.node)].world;
        const Vector& o = m_boostGroups[static_cast<size_t>(i / 2)].offset;
        // The offset runs along the node's own axes: z = 2 on a node whose Z axis points along
        // world X moves the jet by 2 in X.
        Vector at = m.GetRow(3);
        for (int r = 0; r < 3; ++r) {
            const Vector axis = m.GetRow(r);
            const float k = r == 0 ? o.x : (r == 1 ? o.y : o.z);
            at = {at.x + axis.x * k, at.y + axis.y * k, at.z + axis.z * k, 1.0f};
        }
        m.SetRow(3, at);
        // The first pair is turned half round about Y. Two axes are flipped, not one, so the
        // matrix stays a rotation and does not mirror.
        if (i < 2) {
            m.SetRow(0, mt::Vec3Scale(m.GetRow(0), -1.0f));
            m.SetRow(2, mt::Vec3Scale(m.GetRow(2), -1.0f));
        } else {
            // Turned 140 degrees about the node's X axis: the jets point down and back.
            const float a = 1.2217306f * 2.0f, c = std::cos(a), s = std::sin(a);
            const Vector y = m.GetRow(1), z = m.GetRow(2);
            m.SetRow(1, {y.x * c + z.x * s, y.y * c + z.y * s, y.z * c + z.z * s, 0.0f});
            m.SetRow(2, {z.x * c - y.x * s, z.y * c - y.y * s, z.z * c - y.z * s, 0.0f});
        }
        record.matrix = m;
    }
}

void VehicleWalkRobo::UpdateModel() {
    VehicleBase::UpdateModel();
    VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
    for (auto& pilot : m_pilots)
        if (pilot) pilot->aim.PlaySe(aimSounds, pilot->seRow, pilot->seHandle, Model().Nodes());
    water.Update(sounds, waterState, walk.body.GetRigidBody());
    // Done after water.Update has seen both bits. The notice of this step (bit 0) becomes "in
    // water before" (bit 1) and bit 0 is freed for the next: 1 and 3 both become 2, and without a
    // new notice 2 becomes 0.
    waterState = static_cast<uint8_t>((waterState & 1) << 1);
    if (!m_big) {
        UpdateBoosterMatrices();
        const Vector koshi = NodePosition(m_nodeKoshi);
        // The pitch is 2.0 at the idle level and falls to 0.84 at full level, so a push sounds
        // deeper.
        const float pitch = 2.0f - (m_boostLevel - kBoostIdleLevel) / (1.0f - kBoostIdleLevel) * 1.16f;
        // The loop starts anew at the first step of each push and goes silent when the level
        // reaches 0.
        LoopRow(kSeBoost, m_boostLevel != 0.0f, (m_boostFlags & 0x08) != 0, koshi, pitch, m_boostLevel);
        if (m_boostLevel == 0.0f && m_previousBoostLevel != 0.0f) PlayRow(kSeBoostStop, koshi);
    }
    feedback[0] = std::clamp(feedback[0], 0.0f, 1.0f);
    // Boosting holds this channel at 0.15 or more at full level, without lowering a stronger value
    // left by damage.
    feedback[1] = std::min(1.0f, std::max(feedback[1], m_boostLevel * 0.15f));
}

bool VehicleWalkRobo::OnMessage(uint32_t code, void* payload) {
    if (code != GameObjectMessage::WaterNotice) return VehicleBase::OnMessage(code, payload);
    const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
    pal::physics::RigidBody* rb = walk.body.GetRigidBody();
    // The message counts as handled even when it changes nothing: a dead robot, another body, or a
    // peer that has no say over damage.
    if (durability <= 0.0f || !notice || !rb || notice->body != rb || !HasDamageAuthority()) return true;
    waterState |= 1;
    const Vector at = xgs::havok::FromPhysics(rb->GetPosition());
    // m[1][1] is the upward part of the robot's own up axis. Upright, the water must reach the
    // full submergeHeight above the body's position; tipped to 0.5, half of it is enough.
    if (notice->height >= at.y + submergeHeight * GetWorld().m[1][1]) {
        DamageInfo damage;
        // Team -1 marks damage without an attacker, so OnDamageReaction plays no impact sound for
        // it. The full maxDurability is dealt in one blow.
        damage.attackerTeam = -1;
        damage.amount = maxDurability;
        damage.position = at;
        DeliverMessage(DamageInfo::kMessage, &damage);
    }
    return true;
}

void VehicleWalkRobo::OnDamageReaction(DamageInfo& damage) {
    if (CurrentAction() != kActDead) {
        float a = 0.0f;
        if (damage.attackerTeam == -1) {
            // Damage without an attacker is felt by its share of the maximum: 300 of 1200 gives
            // 0.25. The test avoids a division by zero.
            a = maxDurability > 0.0f ? std::max(0.0f, std::min(maxDurability, damage.amount)) / maxDurability : 1.0f;
        } else {
            VehicleSeHelper::PlayImpactSe(sounds, kSeLight, kSeHeavy, damage, maxDurability, &impactScaling);
            // From an attacker, damage with a radius gives full feedback and a plain hit 0.2.
            a = damage.radius > 1e-6f ? 1.0f : 0.2f;
        }
        feedback[0] = std::min(1.0f, std::max(feedback[0], a));
        feedback[1] = std::min(1.0f, std::max(feedback[1], a));
        // The outer test has ruled out Dead, so further damage does not enter it a second time.
        if (durability <= 0.0f) ChangeAction(kActDead);
    }
    VehicleBase::OnDamageReaction(damage);
}

void VehicleWalkRobo::OnWeaponFired(int32_t slot) {
    if (CurrentAction() == kActDead) return;
    VehicleBase::OnWeaponFired(slot);
    if (slot < 0 || static_cast<size_t>(slot) >= WeaponSlots().size()) return;
    const VehicleWeaponSlot& fired = WeaponSlots()[static_cast<size_t>(slot)];
    // Other recoil kinds end here; what follows reads linearKick and angularKick, which belong to
    // a body recoil.
    if (fired.recoil.kind != VehicleShotRecoil::kBody) return;
    const auto* kick = dynamic_cast<const VehicleShotRecoil::BodyRecoil*>(fired.recoil.recoil.Get());
    const WeaponBase* weapon = fired.Live();
    if (!kick || !weapon) return;
    const float x = weapon->recoil;
    const mt::Matrix node = fired.node ? fired.node->world : GetWorld();
    const Vector z = node.GetRow(2);
    // The push goes against the weapon node's Z axis: a recoil of 2 with a kick of 0.1 adds -0.2
    // along it. It goes into the walk's momentum and not to the physics body directly.
    const float push = -(x * kick->linearKick);
    if (std::isfinite(push))
        walk.momentumVelocity = {walk.momentumVelocity.x + z.x * push, walk.momentumVelocity.y + z.y * push,
                                 walk.momentumVelocity.z + z.z * push, 0.0f};
    // A sleeping robot is pushed, but its aim does not climb.
    if (CurrentAction() == kActSleep || static_cast<size_t>(slot) >= m_weaponInputTable.size()) return;
    const int32_t d = m_weaponInputTable[static_cast<size_t>(slot)];
    for (auto& pilot : m_pilots) {
        if (!pilot) continue;
        const int32_t count = pilot->controller->GetButtonCount();
        // The same button ranges as in FiringSlots lead from the slot back to the pilot who fired
        // it, and the shot lifts that pilot's pitch.
        if (d >= pilot->firstButton && d < pilot->firstButton + count) {
            pilot->aim.pitch.drift += x * kick->angularKick;
            break;
        }
    }
}

// ---- Online ----

bool VehicleWalkRobo::Serialize(tpk::SerialStream& stream) {
    // A dead robot sends no record; Deserialize ignores records at zero durability as well.
    if (durability <= 0.0f) return false;
    if (IsSeatLocal(0)) {
        // 0 says that a motion block follows and -1 that it does not; the reader tests bit 0x80.
        // The order of the writes must match both WrWholeRecord and Deserialize.
        stream.WriteInt(0);
        const int32_t action = CurrentAction();
        // A missing action goes out as -1 and is read back as 255, which OnReceivedAction ignores.
        stream.WriteInt8(static_cast<int8_t>(action < 0 ? -1 : action));
        stream.WriteVector3Half(walk.localVelocity);
        stream.WriteFloat(body.forward);
        stream.WriteFloat(body.turn);
        stream.WriteFloat(walk.yaw);
        stream.WriteVector3Half(GetPosition());
        stream.WriteInt8(static_cast<int8_t>(m_boostState));
    } else {
        stream.WriteInt(-1);
    }
    int32_t mask = 0;
    for (size_t i = 0; i < m_pilots.size() && i < seats.size(); ++i) {
        if (!m_pilots[i]) continue;
        // A bit is set for each aim this peer controls. Pilots 0 and 2 give mask 5, followed by
        // pitch and yaw of pilot 0, then of pilot 2.
        if ((seats[i].occupant || IsAiDriven()) && !SeatRiderRemote(i)) mask |= 1 << i;
    }
    stream.WriteInt(mask);
    for (size_t i = 0; i < m_pilots.size(); ++i) {
        if ((mask & (1 << i)) == 0) continue;
        stream.WriteFloat(m_pilots[i]->aim.pitch.angle);
        stream.WriteFloat(m_pilots[i]->aim.yaw.angle);
    }
    return true;
}

namespace {

// Reads a whole record without taking anything: false when it is cut short.
bool WrWholeRecord(tpk::SerialStream& stream) {
    // Must read the same fields in the same order as Deserialize, or the length check is worth
    // nothing.
    const int64_t first = stream.ReadInt();
    if ((first & 0x80) == 0) {
        Vector v;
        (void)stream.ReadInt();
        stream.ReadVector3(v);
        for (int32_t i = 0; i < 3; ++i) (void)stream.ReadFloat();
        stream.ReadVector3(v);
        (void)stream.ReadInt();
    }
    const int64_t mask = stream.ReadInt();
    // Stops at the first failed read, so a short stream is not read on for all 31 bits.
    for (int32_t i = 0; i < 31 && !stream.IsFailed(); ++i) {
        if ((mask & (int64_t{1} << i)) == 0) continue;
        (void)stream.ReadFloat();
        (void)stream.ReadFloat();
    }
    return !stream.IsFailed();
}

}  // namespace

void VehicleWalkRobo::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return;
    // A record cut short anywhere changes nothing.
    const uint64_t start = stream.Cursor();
    if (!WrWholeRecord(stream)) {
        tpk::DebugPrint("VehicleWalkRobo::Deserialize( broken record : dropped )\n");
        return;
    }
    // The first pass has used up the record, so the cursor goes back before the values are taken.
    stream.Seek(start);
    const int64_t first = stream.ReadInt();
    if ((first & 0x80) == 0) {
        // The cast to an unsigned byte keeps a sent -1 from being negative: it becomes 255.
        const int32_t a = static_cast<int32_t>(static_cast<uint8_t>(stream.ReadInt()));
        Vector local;
        stream.ReadVector3(local);
        const float forward = stream.ReadFloat();
        const float turn = stream.ReadFloat();
        const float yaw = stream.ReadFloat();
        Vector position;
        stream.ReadVector3(position);
        const int32_t boost = static_cast<int32_t>(stream.ReadInt());
        // A peer's numbers that are not finite are dropped, the rest taken;
        // a place past the map or a speed past the robot's refuse the record.
        const bool moved = std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z);
        const bool placed = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
        // A null pointer stands for a value that was not finite. A refusal also leaves out the
        // aims that follow.
        if (!RemoteMotionInBounds("VehicleWalkRobo::Deserialize", placed ? &position : nullptr, moved ? &local : nullptr))
            return;
        if (moved)
            walk.localVelocity = {local.x, local.y, local.z, 0.0f};
        else
            tpk::DebugPrint("VehicleWalkRobo::Deserialize( velocity not finite : dropped )\n");
        if (std::isfinite(forward)) body.forward = forward;
        if (std::isfinite(turn)) body.turn = turn;
        // Yaw and position are stored only as targets; OnlineUpdate moves the robot towards them,
        // which hides the jumps between records.
        if (std::isfinite(yaw)) m_yawTarget = yaw;
        if (placed) m_positionTarget = {position.x, position.y, position.z, 1.0f};
        m_yawDone = m_positionDone = false;
        // Cut to the three states that BoostLevel and StepBoost know.
        m_receivedBoost = std::clamp(boost, 0, 2);
        switch (OnReceivedAction(CurrentAction(), a, kActionCount)) {
            // After the destruction the rest of the record is not read.
            case kDestroy: DestroyNow(); return;
            case kChange: ChangeAction(a); break;
            default: break;
        }
    }
    const int64_t mask = stream.ReadInt();
    for (size_t i = 0; i < 31; ++i) {
        if ((mask & (int64_t{1} << i)) == 0) continue;
        if (i < m_pilots.size() && m_pilots[i]) {
            m_pilots[i]->aim.ReadAngles(stream);
        } else {
            // Bits beyond the pilots: their angles are read and ignored.
            (void)stream.ReadFloat();
            (void)stream.ReadFloat();
        }
    }
}

void VehicleWalkRobo::OnlineUpdate() {
    VehicleBase::OnlineUpdate();
    if (durability <= 0.0f || !IsOnlineMode()) return;
    // The local driver is the source of the motion, so old targets are marked as reached and the
    // received boost is cleared.
    if (IsSeatLocal(0)) {
        m_yawDone = m_positionDone = true;
        m_receivedBoost = 0;
    } else if (pal::physics::RigidBody* rb = walk.body.GetRigidBody(); rb && rb->GetWorld()) {
        if (!m_yawDone) {
            // The remainder gives the shorter way round: from -3.0 to a target of 3.0 the turn is
            // about -0.28, not 6.0.
            const float d = std::remainder(m_yawTarget - walk.yaw, 6.2831855f);
            walk.yaw += d * kYawFollow;
            if (std::fabs(d) < 0.01f) m_yawDone = true;
        }
        if (!m_positionDone) {
            // A resting body is woken first so that the move and the velocity below take effect.
            rb->Activate();
            Vector p = xgs::havok::FromPhysics(rb->GetPosition());
            p = {p.x + (m_positionTarget.x - p.x) * kPositionFollow, p.y + (m_positionTarget.y - p.y) * kPositionFollow,
                 p.z + (m_positionTarget.z - p.z) * kPositionFollow, 1.0f};
            rb->SetPosition(xgs::havok::ToPhysics(p));
            // `p` is already the moved position, so the velocity is a fifth of the gap that
            // remains and fades as the robot arrives.
            rb->SetLinearVelocity(xgs::havok::ToPhysics(mt::Vec3Scale(mt::Vec3Sub(m_positionTarget, p), 0.2f)));
        }
    }
    // Runs for a local driver too, because other seats may have riders on other peers.
    FollowRemoteAims();
}
