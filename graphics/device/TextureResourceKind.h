#pragma once
// The texture side of the resource manager's ".dds" kind: while a ".dds"
// resource is recorded it holds one TextureFile of its path, so the texture
// stays in the texture cache. Install at start-up (after the device exists,
// before the first request) and Uninstall at shutdown; Acquire runs on the
// loader thread, Release on whichever thread frees the resource.
#include "base/resource/ResourceKinds.h"

namespace xgl::gs {

class TextureResourceHolder final : public tpk::res::ResourceHolder {
public:
    void* Acquire(const tpk::fs::PathKey& path) override;
    void Release(void* reference) override;

    // Registers the process's holder for the texture kind / removes it.
    static void Install();
    static void Uninstall();
};

}  // namespace xgl::gs
