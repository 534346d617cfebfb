/*
 * Ties an engine object to its counterpart in the occlusion library and keeps the two in step.
 * Create, SetMatrix and SetBitmask write both sides directly, while SetProperty goes through the
 * command ring where a render thread exists. The pending count links the two threads and lets the
 * destructor wait for queued commands.
 */
#include "animation_physics/visibility/Object.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "animation_physics/visibility/System.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneHooks.h"
#include "graphics/device/Device.h"

namespace xgs::umbra {

namespace {

std::atomic<Object::DestroyHook> g_destroyHook{nullptr};

struct PropertyArgs {
    Object* object;
    uint32_t property;
    uint8_t on;
};

void ApplyPropertyCommand(void*, xgl::gs::CommandRing::Reader& reader) {
    const auto args = reader.ReadValue<PropertyArgs>();
    RunPropertyCommand(*args.object, args.property, args.on != 0);
}

}  // namespace

void RunPropertyCommand(Object& object, uint32_t property, bool on) {
    object.ApplyProperty(property, on);
    // Must be the last touch of the object: once the count reaches zero, the main thread may
    // destroy it without waiting.
    object.m_pendingCommands.fetch_sub(1, std::memory_order_acq_rel);
}

pal::occlusion::Matrix4 ToLibrary(const tpk::mt::Matrix& matrix) {
    pal::occlusion::Matrix4 out;
    std::memcpy(out.m, matrix.m, sizeof(out.m));
    return out;
}

tpk::mt::Matrix FromLibrary(const pal::occlusion::Matrix4& matrix) {
    tpk::mt::Matrix out;
    std::memcpy(out.m, matrix.m, sizeof(out.m));
    return out;
}

void Object::SetDestroyHook(DestroyHook hook) { g_destroyHook.store(hook, std::memory_order_release); }

Object::~Object() {
    // Derived parts are already gone at this point, so the hook can rely on the base alone.
    if (DestroyHook hook = g_destroyHook.load(std::memory_order_acquire)) hook(*this);
    // A queued property command would run on freed memory: let the render
    // thread get past it first. Rare (objects mostly go with nothing queued).
    if (m_pendingCommands.load(std::memory_order_acquire) != 0) xgl::gs::Device::Get().WaitIdle();
    Detach();
}

void Object::Detach() {
    if (!m_library) return;
    // Leaving the cell first keeps the object from being reported with a null user pointer, which
    // Commander::VisibleObjects would follow.
    m_library->SetCell(nullptr);
    m_library->SetUserPointer(nullptr);
    m_library.reset();
}

bool Object::Create(const tpk::ut::SmartPtr<game::OcclusionCell>& cell, const tpk::mt::Matrix& world) {
    System* system = System::GetInstance();
    if (!system) {
        tpk::DebugPrint("xgs::umbra::Object::Create: no occlusion system\n");
        return false;
    }
    if (m_library) {
        m_library->SetCell(nullptr);
        m_library->SetUserPointer(nullptr);
    }
    m_library = pal::occlusion::Object::Create(system->SharedModel());
    m_library->SetUserPointer(this);
    m_bitmask = kOpaqueBit;
    SetMatrix(world);
    m_library->SetBitmask(m_bitmask);
    // Entered last, when the user pointer, matrix and bits are ready for the first report.
    m_library->SetCell(cell ? cell->library : nullptr);
    return true;
}

float Object::SetMatrix(const tpk::mt::Matrix& world) {
    if (m_library) m_library->SetObjectToCellMatrix(ToLibrary(world));
    m_position = world.GetRow(3);
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += world.m[r][c] * world.m[r][c];
    // Half-extent axes of length 3, 4 and 12 give sqrt(9 + 16 + 144) = 13.
    m_radius = sum > 0.0f ? std::sqrt(sum) : 0.0f;
    return m_radius;
}

void Object::SetProperty(bool shown) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated() || !device.IsMainThread() || !device.Ring().IsInitialised()) {
        // Nothing can be drawing without a render thread.
        ApplyProperty(pal::occlusion::kEnabled, shown);
        return;
    }
    // Counted before the push: the render thread could otherwise finish the command first and wrap
    // the unsigned count below zero.
    m_pendingCommands.fetch_add(1, std::memory_order_acq_rel);
    device.Ring().PushCallback(&ApplyPropertyCommand);
    device.Ring().PushValue(PropertyArgs{this, pal::occlusion::kEnabled, static_cast<uint8_t>(shown ? 1 : 0)});
}

void Object::ApplyProperty(uint32_t property, bool on) {
    if (m_library) m_library->Set(property, on);
}

void Object::SetBitmask(uint32_t mask) {
    m_bitmask = mask;
    if (m_library) m_library->SetBitmask(mask);
}

}  // namespace xgs::umbra
