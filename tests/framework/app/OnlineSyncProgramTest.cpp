// Two game programs in one online game, each tracing every frame where its
// networked objects stand and at which simulation step: the host moves its
// object (a soldier by the timed pad states of walk.pad, the walkers by
// their AI) and the guest's copy follows the host's records. Both programs
// count the steps from the test scene each builds once the game runs, so
// the tests compare the copy at a step with the owner at that step less a
// lag: the lag whose mean distance is least is the copy's delay (the
// channel's flush and the snapshot play), and the distances at that lag say
// how well the copy keeps to its owner, whatever rate either program ran
// at. The walkers' games build the test city of one seed in both programs:
// a copy meets the blocks its owner meets.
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

// One trace line: "network_obj : KEY at X Y Z f STEP t MS snaps N".
struct Sample {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int frame = 0;
    int snaps = 0;
    double ms = 0.0;  // the machine's clock, the same for both programs
};

std::vector<Sample> ReadTrack(const std::string& text, const std::string& key) {
    const std::string head = "network_obj : " + key + " at ";
    std::vector<Sample> track;
    for (const std::string& line : LinesStarting(text, head)) {
        std::istringstream in(line.substr(head.size()));
        Sample s;
        std::string f, t, snaps;
        if (in >> s.x >> s.y >> s.z >> f >> s.frame >> t >> s.ms >> snaps >> s.snaps && f == "f" && t == "t" &&
            snaps == "snaps" && (track.empty() || s.frame > track.back().frame))
            track.push_back(s);
    }
    return track;
}

float Horizontal(const Sample& a, const Sample& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Where the host's object stood at the step (between its two samples
// around it); false outside the host's trace.
bool HostAt(const std::vector<Sample>& host, double frame, Sample* at) {
    const auto after =
        std::lower_bound(host.begin(), host.end(), frame, [](const Sample& s, double f) { return s.frame < f; });
    if (after == host.end()) return false;
    if (after->frame == frame) {
        *at = *after;
        return true;
    }
    if (after == host.begin()) return false;
    const Sample& a = *(after - 1);
    const Sample& b = *after;
    const float f = static_cast<float>((frame - a.frame) / (b.frame - a.frame));
    *at = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, static_cast<int>(frame), a.snaps,
           a.ms + (b.ms - a.ms) * f};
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
    int lag = 0;                // the steps the copy's track lies behind its owner's
    float median = 0.0f;        // the distances at that lag, steps at a snap left out
    float p95 = 0.0f;
    float farthest = 0.0f;
    float offTrack = 0.0f;      // the largest distance from the host's path, the same steps
    float largestStep = 0.0f;   // the copy's largest move in one step between snaps
    float hostTravel = 0.0f;    // how far the host's object went over the trace
    // The host's step less the guest's at the same moment of the clock:
    // each program counts from the scene it built, the guest's built later.
    // The lag plus this is the copy's delay on the clock, in steps.
    int startApart = 0;
    std::string worst;
};

// The lags looked for: a copy that walks by its own AI may lead its owner
// a little; the longest delay looked for is two seconds of steps.
constexpr int kShortestLag = -30;
constexpr int kLongestLag = 120;

// The guest's samples measured, each with the share of a step it stands
// after its last snap: a snap sets the body, the object's place follows it
// a step later.
std::vector<size_t> MeasuredSteps(const std::vector<Sample>& guest, int* snaps) {
    std::vector<size_t> steps;
    for (size_t i = 2; i < guest.size(); ++i) {
        if (guest[i].snaps != guest[i - 2].snaps) {
            ++*snaps;
            continue;
        }
        steps.push_back(i);
    }
    return steps;
}

