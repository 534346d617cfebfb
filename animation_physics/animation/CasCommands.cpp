// The controller's command language: the interpreter of the file's command
// lists, clip and sequence sampling, layer evaluation with its cross-fade,
// the pose operations, Aim and two-bone inverse kinematics.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/CASController.h"
#include "base/text/DebugPrint.h"

namespace xgl::anm {

namespace {

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

constexpr Vector kUnitW{0.0f, 0.0f, 0.0f, 1.0f};

// Tells whether operand 0 is a variable the command writes. CommandRunner::Destination indexes
// with that operand without looking at its kind, so these codes need the check in One whatever the
// kind says. kOpFprint is left out because it writes nothing.
bool IsVariableOp(uint32_t op) {
    return (op >= kOpSetFloat && op <= kOpLerpFloat) || (op >= kOpSetInt && op <= kOpMulInt && op != kOpFprint);
}

// Checks one list's commands against the file's counts.
class CommandCheck {
public:
    explicit CommandCheck(const CasHeader& header) : m_header(header) {}

    // Offset 0 means there is no list, which is valid; RunList treats it the same way. The first
    // bad command ends the check.
    bool List(const void* holder, int32_t offset) {
        if (offset == 0) return true;
        const auto* list = At<CommandList>(holder, offset);
        const Command* commands = At<Command>(list, list->commands);
        for (uint32_t i = 0; i < list->count; ++i)
            if (!One(commands[i], i)) return false;
        return true;
    }

private:
    // Returns false in every case, so callers can trace and reject in one expression. Slots are
    // printed from 1, so slot 0 appears as operand 1.
    bool Fail(uint32_t index, const Command& c, int slot, const char* what, uint32_t value, uint32_t count) {
        tpk::DebugPrint("CASController::Initialize( command %u (code %u) operand %d names %s %u of %u )\n", index, c.op,
                        slot + 1, what, value, count);
        return false;
    }
    bool Variable(uint32_t index, const Command& c, int slot) {
        const uint32_t v = c.a[slot].value;
        return v < m_header.variableCount || Fail(index, c, slot, "variable", v, m_header.variableCount);
    }
    bool One(const Command& c, uint32_t index) {
        // Codes above kOpReserved26 are accepted without a look at their operands.
        if (c.op > kOpReserved26) return true;
        if (IsVariableOp(c.op) && !Variable(index, c, 0)) return false;
        // Aim and TwoBoneIk read their operands' kinds in their own way (below).
        const bool ownKinds = c.op == kOpAim || c.op == kOpTwoBoneIk;
        for (int slot = 0; slot < 4 && !ownKinds; ++slot) {
            const Operand& o = c.a[slot];
            switch (GetOperandClass(c.op, slot)) {
                case OperandClass::Int:
                case OperandClass::Float:
                    if (o.kind == kOperandVariable && !Variable(index, c, slot)) return false;
                    break;
                case OperandClass::Pose: {
                    // A pose operand keeps its layer in kind and its pose in value, both read as
                    // signed. Layer -1 is the layer being run and pose -1 is a layer's output.
                    // With 3 layers, -1 to 2 pass and 3 is refused.
                    const int32_t layer = static_cast<int32_t>(o.kind);
                    const int32_t pose = static_cast<int32_t>(o.value);
                    if (layer < -1 || (layer >= 0 && static_cast<uint32_t>(layer) >= m_header.layerCount))
                        return Fail(index, c, slot, "layer", o.kind, m_header.layerCount);
                    if (pose < -1 || pose >= static_cast<int32_t>(CASController::kWorkPoses))
                        return Fail(index, c, slot, "pose", o.value, CASController::kWorkPoses);
                    break;
                }
                case OperandClass::Raw:
                    // The layer to run is in kind. The comparison is unsigned, so -1 arrives as
                    // 0xFFFFFFFF and is refused: this command has no current-layer form.
                    if (c.op == kOpRunClipCommands && o.kind >= m_header.layerCount)
                        return Fail(index, c, slot, "layer", o.kind, m_header.layerCount);
                    break;
                case OperandClass::None:
                    break;
            }
        }
        // The kind field of Aim's operands is not read; the first three values are bound node
        // indices.
        if (c.op == kOpAim) {
            for (int slot = 0; slot < 3; ++slot)
                if (c.a[slot].value >= m_header.boundNodeCount)
                    return Fail(index, c, slot, "bound node", c.a[slot].value, m_header.boundNodeCount);
        }
        // Kind 0 names a matrix variable and kind 1 a bound node. Other kinds pass here, and
        // TwoBoneIk returns without effect when it meets one.
        if (c.op == kOpTwoBoneIk) {
            for (int slot = 0; slot < 4; ++slot) {
                const Operand& o = c.a[slot];
                if (o.kind == 0 && o.value >= m_header.variableCount)
                    return Fail(index, c, slot, "variable", o.value, m_header.variableCount);
                if (o.kind == 1 && o.value >= m_header.boundNodeCount)
                    return Fail(index, c, slot, "bound node", o.value, m_header.boundNodeCount);
            }
        }
        return true;
    }

