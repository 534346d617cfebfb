#pragma once
// The map-wide parameter file "APP:/MAP/MAP_PARAMS.TPO": its root and the
// node values "Havok", "Effect" and "Sound" as documents, each attached only
// when it is a parameter blob of version 0x0102 (else left empty, so that the
// readers fall back to their own defaults). Keeps the file loaded.
//
// Built and read on the main thread (the map objects read it while they are
// made, on the loading thread, while the main thread leaves it alone).
#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"

namespace map {

class MapParams {
public:
    static constexpr const char16_t* kPath = u"APP:/MAP/MAP_PARAMS.TPO";

    // Loads the file; a missing or invalid file leaves every document empty.
    MapParams();
    bool HasRoot() const { return m_root.IsAttached(); }
    const tpk::TpoDocument& Root() const { return m_root; }
    const tpk::TpoDocument& Havok() const { return m_havok; }
    const tpk::TpoDocument& Effect() const { return m_effect; }
    const tpk::TpoDocument& Sound() const { return m_sound; }
    // The key's value in the "Sound" document as text; null for a null key,
    // an empty document, a missing key or a value that is no text. When the
    // value is an array, one element is drawn: the global random state
    // advances once and element (n x (state >> 32)) >> 32 of the n is taken.
    const char16_t* PickSound(const char16_t* key) const;

private:
    tpk::TpoDocument m_root;
    tpk::TpoDocument m_havok;
    tpk::TpoDocument m_effect;
    tpk::TpoDocument m_sound;
    tpk::fs::FileBufferHandle m_file;
};

}  // namespace map
