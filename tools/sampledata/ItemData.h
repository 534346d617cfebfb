#pragma once
// The drop items' models: one box per kind (weapon box, armour box, small
// and big heal), sized to the items' collision boxes and coloured by kind,
// in the archive the drop-item manager opens at start-up. Our own geometry;
// pure functions; any thread.
#include <cstdint>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The ".mrab" model archive: "Weapon.mdb", "Armor.mdb", "Healingsmall.mdb"
// and "Healingbig.mdb" in its "Model" group.
std::vector<uint8_t> ItemModelArchive();
// "object/ItemModel.mrab".
std::vector<datakit::CpkFileSpec> ItemEntries();

}  // namespace sampledata
