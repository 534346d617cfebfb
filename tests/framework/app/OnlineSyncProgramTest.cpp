// Two game programs in one online game, each tracing every frame where its
// networked objects stand (on the machine's one monotonic clock): the host
// moves its object (a soldier by the timed pad states of walk.pad, the
// walkers by their AI) and the guest's copy follows the host's records. The
// tests lay the two traces on one time line and measure, each step of the
// guest, how far the copy stands from where the host's object stood at that
// moment. Both programs step 30 frames a second (set_fps 30 in the batch
// files), so that a busy machine does not slow either below its rate. The
// walkers' games build the test city of one seed in both programs: a copy
// meets the blocks its owner meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

namespace {

// One trace line: "network_obj : KEY at X Y Z t MS snaps N".
struct Sample {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    double ms = 0.0;
    int snaps = 0;
};

std::vector<Sample> ReadTrack(const std::string& text, const std::string& key) {
    const std::string head = "network_obj : " + key + " at ";
    std::vector<Sample> track;
    for (const std::string& line : LinesStarting(text, head)) {
        std::istringstream in(line.substr(head.size()));
        Sample s;
        std::string t, snaps;
        if (in >> s.x >> s.y >> s.z >> t >> s.ms >> snaps >> s.snaps && t == "t" && snaps == "snaps") track.push_back(s);
    }
    return track;
}

float Horizontal(const Sample& a, const Sample& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Where the host's object stood at the moment (between its two samples
// around it); false outside the host's trace.
bool HostAt(const std::vector<Sample>& host, double ms, Sample* at) {
    const auto after = std::lower_bound(host.begin(), host.end(), ms, [](const Sample& s, double t) { return s.ms < t; });
    if (after == host.begin() || after == host.end()) return false;
    const Sample& a = *(after - 1);
    const Sample& b = *after;
    const float f = b.ms > a.ms ? static_cast<float>((ms - a.ms) / (b.ms - a.ms)) : 0.0f;
    *at = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, ms, a.snaps};
    return true;
}

// How far the point lies from the host's path (the line through its
// samples), however late the copy walks it.
float OffTrack(const std::vector<Sample>& host, const Sample& p) {
    float best = host.empty() ? 0.0f : Horizontal(host[0], p);
    for (size_t i = 1; i < host.size(); ++i) {
        const Sample& a = host[i - 1];
        const Sample& b = host[i];
        const float dx = b.x - a.x, dz = b.z - a.z, length = dx * dx + dz * dz;
        const float t = length > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.z - a.z - t * dz));
    }
    return best;
}

// What a follow measured over the guest's steps inside the host's trace.
struct Follow {
    int steps = 0;              // guest steps measured
    int snaps = 0;              // of them, steps at a snap
    float farthest = 0.0f;      // the largest distance at a step without a snap
    float offTrack = 0.0f;      // the largest distance from the host's path, the same steps
    float largestStep = 0.0f;   // the copy's largest move in one step between snaps
    // Frames a second each program stepped over the measured time.
    double hostRate = 0.0, guestRate = 0.0;
    float hostTravel = 0.0f;    // how far the host's object went over the trace
    std::string worst;
};

Follow Measure(const std::vector<Sample>& host, const std::vector<Sample>& guest) {
    Follow f;
    for (size_t i = 1; i < host.size(); ++i) f.hostTravel += Horizontal(host[i - 1], host[i]);
    auto rate = [](const std::vector<Sample>& track) {
        return track.size() > 1 && track.back().ms > track.front().ms
                   ? 1000.0 * static_cast<double>(track.size() - 1) / (track.back().ms - track.front().ms)
                   : 0.0;
    };
    f.hostRate = rate(host);
    f.guestRate = rate(guest);
    for (size_t i = 2; i < guest.size(); ++i) {
        Sample there;
        if (!HostAt(host, guest[i].ms, &there)) continue;
        ++f.steps;
        // A snap sets the body; the object's place follows it a step later.
        if (guest[i].snaps != guest[i - 2].snaps) {
            ++f.snaps;
            continue;
        }
        f.largestStep = std::max(f.largestStep, Horizontal(guest[i - 1], guest[i]));
        f.offTrack = std::max(f.offTrack, OffTrack(host, guest[i]));
        const float d = Horizontal(guest[i], there);
        if (d > f.farthest) {
            f.farthest = d;
            std::ostringstream o;
            o << "at " << guest[i].ms << " ms the copy stood at " << guest[i].x << " " << guest[i].z << ", the host's at "
              << there.x << " " << there.z;
            f.worst = o.str();
        }
    }
    return f;
}

