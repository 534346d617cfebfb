#include "map/loading/MapParams.h"

#include "base/text/DebugPrint.h"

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

}  // namespace map
