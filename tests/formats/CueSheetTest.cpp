/*
 * Writes sound banks from an AcbSpec, binds them to a CueSheet and checks which banks are
 * accepted, which messages are posted and what the lookups return. Spec gives a small valid bank;
 * each test changes the few fields it is about and passes the result to Bind, which keeps image
 * and sheet together in a Sheet. Message captures are created before the call they observe.
 * Refusal is kept apart from complaint: a wrong version, target or size stops the bind, while a
 * mismatch with the settings only posts a message.
 */
#include <gtest/gtest.h>

#include "formats/CueSheet.h"
#include "formats/SoundSettings.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/sound/SoundBankWriter.h"

using audio::CueSheet;
using datakit::AcbSpec;

namespace cue_sheet_test {

// The cues are out of name order on purpose of the lookups: "beta" is index 0 and "alpha" index 1.
// "beta" refers straight to the waveform and "alpha" to the synth, whose command supplies the
// categories. Waveform id 5 must match the id in the memory wave bank, or its data would not be
// found.
AcbSpec Spec() {
    AcbSpec spec;
    spec.name = "bank";
    spec.cues = {{10, "beta", 1, 0}, {20, "alpha", 2, 0}};
    spec.waveforms = {{5, 2, false, 1, false, 48000, 4800}};
    spec.synths = {{0, {{1, 0}}, 0}};
    spec.commands = {datakit::CategoryCommand({1, 0})};
    spec.memoryWaveBank = datakit::WriteAfs2({{5, std::vector<uint8_t>(40, 0xAB)}});
    return spec;
}

// `bytes` is declared before `sheet` and so destroyed after it, which keeps the bank image alive
// for as long as the sheet bound to it.
struct Sheet {
    std::vector<uint8_t> bytes;
    CueSheet sheet;
    bool ok = false;
};

// Stores the outcome in `ok` instead of asserting, because several tests expect a refusal. Null
// settings stand for no registered settings.
void Bind(Sheet& s, const AcbSpec& spec, const audio::SoundSettings* settings = nullptr) {
    s.bytes = datakit::WriteAcb(spec);
    s.ok = s.sheet.Bind(s.bytes.data(), s.bytes.size(), settings);
}


TEST(CueSheet, VersionAndTargetGates) {
    struct Case {
        const char* name;
        uint32_t version;
        uint8_t target;
        bool binds;
        const char* message;
    } const kCases[] = {
        {"0x00065FFF", 0x00065FFF, 0, false, "E2010022307:ACB file is made by older format. Please update ADX2 library."},
        {"0x00066000", 0x00066000, 0, true, nullptr},
        {"target 6", 0x01230000, 6, true, nullptr},
        {"target 4", 0x01230000, 4, false,
         "E2014031002:This ACB file is for 32bit environment. Cannot use the data for 32bit environment in 64bit "
         "environment."},
    };
    // 0x00066000 is the lowest version accepted, and one less is refused. Each refusal has to post
    // its specific message and the general one about the failed initialization.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        formatstest::KitMessageCapture messages;
        AcbSpec spec = Spec();
        spec.version = c.version;
        spec.target = c.target;
        Sheet s;
        Bind(s, spec);
        EXPECT_EQ(s.ok, c.binds);
        EXPECT_EQ(s.sheet.HasCueSheet(), c.binds);
        if (c.message) {
            EXPECT_TRUE(messages.Has(c.message));
            EXPECT_TRUE(messages.Has("E2009120814:Failed to initialize CriAtomTblCsb."));
        }
    }
}