    const CasHeader& m_header;
};

// Matrices here hold the axes in rows 0 to 2 and the translation in row 3.
Vector Translation(const Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]}; }

float LengthOrZero(const Vector& v) { return tpk::mt::Vec3Length(v); }

// X's 3x3 part = X's 3x3 part x R, R the turn by angle about the unit axis.
void TurnBy(Matrix& x, const Vector& axis, float angle) {
    Matrix r;
    tpk::mt::Mat44FromAxisAngle(r, axis, angle);
    // With the axes in rows, multiplying by R on the right turns each of them about an axis given
    // in the same space as X's own rows. Row 3 is outside the 3x3 part, so the position stays.
    tpk::mt::Mat33Multiply(x, x, r);
}

// Turns X by the rotation that carries direction u onto direction v. For u = (1, 0, 0) and v = (0,
// 1, 0) the dot product is 0, the angle a quarter turn and the axis (0, 0, 1). The vectors are
// passed by value because they are normalized in place.
void RotateToward(Matrix& x, Vector u, Vector v) {
    tpk::mt::Vec3Normalize(u);
    tpk::mt::Vec3Normalize(v);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // hence the clamp. A NaN in the input passes through the clamp and is caught on the next line.
    const float angle = std::acos(std::clamp(tpk::mt::Vec3Dot(u, v), -1.0f, 1.0f));
    if (std::isnan(angle)) return;
    Vector axis = tpk::mt::Vec3Cross(u, v);
    tpk::mt::Vec3Normalize(axis);
    TurnBy(x, axis, angle);
}

// Hamilton products in the file's terms: Product(a, b) = a b.
Quaternion Product(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    // Multiply takes the factors in the opposite order, so they are swapped here. Undoing the swap
    // would reverse the order of every combined rotation.
    Quaternion::Multiply(out, b, a);
    return out;
}

// For a unit quaternion this is the inverse rotation.
Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// t = 0 gives a and t = 1 gives b; Slerp itself takes t ahead of the two rotations.
Quaternion SlerpOf(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion out;
    Quaternion::Slerp(out, t, a, b);
    return out;
}

constexpr uint8_t kT = kChannelTranslation;
constexpr uint8_t kR = kChannelRotation;
constexpr uint8_t kS = kChannelScale;

}  // namespace

// Walks the global list, then for each layer's animations the start, update and clip lists and the
// lists of the default and other transitions. The runner indexes variables, layers and nodes
// without checking again, so a kind of list added to the format has to be added here too.
bool CASController::CheckCommands(const uint8_t* file) {
    const auto* header = reinterpret_cast<const CasHeader*>(file);
    CommandCheck check(*header);
    if (!check.List(file, header->globalCommands)) return false;
    const auto* layers = At<LayerRecord>(file, header->layerTable);
    for (uint32_t l = 0; l < header->layerCount; ++l) {
        // Offsets are resolved against the record that holds them. The records are therefore used
        // by reference, since a copy would have a different address and its offsets would lead
        // elsewhere.
        const auto* animations = At<AnimationRecord>(&layers[l], layers[l].animations);
        for (uint32_t a = 0; a < layers[l].animationCount; ++a) {
            const AnimationRecord& animation = animations[a];
            if (!check.List(&animation, animation.startCommands) || !check.List(&animation, animation.updateCommands) ||
                !check.List(&animation, animation.clipCommands))
                return false;
            if (animation.defaultTransition != 0) {
                const auto* transition = At<TransitionRecord>(&animation, animation.defaultTransition);
                if (!check.List(transition, transition->commands)) return false;
            }
            const auto* transitions = At<TransitionRecord>(&animation, animation.transitions);
            for (uint32_t t = 0; t < animation.transitionCount; ++t)
                if (!check.List(&transitions[t], transitions[t].commands)) return false;
        }
    }
    return true;
}

