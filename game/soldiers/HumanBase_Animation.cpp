/*
 * Binds the human to its animation model by name, then each step feeds the controller its
 * variables, decides whether a new pose is due, and turns body and spine for the gap between legs
 * and aim. BindAnimationModel has to come first, because SetBaseAnimation resolves clips on the
 * layer it finds. AnimationStep writes variables, advances the controller and requests the pose;
 * PoseStep later lays the yaw corrections over the finished pose and hands it to model and
 * ragdoll. The two share the `turn` record: animateNow passes from one to the other, and the saved
 * rest matrices let corrections be redone on steps without a new pose.
 */
#include <cmath>
#include <string>

#include "animation_physics/animation/CASMtCalculate.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/soldiers/HumanBase.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Into [-pi, pi]: fmod by 2 pi, then one turn up or down.
float WrapTurn(float a) {
    // fmod keeps the sign of its input, so both corrections are needed: -4.0 becomes 2.283, and
    // 3.5 becomes -2.783.
    float r = std::fmod(a, tpk::mt::kTwoPi);
    if (r < 0.0f) r += tpk::mt::kTwoPi;
    if (r > tpk::mt::kPi) r -= tpk::mt::kTwoPi;
    return r;
}

// m's 3x3 part becomes r x m's (row vectors); the translation stays.
void TurnRotation(Matrix& m, const Matrix& rest, const Matrix& r) {
    // The turn is built from `rest`, not from m's present rotation, so repeating the call with the
    // same rest gives the same result instead of adding up.
    Matrix product;
    Matrix::Multiply(product, r, rest);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m.m[row][col] = product.m[row][col];
}

}  // namespace

// The order must match BaseAnimation, since the enum indexes this table. Within the walk, run,
// cut-back and jump groups the directions lie as f, b, l, r, the same order as direction codes 1
// to 4.
const char16_t* const HumanBase::kBaseSuffixes[kBaseAnimationCount] = {
    u"stand",       u"turn_step_l", u"turn_step_r", u"walk_f",       u"walk_b",       u"walk_l",
    u"walk_r",      u"run_f",       u"run_b",       u"run_l",        u"run_r",        u"cut_back_f",
    u"cut_back_b",  u"cut_back_l",  u"cut_back_r",  u"jump_start",   u"jump_start_f", u"jump_start_b",
    u"jump_start_l", u"jump_start_r", u"jump_up",   u"jump_up_f",    u"jump_up_b",    u"jump_up_l",
    u"jump_up_r",   u"jump_fall",   u"jump_fall_f", u"jump_fall_b",  u"jump_fall_l",  u"jump_fall_r",
    u"jump_land",   u"jump_land_f", u"jump_land_b", u"jump_land_l",  u"jump_land_r",  u"wake_up_u",
    u"wake_up_d",
};
const char16_t* const HumanBase::kPlainNames[kPlainAnimationCount] = {u"down",         u"capture_netA",
                                                                      u"capture_netB", u"capture_netC",
                                                                      u"swim_stay",    u"swim_f"};
// Same order as AnimationVariable; only the last two, for vehicles, may be absent without a trace
// line.
const char16_t* const HumanBase::kVariableNames[7] = {u"v_angle",      u"v_turn_speed",      u"v_move_x",
                                                      u"v_move_z",     u"v_stand_turn",      u"v_vehicle_angle_s",
                                                      u"v_vehicle_angle_v"};

// The thresholds are squares of 30, 60 and 120 units, and a distance right on one takes the
// coarser rate. The result is never zero, which AnimationStep needs for its modulo.
int32_t HumanBase::FrameSkipDivisor(bool visible, float distanceSquared) {
    if (!visible) return 16;
    if (distanceSquared < 900.0f) return 1;
    if (distanceSquared < 3600.0f) return 4;
    if (distanceSquared < 14400.0f) return 8;
    return 16;
}

