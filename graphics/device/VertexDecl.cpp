/*
 * Builds input layouts from callers' element lists: Create checks and converts the elements, gives
 * up the old layout, then asks the device's cache for one matching the checksums.
 */
#include "graphics/device/VertexDecl.h"

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceCaches.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

// The checksum reads raw bytes, so padding would bring in undefined values; an 8-byte pointer and
// six 4-byte fields fill 32 exactly.
static_assert(sizeof(gpu::InputElementDesc) == 32, "element keys checksum 32 bytes per element");

gpu::Format VertexFormatToNative(uint32_t code) {
    static const uint8_t kNative[VF_COUNT] = {
        0,  2,  3,  4,  6,  7,  8,  10, 11, 12, 13, 14, 16, 17, 18, 20, 24, 25, 26, 28, 29, 30, 31, 32,
        34, 35, 36, 37, 38, 40, 41, 42, 43, 45, 49, 50, 51, 52, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64,
        65, 71, 72, 74, 75, 77, 78, 80, 81, 83, 84, 85, 86, 87, 88, 91, 93, 95, 96, 98, 99, 115,
    };
    // The code is the table index, so the table must keep the order of VertexFormat; 69 is the
    // last entry and 70 already gives Unknown.
    return code < VF_COUNT ? static_cast<gpu::Format>(kNative[code]) : gpu::Format::Unknown;
}

void VertexDecl::Release() {
    // m_device is set only once Create has succeeded, so a repeated Release hands nothing over
    // twice.
    if (m_device) {
        m_device->DestroyResource(m_resource);
        m_device = nullptr;
    }
    m_resource.Reset();
}

bool VertexDecl::Create(Device& device, const VertexElement* elements, uint32_t count, const void* bytecode,
                        uint32_t length) {
    if (!elements || count == 0 || count > kMaxElements) {
        tpk::DebugPrint("VertexDecl::Create: %u elements (1 to %u allowed)\n", count, kMaxElements);
        return false;
    }
    gpu::InputElementDesc converted[kMaxElements];
    for (uint32_t i = 0; i < count; ++i) {
        const VertexElement& e = elements[i];
        if (e.classification > 1) return false;
        if (e.format >= VF_COUNT) {
            tpk::DebugPrint("VertexDecl::Create: unknown vertex format %u\n", e.format);
            return false;
        }
        converted[i].SemanticName = e.semantic;
        converted[i].SemanticIndex = e.semanticIndex;
        converted[i].Format = VertexFormatToNative(e.format);
        converted[i].InputSlot = e.stream;
        converted[i].AlignedByteOffset = e.offset;
        converted[i].InputSlotClass = e.classification ? gpu::InputClass::PerInstance : gpu::InputClass::PerVertex;
        converted[i].InstanceDataStepRate = e.stepRate;
    }
    // Runs only after the whole list has passed, so a rejected list keeps the old layout, while a
    // failure from here on leaves the handle empty.
    Release();

    InputLayoutKey key;
    // Null bytecode is checksummed as zero bytes, whatever length says.
    key.bytecodeCrc = ShaderCrc32(bytecode, bytecode ? length : 0);
    key.bytecodeLength = length;
    // Names enter by their addresses: equal names at other addresses make
    // another key, which costs at most one more layout.
    key.elementsCrc = ShaderCrc32(converted, sizeof(gpu::InputElementDesc) * count);
    key.elementCount = count;
    gpu::Result result = gpu::kOk;
    gpu::InputLayout* layout = DeviceCaches::Of(device).Layout(key, converted, count, bytecode, length, &result);
    if (!layout) return false;
    m_resource = tpk::ut::MakeShared<VertexDeclResource>();
    m_resource->layout.Attach(layout);
    m_device = &device;
    return true;
}

}  // namespace xgl::gs
