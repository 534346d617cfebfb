// The civilian's body side: construction, colours, run animations,
// reactions and the network records. Its AI lives in People_Ai.cpp.
#include "game/people/People.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "platform/physics/Body.h"

namespace {

using tpk::mt::Vector;

// Passes null through, so that nested lookups need only one check at the end.
const tpk::TpoValue* ElementOf(const tpk::TpoValue* value, int32_t index) {
    return value ? value->GetElement(index) : nullptr;
}

bool IsFiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Height is left out, so a difference in height alone does not cause a catch-up jump.
float GroundDistance(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// The order matters: m_document is set before ApplyColorTable and BindRunAnimations read it, and
// the agents are bound before a step can start an action.
People::People(InitParam& param) : HumanBase(param) {
    m_document = GetParameterDocument();
    SetBaseAnimation(kBasePrefix);
    ApplyColorTable();
    reactionAgent.Bind(&stateRecord, this);
    RegisterPeopleActions();
    BindRunAnimations();
    maxDurability = baseDurability;
    durability = baseDurability;
    behaviourAgent.Bind(this, &behaviour);
    if (IsOnlineMode()) {
        reactionCode = 0;
        // synced starts true with the catch-up point at the civilian's own place, so
        // ApplyRemoteInput does nothing until a record has set a new point.
        catchUpPoint = GetPosition();
        movementDirection = GetForward();
        synced = true;
        catchUpFactor = 1.0f;
        receivedSeed = 0;
    }
}

People::~People() {
    // The shared record may still run the reaction; it must not call into a
    // half-destroyed civilian.
    if (stateRecord.current == &reactionAgent) stateRecord.current = nullptr;
    if (behaviour.current == &behaviourAgent) behaviour.current = nullptr;
    lookAtTarget.Reset();
}

void People::RegisterPeopleActions() {
    // After the human's own actions, so that peers agree on every index.
    using Function = StateMachineTable::ActionTable::Function<People>;
    stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(&People::Reaction, this)));
}

// ---- Colours ----

void People::ApplyColorTable() {
    // Draws one colour per table entry and keeps it at the entry's index; some entries are also
    // written to the model's material. Without a table the list stays empty and DrawnColor answers
    // with its default.
    m_drawnColors.clear();
    const tpk::TpoValue* table = m_document.FindValue(kKeyColorTable);
    if (!table) return;
    int32_t count = table->GetArrayCount();
    if (count > kMaxColorEntries) {
        tpk::DebugPrint("People::ApplyColorTable( %d entries, the first %d read )\n", count, kMaxColorEntries);
        count = kMaxColorEntries;
    }
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = table->GetElement(i);
        const tpk::TpoValue* options = ElementOf(entry, 2);
        // The seed is stepped before the options are looked at, so an entry without colours still
        // uses one draw and the colours of later entries do not depend on it.
        const uint64_t state = tpk::mt::RandomStep(seed);
        const int32_t optionCount = options ? options->GetArrayCount() : 0;
        Vector colour{0.0f, 0.0f, 0.0f, 1.0f};
        if (optionCount <= 0) {
            // Nothing to draw from: the entry leaves the model's colour alone.
            tpk::DebugPrint("People::ApplyColorTable( entry %d has no colours )\n", i);
            // Keeps the index of each later colour equal to that of its table entry.
            m_drawnColors.push_back(colour);
            continue;
        }
        const tpk::TpoValue* option = options->GetElement(tpk::mt::RandomIntOf(state, 0, optionCount));
        // Components that are missing or not numbers keep their default: an option of 0.5 and 0.2
        // gives (0.5, 0.2, 0, 1).
        float* c[4] = {&colour.x, &colour.y, &colour.z, &colour.w};
        const int32_t components = option ? std::min(option->GetArrayCount(), 4) : 0;
        for (int32_t k = 0; k < components; ++k) {
            const tpk::TpoValue* v = option->GetElement(k);
            if (v->Is(tpk::TpoValueType::Float)) *c[k] = v->GetFloat();
            else if (v->Is(tpk::TpoValueType::Int)) *c[k] = static_cast<float>(v->GetInt());
        }
        m_drawnColors.push_back(colour);
        const tpk::TpoValue* marker = ElementOf(entry, 0);
        // An entry whose first element is missing or a string is only recorded in m_drawnColors;
        // the model is not touched for it.
        if (!marker || marker->Is(tpk::TpoValueType::String)) continue;
        const tpk::TpoValue* name = ElementOf(entry, 1);
        const char16_t* constant = name ? name->GetString() : nullptr;
        if (!constant) continue;
        const uint32_t words[4] = {std::bit_cast<uint32_t>(colour.x), std::bit_cast<uint32_t>(colour.y),
                                   std::bit_cast<uint32_t>(colour.z), std::bit_cast<uint32_t>(colour.w)};
        model.SetMaterialParameter(nullptr, constant, words);
    }
}

