#pragma once
// Scene objects: the base of everything that lives in the game world, with
// its creation record, its factory base and the per-step context handed to
// the passes.
#include <cstdint>
#include <list>
#include <new>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

namespace xgs::game {

// The record of one fixed step handed to the step passes and callbacks.
// Plain value on the main thread. `elapsed` is in seconds (always 1/60).
struct UpdateContext {
    float elapsed = 1.0f / 60.0f;
    int32_t stepsLeft = 0;  // steps of this frame still to come after this one
    int32_t steps = 0;      // steps of this frame
    int32_t counter = 0;    // the scene system's running step counter before this step
};

class SceneObject;
using SceneObjectHandle = tpk::ut::SmartPtr<SceneObject>;
using SceneObjectList = std::list<SceneObjectHandle>;

// Base of every object of the game world. Created by a factory from its
// creation record, owned by the scene system's lists through strong handles
// (other code keeps a raw pointer for the current frame or a handle from
// LockSelf), updated and messaged on the main thread only; its fields are not
// locked. The world matrix is in world units (rows: three axes, translation).
class SceneObject {
public:
    // From the heap of the scene's crowd objects: a crowd's cases, bullets
    // and people are walked every step, and on the general heap they would
    // lie scattered over as many small pages as they have neighbours.
    static void* operator new(size_t size);
    static void* operator new(size_t size, std::align_val_t alignment);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete(void* p);
    static void operator delete(void* p, std::align_val_t);
    // Bits of the requested and applied pass bytes.
    struct UpdateFlags {
        static constexpr uint8_t SafeUpdate = 0x01;  // once per frame, before the steps
        static constexpr uint8_t PreUpdate = 0x02;   // every step, before the physics step
        static constexpr uint8_t Update = 0x04;      // every step, after the physics step
        static constexpr uint8_t AiUpdate = 0x08;    // every step, after the update pass
        static constexpr uint8_t Front = 0x10;       // newly enabled passes put the object first
        static constexpr uint8_t All = 0x1F;
    };
    static constexpr uint8_t kStateRemoving = 0x04;

    // The creation record handed to a factory and on to the constructor. It
    // belongs to the creator; the creation operations fill `world`, `source`,
    // `params` and `selfHolder` and clear the last three after the factory
    // returns. Each creatable class appends its own fields in a derived record.
    struct InitParamBase {
        virtual ~InitParamBase() = default;
        const tpk::mt::Matrix* world = nullptr;
        tpk::fs::FileBufferHandle* source = nullptr;  // the parameter file, or null
        const void* const* params = nullptr;          // points to the blob pointer, or null
        SceneObjectHandle* selfHolder = nullptr;      // receives the new object; the constructor clears it
    };

    // Creates one class by name. The name lives as long as the program;
    // factories are shared objects kept by the scene system's registry.
    class FactoryBase {
    public:
        virtual ~FactoryBase() = default;
        virtual const char16_t* GetName() const = 0;
        // Constructs the class from the record; the object comes back through
        // the record's selfHolder (empty when nothing was made).
        virtual void Create(InitParamBase& param) = 0;
    };

    explicit SceneObject(InitParamBase& param);
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // The passes, in slot order.
    virtual void SafeUpdate() {}
    virtual void PreUpdate(const UpdateContext&) {}
    virtual void Update(const UpdateContext&) {}
    // Asked when AiUpdate is newly requested; false refuses the whole request.
    virtual bool OnAiActivate() { return true; }
    virtual void OnAiUpdate(const UpdateContext&) {}
    // The passes walk objects that lie all over the heap. A pass asks the
    // objects ahead of the one it runs to fetch the memory its pass will read
    // (`pass`: one UpdateFlags bit), so that the misses of several objects
    // overlap instead of following one another, in stages some objects
    // apart, each reading only what the one before fetched: at stage 0 the
    // object's own lines, at stage 1 what its pointers lead to, at stage 2
    // one step further (kFetchStages). Fetches only: it changes nothing, and
    // a wrong guess costs only time.
    static constexpr int kFetchStages = 3;
    virtual void FetchForPass(uint8_t /*pass*/, int /*stage*/) const {}
    // Called once, first thing in Remove.
    virtual void OnRemove() {}
    virtual bool OnMessage(uint32_t, void*) { return false; }
    // Hooks around OnMessage in the three-step delivery.
    virtual void OnPreMessage(uint32_t&, void*&) {}
    virtual void OnPostMessage(uint32_t, void*) {}

    // OnPreMessage (which may rewrite code and data), OnMessage with the
    // rewritten values, OnPostMessage; the result is OnMessage's.
    bool DeliverMessage(uint32_t code, void* data);

    // Requests or drops passes; the pass lists follow at the next sort.
    void EnableUpdates(uint8_t bits);
    void DisableUpdates(uint8_t bits);
    // Retires the object and, recursively, its riders; once only.
    void Remove();
    // A strong handle to this object; empty once its last strong handle went.
    SceneObjectHandle LockSelf() const { return m_self.Lock(); }

    // The carrier relation. AddRider first detaches the rider from whatever
    // carrier it rides; RemoveRider is true when the rider rode this object.
    void AddRider(SceneObject* rider);
    bool RemoveRider(SceneObject* rider);

    bool IsRemoving() const { return (m_state & kStateRemoving) != 0; }
    uint8_t GetState() const { return m_state; }
    uint8_t GetRequestedFlags() const { return m_requestedFlags; }
    uint8_t GetAppliedFlags() const { return m_appliedFlags; }
    SceneObject* GetCarrier() const { return m_carrier; }
    const tpk::ut::Buffer<SceneObject*>& GetRiders() const { return m_riders; }
    const tpk::mt::Matrix& GetWorld() const { return m_world; }
    void SetWorld(const tpk::mt::Matrix& world) { m_world = world; }
    // Every bullet locked on to the object adds one per step; whoever judges
    // the threat reads it.
    void AddIncomingBullet() { ++m_incomingBullets; }
    uint32_t GetIncomingBullets() const { return m_incomingBullets; }
    // The parameter blob (native byte order) and the file that holds it.
    const void* GetParams() const { return m_params; }
    const tpk::fs::FileBufferHandle& GetSource() const { return m_source; }
    // The parameter blob attached for reading; detached when there is none.
    tpk::TpoDocument GetParameterDocument() const;

private:
    friend class System;

    tpk::fs::FileBufferHandle m_source;
    tpk::ut::WeakPtr<SceneObject> m_self;
    uint8_t m_state = 0;
    uint8_t m_appliedFlags = 0;
    uint8_t m_requestedFlags = 0;
    uint8_t m_sortErase = 0;  // pass bits the running sort drops this object from
    SceneObjectList::iterator m_livePosition{};
    SceneObject* m_carrier = nullptr;
    tpk::ut::Buffer<SceneObject*> m_riders;
    tpk::mt::Matrix m_world;
    const void* m_params = nullptr;
    uint32_t m_incomingBullets = 0;
};

// Trace line for a creation record of the wrong type or without a self holder.
void ReportWrongRecord(const char16_t* className);

// The factory of one class T whose constructor takes T::InitParam&. A record
// of another type is refused with a trace line and nothing is made.
template <typename T>
class SceneObjectFactory : public SceneObject::FactoryBase {
public:
    explicit SceneObjectFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    void Create(SceneObject::InitParamBase& param) override {
        auto* record = dynamic_cast<typename T::InitParam*>(&param);
        if (record == nullptr || param.selfHolder == nullptr) {
            ReportWrongRecord(m_name);
            return;
        }
        new T(*record);
    }

private:
    const char16_t* m_name;
};

}  // namespace xgs::game
