/*
 * Builds ACF images in memory and checks what SoundSettings reads back from them, then does the
 * same for the cue sheet tables that the playback helpers use. The settings tests start from
 * Spec(), change the fields they care about and pass the result to Bind(), which writes the image
 * and binds it. Lookups are then checked by return value and, where a miss is reported, by the
 * text that a message capture collected. A capture has to exist before the call whose message it
 * should hold.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/CueSheet.h"
#include "formats/PlaybackTables.h"
#include "formats/SoundSettings.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/common/ByteWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"

using audio::SoundSettings;
using datakit::AcfSpec;

namespace sound_settings_test {

// The content is picked so that mix-ups show. Voice limit groups are given out of name order, and
// the game variable ids 3 and 7 differ from their rows 0 and 1, so using an id as a row would
// fail.
AcfSpec Spec() {
    AcfSpec spec;
    spec.identity = {1, 2, 3};
    spec.name = "settings";
    spec.voiceLimitGroups = {{"Footsteps", 4}, {"Explosions", 8}};
    spec.categories = {{0, 0, "Default"}, {1, 0, "Voice"}, {2, 1, "Music"}};
    spec.gameVariables = {{3, "Rain", 0.25f}, {7, "Wind", 0.5f}};
    spec.aisacControls = {{"Distance", 1}};
    spec.globalAisacs = {"Ducking"};
    spec.selectors = {{"Ground", {"Grass", "Stone"}}};
    spec.buses = {{0, "MasterOut"}, {1, "Reverb"}};
    spec.dspSettings = {"DspBusSetting_0"};
    return spec;
}

// Holds the image next to the settings bound to it. Members are destroyed in reverse order, so the
// settings go before the bytes they were bound to.
struct Bound {
    std::vector<uint8_t> bytes;
    SoundSettings settings;
    bool ok = false;
};

// A refused image is recorded in ok and not asserted here, because the gate tests expect some
// bindings to fail. Callers that need a bound object assert ok themselves.
void Bind(Bound& b, const AcfSpec& spec, const audio::SettingsLimits& limits = {}) {
    b.bytes = datakit::WriteAcf(spec);
    b.ok = b.settings.Bind(b.bytes.data(), b.bytes.size(), limits);
}

// Gives a float's bit pattern, since EffectParameters fills 32-bit words. memcpy avoids reading a
// float through an integer pointer; 3.0f gives 0x40400000.
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}


TEST(SoundSettings, VersionAndTargetGates) {
    // The first two versions are neighbours, which pins the limit: 0x00045FFF is refused and
    // 0x00046000 binds. The two target cases share one version, so the target alone decides
    // between them. A null message means that no text is checked.
    struct Case {
        const char* name;
        uint32_t version;
        uint8_t target;
        bool binds;
        const char* message;
    } const kCases[] = {
        {"0x00045FFF", 0x00045FFF, 0, false, "E2010031601:ACF file is made by older format."},
        {"0x00046000", 0x00046000, 0, true, nullptr},
        {"target 6", 0x01110000, 6, true, nullptr},
        {"target 4", 0x01110000, 4, false, "E2014031001:This ACF file is for 32bit environment."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message from an earlier case cannot satisfy this one.
        formatstest::KitMessageCapture messages;
        AcfSpec spec = Spec();
        spec.version = c.version;
        spec.target = c.target;
        Bound b;
        Bind(b, spec);
        EXPECT_EQ(b.ok, c.binds);
        EXPECT_EQ(b.settings.IsBound(), c.binds);
        if (c.message) {
            EXPECT_TRUE(messages.Has(c.message));
        }
    }
    formatstest::KitMessageCapture messages;
    SoundSettings empty;
    // The pointer is valid and just the size is zero, so the refusal must come from the size
    // check.
    uint8_t none = 0;
    EXPECT_FALSE(empty.Bind(&none, 0, {}));
    EXPECT_TRUE(messages.Has("E2013022705:The buffer size of ACF is zero."));
}

TEST(SoundSettings, LookupsByNameIdAndRow) {
    formatstest::KitMessageCapture messages;
    Bound b;
    Bind(b, Spec());
    ASSERT_TRUE(b.ok);
    const SoundSettings& s = b.settings;
    EXPECT_STREQ(s.Name(), "settings");
    EXPECT_EQ(s.Identity()[1], 2);
    EXPECT_EQ(s.CategoryIndexByName("Music"), 2);
    EXPECT_EQ(s.CategoryIndexByName("Nothing"), -1);
    EXPECT_EQ(s.CategoryIndexById(1), 1);
    EXPECT_EQ(s.CategoryIndexById(9), -1);
    EXPECT_TRUE(messages.Has("E2013013001:Specified category id '9' is not found."));
    EXPECT_STREQ(s.CategoryName(2), "Music");
    // Groups are sorted by name: Explosions, Footsteps.
    EXPECT_EQ(s.VoiceLimitGroupByName("Footsteps"), 1);
    // The limits follow the sorted group order, not the order in Spec(): Explosions with 8 comes
    // before Footsteps with 4.
    EXPECT_EQ(s.VoiceLimits(), (std::vector<uint32_t>{8, 4}));
    audio::GameVariableInfo variable;
    ASSERT_TRUE(s.GameVariableByName("Wind", &variable));
    EXPECT_EQ(variable.id, 7);
    EXPECT_EQ(variable.value, 0.5f);
    ASSERT_TRUE(s.GameVariableById(3, &variable));
    EXPECT_STREQ(variable.name, "Rain");
    EXPECT_FALSE(s.GameVariableById(4, &variable));
    int32_t selector = -1, label = -1;
    ASSERT_TRUE(s.SelectorLabel("Ground", "Stone", &selector, &label));
    // The label index counts within its selector: Grass is 0, Stone is 1.
    EXPECT_EQ(label, 1);
    EXPECT_FALSE(s.HasSelectorLabel("Ground", "Sand"));
    EXPECT_TRUE(messages.Has("E2013080933:Specified selector label 'Sand' is not found."));
    EXPECT_TRUE(s.HasBus("Reverb"));
    EXPECT_EQ(s.GlobalAisacByName("Ducking"), 0);
    audio::DspSettingInfo setting;
    ASSERT_TRUE(s.DspSettingByName("DspBusSetting_0", &setting));
    EXPECT_EQ(setting.busCount, 2);
}

TEST(SoundSettings, CategoryGroupsNeedTheirCount) {
    AcfSpec spec = Spec();
    // Two group numbers are in use, 0 and 3, but the limit must cover the highest number: 3 needs
    // room for 4 groups. A limit of 3 is therefore refused although it exceeds the count of groups
    // used.
    spec.categories = {{0, 0, "A"}, {1, 0, "B"}, {2, 3, "C"}};
    Bound b;
    Bind(b, spec);
    ASSERT_TRUE(b.ok);
    for (int32_t groups : {3, 4}) {
        SCOPED_TRACE(groups);
        formatstest::KitMessageCapture messages;
        audio::SettingsLimits limits;
        limits.maxCategoryGroups = groups;
        EXPECT_EQ(b.settings.CheckCategories(&limits), groups == 4);
        if (groups == 4) {
            EXPECT_EQ(limits.maxCategoryGroups, 4);
            EXPECT_EQ(limits.maxCategories, 3);
        } else {
            EXPECT_TRUE(messages.Has("E2010051302"));
        }
    }
}

TEST(SoundSettings, BusesNamedByNumberWithoutANameColumn) {
    AcfSpec spec = Spec();
    spec.busColumns = 10;
    spec.buses = {{2, ""}, {9, ""}};
    Bound b;
    Bind(b, spec);
    ASSERT_TRUE(b.ok);
    audio::BusInfo bus;
    ASSERT_TRUE(b.settings.BusByRow(0, &bus));
    // The name comes from the bus number, not the row: row 0 holds bus 2 and reads as BUS2.
    EXPECT_STREQ(bus.name, "BUS2");
    EXPECT_FALSE(b.settings.BusByRow(1, &bus));  // numbers go up to 7
    EXPECT_TRUE(b.settings.HasBus("BUS2"));
}

TEST(SoundSettings, EffectKindsAndParameters) {
    // The parameters are stored big-endian but compared below as host words, so the reader has to
    // swap them.
    datakit::ByteWriter blob(datakit::Endian::Big);
    blob.F32(3.0f);
    blob.F32(5.0f);
    blob.F32(7.0f);
    AcfSpec spec = Spec();
    spec.effects = {{70, {}, -1}, {115, {}, -1}, {2, blob.Bytes(), -1}, {1, {}, -1}};
    struct Case {
        uint32_t version;
        // From version 0x00600000 on, the stored 3, 5, 7 come back as they are. One version below,
        // the slots read 6, 3, 5: the first two stored values move up by one slot, a 6 stands in
        // front and the 7 is dropped.
        uint32_t slots[3];
    } const kCases[] = {
        {0x00600000, {Bits(3.0f), Bits(5.0f), Bits(7.0f)}},
        {0x005FFFFF, {Bits(6.0f), Bits(3.0f), Bits(5.0f)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        spec.version = c.version;
        Bound b;
        Bind(b, spec);
        ASSERT_TRUE(b.ok);
        // The starting 9 differs from the expected kind, so the check proves that the call wrote
        // it.
        uint8_t kind = 9, code = 0;
        ASSERT_TRUE(b.settings.EffectKind(0, &kind, &code));
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(code, 6);
        EXPECT_FALSE(b.settings.EffectKind(1, &kind, &code));
        uint32_t slots[64];
        int32_t effect = 0;
        ASSERT_EQ(b.settings.EffectParameters(2, &effect, slots, sizeof(slots)), 12u);
        EXPECT_EQ(effect, 4);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(slots[i], c.slots[i]) << i;
        formatstest::KitMessageCapture messages;
        // The capacity is in bytes. This effect has no stored parameters, yet 31 bytes are
        // refused, so the room needed does not follow from the stored blob.
        EXPECT_EQ(b.settings.EffectParameters(3, &effect, slots, 31), 0u);
        EXPECT_TRUE(messages.Has("W2011020158:Size is not enough."));
    }
}

TEST(PlaybackTables, AisacIdsGraphsAndSynthItems) {
    // The top bit is kept, and in the rest the ten-thousands digit moves down to the thousands:
    // 10005 gives 1000 + 5, 20001 gives 2000 + 1. 9999 has no such digit and stays.
    struct Fold {
        uint16_t stored, id;
    } const kFolds[] = {{10005, 1005}, {32768 + 20001, 32768 + 2001}, {9999, 9999}, {30000, 3000}};
    for (const Fold& f : kFolds) EXPECT_EQ(audio::FoldAisacControlId(f.stored), f.id) << f.stored;

    datakit::AcbSpec spec;
    spec.cues = {{1, "c", 1, 0}};
    spec.waveforms = {{0}};
    spec.graphs = {{6, {0.0f, 1.0f}, {0, 100}}};
    spec.synths = {{2, {{1, 0}, {1, 1}, {1, 2}}}, {0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}}};
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    audio::CueSheet sheet;
    ASSERT_TRUE(sheet.Bind(bytes.data(), bytes.size(), nullptr));
    // The stored 100 reads as 1.0, so halfway between the points gives 0.5. Inputs outside 0 to 1
    // take the value of the nearer end point.
    EXPECT_FLOAT_EQ(audio::EvaluateGraph(sheet.Graphs(), 0, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(audio::EvaluateGraph(sheet.Graphs(), 0, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(audio::EvaluateGraph(sheet.Graphs(), 0, -1.0f), 0.0f);
    // The cached last input answers without looking at the points again.
    EXPECT_FLOAT_EQ(audio::EvaluateGraph(sheet.Graphs(), 0, -1.0f), 0.0f);
    EXPECT_EQ(audio::SynthItemCount(sheet.Synths(), 0), 3u);
    EXPECT_EQ(audio::SynthItemCount(sheet.Synths(), 1), 6u);
    uint16_t kind = 0, index = 0;
    ASSERT_TRUE(audio::SynthItem(sheet.Synths(), 0, 2, &kind, &index));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(index, 2);
    // Item numbers start at 0, so 3 is one past the last of three items.
    EXPECT_FALSE(audio::SynthItem(sheet.Synths(), 0, 3, &kind, &index));
    // Run-time cells start as none.
    EXPECT_EQ(sheet.Synths().U16(0, 7), 0xFFFF);
}

}  // namespace sound_settings_test
