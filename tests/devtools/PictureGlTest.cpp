// What a player sees, on the offscreen OpenGL backend (the software
// renderer on these machines), through the program on its sample data: the
// test scene's lit city over its floor with the game flow in place (as the
// program runs it), the same picture from the software path as from the full
// one, the sample map's open ground under a low sun without bands, the test
// grid's far rows as an even grey instead of sampled noise, and the sky's
// gradient without steps. With VEXARA_PICTURE_PPM_DIR set, each test keeps
// its picture there as a binary PPM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/host/GameFlowStartup.h"
#include "framework/app/GlobalRandom.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "framework/debug/DebugSystem.h"
#include "map/loading/MapEnvironment.h"
#include "map/loading/MapMgr.h"

namespace picture_gl_test {

using testsupport::ProbedApplication;

// Luma (0 to 255) of pixel (x, y) of an RGBA8 picture.
float Luma(const ProbedApplication& app, uint32_t x, uint32_t y) {
    const uint8_t* p = &app.back[(static_cast<size_t>(y) * app.width + x) * 4];
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

float MeanLuma(const ProbedApplication& app, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    double sum = 0.0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) sum += Luma(app, x, y);
    const double count = static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0);
    return count > 0.0 ? static_cast<float>(sum / count) : 0.0f;
}

void KeepPicture(const ProbedApplication& app, const char* name) {
    const char* folder = std::getenv("VEXARA_PICTURE_PPM_DIR");
    if (!folder) return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%u %u\n255\n", app.width, app.height);
        for (size_t i = 0; i < app.back.size(); i += 4) std::fwrite(&app.back[i], 1, 3, f);
        std::fclose(f);
    }
}

// Runs a console line as a person types it.
bool Console(const char* line) {
    xgs::debug::System* debug = xgs::debug::System::GetInstance();
    const std::string text(line);
    return debug && debug->ExecuteLine(std::u16string(text.begin(), text.end()));
}

// The first row from the top whose middle half is mostly ground (not the
// sky's blue): where the horizon crosses the picture.
uint32_t HorizonRow(const ProbedApplication& app) {
    for (uint32_t y = 0; y < app.height; ++y) {
        uint32_t ground = 0;
        for (uint32_t x = app.width / 4; x < 3 * app.width / 4; ++x) {
            const uint8_t* p = &app.back[(static_cast<size_t>(y) * app.width + x) * 4];
            if (p[2] < p[0] + 25) ++ground;
        }
        if (ground > app.width / 4) return y;
    }
    return app.height;
}

// The program tests of this file: their pictures.
class PictureRig : public programgl::ProgramGlTest {
protected:
    // After `settle` frames, one more frame read back (kept as `name`);
    // false (a failure recorded) when none was.
    bool Picture(int settle, const char* name) {
        Frames(*m_app, settle);
        m_app->probe = true;
        Frames(*m_app, 1);
        KeepPicture(*m_app, name);
        const bool read = m_app->back.size() == static_cast<size_t>(m_app->width) * m_app->height * 4;
        EXPECT_TRUE(read) << "no frame read back";
        return read;
    }
};

// ---- The test scene as the program shows it ----

