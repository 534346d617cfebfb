// The walker's sway under hits and the two-leg IK that keeps its feet
// planted while the body sways.
#include <algorithm>
#include <cmath>

#include "base/math/Matrix.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/walkers/rarari/Rarari.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace rarari_ik {

// Turns hits into a decaying sway of the body and bends the legs so that the feet stay where the
// pose put them. ApplyHitReaction adds to the offset, up vector and wobble in `reaction` or to
// their rates, StepReaction moves them one step on and back towards rest, and SolveLegIk applies
// the result to the model's node matrices. SetupIk has to come first, because it finds the
// reaction centre, the leg chains and the fixed parts. The solve turns the matrices in place, so
// it needs a freshly posed model each time, or the sway would add up.
constexpr float kIkHalfTurn = 3.14159265f;

// Rows-as-vectors rotation (v' = v M) about a unit axis by an angle.
Matrix AxisRotation(const Vector& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Matrix m = tpk::mt::kIdentityMatrix;
    // Row 0 is where the x axis lands and row 2 where z does. About +y by 90 degrees they become
    // (0, 0, -1) and (1, 0, 0), so a positive wobble turns forward towards +x.
    m.m[0][0] = t * x * x + c, m.m[0][1] = t * x * y + s * z, m.m[0][2] = t * x * z - s * y;
    m.m[1][0] = t * x * y - s * z, m.m[1][1] = t * y * y + c, m.m[1][2] = t * y * z + s * x;
    m.m[2][0] = t * x * z + s * y, m.m[2][1] = t * y * z - s * x, m.m[2][2] = t * z * z + c;
    return m;
}

// The rotation that turns direction a into direction b (identity for a
// zero or parallel pair).
Matrix TurnInto(const Vector& a, const Vector& b) {
    const float la = tpk::mt::Vec3Length(a), lb = tpk::mt::Vec3Length(b);
    if (la < 1e-6f || lb < 1e-6f) return tpk::mt::kIdentityMatrix;
    const Vector na = tpk::mt::Vec3Scale(a, 1.0f / la), nb = tpk::mt::Vec3Scale(b, 1.0f / lb);
    Vector axis = tpk::mt::Vec3Cross(na, nb);
    const float s = tpk::mt::Vec3Length(axis);
    const float c = std::clamp(tpk::mt::Vec3Dot(na, nb), -1.0f, 1.0f);
    // Exactly opposite directions also have a zero cross product and hence no axis to turn about,
    // so they give the identity as well.
    if (s < 1e-7f) return tpk::mt::kIdentityMatrix;
    axis = tpk::mt::Vec3Scale(axis, 1.0f / s);
    return AxisRotation(axis, std::atan2(s, c));
}

