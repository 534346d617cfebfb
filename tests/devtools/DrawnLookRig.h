#pragma once
// A program rig (Rig, a ProgramGlTest) on the offscreen GL backend that
// looks at a settled screen: the picture it draws read back with the text
// the fonts drew in that frame (the process's font tap, one rig at a time),
// and where a frame's own points land on that picture. Main thread of the
// test; pixels are RGBA rows of the program's window, places target pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ProgramGlRig.h"
#include "graphics/device/Device.h"
#include "tests/ui/framework/DrawnTextRig.h"

namespace programgl {

// A point of a frame's own space through its camera onto the picture the
// viewport covers.
inline void FramePoint(const ui::FrameBase& frame, float x, float y, float at[2]) {
    const xgl::gs::Device& device = xgl::gs::Device::Get();
    const float picture[4] = {static_cast<float>(device.GetLetterboxLeft()),
                              static_cast<float>(device.GetLetterboxTop()),
                              static_cast<float>(device.GetPictureWidth()),
                              static_cast<float>(device.GetPictureHeight())};
    const tpk::mt::Matrix view = frame.GetViewMatrix(), projection = frame.GetProjection();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* const matrices[3] = {identity, &view.m[0][0], &projection.m[0][0]};
    at[0] = at[1] = 0.0f;
    EXPECT_TRUE(drawntext::ToTarget(matrices, picture, x, y, 0.0f, at));
}

template <class Rig>
class DrawnLook : public Rig {
protected:
    struct Look {
        std::vector<uint8_t> pixels;
        std::vector<drawntext::Drawn> drawn;
    };
    // The screen settled, then one frame read back with the text it drew.
    Look Picture(testsupport::ProbedApplication& app) {
        app.draw = false;
        this->Frames(app, 30, 1);
        app.draw = true;
        this->Frames(app, Rig::kDrawnBeforeRead - 1, 1);
        xgl::gs::Device::Get().WaitIdle();
        m_tap.Clear();
        app.probe = true;
        this->Frames(app, 1, 1);
        app.probe = false;
        xgl::gs::Device::Get().WaitIdle();
        return {app.back, m_tap.Records()};
    }
    const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) const {
        return &pixels[(static_cast<size_t>(y) * this->m_app->width + static_cast<size_t>(x)) * 4];
    }

    drawntext::Tap m_tap;
};

}  // namespace programgl