float Percentile(std::vector<float> values, double share) {
    if (values.empty()) return 0.0f;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// The distances of the measured guest steps from the host at the step less
// the lag; steps outside the host's trace are left out.
std::vector<float> DistancesAt(const std::vector<Sample>& host, const std::vector<Sample>& guest,
                               const std::vector<size_t>& steps, int lag) {
    std::vector<float> distances;
    for (size_t i : steps) {
        Sample there;
        if (HostAt(host, guest[i].frame - lag, &there)) distances.push_back(Horizontal(guest[i], there));
    }
    return distances;
}

// The median of the host's step less the guest's at the guest's samples'
// moments.
int StartApart(const std::vector<Sample>& host, const std::vector<Sample>& guest) {
    std::vector<float> apart;
    for (const Sample& g : guest) {
        const auto after =
            std::lower_bound(host.begin(), host.end(), g.ms, [](const Sample& s, double ms) { return s.ms < ms; });
        if (after == host.begin() || after == host.end()) continue;
        const Sample& a = *(after - 1);
        const double share = after->ms > a.ms ? (g.ms - a.ms) / (after->ms - a.ms) : 0.0;
        apart.push_back(static_cast<float>(a.frame + share * (after->frame - a.frame) - g.frame));
    }
    return static_cast<int>(std::lround(Percentile(apart, 0.5)));
}

// `from`: the first guest step measured.
Follow Measure(const std::vector<Sample>& host, std::vector<Sample> guest, int from = 0) {
    Follow f;
    f.startApart = StartApart(host, guest);
    guest.erase(std::remove_if(guest.begin(), guest.end(), [from](const Sample& s) { return s.frame < from; }),
                guest.end());
    for (size_t i = 1; i < host.size(); ++i) f.hostTravel += Horizontal(host[i - 1], host[i]);
    const std::vector<size_t> steps = MeasuredSteps(guest, &f.snaps);
    f.steps = static_cast<int>(steps.size()) + f.snaps;
    // The lag that fits best: the least mean distance, which the moving
    // steps decide (the median, where most steps stand, is nearly the same
    // at many lags); a lag that leaves
    // most steps outside the host's trace does not count. The
    // lags looked for are those on the clock: a guest whose scene was built
    // late (under loss, 47 steps seen) lags by its steps less that.
    double best = 0.0;
    bool found = false;
    for (int lag = kShortestLag - f.startApart; lag <= kLongestLag - f.startApart; ++lag) {
        const std::vector<float> d = DistancesAt(host, guest, steps, lag);
        if (d.empty() || d.size() * 4 < steps.size() * 3) continue;
        double sum = 0.0;
        for (float distance : d) sum += distance;
        const double mean = sum / static_cast<double>(d.size());
        if (!found || mean < best) {
            found = true;
            best = mean;
            f.lag = lag;
        }
    }
    const std::vector<float> d = DistancesAt(host, guest, steps, f.lag);
    f.median = Percentile(d, 0.5);
    f.p95 = Percentile(d, 0.95);
    for (size_t i : steps) {
        Sample there;
        f.largestStep = std::max(f.largestStep, Horizontal(guest[i - 1], guest[i]));
        if (!HostAt(host, guest[i].frame - f.lag, &there)) continue;
        f.offTrack = std::max(f.offTrack, OffTrack(host, guest[i]));
        const float distance = Horizontal(guest[i], there);
        if (distance > f.farthest) {
            f.farthest = distance;
            std::ostringstream o;
            o << "at step " << guest[i].frame << " the copy stood at " << guest[i].x << " " << guest[i].z
              << ", the host's " << f.lag << " steps before at " << there.x << " " << there.z;
            f.worst = o.str();
        }
    }
    return f;
}

// A stretch of steps in which an object stood still (moved less than
// kStillMove from where the stretch began).
struct Still {
    int from = 0, to = 0;
    Sample at;
};
constexpr float kStillMove = 0.05f;
// Two seconds of steps.
constexpr int kSettleSteps = 120;
// Half a second of steps.
constexpr int kShoveLeadSteps = 30;

std::vector<Still> StillPeriods(const std::vector<Sample>& track, int least) {
    std::vector<Still> periods;
    size_t begin = 0;
    for (size_t i = 1; i <= track.size(); ++i) {
        if (i < track.size() && Horizontal(track[i], track[begin]) < kStillMove) continue;
        const Sample& first = track[begin];
        const Sample& last = track[i - 1];
        if (last.frame - first.frame >= least) periods.push_back({first.frame, last.frame, first});
        begin = i;
    }
    return periods;
}

// The measures, on the test's output (a failing bound shows its step).
void Report(const char* what, const Follow& f) {
    std::printf("%s: %d steps, %d at a snap, lag %d steps (%.0f ms; on the clock %.0f ms), median %.3f, 95th "
                "percentile %.3f, farthest %.3f, off the track %.3f, largest step %.3f, host travel %.3f\n",
                what, f.steps, f.snaps, f.lag, f.lag * 1000.0 / 60.0, (f.lag + f.startApart) * 1000.0 / 60.0,
                static_cast<double>(f.median),
                static_cast<double>(f.p95), static_cast<double>(f.farthest), static_cast<double>(f.offTrack),
                static_cast<double>(f.largestStep), static_cast<double>(f.hostTravel));
}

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
    // false after a fatal failure.
    bool Play(const std::string& name, const std::string& key, size_t frames, const char* what, Follow* f) {
        StartGame(name, key);
        if (HasFatalFailure()) return false;
        WaitForSteps(key, frames);
        if (HasFatalFailure()) return false;
        WaitForLines(m_logs[0], "", 0, m_host, &m_hosted);
        WaitForLines(m_logs[1], "", 0, m_guest, &m_joined);
        *f = Measured(key, what);
        return true;
    }

    // The follow of another object of the game played, from the guest's
    // step `from` on.
    Follow Measured(const std::string& key, const char* what, int from = 0) const {
        const Follow f = Measure(ReadTrack(m_hosted, key), ReadTrack(m_joined, key), from);
        Report(what, f);
        return f;
    }

    std::string m_hosted, m_joined;
    pid_t m_host = 0;
    pid_t m_guest = 0;
};

