#pragma once
// A headless window thread driven round by round on a manual clock, the
// controller system with its channels, and scripted pads: input flows from
// injected window events and fake pads through the real poll.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/input/ControllerSystem.h"
#include "framework/input/InputSettings.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"

namespace inputrig {

inline uint64_t g_now = 0;
inline uint64_t Clock() { return g_now; }
constexpr uint64_t kFrame = 1000000000ull / 60;

class InputRig : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 100ull * 1000000000ull;
        xgs::platform::SetClock(&Clock);
        xgs::platform::WindowThread::SetHeadless(true);
        auto& s = xgs::platform::GetWindowState();
        s.width = 640;
        s.height = 360;
        s.fullscreen = false;
        s.mouseX = s.mouseY = 0.0f;
        s.wheel = 0;
        s.keyboardFresh = false;
        xgs::controller::UsePadScheme = 1;
        xgs::controller::SwapPads = 0;
        xgs::controller::MouseSensitivity = 0.5f;
        oldPads = pal::pad::SetBackend(&pads);
        window = xgs::platform::WindowThread::CreateInstance(false);
        window->RunOnce();  // creates the window
        window->RunOnce();  // cursor home
        pal::window::Rect r;
        pal::window::GetWindowRect(s.window, &r);
        centreX = r.left + (r.right - r.left) / 2;
        centreY = r.top + (r.bottom - r.top) / 2;
        system = xgs::controller::System::CreateInstance();
        system->CreateDeviceChannels();
        s.keyboardFresh = false;  // as if polled: the next pump takes a snapshot
    }
    void TearDown() override {
        xgs::platform::WindowThread::SetInputOwned(false);
        xgs::controller::System::DestroyInstance();
        xgs::platform::WindowThread::DestroyInstance();
        pal::pad::SetBackend(oldPads);
        xgs::platform::SetClock(nullptr);
        xgs::controller::UsePadScheme = 1;
        std::fill(std::begin(xgs::controller::SuppressedKeys), std::end(xgs::controller::SuppressedKeys), 0);
    }
    void Key(uint32_t vk, bool down) {
        pal::window::Event e;
        e.type = down ? pal::window::EventType::kKeyDown : pal::window::EventType::kKeyUp;
        if (vk <= pal::window::kVkXButton2 && vk != 3) {
            e.type = down ? pal::window::EventType::kMouseDown : pal::window::EventType::kMouseUp;
        }
        e.virtualKey = vk;
        pal::window::InjectEvent(e);
    }
    void Wheel(int32_t notches) {
        pal::window::Event e;
        e.type = pal::window::EventType::kMouseWheel;
        e.wheel = notches * 120;
        pal::window::InjectEvent(e);
    }
    void MoveMouse(int32_t dx, int32_t dy) { pal::window::InjectCursorPos(centreX + dx, centreY + dy); }
    // One frame: the window thread pumps, then the controller system polls.
    void Frame() {
        g_now += kFrame;
        window->RunOnce();
        system->Update();
    }
    xgs::controller::Channel& Ch(int32_t device, int32_t index) { return *system->GetDevice(device).channels[index]; }

    pal::pad::FakePads pads;
    pal::pad::Backend* oldPads = nullptr;
    xgs::platform::WindowThread* window = nullptr;
    xgs::controller::System* system = nullptr;
    int32_t centreX = 0;
    int32_t centreY = 0;
};

}  // namespace inputrig
