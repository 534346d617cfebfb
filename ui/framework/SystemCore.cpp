#include "ui/framework/SystemCore.h"

#include <mutex>
#include <utility>

#include "base/text/DebugPrint.h"
#include "framework/input/ControllerSystem.h"
#include "graphics/device/Device.h"

namespace xgs::ui {

namespace {

using Guard = std::lock_guard<pal::os::CriticalSection>;

// Anchored objects sort by their anchor's key plus their depth below it, so
// that a chain stays between its root and the next root (16 bits apart).
constexpr uint32_t kMaxAnchorDepth = 0xFFFF;

// No draw command may still point at an object that is released.
void WaitForRenderThread() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated() && !device.IsRenderThread()) device.WaitIdle();
}

// Render thread: the object stays in the live list until the next update,
// which runs only once the frame's draws are done.
thread_local const Object* t_drawing = nullptr;

void DrawCommand(void* owner, xgl::gs::CommandRing::Reader& reader) {
    auto* object = static_cast<Object*>(reader.ReadPointer());
    xgl::gs::Context* context = xgl::gs::Device::ContextOf(owner);
    if (!context) return;
    t_drawing = object;
    object->Draw(*context);
    t_drawing = nullptr;
}

}  // namespace

const Object* SystemCore::DrawingObject() { return t_drawing; }

SystemCore::~SystemCore() {
    WaitForRenderThread();
    std::vector<ObjectHandle> live;
    live.swap(m_live);
    live.clear();
    Guard lock(m_lock);
    std::vector<ObjectHandle> pending;
    pending.swap(m_pending);
}

void SystemCore::AddObject(ObjectHandle object) {
    if (!object) return;
    Guard lock(m_lock);
    m_pending.push_back(std::move(object));
}

ObjectWeak SystemCore::CreateObject(const char16_t* name, ObjectInitParamBase& param) {
    param.owner = this;
    ObjectFactoryBase* factory = name ? m_factories.Find(name) : nullptr;
    if (!factory) {
        tpk::DebugPrint(u"xgs::ui::SystemCore::CreateObject( unknown name : %ls)\n", name ? name : u"");
        return {};
    }
    ObjectHandle holder;
    param.selfHolder = &holder;
    Object* made = factory->Create(param);
    param.selfHolder = nullptr;
    return Adopt(made, holder, name);
}

ObjectWeak SystemCore::Adopt(Object* made, ObjectHandle& holder, const char16_t* what) {
    if (!made) {
        tpk::DebugPrint(u"xgs::ui::SystemCore( nothing made : %ls)\n", what);
        return {};
    }
    if (holder.Get() != made) {
        tpk::DebugPrint(u"xgs::ui::SystemCore( the new object has no handle : %ls)\n", what);
        // Nothing owns an object whose constructor made no handle.
        if (made->m_weakSelf.IsEmpty()) delete made;
        return {};
    }
    ObjectWeak weak = made->m_weakSelf;
    AddObject(std::move(holder));
    return weak;
}

size_t SystemCore::PendingCount() {
    Guard lock(m_lock);
    return m_pending.size();
}

void SystemCore::SendMessage(uint32_t type, void* message) {
    {
        Guard lock(m_lock);
        // By index: a handler may make objects, which join this list.
        for (size_t i = 0; i < m_pending.size(); ++i) {
            const ObjectHandle object = m_pending[i];
            if (object) object->OnMessage(type, message);
        }
    }
    for (size_t i = 0; i < m_live.size(); ++i) {
        const ObjectHandle object = m_live[i];
        if (object && !object->IsClosed()) object->OnMessage(type, message);
    }
}

void SystemCore::Update(UiInput* input, float elapsed) {
    MergePending();
    if (controller::System* controllers = controller::System::GetInstance()) controllers->RecomputeListeners();
    Sort();
    MarkCovered();
    UpdateObjects(input, elapsed);
    QueueDraws();
}

void SystemCore::Flush() {
    WaitForRenderThread();
    MergePending();
    DropClosed();
    WaitForRenderThread();
}

void SystemCore::Clear() {
    WaitForRenderThread();
    {
        Guard lock(m_lock);
        std::vector<ObjectHandle> pending;
        pending.swap(m_pending);
    }
    std::vector<ObjectHandle> live;
    live.swap(m_live);
}

