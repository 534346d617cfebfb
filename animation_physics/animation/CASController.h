#pragma once
// The CAS animation controller: animates the nodes of one model from a
// controller file. It holds layers, each playing one animation of the file
// at a time; script variables; the model's nodes by name; and per frame it
// advances the layers' times, runs the command lists that build each
// layer's pose, extracts the motion of a root node, writes local transforms
// into the model's nodes and queues animation events for the owner.
//
// Per-frame order used by every owner: Update, then ComputePose (directly or
// queued on the worker pool, CASMtCalculate), then DispatchEvents, then,
// where wanted, RunClipCommands.
//
// Threads: one owner thread (the main thread) calls everything except
// ComputePose, which may run on a worker of the pool; a controller is
// evaluated by one thread at a time. ComputePose touches only this
// controller, the read-only shared clip data and the transforms of this
// controller's own nodes. The controller file and the event bundle are owned
// by the caller and must outlive the controller; the node transforms belong
// to the model. Time is in frames of 1/60 s; angles in radians.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/CASData.h"
#include "animation_physics/animation/CasFormat.h"
#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"

namespace xgl::anm {

// One node of a pose. Rotations are held as angles (X, then Y, then Z about
// fixed axes) and, when the pose's quaternion-valid flag is set, also as a
// quaternion (x, y, z, w).
struct PoseNode {
    tpk::mt::Vector translation{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector angles{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector scale{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Quaternion rotation;
    uint8_t channels = 0;  // kChannelTranslation | kChannelRotation | kChannelScale
};

struct Pose {
    std::vector<PoseNode> nodes;  // one per node index
    uint8_t quaternionValid = 0;

    // Sets the flag and fills the quaternion of every node with a rotation
    // from its angles; nothing when already set.
    void ToQuaternionForm();
};

// The quaternion of rotation angles (X first, then Y, then Z): qZ qY qX.
tpk::mt::Quaternion QuaternionFromAngles(const tpk::mt::Vector& angles);
// The 3x3 rotation Rx Ry Rz of angles for row vectors; other elements kept.
void RotationFromAngles(tpk::mt::Matrix& m, const tpk::mt::Vector& angles);

// Writes the channels in `mask` of one node from clip `clip` of `image` at
// time t (frames). Uses the clip's key count: fewer than two keys sample key
// 0 (one key) or the base (none).
void SampleKeys(const uint8_t* image, const ClipRecord& clip, const NodeEntry& entry, uint8_t mask, float t,
                PoseNode& node);

class CASController {
public:
    // A model node as the controller sees it: its local transform (written by
    // the pose output), its model-space transform (read and changed by Aim and
    // TwoBoneIk) and a word carried along unread.
    struct NodeRef {
        tpk::mt::Matrix* local = nullptr;
        tpk::mt::Matrix* model = nullptr;
        void* user = nullptr;
    };
    // Node name to node, ordered by UTF-16 units; a node's index is its
    // position in this map.
    using NodeMap = std::map<std::u16string, NodeRef>;
    using NodeMapEntry = NodeMap::value_type;

    struct Event {
        using CallbackBase = AnimationEventCallback;
        template <typename T>
        using Callback = AnimationEventMemberCallback<T>;
    };
    using EventBinding = anm::EventBinding;
    using EventInfo = anm::EventInfo;

    struct QueuedEvent {
        uint32_t binding;  // index into the binding table
        uint32_t layer;
        int32_t animation;
    };

    // Called after Aim and TwoBoneIk so that the owner can propagate the
    // changed transforms; entries are null for operands that named a matrix
    // variable. Not owned by the controller.
    class PostProcedureCallback {
    public:
        virtual ~PostProcedureCallback() = default;
        virtual void OnAim(const NodeMapEntry* root, const NodeMapEntry* from, const NodeMapEntry* to) = 0;
        virtual void OnTwoBoneIk(const NodeMapEntry* root, const NodeMapEntry* middle, const NodeMapEntry* end) = 0;
    };
    // Receives the UserCommand command's value. Not owned by the controller.
    class UserCallback {
    public:
        virtual ~UserCallback() = default;
        virtual void OnUserCommand(int32_t value) = 0;
    };

    static constexpr uint32_t kWorkPoses = 4;
    // The most layer x node pairs one controller sets up. Each pair holds six
    // pose nodes (480 bytes), so this bounds a controller's poses to 30 MiB;
    // real controllers have a handful of layers over a few hundred nodes.
    static constexpr uint64_t kMaxLayerNodes = 65536;
    static constexpr uint32_t kPlayRestart = 0x1;

    struct Layer {
        Pose output;
        Pose work[kWorkPoses];
        Pose fade;
        const LayerRecord* record = nullptr;
        float time = 0.0f;
        float previousTime = 0.0f;
        float endFrame = -1.0f;
        float pendingAdvance = 0.0f;
        float fadeLength = 0.0f;
        float fadeWeight = 0.0f;  // 1 at the start of a cross-fade, falls to 0
        float speed = 1.0f;
        int32_t animation = -1;
        int32_t motionNode = -1;
        tpk::mt::Vector motionTranslation{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Quaternion motionRotation;
        tpk::mt::Vector previousMotionTranslation{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Quaternion previousMotionRotation;
        uint8_t motionValid = 0;
        bool evaluating = false;  // guards against a layer that leads back to itself
        bool loopReported = false;
        // The pass (below) in which the layer's output was last evaluated
        // and its clip list last run.
        uint64_t evaluatedPass = 0;
        uint64_t clipCommandsPass = 0;
    };

    struct Variable {
        const VariableRecord* record = nullptr;
        float floatValue = 0.0f;
        int32_t intValue = 0;
        uint8_t matrixSet = 0;
        tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
    };

    struct BoundNode {
        const NodeMapEntry* entry = nullptr;  // null when the node map lacks the name
        NodeRef node;
    };

    struct ClipBinding {
        const uint8_t* image = nullptr;
        const ClipRecord* clip = nullptr;
        const CASClipEntry* shared = nullptr;
        const AnimationEventList* events = nullptr;
        uint32_t firstEvent = 0;
    };

    struct Sequence {
        const SequenceRecord* record = nullptr;
        float length = 0.0f;
    };

    CASController();
    ~CASController();
    CASController(const CASController&) = delete;
    CASController& operator=(const CASController&) = delete;

    // Sets the controller up from a controller file of `size` bytes (prepared
    // in place when needed) and the model's node map. False, with the
    // controller left as it was, when the file is rejected, its clip image is
    // invalid, its layers times the node count exceed kMaxLayerNodes, or a
    // command names a variable, layer, bound node or sequence clip that does
    // not exist. Called once per controller.
    bool Initialize(void* file, size_t size, const NodeMap& nodes);
    bool IsInitialized() const { return m_file != nullptr; }

    int32_t FindLayer(const char16_t* name) const;
    int32_t FindSequence(const char16_t* name) const;
    int32_t FindVariable(const char16_t* name) const;
    int32_t GetAnimationIndex(int32_t layer, const char16_t* name, bool log) const;
    bool Play(int32_t layer, const char16_t* name, uint32_t flags);
    // Starts animation `index` on the layer through its matching transition;
    // flags bit 0 restarts the animation already playing. False for -1 or a
    // layer or animation that does not exist.
    bool PlayIndex(int32_t layer, int32_t index, uint32_t flags);
    // Stops the layer: it plays nothing and contributes nothing.
    void StopLayer(int32_t layer);
    float GetAnimationLength(int32_t layer, int32_t index) const;
    // True when the layer plays nothing or reaches its end within one more
    // unit step (time + speed >= end frame); false while it has no end.
    bool IsFinished(int32_t layer) const;
    // The layer's motion node becomes the node of that name; a name the node
    // map lacks gives -1 (no motion extraction) and a trace line.
    void SetMotionNode(int32_t layer, const char16_t* name);
    // Copies the model's current node transforms into the layer's fade pose.
    void CapturePose(int32_t layer);

    // Advances every layer by step x speed (applied by the next ComputePose)
    // and runs the file's global command list.
    void Update(float step);
    // Evaluates one layer and writes the nodes (may run on a worker). Every
    // layer is evaluated at most once per call, however often the command
    // lists refer to its output.
    void ComputePose(int32_t layer);
    void RunClipCommands(int32_t layer);

    // Events (main thread).
    bool BindEvents(void* bundle, size_t size);
    void SetEventCallback(const char16_t* name, const tpk::ut::SmartPtr<Event::CallbackBase>& callback);
    std::vector<EventBinding*> CollectEventBindings(const char16_t* name);
    void DispatchEvents();

    PostProcedureCallback* postProcedure = nullptr;
    UserCallback* userCallback = nullptr;

    // Read access for owners, tests and tools.
    uint32_t GetLayerCount() const { return static_cast<uint32_t>(m_layers.size()); }
    Layer* GetLayer(int32_t index);
    const Layer* GetLayer(int32_t index) const;
    Variable* GetVariable(int32_t index);
    uint32_t GetVariableCount() const { return static_cast<uint32_t>(m_variables.size()); }
    const Sequence* GetSequence(int32_t index) const;
    uint32_t GetSequenceCount() const { return static_cast<uint32_t>(m_sequences.size()); }
    const std::vector<ClipBinding>& GetClipBindings() const { return m_clips; }
    const std::vector<BoundNode>& GetBoundNodes() const { return m_boundNodes; }
    const std::vector<EventBinding>& GetEventBindings() const { return m_eventBindings; }
    const tpk::ut::Buffer<QueuedEvent>& GetEventQueue() const { return m_eventQueue; }
    const CASData* GetSharedData() const { return m_shared.Get(); }
    const NodeMap& GetNodeMap() const { return m_nodeMap; }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }

private:
    friend class CASMtCalculate;
    friend class CommandRunner;

    // One request from the owner (Update, PlayIndex, ComputePose,
    // RunClipCommands): nested requests made by the command lists join the
    // outermost one.
    class Pass {
    public:
        explicit Pass(CASController& c) : m_c(c) {
            if (m_c.m_passDepth++ == 0) ++m_c.m_pass;
        }
        ~Pass() { --m_c.m_passDepth; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        CASController& m_c;
    };

    static bool CheckCommands(const uint8_t* file);
    void Reset();
    const AnimationRecord* GetAnimation(const Layer& layer, int32_t index) const;
    const TransitionRecord* DefaultTransition(const AnimationRecord& animation) const;
    float EndFrameOf(const Operand& end) const;
    void RunList(Layer* layer, int32_t layerIndex, const void* holder, int32_t listOffset);
    void EvaluateLayer(int32_t layerIndex);
    void SampleSequence(Pose& pose, int32_t sequence, float t, bool events, float delta, int32_t layerIndex);
    void SampleClip(Pose& pose, const ClipBinding& clip, float t, bool events, float delta, int32_t layerIndex);
    void EventCheck(const ClipBinding& clip, float t, float delta, int32_t layerIndex);
    void WriteNodes(const Pose& pose);

    CASDataHandle m_shared;
    uint8_t* m_file = nullptr;
    size_t m_size = 0;
    std::vector<ClipBinding> m_clips;
    std::vector<Sequence> m_sequences;
    std::vector<Layer> m_layers;
    std::vector<Variable> m_variables;
    std::vector<BoundNode> m_boundNodes;
    std::vector<tpk::mt::Matrix*> m_nodes;  // local transforms by node index
    std::vector<EventBinding> m_eventBindings;
    tpk::ut::Buffer<QueuedEvent> m_eventQueue;
    EventSection m_events;
    NodeMap m_nodeMap;
    bool m_poolQueued = false;  // in the worker pool's job list (main thread)
    // Layers that build on other layers' outputs evaluate them recursively;
    // a file whose chain of layers runs deeper than this is cut short.
    static constexpr int32_t kMaxEvaluationDepth = 64;
    int32_t m_evaluationDepth = 0;
    // Within one pass a layer is evaluated, and its clip list run, at most
    // once: a chain of layers that each read the next one's output twice
    // would otherwise double the work with every layer.
    uint64_t m_pass = 0;
    int32_t m_passDepth = 0;
};

}  // namespace xgl::anm
