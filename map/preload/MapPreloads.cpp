/*
 * Picks the preload class for a placement kind and lends the map manager a pointer to one static
 * factory, which stays installed until the pointer is set back to null.
 */
#include "map/preload/MapPreloads.h"

#include "map/loading/MapMgr.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/preload/Preload_Model.h"
#include "map/preload/Preload_Shf.h"
#include "map/preload/Preload_Structure.h"

namespace map {

namespace {

MapPreloadFactory g_factory;

}  // namespace

tpk::ut::SmartPtr<Preload_Base> MapPreloadFactory::Create(PreloadKind kind, const PreloadParam& param) {
    if (kind == PreloadKind::Model) return tpk::ut::MakeShared<Preload_Model>(param);
    if (kind == PreloadKind::AnimationModel) return tpk::ut::MakeShared<Preload_AnimationModel>(param);
    if (kind == PreloadKind::Structure) return tpk::ut::MakeShared<Preload_Structure>(param);
    if (kind != PreloadKind::Shf) return {};
    auto piece = tpk::ut::MakeShared<Preload_Shf>(param);
    // A constructor cannot return a refusal, so the finished piece is asked for its body. Missing
    // data, a refused file or a refused shape all end here, and the piece is dropped.
    if (!piece->Terrain() || !piece->Terrain()->Body()) return {};
    return piece;
}

void InstallMapPreloads() { MapMgr::SetPreloadFactory(&g_factory); }

void UninstallMapPreloads() { MapMgr::SetPreloadFactory(nullptr); }

}  // namespace map
