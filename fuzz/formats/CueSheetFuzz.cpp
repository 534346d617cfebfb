// Arbitrary bytes bound as a cue sheet (against a settings file made from the
// same bytes and against none) and as a settings file, then every lookup the
// playback side makes walked over what bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/CueSheet.h"
#include "formats/PlaybackTables.h"
#include "formats/SoundSettings.h"
#include "fuzz/SeedFiles.h"
#include "tools/datakit/sound/SoundBankWriter.h"

namespace {

void Walk(audio::CueSheet& sheet) {
    // Caps the walk at 64 rows plus one index: a sheet of 10 cues is asked for 0 to 10, so with up
    // to 64 rows the last index lies past the end.
    const uint32_t cues = sheet.Cues().Rows() < 64 ? sheet.Cues().Rows() : 64;
    for (uint32_t i = 0; i < cues + 1; ++i) {
        audio::CueInfo info;
        sheet.GetCueInfo(i, &info);
        uint8_t kind = 0;
        uint16_t reference = 0;
        // The reference is a synth row only when the kind is kRefSynth, and both outputs count
        // only after CueReference succeeds, hence the order of the tests.
        if (sheet.CueReference(i, &kind, &reference) && kind == audio::kRefSynth) {
            const uint32_t items = audio::SynthItemCount(sheet.Synths(), reference);
            for (uint32_t k = 0; k < items && k < 16; ++k) {
                uint16_t itemKind = 0, index = 0;
                audio::SynthItem(sheet.Synths(), reference, k, &itemKind, &index);
            }
        }
        sheet.CueNameFromIndex(i);
    }
    // The name "se" and the id 3 belong to cues of the seeded sheet, so inputs that keep those
    // cues reach the found path.
    sheet.CueIndexFromName("se");
    sheet.CueIndexFromId(3);
    sheet.CueCount();
    for (uint32_t w = 0; w < sheet.WaveformCount() && w < 64; ++w) {
        audio::WaveformInfo wave;
        sheet.GetWaveform(w, &wave);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // The wave id comes from the input and need not exist in the bank; the bank pointer is
        // null for a sheet that has none.
        if (sheet.MemoryWaveBank()) sheet.MemoryWaveBank()->FindInMemory(wave.id, &data, &size);
    }
    for (uint32_t g = 0; g < sheet.Graphs().Rows() && g < 16; ++g) {
        audio::EvaluateGraph(sheet.Graphs(), g, 0.5f);
        audio::EvaluateGraph(sheet.Graphs(), g, 0.5f);
    }
    for (uint32_t a = 0; a < sheet.Aisacs().Rows() && a < 16; ++a) audio::AisacControlId(sheet.Aisacs(), a);
    uint32_t size = 0;
    sheet.StreamHeaderCopy(&size);
    sheet.HasStreamBankArea();
}

void WalkSettings(const audio::SoundSettings& s) {
    // "Default", "Rain", "Ground" and "Grass" match the seeded settings file; renaming one there
    // without changing it here turns its lookup into a miss.
    s.CategoryIndexByName("Default");
    s.CategoryIndexById(1);
    s.VoiceLimits();
    // The 16 rows are fixed rather than taken from a count, so shorter tables are also asked for
    // rows they don't have.
    for (uint32_t row = 0; row < 16; ++row) {
        audio::BusInfo bus;
        s.BusByRow(row, &bus);
        audio::SendInfo send;
        s.SendByRow(row, &send);
        uint32_t slots[64];
        int32_t effect = 0;
        // The room in slots is passed in bytes, 256 for 64 entries.
        s.EffectParameters(row, &effect, slots, sizeof(slots));
        audio::DspSnapshotInfo snapshot;
        s.DspSnapshotByIndex(row, &snapshot);
    }
    audio::GameVariableInfo variable;
    s.GameVariableByName("Rain", &variable);
    int32_t selector = 0, label = 0;
    s.SelectorLabel("Ground", "Grass", &selector, &label);
    s.SnapshotOfSetting("DspBusSetting_0", "Snap");
}

}  // namespace

// The first corpus entries: a cue sheet with waveform, synth and sequence
// cues, graphs, controls and a memory bank; a streamed one; a settings file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    datakit::AcbSpec spec;
    spec.name = "seed";
    spec.cues = {{0, "se", 1, 0, "", 500}, {1, "music", 2, 0, "loop", 0}, {3, "pair", 3, 0, "", 0},
                 {4, "", 5, 0, "", 0}};
    spec.waveforms = {{0, 2, false, 1, false, 48000, 1024}, {1, 2, false, 2, true, 44100, 4096}};
    // Its two items name waveforms 0 and 1, so the item loop in Walk has more than one step to
    // take.
    spec.synths = {{0, {{1, 0}, {1, 1}}, 0, "voices"}};
    spec.sequences = {{0, {0}, 0xFFFF}};
    spec.commands = {datakit::CategoryCommand({1, 2})};
    spec.graphs = {{0, {0.0f, 0.5f, 1.0f}, {0, 100, 50}}};
    spec.aisacs = {{0, 3, 0.5f, 0xFFFF, {0}}};
    spec.strings = {"pair"};
    spec.cueLinks = {{1, 0}};
    spec.memoryWaveBank = datakit::WriteAfs2({{0, std::vector<uint8_t>(64, 1)}, {1, std::vector<uint8_t>(96, 2)}});
    fuzzseeds::WriteSeed("memory.acb", datakit::WriteAcb(spec));
    // Copied once the first spec is complete, so it keeps the cues, synths and graphs and differs
    // only in where the waves lie: no memory bank, waveform 1 streamed, and a header copy taken
    // from a bank holding entry 1 alone.
    datakit::AcbSpec streamed = spec;
    streamed.memoryWaveBank.clear();
    streamed.waveforms[1].streaming = true;
    streamed.streamBank = true;
    streamed.streamHeaderCopy = datakit::Afs2HeaderOf(datakit::WriteAfs2({{1, std::vector<uint8_t>(96, 2)}}));
    fuzzseeds::WriteSeed("streamed.acb", datakit::WriteAcb(streamed));
    datakit::AcfSpec settings;
    settings.categories = {{1, 0, "Default"}, {2, 1, "Voice"}};
    settings.gameVariables = {{0, "Rain", 0.25f}};
    settings.selectors = {{"Ground", {"Grass", "Stone"}}};
    fuzzseeds::WriteSeed("settings.acf", datakit::WriteAcf(settings));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> settingsBytes(data, data + size);
    audio::SoundSettings settings;
    if (settings.Bind(settingsBytes.data(), settingsBytes.size(), {})) WalkSettings(settings);

    // The second round passes the settings object even if its Bind failed above, so sheets also
    // meet an unbound one.
    const audio::SoundSettings* const kRegistered[] = {nullptr, &settings};
    for (const audio::SoundSettings* registered : kRegistered) {
        // Each round binds a fresh copy, so nothing written to the bytes in one round reaches the
        // next.
        std::vector<uint8_t> bytes(data, data + size);
        audio::CueSheet sheet;
        // The result is ignored on purpose of the walk: every lookup in Walk also has to cope with
        // a sheet that did not bind.
        sheet.Bind(bytes.data(), bytes.size(), registered);
        Walk(sheet);
        // Runs while bytes is still alive, as does the sheet's destructor, since the sheet is
        // declared after the buffer.
        sheet.Clear();
    }
    return 0;
}