// The reference may point into m_drawnColors, so it must not be kept across another
// ApplyColorTable, which clears the list.
const Vector& People::DrawnColor(size_t index) const {
    static const Vector kNone{0.0f, 0.0f, 0.0f, 1.0f};
    return index < m_drawnColors.size() ? m_drawnColors[index] : kNone;
}

// ---- Run animations ----

const tpk::TpoValue* People::ReadReactionList(const tpk::TpoDocument& document, const char16_t* key) {
    // An empty list is answered like a missing one, so that Update does not start a reaction with
    // nothing to draw from.
    const tpk::TpoValue* list = document.FindValue(key);
    if (!list || list->GetArrayCount() <= 0) {
        tpk::DebugPrint(u"People::BindRunAnimations( no reactions : %ls )\n", key);
        return nullptr;
    }
    return list;
}

void People::BindRunAnimations() {
    xgl::anm::CASController& controller = model.Controller();
    for (int32_t i = 0; i < 4; ++i) {
        runTracks[i] = controller.IsInitialized() ? controller.FindVariable(kRunTrackNames[i]) : -1;
        if (runTracks[i] < 0) tpk::DebugPrint(u"People::BindRunAnimations( no run track : %ls )\n", kRunTrackNames[i]);
    }
    reactionStand = ReadReactionList(m_document, kKeyReactionStand);
    reactionRun = ReadReactionList(m_document, kKeyReactionRun);
    reactionPanic = ReadReactionList(m_document, kKeyReactionPanic);
    if (!IsRemoteCopy()) PickRunAnimation();
}

// Changes the run clip through the controller's run-track variables. An index without a usable
// name or clip leaves the tracks as they are, but the timer is still drawn anew, so the next try
// comes some 60 to 599 steps later and not at once.
void People::SetRunAnimation(int32_t index) {
    const tpk::TpoValue* names = m_document.FindValue(kKeyRunAnimations);
    const tpk::TpoValue* name = ElementOf(names, index);
    const char16_t* text = name ? name->GetString() : nullptr;
    xgl::anm::CASController& controller = model.Controller();
    const int32_t animation =
        text && controller.IsInitialized() && mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, text, false) : -1;
    if (animation != -1) {
        for (int32_t track : runTracks) {
            if (xgl::anm::CASController::Variable* v = track >= 0 ? controller.GetVariable(track) : nullptr)
                v->intValue = animation;
        }
        // A civilian already in Move has its layer's animation restarted, so that the changed
        // tracks take effect in the present run.
        if (IsInState(&HumanBase::Move)) {
            if (const xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer))
                controller.PlayIndex(mainLayer, layer->animation, xgl::anm::CASController::kPlayRestart);
        }
    }
    runPickTimer = tpk::mt::RandomInt(seed1, 60, 600);
}

void People::PickRunAnimation() {
    if (IsRemoteCopy()) return;
    const tpk::TpoValue* names = m_document.FindValue(kKeyRunAnimations);
    const int32_t count = names ? names->GetArrayCount() : 0;
    SetRunAnimation(tpk::mt::RandomInt(seed1, 0, count));
}

// ---- Steps ----

void People::PreUpdate(const xgs::game::UpdateContext& context) {
    // Comes before the human's own step, which then starts from the corrected position and
    // velocity.
    if (IsOnlineMode()) ApplyRemoteInput();
    HumanBase::PreUpdate(context);
}

void People::Update(const xgs::game::UpdateContext& context) {
    if (runPickTimer-- <= 0) PickRunAnimation();
    if (!(poseFlags & HumanPose::NoVehicle)) {
        const tpk::TpoValue* node = nullptr;
        // Run wins over panic, and panic over stand. The choice does not fall through: with run
        // pressed and no run list, nothing starts even if panic is pressed too.
        if (input.buttons[kButtonRun]) node = reactionRun;
        else if (input.buttons[kButtonPanic]) node = reactionPanic;
        else if (input.buttons[kButtonStand]) node = reactionStand;
        if (input.buttons[kButtonRun] || input.buttons[kButtonPanic] || input.buttons[kButtonStand]) {
            // A missing list is refused at load; the reaction would have nothing to play.
            if (node) reactionAgent.ChangeAction(&People::Reaction, const_cast<tpk::TpoValue*>(node));
        }
    }
    HumanBase::Update(context);
}

