// Two game programs play S01 together on the offscreen OpenGL backend
// (online_picture_host.bat, online_picture_join.bat: the console's room,
// the vote, the game flow's online play); once each has every other
// member's soldier with its peer's state and its loading screen gone, it
// keeps the picture it draws (frame_picture) with the boxes where the
// networked objects stand in it. Each picture shows the other player's
// soldier where its copy stands (its figure's box round the copy's place),
// its olive uniform inside that box beyond the box of the program's own
// soldier, and at least one giant ant, brown inside an insect's box: what a
// person at either machine sees of the other. Each soldier runs ahead a
// little first, so a figure left where the copy was made stands apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM as the program writes it; empty when it is none.
Picture ReadPpm(const std::string& path) {
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> p.width >> p.height >> maximum) || magic != "P6" || maximum != 255 || p.width <= 0 ||
        p.height <= 0)
        return {};
    in.get();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()))) return {};
    return p;
}

// One object's line: "frame_picture : KEY KIND own|copy box L T R B at X Y":
// its figure's box and where its place (its feet) is on the picture.
struct Box {
    std::string key, kind;
    bool copy = false;
    int left = 0, top = 0, right = -1, bottom = -1;
    int x = -1, y = -1;
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

std::vector<Box> ReadBoxes(const std::string& text) {
    std::vector<Box> boxes;
    for (const std::string& line : LinesStarting(text, "frame_picture : ")) {
        std::istringstream in(line.substr(16));
        Box b;
        std::string owner, word;
        std::string at;
        if (in >> b.key >> b.kind >> owner >> word >> b.left >> b.top >> b.right >> b.bottom >> at >> b.x >> b.y &&
            word == "box" && at == "at") {
            b.copy = owner == "copy";
            boxes.push_back(b);
        }
    }
    return boxes;
}

// The soldiers' olive uniform, lit or in shade: green leads, red close
// behind it, blue last; not the grass (half as much red as green), the sky
// or the grey HUD panels.
bool Uniform(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return g >= r && g > b + 15 && r * 100 >= g * 65 && r > b;
}

// The ants' brown shell, light or dark: more red than green and blue.
bool Shell(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return r > g && r > b + 20;
}

// The pixels of the box that pass the test and lie outside `other` (an
// empty box leaves nothing out), and how many pixels were looked at.
template <class Test>
int Count(const Picture& picture, const Box& box, const Box& other, Test test, int* looked) {
    int n = 0;
    *looked = 0;
    for (int y = std::max(box.top, 0); y <= std::min(box.bottom, picture.height - 1); ++y)
        for (int x = std::max(box.left, 0); x <= std::min(box.right, picture.width - 1); ++x) {
            if (other.Holds(x, y)) continue;
            ++*looked;
            if (test(picture.At(x, y))) ++n;
        }
    return n;
}

class OnlinePictureProgramTest : public TwoProgramTest {
protected:
    // Each program's picture shows the other's soldier and an ant.
    void ExpectBothSeen(const std::string& log, const std::string& file) {
        SCOPED_TRACE(file);
        const Picture picture = ReadPpm(m_dir.File("data/" + file));
        ASSERT_GT(picture.width, 0) << "no picture in " << file;
        const std::vector<Box> boxes = ReadBoxes(log);
        const Box* own = nullptr;
        const Box* other = nullptr;
        for (const Box& b : boxes)
            if (b.kind == "soldier") (b.copy ? other : own) = &b;
        ASSERT_NE(own, nullptr) << LogTail(log);
        ASSERT_NE(other, nullptr) << "the other player's soldier is off the picture\n" << LogTail(log);
        // The figure is drawn where the copy stands: its feet at its place.
        const int height = other->bottom - other->top;
        EXPECT_GE(other->x, other->left) << "the figure stands apart from the copy's place";
        EXPECT_LE(other->x, other->right) << "the figure stands apart from the copy's place";
        EXPECT_GE(other->y, other->top + height / 2) << "the figure stands apart from the copy's place";
        // A box cut by the picture's lower border leaves the feet below it.
        if (other->bottom < picture.height - 1)
            EXPECT_LE(other->y, other->bottom + height / 10) << "the figure stands apart from the copy's place";
        int looked = 0;
        const int uniform = Count(picture, *other, *own, Uniform, &looked);
        // Its joints' box, less what the program's own soldier covers: a
        // drawn figure fills most of it.
        EXPECT_GT(looked, picture.width * picture.height / 2000) << "the other soldier's box is hidden behind ours";
        EXPECT_GT(uniform * 4, looked) << uniform << " olive pixels of " << looked << " in the other soldier's box";
        int shown = 0;
        for (const Box& b : boxes) {
            if (b.kind != "insect") continue;
            const int shell = Count(picture, b, Box{}, Shell, &looked);
            if (looked > 0 && shell * 5 > looked) ++shown;
        }
        EXPECT_GE(shown, 1) << "no ant drawn where an ant stands\n" << LogTail(log);
    }
};

TEST_F(OnlinePictureProgramTest, EachPlayerSeesTheOtherPlayersSoldierAndTheAnts) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    // The renderer's path a player on this machine's software renderer gets
    // (the tests' own default is the full path, some eight times the work).
    const std::vector<std::string> drawn = {"VEXARA_GPU=gl-offscreen", "VEXARA_QUALITY=low"};
    const pid_t host = Start(1, "online_picture_host.bat", "", drawn);
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << LogTail(hosted);
    if (hosted.find("Application : GPU backend gl-offscreen") == std::string::npos)
        GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    const pid_t guest = Start(2, "online_picture_join.bat", "127.0.0.1:" + port, drawn);
    std::string joined;
    ASSERT_TRUE(WaitForText(m_logs[0], "frame_picture : host.ppm ", host, &hosted)) << LogTail(hosted);
    ASSERT_TRUE(WaitForText(m_logs[1], "frame_picture : guest.ppm ", guest, &joined)) << LogTail(joined);
    ASSERT_TRUE(WaitForLines(m_logs[0], "frame_picture : host.ppm ", 1, host, &hosted));
    ASSERT_TRUE(WaitForLines(m_logs[1], "frame_picture : guest.ppm ", 1, guest, &joined));
    ASSERT_NE(After(hosted, "frame_picture : host.ppm ").find("written"), std::string::npos) << LogTail(hosted);
    ASSERT_NE(After(joined, "frame_picture : guest.ppm ").find("written"), std::string::npos) << LogTail(joined);
    ExpectBothSeen(hosted, "host.ppm");
    ExpectBothSeen(joined, "guest.ppm");
    EndAll();
}

}  // namespace
