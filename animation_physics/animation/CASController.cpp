/*
 * Turns a controller file into playable layers and drives them frame by frame. Initialize
 * validates the file and builds tables of pointers into it, PlayIndex sets a layer's start time,
 * cross-fade and end, Update stores up time, and ComputePose spends that time, evaluates a layer,
 * takes out root motion and writes the node matrices. Node indices are shared state: the node
 * map's order fixes the positions in m_nodes and in every pose. Pass objects group nested requests
 * so that work already done in one request can be recognised.
 */
#include "animation_physics/animation/CASController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "base/text/DebugPrint.h"

namespace xgl::anm {

namespace {

// Stands in for an animation without a default transition: no fade, start
// at frame 0, no commands, the animation's own end.
constexpr TransitionRecord kNoTransition = {0, 0.0f, 0, {kEndNone, 0}, kStartAtFrame, 0, 0};

constexpr size_t kInitialEventQueue = 4;

}  // namespace

// Builds one quaternion per axis from the half angle and multiplies them so that X acts first.
// Angles (0, 0, pi/2) give hz = pi/4 and the result (0, 0, 0.707, 0.707).
tpk::mt::Quaternion QuaternionFromAngles(const tpk::mt::Vector& angles) {
    const float hx = angles.x * 0.5f;
    const float hy = angles.y * 0.5f;
    const float hz = angles.z * 0.5f;
    const tpk::mt::Quaternion qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    const tpk::mt::Quaternion qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    const tpk::mt::Quaternion qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    // Multiply(out, a, b) is the Hamilton product b a: qZ (qY qX).
    tpk::mt::Quaternion yx;
    tpk::mt::Quaternion::Multiply(yx, qx, qy);
    tpk::mt::Quaternion out;
    tpk::mt::Quaternion::Multiply(out, yx, qz);
    return out;
}

// The matrices are laid out for row vectors, so the leftmost factor acts first. With angles.z =
// pi/2, row 0 becomes (0, 1, 0): the X axis turns onto Y, the same turn that QuaternionFromAngles
// gives.
void RotationFromAngles(tpk::mt::Matrix& m, const tpk::mt::Vector& angles) {
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    tpk::mt::Matrix rx = tpk::mt::kIdentityMatrix;
    rx.m[1][1] = cx, rx.m[1][2] = sx, rx.m[2][1] = -sx, rx.m[2][2] = cx;
    tpk::mt::Matrix ry = tpk::mt::kIdentityMatrix;
    ry.m[0][0] = cy, ry.m[0][2] = -sy, ry.m[2][0] = sy, ry.m[2][2] = cy;
    tpk::mt::Matrix rz = tpk::mt::kIdentityMatrix;
    rz.m[0][0] = cz, rz.m[0][1] = sz, rz.m[1][0] = -sz, rz.m[1][1] = cz;
    tpk::mt::Mat33Multiply(rx, rx, ry);
    tpk::mt::Mat33Multiply(m, rx, rz);
}

void Pose::ToQuaternionForm() {
    // Once the flag is set the quaternion is the form in use and the angles may be out of date
    // (ComputePose clears just the active one), so converting again would bring back an old
    // rotation.
    if (quaternionValid) return;
    quaternionValid = 1;
    for (PoseNode& n : nodes)
        if (n.channels & kChannelRotation) n.rotation = QuaternionFromAngles(n.angles);
}

// Finds the key segment once, then applies it to each requested channel. It writes values only:
// node.channels is left to the caller, and a channel without a track keeps what the node already
// held.
void SampleKeys(const uint8_t* image, const ClipRecord& clip, const NodeEntry& entry, uint8_t mask, float t,
                PoseNode& node) {
    const uint32_t count = clip.keyCount;
    uint32_t i = 0;
    float f = 0.0f;
    if (count >= 2) {
        // k is the time in key units: its whole part selects the segment and its fraction blends
        // across it. With an interval of 2 frames, t = 5 gives k = 2.5, so i = 2 and f = 0.5,
        // halfway between keys 2 and 3.
        const float k = t / clip.keyInterval;
        // The truncation of a value outside the 32-bit range (or not a
        // number) gives the indefinite integer, as the processor does.
        int32_t whole = INT32_MIN;
        if (k > -2147483648.0f && k < 2147483648.0f) whole = static_cast<int32_t>(k);
        i = static_cast<uint32_t>(whole);
        f = k - static_cast<float>(whole);
        // There are count - 1 segments. A negative whole part becomes a large unsigned number, so
        // this one test catches both ends and keeps i + 1 inside the key array. With 5 keys and k
        // = 4.5, a looping clip wraps to segment 0 with f = 0.5, while another clip holds the last
        // key through i = 3 and f = 1.
        if (i >= count - 1) {
            if (clip.flags & kClipLoops) {
                i %= count - 1;
            } else {
                i = count - 2;
                f = 1.0f;
            }
        }
    }
    const auto* header = reinterpret_cast<const ClipFileHeader*>(image);
    const Track* tracks = At<Track>(image, header->trackTable);
    // The order here must match the bits of mask and the slots of entry.track: 0 is translation, 1
    // angles, 2 scale. Each pointer is then used as three consecutive floats.
    float* out[3] = {&node.translation.x, &node.angles.x, &node.scale.x};
    for (uint32_t ch = 0; ch < 3; ++ch) {
        if (!(mask & (1u << ch)) || entry.track[ch] == kNoTrack) continue;
        const Track& track = tracks[entry.track[ch]];
        float* value = out[ch];
        // Without keys to blend, the track's base is the constant value of the channel.
        if (track.kind != kTrackKeyed || count == 0) {
            for (int c = 0; c < 3; ++c) value[c] = track.base[c];
            continue;
        }
        const uint16_t* keys = At<uint16_t>(&track, track.keys);
        const uint16_t* a = keys + 3 * i;
        const uint16_t* b = count >= 2 ? a + 3 : a;
        for (int c = 0; c < 3; ++c) {
            const float ka = static_cast<float>(a[c]);
            const float kb = static_cast<float>(b[c]);
            // Keys are 16-bit integers that scale and base map back to real values. Keys 100 and
            // 200 with f = 0.5, scale 0.01 and base 1 give 150 * 0.01 + 1 = 2.5.
            value[c] = (ka + (kb - ka) * f) * track.scale[c] + track.base[c];
        }
    }
    // WriteNodes copies the whole vector into row 3 of the matrix, so w has to be 1 for the
    // transform to stay affine.
    if (mask & kChannelTranslation) node.translation.w = 1.0f;
}

CASController::CASController() { m_eventQueue.SetCapacity(kInitialEventQueue); }

CASController::~CASController() = default;

// The tables point into the file, the shared clip data and the node map, so they are dropped
// together; keeping one of them would leave pointers into data that the others have released.
void CASController::Reset() {
    m_shared.Release();
    m_file = nullptr;
    m_size = 0;
    m_clips.clear();
    m_sequences.clear();
    m_layers.clear();
    m_variables.clear();
    m_boundNodes.clear();
    m_nodes.clear();
    m_eventBindings.clear();
    m_eventQueue.Clear();
    m_events = EventSection{};
    m_nodeMap.clear();
}

// Works in two phases: everything that can fail runs first on local variables, and only then is
// the old state dropped and the new one built. A new check that can return false belongs before
// the call to Reset.
bool CASController::Initialize(void* file, size_t size, const NodeMap& nodes) {
    if (!PrepareControllerFile(file, size)) {
        tpk::DebugPrint("CASController::Initialize( rejected controller file )\n");
        return false;
    }
    const auto* fileHeader = static_cast<const CasHeader*>(file);
    // The product is taken in 64 bits so that it cannot wrap below the limit. 16 layers over 4096
    // nodes make exactly 65536 and pass; one node more is refused.
    if (uint64_t{fileHeader->layerCount} * nodes.size() > kMaxLayerNodes) {
        tpk::DebugPrint("CASController::Initialize( %u layers x %zu nodes above the limit of %llu )\n",
                        fileHeader->layerCount, nodes.size(), static_cast<unsigned long long>(kMaxLayerNodes));
        return false;
    }
    // The key joins the file's address with the node names in index order, so models with
    // different node lists ask for different shared entries.
    CASDataKey key;
    key.file = file;
    key.names.reserve(nodes.size());
    for (const auto& [name, ref] : nodes) key.names.push_back(name);
    CASDataHandle shared;
    if (!shared.Acquire(key, file, size, CASDataRegistry::Instance())) return false;

    auto* bytes = static_cast<uint8_t*>(file);
    const auto* header = reinterpret_cast<const CasHeader*>(bytes);
    const auto* sequences = At<SequenceRecord>(bytes, header->sequenceTable);
    for (uint32_t s = 0; s < header->sequenceCount; ++s) {
        const auto* clips = At<uint32_t>(&sequences[s], sequences[s].clips);
        for (uint32_t c = 0; c < sequences[s].clipCount; ++c) {
            // Checked once here because the length sum below and the start offset in PlayIndex
            // index m_clips with these numbers without testing them again.
            if (clips[c] >= shared->clips.size()) {
                tpk::DebugPrint("CASController::Initialize( sequence %u names clip %u of %u )\n", s, clips[c],
                                static_cast<uint32_t>(shared->clips.size()));
                return false;
            }
        }
    }

    if (!CheckCommands(bytes)) return false;

    // Everything checked: the controller takes the new file.
    Reset();
    m_file = bytes;
    m_size = size;
    postProcedure = nullptr;
    userCallback = nullptr;
    m_nodeMap = nodes;
    // Reset has already released m_shared, so the swap hands over the new data and leaves the
    // local handle empty.
    m_shared.Swap(shared);

    // Walking the map in order makes a node's position in m_nodes equal to its position in the
    // map, which SetMotionNode relies on.
    for (auto& [name, ref] : m_nodeMap) m_nodes.push_back(ref.local);
    const uint32_t nodeCount = static_cast<uint32_t>(m_nodes.size());

    m_clips.resize(m_shared->clips.size());
    for (size_t c = 0; c < m_clips.size(); ++c) {
        const CASClipEntry& entry = m_shared->clips[c];
        // The image, clip and entry pointers refer to the shared data and hold only while m_shared
        // keeps it.
        m_clips[c] = ClipBinding{entry.image, entry.clip, &entry, nullptr, 0};
    }
    m_sequences.resize(header->sequenceCount);
    for (uint32_t s = 0; s < header->sequenceCount; ++s) {
        Sequence& sequence = m_sequences[s];
        sequence.record = &sequences[s];
        const auto* clips = At<uint32_t>(sequence.record, sequence.record->clips);
        // A sequence plays its clips end to end, so its length is their sum: clips of 30 and 20
        // frames make 50. A clip listed twice counts twice.
        for (uint32_t c = 0; c < sequence.record->clipCount; ++c) sequence.length += m_clips[clips[c]].clip->length;
    }
    const auto* layers = At<LayerRecord>(bytes, header->layerTable);
    m_layers.resize(header->layerCount);
    for (uint32_t l = 0; l < header->layerCount; ++l) {
        Layer& layer = m_layers[l];
        layer.record = &layers[l];
        // All six poses get one entry per model node, so a node index means the same node in each
        // of them.
        for (Pose* pose : {&layer.output, &layer.work[0], &layer.work[1], &layer.work[2], &layer.work[3], &layer.fade})
            pose->nodes.assign(nodeCount, PoseNode{});
    }
    const auto* variables = At<VariableRecord>(bytes, header->variableTable);
    m_variables.resize(header->variableCount);
    for (uint32_t v = 0; v < header->variableCount; ++v) {
        Variable& variable = m_variables[v];
        variable.record = &variables[v];
        // A variable of another kind keeps its defaults: zero values, and an identity matrix with
        // matrixSet at 0.
        if (variables[v].kind == kVariableFloat) variable.floatValue = variables[v].initialFloat;
        if (variables[v].kind == kVariableInt) variable.intValue = variables[v].initialInt;
    }
    m_boundNodes.resize(header->boundNodeCount);
    for (uint32_t b = 0; b < header->boundNodeCount; ++b) {
        const char16_t* name = TableName(bytes, header->boundNodeTable, b);
        auto found = m_nodeMap.find(name);
        if (found == m_nodeMap.end()) {
            tpk::DebugPrint("CASController::Initialize( node not found. : %ls )\n", name);
            // A model may lack a node the file names. The slot stays in place with a null entry,
            // so the indices of the bound nodes after it do not shift.
            continue;
        }
        // The entry pointer goes into the controller's own copy of the map, not the caller's;
        // std::map entries do not move, so it holds until Reset.
        m_boundNodes[b] = BoundNode{&*found, found->second};
    }
    return true;
}

// An index out of range, including the -1 of a failed FindLayer, gives null. The pointer goes into
// m_layers and ends when Reset clears it.
CASController::Layer* CASController::GetLayer(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < m_layers.size() ? &m_layers[static_cast<size_t>(index)] : nullptr;
}

const CASController::Layer* CASController::GetLayer(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_layers.size() ? &m_layers[static_cast<size_t>(index)] : nullptr;
}

CASController::Variable* CASController::GetVariable(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < m_variables.size() ? &m_variables[static_cast<size_t>(index)]
                                                                         : nullptr;
}

const CASController::Sequence* CASController::GetSequence(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_sequences.size() ? &m_sequences[static_cast<size_t>(index)]
                                                                         : nullptr;
}

// Scans in file order, so the first of several equal names wins. The result is -1 when nothing
// matches, which GetLayer answers with null; the two searches below work the same way for their
// getters.
int32_t CASController::FindLayer(const char16_t* name) const {
    for (size_t l = 0; l < m_layers.size(); ++l)
        if (NamesEqual(NameAt(m_layers[l].record, m_layers[l].record->name), name)) return static_cast<int32_t>(l);
    return -1;
}

int32_t CASController::FindSequence(const char16_t* name) const {
    for (size_t s = 0; s < m_sequences.size(); ++s)
        if (NamesEqual(NameAt(m_sequences[s].record, m_sequences[s].record->name), name))
            return static_cast<int32_t>(s);
    return -1;
}

int32_t CASController::FindVariable(const char16_t* name) const {
    for (size_t v = 0; v < m_variables.size(); ++v)
        if (NamesEqual(NameAt(m_variables[v].record, m_variables[v].record->name), name))
            return static_cast<int32_t>(v);
    return -1;
}

// Offsets in the file count from the record that holds them, so the table is found from the layer
// record itself. An index of -1, a layer that plays nothing, gives null.
const AnimationRecord* CASController::GetAnimation(const Layer& layer, int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= layer.record->animationCount) return nullptr;
    return At<AnimationRecord>(layer.record, layer.record->animations) + index;
}