// Phase 0 draws a list entry and starts its clip; phase 1 then runs until the clip ends and hands
// over to Stand. An entry holds the clip name, whether the civilian keeps moving, and whether it
// looks at its target.
void People::Reaction(int32_t phase, void* a, void*) {
    xgl::anm::CASController& controller = model.Controller();
    if (phase == 0) {
        // The event must go out before the draw below, because it carries seed1 as it stands. A
        // copy starts from that received seed, so both draw the same entry from equal lists.
        if (IsOnlineMode()) {
            if (IsRemoteCopy()) seed1 = receivedSeed;
            else SendReactionEvent();
        }
        const auto* node = static_cast<const tpk::TpoValue*>(a);
        const int32_t count = node ? node->GetArrayCount() : 0;
        const tpk::TpoValue* entry = node ? node->GetElement(tpk::mt::RandomInt(seed1, 0, count)) : nullptr;
        const tpk::TpoValue* moving = ElementOf(entry, 1);
        const tpk::TpoValue* faces = ElementOf(entry, 2);
        movingReaction = moving && moving->GetInt() != 0;
        poseFlags = movingReaction ? 0x04u : 0x07u;
        GameObjectBase* target = GetLiveTarget();
        if (faces && faces->GetInt() != 0 && target) lookAtTarget = tpk::ut::WeakPtr<xgs::game::SceneObject>(target->LockSelf());
        else lookAtTarget.Reset();
        const tpk::TpoValue* name = ElementOf(entry, 0);
        const char16_t* text = name ? name->GetString() : nullptr;
        const int32_t index = text && controller.IsInitialized() && mainLayer >= 0
                                  ? controller.GetAnimationIndex(mainLayer, text, false)
                                  : -1;
        if (index == -1) {
            tpk::DebugPrint(u"CASController::Play( not found. : %ls)\n", text ? text : u"");
            // The clip already playing may loop for ever: with nothing of its
            // own to play the reaction ends at its first step.
            m_reactionMissing = true;
        } else {
            m_reactionMissing = false;
            PlayMain(index);
        }
        SetMainSpeed(1.0f);
        return;
    }
    if (phase != 1) return;
    // With a target speed of 4 and a walkAnimationSpeed of 0.1 the product is 0.4, so the floor of
    // 0.5 applies; at a speed of 10 the clip plays at 1.
    if (!(poseFlags & HumanPose::HoldVelocity))
        SetMainSpeed(std::max(0.5f, tpk::mt::Vec3Length(worldTargetVelocity) * walkAnimationSpeed));
    // The target may die or vanish during the reaction, so it is tested anew at each step; without
    // it the aim is left as it was.
    const LockedGameObject look = LockGameObject(lookAtTarget);
    if (look.object && !look.object->IsDead()) {
        const Vector angles = tpk::mt::DirectionToPitchYaw(tpk::mt::Vec3Sub(look.object->GetPosition(), GetPosition()));
        aimAngles.x = angles.x;
        aimAngles.y = angles.y;
    }
    if (m_reactionMissing || IsMainFinished()) agent.ChangeAction(&HumanBase::Stand);
}

void People::Webbed(int32_t phase, void* a, void* b) {
    HumanBase::Webbed(phase, a, b);
    // Added after the human's own start of the action, so that pose flags set there cannot
    // overwrite it. While it is set, Update starts no reaction.
    if (phase == 0) poseFlags |= HumanPose::NoVehicle;
}

// ---- Network ----

void People::SendReactionEvent() {
    if (IsRemoteCopy() || IsPlayer()) return;
    tpk::SerialStream stream;
    // ReceiveEvent reads the fields in this order. The seed travels as a signed number, and the
    // casts on both sides keep its 64 bits.
    stream.WriteInt(kReactionEventCode);
    stream.WriteInt(reactionCode);
    stream.WriteInt(runReactionTimer);
    stream.WriteInt64(static_cast<int64_t>(seed1));
    stream.WriteVector3(GetPosition());
    SendEvent(stream, false);
}

