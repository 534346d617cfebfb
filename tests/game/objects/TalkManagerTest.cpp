// The talk manager over the sample voice bank: channels and priorities, the
// line draw (category bits, progress, weights, the shared seed), replies,
// delays, icons, ducking under the radio, pause, dead speakers, appeals,
// the online event both ways and the cue names built from data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "base/data/SerialStream.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "graphics/deferred/DrawUtility.h"
#include "tests/game/objects/TalkRig.h"

namespace talk_manager_test {

using talkrig::TalkHuman;
using talkrig::TpoNode;
using talkrig::Vector;

// Each test gets its own temporary folder, scene and talk manager from the base fixture, so
// channels, progress and generator state never pass from one test to the next. Tests write the
// talk document before making speakers, because a speaker's parameter file names that document by
// path.
class TalkManagerTest : public talkrig::TalkScene {};

// Tables "p10", "p15", "p20" of one calm line each.
datakit::TpoWriter PriorityTalk() {
    datakit::TpoWriter writer;
    for (float p : {10.0f, 15.0f, 20.0f}) {
        const std::u16string name = u"p" + std::u16string(p == 10.0f ? u"10" : p == 15.0f ? u"15" : u"20");
        // The inner braces are one LineSpec left at its defaults: weight 1, negative category
        // bits, no delay, no reply and the full progress range 0 to 1. Such a line passes the
        // gates, so only the table's priority p decides what happens to the talk.
        writer.Add(name, talkrig::TalkScene::Table(p, {{}}));
    }
    return writer;
}

TEST_F(TalkManagerTest, AHigherTalkTakesTheLowerChannelAndAnEqualOneIsDropped) {
    WriteTalk(PriorityTalk());
    TalkHuman* a = Speaker(Vector{0, 0, 5, 1});
    TalkHuman* b = Speaker(Vector{2, 0, 5, 1});
    TalkHuman* c = Speaker(Vector{4, 0, 5, 1});
    TalkHuman* d = Speaker(Vector{6, 0, 5, 1});
    ASSERT_TRUE(a && b && c && d);
    ASSERT_TRUE(m_talk->RandomTalk(a, u"p10"));
    ASSERT_TRUE(m_talk->RandomTalk(b, u"p20"));
    EXPECT_EQ(m_talk->Channel(0)->priority, 10.0f);
    EXPECT_EQ(m_talk->Channel(1)->priority, 20.0f);
    // Both channels are taken here, by a 10 and a 20. The 15 has to go to the channel it beats,
    // which is channel 0, and must leave the 20 alone.
    const TalkEntryHandle fifteen = m_talk->RandomTalk(c, u"p15");
    ASSERT_TRUE(fifteen);
    EXPECT_EQ(m_talk->Channel(0).Get(), fifteen.Get()) << "the 15 replaces the 10";
    EXPECT_EQ(m_talk->Channel(1)->priority, 20.0f);
    EXPECT_FALSE(m_talk->RandomTalk(d, u"p10")) << "a 10 beats neither channel";
    // A speaker already talking in a channel its talk does not beat says nothing new.
    EXPECT_FALSE(m_talk->RandomTalk(b, u"p15"));
}

// Each case has a table with a single line, so when a gate refuses that line nothing is left to
// draw and RandomTalk returns an empty handle. The bits are tested against the mask by overlap: 2
// & 1 is 0 and stays silent, 3 & 1 is 1 and talks. Negative bits pass whatever the mask is. The
// upper end of the progress range belongs to the range, as the last case shows with 0.5 against
// 0.5.
TEST_F(TalkManagerTest, CategoryBitsAndProgressGateTheLines) {
    struct Case {
        const char* name;
        int32_t bits;
        float lowest, highest;
        float progress;
        bool says;
    } const kCases[] = {
        {"negative bits, any mask", -1, 0.0f, 1.0f, 0.0f, true},
        {"bit 1 with masks 1", 2, 0.0f, 1.0f, 0.0f, false},
        {"bits 3 share bit 0", 3, 0.0f, 1.0f, 0.0f, true},
        {"progress below the range", -1, 0.6f, 1.0f, 0.5f, false},
        {"progress at the range's end", -1, 0.0f, 0.5f, 0.5f, true},
    };
    datakit::TpoWriter writer;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        talkrig::TalkScene::LineSpec line;
        line.bits = kCases[i].bits;
        line.lowest = kCases[i].lowest;
        line.highest = kCases[i].highest;
        // Tables are named t0, t1 and so on by the case's index, and the second loop builds the
        // same names again. The single digit holds for at most ten cases.
        writer.Add(u"t" + std::u16string(1, static_cast<char16_t>(u'0' + i)), Table(10.0f, {line}));
    }
    WriteTalk(writer);
    TalkHuman* speaker = Speaker(Vector{0, 0, 5, 1});
    ASSERT_NE(speaker, nullptr);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        // The same speaker talks in each case at the same priority 10, so a talk left over from
        // the case before would block this one and look like a closed gate.
        m_talk->Reset();
        m_talk->progress = c.progress;
        const std::u16string table = u"t" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        EXPECT_EQ(static_cast<bool>(m_talk->RandomTalk(speaker, table.c_str())), c.says);
    }
}