class TestScenePictureGlTest : public PictureRig {
protected:
    const char* Batch() const override { return "test_scene.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    // The program runs the game flow's script under a start-up batch, and
    // the script, not the start scene, comes first.
    void InstallLayers() override { InstallGameFlow(); }
    void UninstallLayers() override { UninstallGameFlow(); }
};

// The blocks fill the picture's top, the floor its bottom corners (the
// Vuduvi stands in the middle): the blocks facing the camera lit, the floor
// not burnt out to white.
void ExpectLitCityOverItsFloor(const ProbedApplication& app) {
    const float wall = MeanLuma(app, 0, app.width, 0, app.height * 3 / 10);
    const float floor = 0.5f * (MeanLuma(app, 0, app.width * 3 / 10, app.height * 3 / 4, app.height) +
                                MeanLuma(app, app.width * 7 / 10, app.width, app.height * 3 / 4, app.height));
    EXPECT_GT(wall, 100.0f) << "the blocks facing the camera are lit";
    EXPECT_LT(wall, 200.0f);
    EXPECT_GT(floor, 150.0f);
    EXPECT_LT(floor, 215.0f) << "the floor is not burnt out to white";
}

// The city lit over its floor on each path: the program's own choice of
// path (VEXARA_QUALITY unset: the software path on a software renderer, the
// full one elsewhere) is one of the runs below, each a program of its own.
// The software path (VEXARA_QUALITY=low: the lighting as a fragment pass,
// one shadow cascade of half the size) against the full one. At its own view
// size the picture still fills the window, as lit as the full path's; with
// its views at the whole size from the first frame (the view-scale setting),
// the same lights give the same picture but for the shadows' edges. Each
// program draws at one size throughout: what the exposure learnt from
// smaller frames would otherwise still show in the compared one.
TEST_F(TestScenePictureGlTest, TheCityStandsLitOnEachPathAndTheSoftwarePathsPictureIsTheFullPathsWithinATolerance) {
    using xgl::ren::DeferredRenderSystem;
    struct Run {
        const char* quality;
        const char* viewScale;
        const char* name;
    };
    const Run kRuns[3] = {{"low", nullptr, "software_path_small"},
                          {"high", nullptr, "full_path"},
                          {"low", "1", "software_path"}};
    std::vector<uint8_t> pictures[2];
    for (int k = 0; k < 3; ++k) {
        const Run& run = kRuns[k];
        SCOPED_TRACE(run.name);
        testsupport::ScopedEnv quality("VEXARA_QUALITY", run.quality);
        std::optional<testsupport::ScopedEnv> viewScale;
        if (run.viewScale) viewScale.emplace("VEXARA_VIEW_SCALE", run.viewScale);
        xgs::GlobalRandomSeed() = tpk::mt::kRandomDefaultSeed;
        m_clock.now = 0;
        StartProgram("gl-offscreen");
        ASSERT_TRUE(m_app && m_app->IsStarted());
        ProbedApplication& app = *m_app;
        const bool software = std::string(run.quality) == "low";
        EXPECT_EQ(DeferredRenderSystem::Path(),
                  software ? DeferredRenderSystem::RenderPath::Software : DeferredRenderSystem::RenderPath::Full);
        ASSERT_TRUE(Picture(7, run.name));
        ExpectLitCityOverItsFloor(app);
        if (k == 0) {
            EXPECT_LT(DeferredRenderSystem::ViewScale(), 1.0f);
        } else {
            // The frame just read is compared: both programs have drawn the
            // same eight frames, their exposure as settled as each other's.
            EXPECT_EQ(DeferredRenderSystem::ViewScale(), 1.0f);
            pictures[k - 1] = app.back;
        }
        m_app.reset();
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    ASSERT_FALSE(pictures[0].empty());
    size_t beyond = 0, worst = 0;
    double sum = 0.0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        if (i % 4 == 3) continue;
        const size_t d = static_cast<size_t>(std::abs(pictures[0][i] - pictures[1][i]));
        worst = std::max(worst, d);
        sum += static_cast<double>(d);
        if (d > 8) ++beyond;
    }
    // Each channel within 8 steps of eight bits but on the shadows' edges
    // (at most one in 200), and the two pictures' brightness alike.
    const size_t channels = pictures[0].size() / 4 * 3;
    EXPECT_LE(beyond * 200, channels) << beyond << " of " << channels << " channels differ by more than 8 (up to "
                                      << worst << ")";
    EXPECT_LT(sum / static_cast<double>(channels), 0.5);
}

// ---- The sample map's open ground under a low sun ----

class MapPictureGlTest : public PictureRig {
protected:
    // The map with its free camera; without the game objects the batch's
    // `player` line ends it there.
    const char* Batch() const override { return "map_windmill.bat"; }
    // The program once the map is loaded with its environment; null (a
    // failure recorded) when it is not.
    map::MapMgr* LoadedMap() {
        StartProgram("gl-offscreen");
        map::MapMgr* manager = map::MapMgr::GetInstance();
        EXPECT_NE(manager, nullptr);
        if (!m_app || !m_app->IsStarted() || !manager) return nullptr;
        const bool loaded = FramesUntil(*m_app, [&] { return manager->placement && manager->GetEnvironment(); }, 20);
        EXPECT_TRUE(loaded);
        return loaded ? manager : nullptr;
    }
};
using GroundPictureGlTest = MapPictureGlTest;
using SkyPictureGlTest = MapPictureGlTest;

TEST_F(GroundPictureGlTest, TheOpenGroundUnderALowSunCarriesNoBands) {
    map::MapMgr* manager = LoadedMap();
    ASSERT_NE(manager, nullptr);
    ProbedApplication& app = *m_app;
    // The sun 30 degrees above the horizon, from the north-east; the map
    // hands its light and shadow direction to the renderer every frame.
    const tpk::ut::SmartPtr<map::MapEnvironment> environment = manager->GetEnvironment();
    const float elevation = 0.5235988f;
    environment->lightPosition = {-80.0f * std::cos(elevation), 100.0f * std::sin(elevation),
                                  -60.0f * std::cos(elevation), 1.0f};
    environment->shadowLightOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    environment->lightDirection = environment->ShadowDirection();
    // Standing in the meadow, looking south over flat ground to the hill.
    ASSERT_TRUE(Console("camera_set 0 70 1.6 5 8 180 0"));
    ASSERT_TRUE(Picture(4, "ground"));

    // Rows of the ground from a little below the horizon down: each row
    // lies at one distance, so a band shows as a swing along the row. The
    // grain of the ground's texture is finer than the window the row is
    // averaged over.
    const uint32_t horizon = HorizonRow(app);
    ASSERT_LT(horizon, app.height / 2);
    const uint32_t window = std::max(3u, app.width / 32);
    int rows = 0;
    float worst = 0.0f;
    uint32_t worstRow = 0;
    for (uint32_t y = std::max(horizon + app.height / 6, app.height * 11 / 20); y < app.height; ++y) {
        float low = 255.0f, high = 0.0f, sum = 0.0f;
        std::vector<float> row(app.width);
        for (uint32_t x = 0; x < app.width; ++x) row[x] = Luma(app, x, y);
        for (uint32_t x = 0; x < window; ++x) sum += row[x];
        for (uint32_t x = window; x <= app.width; ++x) {
            low = std::fmin(low, sum / window);
            high = std::fmax(high, sum / window);
            if (x < app.width) sum += row[x] - row[x - window];
        }
        if (high - low > worst) {
            worst = high - low;
            worstRow = y;
        }
        ++rows;
    }
    EXPECT_GT(rows, static_cast<int>(app.height / 4));
    EXPECT_LT(worst, 20.0f) << "row " << worstRow << " of the open ground swings by " << worst;
}

// ---- The test grid far away, and the sky ----

class GridPictureGlTest : public PictureRig {
protected:
    // The grid and the city with the free camera; `player` ends the batch.
    const char* Batch() const override { return "test_scene.bat"; }
};

TEST_F(GridPictureGlTest, TheGridsFarRowsAreAnEvenGreyNotNoise) {
    StartProgram("gl-offscreen");
    ASSERT_TRUE(m_app && m_app->IsStarted());
    ProbedApplication& app = *m_app;
    Frames(app, 2);
    // From the city's south edge, looking south over the open grid to its
    // far edge 150 units away.
    ASSERT_TRUE(Console("camera_set 0 0 2 -300 4 180 0"));
    ASSERT_TRUE(Picture(3, "grid"));
    const uint32_t horizon = HorizonRow(app);
    ASSERT_LT(horizon + 12, app.height);
    // The rows just below the far edge, where a tile of 4 units is a few
    // pixels: sampled without its smaller levels the grid's lines fall on
    // pixels at random.
    double step = 0.0;
    int count = 0;
    for (uint32_t y = horizon + 2; y < horizon + 8; ++y)
        for (uint32_t x = 1; x < app.width; ++x) {
            step += std::fabs(Luma(app, x, y) - Luma(app, x - 1, y));
            ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(step / count, 4.0) << "neighbouring pixels of the far grid differ by " << step / count << " on average";
}

TEST_F(SkyPictureGlTest, TheSkysGradientRowsDifferByAtMostOneStep) {
    ASSERT_NE(LoadedMap(), nullptr);
    ProbedApplication& app = *m_app;
    // Looking west, away from the sun, up into the sky: its gradient spreads
    // over more rows than it has steps of eight bits.
    ASSERT_TRUE(Console("camera_set 0 70 2 5 -30 270 0"));
    ASSERT_TRUE(Picture(4, "sky"));
    const uint32_t horizon = HorizonRow(app);
    ASSERT_GT(horizon, app.height / 2) << "the sky fills the picture's top";
    const uint32_t x = app.width / 2;
    int rows = 0, worst = 0;
    for (uint32_t y = 1; y + 4 < horizon; ++y) {
        for (int c = 0; c < 3; ++c) {
            const int above = app.back[(static_cast<size_t>(y - 1) * app.width + x) * 4 + c];
            const int here = app.back[(static_cast<size_t>(y) * app.width + x) * 4 + c];
            worst = std::max(worst, std::abs(here - above));
        }
        ++rows;
    }
    EXPECT_GT(rows, static_cast<int>(app.height / 2));
    EXPECT_LE(worst, 1) << "neighbouring rows of the sky differ by up to " << worst << " steps";
}

}  // namespace picture_gl_test
