#pragma once
// The map's preload factory: what MapMgr::MakePreloads makes for a
// placement entry by its class's extension. Placed models (".mdx") get a
// Preload_Model, or a Preload_AnimationModel with "HAS_ANIMATION"; terrain
// pieces (".shfb") a Preload_Shf; structures (".mosb") a Preload_Structure. Installed
// with the map manager; the loading thread calls it.
#include "map/loading/MapPreload.h"

namespace map {

class MapPreloadFactory final : public PreloadFactory {
public:
    // Empty when the kind has no preload class or the piece was refused.
    tpk::ut::SmartPtr<Preload_Base> Create(PreloadKind kind, const PreloadParam& param) override;
};

void InstallMapPreloads();
void UninstallMapPreloads();

}  // namespace map
