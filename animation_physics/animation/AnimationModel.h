#pragma once
// The one object through which every animated or static model of the world
// and of the menus is shown. It binds a model instance from a resource
// archive with optional lower levels of detail, a CAS animation controller
// driven through the model's node map, an optional "MAB" bundle with named
// locators and animation events, the sounds and camera shakes those events
// start, and an occlusion object through which the renderer reaches it.
//
// Owners build it from the value of a parameter key (usually
// "animation_model"), step the controller themselves (Update, ComputePose
// or the worker pool, DispatchEvents) and call UpdateTransform after every
// pose change; the renderer calls Render per phase.
//
// Threads: one thread at a time per model. Create may run on a loading
// thread; the shared SE table registry has its own locks. Event handlers,
// sounds and UpdateTransform run on the main thread; Render on the render
// thread. The model owns its node state, draw instances, controller and
// playing sounds; the archive, the controller file and the SE table are
// shared and counted; the bundle lies inside the owner's parameter blob.
// Distances in world units; times in frames of 1/60 s.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "animation_physics/animation/ModelLocator.h"
#include "animation_physics/animation/ModelOcclusion.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/AnimationBundle.h"
#include "base/fs/FileBufferCache.h"
#include "graphics/model/ModelInstance.h"

namespace tpk {
struct TpoValue;
class TpoDocument;
}  // namespace tpk

namespace xgl::gs {
class Context;
}

namespace tpm {

// One item of a bundle group as an owner enumerates it: its name, the name
// of the node it hangs from, the locator (its node null when the model lacks
// that node) and its parameter blob (null when it has none).
struct ModelLocatorItem {
    const char16_t* name = nullptr;
    const char16_t* nodeName = nullptr;
    ModelLocator locator;
    void* parameters = nullptr;
    size_t parametersSize = 0;  // bytes up to the bundle's end
};

}  // namespace tpm

// Camera shake, sent to the scene's cameras by "quake" events: where, how
// strong, how it falls off with distance, and the mode (0).
inline constexpr uint32_t kCameraShakeMessage = 0x80000018;
struct CameraShakeMessage {
    tpk::mt::Vector position;
    float strength = 0.0f;
    float scale = 0.0f;
    uint32_t mode = 0;
};

class AnimationModel {
public:
    static constexpr uint32_t kFlagOcclusion = 0x1;

    struct Lod {
        tpm::ModelInstance draw;
        float switchDistanceSquared = 0.0f;
    };

    // One entry per "se" event of a model key: what the event plays.
    struct SeEntry {
        audio::SePreset preset;
        int32_t channel = -1;
        int16_t node = -1;
        uint8_t trace = 0;
        uint8_t mask = 255;
    };

    struct SeTable {
        std::vector<SeEntry> entries;
        int32_t count = 0;  // under the registry lock
    };

    struct SeTableKey {
        tpk::fs::PathKey name;  // "<archive path>:<model name>"
        const void* bundle = nullptr;
        bool operator<(const SeTableKey& other) const;
    };

    class SeTableRegistry;

    // A counted reference to a shared SE table.
    class SeTableHandle {
    public:
        SeTableHandle() = default;
        SeTableHandle(const SeTableHandle& other);
        SeTableHandle& operator=(const SeTableHandle& other);
        ~SeTableHandle() { Release(); }
        void Release();
        const SeTable* Get() const { return m_table; }
        explicit operator bool() const { return m_table != nullptr; }

    private:
        friend class SeTableRegistry;
        SeTable* m_table = nullptr;
        SeTableRegistry* m_registry = nullptr;
        const SeTableKey* m_key = nullptr;
    };

    // The process-wide tables by key, each built once however many threads
    // ask for it at the same time.
    class SeTableRegistry {
    public:
        ~SeTableRegistry();
        static SeTableRegistry& Instance();
        // The table of the key with one more user; empty when there is none.
        SeTableHandle Find(const SeTableKey& key);
        // Find, else build the table from the "se" event bindings.
        SeTableHandle GetOrCreate(const SeTableKey& key, const std::vector<xgl::anm::EventBinding*>& events,
                                  const AnimationModel& model);
        size_t Count();