constexpr const char* kSoldier = "0x8,0x15,0x0,0x0(0)";
constexpr const char* kWalker = "0x8,0x15,0x1,0x0(0)";
// The vehicle game's guest soldier and bike.
constexpr const char* kGuestSoldier = "0x8,0x15,0x1,0x0(0)";
constexpr const char* kVehicle = "0x8,0x15,0x2,0x0(0)";

// The copy's delay: the channel's flush (90 ms) and the time a record takes
// on its way; under the sanitizers on a busy machine a frame of either
// program may take much longer, so the bound allows a good half second.
constexpr int kLongestDelaySteps = 36;
// The ridden bike's copy plays its owner's records five steps behind as
// they came, which is some 2 to 4 steps after the owner sent them (its
// frame, the way, the guest's frame: the object states leave at once): 7
// or 8 steps (117 to 133 ms) on the clock in runs, where states that
// waited for the channel's 90 ms showed it 12 steps late. Two steps more
// for a busy machine's longer frames.
constexpr int kRiddenClockSteps = 10;

// The step of the first object trace after the first line starting with
// `marker` in a program's log; 0 when there is none.
int TracedStepAfter(const std::string& text, const std::string& marker) {
    size_t at = text.find("\n" + marker);
    if (at == std::string::npos) return 0;
    const std::string head = "\nnetwork_obj : ";
    at = text.find(head, at + 1);
    if (at == std::string::npos) return 0;
    const size_t f = text.find(" f ", at);
    const size_t end = text.find('\n', at + 1);
    return f != std::string::npos && f < end ? std::atoi(text.c_str() + f + 3) : 0;
}

// The soldier's walk of walk.pad (a second standing, a run ahead, a run on
// turning right, firing while standing): at the lag that fits the copy's
// track best, each step of the guest its copy stands less than 2 units from
// where the host's soldier stood then, except at a snap, and it never jumps
// between snaps. The game's ant, on the host's AI, keeps within its snap
// distance (40) of its owner.
TEST_F(OnlineSyncProgramTest, TheCopyOfTheHostsSoldierStaysWithinTwoUnitsThroughARunAndATurn) {
    // The walk takes 226 frames from the pad script's start (the trace's
    // third frame); the copy stands with the soldier a few frames after it.
    // 300 frames: the walk and over two seconds of standing.
    Follow f;
    if (!Play("network_walk_traced", kSoldier, 300, "soldier", &f)) return;
    EXPECT_GT(f.hostTravel, 10.0f) << "the soldier ran";
    EXPECT_GT(f.steps, 200);
    EXPECT_LE(f.lag, kLongestDelaySteps);
    EXPECT_LT(f.farthest, 2.0f) << f.worst;
    EXPECT_LT(f.largestStep, 1.0f) << "a jump between snaps";
    const Follow ant = Measured(kWalker, "ant");
    EXPECT_GT(ant.steps, 200);
    EXPECT_LT(ant.farthest, 40.0f) << ant.worst;
    EndAll();
}