// Does not return null: an offset of 0 means no default, and the neutral transition stands in for
// it.
const TransitionRecord* CASController::DefaultTransition(const AnimationRecord& animation) const {
    if (animation.defaultTransition == 0) return &kNoTransition;
    return At<TransitionRecord>(&animation, animation.defaultTransition);
}

int32_t CASController::GetAnimationIndex(int32_t layerIndex, const char16_t* name, bool log) const {
    const Layer* layer = GetLayer(layerIndex);
    if (layer) {
        for (uint32_t a = 0; a < layer->record->animationCount; ++a) {
            const AnimationRecord* animation = GetAnimation(*layer, static_cast<int32_t>(a));
            if (NamesEqual(NameAt(animation, animation->name), name)) return static_cast<int32_t>(a);
        }
    }
    if (log) tpk::DebugPrint("CASController::GetAnimationIndex(not found. : %ls)\n", name);
    return -1;
}

bool CASController::Play(int32_t layer, const char16_t* name, uint32_t flags) {
    const int32_t index = GetAnimationIndex(layer, name, true);
    if (index < 0) {
        tpk::DebugPrint("CASController::Play( not found. : %ls)\n", name);
        return false;
    }
    return PlayIndex(layer, index, flags);
}

// Gives the end in frames, either stored directly as float bits or taken from a sequence's length.
// A result of -1 means no fixed end, which IsFinished reads as playing on.
float CASController::EndFrameOf(const Operand& end) const {
    if (end.kind == kEndFrame) return std::bit_cast<float>(end.value);
    if (end.kind == kEndSequence) {
        const Sequence* sequence = GetSequence(static_cast<int32_t>(end.value));
        return sequence ? sequence->length : -1.0f;
    }
    return -1.0f;
}