// Execution of one command list. Operand indices were checked at Initialize.
class CommandRunner {
public:
    CommandRunner(CASController& c, CASController::Layer* layer, int32_t layerIndex)
        : m_c(c), m_layer(layer), m_layerIndex(layerIndex) {}

    void Run(const Command& command);

private:
    // Immediates are stored as raw 32 bits and read here as signed; an operand of another kind,
    // layer time included, counts as 0.
    int32_t Int(const Operand& o) const {
        if (o.kind == kOperandImmediate) return static_cast<int32_t>(o.value);
        if (o.kind == kOperandVariable) return m_c.m_variables[o.value].intValue;
        return 0;
    }
    float Float(const Operand& o) const {
        // The stored bits are the float itself, not an integer to convert: 0x3F800000 reads as
        // 1.0.
        if (o.kind == kOperandImmediate) return std::bit_cast<float>(o.value);
        if (o.kind == kOperandVariable) return m_c.m_variables[o.value].floatValue;
        if (o.kind == kOperandLayerTime) return m_layer ? m_layer->time : 0.0f;
        return 0.0f;
    }
    // Null when the operand names the current layer of the global list,
    // which has none.
    Pose* PoseOf(const Operand& o) {
        const int32_t layerIndex = static_cast<int32_t>(o.kind);
        const int32_t pose = static_cast<int32_t>(o.value);
        CASController::Layer* layer = layerIndex < 0 ? m_layer : &m_c.m_layers[static_cast<size_t>(layerIndex)];
        if (!layer) return nullptr;
        // Work poses are returned as they stand. Naming one in another layer does not evaluate
        // that layer, so it holds whatever was last written there.
        if (pose >= 0) return &layer->work[pose];
        // Another layer's output has to be brought up to date before it is read. With layer -1
        // this is skipped, because the running program is itself building that output. A layer
        // that names itself by index is stopped by the evaluating flag in EvaluateLayer.
        if (layerIndex >= 0) m_c.EvaluateLayer(layerIndex);
        return &layer->output;
    }
    // Valid for commands that IsVariableOp accepts, whose operand 0 was checked as a variable
    // whatever its kind.
    CASController::Variable& Destination(const Command& c) { return m_c.m_variables[c.a[0].value]; }

    void Sample(const Command& c, bool normalized);
    void Poses(const Command& c);
    void Aim(const Command& c);
    void TwoBoneIk(const Command& c);

    CASController& m_c;
    CASController::Layer* m_layer;
    int32_t m_layerIndex;
};