// The four-legged tank walks by its AI on the host (about 5.5 units a
// second at 30 frames); the guest's copy walks by the same AI draws, some
// steps before or after its owner, and takes off a share a step of its
// error at each received record, measured at the same point of the walk.
// The tank stands some 26 units long: its copy keeps within 20 units of the
// owner's path, never more than 30 from where the owner stands, and never
// jumps.
// The soldier the tank walks at takes no harm; the tank's moving spheres
// shove it about on the host, and the tank's copy shoves its copy about on
// the guest, each machine by its own collisions. Whatever a local shove did,
// the owner's records win: thrown, the copy's body keeps to the roots the
// owner's sends as it goes (over the whole game, 95 % of the steps within 2
// units at the lag that fits, half within 0.5: runs measure 0.6 to 1.1, and
// 0.7 to 4.4 with a fifth of the datagrams lost), and once the host's soldier
// has stood still for two seconds (120 steps), its copy stands within 0.5
// units of it.
TEST_F(OnlineSyncProgramTest, TheCopyOfTheFourLeggedTankKeepsToTheOwnersTrackAndTheShovedSoldierAgrees) {
    Follow f;
    if (!Play("network_tank", kWalker, 900, "tank", &f)) return;
    EXPECT_GT(f.hostTravel, 50.0f) << "the tank walked";
    EXPECT_EQ(f.snaps, 0);
    EXPECT_LE(f.lag, kLongestDelaySteps);
    EXPECT_LT(f.offTrack, 20.0f);
    EXPECT_LT(f.farthest, 30.0f) << f.worst;
    // Runs read 0.06 to 0.13; a copy that started its walk from a record
    // of its owner's walk stood 13 units off for the rest of the game.
    EXPECT_LT(f.p95, 1.0f) << f.worst;
    EXPECT_LT(f.largestStep, 1.5f) << "a jump";
    const Follow soldier = Measured(kSoldier, "shoved soldier");
    EXPECT_GT(soldier.hostTravel, 3.0f) << "the tank shoved the soldier";
    EXPECT_LT(soldier.median, 0.5f);
    EXPECT_LT(soldier.p95, 2.0f) << soldier.worst;
    const std::vector<Sample> host = ReadTrack(m_hosted, kSoldier), guest = ReadTrack(m_joined, kSoldier);
    int checked = 0;
    for (const Still& still : StillPeriods(host, kSettleSteps + 2 * kShoveLeadSteps)) {
        // The copy's steps that stand for the host's from two seconds into
        // the stand until half a second before its end: the tank's copy,
        // which walks by the same AI draws a few steps before or after its
        // owner, may shove again that much sooner.
        for (const Sample& s : guest) {
            if (s.frame - soldier.lag < still.from + kSettleSteps || s.frame - soldier.lag > still.to - kShoveLeadSteps)
                continue;
            ++checked;
            EXPECT_LT(Horizontal(s, still.at), 0.5f)
                << "at step " << s.frame << " the copy stood at " << s.x << " " << s.z << ", the host's soldier at "
                << still.at.x << " " << still.at.z << " from step " << still.from << " to " << still.to;
        }
    }
    EXPECT_GT(checked, 0) << "the shoved soldier stood still for over two seconds";
    EndAll();
}

