// Room records, search and requests, the member values and the mission-start
// vote over the facade's fake room, game and lobby (a manual clock).
#include <gtest/gtest.h>

#include "base/data/SerialStream.h"
#include "net/session/Syncronize.h"
#include "net/sync/MissionStartVote.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomRecords.h"
#include "net/sync/SyncPoints.h"
#include "tests/net/sync/NetworkTestSupport.h"

namespace networktest {
namespace {

using net::PropertyValue;
using net::RoomPropertySet;
namespace P = net::RoomProperty;

// A found room carrying the properties the test gives.
class PropertyRoom final : public net::ILobby::Rooms::RoomInfo {
public:
    // The map is taken by value, so a test can change its own map afterwards and build a second
    // room from it without touching the first.
    explicit PropertyRoom(net::PropertyMap properties) { m_properties = std::move(properties); }
    // Hands out the same object on every call. Left empty, it gives a request nothing to wait on;
    // a test that drives a join to its end fills it before the request starts.
    SmartPtr<net::AsyncObject<IRoom::Join>> Join() override { return join; }
    // What Join hands out (empty by default).
    SmartPtr<net::AsyncObject<IRoom::Join>> join;
    // The limit 4 and the count 2 are fixed, and the found-room test expects them back as
    // memberLimit and memberCount, so changing them here breaks it.
    int32_t GetMemberLimit() override { return 4; }
    int32_t GetNumMembers() override { return 2; }
    uint64_t GetLobbyId() const override { return 7; }
};

// Reads one published member value as narrow text. A key that was not written gives "(none)",
// which keeps it apart from a key written as empty text, such as "cm" after a cancelled vote.
std::string Value(const Users::UserPtr& user, const char* key) {
    const SmartPtr<net::Parameters> set = user->GetParameters();
    // Held until the function returns, so the keyword is found and its text copied under the same
    // lock.
    tpk::th::ScopedLeave guard(set->Mutex());
    const net::Parameters::KeywordPtr keyword = set->Find(key);
    if (!keyword) return "(none)";
    // Wide text is narrowed one character at a time, which keeps plain ASCII such as the room name
    // "New" and would mangle anything beyond it.
    if (keyword->GetKind() == net::Parameters::Keyword::kWide)
        return std::string(keyword->GetWideText().begin(), keyword->GetWideText().end());
    return keyword->GetText();
}

class RoomRecordsTest : public NetworkFixture {};

TEST_F(RoomRecordsTest, QueriesFilterAsTheConditionsSay) {
    Initialize();
    ASSERT_TRUE(network->CreateLobbySession().IsValid());
    // One set of search conditions with the query it must build: mask is the value BuildQuery
    // returns, numbers are properties that must be there with these values, absent are properties
    // that must not be there.
    struct Case {
        const char* name;
        std::u16string keyword;
        int32_t mission;
        int32_t chat;
        bool chatOff;
        int32_t mask;
        std::vector<std::pair<uint32_t, int32_t>> numbers;
        std::vector<uint32_t> absent;
    };
    // The first case sets a mission and a chat wish next to the keyword: the keyword wins, both
    // are left out and the mask is 0. The second spreads mission 12 by five either way, so at
    // least 7 and at most 17. The third has chat -1, no wish, yet asks for chat 0 because the
    // player's own chat flag is off.
    const Case kCases[] = {
        {"keyword: the name, user text 1 and the constants only", u"Sample", 12, 1, false, 0,
         {{P::kUserText, 1}, {P::kZero, 0}, {P::kSearchable, 1}},
         {P::kMissionAtMost, P::kMissionAtLeast, P::kChat, RoomPropertySet::kTimeId}},
        {"mission 12 gives 7 to 17", u"", 12, -1, false, net::QueryMask::kMission,
         {{P::kMissionAtMost, 17}, {P::kMissionAtLeast, 7}, {P::kZero, 0}, {P::kSearchable, 1}},
         {P::kChat, P::kRoomName}},
        {"chat off for this player asks chat 0 even for any", u"", -1, -1, true, net::QueryMask::kChat,
         {{P::kChat, 0}},
         {P::kMissionAtMost}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        network->SetChatFlag(!c.chatOff);
        net::LobbyInfo::SearchInfo conditions;
        conditions.roomName = c.keyword;
        conditions.mission = c.mission;
        conditions.chat = c.chat;
        RoomPropertySet query;
        EXPECT_EQ(conditions.BuildQuery(query), c.mask);
        for (const auto& [id, value] : c.numbers) {
            // Presence is asserted before the value is read, so a property left out fails here
            // under its own id and not as a wrong number.
            ASSERT_TRUE(query.Map().count(id)) << std::hex << id;
            EXPECT_EQ(query.Get(id).AsInteger(), value) << std::hex << id;
        }
        for (uint32_t id : c.absent) EXPECT_FALSE(query.Map().count(id)) << std::hex << id;
        // A keyword query carries the name and no time property, as the first case's absent list
        // says; a query without a keyword carries the fixed query time instead.
        if (!c.keyword.empty()) EXPECT_EQ(query.Get(P::kRoomName).text, c.keyword);
        else EXPECT_EQ(query.Get(RoomPropertySet::kTimeId).number, net::kQueryTime);
    }
    EXPECT_EQ(net::FormatDateStamp(net::kQueryTime), u"date(2030/1/1 0:0:0)");
}

// Counts the calls as well as keeping the outcome, since a search that reported twice would
// otherwise look the same as one that reported once.
struct SearchReport {
    int32_t calls = 0;
    bool success = false;
    static void Callback(void* user, bool success, int32_t) {
        auto* report = static_cast<SearchReport*>(user);
        ++report->calls;
        report->success = success;
    }
};

// Update returns true while the search is still running. The answer comes at 300 ms, but the
// report waits for 2000 ms from the start: 300 + 1699 = 1999 is still too early, and one more
// millisecond ends it.
TEST_F(RoomRecordsTest, ASearchReportsOnlyAfterItsTimeAndMarksAFullPage) {
    Initialize();
    ASSERT_TRUE(network->CreateLobbySession().IsValid());
    net::RoomSearch fresh;
    EXPECT_FALSE(fresh.Update()) << "a search never started does not hold the lobby's first one back";

    // Twenty rooms make a full page and nineteen do not, so the two runs stand on either side of
    // that border.
    for (const int32_t page : {20, 19}) {
        SCOPED_TRACE(page);
        FakeLobby::s_last->page = page;
        net::RoomSearch search;
        SearchReport report;
        search.SetCallback(&SearchReport::Callback, &report);
        ASSERT_TRUE(search.Start(net::LobbyInfo::SearchInfo()));
        clock.AdvanceMs(300);
        FakeLobby::s_last->last->Answer();
        EXPECT_TRUE(search.Update()) << "answered in 300 ms";
        clock.AdvanceMs(1699);
        EXPECT_TRUE(search.Update());
        EXPECT_EQ(report.calls, 0);
        clock.AdvanceMs(1);
        EXPECT_FALSE(search.Update());
        EXPECT_EQ(report.calls, 1);
        EXPECT_TRUE(report.success);
        EXPECT_EQ(search.IsFullPage(), page == 20);
        // Asserted, not just expected, because the next lines index the second entry.
        ASSERT_EQ(search.GetFound().size(), static_cast<size_t>(page));
        // Rooms without properties stand as the placeholder.
        const net::LobbyInfo::RoomInfoPtr& second = search.GetFound()[1];
        EXPECT_EQ(second->roomName, net::kPlaceholderRoomName);
        EXPECT_EQ(second->hostName, u"1");
        EXPECT_EQ(second->mission, 10);
        EXPECT_FALSE(search.Update());
        EXPECT_EQ(report.calls, 1) << "reported once";
    }
}

// Names are cut to 20 characters: the 25-letter room name ends at T. A package name loses its
// label up to the colon and space, so "Label: Name" gives "Name"; one without a label is kept from
// its start and cut the same way.
TEST_F(RoomRecordsTest, AFoundRoomIsReadCutAndChecked) {
    net::PropertyMap p;
    p[P::kRoomName] = PropertyValue::Text(u"ABCDEFGHIJKLMNOPQRSTUVWXY", 2);  // 25
    p[P::kPackageEnglish] = PropertyValue::Text(u"Label: Name", 2);
    p[P::kPackageJapanese] = PropertyValue::Text(u"NoLabelButAVeryLongPackageName", 2);
    p[P::kMission] = PropertyValue::Integer(3, 2);
    p[P::kDifficulty] = PropertyValue::Integer(3, 2);
    p[P::kUserText] = PropertyValue::Integer(1, 2);
    p[P::kPhrase1] = PropertyValue::Integer(0x00020003, 2);
    PropertyRoom room(p);
    net::LobbyInfo::RoomInfo record;
    EXPECT_TRUE(record.ReadFoundRoom(room));
    EXPECT_EQ(record.roomName, u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(record.packageEnglish, u"Name");
    EXPECT_EQ(record.packageJapanese, u"NoLabelButAVeryLongP");
    EXPECT_EQ(record.mission, 3);
    // Difficulty is stored one higher than the game counts it, so the stored 3 is read as 2.
    // BuildRoomProperties does the reverse and writes a setup's 2 as 3.
    EXPECT_EQ(record.difficulty, 2);
    EXPECT_EQ(record.phrase1, 0x00020003);
    EXPECT_EQ(record.memberCount, 2);
    EXPECT_EQ(record.memberLimit, 4);

    // Out of the game data's range: left empty.
    p[P::kMission] = PropertyValue::Integer(game.missionCount, 2);
    p[P::kDifficulty] = PropertyValue::Integer(6, 2);
    // User text hidden: the neutral texts and no phrases.
    p[P::kUserText] = PropertyValue::Integer(0, 2);
    PropertyRoom hidden(p);
    // The same record is read a second time, so values left over from the first room would show:
    // mission 3, difficulty 2 and the phrase must all give way to -1. The phrase is still in the
    // map; the user text property at 0 is what hides it. Bad values do not make the read fail.
    EXPECT_TRUE(record.ReadFoundRoom(hidden));
    EXPECT_EQ(record.mission, -1);
    EXPECT_EQ(record.difficulty, -1);
    EXPECT_EQ(record.roomName, u"Online_UGC_RoomName");
    EXPECT_EQ(record.freeWord, u"Online_UGC_Freeword");
    EXPECT_EQ(record.phrase1, -1);
}

struct RequestReport {
    int32_t calls = 0;
    net::RoomRequest::Result result;
    // Copies the result, so the test can look at it after the callback has returned.
    static void Callback(void* user, const net::RoomRequest::Result& result) {
        auto* report = static_cast<RequestReport*>(user);
        ++report->calls;
        report->result = result;
    }
};

TEST_F(RoomRecordsTest, RequestsBuildTheRoomAndFindItsPackage) {
    Initialize();
    net::RoomSetup setup;
    setup.mission = 4;
    setup.difficulty = 2;
    setup.settings.SetDefaults();
    const std::u16string longName = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
    // Takes the first 20 of the 25 letters, the length at which a found room's name is cut as
    // well.
    std::copy_n(longName.begin(), 20, setup.settings.name);
    RoomPropertySet set;
    net::RoomRequest::BuildRoomProperties(setup, set, true, true);
    EXPECT_EQ(set.Get(P::kRoomName).text, u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(set.Get(P::kMission).AsInteger(), 4);
    EXPECT_EQ(set.Get(P::kMissionCopy).AsInteger(), 4);
    EXPECT_EQ(set.Get(P::kDifficulty).AsInteger(), 3);
    EXPECT_EQ(set.Get(P::kMemberCount).AsInteger(), 1);
    EXPECT_EQ(set.Get(P::kSearchable).AsInteger(), 1);
    EXPECT_EQ(set.Get(P::kChat).AsInteger(), 1);
    EXPECT_EQ(set.Get(RoomPropertySet::kTimeId).type, PropertyValue::kInteger64);

    // Content 9 belongs to no listed package, so Join fails at once: it returns false and has
    // already called the callback, with kNoPackage and pack index -1, before any Update.
    net::PropertyMap p;
    p[P::kContentId] = PropertyValue::Integer(9, 1);
    p[P::kMission] = PropertyValue::Integer(2, 2);
    net::LobbyInfo::RoomInfoPtr found(new net::LobbyInfo::RoomInfo(net::ILobby::Rooms::RoomPtr(new PropertyRoom(p))));
    net::RoomRequest request;
    RequestReport report;
    request.SetCallback(&RequestReport::Callback, &report);
    EXPECT_FALSE(request.Join(found, true, true, -1));
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(report.result.code, net::RoomRequest::kNoPackage);
    EXPECT_EQ(report.result.packIndex, -1);

    // The override names a listed package whatever the room says.
    game.onlineContentId = 3;
    // Cleared so that the zero counts below mean no report since the refused join above.
    report = {};
    // The return value is left unchecked because this room has an empty join object. What counts
    // is that the override 3 finds package 5 although the room still says content 9, and that the
    // room's mission 2 reaches the game.
    request.Join(found, true, false, 3);
    EXPECT_EQ(request.GetPackIndex(), 5);
    EXPECT_EQ(report.calls, 0);
    EXPECT_EQ(game.mission, 2);
    EXPECT_FALSE(network->GetUserTextFlag());

    // A null room is turned down by the return value alone; no callback is made.
    EXPECT_FALSE(request.Join(net::LobbyInfo::RoomInfoPtr(), true, true, -1));
    EXPECT_EQ(report.calls, 0);
}

TEST_F(RoomRecordsTest, ARequestReportsOnceWithItsOutcome) {
    Initialize();
    net::PropertyMap p;
    p[P::kContentId] = PropertyValue::Integer(0, 1);
    struct Case {
        const char* name;
        bool cancel;
        bool refuse;
        bool rejected;
        int32_t code;
    };
    // The last two cases refuse the join with the same text and differ only in the rejected flag,
    // so that flag alone decides between kFailed and kRefused. In the second the join succeeds
    // after the cancel, and the request must still report a failure.
    const Case kCases[] = {
        {"joined", false, false, false, net::RoomRequest::kDone},
        {"cancelled, then joined", true, false, false, net::RoomRequest::kFailed},
        {"failed", false, true, false, net::RoomRequest::kFailed},
        {"refused by the store", false, true, true, net::RoomRequest::kRefused},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto room = new PropertyRoom(p);
        net::ISession::InitParam record;
        record.manager = Manager();
        // The raw pointer is kept beside the smart pointer that takes ownership, so the test can
        // finish the join later; it must not be used once the room and the request are gone.
        auto join = IRoom::Join::MakeInstance<FakeJoin>(net::ISessionManager::Session<IRoom>(), p);
        room->join = SmartPtr<net::AsyncObject<IRoom::Join>>(new net::AsyncObject<IRoom::Join>(SmartPtr<IRoom::Join>(join)));
        net::LobbyInfo::RoomInfoPtr found(new net::LobbyInfo::RoomInfo(net::ILobby::Rooms::RoomPtr(room)));
        net::RoomRequest request;
        RequestReport report;
        request.SetCallback(&RequestReport::Callback, &report);
        EXPECT_TRUE(request.Join(found, true, true, -1));
        EXPECT_EQ(request.GetPackIndex(), 5);
        EXPECT_FALSE(request.Update());
        EXPECT_EQ(request.GetResultCode(), net::RoomRequest::kPending);
        // Cancelled while the join is still pending; the join itself is left to run to its end
        // below.
        if (c.cancel) request.Cancel();
        join->rejected = c.rejected;
        if (c.refuse) join->Refuse(u"Join::Refused");
        else join->Succeed();
        // A success waits until the network has installed the room, so
        // nobody goes on into a room that is not there; a failure is told
        // at once.
        EXPECT_EQ(request.Update(), c.code != net::RoomRequest::kDone);
        EXPECT_EQ(report.calls, c.code == net::RoomRequest::kDone ? 0 : 1);
        // The worker pass and then the network's update put the joined room in place, after which
        // the successful request can finish too.
        WorkerPass();
        network->Update();
        EXPECT_TRUE(request.Update());
        EXPECT_TRUE(request.Update()) << "done stays done";
        EXPECT_EQ(report.calls, 1) << "reported once";
        EXPECT_EQ(report.result.code, c.code);
        EXPECT_EQ(report.result.packIndex, 5);
    }
}

// Covers both directions: the values the local member publishes about itself, then the records
// built from what the members have published.
TEST_F(RoomRecordsTest, MembersPublishTheirValuesAndTheHostComesFirst) {
    Initialize();
    game.armourCount = 7;  // 7 x 1.5 + 200 = 210.5
    game.firstClears = 0x03;  // 2 of 10 x 4 x 5 marks: 1 %
    SmartPtr<FakeRoom> room = JoinRoom(true);
    net::PublishMemberData(net::kLocationEquipment);
    // The fraction is dropped, not rounded: 210.5 is published as 210.
    EXPECT_EQ(Value(local, "dr"), "210");
    EXPECT_EQ(Value(local, "w0"), "0");
    EXPECT_EQ(Value(local, "w3"), "3");
    EXPECT_EQ(Value(local, "st"), "0");
    EXPECT_EQ(Value(local, "cr"), "1.00");
    EXPECT_EQ(Value(local, "lo"), "1");
    EXPECT_EQ(Value(local, "ho"), "1");
    EXPECT_EQ(Value(local, "mn"), "0");
    EXPECT_EQ(Value(remote, "dr"), "(none)") << "only local members are written";

    // The remote member hosts now; it stands first though it was added last.
    local->SetHost(false);
    remote->SetHost(true);
    SetParameter(remote, "lo", "3");
    SetParameter(remote, "cm", "cs");
    SetParameter(remote, "st", "9");
    SetParameter(remote, "w1", "4");
    SetParameter(remote, "cr", "12.50");
    // Weapon 4 is the one the remote member carries in slot 1, so raising its level to 9 is what
    // sets overLimit[1] further down.
    game.weaponLevel[4] = 9;
    std::vector<net::RoomMemberRecordPtr> members;
    net::GetRoomMemberList(members);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->user.Lock().Get(), remote.Get());
    EXPECT_EQ(members[0]->location, net::kLocationReady) << "\"lo\" 3 with \"cm\" \"cs\" shows ready";
    EXPECT_EQ(members[0]->soldierClass, -1) << "class 9 does not exist";
    EXPECT_EQ(members[0]->weapons[1], 4);
    EXPECT_EQ(members[0]->overLimit[1], 1);
    EXPECT_FLOAT_EQ(members[0]->clearRate, 12.5f);
    EXPECT_EQ(members[1]->location, net::kLocationEquipment);

    // The host's values.
    int32_t value = -5;
    SetParameter(remote, "df", "hard");
    EXPECT_EQ(net::GetRoomDifficulty(&value), net::kValueNotRead);
    EXPECT_EQ(value, 1);
    // With ten missions the valid numbers are 0 to 9, so 10 is refused and the output falls back
    // to 0.
    SetParameter(remote, "mn", "10");
    EXPECT_EQ(net::GetRoomMissionNumber(&value), net::kValueNotRead) << "no mission 10 of 10";
    EXPECT_EQ(value, 0);
    SetParameter(remote, "mn", "3");
    EXPECT_EQ(net::GetRoomMissionNumber(&value), net::kValueRead);
    EXPECT_EQ(value, 3);
}

TEST_F(RoomRecordsTest, TheHostsSettingsUpdateWritesValuesAndKeepsHiddenTexts) {
    Initialize();
    SmartPtr<FakeRoom> room = JoinRoom(true);
    struct Case {
        const char* name;
        bool userText;
        bool handOver;
        std::u16string saved;
    };
    const Case kCases[] = {
        {"saved as set", true, false, u"New"},
        {"hidden user text keeps the saved name", false, false, u"Old"},
        {"a hand-over saves nothing", true, true, u"Old"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The saved settings, the user text flag and the state queue are all set anew for each
        // case; without the queue's reset a hand-over request would carry on into whatever case
        // came after it.
        game.savedRoom.SetDefaults();
        std::copy_n(u"Old", 3, game.savedRoom.name);
        network->SetUserTextFlag(c.userText);
        network->GetStateQueue().Reset();
        if (c.handOver) network->GetStateQueue().Request(net::SessionStateQueue::kHandOver);
        net::RoomSetup setup;
        setup.mission = 2;
        setup.difficulty = 3;
        setup.settings.SetDefaults();
        std::copy_n(u"New", 3, setup.settings.name);
        // Category and index share one number, the category in the upper 16 bits and the index in
        // the lower 16. Category 1 with index -1 gives 0x0001FFFF, so the -1 must be masked before
        // joining or it would overwrite the category. The value is published as the decimal text
        // 131071.
        setup.settings.values[RoomSettingsRecord::kPhrase1Category] = 1;
        setup.settings.values[RoomSettingsRecord::kPhrase1Index] = -1;
        net::UpdateRoomSettings(setup);
        // The members see the new name in all three cases; the user text flag and the hand-over
        // affect only the host's saved copy, checked last.
        EXPECT_EQ(Value(local, "rn"), "New");
        EXPECT_EQ(Value(local, "mn"), "2");
        EXPECT_EQ(Value(local, "df"), "3");
        EXPECT_EQ(Value(local, "p0"), std::to_string(0x0001FFFF));
        EXPECT_EQ(game.hostDifficulty, 3);
        EXPECT_EQ(std::u16string(game.savedRoom.name), c.saved);
    }
}

TEST_F(RoomRecordsTest, AWeaponIsOverTheLimitOnlyAboveTheCurve) {
    struct Case {
        const char* name;
        bool flag;
        int32_t cap;
        int32_t level;
        int32_t weapon;
        bool over;
    };
    // The level must be above the cap, so 8 against 8 passes and 9 against 8 does not. A negative
    // cap switches the limit off even for level 90, and so does the flag. In the last case weapon
    // 1 is over the cap, but the index asked about is -1, no weapon.
    const Case kCases[] = {
        {"level 8 against 8", true, 8, 8, 1, false},
        {"level 9 against 8", true, 8, 9, 1, true},
        {"disabled curve never limits", true, -1, 90, 1, false},
        {"limit flag off", false, 8, 9, 1, false},
        {"no weapon", true, 8, 9, -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        game.weaponLimitFlag = c.flag;
        game.weaponCap = c.cap;
        game.weaponLevel[1] = c.level;
        EXPECT_EQ(net::IsWeaponOverLimit(c.weapon), c.over);
    }
}

// Keeps the reported states and cancel reasons in order. The two static functions get the log back
// through the user pointer they were registered with.
struct VoteLog {
    std::vector<int32_t> states;
    std::vector<int32_t> cancels;
    static void State(void* user, int32_t state) { static_cast<VoteLog*>(user)->states.push_back(state); }
    static void Cancelled(void* user, int32_t reason) { static_cast<VoteLog*>(user)->cancels.push_back(reason); }
};

class MissionStartVoteTest : public NetworkFixture {
protected:
    // Called before the vote starts, so the first state change is recorded too. The log belongs to
    // the fixture and outlives a vote that is local to a test, so the pointer stays valid.
    void Watch(net::MissionStartVote& vote) {
        vote.SetStateCallback(&VoteLog::State, &log);
        vote.SetCancelCallback(&VoteLog::Cancelled, &log);
    }
    VoteLog log;
};

TEST_F(MissionStartVoteTest, AOneMemberRoomListsItselfAndStartsASecondLater) {
    Initialize();
    SmartPtr<FakeRoom> room = JoinRoom(true, {}, false);
    net::MissionStartVote vote;
    Watch(vote);
    // With nobody else in the room the vote goes straight to kReadyPublished; with a second member
    // it stops at kReadyRequested until the next Update.
    EXPECT_TRUE(vote.Start());
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kReadyPublished);
    EXPECT_EQ(Value(local, "cm"), "c1");
    vote.Update(false);
    EXPECT_EQ(Value(local, "l2"), "(none)") << "the publish timer has not run out";
    clock.AdvanceMs(1000);
    vote.Update(false);
    // The list is each member's key followed by a comma, the last one included.
    EXPECT_EQ(Value(local, "l2"), local->GetKey() + ",");
    EXPECT_FALSE(vote.IsCancellable());
    // A cancel request after the list has no effect; nor does the last
    // session state 3 let the game start.
    clock.AdvanceMs(999);
    vote.Update(true);
    EXPECT_TRUE(room->startedWith.empty()) << "999 ms after the list";
    network->GetStateQueue().Request(net::SessionStateQueue::kRoomLost);
    clock.AdvanceMs(1);
    vote.Update(true);
    EXPECT_TRUE(room->startedWith.empty()) << "last state 3 blocks the start";
    EXPECT_TRUE(log.cancels.empty());
    // The full second has already passed, so with the blocking state gone the next Update starts
    // the game without any further wait.
    network->GetStateQueue().Reset();
    vote.Update(false);
    ASSERT_EQ(room->startedWith.size(), 1u);
    EXPECT_EQ(room->startedWith[0].Count(), 1u);
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kGameStarted);
    EXPECT_EQ(Value(local, "ca"), "1");
    EXPECT_EQ(network->GetStateQueue().GetLocation(), net::SessionStateQueue::kMissionAgreed);
    EXPECT_EQ(log.states, (std::vector<int32_t>{1, 2, 4}));
}

TEST_F(MissionStartVoteTest, TheHostCountsOnlyWithC1AndALeavingMemberCancels) {
    Initialize();
    SmartPtr<FakeRoom> room = JoinRoom(true);
    net::MissionStartVote vote;
    Watch(vote);
    EXPECT_TRUE(vote.Start());
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kReadyRequested);
    vote.Update(false);
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kReadyPublished);
    EXPECT_EQ(vote.GetMemberCountAtReady(), 2);
    // The remote member's "cs" is a valid ready mark, and the publish timer runs out below, so the
    // host's own mark is the one thing left that can hold the list back.
    SetParameter(remote, "cm", "cs");
    SetParameter(local, "cm", "cs");
    clock.AdvanceMs(1000);
    vote.Update(false);
    EXPECT_EQ(Value(local, "l2"), "(none)") << "a host's \"cs\" is not ready";
    // The host is made ready again before the member leaves, so the cancel can come only from the
    // room falling below the two members counted at ready.
    SetParameter(local, "cm", "c1");
    room->GetUserList()->RemoveUser(remote);
    vote.Update(false);
    EXPECT_EQ(log.cancels, (std::vector<int32_t>{net::MissionStartVote::kCancelMembers}));
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kIdle);
    // The mark is emptied, not removed; a removed one would read "(none)".
    EXPECT_EQ(Value(local, "cm"), "");
}

TEST_F(MissionStartVoteTest, AListedMemberStartsAndCommitsInOneStep) {
    Initialize();
    SmartPtr<FakeRoom> room = JoinRoom(false);
    net::MissionStartVote vote;
    Watch(vote);
    // This machine is not the host and has not called Start. Finding its own key in the host's
    // list is enough to begin the vote, and from then on it cannot be cancelled.
    SetParameter(remote, "l2", (remote->GetKey() + "," + local->GetKey() + ",").c_str());
    vote.Update(false);
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kReadyRequested);
    EXPECT_FALSE(vote.IsCancellable());
    // The cancel request passed here is ignored, as the member is already listed, and the same
    // step publishes its "cs".
    vote.Update(true);
    EXPECT_EQ(vote.GetState(), net::MissionStartVote::kReadyPublished);
    EXPECT_EQ(Value(local, "cm"), "cs");
    EXPECT_TRUE(log.cancels.empty());
    clock.AdvanceMs(1000);
    vote.Update(false);
    ASSERT_EQ(room->startedWith.size(), 1u);
    EXPECT_EQ(room->startedWith[0].Count(), 2u);
}