void SystemCore::MergePending() {
    Guard lock(m_lock);
    for (ObjectHandle& object : m_pending) m_live.push_back(std::move(object));
    m_pending.clear();
}

uint32_t SystemCore::SortKey(const Object& object) {
    // Walks up the anchors to the root. A cycle is found by a checkpoint that
    // moves to the walker at every power of two steps (it meets the walker
    // within twice the chain's length), without memory per step.
    ObjectHandle held;
    const Object* root = &object;
    const Object* checkpoint = root;
    uint32_t depth = 0;
    uint32_t power = 1;
    uint32_t sinceCheckpoint = 0;
    for (;;) {
        ObjectHandle anchor = root->m_anchor.Lock();
        if (!anchor) break;
        if (anchor.Get() == checkpoint || depth == kMaxAnchorDepth) {
            m_anchorBroken = true;
            break;
        }
        held = std::move(anchor);
        root = held.Get();
        ++depth;
        if (++sinceCheckpoint == power) {
            checkpoint = root;
            power *= 2;
            sinceCheckpoint = 0;
        }
    }
    return (static_cast<uint32_t>(root->m_listener.index) << 16) + depth;
}

void SystemCore::Sort() {
    m_anchorBroken = false;
    for (const ObjectHandle& object : m_live) object->m_sortKey = SortKey(*object);
    if (m_anchorBroken && !m_anchorTraced) {
        tpk::DebugPrint("xgs::ui::SystemCore::Update( an anchor chain loops or runs deeper than %u : sorted where it "
                        "stops )\n",
                        kMaxAnchorDepth);
    }
    m_anchorTraced = m_anchorBroken;
    // Largest key first, equal keys in their order: an insertion sort, which
    // needs no memory and little time on a short list that the last frame
    // left nearly sorted.
    for (size_t i = 1; i < m_live.size(); ++i) {
        const uint32_t key = m_live[i]->m_sortKey;
        if (m_live[i - 1]->m_sortKey >= key) continue;
        ObjectHandle moving = std::move(m_live[i]);
        size_t j = i;
        for (; j > 0 && m_live[j - 1]->m_sortKey < key; --j) m_live[j] = std::move(m_live[j - 1]);
        m_live[j] = std::move(moving);
    }
}

void SystemCore::MarkCovered() {
    uint32_t covered = 0;
    for (size_t i = m_live.size(); i-- > 0;) {
        Object& object = *m_live[i];
        const uint32_t groups = object.m_inputGroup < 0 ? 0xFFFFFFFFu : 1u << object.m_inputGroup;
        if ((covered & groups) != 0) {
            object.m_flags |= Object::kCovered;
            continue;
        }
        object.m_flags &= ~static_cast<uint32_t>(Object::kCovered);
        if ((object.m_flags & Object::kCovers) != 0) covered |= groups;
    }
}

void SystemCore::UpdateObjects(UiInput* input, float elapsed) {
    // By index, the current object held: its Update may make, close, flush or
    // clear objects.
    for (size_t i = 0; i < m_live.size();) {
        const ObjectHandle object = m_live[i];
        if (object->IsClosed()) {
            m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Object::UpdateParam param;
        param.input = input;
        param.activeInput = object->m_listener.active ? input : nullptr;
        param.elapsed = elapsed;
        object->Update(param);
        ++i;
    }
}

void SystemCore::QueueDraws() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated() || !device.Ring().IsInitialised()) return;
    xgl::gs::CommandRing& ring = device.Ring();
    for (const ObjectHandle& object : m_live) {
        if (object->IsClosed()) continue;
        ring.PushCallback(&DrawCommand);
        ring.PushPointer(object.Get());
    }
    ring.Publish();
}

void SystemCore::DropClosed() {
    // The dropped objects go once the list is whole again.
    std::vector<ObjectHandle> dropped;
    size_t kept = 0;
    for (ObjectHandle& object : m_live) {
        if (object->IsClosed()) dropped.push_back(std::move(object));
        else m_live[kept++] = std::move(object);
    }
    m_live.resize(kept);
}

}  // namespace xgs::ui
