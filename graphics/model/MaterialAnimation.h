#pragma once
// Material animation and material parameters: game objects animate shader
// constants of their model instance's materials with "MTAB" blocks (tracks
// name a material, channels a constant, key lists one component each over
// time in frames), and set or scale single constants directly.
//
// Time advances on the game thread (Update, Bind, Scale, Add and Apply run
// there); the evaluation and the writes into the constant-buffer shadows run
// on the render thread as ring commands, which keep their track alive. The
// MTAB block is owned by the caller (usually inside a parameter file) and
// must outlive the tracks bound to it; it is converted to host order in place
// once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"

namespace xgl::ren {
class Material;
}

namespace tpk {
struct TpoValue;
}

namespace tpm {

class ModelInstance;

namespace res {
struct ModelMaterial;
struct MaterialParam;
// The parameter of a model material with that exact name, or null.
const MaterialParam* FindMaterialParameter(const ModelMaterial& material, const char* name);
}  // namespace res

// Converts an MTAB block to host order in place when stored in the other
// order and checks that every table, text and key lies inside it; false (with
// a trace line) for a block that is not one.
bool PrepareMtab(void* block, size_t size);

class MaterialAnimationState {
public:
    struct KeyList {
        int32_t interpolation = 0;
        int32_t component = 0;
        std::vector<float> times;
        std::vector<float> values;
    };
    struct ChannelBinding {
        float value[4] = {0, 0, 0, 1};
        int64_t variable = -1;
        uint32_t components = 0;
        std::vector<KeyList> lists;
    };
    struct Group {
        std::vector<ChannelBinding> bindings;
        tpk::ut::SmartPtr<xgl::ren::Material> material;
    };

    bool Bind(void* block, size_t size, ModelInstance& instance);
    // Single-holder form: advance with the loop rule, evaluate, replace.
    void Advance(float step);
    // Render thread (or the owner when nothing draws yet).
    void Evaluate(float time);
    void Apply(int32_t kind);
    // The value of one key list at a time, in frames.
    static float Sample(const KeyList& list, float time);

    const uint8_t* block = nullptr;
    float length = 0.0f;
    bool loop = false;
    float time = 0.0f;
    float speed = 1.0f;
    uint16_t loopCount = 0;
    std::vector<Group> groups;
};

class MaterialAnimation {
public:
    struct Track {
        bool playing = false;
        int32_t mode = 2;
        int32_t kind = 0;  // 0 replace, 1 add, 2 multiply
        bool bound = false;
        MaterialAnimationState state;
    };

    explicit MaterialAnimation(ModelInstance* instance = nullptr) : m_instance(instance) {}
    void SetInstance(ModelInstance* instance) { m_instance = instance; }

    int32_t AddTrack(void* block, size_t size, int32_t kind);
    // Adds one track per element of a parameter-file array whose elements
    // are {MTAB data block, apply kind}; an element without a data block adds
    // a track that animates nothing. Returns the index of the first track
    // added (the track count when none was). The document's blob must be
    // writable: the blocks are converted in place.
    int32_t Load(const tpk::TpoValue* node);
    void Play(int32_t track, int32_t mode);
    // stepsLeft: further update steps in this frame (only the last one
    // evaluates); step in frames.
    void Update(uint32_t stepsLeft, float step);

    Track* GetTrack(int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < m_tracks.size() ? m_tracks[index].Get() : nullptr;
    }

private:
    ModelInstance* m_instance;
    std::vector<tpk::ut::SmartPtr<Track>> m_tracks;
};

class MaterialParameter {
public:
    struct Binding {
        tpk::ut::SmartPtr<xgl::ren::Material> material;
        int64_t variable = -1;
    };
    struct Float4 {
        float v[4] = {};
    };

    void Bind(ModelInstance& instance, const char16_t* materialName, const char16_t* parameterName);
    void Scale(const float value[4]);
    void Add(const float value[4]);
    void Apply();

    std::vector<Binding> bindings;
    std::vector<Float4> base;
    std::vector<Float4> current;
};

}  // namespace tpm