// Executes one command; a code with no case here has no effect. Results go into the controller's
// variables, the poses or the node matrices, which is how one command feeds the next.
void CommandRunner::Run(const Command& c) {
    switch (c.op) {
        case kOpSample:
        case kOpSampleNormalized:
            Sample(c, c.op == kOpSampleNormalized);
            break;
        case kOpRotateAdd:
        case kOpRotateSubtract:
        case kOpPoseAdd:
        case kOpPoseSubtract:
        case kOpBlendRotation:
        case kOpBlend:
            Poses(c);
            break;
        case kOpSetFloat:
            Destination(c).floatValue = Float(c.a[1]);
            break;
        case kOpAddFloat:
            Destination(c).floatValue = Float(c.a[1]) + Float(c.a[2]);
            break;
        case kOpSubFloat:
            Destination(c).floatValue = Float(c.a[1]) - Float(c.a[2]);
            break;
        case kOpDivFloat:
            Destination(c).floatValue = Float(c.a[1]) / Float(c.a[2]);
            break;
        case kOpMulFloat:
            Destination(c).floatValue = Float(c.a[1]) * Float(c.a[2]);
            break;
        case kOpMulAddFloat:
            Destination(c).floatValue = Float(c.a[1]) * Float(c.a[2]) + Float(c.a[3]);
            break;
        case kOpLerpFloat: {
            const float a = Float(c.a[1]);
            const float b = Float(c.a[2]);
            const float w = Float(c.a[3]);
            // Weights outside 0 to 1 give an end value instead of extrapolating: from 2 to 6,
            // weight 0.25 gives 3 and weight 1.5 gives 6.
            Destination(c).floatValue = w < 0.0f ? a : (w > 1.0f ? b : a + (b - a) * w);
            break;
        }
        case kOpFprint:
            // Prints nothing for an immediate, since the trace needs the variable's name.
            if (c.a[2].kind == kOperandVariable) {
                const CASController::Variable& v = m_c.m_variables[c.a[2].value];
                tpk::DebugPrint("fprint(%ls:%f)\n", NameAt(v.record, v.record->name),
                                static_cast<double>(v.floatValue));
            }
            break;
        case kOpSetInt:
            Destination(c).intValue = Int(c.a[1]);
            break;
        // Integer arithmetic wraps rather than overflowing.
        case kOpAddInt:
            Destination(c).intValue =
                static_cast<int32_t>(static_cast<uint32_t>(Int(c.a[1])) + static_cast<uint32_t>(Int(c.a[2])));
            break;
        case kOpSubInt:
            Destination(c).intValue =
                static_cast<int32_t>(static_cast<uint32_t>(Int(c.a[1])) - static_cast<uint32_t>(Int(c.a[2])));
            break;
        case kOpDivInt: {
            const int32_t a = Int(c.a[1]);
            const int32_t b = Int(c.a[2]);
            // No quotient exists for a zero divisor, nor a 32-bit one for
            // INT_MIN / -1: both give 0.
            Destination(c).intValue = (b == 0 || (a == INT32_MIN && b == -1)) ? 0 : a / b;
            break;
        }
        case kOpMulInt:
            Destination(c).intValue =
                static_cast<int32_t>(static_cast<uint32_t>(Int(c.a[1])) * static_cast<uint32_t>(Int(c.a[2])));
            break;
        case kOpIprint:
            if (c.a[2].kind == kOperandVariable) {
                const CASController::Variable& v = m_c.m_variables[c.a[2].value];
                tpk::DebugPrint("iprint(%ls:%d)\n", NameAt(v.record, v.record->name), v.intValue);
            }
            break;
        case kOpAim:
            Aim(c);
            break;
        case kOpTwoBoneIk:
            TwoBoneIk(c);
            break;
        case kOpRunClipCommands:
            // The layer index is in the operand's kind field, as CommandCheck expects, not in its
            // value.
            m_c.RunClipCommands(static_cast<int32_t>(c.a[0].kind));
            break;
        case kOpUserCommand:
            if (m_c.userCallback) m_c.userCallback->OnUserCommand(Int(c.a[0]));
            break;
        default:
            break;
    }
}

// Writes a sequence sampled at a given time into the pose of operand 0. The normalized form takes
// the time as a fraction of the sequence, the other form takes it in the units of the clip
// lengths.
void CommandRunner::Sample(const Command& c, bool normalized) {
    Pose* pose = PoseOf(c.a[0]);
    if (!pose || m_c.m_sequences.empty()) return;
    int32_t sequence = Int(c.a[1]);
    // An index out of range falls back to sequence 0, because it may come from a variable whose
    // value is not known when the file is checked. With 5 sequences, index 7 plays sequence 0.
    if (sequence < 0 || static_cast<size_t>(sequence) >= m_c.m_sequences.size()) sequence = 0;
    float t = Float(c.a[2]);
    if (normalized) {
        // A fraction of 0.25 in a sequence of length 4 samples at 1.0. This form asks for no
        // events.
        t = std::clamp(t, 0.0f, 1.0f) * m_c.m_sequences[static_cast<size_t>(sequence)].length;
        m_c.SampleSequence(*pose, sequence, t, false, 0.0f, m_layerIndex);
        return;
    }
    // Events are looked for when the time operand is the layer's own clock. The step from
    // previousTime to time describes how far that clock moved and says nothing about a time taken
    // from a variable or an immediate.
    const bool events = c.a[2].kind == kOperandLayerTime && m_layer;
    const float delta = events ? m_layer->time - m_layer->previousTime : 0.0f;
    m_c.SampleSequence(*pose, sequence, t, events, delta, m_layerIndex);
}

