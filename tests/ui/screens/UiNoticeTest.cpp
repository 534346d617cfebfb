// The notice lines: posting order, 10 opaque seconds then 10 fading frames,
// the newest 8 kept, the layout's scale on a narrower back buffer, and the
// numbered mission title in the current language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/TextConvert.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/ui/framework/dialogs/DialogRig.h"
#include "ui/screens/UiNotice.h"

namespace notice_test {

using datakit::TpoNode;

// Drives the notice in two ways: Frame runs the whole system, while Step updates the notice alone
// with a chosen time. Open hands out a raw pointer, which is good only as long as the system keeps
// the notice, and the tests check it for null first.
class UiNoticeTest : public dialogrig::DialogTest {
protected:
    UiNotice* Open() {
        weak = system->Create<UiNotice>();
        return xgs::ui::LockAs<UiNotice>(weak).object;
    }
    static std::vector<std::u16string> Texts(const UiNotice& notice) {
        std::vector<std::u16string> out;
        for (const auto& line : notice.GetLines()) out.push_back(line.text);
        return out;
    }
    // One update of the notice itself with the elapsed seconds.
    static void Step(UiNotice& notice, float elapsed) {
        // Only the elapsed time is set; the other fields keep their defaults.
        xgs::ui::Object::UpdateParam param;
        param.elapsed = elapsed;
        notice.Update(param);
    }

    xgs::ui::ObjectWeak weak;
};

TEST_F(UiNoticeTest, LinesPostedInOneFrameShowInPostingOrderAndOtherMessagesAreIgnored) {
    UiNotice* notice = Open();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetKind(), 6);
    EXPECT_EQ(notice->GetLayer(), 7);
    EXPECT_EQ(notice->GetSpaceMode(), 1);
    PostNotice(u"first");
    PostNotice(u"second");
    EXPECT_TRUE(Traced("message = first"));
    system->SendMessage(11, nullptr);  // another type: no line
    Frame();
    EXPECT_EQ(Texts(*notice), (std::vector<std::u16string>{u"first", u"second"}));
}

TEST_F(UiNoticeTest, ALineStaysOpaqueTenSecondsAndIsGoneTenFramesLater) {
    UiNotice* notice = Open();
    ASSERT_NE(notice, nullptr);
    PostNotice(u"hello");
    Frame();  // merges the overlay into the system's lists
    ASSERT_EQ(notice->GetLines().size(), 1u);
    // The frame above may already have aged the line, so only the rest is added: at 0.1 seconds
    // the step is 9.9. The line then stands at 10 and must still be fully opaque, so the limit
    // itself belongs to the opaque time.
    Step(*notice, 10.0f - notice->GetLines()[0].elapsed);
    ASSERT_EQ(notice->GetLines().size(), 1u);
    EXPECT_FLOAT_EQ(notice->GetLines()[0].opacity, 1.0f) << "opaque through its 10 seconds";
    // Each step takes a tenth: 0.9 after the first, 0.1 after the ninth. The tenth removes the
    // line, so its opacity is not read there; the list would be empty.
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(notice->GetLines().size(), 1u);
        Step(*notice, 1.0f / 60.0f);
        if (frame < 10) EXPECT_NEAR(notice->GetLines()[0].opacity, 1.0f - 0.1f * static_cast<float>(frame), 1e-5f);
    }
    EXPECT_TRUE(notice->GetLines().empty()) << "gone after the tenth fading frame";
}

TEST_F(UiNoticeTest, ANinthLineDropsTheOldest) {
    UiNotice* notice = Open();
    ASSERT_NE(notice, nullptr);
    // Posts "0" to "8", one more than the limit, so "0" goes and "1" to "8" stay. No frame runs
    // before the lines are read, so both adding and dropping must happen while posting.
    for (int i = 0; i < 9; ++i) PostNotice(tpk::text::Utf8ToUtf16(std::to_string(i)).c_str());
    const std::vector<std::u16string> texts = Texts(*notice);
    ASSERT_EQ(texts.size(), UiNotice::kMaxLines);
    EXPECT_EQ(texts.front(), u"1");
    EXPECT_EQ(texts.back(), u"8");
    EXPECT_TRUE(Traced("UiNotice( more than 8 lines : the oldest goes )"));
}