    private:
        friend class SeTableHandle;
        SeTableHandle Take(std::map<SeTableKey, SeTable*>::iterator found);
        void AddUser(SeTable* table);
        void Release(SeTable* table, const SeTableKey* key);

        std::map<SeTableKey, SeTable*> m_tables;
        std::map<SeTableKey, tpk::ut::SmartPtr<pal::os::CriticalSection>> m_building;
        pal::os::CriticalSection m_lock;
        pal::os::CriticalSection m_buildingLock;
    };

    struct PlayingSe {
        tpm::InstanceNode* node = nullptr;
        xgl::anm::SoundPlaybackHandle playback;
        int32_t channel = -1;
        uint8_t trace = 0;
    };

    AnimationModel();
    ~AnimationModel();
    AnimationModel(const AnimationModel&) = delete;
    AnimationModel& operator=(const AnimationModel&) = delete;

    // Builds the model from a parameter value [model description, controller
    // file path, bundle]. False, leaving an empty model that draws nothing,
    // when the archive or the model resource cannot be found; a controller
    // file that cannot be read leaves the model without animation, a missing
    // level of detail is left out. Call once.
    bool Create(const tpk::mt::Matrix& world, const tpk::TpoValue* value, uint32_t flags);
    bool CreateFromParameter(const tpk::mt::Matrix& world, const tpk::TpoDocument& parameters, const char16_t* key,
                             uint32_t flags);

    // Box, palette, occlusion matrix and sound positions after a pose change;
    // nothing without kFlagOcclusion.
    void UpdateTransform();
    // Draws the level of detail for the camera distance in one render phase
    // (0 occluder depth, 1 opaque, 2 translucent, 3 shadow casters).
    void Render(xgl::gs::Context& context, int32_t phase, const void* setting);
    // What Render leaves for the game besides the picture, without drawing:
    // in the opaque and translucent phases the model counts as drawn this
    // frame, at the nearest camera distance of its views.
    void MarkDrawn(int32_t phase);
    // The draw instance used at a squared camera distance.
    const tpm::ModelInstance& SelectInstance(float distanceSquared) const;

    bool GetMabEntry(tpm::ModelLocator* out, const char16_t* name);
    bool GetMabEntryAt(tpm::ModelLocator* out, int32_t group, int32_t index);
    // The number of items of a bundle group (0 without one), and item `index`
    // of it; false when the item or its names lie outside the bundle. The one
    // reader of an item for its owners (the weapon's locators, the physics
    // routines' ModelLocatorSet): a node the model lacks gives a null
    // locator node, which each owner traces and skips.
    int32_t GetMabItemCount(int32_t group) const;
    bool GetMabItem(tpm::ModelLocatorItem* out, int32_t group, int32_t index);

    void ResetNodeOverrides(const tpk::mt::Matrix& world, int32_t keptNode);
    // Copies the parameter's size, at most the 16 bytes of `words`.
    void SetMaterialParameter(const char16_t* material, const char16_t* parameter, const uint32_t words[4]);
    void ApplyMaterialSettings(const tpk::TpoValue* settings);

    void StopSe(int32_t channel, int32_t fadeFrames);
    void StopAllSe();
    // Every sound the model's events started, with or without a channel,
    // fades out over `fadeFrames` steps (stops at once for 0 or less): an
    // owner ending a long motion silences all of it.
    void StopEverySe(int32_t fadeFrames);
    void UpdateSePositions(const tpk::mt::Vector& position);

    static void SetLodDistanceScale(float scale);
    static float GetLodDistanceScale();