TEST_F(TalkManagerTest, ALineOutsideTheProgressIsNeverDrawnBesideOthers) {
    talkrig::TalkScene::LineSpec late, early;
    late.pattern = u"VO_%s_VICTORY";
    late.lowest = 0.6f;
    late.weight = 5.0f;
    early.pattern = u"VO_%s_CALM";
    datakit::TpoWriter writer;
    writer.Add(u"mixed", Table(10.0f, {late, early}));
    WriteTalk(writer);
    TalkHuman* speaker = Speaker(Vector{0, 0, 5, 1});
    ASSERT_NE(speaker, nullptr);
    // At 0.5 the late line, which begins at 0.6, must be taken out before the weights count. If
    // its weight of 5 still had a share beside the early line's 1, some of the 40 draws would be
    // likely to show it.
    m_talk->progress = 0.5f;
    for (int i = 0; i < 40; ++i) {
        m_talk->Reset();
        const TalkEntryHandle talk = m_talk->RandomTalk(speaker, u"mixed");
        ASSERT_TRUE(talk);
        EXPECT_EQ(Cues(*talk)[0][0], u"VO_A_CALM");
    }
    // Inside the range the heavier line wins most draws.
    m_talk->progress = 0.8f;
    // With both lines in range and shares of 5 to 1, about 33 victories in 40 are to be expected.
    // The bound of 20 checks the direction of the weighting and leaves room for an uneven run of
    // draws.
    int victories = 0;
    for (int i = 0; i < 40; ++i) {
        m_talk->Reset();
        victories += Cues(*m_talk->RandomTalk(speaker, u"mixed"))[0][0] == u"VO_A_VICTORY" ? 1 : 0;
    }
    EXPECT_GT(victories, 20);
}

// The speaker stands at z 5 and the five near teammates at z 20 with x from 0 to 12, so they are
// 15 to about 19 away and well inside the reply distance of 100. The sixth is 115 away and must
// never be among the repliers.
TEST_F(TalkManagerTest, RepliersComeInTheirNumberFromTheTeamNearTheSpeaker) {
    struct Case {
        const char* name;
        int32_t minRepliers, maxRepliers;
        size_t fewest, most;
    } const kCases[] = {
        {"no reply", 0, 0, 0, 0},
        {"one to three", 1, 3, 1, 3},
    };
    datakit::TpoWriter writer;
    for (const Case& c : kCases) {
        talkrig::TalkScene::LineSpec ask;
        ask.reply = u"answer";
        ask.minRepliers = c.minRepliers;
        ask.maxRepliers = c.maxRepliers;
        // The largest replier count makes the table's name, giving ask0 and ask3, so it has to
        // differ between the cases and stay a single digit.
        writer.Add(std::u16string(u"ask") + static_cast<char16_t>(u'0' + c.maxRepliers), Table(10.0f, {ask}));
    }
    talkrig::TalkScene::LineSpec answer;
    answer.pattern = u"VO_%s_ROGER";
    writer.Add(u"answer", Table(10.0f, {answer}));
    WriteTalk(writer);
    TalkHuman* speaker = Speaker(Vector{0, 0, 5, 1});
    std::set<const xgs::game::SceneObject*> near;
    for (int i = 0; i < 5; ++i) near.insert(Speaker(Vector{static_cast<float>(i) * 3.0f, 0, 20, 1}));
    TalkHuman* far = Speaker(Vector{0, 0, 120, 1});  // 115 from the speaker
    ASSERT_TRUE(speaker && far);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::u16string table = std::u16string(u"ask") + static_cast<char16_t>(u'0' + c.maxRepliers);
        std::set<size_t> counts;
        for (int i = 0; i < 60; ++i) {
            // Reset clears the channels but must not rewind the generator: 60 identical draws
            // could never show both one and three repliers.
            m_talk->Reset();
            const TalkEntryHandle talk = m_talk->RandomTalk(speaker, table.c_str());
            ASSERT_TRUE(talk);
            // The first group holds the asker's own line and the second the replies to it. With no
            // repliers there is no second group at all, so the size is checked before stepping the
            // iterator.
            const size_t replies = talk->groups.size() > 1 ? std::next(talk->groups.begin())->size() : 0;
            counts.insert(replies);
            if (talk->groups.size() > 1) {
                for (const auto& line : *std::next(talk->groups.begin())) {
                    EXPECT_TRUE(near.count(line->speakerId)) << "only teammates within 100 reply";
                    EXPECT_EQ(line->cueName, u"VO_A_ROGER");
                }
            }
        }
        // The set is ordered, so its first element is the smallest count seen and its last the
        // largest. Comparing both ends for equality shows that the limits are kept and also that
        // both of them are reached.
        EXPECT_EQ(*counts.begin(), c.fewest);
        EXPECT_EQ(*counts.rbegin(), c.most);
    }
}

