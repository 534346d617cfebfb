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
#include "base/threads/SpinLock.h"
#include "map/resource/MarcDirectory.h"

namespace map {

class MapMgr;
class Preload_Base;

enum class PreloadKind { None, Structure, Model, AnimationModel, Shf };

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

// The common part of every preload: the entry's records and parameter
// document, its position (the placement's translation; the model preloads
// move x and z to the centre of the model's bounds) and when it was last
// drawn. The drawn-at stamp is written by the render callbacks and read on
// the main thread, both under the stamp's spin lock. Times in performance-
// counter ticks; IsOutOfSightLong compares seconds.
class Preload_Base {
public:
    // A preload not drawn for longer than this is out of sight for long.
    static constexpr float kOutOfSightSeconds = 1000.0f;

    explicit Preload_Base(const PreloadParam& param);
    virtual ~Preload_Base() = default;
    Preload_Base(const Preload_Base&) = delete;
    Preload_Base& operator=(const Preload_Base&) = delete;

    // Takes what the preload put into the scene out again (main thread).
    virtual void Withdraw() {}

    // Stamps now as the time it was last drawn (render thread).
    void MarkDrawn();
    // Whether the last draw lies more than kOutOfSightSeconds back.
    bool IsOutOfSightLong() const;
    // Tests set the stamp to look back in time.
    void SetDrawnAt(uint64_t counter);

    MapMgr* Manager() const { return m_manager; }
    const tpk::TpoDocument& Document() const { return m_document; }
    const uint8_t* MapoRecord() const { return m_mapoRecord; }
    const uint8_t* Entry() const { return m_entry; }
    const uint8_t* ClassRecord() const { return m_classRecord; }
    const tpk::mt::Vector& Position() const { return m_position; }

protected:
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};

private:
    MapMgr* m_manager;
    tpk::TpoDocument m_document;
    const uint8_t* m_mapoRecord;
    const uint8_t* m_entry;
    const uint8_t* m_classRecord;
    mutable tpk::th::SpinLock m_stampLock;
    uint64_t m_drawnAt = 0;
};

class PreloadFactory {
public:
    virtual ~PreloadFactory() = default;
    // Empty when nothing was made.
    virtual tpk::ut::SmartPtr<Preload_Base> Create(PreloadKind kind, const PreloadParam& param) = 0;
};

}  // namespace map