// Picks the transition, sets the start time and fade, then runs the command lists and settles the
// end frame. The output pose is copied to the fade pose before the new animation takes over, since
// that copy is what the fade starts from.
bool CASController::PlayIndex(int32_t layerIndex, int32_t index, uint32_t flags) {
    if (index == -1) return false;
    Layer* layer = GetLayer(layerIndex);
    const AnimationRecord* animation = layer ? GetAnimation(*layer, index) : nullptr;
    if (!animation) {
        tpk::DebugPrint("CASController::PlayIndex( no animation %d on layer %d )\n", index, layerIndex);
        return false;
    }
    // Asking again for the animation already playing succeeds and leaves its time alone, so an
    // owner can repeat the request every frame.
    if (!(flags & kPlayRestart) && index == layer->animation) return true;
    Pass pass(*this);
    const TransitionRecord* transition = DefaultTransition(*animation);
    // With nothing playing there is no pose to fade from: the layer starts at frame 0 whatever
    // start the default transition names, though that transition's commands and end still apply
    // below.
    if (layer->animation < 0) {
        layer->time = 0.0f;
        layer->fadeLength = 0.0f;
        layer->fadeWeight = 0.0f;
    } else {
        const auto* transitions = At<TransitionRecord>(animation, animation->transitions);
        for (uint32_t t = 0; t < animation->transitionCount; ++t) {
            // The transition is chosen by the animation being left; the first match wins, and
            // without one the default stays. On a restart the source is the animation itself.
            if (transitions[t].source == layer->animation) {
                transition = &transitions[t];
                break;
            }
        }
        if (transition->startKind == kStartAtFrame) {
            layer->time = std::bit_cast<float>(transition->startValue);
        } else if (transition->startKind == kStartAtSequenceClip) {
            // Starts at the beginning of a given clip in the sequence by adding the lengths before
            // it. With clips of 30, 20 and 40 frames, startClips = 2 starts at frame 50; the count
            // is capped at the number of clips.
            float start = 0.0f;
            if (const Sequence* sequence = GetSequence(static_cast<int32_t>(transition->startValue))) {
                const auto* clips = At<uint32_t>(sequence->record, sequence->record->clips);
                const uint32_t n = std::min(transition->startClips, sequence->record->clipCount);
                for (uint32_t c = 0; c < n; ++c) start += m_clips[clips[c]].clip->length;
            }
            layer->time = start;
        }
        // A start kind other than the two above leaves the time running on from the old animation.
        // A weight of 1 goes only with a positive length, which ComputePose divides by.
        layer->fadeLength = transition->fadeLength;
        layer->fadeWeight = transition->fadeLength > 0.0f ? 1.0f : 0.0f;
        layer->fade = layer->output;
    }
    // Time stored by Update belongs to the old animation and must not push the new one past its
    // start.
    layer->pendingAdvance = 0.0f;
    // The previous motion is cleared as well, so the next extraction does not measure a jump from
    // where the old animation had carried the node.
    if (layer->motionNode >= 0) {
        layer->motionTranslation = {0.0f, 0.0f, 0.0f, 1.0f};
        layer->motionRotation = {};
        layer->previousMotionTranslation = {0.0f, 0.0f, 0.0f, 1.0f};
        layer->previousMotionRotation = {};
        if (static_cast<size_t>(layer->motionNode) < layer->fade.nodes.size()) {
            PoseNode& n = layer->fade.nodes[static_cast<size_t>(layer->motionNode)];
            n.translation = n.angles = n.scale = {0.0f, 0.0f, 0.0f, 1.0f};
            n.rotation = {};
        }
    }
    layer->animation = index;
    // A new animation builds a new output, also within a running pass.
    layer->evaluatedPass = 0;
    // The animation's own commands run before the transition's, so where both set the same thing
    // the transition has the last word.
    RunList(layer, layerIndex, animation, animation->startCommands);
    RunList(layer, layerIndex, transition, transition->commands);
    // The transition's end takes priority over the animation's. For an end of some other kind,
    // endFrame is left as it stands.
    const Operand& end = transition->end.kind == kEndNone ? animation->end : transition->end;
    if (end.kind == kEndNone || end.kind == kEndFrame || end.kind == kEndSequence) layer->endFrame = EndFrameOf(end);
    return true;
}

