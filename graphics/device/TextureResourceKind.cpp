/*
 * Lets the resource manager hold textures as untyped pointers, each a heap TextureFile whose cache
 * reference lasts from Acquire to Release.
 */
#include "graphics/device/TextureResourceKind.h"

#include <new>

#include "base/text/DebugPrint.h"
#include "graphics/device/TextureFile.h"

namespace xgl::gs {

void* TextureResourceHolder::Acquire(const tpk::fs::PathKey& path) {
    auto* texture = new (std::nothrow) TextureFile();
    if (!texture) return nullptr;
    if (!texture->Load(path)) {
        tpk::DebugPrint(u"TextureResourceHolder: cannot load texture %ls\n", path.Text().c_str());
        delete texture;
        return nullptr;
    }
    return texture;
}

// Takes only pointers that Acquire returned; null does nothing.
void TextureResourceHolder::Release(void* reference) { delete static_cast<TextureFile*>(reference); }

namespace {
TextureResourceHolder g_holder;
}  // namespace

void TextureResourceHolder::Install() { tpk::res::SetResourceHolder(tpk::res::HeldKind::Texture, &g_holder); }

void TextureResourceHolder::Uninstall() {
    // A different holder registered since Install is left in place.
    if (tpk::res::GetResourceHolder(tpk::res::HeldKind::Texture) == &g_holder)
        tpk::res::SetResourceHolder(tpk::res::HeldKind::Texture, nullptr);
}

}  // namespace xgl::gs