TEST_F(TalkManagerTest, AReplyChainThatComesBackStopsAtTheDepthLimit) {
    talkrig::TalkScene::LineSpec ping, pong;
    ping.reply = u"pong";
    // Equal limits take chance out of the number of repliers, so each link of the chain gets
    // exactly one.
    ping.minRepliers = ping.maxRepliers = 1;
    pong.reply = u"ping";
    pong.minRepliers = pong.maxRepliers = 1;
    pong.pattern = u"VO_%s_ROGER";
    datakit::TpoWriter writer;
    writer.Add(u"ping", Table(10.0f, {ping}));
    writer.Add(u"pong", Table(10.0f, {pong}));
    WriteTalk(writer);
    TalkHuman* a = Speaker(Vector{0, 0, 5, 1});
    TalkHuman* b = Speaker(Vector{3, 0, 5, 1});
    ASSERT_TRUE(a && b);
    testsupport::TraceCapture trace;
    // The whole reply chain is built inside this call, before any step runs, so the capture must
    // already be in place to see the message. Ping and pong name each other and would go on for
    // ever; the limit leaves eight groups, the opening line's included.
    const TalkEntryHandle talk = m_talk->RandomTalk(a, u"ping");
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->groups.size(), static_cast<size_t>(TalkManager::kMaxReplyDepth));
    EXPECT_TRUE(trace.Contains("reply chain deeper than 8"));
}

TEST_F(TalkManagerTest, DelaysCountInStepsAndTheVoiceStartsWhenTheyRunOut) {
    struct Case {
        const char* name;
        float seconds;
        int32_t steps;
    } const kCases[] = {{"no delay", 0.0f, 1}, {"half a second", 0.5f, 30}};
    datakit::TpoWriter writer;
    for (const Case& c : kCases) {
        talkrig::TalkScene::LineSpec line;
        // Equal ends make the random delay a fixed one. Half a second at 60 steps a second is 30
        // steps, while a delay of 0 still counts as 1, so a voice never starts inside RandomTalk
        // itself.
        line.minDelay = line.maxDelay = c.seconds;
        // The table's name is one letter taken from the step count: 1 gives b, and 30 gives 30 %
        // 26 = 4, which is e. Two cases whose counts were 26 apart would get the same name.
        writer.Add(std::u16string(1, static_cast<char16_t>(u'a' + c.steps % 26)), Table(10.0f, {line}));
    }
    WriteTalk(writer);
    TalkHuman* speaker = Speaker(Vector{0, 0, 5, 1});
    ASSERT_NE(speaker, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_talk->Reset();
        const std::u16string table(1, static_cast<char16_t>(u'a' + c.steps % 26));
        const TalkEntryHandle talk = m_talk->RandomTalk(speaker, table.c_str());
        ASSERT_TRUE(talk);
        TalkLine& line = *talk->groups.front().front();
        EXPECT_EQ(line.delay, c.steps);
        // This stops one step short of the start. Without a delay it is Step(0), which runs
        // nothing, so the check after it sees the line just as RandomTalk left it; with 30 it runs
        // 29 steps.
        Step(c.steps - 1);
        EXPECT_FALSE(line.sound) << "not yet";
        Step();
        ASSERT_TRUE(line.sound);
        EXPECT_TRUE(line.sound->IsPlaying());
        EXPECT_EQ(line.sound->is3d, 1);
        EXPECT_EQ(line.sound->position.range, 400.0f);
        EXPECT_EQ(line.sound->position.interiorDistance, 0.0f);
    }
}