void CASController::StopLayer(int32_t layerIndex) {
    // Only the index changes; time, fade and the last output pose remain. A later PlayIndex sees
    // the negative index and starts without a fade.
    if (Layer* layer = GetLayer(layerIndex)) layer->animation = -1;
}

float CASController::GetAnimationLength(int32_t layerIndex, int32_t index) const {
    const Layer* layer = GetLayer(layerIndex);
    const AnimationRecord* animation = layer ? GetAnimation(*layer, index) : nullptr;
    if (!animation) return -1.0f;
    // Uses the default transition, as the source is not known here. PlayIndex may pick a
    // transition with its own end, so the running layer's endFrame can differ from this length.
    const TransitionRecord* transition = DefaultTransition(*animation);
    return EndFrameOf(transition->end.kind == kEndNone ? animation->end : transition->end);
}

bool CASController::IsFinished(int32_t layerIndex) const {
    const Layer* layer = GetLayer(layerIndex);
    if (!layer || layer->animation < 0) return true;
    if (layer->endFrame < 0.0f) return false;
    // Looks one unit step ahead so that the owner can switch before the end is passed: at speed 1
    // with end frame 60, time 59 is finished and 58.5 is not.
    return layer->time + layer->speed >= layer->endFrame;
}

void CASController::SetMotionNode(int32_t layerIndex, const char16_t* name) {
    Layer* layer = GetLayer(layerIndex);
    if (!layer) return;
    auto found = name ? m_nodeMap.find(name) : m_nodeMap.end();
    if (found == m_nodeMap.end()) {
        tpk::DebugPrint("CASController::SetMotionNode( not found. : %ls)\n", name);
        layer->motionNode = -1;
        return;
    }
    // The position in the map is the node index, because Initialize filled m_nodes and the poses
    // in that order.
    layer->motionNode = static_cast<int32_t>(std::distance(m_nodeMap.begin(), found));
}