// Combines a2 and a3 node by node into a1. The operands may name the same pose, and nodes beyond
// the shortest of the three are left out of the combination.
void CommandRunner::Poses(const Command& c) {
    Pose* a1 = PoseOf(c.a[0]);
    Pose* a2 = PoseOf(c.a[1]);
    Pose* a3 = PoseOf(c.a[2]);
    if (!a1 || !a2 || !a3) return;
    const size_t count = std::min({a1->nodes.size(), a2->nodes.size(), a3->nodes.size()});
    float w = 0.0f;
    if (c.op == kOpBlend || c.op == kOpBlendRotation) {
        w = Float(c.a[3]);
        // Written as a negated comparison so that a NaN weight also ends here. The whole of a2 is
        // copied, including its scale and its rotation form.
        if (!(w > 0.0f)) {
            if (a1 != a2) *a1 = *a2;
            return;
        }
        if (w >= 1.0f) {
            // At full weight the channels of a3 replace those of a2 without any interpolation;
            // scale stays with a2. If a2 has T, R and S and a3 has R, kOpBlend yields R and S,
            // while kOpBlendRotation yields T, R and S.
            const uint8_t fromA3 = c.op == kOpBlend ? (kT | kR) : kR;
            const uint8_t fromA2 = static_cast<uint8_t>((kT | kR | kS) & ~fromA3);
            // Rotations are copied here without conversion, angles and quaternion both, so the
            // flag that says which form is valid has to come from a3 as well.
            a1->quaternionValid = a3->quaternionValid;
            for (size_t i = 0; i < count; ++i) {
                // Both sources are copied before d is written: a1 may be the same pose as a2 or
                // a3, and a reference would then read values already overwritten.
                const PoseNode s2 = a2->nodes[i];
                const PoseNode s3 = a3->nodes[i];
                PoseNode& d = a1->nodes[i];
                d.channels = static_cast<uint8_t>((s3.channels & fromA3) | (s2.channels & fromA2));
                if ((fromA3 & kT) ? (s3.channels & kT) : (s2.channels & kT))
                    d.translation = (fromA3 & kT) ? s3.translation : s2.translation;
                if (s3.channels & kR) {
                    d.angles = s3.angles;
                    d.rotation = s3.rotation;
                }
                if (s2.channels & kS) d.scale = s2.scale;
            }
            return;
        }
    }
    const bool subtract = c.op == kOpRotateSubtract || c.op == kOpPoseSubtract;
    a2->ToQuaternionForm();
    if (!subtract) a3->ToQuaternionForm();
    // The loop below writes rotations as quaternions, so the destination is marked as holding that
    // form.
    a1->quaternionValid = 1;
    const bool translations = c.op == kOpPoseAdd || c.op == kOpPoseSubtract || c.op == kOpBlend;
    const uint8_t fromA3 = translations ? (kT | kR) : kR;
    for (size_t i = 0; i < count; ++i) {
        const PoseNode s2 = a2->nodes[i];
        const PoseNode s3 = a3->nodes[i];
        PoseNode& d = a1->nodes[i];
        const bool t2 = s2.channels & kT, t3 = s3.channels & kT;
        const bool r2 = s2.channels & kR, r3 = s3.channels & kR;
        // A node gets the channels of a2 plus those the command takes from a3. With R in a2 and T,
        // R and S in a3, kOpPoseAdd gives T and R: a3's scale is dropped.
        d.channels = static_cast<uint8_t>(s2.channels | (s3.channels & fromA3));
        // Translation.
        if (!translations || !t3) {
            if (t2) d.translation = s2.translation;
        } else if (t2) {
            const float k = c.op == kOpPoseSubtract ? -1.0f : 1.0f;
            if (c.op == kOpBlend) {
                // Linear from a2 to a3: 2 toward 6 at weight 0.25 gives 3.
                d.translation.x = s2.translation.x + (s3.translation.x - s2.translation.x) * w;
                d.translation.y = s2.translation.y + (s3.translation.y - s2.translation.y) * w;
                d.translation.z = s2.translation.z + (s3.translation.z - s2.translation.z) * w;
            } else {
                d.translation = {s2.translation.x + k * s3.translation.x, s2.translation.y + k * s3.translation.y,
                                 s2.translation.z + k * s3.translation.z, s2.translation.w};
            }
        } else if (c.op == kOpPoseSubtract) {
            // A translation missing from a2 counts as zero, so the difference is the negated
            // offset of a3.
            d.translation = {-s3.translation.x, -s3.translation.y, -s3.translation.z, s3.translation.w};
        } else {
            // When a3 alone has a translation it is taken whole; for kOpBlend the weight does not
            // scale it.
            d.translation = s3.translation;
        }
        // Rotation.
        if (r2 && r3) {
            switch (c.op) {
                case kOpRotateSubtract:
                    // Undoes kOpRotateAdd for unit rotations: that command gives s3 s2, and
                    // conj(s3) (s3 s2) is s2 again.
                    d.rotation = Product(Conjugate(s3.rotation), s2.rotation);
                    break;
                case kOpBlendRotation:
                case kOpBlend:
                    d.rotation = SlerpOf(s2.rotation, s3.rotation, w);
                    break;
                default:  // RotateAdd, PoseAdd and PoseSubtract alike
                    d.rotation = Product(s3.rotation, s2.rotation);
                    break;
            }
        } else if (r3) {
            // A rotation missing from a2 counts as no rotation, which leaves a3's rotation,
            // inverted for the subtracting commands.
            d.rotation = subtract ? Conjugate(s3.rotation) : s3.rotation;
        } else if (r2) {
            d.rotation = s2.rotation;
        }
        // Scale only ever comes from a2.
        if (s2.channels & kS) d.scale = s2.scale;
    }
}