void HumanBase::BindAnimationModel(const tpk::TpoDocument& document) {
    xgl::anm::CASController& controller = model.Controller();
    mainLayer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    if (mainLayer < 0) tpk::DebugPrint("HumanBase::BindAnimationModel( no main layer )\n");
    for (int32_t i = 0; i < 7; ++i) {
        variableIndex[i] = controller.IsInitialized() ? controller.FindVariable(kVariableNames[i]) : -1;
        // The first five are written or read every step; a missing one reads 0.
        if (variableIndex[i] < 0 && i <= kVStandTurn)
            tpk::DebugPrint(u"HumanBase::BindAnimationModel( no variable : %ls)\n", kVariableNames[i]);
    }
    // Reads a tuning value out of the model once, at binding; a later change of the variable does
    // not reach the copied field. A missing one gives 0.
    auto value = [&](const char16_t* name) {
        const int32_t index = controller.IsInitialized() ? controller.FindVariable(name) : -1;
        const xgl::anm::CASController::Variable* v = index >= 0 ? controller.GetVariable(index) : nullptr;
        return v ? v->floatValue : 0.0f;
    };
    walkRunBorder = value(u"v_walk_run_border");
    // Times 1/60, so a figure of 60 in the model becomes 1 per step.
    walkAnimationSpeed = value(u"v_walk_animation_speed") * 0.016666668f;
    runAnimationSpeed = value(u"v_run_animation_speed") * 0.016666668f;
    standTurnLimitL = value(u"v_stand_turn_reset_l");
    standTurnLimitR = value(u"v_stand_turn_reset_r");
    // Until SetBaseAnimation runs, each entry is -1, which PlayMain ignores.
    for (int32_t& a : baseAnimations) a = -1;
    plainAnimations[kDown] = -1;

    // Element 0 is the count, elements 1 to 3 the node names. The count serves only as a switch:
    // when it is above zero, all three nodes that were found are turned, even with a count of 1.
    if (const tpk::TpoValue* adjust = document.FindValue(kKeyDirectionAdjust)) {
        const tpk::TpoValue* count = adjust->GetElement(0);
        turn.adjustCount = count ? count->GetInt(0) : 0;
        for (int32_t i = 0; i < 3; ++i) {
            const tpk::TpoValue* name = adjust->GetElement(i + 1);
            const char16_t* text = name ? name->GetString() : nullptr;
            turn.adjustNodes[i] = text ? model.Nodes().FindNode(text) : nullptr;
            if (turn.adjustNodes[i]) turn.adjustRest[i] = turn.adjustNodes[i]->local;
        }
    }
    if (const char16_t* aimNode = document.GetString(kKeyAimTargetAdjust, nullptr)) {
        turn.aimTargetNode = model.Nodes().FindNode(aimNode);
        if (turn.aimTargetNode) turn.aimTargetRest = turn.aimTargetNode->local;
    }
    turn.frameSkip = document.GetInt(kKeyFrameSkip, 0) == 1;
    const char16_t* moveName = document.GetString(kKeyMoveNode, nullptr);
    if (mainLayer >= 0 && moveName && *moveName) controller.SetMotionNode(mainLayer, moveName);
}

void HumanBase::SetBaseAnimation(const char16_t* prefix) {
    const std::u16string head = std::u16string(prefix ? prefix : u"") + u"_";
    xgl::anm::CASController& controller = model.Controller();
    for (int32_t i = 0; i < kBaseAnimationCount; ++i) {
        const std::u16string name = head + kBaseSuffixes[i];
        baseAnimations[i] = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, name.c_str(), true) : -1;
        if (baseAnimations[i] < 0) tpk::DebugPrint(u"HumanBase::SetBaseAnimation( not found : %ls)\n", name.c_str());
    }
    for (int32_t i = 0; i < kPlainAnimationCount; ++i)
        plainAnimations[i] = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, kPlainNames[i], false) : -1;
    // Called after both tables are filled, so an override can already use the new indices.
    OnBaseAnimationSet(prefix);
}