void CASController::CapturePose(int32_t layerIndex) {
    Layer* layer = GetLayer(layerIndex);
    if (!layer) return;
    layer->fade.quaternionValid = 1;
    for (size_t i = 0; i < m_nodes.size() && i < layer->fade.nodes.size(); ++i) {
        if (!m_nodes[i]) continue;
        // Works on a copy, so the model's matrix stays as it is. The axes are made orthonormal
        // because a quaternion can hold only a pure rotation; any scale is lost, and the scale
        // channel is left unmarked below.
        tpk::mt::Matrix x = *m_nodes[i];
        tpk::mt::Matrix::Orthonormalize(x);
        PoseNode& n = layer->fade.nodes[i];
        n.translation = x.GetRow(3);
        tpk::mt::Quaternion::FromMatrix(n.rotation, x);
        n.channels = kChannelTranslation | kChannelRotation;
    }
}

void CASController::Update(float step) {
    if (!m_file) return;
    for (Layer& layer : m_layers) {
        layer.motionValid = 0;
        // Time adds up until a ComputePose applies it: two updates with step 1 at speed 0.5 store
        // 1 frame.
        layer.pendingAdvance += step * layer.speed;
    }
    const auto* header = reinterpret_cast<const CasHeader*>(m_file);
    Pass pass(*this);
    // Global commands belong to no layer, hence the null layer and index -1. They run after all
    // layers have received their step.
    if (header->globalCommands != 0) RunList(nullptr, -1, m_file, header->globalCommands);
}