// Turns the first node's matrix so that the z axis of the second node points at the third. The
// command has no effect without a postProcedure or when one of the nodes has no entry or matrix.
void CommandRunner::Aim(const Command& c) {
    if (!m_c.postProcedure) return;
    const CASController::BoundNode* nodes[3];
    for (int i = 0; i < 3; ++i) {
        nodes[i] = &m_c.m_boundNodes[c.a[i].value];
        if (!nodes[i]->entry || !nodes[i]->node.model) return;
    }
    Matrix& root = *nodes[0]->node.model;
    const Matrix& from = *nodes[1]->node.model;
    const Matrix& to = *nodes[2]->node.model;
    // Row 2 is the z axis of the second node. The axis of the turn is perpendicular to it and to
    // the direction of the target.
    Vector z{from.m[2][0], from.m[2][1], from.m[2][2], 0.0f};
    Vector d = tpk::mt::Vec3Sub(Translation(to), Translation(from));
    Vector axis = tpk::mt::Vec3Cross(z, d);
    if (std::isnan(axis.x) || std::isnan(axis.y) || std::isnan(axis.z)) return;
    tpk::mt::Vec3Normalize(axis);
    tpk::mt::Vec3Normalize(d);
    tpk::mt::Vec3Normalize(z);
    const float angle = std::acos(std::clamp(tpk::mt::Vec3Dot(z, d), -1.0f, 1.0f));
    // Within 0.001 radians, about 0.06 degrees, the aim counts as reached; nothing is turned and
    // OnAim is not called.
    if (std::fabs(angle) < 0.001f) return;
    // Changes the orientation of the first matrix and leaves its position. The callback then
    // receives the entries of all three nodes.
    TurnBy(root, axis, angle);
    m_c.postProcedure->OnAim(nodes[0]->entry, nodes[1]->entry, nodes[2]->entry);
}

