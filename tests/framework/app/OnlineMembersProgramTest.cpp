// Three game programs play S01 together (online_members_host.bat and
// online_members_join.bat twice: the console's room of three, the vote, the
// game flow's online play), each tracing every networked object once when
// it first sees it ("net_seen : KEY CLASS own|copy at X Y Z") and once it
// has left its scene ("net_gone : KEY CLASS step N"). Each makes the same
// ant hill and gives it the same spawn setting, as a mission's script does
// on every machine; the machine that decides for the hill spawns three ants
// and its generator events (kind 2) make the same ants, under the same keys
// and at the same place, on the other two. Then one guest quits: its
// soldier goes on the host and on the other guest a few steps after the
// host learns it left. Then the other guest drops out (killed: it says
// nothing), and its soldier goes on the host once the store finds it
// silent.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

namespace {

struct Seen {
    std::string cls;
    bool copy = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The objects of a log's "net_seen" lines by key.
std::map<std::string, Seen> SeenObjects(const std::string& text) {
    std::map<std::string, Seen> seen;
    for (const std::string& line : LinesStarting(text, "net_seen : ")) {
        std::istringstream in(line.substr(11));
        std::string key, owner, at;
        Seen s;
        if (in >> key >> s.cls >> owner >> at >> s.x >> s.y >> s.z && at == "at") {
            s.copy = owner == "copy";
            seen.emplace(key, s);
        }
    }
    return seen;
}

// The key of the program's own soldier.
std::string OwnSoldier(const std::map<std::string, Seen>& seen) {
    for (const auto& [key, s] : seen)
        if (!s.copy && s.cls.find("Soldier") != std::string::npos) return key;
    return {};
}

// The objects spawned by a generator (key kind 3: spawn registration).
std::map<std::string, Seen> Spawned(const std::map<std::string, Seen>& seen) {
    std::map<std::string, Seen> spawned;
    for (const auto& [key, s] : seen)
        if (key.rfind("0x3,", 0) == 0) spawned.emplace(key, s);
    return spawned;
}

class OnlineMembersProgramTest : public TwoProgramTest {};

TEST_F(OnlineMembersProgramTest, SpawnsReachEveryMachineAndALeavingOrDroppedMembersSoldierGoes) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t host = Start(1, "online_members_host.bat", "");
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << LogTail(hosted);
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    Start(2, "online_members_join.bat", "127.0.0.1:" + port);
    Start(3, "online_members_join.bat", "127.0.0.1:" + port);

    // The three ants on every machine.
    std::vector<std::string> logs(3);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitForLines(m_logs[i], "net_seen : 0x3,", 3, m_programs[i], &logs[i])) << LogTail(logs[i]);
        // Each soldier seen everywhere, its own and the two others' copies.
        ASSERT_TRUE(WaitForLog(m_logs[i], m_programs[i], &logs[i], true, [](const std::string& t) {
            std::map<std::string, Seen> seen = SeenObjects(t);
            int soldiers = 0;
            for (const auto& [key, s] : seen) soldiers += s.cls.find("Soldier") != std::string::npos;
            return soldiers >= 3;
        })) << LogTail(logs[i]);
    }
    std::vector<std::map<std::string, Seen>> seen;
    for (const std::string& text : logs) seen.push_back(SeenObjects(text));
    size_t owner = 3;
    for (size_t i = 0; i < 3; ++i) {
        const std::map<std::string, Seen> spawned = Spawned(seen[i]);
        ASSERT_EQ(spawned.size(), 3u) << LogTail(logs[i]);
        if (!spawned.begin()->second.copy) owner = i;
    }
    ASSERT_LT(owner, 3u) << "no machine spawned the ants itself";
    EXPECT_EQ(owner, 0u) << "the host decides for the hill behind its soldier";
    const std::map<std::string, Seen> spawned = Spawned(seen[owner]);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(m_logs[i]);
        const std::map<std::string, Seen> here = Spawned(seen[i]);
        for (const auto& [key, s] : spawned) {
            SCOPED_TRACE(key);
            const auto found = here.find(key);
            ASSERT_NE(found, here.end()) << "the same ant under the same key";
            EXPECT_EQ(found->second.cls, s.cls);
            EXPECT_EQ(found->second.copy, i != owner) << "a copy everywhere but on the spawning machine";
            EXPECT_LT(std::hypot(found->second.x - s.x, found->second.z - s.z), 0.5f) << "at the same place";
        }
        if (i != owner) {
            EXPECT_EQ(LinesStarting(logs[i], "ApplyGeneratorEvent : app:/object/GiantAnt.tpo").size(), 3u)
                << "each copy made by a generator event\n" << LogTail(logs[i]);
        }
    }

    // The first guest quits, as a player closes the program.
    const std::string quitter = OwnSoldier(seen[1]);
    ASSERT_FALSE(quitter.empty()) << LogTail(logs[1]);
    EXPECT_TRUE(seen[0].count(quitter) && seen[0].at(quitter).copy) << "the quitter's soldier is a copy on the host";
    {
        const int status = End(m_programs[1]);
        ASSERT_NE(status, -1) << "the quitting guest did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << LogTail(ReadText(m_logs[1]));
    }
    for (size_t i : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(m_logs[i]);
        std::string text;
        ASSERT_TRUE(WaitForText(m_logs[i], "net_gone : " + quitter + " ", m_programs[i], &text)) << LogTail(text);
        ASSERT_TRUE(WaitForLines(m_logs[i], "net_gone : " + quitter + " ", 1, m_programs[i], &text));
        const int left = StepAfter(text, "MissionMembers : member ");
        const int gone = StepAfter(text, "net_gone : " + quitter + " ");
        ASSERT_GE(left, 0) << LogTail(text);
        EXPECT_GE(gone, left);
        EXPECT_LE(gone - left, 10) << "the soldier goes a few steps after its member left";
        EXPECT_LT(text.find("MissionMembers : member "), text.find("net_gone : " + quitter + " "));
    }

    // The second guest drops out: killed, it leaves nothing behind but
    // silence.
    const std::string dropped = OwnSoldier(seen[2]);
    ASSERT_FALSE(dropped.empty()) << LogTail(logs[2]);
    ::kill(m_programs[2], SIGKILL);
    ::waitpid(m_programs[2], nullptr, 0);
    m_programs[2] = 0;
    std::string text;
    ASSERT_TRUE(WaitForText(m_logs[0], "net_gone : " + dropped + " ", host, &text)) << LogTail(text);
    EndAll();
}

}  // namespace
