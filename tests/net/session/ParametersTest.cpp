#include "net/session/Parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "tests/support/TestSupport.h"

namespace {

using net::Parameters;

std::vector<uint8_t> Bytes(const tpk::SerialStream& stream) {
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

TEST(ParametersTest, SetMarksOnlyRealChanges) {
    auto set = Parameters::Create();
    auto keyword = set->Set("ho", "1");
    ASSERT_TRUE(keyword);
    EXPECT_TRUE(keyword->IsChanged());
    set->MarkAll(false);

    EXPECT_EQ(set->Set("ho", "1").Get(), keyword.Get());
    EXPECT_FALSE(keyword->IsChanged());

    // The same text as the other kind is a change.
    set->SetWide("ho", u"1");
    EXPECT_EQ(keyword->GetKind(), Parameters::Keyword::kWide);
    EXPECT_EQ(keyword->GetWideText(), u"1");
    EXPECT_TRUE(keyword->IsChanged());
    set->MarkAll(false);
    set->SetWide("ho", u"1");
    EXPECT_FALSE(keyword->IsChanged());

    set->SetInt("cr", -7);
    EXPECT_EQ(set->Find("cr")->GetText(), "-7");
    EXPECT_FALSE(set->Find("CR"));
    EXPECT_EQ(set->Count(), 2u);
}

TEST(ParametersTest, GetIntReadsALeadingDecimalNumber) {
    struct Case {
        const char* name;
        std::u16string text;
        bool read;
        int32_t value;
    };
    const Case kCases[] = {
        {"blank, digits, letters", u" 12xy", true, 12},
        {"letters only", u"abc", false, 99},
        {"empty", u"", false, 99},
        {"negative", u"-7", true, -7},
        {"plus and tab", u"\t+42", true, 42},
        {"sign without digits", u"-x", false, 99},
        {"clear rate", u"85.50", true, 85},
        {"saturates high", u"99999999999", true, 2147483647},
        {"saturates low", u"-99999999999", true, -2147483647 - 1},
    };
    auto set = Parameters::Create();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const bool wide : {false, true}) {
            auto keyword = wide ? set->SetWide("k", c.text) : set->Set("k", std::string(c.text.begin(), c.text.end()));
            int32_t value = 99;
            EXPECT_EQ(keyword->GetInt(value), c.read);
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ParametersTest, WriteChangedSendsChangedKeywordsInCreationOrder) {
    auto set = Parameters::Create();
    tpk::SerialStream stream;
    EXPECT_TRUE(set->WriteChanged(stream));
    EXPECT_EQ(stream.Size(), 0u);

    set->SetWide("nm", u"ab");
    set->Set("vc", "ab");
    set->Set("zz", "x");
    set->Find("zz")->SetChanged(false);
    ASSERT_TRUE(set->WriteChanged(stream));
    const std::vector<uint8_t> expected = {
        0xA0, 2, 'n', 'm', 0x01, 0xA0, 6, 'a', 0, 'b', 0, 0, 0,  // wide "ab": 6 bytes with its terminator
        0xA0, 2, 'v', 'c', 0x00, 0xA0, 2, 'a', 'b',              // narrow "ab": 2 bytes
    };
    EXPECT_EQ(Bytes(stream), expected);
    // Writing leaves the marks for the exchange to clear.
    EXPECT_TRUE(set->Find("nm")->IsChanged());

    // Read back on the other side: the wide value up to its first zero.
    auto copy = Parameters::Create();
    tpk::SerialStream received(stream);
    ASSERT_TRUE(copy->ReadAll(received));
    ASSERT_EQ(copy->Count(), 2u);
    EXPECT_EQ(copy->At(0)->GetName(), "nm");
    EXPECT_EQ(copy->At(0)->GetWideText(), u"ab");
    EXPECT_EQ(copy->At(1)->GetKind(), Parameters::Keyword::kNarrow);
    EXPECT_EQ(copy->At(1)->GetText(), "ab");
}

TEST(ParametersTest, AValueTooLongForABlockIsLeftOutWhole) {
    auto set = Parameters::Create();
    set->Set("long", std::string(2049, 'x'));
    set->Set("ok", "1");
    testsupport::TraceCapture trace;
    tpk::SerialStream stream;
    EXPECT_FALSE(set->WriteChanged(stream));
    EXPECT_TRUE(trace.Contains("Parameters::WriteChanged(keyword left out"));
    const std::vector<uint8_t> expected = {0xA0, 2, 'o', 'k', 0x00, 0xA0, 1, '1'};
    EXPECT_EQ(Bytes(stream), expected);
}

// Damaged change lists: each row breaks one rule after one good keyword.
TEST(ParametersTest, ReadAllStopsAtBadItemsAndKeepsWhatCameBefore) {
    tpk::SerialStream good;
    good.WriteBytes("ho", 2);
    good.WriteInt8(0);
    good.WriteBytes("1", 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
        const char* traceLine;
    };
    std::vector<uint8_t> longBlock = {0xA0 | (2049 >> 8), 2049 & 0xFF};
    longBlock.resize(longBlock.size() + 2049, 'n');
    const Case kCases[] = {
        {"name block over 2048 bytes", longBlock, "Parameters::ReadAll(bad name block"},
        {"value block over 2048 bytes",
         [&] {
             std::vector<uint8_t> tail = {0xA0, 1, 'v', 0x00};
             tail.insert(tail.end(), longBlock.begin(), longBlock.end());
             return tail;
         }(),
         "Parameters::ReadAll(bad value of v"},
        {"name cut short", {0xA0, 5, 'a'}, "Parameters::ReadAll(bad name block"},
        {"kind missing", {0xA0, 1, 'k'}, "Parameters::ReadAll(bad value of k"},
        {"value missing", {0xA0, 1, 'k', 0x00}, "Parameters::ReadAll(bad value of k"},
        {"kind cut short", {0xA0, 1, 'k', 0x64, 1}, "Parameters::ReadAll(bad value of k"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream wire(good);
        std::vector<uint8_t> bytes(good.Data(), good.Data() + good.Size());
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        wire.Assign(bytes.data(), bytes.size());
        auto set = Parameters::Create();
        testsupport::TraceCapture trace;
        EXPECT_FALSE(set->ReadAll(wire));
        EXPECT_TRUE(trace.Contains(c.traceLine));
        ASSERT_EQ(set->Count(), 1u);
        EXPECT_EQ(set->Find("ho")->GetText(), "1");
    }
}

TEST(ParametersTest, APeerCreatesAtMost64Keywords) {
    tpk::SerialStream stream;
    for (int i = 0; i < 70; ++i) {
        const std::string name = "k" + std::to_string(i);
        stream.WriteBytes(name.data(), name.size());
        stream.WriteInt8(0);
        stream.WriteBytes("1", 1);
    }
    // A known name still takes its new value after the limit.
    stream.WriteBytes("k0", 2);
    stream.WriteInt8(1);
    stream.WriteBytes("9\0\0", 4);
    auto set = Parameters::Create();
    tpk::SerialStream received(stream);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(set->ReadAll(received));
    EXPECT_EQ(set->Count(), Parameters::kMaxPeerKeywords);
    EXPECT_FALSE(set->Find("k64"));
    EXPECT_EQ(set->Find("k0")->GetWideText(), u"9");
    EXPECT_EQ(trace.Lines().size(), 1u);
    EXPECT_TRUE(trace.Contains("more than 64 keywords : k64 refused"));
}

}  // namespace