    bool IsCreated() const { return m_draw.model != nullptr; }
    tpm::ModelGpuData& Nodes() { return m_nodes; }
    tpm::ModelInstance& Draw() { return m_draw; }
    // What a material-animation set drives: the model's materials (those of
    // its nearest level of detail's instance).
    tpm::ModelInstance* GetMaterialTarget() { return &m_draw; }
    const std::vector<std::unique_ptr<Lod>>& Lods() const { return m_lods; }
    xgl::anm::CASController& Controller() { return m_controller; }
    bool IsAnimated() const { return m_animated != 0; }
    const SeTableHandle& GetSeTable() const { return m_seTable; }
    const std::vector<PlayingSe>& GetPlayingSe() const { return m_playingSe; }
    const xgl::anm::SoundPlaybackHandle& GetVoice() const { return m_voice; }
    const tpk::mt::Vector& GetSoundPosition() const { return m_soundPosition; }
    xgl::anm::ModelOcclusion* GetOcclusion() const { return m_occlusion.Get(); }
    const tpk::fs::PathKey& GetKeyName() const { return m_keyName; }
    uint8_t drawnThisFrame = 0, drawnLastFrame = 1;
    float nearestThisFrame = 0.0f, nearestLastFrame = 0.0f;

    // Owner switches.
    uint8_t shown = 1;
    uint8_t seWhileHidden = 1;
    uint8_t seMask = 255;
    uint8_t voiceEnabled = 1;

private:
    // The parameter blob of a bundle item (its word 28, counted from the
    // item): the blob runs to the bundle's end; false (null, 0) when the item
    // has none or the offset lies outside the bundle.
    bool GetItemParameters(const uint8_t* item, void** out, size_t* size) const;
    // A name checked to end inside the bundle, or null.
    const char16_t* NameInBundle(const uint8_t* record, int32_t offset) const;

    class PostProcedure final : public xgl::anm::CASController::PostProcedureCallback {
    public:
        explicit PostProcedure(tpm::ModelGpuData* nodes) : m_nodes(nodes) {}
        void OnAim(const xgl::anm::CASController::NodeMapEntry* root, const xgl::anm::CASController::NodeMapEntry*,
                   const xgl::anm::CASController::NodeMapEntry*) override;
        void OnTwoBoneIk(const xgl::anm::CASController::NodeMapEntry* root,
                         const xgl::anm::CASController::NodeMapEntry* middle,
                         const xgl::anm::CASController::NodeMapEntry* end) override;

    private:
        tpm::ModelGpuData* m_nodes;
    };

    void OnOutput(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnSeStop(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnQuake(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnSe(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnVoice(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void BindEventHandlers();
    bool LocatorOf(const uint8_t* item, tpm::ModelLocator* out);
    // The items of a bundle group, null when the group or its items lie
    // outside the bundle.
    const uint8_t* GroupItems(int32_t group) const;
    friend class SeTableRegistry;
    // Fills one table entry per "se" event binding (a failed entry stays silent).
    void InitializeSeTable(SeTable& table, const std::vector<xgl::anm::EventBinding*>& events) const;

    SeTableHandle m_seTable;
    tpm::res::ResourceArchive m_archive;
    tpm::ModelGpuData m_nodes;
    tpm::ModelInstance m_draw;
    std::vector<std::unique_ptr<Lod>> m_lods;  // draw instances cannot move
    uint8_t* m_bundle = nullptr;
    size_t m_bundleSize = 0;
    uint32_t m_flags = 0;
    tpk::fs::FileBufferHandle m_casFile;
    xgl::anm::CASController m_controller;
    PostProcedure m_postProcedure{&m_nodes};
    uint8_t m_animated = 0;
    std::vector<PlayingSe> m_playingSe;
    tpk::mt::Vector m_soundPosition{0.0f, 0.0f, 0.0f, 1.0f};
    xgl::anm::SoundPlaybackHandle m_voice;
    tpk::ut::SmartPtr<xgl::anm::ModelOcclusion> m_occlusion;
    tpk::fs::PathKey m_keyName;
};
