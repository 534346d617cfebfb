// Two game programs play S01 together (network_vehicle_guest_host.bat and
// network_vehicle_guest_join.bat): each makes the sample tank with its
// driver's door where the guest's soldier starts, the guest's soldier takes
// the driver's seat by the pad's ride button and fires the machine gun, and
// then the guest goes, in one case quitting as a player closes the program,
// in the other killed (a drop: it says nothing, the store finds it silent).
// On the host the guest's soldier goes, the bullets its copy of the tank
// was firing go with it and no more come, and the driver's seat is free:
// the host's soldier, standing by the same door, takes it by the pad's ride
// button and drives the tank away. Every bound is counted in the host's
// simulation steps (60 a second at the games' 30 frames), never in time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

namespace {

// The console's vehicle of the game.
constexpr const char* kTank = "0x8,0x15,0x0,0x0(0)";

// The host learns of an orderly quit at once (the guest leaves the room as
// it ends); a dropped guest is found silent after the store's 10 seconds
// plus a ping's 2 seconds.
constexpr int kQuitSteps = 300;
constexpr int kDropSteps = 720;
// The soldier removes itself at its next step once its member left.
constexpr int kGoneSteps = 10;
// How far the host drives the tank.
constexpr float kDriven = 10.0f;

// One place of an object's trace ("network_obj : KEY at X Y Z f STEP ...").
struct Place {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int step = -1;
};

std::vector<Place> Track(const std::string& text, const std::string& key) {
    const std::string head = "network_obj : " + key + " at ";
    std::vector<Place> track;
    for (const std::string& line : LinesStarting(text, head)) {
        std::istringstream in(line.substr(head.size()));
        Place p;
        std::string f;
        if (in >> p.x >> p.y >> p.z >> f >> p.step && f == "f") track.push_back(p);
    }
    return track;
}

float Apart(const Place& a, const Place& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The key of the soldier a log saw as `owner` ("own" or "copy").
std::string SoldierKey(const std::string& text, const std::string& owner) {
    for (const std::string& line : LinesStarting(text, "net_seen : ")) {
        std::istringstream in(line.substr(11));
        std::string key, cls, whose;
        if (in >> key >> cls >> whose && whose == owner && cls.find("Soldier") != std::string::npos) return key;
    }
    return {};
}

class OnlineVehicleLeaveProgramTest : public TwoProgramTest {};

TEST_F(OnlineVehicleLeaveProgramTest, AGuestWhoQuitsOrDropsFromTheDriversSeatTakesItsBulletsAndFreesTheSeat) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    struct Case {
        const char* name;
        int signal;
        int bound;  // steps from the guest's end to the host's knowing it
    };
    const Case kCases[] = {{"the guest quits", SIGTERM, kQuitSteps}, {"the guest drops out", SIGKILL, kDropSteps}};
    int index = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t host = m_programs.size(), guest = host + 1;
        Start(index++, "network_vehicle_guest_host.bat", "");
        std::string hosted;
        ASSERT_TRUE(WaitForText(m_logs[host], "net::Network : room joined", m_programs[host], &hosted)) << LogTail(hosted);
        const std::string port = After(hosted, "store: bound 127.0.0.1:");
        ASSERT_FALSE(port.empty()) << hosted;
        Start(index++, "network_vehicle_guest_join.bat", "127.0.0.1:" + port);

        // The guest's soldier in the driver's seat, its tank's copy firing
        // on the host.
        const std::string shot = "net_bullet : " + std::string(kTank) + " ";
        ASSERT_TRUE(WaitForText(m_logs[host], "hnetVehicleRide(", m_programs[host], &hosted)) << LogTail(hosted);
        ASSERT_TRUE(WaitForLines(m_logs[host], shot, 4, m_programs[host], &hosted)) << LogTail(hosted);
        const std::vector<Place> before = Track(hosted, kTank);
        ASSERT_FALSE(before.empty()) << LogTail(hosted);
        const int ended = before.back().step;
        std::string joined = ReadText(m_logs[guest]);
        const std::string rider = SoldierKey(joined, "own");
        ASSERT_FALSE(rider.empty()) << LogTail(joined);
        EXPECT_EQ(SoldierKey(hosted, "copy"), rider) << "the guest's soldier is a copy on the host";

        if (c.signal == SIGTERM) {
            const int status = End(m_programs[guest]);
            ASSERT_NE(status, -1) << "the quitting guest did not end";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << LogTail(ReadText(m_logs[guest]));
        } else {
            ::kill(m_programs[guest], SIGKILL);
            ::waitpid(m_programs[guest], nullptr, 0);
            m_programs[guest] = 0;
        }

        // The soldier goes a few steps after the host learns its member left.
        const std::string gone = "net_gone : " + rider + " ";
        ASSERT_TRUE(WaitForText(m_logs[host], gone, m_programs[host], &hosted)) << LogTail(hosted);
        ASSERT_TRUE(WaitForLines(m_logs[host], gone, 1, m_programs[host], &hosted));
        // The notice box at the left of the host's screen says so in words:
        // the overlay holds the posted line itself.
        const std::string leftRoom = " left the room.\n";
        ASSERT_TRUE(WaitForText(m_logs[host], leftRoom, m_programs[host], &hosted)) << LogTail(hosted);
        const size_t posted = hosted.rfind("message = ", hosted.find(leftRoom));
        ASSERT_NE(posted, std::string::npos) << LogTail(hosted);
        const std::string notice = hosted.substr(posted + 10, hosted.find('\n', posted) - posted - 10);
        EXPECT_NE(hosted.find("UiNotice : " + notice + "\n", posted), std::string::npos)
            << "the notice box does not hold \"" << notice << "\"\n"
            << LogTail(hosted);
        const int left = StepAfter(hosted, "MissionMembers : member ");
        const int goneAt = StepAfter(hosted, gone);
        ASSERT_GE(left, 0) << LogTail(hosted);
        EXPECT_LE(left - ended, c.bound) << "the host learnt late that its guest had gone";
        EXPECT_GE(goneAt, left);
        EXPECT_LE(goneAt - left, kGoneSteps);

        // The host drives the tank away from the seat the guest left.
        const std::vector<Place> still = Track(hosted, kTank);
        ASSERT_TRUE(WaitForLog(m_logs[host], m_programs[host], &hosted, true, [&](const std::string& text) {
            const std::vector<Place> track = Track(text, kTank);
            return !track.empty() && Apart(track.back(), still.front()) > kDriven;
        })) << "the host's soldier did not drive the tank\n" << LogTail(hosted);
        const std::vector<Place> track = Track(hosted, kTank);
        int moved = -1;
        for (const Place& p : track)
            if (moved < 0 && Apart(p, still.front()) > 1.0f) moved = p.step;
        EXPECT_GT(moved, left) << "the tank moved before its driver had gone";
        const std::string drove = SoldierKey(hosted, "own");
        const std::vector<Place> driver = Track(hosted, drove);
        ASSERT_FALSE(driver.empty()) << LogTail(hosted);
        EXPECT_LT(Apart(driver.back(), track.back()), 3.0f) << "the host's soldier rides in the tank";

        // What the guest's tank was firing goes as the guest goes: the
        // bullets still in flight then (the gun's shots hit the ground and
        // the ants near by within steps, so there may be none left) are
        // retired at the step its member left, and none come after.
        const size_t leftLine = hosted.find("MissionMembers : member ");
        const size_t goneLine = hosted.find(gone);
        int retirements = 0, retired = 0;
        for (size_t at = hosted.find("BulletMgr : ", leftLine); at < goneLine; at = hosted.find("BulletMgr : ", at + 1)) {
            const std::string line = hosted.substr(at, hosted.find('\n', at) - at);
            if (line.find(" bullets of object ") == std::string::npos) continue;
            ++retirements;
            retired += std::atoi(line.c_str() + 12);
        }
        EXPECT_EQ(retirements, 2) << "the soldier's bullets and its seat's guns' are retired as its member leaves\n"
                                  << LogTail(hosted);
        std::printf("%s: the host knew %d steps after the end, its soldier went %d steps later, %d bullets in flight "
                    "retired, the tank moved at step %d\n",
                    c.name, left - ended, goneAt - left, retired, moved);
        EXPECT_EQ(hosted.find(shot, leftLine), std::string::npos) << "the gone guest's tank went on firing";

        const int status = End(m_programs[host]);
        ASSERT_NE(status, -1) << "the host did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << LogTail(ReadText(m_logs[host]));
    }
}

}  // namespace
