/*
 * Builds the grass records of one terrain piece up front, then turns each cell of the walk into a
 * tuft. The constructor does the slow part once per growth entry: it looks up the texture, reads
 * the colours and registers both with the renderer link, leaving an empty record where no grass
 * grows. Grow then only picks the record by CurrentEntry, so the walk must set that before calling
 * it, and must have called Begin so that the ground probe exists.
 */
#include "map/objects/MapObject_Shf_GrowGrasses.h"

#include <cstring>
#include <string>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Shf.h"
#include "map/objects/TreeParams.h"

namespace map {

namespace {

constexpr float kGrowColourScale = 1.0f / 255.0f;

// Up to four numbers of an array value into `out`; the elements after the
// last one given become 0, elements of other types keep their value.
void GrowNumbers(const tpk::TpoValue* value, float (&out)[4]) {
    if (!value || !value->Is(tpk::TpoValueType::Array)) return;
    const int32_t count = value->GetArrayCount();
    // An array [10, 20] gives 10, 20, 0, 0. A missing value or one of another type never gets
    // here, so the caller's defaults survive whole.
    for (int32_t k = 0; k < 4; ++k) out[k] = k < count ? RuleNumber(value->GetElement(k), out[k]) : 0.0f;
}

}  // namespace

MapObject_Shf_GrowGrasses::MapObject_Shf_GrowGrasses(MapMgr* manager, const MapObject_Shf& piece,
                                                     const tpk::TpoDocument& grassDocument)
    : m_manager(manager),
      m_placement(m_noRules,
                  manager ? dynamic_cast<MapGrassMgr*>(manager->Grass().Get()) : nullptr,
                  GrassScatter::kItemSeed) {
    ShfGrowthEntries entries;
    if (!piece.GrowthEntries(entries)) return;
    // One slot per growth entry, grass or not, so that CurrentEntry indexes the table directly;
    // skipped entries keep a null record.
    m_records.resize(entries.count);
    uint64_t state = kEntrySeed;
    for (uint32_t i = 0; i < entries.count; ++i) {
        // Every entry advances the seeds, whatever it grows.
        tpk::mt::RandomStep(state);
        GrowthEntry entry;
        // The copy is only for reading fields. Name and document offsets count from the entry's
        // place in the file, so those lookups take the index i instead.
        std::memcpy(&entry, entries.first + sizeof(GrowthEntry) * i, sizeof(entry));
        if (entry.type != GrowthEntry::kGrass) continue;
        const char16_t* name = entries.Name(i);
        if (!name) continue;
        std::u16string key(name);
        // Only the last extension goes: "a.b.dds" is looked up as "a.b".
        if (const size_t dot = key.rfind(u'.'); dot != std::u16string::npos) key.resize(dot);
        const tpk::TpoValue* value = grassDocument.IsAttached() ? grassDocument.FindValue(key.c_str()) : nullptr;
        if (!value) continue;
        const int32_t texture = value->value;
        size_t bytes = 0;
        // The blob lies in the map's main file, which is ours: it converts in place.
        uint8_t* blob = const_cast<uint8_t*>(entries.Document(i, &bytes));
        tpk::TpoDocument document;
        const bool attached = blob && document.Attach(blob, bytes);
        if (blob && !attached) {
            uint32_t word = 0;
            // The blob may be shorter than a word, so at most the bytes that exist are read.
            std::memcpy(&word, blob, std::min<size_t>(bytes, 4));
            tpk::DebugPrint("invalid TPO data : %X\n", word);
        }
        std::vector<std::array<float, 4>> colours;
        float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        bool coloured = false;
        if (blob) EntryColours(attached ? &document : nullptr, state, colours, uv, coloured);
        // White stands in when the entry has no blob, its blob does not attach, or "colors" is not
        // an array. An empty "colors" array sets coloured and stays empty, and Grow then plants
        // nothing for the entry.
        if (colours.empty() && !coloured) colours.push_back({1.0f, 1.0f, 1.0f, 1.0f});
        auto record = tpk::ut::MakeShared<GrassTypeRecord>();
        if (manager) {
            MapRendererLink& link = manager->Renderer();
            record->type = link.FindOrAddType(*manager, static_cast<uint16_t>(texture), uv, 1.0f);
            link.FindOrAddColours(*manager, colours, record->palette);
        }
        m_records[i] = record;
    }
}

// The state comes by value: however many numbers the colours draw, the constructor's sequence
// moves one step per entry, so changing one entry's colours leaves the others' alone.
void MapObject_Shf_GrowGrasses::EntryColours(const tpk::TpoDocument* document, uint64_t state,
                                             std::vector<std::array<float, 4>>& colours, float (&uv)[4],
                                             bool& coloured) {
    const tpk::TpoValue* list = document ? document->FindValue(u"colors") : nullptr;
    if (list) {
        coloured = list->Is(tpk::TpoValueType::Array);
        const int32_t count = coloured ? list->GetArrayCount() : 0;
        for (int32_t c = 0; c < count; ++c) {
            float v[4] = {255.0f, 255.0f, 255.0f, 255.0f};
            GrowNumbers(list->GetElement(c), v);
            colours.push_back({v[0] * kGrowColourScale, v[1] * kGrowColourScale, v[2] * kGrowColourScale, 1.0f});
        }
    } else if (document) {
        // With neither bound given, both are 255, the range is empty and all the random colours
        // come out white.
        float lo[4] = {255.0f, 255.0f, 255.0f, 1.0f}, hi[4] = {255.0f, 255.0f, 255.0f, 1.0f};
        GrowNumbers(document->FindValue(u"color_min"), lo);
        GrowNumbers(document->FindValue(u"color_max"), hi);
        for (int k = 0; k < 4; ++k) {
            lo[k] *= kGrowColourScale;
            hi[k] *= kGrowColourScale;
        }
        // The top 16 bits of the entry's state seed its own sequence.
        uint64_t v = state >> 48;
        for (uint32_t n = 0; n < kRandomColours; ++n) {
            std::array<float, 4> c{};
            for (int k = 0; k < 3; ++k) {
                const float f = tpk::mt::RandomFloat(v);
                // Bounds 51 and 204 scale to 0.2 and 0.8, so f = 0.5 gives 0.5. A negative result
                // becomes 0 on the next line.
                const float component = f * (hi[k] - lo[k]) + lo[k];
                c[k] = component > 0.0f ? component : 0.0f;
            }
            c[3] = 1.0f;
            colours.push_back(c);
        }
    }
    if (document) GrowNumbers(document->FindValue(u"uv"), uv);
}

uint32_t MapObject_Shf_GrowGrasses::PaletteSlot(int32_t index, uint32_t count) {
    uint64_t state = static_cast<uint64_t>(static_cast<int64_t>(index));
    const uint64_t r = tpk::mt::RandomStep(state) >> 32;
    // Scales a 32-bit random number to 0..count-1 without a division: count 16 and r 0x80000000
    // give slot 8. A count of 0 also gives 0, so callers must rule out an empty palette first.
    return static_cast<uint32_t>((uint64_t{count} * r) >> 32);
}

const tpk::ut::SmartPtr<GrassTypeRecord>& MapObject_Shf_GrowGrasses::Record(uint32_t i) const {
    // A static empty pointer lets an index past the table return a reference that stays valid.
    static const tpk::ut::SmartPtr<GrassTypeRecord> kNone;
    return i < m_records.size() ? m_records[i] : kNone;
}

void MapObject_Shf_GrowGrasses::Grow(const GrowthEntry& entry, const char16_t*, uint8_t, const GrowthVariant& variant,
                                     int32_t index, float x, float z, float angle) {
    if (entry.type != GrowthEntry::kGrass || !m_manager) return;
    const tpk::ut::SmartPtr<GrassTypeRecord>& record = Record(CurrentEntry());
    // An entry whose colour list is empty has no colour to give a tuft.
    if (!record || record->palette.empty()) return;
    const float position[4] = {x, Ground(x, z) + kLift, z, 1.0f};
    // Each axis grows linearly with the variant's scale: base 10, 4 per scale and a scale of 0.5
    // give 12.
    const float size[4] = {entry.baseSize[0] + variant.scale * entry.sizePerScale[0],
                           entry.baseSize[1] + variant.scale * entry.sizePerScale[1],
                           entry.baseSize[2] + variant.scale * entry.sizePerScale[2], 1.0f};
    const int32_t palette = record->palette[PaletteSlot(index, static_cast<uint32_t>(record->palette.size()))];
    m_manager->Renderer().AddGrass(*m_manager, m_placement, position, size, -angle, record->type, palette);
    ++m_grown;
}

}  // namespace map
