/*
 * Writes a texture to the command ring as device, resource and slices, and rebuilds it by reading
 * the three back in that same order, so a change to one side needs the other changed too.
 */
#include "graphics/device/RingTexture.h"

namespace xgl::gs {

void PushTexture(CommandRing& ring, const TextureBase* texture) {
    static const tpk::ut::SmartPtr<TextureResource> kNoResource;
    static const tpk::ut::SmartPtr<TextureResourceArray> kNoSlices;
    ring.PushPointer(texture ? texture->GetDevice() : nullptr);
    ring.PushHandle(texture ? texture->Resource() : kNoResource);
    ring.PushHandle(texture ? texture->Slices() : kNoSlices);
}

CarriedTexture::CarriedTexture(CommandRing::Reader& reader) {
    m_device = static_cast<Device*>(reader.ReadPointer());
    m_resource = reader.TakeHandle<TextureResource>();
    m_slices = reader.TakeHandle<TextureResourceArray>();
}

}  // namespace xgl::gs
