#pragma once
// Preloads: what the asynchronous load phase makes for a placement entry
// whose class needs work before the map's objects are created (a placed
// model, an animated model, a structure, a height field). The preload
// classes register a PreloadFactory; until one is registered no entry gets a
// preload and MapMgr::preloads holds an empty handle per entry.
//
// Made on the loading thread, read on the main thread once the phase is
// done; owned by MapMgr::preloads.
#include <cstdint>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "map/resource/MarcDirectory.h"

namespace map {

class MapMgr;

enum class PreloadKind { None, Structure, Model, AnimationModel, Shf };

class Preload_Base {
public:
    virtual ~Preload_Base() = default;
    // Takes what the preload put into the scene out again (main thread).
    virtual void Withdraw() {}
};

// What a preload is made from: the entry's world matrix and records, its
// index, its parameter document (".mdx", ".mosb"), and for ".shfb" the
// three directory entries and the name without its extension.
struct PreloadParam {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    MapMgr* manager = nullptr;
    const tpk::TpoDocument* params = nullptr;
    const uint8_t* entry = nullptr;
    const uint8_t* classRecord = nullptr;
    const uint8_t* mapoRecord = nullptr;
    uint32_t index = 0;
    MarcEntryView shf, colors, normals;
    const char16_t* baseName = nullptr;
};

class PreloadFactory {
public:
    virtual ~PreloadFactory() = default;
    // Empty when nothing was made.
    virtual tpk::ut::SmartPtr<Preload_Base> Create(PreloadKind kind, const PreloadParam& param) = 0;
};

}  // namespace map