// A member starts a second after it took the host's list; the host starts
// a second after it published it and may open the mission start's first
// point before a member that took the list late has started. That member's
// start drops the points it reached before, not the host's new open.
TEST_F(MissionStartVoteTest, APointTheHostOpensBeforeAMembersStartOutlivesThatStart) {
    Initialize();
    SmartPtr<FakeRoom> room = JoinRoom(false);
    net::Syncronize& table = room->GetSyncTable();
    // Reaches point 30 here before the game, and before the host's open for it arrives. Point 10
    // will be known through the host's open alone, which is the difference the start goes by.
    table.Post(net::SyncKey(30), false, nullptr, {});
    net::MissionStartVote vote;
    SetParameter(remote, "l2", (remote->GetKey() + "," + local->GetKey() + ",").c_str());
    vote.Update(false);
    // The host's opens of points 10 and 30: id (low, high), kind 0, the host byte.
    for (const int32_t id : {10, 30}) {
        tpk::SerialStream open;
        open.WriteInt(id);
        open.WriteInt(0);
        open.WriteInt(net::Syncronize::kKindOpen);
        open.WriteInt(1);
        // A second stream over the same bytes, to be read from the beginning as a record that came
        // in from the host.
        tpk::SerialStream arrived(open.Data(), open.Size());
        table.Receive(remote->GetAddress(), {}, arrived);
    }
    // Makes sure the open was taken in before the start; otherwise the later check could not tell
    // a kept point from one made anew.
    ASSERT_TRUE(table.Find(net::SyncKey(10)));
    vote.Update(false);
    clock.AdvanceMs(1000);
    vote.Update(false);
    ASSERT_EQ(room->startedWith.size(), 1u);
    EXPECT_TRUE(table.Find(net::SyncKey(10))) << "the start keeps the host's open point";
    EXPECT_FALSE(table.Find(net::SyncKey(30))) << "a point this machine reached before the game";
    // Reached here, the kept point answers the host and waits for its result.
    const net::Syncronize::ObjectPtr point = table.Post(net::SyncKey(10), false, nullptr, {});
    EXPECT_FALSE(point->IsHost());
    EXPECT_FALSE(point->IsFinished());
}

TEST_F(MissionStartVoteTest, TheOwnersRequestAndALeavingHostCancel) {
    Initialize();
    SmartPtr<FakeRoom> room = JoinRoom(false);
    net::MissionStartVote vote;
    Watch(vote);
    vote.Start();
    vote.Update(false);
    EXPECT_EQ(Value(local, "cm"), "cs");
    // No list has been published yet, so this time the owner's request is honoured, unlike for a
    // listed member.
    vote.Update(true);
    EXPECT_EQ(log.cancels, (std::vector<int32_t>{net::MissionStartVote::kCancelOwner}));
    // A cancelled vote can be started again on the same object.
    vote.Start();
    vote.Update(false);
    room->GetUserList()->RemoveUser(remote);
    // Taking the host off the user list leaves the fixture's own reference to it, so that is let
    // go as well.
    remote.Reset();
    vote.Update(false);
    // The log still holds the first cancel, so only the newest reason is looked at.
    EXPECT_EQ(log.cancels.back(), net::MissionStartVote::kCancelHost);
}

}  // namespace
}  // namespace networktest
