#pragma once
// The keeper of every UI object: the factories by name, the pending list of
// objects made since the last frame and the live list of objects that are
// updated and drawn. Once a frame (Update) it merges the pending objects,
// lets the controller system decide which listeners receive input, sorts the
// live objects by input priority (anchored objects directly behind their
// anchors), marks the objects covered by a higher one of their input group,
// updates them back to front, drops the closed ones and queues each open
// one's Draw on the render thread. It also carries broadcast messages to
// every object, and flushes and clears the lists.
//
// System is the process's instance: the UI layer makes it at the start-up
// row "UI layer 3" (default layer 3) and deletes it at the shutdown row
// "xgs::ui::System" (UiStartup.h).
//
// Threads: AddObject and the pending half of SendMessage take the core's
// re-entrant lock and may run on any thread; everything else (the live
// list, the factories, Update, Flush, Clear, the creation operations) is the
// main thread's. Flush, Clear and the destructor wait for the render thread
// before they release objects, so no queued draw outlives its object.
#include <cstdint>
#include <new>
#include <vector>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "framework/ui/UiScreenFactories.h"
#include "platform/os/Os.h"
#include "ui/framework/Object.h"

namespace xgs::ui {

class SystemCore {
public:
    SystemCore() = default;
    virtual ~SystemCore();
    SystemCore(const SystemCore&) = delete;
    SystemCore& operator=(const SystemCore&) = delete;

    // The layer every new object starts in.
    int32_t GetDefaultLayer() const { return m_defaultLayer; }
    void SetDefaultLayer(int32_t layer) { m_defaultLayer = layer; }

    // Factories by name; a name registered twice keeps the later factory.
    ObjectFactoryMap& Factories() { return m_factories; }

    // Queues a new object in the pending list (it goes live at the next
    // Update). Any thread. An empty handle is ignored.
    void AddObject(ObjectHandle object);
    // Makes an object with the factory registered under the name; the weak
    // handle of the new object, empty (traced) for an unknown name or when
    // the factory made nothing. param.owner is set to this core.
    ObjectWeak CreateObject(const char16_t* name, ObjectInitParamBase& param);
    // Makes an X from its record, without a factory; as CreateObject.
    template <typename X>
    ObjectWeak Create(typename X::InitParam& param);
    template <typename X>
    ObjectWeak Create() {
        typename X::InitParam param;
        return Create<X>(param);
    }

    // OnMessage(type, message) of every pending object, closed or not, under
    // the lock (an object such a handler makes is visited too), then of every
    // open live object in list order. Answers come back in the record.
    void SendMessage(uint32_t type, void* message);
    // The per-frame step; input may be null (no controllers).
    void Update(UiInput* input, float elapsed);
    // Merges the pending objects and drops the closed live ones now (the end
    // of a mission, after closing its screens).
    void Flush();
    // Drops every object, pending first, closed or not, without OnClose.
    void Clear();

    // Read-only views for diagnostics and tests (main thread).
    const std::vector<ObjectHandle>& LiveObjects() const { return m_live; }
    // Render thread: the object whose queued Draw runs now, null between
    // draws (what the tests' eye on drawn text asks who drew it).
    static const Object* DrawingObject();
    size_t PendingCount();

private:
    // Takes a freshly constructed object into the pending list; deletes one
    // that no handle owns.
    ObjectWeak Adopt(Object* made, ObjectHandle& holder, const char16_t* what);
    void MergePending();
    void Sort();
    uint32_t SortKey(const Object& object);
    void MarkCovered();
    void UpdateObjects(UiInput* input, float elapsed);
    void QueueDraws();
    void DropClosed();

    ObjectFactoryMap m_factories;
    std::vector<ObjectHandle> m_pending;
    std::vector<ObjectHandle> m_live;
    int32_t m_defaultLayer = 0;
    pal::os::CriticalSection m_lock;
    // A broken anchor chain (a cycle, or deeper than a key can tell) is
    // traced once until a sort finds none.
    bool m_anchorTraced = false;
    bool m_anchorBroken = false;
};

// The process's UI system (main thread creates and deletes it).
class System : public SystemCore, public tpk::ut::Singleton<System> {};

template <typename X>
ObjectWeak SystemCore::Create(typename X::InitParam& param) {
    ObjectHandle holder;
    param.owner = this;
    param.selfHolder = &holder;
    X* made = new (std::nothrow) X(param);
    param.selfHolder = nullptr;
    return Adopt(made, holder, u"SystemCore::Create");
}

}  // namespace xgs::ui