TEST_F(TalkManagerTest, TheIconFloatsOverTheSpeakerAndItsCellTurnsEveryEightSteps) {
    talkrig::TalkScene::LineSpec line;
    line.appeal = u"wave";
    datakit::TpoWriter writer;
    writer.Add(u"calm", Table(10.0f, {line}));
    WriteTalk(writer);
    TalkHuman* speaker = Speaker(Vector{1, 0, 5, 1});
    ASSERT_NE(speaker, nullptr);
    ASSERT_TRUE(m_talk->RandomTalk(speaker, u"calm"));
    // Update fills the icon list and Step runs the talk, so the list has to be refreshed with
    // Update before each look at it.
    m_talk->Update();
    EXPECT_EQ(m_talk->GetIconCount(), 0) << "no icon before the voice";
    Step();
    ASSERT_EQ(speaker->appeals.size(), 1u) << "the appeal goes with the line's start";
    EXPECT_EQ(speaker->appeals[0], (std::pair<int32_t, std::u16string>{1, u"wave"}));
    std::vector<int> cells;
    // The first step has already started the voice, so entry i is the cell after i further steps.
    // Entries 0 to 7 show cell 0, 8 to 15 cell 1, 16 to 23 cell 2, and entry 24 is back at cell 0.
    // The 25 steps stay inside the 30 that a calm voice lasts, so the icon is there on every pass.
    for (int i = 0; i < 25; ++i) {
        m_talk->Update();
        ASSERT_EQ(m_talk->GetIconCount(), 1);
        cells.push_back(m_talk->GetIcons()[0].frame);
        Step();
    }
    const xgl::ren::ParticleRecord& icon = m_talk->GetIcons()[0];
    // The speaker stands at height 0 and x 1, so the icon is 2.5 above its origin and follows it
    // sideways. The angle is minus an eighth of a turn in radians.
    EXPECT_FLOAT_EQ(icon.position[1], 2.5f);
    EXPECT_FLOAT_EQ(icon.position[0], 1.0f);
    EXPECT_FLOAT_EQ(icon.size, 0.5f);
    EXPECT_FLOAT_EQ(icon.angle, -0.7853982f);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[7], 0);
    EXPECT_EQ(cells[8], 1);
    EXPECT_EQ(cells[16], 2);
    EXPECT_EQ(cells[24], 0);
    // The voice ends, the line goes, the channel falls back to priority 0.
    Step(kCalmSteps);
    m_talk->Update();
    EXPECT_EQ(m_talk->GetIconCount(), 0);
    // An emptied talk is allowed one more step before its channel gives up the priority.
    Step();
    EXPECT_EQ(m_talk->Channel(0)->priority, 0.0f);
}

TEST_F(TalkManagerTest, ASpeakerFarFromEveryCameraStartsNothingButTheEventStillGoes) {
    datakit::TpoWriter writer;
    writer.Add(u"a", Table(10.0f, {{}}));
    writer.Add(u"b", Table(10.0f, {{}}));
    WriteTalk(writer);
    // The only camera is at the origin, so 101 and 99 lie just on either side of the distance of
    // 100 within which a talk starts.
    TalkHuman* far = Speaker(Vector{0, 0, 101, 1});
    TalkHuman* near = Speaker(Vector{0, 0, 99, 1});
    ASSERT_TRUE(far && near);
    // Sending also depends on a running session. The talk is refused here because of the distance,
    // yet the other machines may have a camera near this speaker, so the event is handed to the
    // link all the same.
    m_net.session = true;
    // Talked before the human's key came: the line names it and goes with
    // its key once it has one.
    EXPECT_FALSE(m_talk->RandomTalk(far, u"b"));
    EXPECT_TRUE(m_net.events.empty());
    ASSERT_EQ(m_net.waiting.size(), 1u);
    EXPECT_EQ(m_net.waiting[0].named, far);
    m_net.objects[7] = far;
    m_net.KeysCame();
    ASSERT_EQ(m_net.events.size(), 1u);
    EXPECT_EQ(m_net.events[0].kind, 10);
    tpk::SerialStream sent(m_net.events[0].bytes.data(), m_net.events[0].bytes.size());
    EXPECT_EQ(sent.ReadInt(), 7);
    // The event is read in the order it was written, object key first and then table index. Table
    // b is the second one, so its index is 1 and a field left at zero would not pass.
    EXPECT_EQ(sent.ReadInt(), far->GetTalkDocument().FindIndex(u"b"));
    EXPECT_TRUE(m_talk->RandomTalk(near, u"a"));
    // A missing table names itself.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_talk->RandomTalk(near, u"none"));
    EXPECT_TRUE(trace.Contains("TalkManager::RandomTalk(テーブルが見つからない : none)"));
}

