/*
 * Turns a table of named, coloured boxes into box models, packs them into one model archive and
 * wraps that archive as a single file entry for the "object" folder.
 */
#include "tools/sampledata/ItemData.h"

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

struct ItemModel {
    const char16_t* name;
    // Half sizes, so the weapon's 1.0, 0.5, 0.7 gives a box 2 x 1 x 1.4 units.
    float half[3];
    float color[4];
};

// The half extents of the items' collision boxes, by kind.
constexpr ItemModel kItems[] = {
    {u"Weapon.mdb", {1.0f, 0.5f, 0.7f}, {0.8f, 0.55f, 0.1f, 1.0f}},
    {u"Armor.mdb", {1.0f, 0.5f, 0.7f}, {0.2f, 0.35f, 0.8f, 1.0f}},
    {u"Healingsmall.mdb", {0.5f, 0.5f, 0.5f}, {0.3f, 0.8f, 0.3f, 1.0f}},
    {u"Healingbig.mdb", {1.0f, 0.5f, 0.7f}, {0.1f, 0.6f, 0.15f, 1.0f}},
};

}  // namespace

std::vector<uint8_t> ItemModelArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    // The archive's entries follow the table's order.
    for (const ItemModel& item : kItems)
        entries.push_back({item.name, u"Model",
                           datakit::WriteMdb(datakit::BoxModelSpec(item.half[0], item.half[1], item.half[2], item.color))});
    return datakit::WriteModelArchive(entries);
}

std::vector<datakit::CpkFileSpec> ItemEntries() { return {ArchiveEntry("object", "ItemModel.mrab", ItemModelArchive())}; }

}  // namespace sampledata