// Reads the code first and, for another event, rewinds so that the human's reader starts at the
// beginning. A reaction event is checked whole before a member changes, and a broken one is
// dropped.
void People::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    if (stream.ReadInt() == kReactionEventCode && !stream.IsFailed()) {
        const int64_t code = stream.ReadInt();
        const int64_t timer = stream.ReadInt();
        const int64_t seed = stream.ReadInt();
        Vector point;
        const bool read = stream.ReadVector3(point);
        if (!read || stream.IsFailed() || !IsFiniteVector(point) || code < 0 || code > 3) {
            tpk::DebugPrint("People::ReceiveEvent( broken reaction event )\n");
            return;
        }
        reactionCode = static_cast<int8_t>(code);
        runReactionTimer = static_cast<int32_t>(std::clamp<int64_t>(timer, INT32_MIN, INT32_MAX));
        receivedSeed = static_cast<uint64_t>(seed);
        catchUpPoint = {point.x, point.y, point.z, 1.0f};
        // Only notes the correction: ApplyRemoteInput carries it out from PreUpdate and gives back
        // the target velocity saved here.
        synced = false;
        savedVelocity = worldTargetVelocity;
        return;
    }
    stream.Seek(start);
    HumanBase::ReceiveEvent(stream);
}

// The position goes out on every kSyncPeriod-th call. On the other calls a stream that is still
// empty gets nothing and the answer is false; one that already holds data gets a 0, so that
// Deserialize finds its flag.
bool People::Serialize(tpk::SerialStream& stream) {
    ++serializeCalls;
    if (IsPlayer()) return true;
    const bool flag = serializeCalls % kSyncPeriod == 0;
    if (stream.Size() == 0 && !flag) return false;
    stream.WriteInt(flag ? 1 : 0);
    if (flag) stream.WriteVector3(GetPosition());
    return true;
}

bool People::Deserialize(tpk::SerialStream& stream) {
    // Mirrors Serialize, which writes nothing for a player; reading here would take bytes that
    // belong to something else.
    if (IsPlayer()) return true;
    const int64_t flag = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("People::Deserialize( cut short )\n");
        return false;
    }
    if (!(flag & 1)) return true;
    Vector point;
    if (!stream.ReadVector3(point) || !IsFiniteVector(point)) {
        tpk::DebugPrint("People::Deserialize( broken position )\n");
        return false;
    }
    // During a reaction the position is read but not used, so the catch-up point of the reaction
    // event stays in force.
    if (!reactionAgent.IsRunning(&People::Reaction)) {
        catchUpPoint = {point.x, point.y, point.z, 1.0f};
        synced = false;
        savedVelocity = worldTargetVelocity;
    }
    return true;
}

// Moves the capsule and the world matrix together and keeps the offset between them: with the
// civilian at (0, 0, 0), its body at (0, 1, 0) and the point at (10, 0, 0), the body goes to (10,
// 1, 0). Only the translation row changes, so the facing stays.
void People::ToCatchUpPoint() {
    const Vector from = GetPosition();
    if (pal::physics::RigidBody* capsule = walk.body.GetRigidBody()) {
        const Vector body = xgs::havok::FromPhysics(capsule->GetPosition());
        const Vector to{catchUpPoint.x + body.x - from.x, catchUpPoint.y + body.y - from.y,
                        catchUpPoint.z + body.z - from.z, 1.0f};
        capsule->SetPosition(xgs::havok::ToPhysics(to));
    }
    tpk::mt::Matrix world = GetWorld();
    world.SetRow(3, {catchUpPoint.x, catchUpPoint.y, catchUpPoint.z, 1.0f});
    SetWorld(world);
}

// A civilian too far from the point jumps there at once. A nearer one runs on, and the test
// repeats at each step until it passes the point or the distance grows beyond kCatchUpJump.
void People::ApplyRemoteInput() {
    if (IsPlayer() || synced) return;
    const Vector position = GetPosition();
    if (GroundDistance(position, catchUpPoint) > kCatchUpJump) {
        synced = true;
        worldTargetVelocity = savedVelocity;
        ToCatchUpPoint();
        return;
    }
    // Passed: the point lies up to 5 behind along the way it runs and within
    // 0.5 of its line.
    const Vector d{catchUpPoint.x - position.x, 0.0f, catchUpPoint.z - position.z, 0.0f};
    // d leads from the civilian to the point, so a negative along means the point is behind.
    // Running along +z at z = 12 with the point at z = 10 gives along -2 and across 0, which ends
    // the catch-up; the same point 0.6 to the side does not.
    const float along = d.x * movementDirection.x + d.z * movementDirection.z;
    const float across = std::fabs(d.x * movementDirection.z - d.z * movementDirection.x);
    if (along <= 0.0f && along >= -5.0f && across <= 0.5f) {
        worldTargetVelocity = savedVelocity;
        synced = true;
    }
}