TEST(CueSheet, LookupsAndCueInformation) {
    Sheet s;
    Bind(s, Spec());
    ASSERT_TRUE(s.ok);
    const CueSheet& sheet = s.sheet;
    EXPECT_STREQ(sheet.Name(), "bank");
    EXPECT_EQ(sheet.CueCount(), 2u);
    EXPECT_EQ(sheet.CueIndexFromName("alpha"), 1);
    EXPECT_EQ(sheet.CueIndexFromName("gamma"), -1);
    EXPECT_EQ(sheet.CueIndexFromId(10), 0);
    EXPECT_STREQ(sheet.CueNameFromIndex(0), "beta");
    audio::CueInfo info;
    // Cue information is asked for by index, not by id: index 1 is the cue with id 20.
    ASSERT_TRUE(sheet.GetCueInfo(1, &info));
    EXPECT_EQ(info.id, 20u);
    EXPECT_STREQ(info.name, "alpha");
    // Without settings, category ids 0 and 1 are rows 0 and 1.
    EXPECT_EQ(info.categories[0], 1);
    EXPECT_EQ(info.categories[1], 0);
    // 0xFFFF marks a category slot that is not used.
    EXPECT_EQ(info.categories[2], 0xFFFF);
    ASSERT_TRUE(sheet.GetCueInfo(0, &info));
    EXPECT_EQ(info.categories[0], 0xFFFF);  // a waveform cue has no categories
    // With two cues, index 2 is the first one out of range; 0xFFFF is refused like any other index
    // past the end.
    EXPECT_FALSE(sheet.GetCueInfo(0xFFFF, &info));
    EXPECT_FALSE(sheet.GetCueInfo(2, &info));

    audio::WaveformInfo wave;
    ASSERT_TRUE(sheet.GetWaveform(0, &wave));
    ASSERT_NE(sheet.MemoryWaveBank(), nullptr);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // The waveform row gives an id, not a position, and the wave bank is searched with that id.
    ASSERT_TRUE(sheet.MemoryWaveBank()->FindInMemory(wave.id, &data, &size));
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(data[0], 0xAB);
}

TEST(CueSheet, CueIdSearchOverSmallTables) {
    // Sizes 0 to 5 take in the empty table, a single row, and odd and even counts, where the end
    // conditions of a search are easiest to get wrong.
    for (uint32_t rows = 0; rows <= 5; ++rows) {
        SCOPED_TRACE(rows);
        AcbSpec spec = Spec();
        spec.cues.clear();
        for (uint32_t i = 0; i < rows; ++i) spec.cues.push_back({10 * (i + 1), "", 1, 0});
        Sheet s;
        Bind(s, spec);
        ASSERT_TRUE(s.ok);
        // Tries ids below the first, between rows and past the last. With 3 rows the ids are 10,
        // 20 and 30 and the loop runs to 45: 30 gives index 2, while 25 and 40 give -1.
        for (uint32_t id = 0; id <= 10 * rows + 15; ++id) {
            const int32_t want = (id % 10 == 0 && id >= 10 && id <= 10 * rows) ? static_cast<int32_t>(id / 10 - 1) : -1;
            EXPECT_EQ(s.sheet.CueIndexFromId(id), want) << id;
        }
    }
}

TEST(CueSheet, CueCountByBankKind) {
    struct Case {
        uint8_t kind;
        uint32_t count;
    } const kCases[] = {{0, 4}, {1, 2}, {2, 4}, {3, 4}, {4, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.kind));
        AcbSpec spec = Spec();
        spec.bankKind = c.kind;
        // The last two cues have no name and share the id 0x7FFFFFFF. Kind 1 leaves them out and
        // counts 2, kinds 0, 2 and 3 count all four rows, and kind 4 reports 0 although the rows
        // are there.
        spec.cues = {{1, "a", 1, 0}, {2, "b", 1, 0}, {0x7FFFFFFF, "", 1, 0}, {0x7FFFFFFF, "", 1, 0}};
        Sheet s;
        Bind(s, spec);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.sheet.CueCount(), c.count);
    }
}

TEST(CueSheet, EncodingCodesFold) {
    struct Case {
        uint8_t code, encoding, variant;
    } const kCases[] = {{14, 0, 2}, {15, 0, 1}, {16, 2, 2}, {17, 2, 1}, {2, 2, 0}, {6, 6, 0}};
    // Codes 14 and 15 are reported as encoding 0, and 16 and 17 as encoding 2, with the variant
    // telling each pair apart. Codes 2 and 6 pass through with variant 0.
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.code));
        AcbSpec spec = Spec();
        spec.waveforms[0].encoding = c.code;
        Sheet s;
        Bind(s, spec);
        audio::WaveformInfo wave;
        ASSERT_TRUE(s.sheet.GetWaveform(0, &wave));
        EXPECT_EQ(wave.encoding, c.encoding);
        EXPECT_EQ(wave.variant, c.variant);
    }
    EXPECT_STREQ(audio::EncodingName(6), "HCA-MX");
}

