#pragma once
// What the dialog tests share: the process's UI system (default layer 3)
// over the controller system's listeners, the menu font from the installed
// gothic face (made once per suite), a text table with the dialogs' button
// labels and a few test keys, and the dialogs' clock held still by the test.
// No device: the window and button files are not there (their models are
// absent, traced), so a press ends at the next update. Input goes in
// through the merged set of all pads, or a player's set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/resource/ResourceManager.h"
#include "framework/input/ControllerSystem.h"
#include "framework/input/UiInput.h"
#include "graphics/font/Font.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace dialogrig {

inline uint64_t g_now = 0;
inline uint64_t ManualNow() { return g_now; }

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::TraceCapture quiet;  // no device: the font's GPU objects are refused
        UiResource::CreateInstance();
    }
    static void TearDownTestSuite() { UiResource::DestroyInstance(); }

    void SetUp() override {
        ASSERT_TRUE(UiResource::GetInstance() && UiResource::GetInstance()->IsFontLoaded())
            << "the default gothic face is not installed (fonts-ipafont-gothic)";
        m_quiet = std::make_unique<testsupport::TraceCapture>();
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        system = xgs::ui::System::CreateInstance();
        ASSERT_NE(system, nullptr);
        system->SetDefaultLayer(3);
        tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
        ASSERT_NE(resources, nullptr);
        datakit::TpoWriter table;
        for (const auto& [key, text] : kTexts) table.Add(key, datakit::TpoNode::String(text));
        m_table = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(resources->RegisterTextTable(tpk::fs::PathKey(u"app:/etc/DialogTest.txt_tpo"), m_table.data(),
                                                 m_table.size()));
        g_now = 1000000;
        ui::SetDialogClock(&ManualNow);
    }
    void TearDown() override {
        ui::SetDialogClock(nullptr);
        if (system) system->Clear();
        xgs::ui::System::DestroyInstance();
        tpk::res::ResourceManager::DestroyInstance();
        xgs::controller::System::DestroyInstance();
        m_quiet.reset();
    }

    // One UI frame: `pressed` and `repeat` words of the merged set of all
    // pads (and of player 0's set, pad 0), or no input at all.
    void Frame(uint32_t pressed = 0, uint32_t repeat = 0) {
        for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) {
            set->words[xgs::UiInput::kPressed] = pressed;
            set->words[xgs::UiInput::kRepeat] = repeat | pressed;
        }
        input.anyWords[xgs::UiInput::kPressed] = pressed;
        input.anyWords[xgs::UiInput::kRepeat] = repeat | pressed;
        system->Update(&input, kFrame);
    }
    void FrameWithoutInput() { system->Update(nullptr, kFrame); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    static void AdvanceSeconds(double seconds) {
        g_now += static_cast<uint64_t>(seconds * static_cast<double>(pal::os::QueryPerformanceFrequency()));
    }
    // Width of text under the dialogs' measure (scale 1, letter spacing 3).
    static float Width(const std::u16string& text, float letterSpacing = ui::DialogLayout::kLetterSpacing) {
        float w = 0.0f, h = 0.0f;
        ui::MeasureDialogText(UiResource::CurrentFont(), ui::DialogMeasureParam(letterSpacing), text, &w, &h);
        return w;
    }
    static float Height(const std::u16string& text, float letterSpacing = ui::DialogLayout::kLetterSpacing) {
        float w = 0.0f, h = 0.0f;
        ui::MeasureDialogText(UiResource::CurrentFont(), ui::DialogMeasureParam(letterSpacing), text, &w, &h);
        return h;
    }
    bool Traced(const std::string& fragment) const { return m_quiet->Contains(fragment); }
    // The first live object of type T that is not closed, or null.
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // The live objects of type T neither closed nor closing.
    template <typename T>
    int CountOpen() const {
        int n = 0;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed() && !typed->closing) ++n;
        return n;
    }
    void ClearTrace() { m_quiet->Clear(); }

    static constexpr float kFrame = 1.0f / 60.0f;
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kTexts = {
        {u"Sys_Yes", u"Yes"},         {u"Sys_No", u"No"},
        {u"Sys_Ok", u"OK"},           {u"Sys_Detail", u"Details"},
        {u"Test_Title", u"A title"},  {u"Test_Ask", u"Overwrite the save?"},
        {u"Test_Wait", u"Waiting"},
        {u"Pause_Retry", u"Retry"},   {u"Pause_Exit", u"Exit"},
        {u"GameOver_HostWait", u"The host decides"},
        {u"Pause_ConfirmExitLobby", u"Leave the game?"},
        {u"Sys_Exit_Confirmation", u"Quit?"},
        {u"Sys_Exit_Game", u"Closing"},
    };

    xgs::ui::System* system = nullptr;
    xgs::UiInput input;

private:
    std::vector<uint8_t> m_table;
    std::unique_ptr<testsupport::TraceCapture> m_quiet;
};

}  // namespace dialogrig
