/*
 * Ties a UI object's lifetime, closing and input to its handle and its controller listener. The
 * constructor gives the creator the strong handle, keeps a weak one and registers the listener
 * with input off. Later calls change the listener in place, except that a new layer registers it
 * again, and Close marks the object for the core to drop.
 */
#include "ui/framework/Object.h"

#include <new>

#include "base/handles/Allocator.h"
#include "base/text/DebugPrint.h"
#include "framework/input/ControllerSystem.h"
#include "ui/framework/SystemCore.h"

namespace xgs::ui {

namespace {

constexpr uint32_t kAllGroups = 0xFFFFFFFFu;

// The object's control block {strong 1, weak 1}, or an empty handle when
// there is no memory for it: the creator then finds its holder empty and
// does not queue the object.
ObjectHandle MakeControlBlock(Object* object) {
    void* storage = tpk::AlignedMalloc(sizeof(tpk::ut::SmartPtrControlBlock));
    if (!storage) return {};
    auto* block = new (storage) tpk::ut::SmartPtrControlBlock;
    block->object.store(object);
    block->destroy = &tpk::ut::smartptr::DefaultDeleter<Object>::Destroy;
    return ObjectHandle::FromLockedBlock(block, object);
}

// Without a controller system the listener stays unregistered; a later SetLayer with a different
// priority tries again.
void Register(controller::InputListener& listener) {
    controller::System* system = controller::System::GetInstance();
    if (!system) return;
    system->AddListener(&listener);
    listener.registered = 1;
}

}  // namespace

Object::Object(InitParamBase& param) : m_owner(param.owner) {
    m_layer = m_owner ? m_owner->GetDefaultLayer() : 0;
    m_listener.priority = static_cast<uint32_t>(m_layer);
    m_listener.mask = kAllGroups;
    m_listener.index = -1;
    m_listener.mode = controller::InputListener::kNever;
    // Without a holder no control block is made, so the weak handle stays empty and LockSelf
    // returns an empty handle.
    if (param.selfHolder) {
        ObjectHandle self = MakeControlBlock(this);
        if (self) {
            *param.selfHolder = self;
            m_weakSelf = ObjectWeak(self);
        } else {
            tpk::DebugPrint("xgs::ui::Object::Object( out of memory for the handle )\n");
            param.selfHolder->Reset();
        }
        // Cleared so that another object constructed from the same record cannot overwrite the
        // holder.
        param.selfHolder = nullptr;
        // `self` goes here: the holder keeps the only strong reference.
    }
    Register(m_listener);
}

Object::~Object() {
    m_anchor.Reset();
    m_weakSelf.Reset();
    // The listener leaves the controller system in its own destructor.
}

void Object::Close() {
    if (IsClosed()) return;
    // Set before OnClose, so a Close called from inside OnClose returns at once and the
    // notification is not repeated.
    m_flags |= kClosed;
    closing = true;
    OnClose();
}

void Object::RequestClose() { Close(); }

void Object::SetLayer(int32_t layer) {
    m_layer = layer;
    const uint32_t priority = static_cast<uint32_t>(layer);
    if (m_listener.priority == priority) return;
    controller::System* system = controller::System::GetInstance();
    // The listener leaves under its old priority and is added again under the new one, since its
    // place among the listeners depends on it.
    if (system && m_listener.registered) system->Unregister(&m_listener);
    m_listener.priority = priority;
    Register(m_listener);
}

void Object::EnableInput(int32_t group) {
    if (group < -1 || group > 31) {
        tpk::DebugPrint("xgs::ui::Object::EnableInput( no input group %d : all groups )\n", group);
        group = -1;
    }
    m_flags |= kInput;
    m_inputGroup = group;
    // Group 3 gives mask 0x8 and group 31 gives 0x80000000. The range check above keeps the shift
    // valid, and -1 takes the other branch.
    m_listener.mask = group < 0 ? kAllGroups : 1u << group;
    m_listener.mode = controller::InputListener::kExclusive;
}

void Object::EnableInput(int32_t group, int32_t mode) {
    EnableInput(group);
    // Must follow the call above, which sets the mode to exclusive.
    m_listener.mode = mode;
}

void Object::DisableInput() {
    m_flags &= ~static_cast<uint32_t>(kInput);
    m_inputGroup = -1;
    m_listener.mask = kAllGroups;
    m_listener.mode = controller::InputListener::kNever;
}

void Object::SetCovers(bool covers) {
    if (covers) m_flags |= kCovers;
    else m_flags &= ~static_cast<uint32_t>(kCovers);
}

}  // namespace xgs::ui