// Advances every layer but evaluates only the requested one directly; the others need current
// times because command lists may read their outputs.
void CASController::ComputePose(int32_t layerIndex) {
    Layer* layer = GetLayer(layerIndex);
    if (!layer) return;
    Pass pass(*this);
    m_eventQueue.Clear();
    for (Layer& l : m_layers) {
        l.previousTime = l.time;
        l.time += l.pendingAdvance;
        // The weight falls by the share of the fade that has passed: with a length of 10, one
        // frame takes 1 to 0.9. The absolute value lets a fade run out during backward playback
        // too.
        if (l.fadeWeight > 0.0f) l.fadeWeight -= std::fabs(l.pendingAdvance) / l.fadeLength;
        // Cleared so that a second ComputePose before the next Update does not advance the layers
        // twice.
        l.pendingAdvance = 0.0f;
    }
    EvaluateLayer(layerIndex);

    // Root motion moves out of the pose into motionTranslation and motionRotation as the change
    // since the last extraction. The node itself is set back to the origin, so an owner that
    // applies the change to the model does not see the movement twice.
    if (layer->motionNode >= 0 && static_cast<size_t>(layer->motionNode) < layer->output.nodes.size()) {
        PoseNode& m = layer->output.nodes[static_cast<size_t>(layer->motionNode)];
        tpk::mt::Vector t{0.0f, 0.0f, 0.0f, 1.0f};
        if (m.channels & kChannelTranslation) {
            t = m.translation;
            m.translation = {0.0f, 0.0f, 0.0f, 1.0f};
        }
        tpk::mt::Quaternion q;
        if (m.channels & kChannelRotation) {
            if (!layer->output.quaternionValid) {
                q = QuaternionFromAngles(m.angles);
                m.angles = {0.0f, 0.0f, 0.0f, 1.0f};
            } else {
                q = m.rotation;
                m.rotation = {};
            }
        }
        const tpk::mt::Vector& prev = layer->previousMotionTranslation;
        // A node at x = 3 last time and x = 5 now yields 2. Without a translation channel t is the
        // origin.
        layer->motionTranslation = {t.x - prev.x, t.y - prev.y, t.z - prev.z, t.w};
        layer->previousMotionTranslation = t;
        const tpk::mt::Quaternion& pr = layer->previousMotionRotation;
        const tpk::mt::Quaternion conj{-pr.x, -pr.y, -pr.z, pr.w};
        // conj(previous) * q as a Hamilton product.
        tpk::mt::Quaternion::Multiply(layer->motionRotation, q, conj);
        layer->previousMotionRotation = q;
        layer->motionValid = 1;
    }
    WriteNodes(layer->output);
}

