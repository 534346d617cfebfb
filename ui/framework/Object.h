#pragma once
// The base of every object of the user interface (screens, frames, dialogs,
// overlays, menu background scenes): its flags, its place in the controller
// system's input listeners, its layer and input group, the weak handle it
// keeps to itself, the object it is sorted behind (its anchor) and the system
// core that owns it.
//
// Ownership: the system core's pending and live lists hold the only lasting
// strong handles (SystemCore.h); everything else (the creator, parents,
// dialogs' openers) keeps a WeakPtr and locks it with LockAs<T> while it uses
// the object. An object is made only through SystemCore::Create<X> or a
// factory run by SystemCore::CreateObject, which hand it to the core.
//
// Threads: Update, OnMessage, OnClose and every setter run on the main
// thread; Draw runs on the render thread after all Updates of the frame, and
// the frame loop waits for it before the next frame's update. Handles may be
// copied and dropped on any thread; the listener is guarded by the
// controller system's lock.
//
// Units: layer is a listener priority (higher is in front: 2 background
// scenes, 3 menus, 5 loading, 7 overlays); input groups are 0 to 31, -1 all;
// elapsed times are seconds.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "framework/input/InputListener.h"
#include "framework/ui/ScreenObject.h"

namespace xgl::gs {
class Context;
}
namespace xgs {
class UiInput;
}
namespace ui {
// The screen base of the UI layer's screens; LockUiBase casts to it.
class Base;
}  // namespace ui

namespace xgs::ui {

class Object;
class SystemCore;
// Creates one class by name (framework/ui/UiScreenFactories.h).
class ObjectFactoryBase;

using ObjectHandle = tpk::ut::SmartPtr<Object>;
using ObjectWeak = tpk::ut::WeakPtr<Object>;

// The creation record of every UI object; each creatable class X derives its
// X::InitParam from it and appends its own parameters. Filled by the caller;
// owner and selfHolder are set by the creation operations, and the object's
// constructor clears selfHolder.
struct ObjectInitParamBase {
    virtual ~ObjectInitParamBase() = default;
    SystemCore* owner = nullptr;
    // Receives the new object's first strong handle.
    ObjectHandle* selfHolder = nullptr;
};

class Object : public ScreenObject {
public:
    using InitParamBase = ObjectInitParamBase;
    // The record of a class that adds no parameters of its own.
    using InitParam = ObjectInitParamBase;
    using FactoryBase = ObjectFactoryBase;

    // What Update receives. activeInput is input when this object's listener
    // receives input this frame, else null: screens read pads and keys
    // through it, so one shut out by a higher listener sees nothing.
    struct UpdateParam {
        UiInput* input = nullptr;
        UiInput* activeInput = nullptr;
        float elapsed = 0.0f;  // seconds since the last frame
    };

    enum Flag : uint32_t {
        kClosed = 0x1,    // gets no update, draw or message once live; dropped at the next update
        kInput = 0x2,     // EnableInput was called
        kCovers = 0x4,    // covers the lower objects of its input group
        kCovered = 0x8,   // written by the core at every update
    };

    // The object joins the controller system's listeners with the owner's
    // default layer, mode never: it receives no input until EnableInput. The
    // handle behind param.selfHolder becomes its only strong reference.
    explicit Object(InitParamBase& param);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Once per frame while live and open.
    virtual void Update(const UpdateParam& param) = 0;
    // Once per frame after every Update, on the render thread.
    virtual void Draw(xgl::gs::Context& context) = 0;
    // ScreenObject's OnMessage answers true; OnClose is called once when the
    // object closes.

    // Plain objects are not screens the scripts may hold.
    bool IsUiBase() const override { return false; }
    // Closes at once (no transition at this level).
    void RequestClose() override;

    // Moves the listener to that priority, in front of the listeners already
    // there (for input and for drawing); the same layer changes nothing.
    void SetLayer(int32_t layer);
    // Takes input of the group (0 to 31; -1 all groups) in mode exclusive.
    // A group outside that range is traced and taken as -1.
    void EnableInput(int32_t group);
    // The same in a listener mode of the controller system: a side frame in
    // mode blockable reads its group's input without shutting out the
    // exclusive screen below it.
    void EnableInput(int32_t group, int32_t mode);
    void DisableInput();
    // Flag kCovers: the lower objects of this one's input group get flag
    // kCovered (screens below a dialog wait for it).
    void SetCovers(bool covers);
    // Sorts this object directly behind the anchor (it updates and draws
    // just before it) while the anchor lives; an empty handle clears it.
    void SetAnchor(const ObjectWeak& anchor) { m_anchor = anchor; }

    uint32_t GetFlags() const { return m_flags; }
    bool IsClosed() const { return (m_flags & kClosed) != 0; }
    bool IsCovered() const { return (m_flags & kCovered) != 0; }
    int32_t GetLayer() const { return m_layer; }
    int32_t GetInputGroup() const { return m_inputGroup; }
    SystemCore* GetOwner() const { return m_owner; }
    const ObjectWeak& GetWeakSelf() const { return m_weakSelf; }
    const ObjectWeak& GetAnchor() const { return m_anchor; }
    const controller::InputListener& GetListener() const { return m_listener; }
    // A strong handle to this object; empty once it is being destroyed.
    ObjectHandle LockSelf() const { return m_weakSelf.Lock(); }

protected:
    // Sets the closed flag and calls OnClose, once.
    void Close();

private:
    friend class SystemCore;

    uint32_t m_flags = 0;
    controller::InputListener m_listener;
    int32_t m_layer = 0;
    int32_t m_inputGroup = -1;
    ObjectWeak m_weakSelf;
    ObjectWeak m_anchor;
    SystemCore* m_owner = nullptr;
    uint32_t m_sortKey = 0;  // the core's, computed once a sort
};

// A strong handle and the object cast to T by its run-time type: both empty
// when the object is gone; the handle set and object null when it is of
// another class. Keep the handle while the pointer is used.
template <typename T>
struct LockedAs {
    ObjectHandle handle;
    T* object = nullptr;
    explicit operator bool() const { return object != nullptr; }
    T* operator->() const { return object; }
};

template <typename T>
LockedAs<T> LockAs(const ObjectWeak& weak) {
    LockedAs<T> locked;
    locked.handle = weak.Lock();
    locked.object = dynamic_cast<T*>(locked.handle.Get());
    return locked;
}

// LockAs with the screen base; instantiated where ui::Base is complete.
template <typename T = ::ui::Base>
LockedAs<T> LockUiBase(const ObjectWeak& weak) {
    return LockAs<T>(weak);
}

}  // namespace xgs::ui