// Bends a chain of root x[0], middle x[1] and end x[2] toward the target x[3]. The middle joint's
// new place follows from the triangle of the two bone lengths and the distance to the target; both
// upper matrices are then turned to fit and the end takes the target's whole matrix, orientation
// included.
void CommandRunner::TwoBoneIk(const Command& c) {
    if (!m_c.postProcedure) return;
    Matrix* x[4];
    const CASController::NodeMapEntry* entries[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Operand& o = c.a[i];
        if (o.kind == 0) {
            CASController::Variable& v = m_c.m_variables[o.value];
            // A matrix variable that has not been set cancels the command before any matrix is
            // touched.
            if (!v.matrixSet) return;
            x[i] = &v.matrix;
        } else if (o.kind == 1) {
            const CASController::BoundNode& b = m_c.m_boundNodes[o.value];
            // A bound node missing from the node map has no transform.
            if (!b.entry || !b.node.model) return;
            x[i] = b.node.model;
            // Stays null for an operand given as a variable, so OnTwoBoneIk has to accept null
            // entries.
            entries[i] = b.entry;
        } else {
            return;
        }
    }
    // Positions are copied out first, because the matrices they come from are rewritten below
    // while the old bone directions are still needed.
    const Vector pR = Translation(*x[0]);
    const Vector pM = Translation(*x[1]);
    const Vector pE = Translation(*x[2]);
    const Vector pT = Translation(*x[3]);
    // The limit is on the squared distance: 1e-8 means the end is closer than 0.0001 to the
    // target.
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(pT, pE)) < 1e-8f) return;
    const float dT = LengthOrZero(tpk::mt::Vec3Sub(pT, pR));
    const float l1 = LengthOrZero(tpk::mt::Vec3Sub(pM, pR));
    const float l2 = LengthOrZero(tpk::mt::Vec3Sub(pE, pM));
    // Stops just short of a straight chain, so the bend keeps a direction: bones of 5 and 5 with a
    // target 20 away give a reach of 9.98.
    const float reach = std::min(dT, (l1 + l2) * 0.998f);
    // No triangle exists when the bones differ by more than the reach: with 8, 3 and a reach of 4,
    // the difference of 5 is too large and the pose stays as it was.
    if (std::fabs(l1 - l2) > reach) return;
    // Law of cosines: a is how far along the line to the target the middle joint lies, b how far
    // it stands off that line. Bones of 5 and 5 with a reach of 8 give a = 64 / 16 = 4 and b =
    // sqrt(25 - 16) = 3.
    const float a = (reach * reach + l1 * l1 - l2 * l2) / (2.0f * reach);
    const float b = std::sqrt(l1 * l1 - a * a);
    Vector u = tpk::mt::Vec3Sub(pT, pR);
    tpk::mt::Vec3Normalize(u);
    Vector v = tpk::mt::Vec3Sub(pM, pR);
    // Removing the part along u leaves the side on which the joint already bends, so the joint
    // stays on that side of the line to the target.
    v = tpk::mt::Vec3Sub(v, tpk::mt::Vec3Scale(u, tpk::mt::Vec3Dot(v, u)));
    tpk::mt::Vec3Normalize(v);
    const Vector pM2 = tpk::mt::Vec3Add(pR, tpk::mt::Vec3Add(tpk::mt::Vec3Scale(u, a), tpk::mt::Vec3Scale(v, b)));
    RotateToward(*x[0], tpk::mt::Vec3Sub(pM, pR), tpk::mt::Vec3Sub(pM2, pR));
    // The old direction uses the original positions, because turning x[0] did not carry x[1]
    // along. For the same reason the joint's new position is written into x[1] by hand below.
    RotateToward(*x[1], tpk::mt::Vec3Sub(pE, pM), tpk::mt::Vec3Sub(pT, pM2));
    x[1]->m[3][0] = pM2.x;
    x[1]->m[3][1] = pM2.y;
    x[1]->m[3][2] = pM2.z;
    x[1]->m[3][3] = x[0]->m[3][3];
    *x[2] = *x[3];
    m_c.postProcedure->OnTwoBoneIk(entries[0], entries[1], entries[2]);
}

// Runs a list in file order with one runner. The layer is null for a list that belongs to no
// layer; operands that mean the current layer then yield no pose and a layer time of 0.
void CASController::RunList(Layer* layer, int32_t layerIndex, const void* holder, int32_t listOffset) {
    if (listOffset == 0) return;
    const auto* list = At<CommandList>(holder, listOffset);
    const Command* commands = At<Command>(list, list->commands);
    CommandRunner runner(*this, layer, layerIndex);
    for (uint32_t i = 0; i < list->count; ++i) runner.Run(commands[i]);
}