void CASController::WriteNodes(const Pose& pose) {
    const size_t count = std::min(m_nodes.size(), pose.nodes.size());
    for (size_t i = 0; i < count; ++i) {
        const PoseNode& n = pose.nodes[i];
        tpk::mt::Matrix* x = m_nodes[i];
        // A node no channel was written for keeps the transform it already has.
        if (!x || n.channels == 0) continue;
        if (n.channels & kChannelTranslation) x->SetRow(3, n.translation);
        if (n.channels & kChannelRotation) {
            if (!pose.quaternionValid)
                RotationFromAngles(*x, n.angles);
            else
                tpk::mt::Matrix::FromQuaternion(*x, n.rotation);
            if (n.channels & kChannelScale) {
                const float s[3] = {n.scale.x, n.scale.y, n.scale.z};
                // The rotation has just been written afresh, so its rows have unit length and
                // multiplying sets the scale exactly.
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) x->m[r][c] *= s[r];
            }
        } else if (n.channels & kChannelScale) {
            const float s[3] = {n.scale.x, n.scale.y, n.scale.z};
            for (int r = 0; r < 3; ++r) {
                tpk::mt::Vector row = x->GetRow(r);
                if (tpk::mt::Vec3LengthSq(row) == 0.0f) continue;
                // Here the rows still carry the scale of the previous write, so their length is
                // set, not multiplied: a row of length 2 with scale 3 becomes 3, where multiplying
                // would give 6 and grow each frame. A negative scale counts as 0.
                tpk::mt::Vec3SetLength(row, std::max(s[r], 0.0f));
                x->m[r][0] = row.x, x->m[r][1] = row.y, x->m[r][2] = row.z;
            }
        }
    }
}

void CASController::RunClipCommands(int32_t layerIndex) {
    Layer* layer = GetLayer(layerIndex);
    if (!layer || !postProcedure) return;
    const AnimationRecord* animation = GetAnimation(*layer, layer->animation);
    if (!animation || animation->clipCommands == 0) return;
    Pass pass(*this);
    // A clip list runs once per request, also when the lists lead back to it.
    if (layer->clipCommandsPass == m_pass || m_evaluationDepth >= kMaxEvaluationDepth) {
        tpk::DebugPrint("CASController::RunClipCommands( layer %d runs its clip commands again )\n", layerIndex);
        return;
    }
    // Marked before the list runs, so a command that leads back to this layer within the same pass
    // meets the test above and stops.
    layer->clipCommandsPass = m_pass;
    ++m_evaluationDepth;
    RunList(layer, layerIndex, animation, animation->clipCommands);
    --m_evaluationDepth;
}

}  // namespace xgl::anm