// Guards the range as well as the lookup, so through Variable() a bad or unresolved index reads as
// 0 and a write to it is dropped.
bool HumanBase::MissingVariable(int32_t which) const { return which < 0 || which > 6 || variableIndex[which] < 0; }

xgl::anm::CASController::Variable* HumanBase::Variable(int32_t which) {
    return MissingVariable(which) ? nullptr : model.Controller().GetVariable(variableIndex[which]);
}

float HumanBase::ReadVariable(int32_t which) {
    const xgl::anm::CASController::Variable* v = Variable(which);
    return v ? v->floatValue : 0.0f;
}

void HumanBase::WriteVariable(int32_t which, float value) {
    if (xgl::anm::CASController::Variable* v = Variable(which)) v->floatValue = value;
}

void HumanBase::PlayMain(int32_t index) {
    if (index < 0 || mainLayer < 0) return;
    model.Controller().PlayIndex(mainLayer, index, 0);
}

void HumanBase::SetMainSpeed(float speed) {
    if (xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer)) layer->speed = speed;
}

bool HumanBase::IsMainFinished() const {
    return const_cast<AnimationModel&>(model).Controller().IsFinished(mainLayer);
}

int32_t HumanBase::ClassifyVelocityDirection(float* remainder) const {
    // Where the body really goes (a blast's push, a dash's run-out), not
    // where the stick points: the smoothed world velocity turned back into
    // the facing frame.
    const float a = smoothedAim.y, c = std::cos(a), s = std::sin(a);
    // The inverse of the facing yaw: at yaw pi/2 a world velocity of (1, 0, 0) becomes local (0,
    // 0, 1), which is forward.
    const tpk::mt::Vector& v = smoothedVelocity;
    const tpk::mt::Vector local{v.x * c - v.z * s, v.y, v.x * s + v.z * c, 0.0f};
    return ClassifyDirection(local, remainder);
}

int32_t HumanBase::ClassifyDirection(const tpk::mt::Vector& local, float* remainder) const {
    if (turn.adjustCount <= 0) {
        if (remainder) *remainder = 0.0f;
        return 1;
    }
    const float x = local.x, z = local.z;
    // The zero test matters because atan2(0, -0) is pi, which would class a standing human as
    // moving backward.
    const float angle = (x == 0.0f && z == 0.0f) ? 0.0f : std::atan2(x, z);
    constexpr float kQuarter = 0.7853982f;
    int32_t code;
    float rest;
    // Each direction owns a quarter turn and the remainder stays within pi/4 of its axis; exact
    // diagonals go to forward or back. For x = 1, z = -0.5 the angle is 2.034, giving code 3 and
    // remainder 0.464.
    if (std::fabs(angle) <= kQuarter) {
        code = 1;
        rest = angle;
    } else if (std::fabs(angle) >= 3.0f * kQuarter) {
        code = 2;
        // Back straddles the seam at pi, hence the wrap: -2.678 less pi is -5.820, which wraps to
        // 0.464.
        rest = WrapTurn(angle - tpk::mt::kPi);
    } else if (angle > 0.0f) {
        code = 3;  // +x is the human's left
        rest = angle - 2.0f * kQuarter;
    } else {
        code = 4;
        rest = angle + 2.0f * kQuarter;
    }
    if (remainder) *remainder = rest;
    return code;
}