// The measures, on the test's output (a failing bound shows its step).
void Report(const char* what, const Follow& f) {
    std::printf("%s: %d steps, %d at a snap, farthest %.3f, off the track %.3f, largest step %.3f, host travel %.3f, "
                "%.1f and %.1f frames a second\n",
                what, f.steps, f.snaps, static_cast<double>(f.farthest), static_cast<double>(f.offTrack),
                static_cast<double>(f.largestStep), static_cast<double>(f.hostTravel), f.hostRate, f.guestRate);
}

// The programs' rate (set_fps 30), less 2 %: the walkers' copies correct a
// small share of their gap a frame, so a copy whose program ran 3 % slower
// than its owner's for half a minute already trails by its own length.
constexpr double kHeldRate = 29.4;

class OnlineSyncProgramTest : public TwoProgramTest {
protected:
    // Starts the host's and the guest's batch files of one online game and
    // waits until each has made the object `key`; the host's log text then.
    void StartGame(const std::string& name, const std::string& key) {
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
        m_host = Start(1, name + "_host.bat", "");
        std::string text;
        ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", m_host, &text)) << text;
        const std::string port = After(text, "store: bound 127.0.0.1:");
        ASSERT_FALSE(port.empty()) << text;
        m_guest = Start(2, name + "_join.bat", "127.0.0.1:" + port);
        ASSERT_TRUE(WaitForText(m_logs[0], key + " sends", m_host, &text)) << text;
        ASSERT_TRUE(WaitForText(m_logs[1], key + " follows", m_guest, &text)) << text;
    }

    // Waits until both programs traced `frames` steps of the object.
    void WaitForSteps(const std::string& key, size_t frames) {
        std::string text;
        const std::string head = "network_obj : " + key + " at ";
        ASSERT_TRUE(WaitForLines(m_logs[0], head, frames, m_host, &text)) << text;
        ASSERT_TRUE(WaitForLines(m_logs[1], head, frames, m_guest, &text)) << text;
    }

    // Plays the game of the batch pair `name` until both programs traced
    // `frames` steps of the object `key`, then measures the copy's follow;
    // false after a fatal failure. m_skipped when the measure is void.
    bool Play(const std::string& name, const std::string& key, size_t frames, const char* what, Follow* f) {
        StartGame(name, key);
        if (HasFatalFailure()) return false;
        WaitForSteps(key, frames);
        if (HasFatalFailure()) return false;
        std::string hosted, joined;
        WaitForLines(m_logs[0], "", 0, m_host, &hosted);
        WaitForLines(m_logs[1], "", 0, m_guest, &joined);
        *f = Measure(ReadTrack(hosted, key), ReadTrack(joined, key));
        Report(what, *f);
        // Every object moves by the frame: a copy measured against an owner
        // whose program ran faster than its own is measured against the
        // wrong moment. Where a busy machine held either program below the
        // rate, the measure says nothing of the follow: the test is skipped.
        if (f->hostRate < kHeldRate || f->guestRate < kHeldRate) {
            m_skipped = true;
            m_skipWhy = "the machine held the programs at " + std::to_string(f->hostRate) + " and " +
                        std::to_string(f->guestRate) + " frames a second";
        }
        return true;
    }

    bool m_skipped = false;
    std::string m_skipWhy;

    pid_t m_host = 0;
    pid_t m_guest = 0;
};

constexpr const char* kSoldier = "0x8,0x15,0x0,0x0(0)";
constexpr const char* kWalker = "0x8,0x15,0x1,0x0(0)";

