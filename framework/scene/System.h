#pragma once
// The scene system: the registry of scene-object classes, the lists that own
// the objects of the world, the per-frame and per-step passes, the four views
// and the scene callbacks.
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/SceneHooks.h"
#include "framework/scene/SceneObject.h"
#include "framework/scene/SceneView.h"
#include "platform/os/Os.h"

// Classes of higher layers that the scene system creates by type (see the
// typed-creation rows of System); only their names are known here.
class BoxObject;
class SphereObject;
class BuildingObject;
class GridTileObject;
class GroundObject;
class WorldTestObject;
class LODModelObject;
class ParticleObject;
class LineParticleObject;
class LineStripObject;
class BlowHit01;
class NeedleBullet01;
class BeamBulletHit01;
class LaserBulletHit01;
class PlasmaBulletHit01;
class HomingLaserHit01;
class PileBunkerBulletHit01;
class GlassClashEffect;
class LeafFallEffect;
class StencilLight;
class Booster;
class UfoRoboCanonChargeEffect;
class BulletBase;
class AcidBullet01;
class FlameBullet02;
class FlameBullet01;
class LaserBullet02;
class DecoyBody01;
class SpiderStringBullet02;
namespace map {
class MapObject_Trees;
class MapObject_Structure;
class MapObject_AnimationModel;
class MapObject_Model;
class MapObject_Shf;
class MapObject_CrashModel;
class MapObject_FixedCrashModel;
}  // namespace map

namespace xgs::game {

// Orders class names by unsigned UTF-16 units, a prefix before longer names.
struct WideNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const { return a < b; }
};

// The scene's visibility callback: holds the clear colour and hands each
// view's matrices to the renderer. Owned by the scene system; OnViewChanged
// runs on the render thread.
class DefaultUmbraCallback {
public:
    explicit DefaultUmbraCallback(SceneRenderer** renderer) : m_renderer(renderer) {}
    void OnViewChanged(const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection) {
        (*m_renderer)->OnViewChanged(view, projection);
    }
    float clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    SceneRenderer** m_renderer;
};