void CASController::EvaluateLayer(int32_t layerIndex) {
    Layer& layer = m_layers[static_cast<size_t>(layerIndex)];
    const AnimationRecord* animation = GetAnimation(layer, layer.animation);
    // With no animation or no update list the output keeps its previous content, and no fade is
    // applied to it.
    if (!animation || animation->updateCommands == 0) return;
    // Evaluated already in this pass: its output is used as it stands. A
    // layer's program builds one pose from the layers' times, which do not
    // move within a pass, so evaluating it again for every reference would
    // give the same pose at a cost that doubles down a chain of layers that
    // each read the next one twice.
    if (layer.evaluatedPass == m_pass) return;
    if (layer.evaluating) {
        // The layer's program leads back to its own output: that output is
        // used as it stands instead of evaluating again without end.
        if (!layer.loopReported) {
            layer.loopReported = true;
            tpk::DebugPrint("CASController::EvaluateLayer( layer %d refers back to itself )\n", layerIndex);
        }
        return;
    }
    // Bounds the recursion through PoseOf on long chains of layers. The output stands as it is,
    // and the trace shares its flag with the loop report, so a layer is reported once for either
    // reason.
    if (m_evaluationDepth >= kMaxEvaluationDepth) {
        if (!layer.loopReported) {
            layer.loopReported = true;
            tpk::DebugPrint("CASController::EvaluateLayer( layers nested deeper than %d at layer %d )\n",
                            kMaxEvaluationDepth, layerIndex);
        }
        return;
    }
    // Set around RunList because a command in the list can come back here through PoseOf; the flag
    // is what ends such a loop.
    layer.evaluating = true;
    ++m_evaluationDepth;
    RunList(&layer, layerIndex, animation, animation->updateCommands);
    --m_evaluationDepth;
    layer.evaluating = false;

    // Marked before the fade so that a layer that is not fading also counts as evaluated in this
    // pass.
    layer.evaluatedPass = m_pass;

    // The weight is the share of the fade pose: 0 leaves the output alone and 1 replaces it. The
    // negated test also leaves on NaN.
    const float w = layer.fadeWeight;
    if (!(w > 0.0f)) return;
    layer.output.ToQuaternionForm();
    layer.fade.ToQuaternionForm();
    const size_t count = std::min(layer.output.nodes.size(), layer.fade.nodes.size());
    for (size_t i = 0; i < count; ++i) {
        PoseNode& out = layer.output.nodes[i];
        const PoseNode& fade = layer.fade.nodes[i];
        // A channel is faded when both poses have it. One found in the output alone keeps its
        // value, and one found in the fade pose alone is not added.
        const uint8_t both = out.channels & fade.channels;
        if (both & kT) {
            // An output of 10 and a fade of 20 at weight 0.25 give 12.5.
            out.translation.x += (fade.translation.x - out.translation.x) * w;
            out.translation.y += (fade.translation.y - out.translation.y) * w;
            out.translation.z += (fade.translation.z - out.translation.z) * w;
        }
        if (both & kR) out.rotation = SlerpOf(out.rotation, fade.rotation, w);
        if (both & kS) {
            out.scale.x += (fade.scale.x - out.scale.x) * w;
            out.scale.y += (fade.scale.y - out.scale.y) * w;
            out.scale.z += (fade.scale.z - out.scale.z) * w;
        }
    }
}

// Finds the clip that covers time t and samples it at its local time. The sequence index must be
// valid, which Sample ensures; a sequence without clips leaves the pose untouched.
void CASController::SampleSequence(Pose& pose, int32_t sequenceIndex, float t, bool events, float delta,
                                   int32_t layerIndex) {
    const Sequence& sequence = m_sequences[static_cast<size_t>(sequenceIndex)];
    const uint32_t count = sequence.record->clipCount;
    if (count == 0) return;
    const auto* clips = At<uint32_t>(sequence.record, sequence.record->clips);
    uint32_t c = 0;
    // Clips of length 2 and 3 at t = 2.5 give the second clip at 0.5, and t = 2 exactly is already
    // the start of the second. The last clip is not left, so a time past the end stays in it: t =
    // 7 arrives there as 5.
    while (c + 1 < count && t >= m_clips[clips[c]].clip->length) {
        t -= m_clips[clips[c]].clip->length;
        ++c;
    }
    SampleClip(pose, m_clips[clips[c]], t, events, delta, layerIndex);
}

void CASController::SampleClip(Pose& pose, const ClipBinding& clip, float t, bool events, float delta,
                               int32_t layerIndex) {
    // Marks the sampled pose as not in quaternion form; the fade in EvaluateLayer converts it
    // before it slerps.
    pose.quaternionValid = 0;
    const std::vector<NodeBinding>& bindings = *clip.shared->bindings;
    const NodeEntry* entries = At<NodeEntry>(clip.clip, clip.clip->nodes);
    const size_t count = std::min(pose.nodes.size(), bindings.size());
    for (size_t i = 0; i < count; ++i) {
        PoseNode& node = pose.nodes[i];
        // Cleared before the binding is looked at, so a node this clip does not drive reports no
        // channels and its old values are not mistaken for sampled ones.
        node.channels = 0;
        const NodeBinding& b = bindings[i];
        if (b.entry == NodeBinding::kNoEntry) continue;
        SampleKeys(clip.image, *clip.clip, entries[b.entry], b.mask, t, node);
        node.channels = b.mask;
    }
    // t is local to the clip by now, while delta is still the step of the layer's clock.
    if (events) EventCheck(clip, t, delta, layerIndex);
}

}  // namespace xgl::anm
