/*
 * Pairs a model's nodes with collision entries by name. Build lowers each node name, tries Match
 * against the entries in file order and keeps the first hit; Find then scans the stored pairs and
 * gives -1 until Build has stored some.
 */
#include <algorithm>

#include "base/text/DebugPrint.h"
#include "graphics/model/ModelResource.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MapResourceHolders.h"

namespace map::res {

int32_t Holder_CollisionMapping::Match(const std::u16string& node, const std::u16string& entry) {
    if (entry == node) return 1;
    static constexpr std::u16string_view kSuffix = u"_hk";
    if (entry.size() < kSuffix.size() || entry.compare(entry.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return 0;
    // For "wall_hk" n is 4 and three characters are compared: "wal" decides, so node "wall"
    // answers 2.
    const size_t n = entry.size() - kSuffix.size();
    // The first n - 1 characters decide, not n.
    const size_t compared = n > 0 ? n - 1 : 0;
    if (node.size() < compared) return 0;
    return node.compare(0, compared, entry, 0, compared) == 0 ? 2 : 0;
}

void Holder_CollisionMapping::Build(const char16_t* name, const tpm::res::ModelResource& model,
                                    const Holder_Collision& collision) {
    // A build that paired nothing leaves the mapping empty, so the next call searches again.
    if (!mapping.empty()) return;
    bool exact = false, suffix = false;
    const auto& entries = collision.Entries();
    for (const tpm::res::ResourceNode& node : model.nodes) {
        if (!node.name) continue;
        std::u16string lower(node.name);
        // Only A to Z are lowered; entry names are compared as they stand.
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        for (size_t i = 0; i < entries.size(); ++i) {
            const int32_t how = Match(lower, entries[i].name);
            if (!how) continue;
            (how == 1 ? exact : suffix) = true;
            // The key is the name's address, so Find needs the model's own pointer, not an equal
            // text.
            mapping.emplace_back(node.name, static_cast<int32_t>(i));
            break;
        }
    }
    built = true;
    if (exact && suffix) tpk::DebugPrint(u"%ls :: 崩壊モデルに複数の命名規則が使用されてます\n", name ? name : u"");
}

int32_t Holder_CollisionMapping::Find(const void* nameEntry) const {
    for (const auto& [key, index] : mapping)
        if (key == nameEntry) return index;
    return -1;
}

}  // namespace map::res
