/*
 * Steps a frame's opening, closing and inactive motion. Both Step methods let Advance move
 * progress between 0 and 1, then derive visibility and either the scale or the matrix from it.
 * Progress is kept across state changes, so a frame closed halfway through opening turns back from
 * where it is.
 */
#include "ui/framework/UiTransition.h"

#include <cmath>

namespace {

using tpk::mt::Matrix;
using ui::TransitionBase;

enum class Move { kNone, kMoved, kArrived };

// Progress toward the state's end by elapsed / duration. A duration of 0 (or
// one that makes no number) would leave progress at infinity or not a number
// for good: the step goes straight to the end instead.
Move Advance(float& progress, int32_t state, float elapsed, float duration) {
    if (state != TransitionBase::kOpening && state != TransitionBase::kClosing && state != TransitionBase::kInactive)
        return Move::kNone;
    float delta = elapsed / duration;
    // A delta of 2 exceeds the whole range from 0 to 1, so a single step arrives in either
    // direction.
    if (duration == 0.0f || !std::isfinite(delta)) delta = 2.0f;
    if (state == TransitionBase::kOpening) {
        progress += delta;
        // Landing exactly on 1 still counts as moving: four steps of 0.25 reach 1, and the fifth
        // arrives.
        if (progress > 1.0f) {
            progress = 1.0f;
            return Move::kArrived;
        }
        return Move::kMoved;
    }
    progress -= delta;
    if (progress <= 0.0f) {
        progress = 0.0f;
        return Move::kArrived;
    }
    return Move::kMoved;
}

void SetTranslation(Matrix& m, float x) { m.SetRow(3, {x, 0.0f, 0.0f, 1.0f}); }

Matrix Offset(const float* row) {
    Matrix m = tpk::mt::kIdentityMatrix;
    if (row) m.SetRow(3, {row[0], row[1], row[2], row[3]});
    return m;
}

}  // namespace

namespace ui {

bool TransitionBase::Step(const xgs::ui::Object::UpdateParam&) { return false; }

}  // namespace ui

bool UiTransition_Scale::Step(const xgs::ui::Object::UpdateParam& param) {
    const bool arrived = Advance(progress, state, param.elapsed, duration) == Move::kArrived;
    visible = progress > 0.0f ? 1 : 0;
    // A start scale of 0.2 at progress 0.25 gives 0.2 + 0.8 x 0.25 = 0.4.
    for (int i = 0; i < 3; ++i) scale[i] = startScale[i] + (1.0f - startScale[i]) * progress;
    scale[3] = 1.0f;
    return arrived;
}

void UiTransition_Transform::SetMatrices(const Matrix* openFrom, const Matrix* inactive, const Matrix* close,
                                         float seconds) {
    if (openFrom) current = *openFrom;
    else SetTranslation(current, 200.0f);
    if (inactive) inactivePose = *inactive;
    else SetTranslation(inactivePose, -200.0f);
    if (close) closePose = *close;
    else SetTranslation(closePose, 200.0f);
    duration = seconds;
}

void UiTransition_Transform::SetOffsets(const float* openFrom, const float* inactive, const float* close) {
    current = Offset(openFrom);
    inactivePose = Offset(inactive);
    closePose = Offset(close);
    duration = 0.1f;
}

bool UiTransition_Transform::Step(const xgs::ui::Object::UpdateParam& param) {
    const Move move = Advance(progress, state, param.elapsed, duration);
    if (move != Move::kNone) {
        // Each blend starts from the pose the last step left, not from the first one. Opening from
        // x 200 in steps of 0.25 gives 150, 75, 18.75 and 0.
        if (state == kOpening) Matrix::Lerp(current, tpk::mt::kIdentityMatrix, progress);
        else Matrix::Lerp(current, state == kClosing ? closePose : inactivePose, 1.0f - progress);
    }
    visible = progress > 0.0f ? 1 : 0;
    // Blending rotations can leave rows that are not unit length or perpendicular, so they are
    // squared up before the frame uses them.
    Matrix::Orthonormalize(current);
    matrix = current;
    return move == Move::kArrived;
}
