// The console's game-data commands over a manager with the sample package:
// the range each checks and what it changes.
#include <gtest/gtest.h>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "tests/support/TestSupport.h"

namespace {

// Packs each integer into its own argument, in order. The argument is zeroed first, so its other
// fields hold nothing stray.
xgs::debug::CommandArgs Ints(std::initializer_list<int32_t> values) {
    xgs::debug::CommandArgs args;
    for (int32_t v : values) {
        xgs::debug::CommandArg a{};
        a.i = v;
        args.Append(a);
    }
    return args;
}

TEST(GameDataCommandsTest, CommandsCheckTheirRanges) {
    testsupport::TempDir dir;
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    // The manager opens its package through APP:/, so the mount must precede the creation, which
    // writes the package into the folder through the callback.
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(dir.Path() + "/"));
    GameDataMgr* data = samplegamedata::Create(
        [&dir](const std::string& path, const std::vector<uint8_t>& bytes) { ASSERT_TRUE(dir.Write(path, bytes)); });
    ASSERT_EQ(data->GetModeCount(), 3) << "the campaign, the local versus mode and the online mode";
    // Read from the loaded package, so the mission cases sit on both sides of its real limit: the
    // count is refused and the count minus 1 is accepted.
    const int32_t count = data->GetMissionCount();
    ASSERT_GE(count, 6);
    struct Case {
        const char* name;
        bool (*handler)(const xgs::debug::CommandArgs&);
        int32_t value;
        bool result;
    };
    // The cases run in order on one manager. The last accepted difficulty is 4 and the only
    // accepted mode is 0, which is what the checks after the loop expect.
    const Case kCases[] = {
        {"set_mode 3 (three modes)", &db::SetMode, 3, false},
        {"set_mode -1", &db::SetMode, -1, false},
        {"set_mode 0", &db::SetMode, 0, true},
        {"difficulty 5", &db::Difficulty, 5, false},
        {"difficulty -1", &db::Difficulty, -1, false},
        {"difficulty 0", &db::Difficulty, 0, true},
        {"difficulty 4", &db::Difficulty, 4, true},
        {"set_mission_no -1", &db::SetMissionNo, -1, false},
        {"set_mission_no (the count)", &db::SetMissionNo, count, false},
        {"set_mission_no (the last)", &db::SetMissionNo, count - 1, true},
        {"set_mission_no 0", &db::SetMissionNo, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.handler(Ints({c.value})), c.result);
    }
    EXPECT_EQ(data->GetDifficulty(), 4);
    EXPECT_EQ(data->GetCurrentMode(), 0);
    GameDataMgr::DestroyInstance();
    // 1 is within the range, so the refusal can come only from the missing manager.
    EXPECT_FALSE(db::Difficulty(Ints({1})));
    tpk::fs::IoPathConverter::DestroyInstance();
}

}  // namespace
