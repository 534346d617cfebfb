/*
 * Carries a scene object from its creation record to its destruction. The constructor copies the
 * record and fills the creator's holder, from which the object keeps a weak handle to itself.
 * Enabling or disabling passes changes just the requested byte and marks the object for the
 * System's sort, and Remove queues it there with that same handle. Carrier links are raw pointers
 * held at both ends, so each change, and the destructor, must update both.
 */
#include "framework/scene/SceneObject.h"

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "platform/physics/PhysicsHeap.h"

namespace xgs::game {

namespace {

// Takes out the first match and stops, as RemoveAt changes the list being walked; an object not in
// the list changes nothing.
void EraseFirst(tpk::ut::Buffer<SceneObject*>& list, SceneObject* object) {
    for (uint64_t i = 0; i < list.Count(); ++i) {
        if (list[i] == object) {
            list.RemoveAt(i);
            return;
        }
    }
}

}  // namespace

void ReportWrongRecord(const char16_t* className) {
    tpk::DebugPrint(u"xgs::game::SceneObject: creation record of the wrong type or without a holder : %ls\n",
                    className ? className : u"");
}

// Without a selfHolder m_self stays empty, and LockSelf then gives an empty handle.
SceneObject::SceneObject(InitParamBase& param) {
    m_world = param.world ? *param.world : tpk::mt::kIdentityMatrix;
    if (param.source) m_source = *param.source;
    if (param.params) m_params = *param.params;
    if (param.selfHolder) {
        param.selfHolder->Reset();
        *param.selfHolder = SceneObjectHandle(this);
        m_self = tpk::ut::WeakPtr<SceneObject>(*param.selfHolder);
        param.selfHolder = nullptr;
    }
    // The end of a std::list stays valid while entries come and go, so it can stand for a position
    // not yet given.
    if (System* system = System::GetInstance()) m_livePosition = system->m_live.end();
}

SceneObject::~SceneObject() {
    if (m_carrier) m_carrier->RemoveRider(this);
    // Walks a copy, because EraseFirst shortens m_riders inside the loop. The riders are not
    // removed, they just lose their carrier.
    const tpk::ut::Buffer<SceneObject*> riders = m_riders;
    for (SceneObject* rider : riders) {
        if (rider->m_carrier == this) {
            EraseFirst(m_riders, rider);
            rider->m_carrier = nullptr;
        }
    }
    m_riders.Free();
    // An object normally leaves the pass lists at a sort before its last
    // handle goes; one destroyed any other way must not stay behind in them.
    if ((m_appliedFlags & 0x0F) != 0) {
        // The mask 0x0F covers the four pass bits and leaves out Front, which affects order only.
        if (System* system = System::GetInstance()) system->ForgetObject(this);
    }
    m_self.Reset();
    m_source.Release();
}

// If OnPreMessage turns code 5 into 7, both later hooks get 7.
bool SceneObject::DeliverMessage(uint32_t code, void* data) {
    OnPreMessage(code, data);
    const bool handled = OnMessage(code, data);
    OnPostMessage(code, data);
    return handled;
}

void SceneObject::EnableUpdates(uint8_t bits) {
    if (IsRemoving()) return;
    const uint8_t old = m_requestedFlags;
    m_requestedFlags = static_cast<uint8_t>(old | bits);
    if (m_requestedFlags == old) return;
    // With 0x04 requested, a call with 0x0C adds 0x08, so OnAiActivate is asked; a refusal puts
    // 0x04 back and no sort is marked.
    const uint8_t added = static_cast<uint8_t>(bits & ~old);
    if ((added & UpdateFlags::AiUpdate) != 0 && !OnAiActivate()) {
        m_requestedFlags = old;
        return;
    }
    if (System* system = System::GetInstance()) system->MarkForSort(LockSelf());
}

void SceneObject::DisableUpdates(uint8_t bits) {
    const uint8_t old = m_requestedFlags;
    // The exclusive or turns the bits to drop into a mask of those to keep: dropping 0x04 from
    // 0x06 gives the mask 0x1B and leaves 0x02.
    m_requestedFlags = static_cast<uint8_t>(old & (bits ^ UpdateFlags::All));
    if (m_requestedFlags == old) return;
    if (System* system = System::GetInstance()) system->MarkForSort(LockSelf());
}

void SceneObject::Remove() {
    if (IsRemoving()) return;
    OnRemove();
    // Follows OnRemove, so passes enabled by that hook are dropped too; once the state bit is set,
    // EnableUpdates refuses new ones.
    DisableUpdates(UpdateFlags::All);
    m_state |= kStateRemoving;
    if (System* system = System::GetInstance()) system->QueueRemoval(LockSelf());
    // A copy, since a rider's OnRemove may detach it from this list.
    const tpk::ut::Buffer<SceneObject*> riders = m_riders;
    for (SceneObject* rider : riders) rider->Remove();
}

void SceneObject::AddRider(SceneObject* rider) {
    if (rider == nullptr || rider == this) return;
    // A rider rides one carrier: leaving its old carrier's list stale would
    // leave that carrier updating and detaching an object it no longer holds.
    if (rider->m_carrier) rider->m_carrier->RemoveRider(rider);
    rider->m_carrier = this;
    // Adding a rider this object already carries moves it to the end of the list and makes no
    // second entry.
    m_riders.Append(rider);
}

bool SceneObject::RemoveRider(SceneObject* rider) {
    if (rider == nullptr || rider->m_carrier != this) return false;
    rider->m_carrier = nullptr;
    EraseFirst(m_riders, rider);
    return true;
}

tpk::TpoDocument SceneObject::GetParameterDocument() const {
    tpk::TpoDocument document;
    // The blob's size is known only through its file, so parameters that don't start at the file's
    // data give a detached document.
    if (m_params != nullptr && m_source.IsValid() && m_source.Data() == m_params)
        document.Attach(const_cast<void*>(m_params), static_cast<size_t>(m_source.Size()));
    return document;
}

void* SceneObject::operator new(size_t size, const std::nothrow_t&) noexcept {
    return pal::physics::PhysicsHeap::Objects().Allocate(size);
}

void* SceneObject::operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return pal::physics::PhysicsHeap::Objects().AllocateAligned(size, static_cast<size_t>(alignment));
}

void* SceneObject::operator new(size_t size) {
    // The throwing forms reuse the nothrow ones and turn null into bad_alloc.
    if (void* p = operator new(size, std::nothrow)) return p;
    throw std::bad_alloc();
}

void* SceneObject::operator new(size_t size, std::align_val_t alignment) {
    if (void* p = operator new(size, alignment, std::nothrow)) return p;
    throw std::bad_alloc();
}

// The virtual destructor makes deletion through a base pointer use these too, matching the heap
// that operator new takes from.
void SceneObject::operator delete(void* p) { pal::physics::PhysicsHeap::Objects().Free(p); }

void SceneObject::operator delete(void* p, std::align_val_t) { pal::physics::PhysicsHeap::Objects().Free(p); }

}  // namespace xgs::game
