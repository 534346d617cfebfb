/*
 * Reads the growth table inside a height field file and feeds its planted cells to a grower.
 * RunGrower is the core: it checks the file, walks the grid of cells and hands over an entry, a
 * variant and a world position for each cell in use. ShfGrowthEntries gives access to the same
 * entries by index, without the walk. Names, documents and entries are read in place, so the file
 * data must outlive the pointers handed out.
 */
#include "map/objects/MapObject_Shf.h"

#include <cstddef>
#include <cstring>

#include "framework/scene/System.h"
#include "map/objects/MapObject_Shf_GrowGrasses.h"
#include "map/objects/MapObject_Shf_GrowTree.h"
#include "map/preload/HeightFieldData.h"
#include "map/rendering/ShfbFile.h"

namespace map {

namespace {

// The entry's zero-ended wide name; null when it does not end inside the
// file.
const char16_t* EntryName(const uint8_t* data, size_t size, const uint8_t* entryAt, const GrowthEntry& entry) {
    if (entry.nameOffset == 0) return nullptr;
    // The offset counts from the entry itself: an entry at byte 200 with offset 60 has its name at
    // byte 260. Odd positions are refused because the name is read as 2-byte characters.
    const int64_t at = (entryAt - data) + int64_t{entry.nameOffset};
    if (at < 0 || (at & 1) != 0 || static_cast<uint64_t>(at) >= size) return nullptr;
    const auto* name = reinterpret_cast<const char16_t*>(data + at);
    // Counts whole characters only, so a single odd byte at the end of the file is never read.
    const size_t room = (size - static_cast<size_t>(at)) / 2;
    for (size_t k = 0; k < room; ++k)
        if (name[k] == 0) return name;
    return nullptr;
}

}  // namespace

MapObject_Shf::MapObject_Shf(InitParam& param)
    : MapObject_Base(param), m_shf(param.shf), m_material(param.material) {
    maxDurability = 0.0f;
}

MapObject_Shf::~MapObject_Shf() { ReleasePreload(); }

void MapObject_Shf::PlantTrees(MapObject_Trees& group) { GrowTreesOnShf(*this, group); }

const char16_t* ShfGrowthEntries::Name(uint32_t i) const {
    if (i >= count) return nullptr;
    GrowthEntry entry;
    std::memcpy(&entry, first + sizeof(GrowthEntry) * i, sizeof(entry));
    // The copy supplies the fields, but the entry's place in the file is passed as well, since the
    // name offset is relative to it.
    return EntryName(data, size, first + sizeof(GrowthEntry) * i, entry);
}

// Unlike the name offset, this one counts from the word that holds it: a word at byte 212 holding
// 100 leads to byte 312. The byte count runs to the end of the file, not to the end of the
// document, and is 0 whenever null is returned.
const uint8_t* ShfGrowthEntries::Document(uint32_t i, size_t* bytes) const {
    *bytes = 0;
    if (i >= count) return nullptr;
    const uint8_t* word = first + sizeof(GrowthEntry) * i + offsetof(GrowthEntry, documentOffset);
    int32_t offset = 0;
    std::memcpy(&offset, word, sizeof(offset));
    if (offset == 0) return nullptr;
    const int64_t at = (word - data) + int64_t{offset};
    // A parameter file is read in 4-byte words.
    if (at < 0 || (at & 3) != 0 || static_cast<uint64_t>(at) >= size) return nullptr;
    *bytes = size - static_cast<size_t>(at);
    return data + at;
}

// The result is cleared first, so a false return leaves it empty. Check returns something true
// when it refuses the file, and the size test before it ensures a whole header is there.
bool MapObject_Shf::GrowthEntries(ShfGrowthEntries& out) const {
    out = ShfGrowthEntries();
    const uint8_t* data = m_shf.data;
    const size_t size = m_shf.size;
    if (!data || size < sizeof(ShfbHeader) || ShfbHeader::Check(data, size, false)) return false;
    const auto* header = reinterpret_cast<const ShfbHeader*>(data);
    if (header->growOffset == 0) return false;
    ShfbGrowTable table;
    std::memcpy(&table, data + header->growOffset, sizeof(table));
    out.data = data;
    out.size = size;
    // Entry offsets count from the table, not from the file start: a table at 1000 with entry
    // offset 32 puts the first entry at 1032.
    out.first = data + header->growOffset + table.entryOffset;
    out.count = table.entryCount;
    return true;
}

uint32_t MapObject_Shf::GrowGrasses(const tpk::TpoDocument& grassDocument) {
    MapObject_Shf_GrowGrasses grower(owner, *this, grassDocument);
    RunGrower(grower);
    return grower.Grown();
}

// Begin and End are each called once on every path, even when nothing can grow, so a grower may
// rely on the pair.
void MapObject_Shf::RunGrower(ShfGrower& grower) const {
    grower.Begin();
    const uint8_t* data = m_shf.data;
    const size_t size = m_shf.size;
    // The walk reads the file in place: it must hold together first.
    const bool valid = data && size >= sizeof(ShfbHeader) && !ShfbHeader::Check(data, size, false);
    const ShfbHeader* header = valid ? reinterpret_cast<const ShfbHeader*>(data) : nullptr;
    // A piece refused for the world (its body's trace line names it) grows
    // nothing either: its cells would stand nowhere.
    if (!header || header->growOffset == 0 || HeightFieldData::CheckGeometry(data)) {
        grower.End();
        return;
    }
    const uint8_t* grow = data + header->growOffset;
    ShfbGrowTable table;
    std::memcpy(&table, grow, sizeof(table));
    if (table.gridOffset == 0 || table.jitterOffset == 0 || table.growDivisions == 0) {
        grower.End();
        return;
    }
    const uint8_t* entries = grow + table.entryOffset;
    const uint8_t* variants = grow + table.jitterOffset;
    const uint8_t* cells = grow + table.gridOffset;
    const uint32_t d = table.growDivisions;
    // Cells lie between samples, and each is split d times per axis: 17 samples with d = 4 give 64
    // rows. The product is widened to 64 bits before multiplying.
    const uint64_t rows = static_cast<uint64_t>(header->sampleCountZ - 1) * d;
    const uint64_t cols = static_cast<uint64_t>(header->sampleCountX - 1) * d;
    const float cx = header->cellSizeX, cz = header->cellSizeZ;
    const tpk::mt::Matrix& m = GetWorld();
    for (uint64_t i = 0; i < rows; ++i) {
        for (uint64_t j = 0; j < cols; ++j) {
            // Each cell takes two bytes, the entry index and then the variant. With 64 columns,
            // row 2 and column 5 make cell 133, at byte 266.
            const uint8_t* cell = cells + 2 * (i * cols + j);
            // 256 variants follow the table, one for every variant byte.
            if (cell[0] == 255 || cell[0] >= table.entryCount) continue;
            const uint8_t* entryAt = entries + sizeof(GrowthEntry) * cell[0];
            grower.SetCurrentEntry(cell[0]);
            GrowthEntry entry;
            GrowthVariant v;
            std::memcpy(&entry, entryAt, sizeof(entry));
            std::memcpy(&v, variants + sizeof(GrowthVariant) * cell[1], sizeof(v));
            // The jitter is scaled by the full cell size, not by the subdivision: size 8, d = 4, j
            // = 3 and jitter 0.1 give 6 + 0.8 = 6.8.
            const float lx = cx / static_cast<float>(d) * static_cast<float>(j) + cx * v.jitterX;
            const float lz = cz * v.jitterZ + cz / static_cast<float>(d) * static_cast<float>(i);
            // The local height is taken as 0, so row 1 of the matrix adds nothing; the grower gets
            // x and z but no height.
            const float x = lx * m.m[0][0] + lz * m.m[2][0] + m.m[3][0];
            const float z = lx * m.m[0][2] + lz * m.m[2][2] + m.m[3][2];
            grower.Grow(entry, EntryName(data, size, entryAt, entry), cell[1], v, static_cast<int32_t>(i * cols + j), x, z, v.angle);
        }
    }
    grower.End();
}

}  // namespace map

map::MapObject_Shf* xgs::game::System::CreateMapObject_Shf(const tpk::mt::Matrix* world,
                                                           SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_Shf>(world, static_cast<map::MapObject_Shf::InitParam&>(param));
}