// The sample map's bike with its two seats (network_vehicle_host.bat,
// network_vehicle_join.bat): the host's soldier takes the rider's seat and
// the guest's the gunner's, each by its pad's ride button; each machine
// learns the other's seat. The host rides some hundred units ahead, turns
// and stops, the guest turns the gun and fires. The bike's copy on the
// guest follows the host's records; the gunner's copy on the host rides
// along on the bike the host drives.
TEST_F(OnlineSyncProgramTest, TheHostRidesTheBikeWithTheGuestsSoldierAtItsGun) {
    Follow f;
    if (!Play("network_vehicle", kVehicle, 900, "vehicle", &f)) return;
    // The same pad script gives rides of 46 to 200 units, by how the bike
    // meets the ground; a bike left standing travels under a unit.
    EXPECT_GT(f.hostTravel, 30.0f) << "the bike was ridden";
    EXPECT_LE(f.lag, kLongestDelaySteps);
    EXPECT_LT(f.median, 2.0f);
    EXPECT_LT(f.offTrack, 5.0f);
    // Each machine seated the other's soldier: the host the guest's at the
    // gun (seat 1), the guest the host's on the rider's seat (seat 0).
    EXPECT_FALSE(LinesStarting(m_hosted, "hnetVehicleRide(").empty()) << "the guest's soldier took a seat";
    EXPECT_FALSE(LinesStarting(m_joined, "hnetVehicleRide(").empty()) << "the host's soldier took a seat";
    for (const std::string& line : LinesStarting(m_hosted, "hnetVehicleRide(")) EXPECT_EQ(line.substr(line.size() - 3), "(1)");
    for (const std::string& line : LinesStarting(m_joined, "hnetVehicleRide(")) EXPECT_EQ(line.substr(line.size() - 3), "(0)");
    // The gunner's copy rides on the host's bike.
    const std::vector<Sample> bike = ReadTrack(m_hosted, kVehicle), gunner = ReadTrack(m_hosted, kGuestSoldier);
    float gunnerTravel = 0.0f, farthest = 0.0f;
    for (size_t i = 1; i < gunner.size(); ++i) gunnerTravel += Horizontal(gunner[i - 1], gunner[i]);
    for (const Sample& s : gunner) {
        Sample at;
        if (HostAt(bike, s.frame, &at)) farthest = std::max(farthest, Horizontal(s, at));
    }
    EXPECT_GT(gunnerTravel, 30.0f) << "the gunner rode along";
    EXPECT_LT(farthest, 2.0f) << "the gunner's copy stays on the bike";
    Measured(kGuestSoldier, "gunner");
    // From the guest's step at which it learnt that the host's soldier
    // rides (until then nobody drove and no record of the bike's place
    // came), the bike's copy and so its gunner keep close to their owners:
    // half the steps within 0.15 units (0.06 to 0.10 in runs; a copy pulled
    // towards the records, 0.21 to 0.22), 95 % within 0.8 (the goal is half
    // a unit: 0.18 to 0.49 in runs, clean and with a fifth of the datagrams
    // lost, the higher where the ride came out wild, the bike thrown about,
    // what it does past the newest record guessed), at a lag on the clock
    // (the record's way and the playback's five steps) of at most 10 steps
    // (167 ms). The
    // lag by the programs' own step counts is not bounded closer than any
    // follow's: it is the clock's less the steps the guest's scene was
    // built after the host's, which came out from -2 to 15.
    const int ridden = TracedStepAfter(m_joined, "hnetVehicleRide(");
    ASSERT_GT(ridden, 0) << "the guest learnt of the ride";
    for (const auto& [key, what] : {std::pair{kVehicle, "vehicle ridden"}, std::pair{kGuestSoldier, "gunner ridden"}}) {
        SCOPED_TRACE(what);
        const Follow ride = Measured(key, what, ridden);
        EXPECT_GT(ride.steps, 400);
        EXPECT_LE(ride.lag, kLongestDelaySteps);
        EXPECT_LE(ride.lag + ride.startApart, kRiddenClockSteps);
        EXPECT_LT(ride.median, 0.15f);
        EXPECT_LT(ride.p95, 0.8f) << ride.worst;
    }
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
    EXPECT_GT(f.hostTravel, 5.0f) << "the walker walked";
    EXPECT_LT(f.offTrack, 16.0f);
    // Its follow closes a gap of 15 at nearly 2 units a step; a snap moves
    // it 10 or more at once.
    EXPECT_LT(f.largestStep, 3.0f) << "a jump between snaps";
    EndAll();
}

}  // namespace