// The key and the index come from another machine, so both are looked up before use. The document
// has one table, which leaves 0 as the only valid index; 1 and -1 are refused with a message. A
// null trace in a case means that the messages are not checked.
TEST_F(TalkManagerTest, APeersEventIsCheckedAgainstTheDocument) {
    TalkHuman* speaker = OneCalmTable();
    ASSERT_NE(speaker, nullptr);
    m_net.objects[3] = speaker;
    struct Case {
        const char* name;
        int64_t key, index;
        bool talks;
        const char* trace;
    } const kCases[] = {
        {"a table of the document", 3, 0, true, nullptr},
        {"an index past the document", 3, 1, false, "no table 1 in the talk document"},
        {"a negative index", 3, -1, false, "no table -1 in the talk document"},
        {"an unknown object", 4, 0, false, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_talk->Reset();
        testsupport::TraceCapture trace;
        tpk::SerialStream stream;
        ASSERT_TRUE(stream.WriteInt(static_cast<int32_t>(c.key)));
        ASSERT_TRUE(stream.WriteInt(static_cast<int32_t>(c.index)));
        // A second stream over the written bytes reads them from the beginning, as the receiving
        // side does.
        tpk::SerialStream received(stream.Data(), stream.Size());
        m_talk->ReceiveTalkEvent(received);
        EXPECT_EQ(m_talk->Channel(0)->groups.empty(), !c.talks);
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
    testsupport::TraceCapture trace;
    tpk::SerialStream cut;
    // Only the key is written, so the stream ends where the table index should be. The key itself
    // is a known one, which leaves the missing index as the only reason for the message.
    ASSERT_TRUE(cut.WriteInt(3));
    tpk::SerialStream received(cut.Data(), cut.Size());
    m_talk->ReceiveTalkEvent(received);
    EXPECT_TRUE(trace.Contains("TalkManager::ReceiveTalkEvent( broken event )"));
}

TEST_F(TalkManagerTest, TheRadioDucksQuietTalksAndTheMusic) {
    datakit::TpoWriter writer;
    writer.Add(u"quiet", Table(50.0f, {{}}));
    writer.Add(u"loud", Table(100.0f, {{}}));
    WriteTalk(writer);
    TalkHuman* a = Speaker(Vector{0, 0, 5, 1});
    TalkHuman* b = Speaker(Vector{3, 0, 5, 1});
    ASSERT_TRUE(a && b);
    m_talk->PlayRadioVoice(u"V_Radio_Check");
    ASSERT_TRUE(m_talk->IsRadioPlaying());
    const TalkEntryHandle quiet = m_talk->RandomTalk(a, u"quiet");
    const TalkEntryHandle loud = m_talk->RandomTalk(b, u"loud");
    ASSERT_TRUE(quiet && loud);
    // The music goes from 1.0 to 0.3 in 14 steps, which is 0.05 a step. After 13 steps it is at
    // about 0.35, still above the bound of 0.31, and the next step reaches the floor.
    Step(13);
    EXPECT_GT(m_talk->duckVolume, 0.3f + 0.01f);
    Step();
    EXPECT_NEAR(m_talk->duckVolume, 0.3f, 1e-5f) << "music falls to 0.3 in 14 steps";
    EXPECT_FLOAT_EQ(m_sound->duckingFactor, m_talk->duckVolume);
    // The radio lowers the talk of priority 50 and leaves the one of 100 at full volume. Both calm
    // voices last 30 steps, so at step 14 their sounds are still there to be read.
    EXPECT_FLOAT_EQ(quiet->groups.front().front()->sound->volume, 0.3f);
    EXPECT_FLOAT_EQ(loud->groups.front().front()->sound->volume, 1.0f);
    // The radio stops: back by 0.02 a step.
    m_talk->RadioVoice()->Stop(0);
    Step();
    EXPECT_NEAR(m_talk->duckVolume, 0.32f, 1e-5f);
    // The quiet voice returns to full volume at once, while the music climbs back gradually.
    EXPECT_FLOAT_EQ(quiet->groups.front().front()->sound->volume, 1.0f);
    // From 0.32 to 1.0 takes 34 steps of 0.02. Running 40 goes past that point, so the exact
    // comparison also shows that the volume is held at 1.0.
    Step(40);
    EXPECT_EQ(m_talk->duckVolume, 1.0f);
}

TEST_F(TalkManagerTest, PauseHoldsTheVoicesWhereTheyAre) {
    TalkHuman* speaker = OneCalmTable();
    ASSERT_NE(speaker, nullptr);
    const TalkEntryHandle talk = m_talk->RandomTalk(speaker, u"a");
    ASSERT_TRUE(talk);
    Step(3);
    // The kit's own playback id is kept so that the position can be read from the kit directly.
    // The sound exists by now because a line without delay starts in the first step.
    const int32_t id = talk->groups.front().front()->sound->playbackId;
    const int64_t before = pal::soundkit::GetPlaybackSamples(id);
    m_talk->Pause(true);
    Step(5);
    EXPECT_EQ(pal::soundkit::GetPlaybackSamples(id), before);
    m_talk->Pause(false);
    // Ten steps run in this test altogether, far fewer than the 30 of a calm voice, so a position
    // that stands still can only come from the pause and not from the end of the sound.
    Step(2);
    EXPECT_GT(pal::soundkit::GetPlaybackSamples(id), before);
}

TEST_F(TalkManagerTest, ADeadSpeakersLinesGoBeforeTheNextStep) {
    TalkHuman* speaker = OneCalmTable();
    ASSERT_NE(speaker, nullptr);
    const TalkEntryHandle talk = m_talk->RandomTalk(speaker, u"a");
    ASSERT_TRUE(talk);
    Step(2);
    ASSERT_EQ(talk->LineCount(), 1u);
    speaker->Kill();
    // Only three steps have passed, so the line cannot have gone because its voice ended. The line
    // goes in this step, and the channel's priority is looked at one step later.
    Step();
    EXPECT_EQ(talk->LineCount(), 0u);
    Step();
    EXPECT_EQ(m_talk->Channel(0)->priority, 0.0f);
}

TEST_F(TalkManagerTest, TheSameSeedPicksTheSameLinesInTwoManagers) {
    std::vector<talkrig::TalkScene::LineSpec> lines(4);
    const char16_t* words[] = {u"VO_%s_ROGER", u"VO_%s_CALM", u"VO_%s_CHEER", u"VO_%s_MOVE"};
    // The four lines keep the same weight and differ only in their cue, so the cue names show
    // which line each replier drew.
    for (size_t i = 0; i < lines.size(); ++i) lines[i].pattern = words[i];
    datakit::TpoWriter writer;
    writer.Add(u"ack", Table(10.0f, lines));
    WriteTalk(writer);
    TalkHuman* leader = Speaker(Vector{0, 0, 5, 1});
    std::vector<TalkHuman*> squad;
    for (int i = 0; i < 4; ++i) {
        squad.push_back(Speaker(Vector{static_cast<float>(i) + 1.0f, 0, 5, 1}));
        squad.back()->JoinFormation(leader, false);
    }
    // The lambda reads m_talk at each call, so the second call below goes to the new manager. The
    // squad has four members beside the leader, one more than the three repliers asked for.
    auto squadLines = [&](uint16_t seed) {
        m_talk->SquadTalk(leader, u"ack", 3, 0.0f, seed);
        std::vector<std::u16string> cues;
        for (const auto& line : m_talk->Channel(0)->groups.front()) cues.push_back(line->cueName);
        return cues;
    };
    const std::vector<std::u16string> first = squadLines(4242);
    ASSERT_EQ(first.size(), 3u) << "at most the three repliers asked for";
    // A squad talk runs at 100 and not at the table's own priority of 10.
    EXPECT_EQ(m_talk->Channel(0)->priority, 100.0f);
    // Another process's manager starts from the same state and draws alike,
    // whatever the program's global state does meanwhile.
    TalkManager::DestroyInstance();
    // The fixture's pointer must be replaced because the old manager is gone. The humans belong to
    // the scene and live on, so the same squad answers both times.
    m_talk = TalkManager::CreateInstance();
    // Moving the program's global generator on would change the second result if any of the draws
    // used it.
    tpk::mt::RandomStep(xgs::GlobalRandomSeed());
    EXPECT_EQ(squadLines(4242), first);
}

TEST_F(TalkManagerTest, CueNamesTakeTheLetterAsTextNeverAsAFormat) {
    // The document has no tables; it is written only so that the file named by the speaker's
    // parameters exists. Making a cue name needs no table and no channel.
    WriteTalk(datakit::TpoWriter());
    TalkHuman* speaker = Speaker(Vector{0, 0, 5, 1});
    ASSERT_NE(speaker, nullptr);
    // The voice index is held within the eight letters A to H, so 40 gives H and -3 gives A. Every
    // %s becomes the letter, and any other percent sequence, even a lone % at the end, is copied
    // as it stands. The pattern comes from data, so handing it to a printf function would read
    // arguments that do not exist.
    struct Case {
        const char* name;
        int32_t voice;
        const char16_t* pattern;
        const char16_t* cue;
    } const kCases[] = {
        {"plain", 0, u"VO_%s_CALM", u"VO_A_CALM"},
        {"second voice", 1, u"%s%s", u"BB"},
        {"other formats stay text", 2, u"V%d_%s_%ls%", u"V%d_C_%ls%"},
        {"beyond the eight letters", 40, u"X%s", u"XH"},
        {"a negative index", -3, u"X%s", u"XA"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        speaker->voiceIndex = c.voice;
        EXPECT_EQ(TalkManager::MakeCueName(c.pattern, *speaker), c.cue);
    }
}

TEST_F(TalkManagerTest, AScriptTalkTakesTheLargestPriorityAndTheBuilderStartsOver) {
    datakit::TpoWriter writer;
    writer.Add(u"a", Table(10.0f, {{}}));
    WriteTalk(writer);
    TalkHuman* a = Speaker(Vector{0, 0, 5, 1});
    TalkHuman* b = Speaker(Vector{3, 0, 5, 1});
    TalkHuman* far = Speaker(Vector{0, 0, 150, 1});
    ASSERT_TRUE(a && b && far);
    ASSERT_TRUE(m_talk->RandomTalk(a, u"a"));
    TalkScript script;
    // Distances are taken from the point given here: the first two speakers are 5 and about 5.8
    // away, the third 150.
    script.GatherSpeakers(Vector{0, 0, 0, 1});
    ASSERT_EQ(script.Candidates().size(), 2u) << "only the speakers within 100";
    EXPECT_NE(script.Candidates()[0].speaker.Get(), far);
    // The first argument counts candidates from 0. With two of them, 1 is the last valid value,
    // and 2 is refused without adding a group.
    EXPECT_TRUE(script.AddSpeakerLine(1, 0, 0, u"VO_%s_CALM", u""));
    EXPECT_FALSE(script.AddSpeakerLine(2, 0, 0, u"VO_%s_CALM", u""));
    script.AddLine(a, 10, 20, u"VO_%s_ROGER", u"nod");
    ASSERT_EQ(script.groups.size(), 2u);
    // The delay is drawn in steps from a half-open range, so 10 can come up and 20 cannot.
    EXPECT_GE(script.groups[1][0].delay, 10);
    EXPECT_LT(script.groups[1][0].delay, 20);
    m_talk->PlayScriptTalk(script);
    EXPECT_EQ(script.generator, 1977u);
    // The earlier talk keeps its channel (the script took the free one) but
    // loses the speaker the script now has.
    EXPECT_EQ(m_talk->Channel(1)->priority, FLT_MAX);
    // The earlier talk had a single line, spoken by a, and a also has a line in the script. Taking
    // that line away leaves no groups, and this happens within the play call, before any step.
    EXPECT_TRUE(m_talk->Channel(0)->groups.empty());
    EXPECT_EQ(m_talk->Channel(1)->groups.size(), 2u);
}

}  // namespace talk_manager_test

namespace talk_console_test {

using talkrig::TalkHuman;
using talkrig::Vector;
using xgs::debug::CommandArg;
using xgs::debug::CommandArgs;

class TalkConsoleTest : public talkrig::TalkScene {
protected:
    // Builds a command's arguments in the order they are read, integers first and the text last.
    // Each argument starts zeroed, so the fields that are not set hold no stray values. Without a
    // text no text argument is added at all.
    CommandArgs Args(std::initializer_list<int32_t> ints, const char16_t* text = nullptr) {
        CommandArgs args;
        for (int32_t v : ints) {
            CommandArg a{};
            a.i = v;
            args.Append(a);
        }
        if (text) {
            CommandArg a{};
            a.text = text;
            args.Append(a);
        }
        return args;
    }
};

TEST_F(TalkConsoleTest, TheTalkCommandsReachTheManager) {
    datakit::TpoWriter writer;
    writer.Add(u"first", Table(10.0f, {{}}));
    writer.Add(u"second", Table(10.0f, {{}}));
    WriteTalk(writer);
    talkrig::TalkScene::SpeakerSpec spec;
    spec.at = {0, 0, 30, 1};
    spec.talkSet = 2;
    TalkHuman* nearer = Speaker(spec);
    // The same spec is used again, so this human keeps talk set 2 and differs only in its
    // distance.
    spec.at = {0, 0, 60, 1};
    TalkHuman* farther = Speaker(spec);
    // This one is nearest to the camera of all three but has talk set 3. The command must
    // therefore pick by set first and by distance second, which leaves the human at 30.
    spec.at = {0, 0, 10, 1};
    spec.talkSet = 3;
    TalkHuman* other = Speaker(spec);
    ASSERT_TRUE(nearer && farther && other);

    testsupport::TraceCapture trace;
    EXPECT_TRUE(db::DispTalkId(Args({2})));
    EXPECT_TRUE(trace.Contains("0:first"));
    EXPECT_TRUE(trace.Contains("1:second"));

    // The human of the set nearest the camera says the line.
    EXPECT_TRUE(db::Talk(Args({2}, u"second")));
    ASSERT_FALSE(m_talk->Channel(0)->groups.empty());
    EXPECT_EQ(m_talk->Channel(0)->groups.front().front()->speakerId, nearer);
    // The talk before it has the same speaker and the same priority 10, which would keep a new one
    // out, so the command has to clear it first.
    EXPECT_TRUE(db::TalkIndex(Args({2, 0})));
    ASSERT_FALSE(m_talk->Channel(0)->groups.empty()) << "the test resets the talk first";
    // A refused command must leave the running talk alone; the pause check below still reads that
    // talk's sound from channel 0.
    EXPECT_FALSE(db::TalkIndex(Args({9, 0}))) << "no human of the set: refused, nothing said";
    EXPECT_TRUE(trace.Contains(": no human has the talk set 9"));

    Step(2);
    const int32_t id = m_talk->Channel(0)->groups.front().front()->sound->playbackId;
    EXPECT_TRUE(db::TalkPause(Args({1})));
    const int64_t held = pal::soundkit::GetPlaybackSamples(id);
    Step(3);
    EXPECT_EQ(pal::soundkit::GetPlaybackSamples(id), held);
    EXPECT_TRUE(db::TalkPause(Args({0})));

    EXPECT_TRUE(db::TalkCondition(Args({0x1F})));
    // Only the low four bits are kept: 0x1F & 0xF is 0xF, and every category gets the same mask.
    for (uint8_t mask : m_talk->categoryMasks) EXPECT_EQ(mask, 0xF);
    // Args makes only integers and text, so the float argument is put together by hand.
    CommandArgs progress;
    CommandArg value{};
    value.f = 0.25f;
    progress.Append(value);
    EXPECT_TRUE(db::TalkProgress(progress));
    EXPECT_EQ(m_talk->progress, 0.25f);
    // NaN compares false with everything, so it can slip through a simple range check. The command
    // refuses it and the progress keeps the 0.25 set before.
    progress[0].f = std::nanf("");
    EXPECT_FALSE(db::TalkProgress(progress));
    EXPECT_EQ(m_talk->progress, 0.25f);
}

}  // namespace talk_console_test
