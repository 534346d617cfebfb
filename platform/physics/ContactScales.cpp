// Inverse-mass scales of contact points: their keeping in the point's
// persistent slot, and the solver's rows and row solvers for scaled points.
#include <cmath>
#include <cstring>

#include "platform/physics/BulletBridge.h"

namespace pal::physics {

namespace {

constexpr int kScaleShiftA = 24;
constexpr int kScaleShiftB = 44;
constexpr uintptr_t kScaleCodeMask = 0xFFFFF;

// The top 20 bits of the float, rounded to the nearest code.
uintptr_t ScaleCode(float scale) {
    uint32_t bits = 0;
    std::memcpy(&bits, &scale, sizeof(bits));
    const uint32_t rounded = bits >= 0xFFFFF800u ? bits : bits + 0x800u;
    return (rounded >> 12) & kScaleCodeMask;
}

float ScaleOfCode(uintptr_t code) {
    const uint32_t bits = static_cast<uint32_t>(code << 12);
    float scale = 0.0f;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

// A scale a listener set: finite and not negative, else none.
float UsableScale(float scale) { return std::isfinite(scale) && scale >= 0.0f ? scale : 1.0f; }

// The solver whose scaled rows are being solved on this thread (the row
// solvers are plain functions of the library's).
thread_local const PrefetchingSolver* t_solving = nullptr;

}  // namespace

uintptr_t EncodePointScales(uintptr_t state, const float (&scales)[2]) {
    const float a = UsableScale(scales[0]);
    const float b = UsableScale(scales[1]);
    state &= ~(kPointScaled | (kScaleCodeMask << kScaleShiftA) | (kScaleCodeMask << kScaleShiftB));
    if (a == 1.0f && b == 1.0f) return state;
    return state | kPointScaled | (ScaleCode(a) << kScaleShiftA) | (ScaleCode(b) << kScaleShiftB);
}

void DecodePointScales(uintptr_t state, float (&scales)[2]) {
    if ((state & kPointScaled) == 0) {
        scales[0] = scales[1] = 1.0f;
        return;
    }
    scales[0] = ScaleOfCode((state >> kScaleShiftA) & kScaleCodeMask);
    scales[1] = ScaleOfCode((state >> kScaleShiftB) & kScaleCodeMask);
}

PrefetchingSolver::PrefetchingSolver()
    : m_libraryGeneric(m_resolveSingleConstraintRowGeneric),
      m_libraryLowerLimit(m_resolveSingleConstraintRowLowerLimit),
      m_librarySplit(m_resolveSplitPenetrationImpulse) {}

bool PrefetchingSolver::ScaleRows() {
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    m_contactScales.assign(static_cast<size_t>(contacts), RowScales{});
    m_frictionScales.assign(static_cast<size_t>(frictions), RowScales{});
    bool any = false;
    for (int i = 0; i < contacts; ++i) {
        const btSolverConstraint& row = m_tmpSolverContactConstraintPool[i];
        const auto* point = static_cast<const btManifoldPoint*>(row.m_originalContactPoint);
        if (!point) continue;
        const uintptr_t state = reinterpret_cast<uintptr_t>(point->m_userPersistentData);
        if ((state & kPointScaled) == 0) continue;
        float scales[2];
        DecodePointScales(state, scales);
        // Row body A is the manifold's body 0, as the event's bodies[0].
        m_contactScales[static_cast<size_t>(i)] = {scales[0], scales[1], true};
        any = true;
    }
    if (!any) return false;
    for (int i = 0; i < contacts; ++i) {
        const RowScales& scales = m_contactScales[static_cast<size_t>(i)];
        if (scales.scaled) ScaleRow(m_tmpSolverContactConstraintPool[i], scales, true);
    }
    for (int i = 0; i < frictions; ++i) {
        btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[i];
        // A friction row names the contact row it belongs to.
        const int contact = row.m_frictionIndex;
        if (contact < 0 || contact >= contacts) continue;
        const RowScales& scales = m_contactScales[static_cast<size_t>(contact)];
        if (!scales.scaled) continue;
        m_frictionScales[static_cast<size_t>(i)] = scales;
        ScaleRow(row, scales, false);
    }
    t_solving = this;
    return true;
}

void PrefetchingSolver::ScaleRow(btSolverConstraint& row, const RowScales& scales, bool contactRow) {
    btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
    const btScalar jacobian = row.m_jacDiagABInv;
    if (jacobian == btScalar(0)) return;
    // Each body's share of the row's denominator: its inverse mass and its
    // inverse inertia along the row; a contact row adds its softness.
    const btScalar shareA =
        a.m_originalBody ? a.m_originalBody->getInvMass() + row.m_relpos1CrossNormal.dot(row.m_angularComponentA) : 0;
    const btScalar shareB =
        b.m_originalBody ? b.m_originalBody->getInvMass() + row.m_relpos2CrossNormal.dot(row.m_angularComponentB) : 0;
    const btScalar softness = contactRow ? row.m_cfm / jacobian : btScalar(0);
    const btScalar relaxation = jacobian * (shareA + shareB + softness);
    const btScalar denominator = scales.a * shareA + scales.b * shareB + softness;
    if (!(denominator > btScalar(0))) return;
    const btScalar scaled = relaxation / denominator;
    const btScalar k = scaled / jacobian;
    // The warm start moved the bodies with their own masses: the difference
    // to the scaled ones is made up here.
    const btScalar warm = row.m_appliedImpulse;
    if (warm != btScalar(0)) {
        a.internalApplyImpulse(row.m_contactNormal1 * a.internalGetInvMass() * (scales.a - 1),
                               row.m_angularComponentA * (scales.a - 1), warm);
        b.internalApplyImpulse(row.m_contactNormal2 * b.internalGetInvMass() * (scales.b - 1),
                               row.m_angularComponentB * (scales.b - 1), warm);
    }
    row.m_angularComponentA *= scales.a;
    row.m_angularComponentB *= scales.b;
    row.m_jacDiagABInv = scaled;
    row.m_rhs *= k;
    row.m_rhsPenetration *= k;
    if (contactRow) row.m_cfm *= k;
}

const PrefetchingSolver::RowScales* PrefetchingSolver::ScalesOf(const btSolverConstraint& row) const {
    auto in = [&row](const btConstraintArray& pool, const std::vector<RowScales>& scales) -> const RowScales* {
        const int count = pool.size();
        if (count == 0 || static_cast<size_t>(count) != scales.size()) return nullptr;
        const btSolverConstraint* first = &pool[0];
        if (&row < first || &row >= first + count) return nullptr;
        const RowScales& s = scales[static_cast<size_t>(&row - first)];
        return s.scaled ? &s : nullptr;
    };
    if (const RowScales* s = in(m_tmpSolverContactConstraintPool, m_contactScales)) return s;
    return in(m_tmpSolverContactFrictionConstraintPool, m_frictionScales);
}

namespace {

// One projected Gauss-Seidel step of a row, each body's linear impulse
// times its scale (the angular parts carry theirs already): on the
// velocities, or with kPush on the push velocities of the penetration
// recovery (its right-hand side the row's penetration part, no upper limit).
template <bool kPush>
btScalar SolveScaledRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row, btScalar scaleA,
                        btScalar scaleB, bool upperLimit) {
    btSimdScalar& applied = kPush ? row.m_appliedPushImpulse : row.m_appliedImpulse;
    const btScalar rhs = kPush ? row.m_rhsPenetration : row.m_rhs;
    if (kPush && rhs == btScalar(0)) return 0;
    const btVector3& linearA = kPush ? a.internalGetPushVelocity() : a.internalGetDeltaLinearVelocity();
    const btVector3& angularA = kPush ? a.internalGetTurnVelocity() : a.internalGetDeltaAngularVelocity();
    const btVector3& linearB = kPush ? b.internalGetPushVelocity() : b.internalGetDeltaLinearVelocity();
    const btVector3& angularB = kPush ? b.internalGetTurnVelocity() : b.internalGetDeltaAngularVelocity();
    btScalar delta = rhs - btScalar(applied) * row.m_cfm;
    delta -= (row.m_contactNormal1.dot(linearA) + row.m_relpos1CrossNormal.dot(angularA)) * row.m_jacDiagABInv;
    delta -= (row.m_contactNormal2.dot(linearB) + row.m_relpos2CrossNormal.dot(angularB)) * row.m_jacDiagABInv;
    const btScalar before = applied;
    const btScalar sum = before + delta;
    if (sum < row.m_lowerLimit) {
        delta = row.m_lowerLimit - before;
        applied = row.m_lowerLimit;
    } else if (upperLimit && sum > row.m_upperLimit) {
        delta = row.m_upperLimit - before;
        applied = row.m_upperLimit;
    } else {
        applied = sum;
    }
    const btVector3 impulseA = row.m_contactNormal1 * a.internalGetInvMass() * scaleA;
    const btVector3 impulseB = row.m_contactNormal2 * b.internalGetInvMass() * scaleB;
    if (kPush) {
        a.internalApplyPushImpulse(impulseA, row.m_angularComponentA, delta);
        b.internalApplyPushImpulse(impulseB, row.m_angularComponentB, delta);
    } else {
        a.internalApplyImpulse(impulseA, row.m_angularComponentA, delta);
        b.internalApplyImpulse(impulseB, row.m_angularComponentB, delta);
    }
    return delta * (btScalar(1) / row.m_jacDiagABInv);
}

}  // namespace

btScalar PrefetchingSolver::SolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row) {
    const RowScales* s = t_solving ? t_solving->ScalesOf(row) : nullptr;
    return SolveScaledRow<false>(a, b, row, s ? s->a : 1, s ? s->b : 1, true);
}

btScalar PrefetchingSolver::SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row) {
    const RowScales* s = t_solving ? t_solving->ScalesOf(row) : nullptr;
    return SolveScaledRow<false>(a, b, row, s ? s->a : 1, s ? s->b : 1, false);
}

btScalar PrefetchingSolver::SolveSplitPenetration(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row) {
    const RowScales* s = t_solving ? t_solving->ScalesOf(row) : nullptr;
    return SolveScaledRow<true>(a, b, row, s ? s->a : 1, s ? s->b : 1, false);
}

}  // namespace pal::physics