// The one scene system of the process (a singleton made by the framework's
// set-up). Owns the live, pending and removal lists (strong handles, list
// lock), the sort set (sort lock), the pass lists (plain pointers), the views
// and their cameras; it does not own the registered callbacks or hooks. All
// passes, callbacks and scene changes run on the main thread; registration of
// objects and cameras may come from any thread. Times in seconds.
class System : public tpk::ut::Singleton<System> {
public:
    // Hooks into the frame, called in the order Step describes. Register in
    // the constructor, remove in the destructor.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void OnSceneBegin() {}
        virtual void OnSceneEnd() {}
        virtual void OnWorldStepBegin(const UpdateContext&) {}
        virtual void OnWorldStepEnd(const UpdateContext&) {}
        virtual void OnPreUpdateBegin(const UpdateContext&) {}
        virtual void OnPhysicsStepBegin(const UpdateContext&) {}
        virtual void OnUpdateBegin(const UpdateContext&) {}
        virtual void OnAiUpdateBegin(const UpdateContext&) {}
        virtual void OnObjectsRemoved() {}
        virtual void OnPauseChanged(bool) {}
    };

    using FactoryHandle = tpk::ut::SmartPtr<SceneObject::FactoryBase>;
    using FactoryMap = std::map<std::u16string, FactoryHandle, WideNameLess>;

    static constexpr uint32_t kBroadcastMessage = 0x8000001B;
    static constexpr const char16_t* kClassKey = u"xgs_scene_object_class";

    System();
    ~System() override;

    // Hooks; null restores the built-in default. The caller keeps them alive.
    void SetPhysicsWorld(PhysicsWorldHooks* hooks);
    void SetOcclusion(OcclusionHooks* hooks);
    void SetRenderer(SceneRenderer* renderer);
    SceneRenderer& Renderer() const { return *m_renderer; }
    void SetProfileSink(ProfileSink* sink) { m_profile = sink; }
    ProfileSink* GetProfileSink() const { return m_profile; }
    // The file cache of parameter files (null: the process-wide one).
    void SetFileCache(tpk::fs::FileBufferCacheBase* cache) { m_fileCache = cache; }

    // Registry and creation.
    void RegisterFactory(const FactoryHandle& factory);
    SceneObject::FactoryBase* GetSceneObjectFactory(const char16_t* name) const;
    SceneObject* CreateSceneObject(const tpk::mt::Matrix* world, SceneObject::FactoryBase* factory,
                                   SceneObject::InitParamBase& param);
    SceneObject* CreateSceneObjectFromParameters(const tpk::mt::Matrix* world, const char16_t* path,
                                                 SceneObject::InitParamBase& param);
    void AddPending(const SceneObjectHandle& object);

    // ---- Typed creation ----
    // Callers that know the class create it directly, without a factory or a
    // parameter file: the record's `world` is pointed at the matrix (the
    // caller's, or the identity in the second form), `source` and `params`
    // are cleared, the object is constructed from the record (T's constructor
    // takes the record's type) and appended to the pending list under the
    // list lock, exactly as creation by name does; it joins its passes at the
    // next activation. The result is null when memory ran out or the object
    // removed itself while being made (it is still appended; activation
    // drops it). The pointer does not own the object. On return the record's
    // `world` names the matrix used; `source`, `params` and `selfHolder` are
    // null. Any thread may create; construction runs outside the lock.
    template <typename T, typename Record>
    T* CreateTyped(const tpk::mt::Matrix* world, Record& param);
    template <typename T, typename Record>
    T* CreateTyped(Record& param) {
        return CreateTyped<T>(&tpk::mt::kIdentityMatrix, param);
    }

    // The named typed-creation operations, one row per class. A row is
    // declared here (with a forward declaration of its class above) and
    // defined in the class's own layer as a one-line call of CreateTyped:
    // with the caller's matrix `return CreateTyped<C>(world, param);`, with
    // the identity `return CreateTyped<C>(param);`. Add new rows below in the
    // same way; the record type is the class's own InitParam or the base
    // record where the class takes that.
    //   Developer test scenes (devtools/testscene/TestSceneObjects.cpp):
    ::BoxObject* CreateBoxObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::SphereObject* CreateSphereObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::BuildingObject* CreateBuildingObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::GridTileObject* CreateGridTileObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::GroundObject* CreateGroundObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::WorldTestObject* CreateWorldTestObject(SceneObject::InitParamBase& param);
    //   The level-of-detail capture (devtools/testscene/LodCapture.cpp):
    ::LODModelObject* CreateLODModelObject(SceneObject::InitParamBase& param);
    //   Effects (game/effects/*Object.cpp); the record must be the class's
    //   own InitParam:
    ::ParticleObject* CreateParticleObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::LineParticleObject* CreateLineParticleObject(SceneObject::InitParamBase& param);
    ::LineStripObject* CreateLineStripObject(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   Impact effects (game/effects/ImpactEffects.cpp, Booster.cpp; the clay
    //   splash through CreateClaySplashEffect in game/effects/EffectCreation.h):
    ::GlassClashEffect* CreateGlassClashEffect(SceneObject::InitParamBase& param);
    ::LeafFallEffect* CreateLeafFallEffect(SceneObject::InitParamBase& param);
    ::Booster* CreateBooster(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   The saucer robot's cannon charge (game/effects/UfoRoboCanonChargeEffect.cpp):
    ::UfoRoboCanonChargeEffect* CreateUfoRoboCanonChargeEffect(const tpk::mt::Matrix* world,
                                                               SceneObject::InitParamBase& param);
    //   Light flashes (game/effects/LightEffect.cpp); a StencilLight::InitParam:
    ::StencilLight* CreateStencilLight(SceneObject::InitParamBase& param);
    //   Bullets (game/bullets/*.cpp); the record must be the class's own
    //   InitParam:
    ::BlowHit01* CreateBlowHit01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   Needles, beams and lasers (game/bullets/NeedleBullet01.cpp,
    //   BeamBullet01.cpp, LaserBullet01.cpp); the needle's record is a
    //   BulletBase::InitParam, the hit objects' their own, with the identity:
    ::NeedleBullet01* CreateNeedleBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::BeamBulletHit01* CreateBeamBulletHit01(SceneObject::InitParamBase& param);
    ::LaserBulletHit01* CreateLaserBulletHit01(SceneObject::InitParamBase& param);
    //   Plasma bursts and homing-laser hits (game/bullets/PlasmaBullet01.cpp,
    //   HomingLaserBullet01.cpp); the record is the class's own, with the identity:
    ::PlasmaBulletHit01* CreatePlasmaBulletHit01(SceneObject::InitParamBase& param);
    ::HomingLaserHit01* CreateHomingLaserHit01(SceneObject::InitParamBase& param);
    //   The pile bunker's hit (game/bullets/PileBunkerBullet01.cpp); its own
    //   record, with the identity:
    ::PileBunkerBulletHit01* CreatePileBunkerBulletHit01(SceneObject::InitParamBase& param);
    //   Acid and flame bullets (game/bullets/AcidBullet01.cpp,
    //   FlameBullet01.cpp, FlameBullet02.cpp); the record is a BulletBase::InitParam:
    ::AcidBullet01* CreateAcidBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::FlameBullet02* CreateFlameBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::FlameBullet01* CreateFlameBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   The laser that the call-fire marker sweeps (game/bullets/LaserBullet02.cpp);
    //   a BulletBase::InitParam:
    ::LaserBullet02* CreateLaserBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   The decoy's body (game/bullets/DecoyBody01.cpp); its own record, at
    //   the device's matrix:
    ::DecoyBody01* CreateDecoyBody01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   The plain spider string (game/bullets/SpiderStringBullet02.cpp); a
    //   BulletBase::InitParam whose m_link may point at the origin matrix:
    ::SpiderStringBullet02* CreateSpiderStringBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    //   Map objects (map/objects/MapObject_*.cpp); the record is a
    //   map::MapObject_Base::InitParam (map::MapObject_Shf::InitParam for the
    //   terrain object); the tree group at the identity:
    ::map::MapObject_Trees* CreateMapObject_Trees(SceneObject::InitParamBase& param);
    ::map::MapObject_Structure* CreateMapObject_Structure(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::map::MapObject_AnimationModel* CreateMapObject_AnimationModel(const tpk::mt::Matrix* world,
                                                                    SceneObject::InitParamBase& param);
    ::map::MapObject_Model* CreateMapObject_Model(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::map::MapObject_Shf* CreateMapObject_Shf(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param);
    ::map::MapObject_CrashModel* CreateMapObject_CrashModel(const tpk::mt::Matrix* world,
                                                            SceneObject::InitParamBase& param);
    ::map::MapObject_FixedCrashModel* CreateMapObject_FixedCrashModel(const tpk::mt::Matrix* world,
                                                                      SceneObject::InitParamBase& param);

    // Scenes and frames.
    void BeginScene();
    void EndScene();
    void Step(int32_t steps);
    void ActivatePending();
    // Before the views are drawn: their targets remade when the renderer's
    // view scale changed since the last frame.
    void RefitViewTargets();
    void SortUpdateLists();
    void ProcessRemovals();
    void MarkForSort(const SceneObjectHandle& object);
    void QueueRemoval(const SceneObjectHandle& object);
    void RequestAttachRider(const SceneObjectHandle& rider, const SceneObjectHandle& carrier);
    void BroadcastMessage();

    void AddCallback(Callback* callback);
    void RemoveCallback(Callback* callback);

    void SetPauseFlags(uint32_t flags);
    void SetPauseMask(uint32_t mask);
    uint32_t GetPauseFlags() const { return m_pauseFlags; }
    uint32_t GetPauseMask() const { return m_pauseMask; }
    bool IsPaused() const { return (m_pauseFlags & m_pauseMask) != 0; }
    void NotifyPause(bool paused);

    // Cameras and views.
    void RegisterView(const tpk::ut::SmartPtr<SceneCamera>& camera);
    bool SendMessageToCameras(uint32_t code, void* data);
    ViewDistance QueryViewDistance(const tpk::mt::Vector& centre, float radius) const;
    void PushCameraDraws();
    SceneView& GetView(uint32_t index) { return m_views[index < SceneCamera::kViewCount ? index : 0]; }
    // The cameras of a view's list, then those registered for it and not yet
    // taken in (a copy made under the list lock).
    std::vector<tpk::ut::SmartPtr<SceneCamera>> GetViewCameras(uint32_t index);

    // Scene values.
    tpk::mt::Vector sunDirection{1.0f, -1.0f, 1.0f, 1.0f};
    int32_t frameLightSceneType = 0;  // 0: the scene draws shadow maps
    // The frame light list's lights (render thread, during a main view).
    FrameLightList& GetFrameLightList() { return m_frameLights; }
    void AddSpotLight(const xgl::ren::SpotLight& light, const xgl::gs::TextureBase& texture) {
        m_frameLights.AddSpotLight(light, texture);
    }
    bool shadowsEnabled = true;       // the shadow option of the system settings
    void SetDeferred(bool deferred);
    bool IsDeferred() const { return m_deferred; }
    const PostProcessParams& GetPostProcessParams() const { return m_postProcess; }
    // The bloom and tone values (the map's environment); the view being
    // drawn stays the scene's to name.
    void SetPostProcessParams(const PostProcessParams& params) {
        const int32_t view = m_postProcess.adaptationView;
        m_postProcess = params;
        m_postProcess.adaptationView = view;
    }
    DefaultUmbraCallback& GetUmbraCallback() { return m_umbraCallback; }

    // Read access for callers and tests.
    bool HasWorld() const { return m_physics->HasWorld(); }
    int32_t GetStepCounter() const { return m_stepCounter; }
    const tpk::ut::SmartPtr<OcclusionCell>& GetCell() const { return m_cell; }
    // Copies of the list contents (taken under the list lock).
    std::vector<SceneObject*> LiveObjects();
    size_t PendingCount();
    const tpk::ut::Buffer<SceneObject*>& PassList(int pass) const { return m_passes[pass]; }

private:
    friend class SceneObject;

    SceneObject* RunFactory(SceneObject::FactoryBase& factory, const tpk::mt::Matrix* world,
                            tpk::fs::FileBufferHandle* source, const void* const* params,
                            SceneObject::InitParamBase& param);
    // Erases an object being destroyed from the pass lists it is still in.
    void ForgetObject(SceneObject* object);
    void CallCallbacks(void (Callback::*method)(const UpdateContext&), const UpdateContext& context);
    void CallCallbacks(void (Callback::*method)());
    void RunUpdate(SceneObject* object, const UpdateContext& context);
    void FreePassLists();

    PhysicsWorldHooks* m_physics;
    OcclusionHooks* m_occlusion;
    SceneRenderer* m_renderer;
    ProfileSink* m_profile = nullptr;
    tpk::fs::FileBufferCacheBase* m_fileCache = nullptr;
    NullPhysicsWorld m_nullPhysics;
    OcclusionHooks m_nullOcclusion;
    SceneRenderer m_nullRenderer;

    tpk::ut::SmartPtr<OcclusionCell> m_cell;
    DefaultUmbraCallback m_umbraCallback{&m_renderer};
    FrameLightList m_frameLights;
    PostProcessParams m_postProcess;
    FactoryMap m_factories;
    pal::os::CriticalSection m_listLock;
    pal::os::CriticalSection m_sortLock;
    std::vector<SceneObjectHandle> m_pending;
    std::vector<SceneObjectHandle> m_removals;
    SceneObjectList m_live;
    std::map<tpk::ut::SmartPtrControlBlock*, tpk::ut::WeakPtr<SceneObject>> m_sortSet;
    tpk::ut::Buffer<SceneObject*> m_passes[4];
    std::vector<SceneObject*> m_sortFronts[4];  // scratch of SortUpdateLists
    std::vector<SceneObject*> m_sortBacks[4];
    std::vector<SceneObjectHandle> m_sortErased;
    tpk::ut::Buffer<std::pair<tpk::ut::WeakPtr<SceneObject>, tpk::ut::WeakPtr<SceneObject>>> m_riderRequests;
    std::vector<tpk::ut::SmartPtr<SceneCamera>> m_pendingCameras;
    SceneView m_views[SceneCamera::kViewCount];
    // The renderer's view scale when the views' targets were last looked
    // at; below 0 before the first frame.
    float m_viewScale = -1.0f;
    tpk::ut::Buffer<Callback*> m_callbacks;
    uint32_t m_pauseFlags = 0;
    uint32_t m_pauseMask = 0xFFFFFFFFu;
    int32_t m_stepCounter = 0;
    bool m_deferred = true;
};

template <typename T, typename Record>
T* System::CreateTyped(const tpk::mt::Matrix* world, Record& param) {
    SceneObjectHandle self;
    param.world = world;
    param.source = nullptr;
    param.params = nullptr;
    param.selfHolder = &self;
    T* object = new (std::nothrow) T(param);
    param.source = nullptr;
    param.params = nullptr;
    param.selfHolder = nullptr;
    if (object == nullptr) return nullptr;
    if (self) AddPending(self);
    const bool removing = !self || self->IsRemoving();
    self.Reset();
    return removing ? nullptr : object;
}

}  // namespace xgs::game