void HumanBase::AnimationStep(const xgs::game::UpdateContext& context) {
    // Maps pitch to a 0 to 1 range: level gives 0.5, +pi/2 gives 0 and -pi/2 gives 1. Nothing
    // clamps it here, so an offset can push it outside.
    WriteVariable(kVAngle, 0.5f - (aimAngleOffset + smoothedAim.x) / 3.1415927f);
    WriteVariable(kVTurnSpeed, input.aim.y);
    WriteVariable(kVMoveX, localTargetVelocity.x);
    WriteVariable(kVMoveZ, localTargetVelocity.z);
    xgl::anm::CASController& controller = model.Controller();
    // Runs every step, even when the pose is skipped, so clip time does not slow down with
    // distance. The variables are written first so that this update sees them.
    if (controller.IsInitialized()) controller.Update(1.0f);

    turn.yawOffsetTarget = WrapTurn(turn.yawOffsetTarget);
    // Closes a fifth of the gap by the shorter way round. From 3.0 towards -3.0 the raw gap of
    // -6.0 wraps to 0.283, so the offset moves on to about 3.057 rather than back through zero.
    turn.yawOffset = WrapTurn(turn.yawOffset + WrapTurn(turn.yawOffsetTarget - turn.yawOffset) * 0.2f);

    if (turn.frameSkip) {
        const uint32_t v = static_cast<uint32_t>(FrameSkipDivisor(model.drawnLastFrame != 0, model.nearestLastFrame));
        // The serial staggers the humans so they do not all pose on the same step: with divisor 4,
        // serial 6 is due when the counter modulo 4 is 2.
        turn.animateNow = static_cast<uint32_t>(context.counter) % v == serial % v;
    } else {
        turn.animateNow = true;
    }
    posedThisStep = false;
    // With frame skip on, only the last step of a frame may request a pose; without it every step
    // does.
    if ((!turn.frameSkip || context.stepsLeft == 0) && turn.animateNow && mainLayer >= 0 &&
        controller.IsInitialized()) {
        posedThisStep = true;
        xgl::anm::CASMtCalculate* pool = xgl::anm::CASMtCalculate::GetInstance();
        if (!pool || !pool->Add(&controller, static_cast<uint32_t>(mainLayer))) {
            // Without the worker pool the pose is computed here.
            controller.ComputePose(mainLayer);
            controller.DispatchEvents();
        }
    }
}

void HumanBase::PoseStep() {
    // The rests are taken before the turns below are applied. On steps where animateNow is false
    // the nodes still hold last step's turn, and the saved rests keep it from piling up.
    if (turn.animateNow) {
        if (turn.adjustCount > 0)
            for (int32_t i = 0; i < 3; ++i)
                if (turn.adjustNodes[i]) turn.adjustRest[i] = turn.adjustNodes[i]->local;
        if (turn.aimTargetNode) turn.aimTargetRest = turn.aimTargetNode->local;
        turn.animateNow = false;
    }
    if (turn.adjustCount > 0 && !(poseFlags & HumanPose::NoAdjust)) {
        Matrix r = tpk::mt::kIdentityMatrix;
        // Each of the three nodes takes back a third of the body's yaw. With an offset of 0.6 the
        // body turns by 0.6 and each node by -0.2, so at the end of a chain of three the aim
        // direction is restored while the legs keep the offset.
        Matrix::RotateY(r, turn.yawOffset * -0.33333334f);
        for (int32_t i = 0; i < 3; ++i)
            if (turn.adjustNodes[i]) TurnRotation(turn.adjustNodes[i]->local, turn.adjustRest[i], r);
    }
    Matrix::RotateY(body, turn.yawOffset);
    // A single node, so it takes back the whole offset at once, again starting from its rest.
    if (turn.aimTargetNode) {
        turn.aimTargetNode->local = turn.aimTargetRest;
        Matrix::RotateY(turn.aimTargetNode->local, -turn.yawOffset);
    }
    if (!model.IsCreated()) return;
    ragdoll.Update();
    // Handed over only after body has its yaw offset, so the model stands with the legs'
    // direction; the clip commands and the ragdoll's pose step follow it.
    model.Nodes().SetWorldMatrix(body);
    if (mainLayer >= 0 && model.Controller().IsInitialized()) model.Controller().RunClipCommands(mainLayer);
    ragdoll.ApplyAnimationPose();
}
