// The achievement table and its saved image: the first byte picks whether
// the rest of the input is the table file (even) or the 1000-byte image
// "TROPHY.DAT" restored over the sample table (odd; what the input lacks
// stays zero, as a file of that size would leave it). The table is then
// stored, restored from what it stored, every variable is set from the
// input's bytes and checked, and the list is dumped: every entry is read,
// defaulted or refused, never a crash or an overrun. The sample table and
// images of it are the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/text/Utf.h"
#include "flow/gamedata/AchievementTable.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/SeedFiles.h"
#include "tools/sampledata/AchievementData.h"

namespace {

const char16_t* const kKey = u"APP:\\ETC\\ACHIEVEMENT.TPO";
std::vector<uint8_t> g_sampleTable;

void Exercise(AchievementTable& table, const uint8_t* bytes, size_t size) {
    uint8_t image[AchievementTable::kImageSize];
    table.Store(image);
    table.Restore(image);
    size_t at = 0;
    // The variables in name order, each given the next four input bytes.
    std::vector<AchievementVariableEntry*> variables;
    for (const auto& [name, variable] : table.Variables()) variables.push_back(table.FindVariable(name.c_str()));
    for (AchievementVariableEntry* variable : variables) {
        if (!variable) continue;
        uint32_t bits = 0;
        if (at + 4 <= size) std::memcpy(&bits, bytes + at, 4);
        at += 4;
        variable->SetBits(bits);
        table.CheckVariable(*variable);
    }
    table.Store(image);
    for (const AchievementEntry& entry : table.Achievements()) table.FindUnlockFlag(tpk::text::Utf16ToUtf8(entry.name));
    table.DumpLog();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzfiles::MountMemoryApp();
    g_sampleTable = sampledata::AchievementTableFile();
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), g_sampleTable.begin(), g_sampleTable.end());
    fuzzseeds::WriteSeed("table.bin", seed);
    // Images: all locked with counts, and the first achievement unlocked.
    fuzzfiles::Put(kKey, g_sampleTable.data(), g_sampleTable.size());
    AchievementTable table;
    table.Load(AchievementTable::kPath);
    for (const auto& [name, variable] : table.Variables()) table.FindVariable(name.c_str())->SetBits(3);
    std::vector<uint8_t> image(1 + AchievementTable::kImageSize, 0);
    image[0] = 1;
    table.Store(image.data() + 1);
    fuzzseeds::WriteSeed("image_counts.bin", image);
    image[1] = 1;
    fuzzseeds::WriteSeed("image_unlocked.bin", image);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool image = size > 0 && (data[0] & 1);
    const uint8_t* rest = size > 0 ? data + 1 : data;
    const size_t restSize = size > 0 ? size - 1 : 0;
    if (image) {
        fuzzfiles::Put(kKey, g_sampleTable.data(), g_sampleTable.size());
    } else {
        fuzzfiles::Put(kKey, rest, restSize);
    }
    AchievementTable table;
    table.Load(AchievementTable::kPath);
    if (image) {
        uint8_t bytes[AchievementTable::kImageSize] = {};
        std::memcpy(bytes, rest, restSize < sizeof bytes ? restSize : sizeof bytes);
        table.Restore(bytes);
    }
    Exercise(table, rest, restSize);
    table.Clear();
    return 0;
}
