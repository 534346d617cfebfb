#include "map/loading/MapParams.h"

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"

namespace map {

namespace {

// A node's data block attached as a document of its own; an absent key or
// another value type leaves the document empty.
void AttachNode(const tpk::TpoDocument& root, const char16_t* key, tpk::TpoDocument& out) {
    const tpk::TpoValue* value = root.FindValue(key);
    if (!value) return;
    size_t size = 0;
    const uint8_t* data = value->GetData(&size);
    if (!data) {
        tpk::DebugPrint(u"MapParams : \"%ls\" is no data block (type %d)\n", key, value->type);
        return;
    }
    // The node lives inside the file's own buffer, which this manager owns
    // and converts in place like the root.
    out.Attach(const_cast<uint8_t*>(data), size);
}

}  // namespace

MapParams::MapParams() {
    if (!m_file.Open(tpk::fs::PathKey(kPath))) {
        tpk::DebugPrint(u"MapParams : %ls not found\n", kPath);
        return;
    }
    if (!m_root.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) return;
    AttachNode(m_root, u"Havok", m_havok);
    AttachNode(m_root, u"Effect", m_effect);
    AttachNode(m_root, u"Sound", m_sound);
}

const char16_t* MapParams::PickSound(const char16_t* key) const {
    if (!key || !m_sound.IsAttached()) return nullptr;
    const tpk::TpoValue* value = m_sound.FindValue(key);
    if (!value) return nullptr;
    if (value->Is(tpk::TpoValueType::Array)) {
        const int32_t n = value->GetArrayCount();
        if (n <= 0) return nullptr;
        const uint64_t state = tpk::mt::RandomStep(xgs::GlobalRandomSeed());
        const uint64_t pick = (static_cast<uint64_t>(static_cast<uint32_t>(n)) * (state >> 32)) >> 32;
        value = value->GetElement(static_cast<int32_t>(pick));
        if (!value) return nullptr;
    }
    return value->Is(tpk::TpoValueType::String) ? value->GetString() : nullptr;
}

}  // namespace map