TEST(CueSheet, ConsistencyWithTheSettings) {
    datakit::AcfSpec acf;
    acf.identity = {9, 9, 9};
    acf.categories = {{0, 0, "Default"}};
    // Declared before `settings`, so the image is still there while the settings bound to it are
    // in use.
    std::vector<uint8_t> acfBytes = datakit::WriteAcf(acf);
    audio::SoundSettings settings;
    ASSERT_TRUE(settings.Bind(acfBytes.data(), acfBytes.size(), {}));

    struct Case {
        const char* name;
        datakit::Guid identity;
        uint32_t version;
        std::vector<datakit::AcbSettingsReference> references;
        bool withSettings;
        bool warning, failure;
    } const kCases[] = {
        {"no identity, no settings", {}, 0x01230000, {}, false, false, false},
        {"identity, no settings", {1}, 0x01230000, {}, false, true, false},
        {"same identity", {9, 9, 9}, 0x01230000, {}, true, false, false},
        {"other identity, old bank", {1}, 0x01150000, {}, true, false, true},
        {"other identity, items present", {1}, 0x01230000, {{3, "Default", "", 0}}, true, false, false},
        {"other identity, item missing", {1}, 0x01230000, {{3, "Music", "", 2}}, true, false, true},
    };
    // Equal identities end the check. If they differ, the bank of version 0x01150000 fails, while
    // one of version 0x01230000 is judged by its references: "Default" exists in the settings and
    // passes, "Music" does not and fails. Without settings, a bank that carries an identity gets
    // only the warning.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        formatstest::KitMessageCapture messages;
        AcbSpec spec = Spec();
        spec.settingsIdentity = c.identity;
        spec.version = c.version;
        spec.settingsReferences = c.references;
        Sheet s;
        Bind(s, spec, c.withSettings ? &settings : nullptr);
        EXPECT_TRUE(s.ok);  // a mismatch never refuses the bank
        EXPECT_EQ(messages.Has("W2010030405:ACF file is not registered."), c.warning);
        EXPECT_EQ(messages.Has("E2010022306:Failed in the consistency check of the ACF file."), c.failure);
    }
}

TEST(CueSheet, DamagedBanksAreRefused) {
    formatstest::KitMessageCapture messages;
    formatstest::FormatTraceCapture trace;
    Sheet good;
    Bind(good, Spec());
    ASSERT_TRUE(good.ok);
    struct Case {
        const char* name;
        size_t cut;
    } const kCases[] = {
        {"truncated header", 20},
        {"header cut in its data", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good.bytes;
        // A cut of 0 stands for half of the image, which keeps the start of the header but loses
        // data further on.
        const size_t size = c.cut ? c.cut : bytes.size() / 2;
        CueSheet sheet;
        EXPECT_FALSE(sheet.Bind(bytes.data(), size, nullptr));
        // A sheet whose bind was refused still answers lookups, with -1.
        EXPECT_EQ(sheet.CueIndexFromName("alpha"), -1);
    }
    // A work area smaller than its counts need is refused.
    AcbSpec spec = Spec();
    spec.workRecords = 2;
    spec.workNodes = 3;
    // The sum without the last term is 175, so 174 is one byte too few for these counts.
    spec.workAreaSize = 7 + 5 * 24 + 48 - 1;
    Sheet small;
    Bind(small, spec);
    EXPECT_FALSE(small.ok);
    // With the same counts a size of 0 binds, so in the spec it does not stand for an area of zero
    // bytes.
    spec.workAreaSize = 0;
    Sheet exact;
    Bind(exact, spec);
    EXPECT_TRUE(exact.ok);
    // Queries on a set without a cue sheet say why.
    messages.Clear();
    CueSheet none;
    EXPECT_EQ(none.CueIndexFromId(1), -1);
    EXPECT_TRUE(messages.Has("W2013022700:"));
    EXPECT_FALSE(none.HasStreamBankArea());
    EXPECT_TRUE(messages.Has("E2010031902:An ACB file is not yet loaded."));
}

}  // namespace cue_sheet_test