TEST_F(UiNoticeTest, TheLayoutScalesWithTheBackBufferWidthAndStacksFromThreeHundred) {
    struct Case {
        const char* name;
        float width;
        float scale;
        float x;
    };
    // The scale is the width over 1920: 1280 / 1920 is 0.6667, which moves the text from x 100 to
    // 66.67. The vertical values and the box margins below are expected to be the same for both
    // widths.
    const Case kCases[] = {{"1920", 1920.0f, 1.0f, 100.0f}, {"1280", 1280.0f, 0.6666667f, 66.666667f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A text 200 wide and 30 high at opacity 0.5, placed at the top pen position.
        const UiNotice::Placement first = UiNotice::Place(c.width, UiNotice::kTop, 200.0f, 30.0f, 0.5f);
        EXPECT_NEAR(first.scale, c.scale, 1e-4f);
        EXPECT_NEAR(first.textX, c.x, 1e-3f);
        EXPECT_FLOAT_EQ(first.textY, 300.0f);
        EXPECT_FLOAT_EQ(first.boxAlpha, 0.2f);
        // Corners: right top, left top, right bottom, left bottom, 4 out.
        EXPECT_NEAR(first.box[1][0], c.x - 4.0f, 1e-3f);
        EXPECT_FLOAT_EQ(first.box[1][1], 296.0f);
        // The box is 4 wider on both sides, 200 + 8 = 208, and likewise 30 + 8 = 38 high. Its
        // bottom lies at 334, and the next line's pen starts 8 below that, at 342.
        EXPECT_NEAR(first.box[0][0], c.x - 4.0f + 208.0f, 1e-3f);
        EXPECT_FLOAT_EQ(first.box[3][1], 296.0f + 38.0f);
        EXPECT_FLOAT_EQ(first.nextPenY, 342.0f);
    }
}

// The sample game data with a mission text table of twelve rows.
class MissionTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // Maps APP:/ to the temporary directory before the sample data is created, whose files are
        // written there.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        std::vector<TpoNode> rows;
        for (int i = 0; i < 12; ++i) {
            const std::u16string n = tpk::text::Utf8ToUtf16(std::to_string(i + 1));
            // Columns 0, 2 and 4 hold the names for languages 0, 1 and 2, as the expected titles
            // show. The number in the name is the row index plus one, so a wrong row is visible in
            // the title.
            rows.push_back(TpoNode::Array({TpoNode::String(u"作戦" + n), TpoNode::Int(0),
                                           TpoNode::String(u"Operation " + n), TpoNode::String(u"about"),
                                           TpoNode::String(u"行动" + n)}));
        }
        datakit::TpoWriter texts;
        texts.Add(u"table", TpoNode::Array(rows));
        const std::vector<uint8_t> twelve = texts.Write(datakit::Endian::Little);
        // Swaps in the twelve rows for the mission text file alone; the other files are written as
        // they come.
        data = samplegamedata::Create([&](const std::string& path, const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(m_dir.Write(path, path == "GAMEDATA/MISSIONTEXT.TPO" ? twelve : bytes));
        });
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the game data first, then the path converter.
        GameDataMgr::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
    }

    testsupport::TempDir m_dir;
    GameDataMgr* data = nullptr;
};

TEST_F(MissionTitleTest, TheTitleIsTheNumberAPointAndTheNameOfTheLanguage) {
    ASSERT_NE(data, nullptr);
    struct Case {
        int32_t language;
        int32_t index;
        const char16_t* title;
    };
    // The index counts from zero and the title from one, so 11 gives "12." and the name. Index 12
    // lies past the last row, 11, and yields "13." with no name, while the trace names the mission
    // by its index, 12.
    const Case kCases[] = {
        {0, 11, u"12.作戦12"}, {1, 11, u"12.Operation 12"}, {2, 11, u"12.行动12"}, {1, 0, u"1.Operation 1"},
        {1, 12, u"13."},  // no such mission: the number alone
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index * 10 + c.language);
        // The language changes on data that is already loaded, and the next title must follow it.
        data->SetTextLanguage(c.language);
        // A new capture for each case, so a message traced by an earlier one cannot satisfy the
        // check.
        testsupport::TraceCapture trace;
        EXPECT_EQ(FormatMissionTitle(c.index), c.title);
        if (c.index == 12) EXPECT_TRUE(trace.Contains("FormatMissionTitle( mission 12 has no text )"));
    }
}

}  // namespace notice_test