Vector Rotate(const Vector& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

// Turns a world matrix's axes by r and its position about `pivot`.
void TurnAbout(Matrix& world, const Matrix& r, const Vector& pivot, const Vector& shift) {
    for (int i = 0; i < 3; ++i) world.SetRow(i, Rotate(world.GetRow(i), r));
    const Vector p = Rotate(tpk::mt::Vec3Sub(world.GetRow(3), pivot), r);
    // The shift is added after the turn and so stays in world axes. Rotate returns w = 0, which
    // suits the axis rows, but the position needs its w of 1 back.
    world.SetRow(3, {p.x + pivot.x + shift.x, p.y + pivot.y + shift.y, p.z + pivot.z + shift.z, 1.0f});
}

Vector Normalised(const Vector& v) {
    const float l = tpk::mt::Vec3Length(v);
    return l > 1e-12f ? tpk::mt::Vec3Scale(v, 1.0f / l) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace rarari_ik
using namespace rarari_ik;

// Appends to legs and fixedParts without emptying them first, so it expects both to be empty. Each
// chain is listed from hip to foot, since the solver takes the first node as the hip and the last
// as the foot.
void Rarari::SetupIk() {
    reaction = Reaction{};
    reaction.matrix = tpk::mt::kIdentityMatrix;
    if (!model.GetMabEntry(&reactionCentre, kReactionCentre)) tpk::DebugPrint("Rarari::SetupIk( no reaction centre )\n");
    const tpk::TpoDocument document = GetParameterDocument();
    tpm::ModelGpuData& nodes = model.Nodes();
    const tpk::TpoValue* feet = document.FindValue(kKeyIkFoot);
    ikValid = feet && feet->GetArrayCount() == 2;
    for (int32_t leg = 0; ikValid && leg < 2; ++leg) {
        const tpk::TpoValue* chain = feet->GetElement(leg);
        // A chain is a handful of bones; a longer list is a broken file.
        const int32_t count = chain ? chain->GetArrayCount() : 0;
        if (count < 2 || count > 16) {
            ikValid = false;
            break;
        }
        for (int32_t i = 0; i < count; ++i) {
            const tpk::TpoValue* name = chain->GetElement(i);
            const int32_t node = nodes.FindNodeIndex(name ? name->GetString(u"") : u"");
            if (node < 0) {
                ikValid = false;
                break;
            }
            legs[leg].push_back(node);
        }
        joints[leg].resize(legs[leg].size());
    }
    // One bad chain switches off the IK for both legs. The body still sways then, and the feet
    // move with it.
    if (!ikValid) {
        tpk::DebugPrint("Rarari::SetupIk( the legs are not two valid chains: no leg IK )\n");
        legs[0].clear(), legs[1].clear(), joints[0].clear(), joints[1].clear();
    }
    if (const tpk::TpoValue* parts = document.FindValue(kKeyIkFixedParts)) {
        for (int32_t i = 0; i < parts->GetArrayCount(); ++i) {
            const tpk::TpoValue* name = parts->GetElement(i);
            const int32_t node = nodes.FindNodeIndex(name ? name->GetString(u"") : u"");
            // Names that match no node are skipped. The matrix stored here is only a first value,
            // as SolveLegIk takes a new one before each sway.
            if (node >= 0) fixedParts.push_back({node, nodes.nodes[static_cast<size_t>(node)].world});
        }
    }
    poseScratch.resize(4);
}

Vector Rarari::ReactionCentreWorld() const {
    if (!reactionCentre.locator) return GetPosition();
    Matrix at;
    reactionCentre.GetWorldMatrix(at);
    return at.GetRow(3);
}

// The factors are per call, so this must run once per step. A wobble rate of 0.1 from rest gives a
// wobble of 0.1, then 0.095 + 0.09 = 0.185, before the decay of both wins and it returns to zero.
void Rarari::StepReaction() {
    Reaction& r = reaction;
    r.offset = {0.95f * r.offset.x + r.offsetRate.x, 0.95f * r.offset.y + r.offsetRate.y, 0.95f * r.offset.z + r.offsetRate.z, 0.0f};
    r.offsetRate = tpk::mt::Vec3Scale(r.offsetRate, 0.9f);
    // Keeps the offset inside a sphere centred kReactionDrop below rest, so the room upwards and
    // downwards differs. With a drop of 2 and a radius of 5, an offset of 6 straight up would be
    // cut to 3.
    Vector lifted{r.offset.x, r.offset.y + kReactionDrop, r.offset.z, 0.0f};
    if (tpk::mt::Vec3Length(lifted) > kReactionRadius) lifted = tpk::mt::Vec3Scale(Normalised(lifted), kReactionRadius);
    r.offset = {lifted.x, lifted.y - kReactionDrop, lifted.z, 0.0f};
    r.up.x = 0.95f * r.up.x + r.upRate.x;
    r.up.y = r.up.y + 0.05f * (1.0f - r.up.y) + r.upRate.y;
    r.up.z = 0.95f * r.up.z + r.upRate.z;
    r.upRate = tpk::mt::Vec3Scale(r.upRate, 0.9f);
    r.up = Normalised(r.up);
    // Hits can cancel the up vector completely. Normalised then returns zero, which is no
    // direction to tilt to, so the body goes back to upright.
    if (tpk::mt::Vec3LengthSq(r.up) == 0.0f) r.up = {0.0f, 1.0f, 0.0f, 0.0f};
    r.up.w = 1.0f;
    r.wobble = std::clamp(0.95f * r.wobble + r.wobbleRate, -kIkHalfTurn, kIkHalfTurn);
    r.wobbleRate *= 0.9f;
}

// A hit with a radius only feeds the rates, so the body swells into its sway; a direct hit also
// moves the offset and up vector at once. Both scale with the share of full durability the hit
// takes.
void Rarari::ApplyHitReaction(const DamageInfo& damage) {
    if (!(maxDurability > 0.0f) || !std::isfinite(damage.amount)) return;
    Reaction& s = reaction;
    const float r = damage.amount / maxDurability;
    Matrix centre = GetWorld();
    if (reactionCentre.locator) reactionCentre.GetWorldMatrix(centre);
    const Vector c = centre.GetRow(3);
    if (damage.radius > 1e-6f) {
        if (damage.parts.Count() == 0) return;
        const Vector n = Normalised(tpk::mt::Vec3Scale(damage.parts[0].normal, -1.0f));
        // The push runs against the contact normal. The factors come to 2.4 * radius * r, so a
        // radius of 5 taking a tenth of the durability adds 1.2 to the rate.
        s.offsetRate = tpk::mt::Vec3Add(s.offsetRate, tpk::mt::Vec3Scale(n, std::max(0.0f, damage.radius * 0.06f * r * 40.0f)));
        const float k = std::max(0.0f, damage.radius * 0.01f * r * 40.0f);
        // A hit above the centre tips the top away with the push; one below tips it the other way,
        // as the lower body is what gets pushed.
        const bool above = tpk::mt::Vec3Dot(centre.GetRow(1), tpk::mt::Vec3Sub(damage.position, c)) > 0.0f;
        s.upRate = tpk::mt::Vec3Add(s.upRate, tpk::mt::Vec3Scale(n, above ? k : -k));
        return;
    }
    const Vector point = damage.parts.Count() > 0 ? damage.parts[0].position : damage.position;
    // A hit for one hundredth of the durability moves the body 2 units at once. The limit on the
    // offset comes with the next StepReaction.
    const Vector impulse = tpk::mt::Vec3Scale(Normalised(damage.direction), std::max(0.0f, r * 200.0f));
    if (tpk::mt::Vec3Dot(centre.GetRow(1), tpk::mt::Vec3Sub(point, c)) > 0.0f) {
        s.up = tpk::mt::Vec3Add(s.up, tpk::mt::Vec3Scale(impulse, 0.08f));
        s.upRate = tpk::mt::Vec3Add(s.upRate, tpk::mt::Vec3Scale(impulse, 0.02f));
    }
    s.offset = tpk::mt::Vec3Add(s.offset, impulse);
    auto bearing = [&](const Vector& p) {
        const Vector d = tpk::mt::Vec3Sub(p, c);
        return std::atan2(tpk::mt::Vec3Dot(centre.GetRow(0), d), tpk::mt::Vec3Dot(centre.GetRow(2), d));
    };
    // Compares the bearing of the hit point around the centre with that of a point further along
    // the shot. The sign of the difference tells which way the shot drags the body round, and
    // WrapAngle keeps it right where the bearing jumps from +180 to -180 degrees.
    const float a = bearing(point), b = bearing(tpk::mt::Vec3Add(point, damage.direction));
    const float kick = 0.02f * r * 200.0f;
    s.wobbleRate += tpk::mt::WrapAngle(b - a) > 0.0f ? kick : -kick;
}

void Rarari::SolveLegIk() {
    Reaction& s = reaction;
    Matrix r = AxisRotation({0.0f, 1.0f, 0.0f, 0.0f}, s.wobble);
    const Vector up{s.up.x, s.up.y, s.up.z, 0.0f};
    // This is a squared length, so an up vector within 0.01 of vertical, about half a degree,
    // counts as upright and only the wobble turns the body.
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(up, {0.0f, 1.0f, 0.0f, 0.0f})) > 1e-4f) {
        const Matrix tilt = TurnInto({0.0f, 1.0f, 0.0f, 0.0f}, up);
        Matrix both;
        tpk::mt::Mat33Multiply(both, r, tilt);
        r = both;
    }
    const Vector centre = ReactionCentreWorld();
    // The weapons aim through a damped copy: each row halfway to the identity's.
    for (int i = 0; i < 3; ++i) {
        Vector row = r.GetRow(i);
        Vector id{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f};
        // A pure wobble of 60 degrees reaches the weapons as 30. The matrix is written before the
        // early return below, so it is current even for a model without nodes.
        s.matrix.SetRow(i, Normalised(tpk::mt::Vec3Scale(tpk::mt::Vec3Add(row, id), 0.5f)));
    }
    s.matrix.SetRow(3, {centre.x + s.offset.x, centre.y + s.offset.y, centre.z + s.offset.z, 1.0f});

    tpm::ModelGpuData& nodes = model.Nodes();
    const int32_t count = static_cast<int32_t>(nodes.nodes.size());
    if (count == 0) return;
    Matrix footTarget[2];
    // The feet and fixed parts must be saved before the loop below turns all nodes, as these
    // matrices are what they return to.
    if (ikValid)
        for (int32_t leg = 0; leg < 2; ++leg) footTarget[leg] = nodes.nodes[static_cast<size_t>(legs[leg].back())].world;
    for (FixedPart& part : fixedParts) part.world = nodes.nodes[static_cast<size_t>(part.node)].world;
    for (tpm::InstanceNode& node : nodes.nodes) TurnAbout(node.world, r, centre, s.offset);
    if (ikValid) {
        for (int32_t leg = 0; leg < 2; ++leg) {
            std::vector<int32_t>& chain = legs[leg];
            std::vector<Joint>& j = joints[leg];
            const size_t n = chain.size();
            for (size_t i = 0; i < n; ++i) j[i].position = nodes.nodes[static_cast<size_t>(chain[i])].world.GetRow(3);
            for (size_t i = 0; i < n; ++i) {
                // Lengths are measured after the body's turn, which is rigid and leaves them
                // unchanged. Both ends are pinned: the hip to the swayed body, the foot to its
                // target.
                j[i].length = i + 1 < n ? tpk::mt::Vec3Length(tpk::mt::Vec3Sub(j[i + 1].position, j[i].position)) : 0.0f;
                j[i].fixed = (i == 0 || i + 1 == n) ? 1 : 0;
            }
            // Swing the whole leg about the hip so that it points at the foot's target.
            const Vector hip = j[0].position;
            const Vector goal = footTarget[leg].GetRow(3);
            const Matrix swing = TurnInto(tpk::mt::Vec3Sub(j[n - 1].position, hip), tpk::mt::Vec3Sub(goal, hip));
            for (size_t i = 0; i + 1 < n; ++i) {
                const Vector p = Rotate(tpk::mt::Vec3Sub(j[i].position, hip), swing);
                j[i].position = {p.x + hip.x, p.y + hip.y, p.z + hip.z, 1.0f};
            }
            // The matrices get the same swing as the joints, so that the bend further down only
            // has to make up what the relaxation changed.
            for (size_t i = 0; i < n; ++i)
                TurnAbout(nodes.nodes[static_cast<size_t>(chain[i])].world, swing, hip, {0.0f, 0.0f, 0.0f, 0.0f});
            j[n - 1].position = {goal.x, goal.y, goal.z, 1.0f};
            // Each pass walks from hip to foot and restores one bone length at a time, which
            // disturbs its neighbours again; repeating it lets the errors shrink. A goal beyond
            // the leg's reach leaves some bones stretched, since the ends never give way.
            for (int32_t pass = 0; pass < kRelaxPasses; ++pass) {
                for (size_t i = 0; i + 1 < n; ++i) {
                    const Vector d = tpk::mt::Vec3Sub(j[i + 1].position, j[i].position);
                    const float length = tpk::mt::Vec3Length(d);
                    const Vector u = Normalised(d);
                    if (j[i].fixed) {
                        const Vector p = tpk::mt::Vec3Add(j[i].position, tpk::mt::Vec3Scale(u, std::max(0.0f, j[i].length)));
                        if (!j[i + 1].fixed) j[i + 1].position = {p.x, p.y, p.z, 1.0f};
                    } else if (j[i + 1].fixed) {
                        const Vector p = tpk::mt::Vec3Sub(j[i + 1].position, tpk::mt::Vec3Scale(u, std::max(0.0f, j[i].length)));
                        j[i].position = {p.x, p.y, p.z, 1.0f};
                    } else {
                        // Two free joints share the error. A bone of length 4 stretched to 5 moves
                        // each end 0.5 towards the other.
                        const Vector half = tpk::mt::Vec3Scale(u, 0.5f * (length - j[i].length));
                        j[i].position = tpk::mt::Vec3Add(j[i].position, half);
                        j[i + 1].position = tpk::mt::Vec3Sub(j[i + 1].position, half);
                        j[i].position.w = j[i + 1].position.w = 1.0f;
                    }
                }
            }
            // Restores the foot's orientation as well as its place, so the sole doesn't tilt with
            // the body.
            nodes.nodes[static_cast<size_t>(chain[n - 1])].world = footTarget[leg];
            for (size_t i = 0; i + 1 < n; ++i) {
                Matrix& world = nodes.nodes[static_cast<size_t>(chain[i])].world;
                const Vector before = tpk::mt::Vec3Sub(nodes.nodes[static_cast<size_t>(chain[i + 1])].world.GetRow(3), world.GetRow(3));
                const Vector after = tpk::mt::Vec3Sub(j[i + 1].position, j[i].position);
                const Matrix bend = TurnInto(before, after);
                // Only the axes are turned; the position comes straight from the solved joint, so
                // the nodes meet the joints exactly.
                for (int k = 0; k < 3; ++k) world.SetRow(k, Rotate(world.GetRow(k), bend));
                world.SetRow(3, j[i].position);
            }
        }
    }
    // Comes last so that a fixed part keeps its posed matrix even if it belongs to a leg.
    for (const FixedPart& part : fixedParts) nodes.nodes[static_cast<size_t>(part.node)].world = part.world;
}