// The soldier's walk of walk.pad (a second standing, a run ahead, a run on
// turning right, firing while standing): each step of the guest its copy
// stands less than 2 units from where the host's soldier stood then, except
// at a snap, and it never jumps between snaps.
TEST_F(OnlineSyncProgramTest, TheCopyOfTheHostsSoldierStaysWithinTwoUnitsThroughARunAndATurn) {
    // The walk takes 226 frames from the pad script's start (the trace's
    // third frame); the copy stands with the soldier a few frames after it.
    // 300 frames: the walk and over two seconds of standing.
    Follow f;
    if (!Play("network_walk_traced", kSoldier, 300, "soldier", &f)) return;
    if (m_skipped) GTEST_SKIP() << m_skipWhy;
    EXPECT_GT(f.hostTravel, 10.0f) << "the soldier ran";
    EXPECT_GT(f.steps, 200);
    EXPECT_LT(f.farthest, 2.0f) << f.worst;
    EXPECT_LT(f.largestStep, 1.0f) << "a jump between snaps";
    EndAll();
}

// The four-legged tank walks by its AI on the host (about 5.5 units a
// second at 30 frames); the guest's copy walks by the same AI draws, some
// steps before or after its owner, and takes off a share a step of its
// error at each received record, measured at the same point of the walk.
// The tank stands some 26 units long: its copy keeps within 20 units of the
// owner's path, never more than 30 from where the owner stands, and never
// jumps.
TEST_F(OnlineSyncProgramTest, TheCopyOfTheFourLeggedTankKeepsToTheOwnersTrack) {
    Follow f;
    if (!Play("network_tank", kWalker, 900, "tank", &f)) return;
    if (m_skipped) GTEST_SKIP() << m_skipWhy;
    EXPECT_GT(f.hostTravel, 50.0f) << "the tank walked";
    EXPECT_EQ(f.snaps, 0);
    EXPECT_LT(f.offTrack, 20.0f);
    EXPECT_LT(f.farthest, 30.0f) << f.worst;
    EXPECT_LT(f.largestStep, 1.5f) << "a jump";
    EndAll();
}

// The Rarari walks by its AI on the host and takes 40 test hits there; the
// guest's copy walks to each received place and is put there when it is
// more than its snap distance (10) away at a record (every 20 steps):
// between snaps it keeps within 16 units of the owner's path (the snap
// distance and the owner's walk between two records on their way) and never
// jumps (3 units in one step), and it shows the owner's kicks and batched
// hits.
TEST_F(OnlineSyncProgramTest, TheCopyOfTheRarariKeepsToTheOwnersTrackAndShowsItsKicksAndHits) {
    Follow f;
    if (!Play("network_rarari", kWalker, 900, "rarari", &f)) return;
    std::string joined;
    ASSERT_TRUE(WaitForText(m_logs[1], "Rarari::ReceiveEvent( kick", m_guest, &joined)) << joined;
    ASSERT_TRUE(WaitForText(m_logs[1], " hits )", m_guest, &joined)) << joined;
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "network_hit : " + std::string(kWalker) + " hit 40\n", m_host, &hosted)) << hosted;
    // The hits travel in batches of at most five, a batch once 15 steps
    // after its first hit.
    for (const std::string& line : LinesStarting(joined, "Rarari::ReceiveEvent( ")) {
        if (line.find(" hits )") == std::string::npos) continue;
        const int n = std::atoi(line.c_str() + std::string("Rarari::ReceiveEvent( ").size());
        EXPECT_GE(n, 1) << line;
        EXPECT_LE(n, 5) << line;
    }
    // The kicks and hits travel whatever the rate; the follow needs it held.
    if (m_skipped) GTEST_SKIP() << m_skipWhy;
    EXPECT_GT(f.hostTravel, 5.0f) << "the walker walked";
    EXPECT_LT(f.offTrack, 16.0f);
    // Its follow closes a gap of 15 at nearly 2 units a step; a snap moves
    // it 10 or more at once.
    EXPECT_LT(f.largestStep, 3.0f) << "a jump between snaps";
    EndAll();
}

}  // namespace
