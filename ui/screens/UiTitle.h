#pragma once
// The title screens the game flow opens after the logo:
// - UiTitle_Main ("ui_title"): the title model of "app:/Menu/Title.tpo"
//   ("animation_model", its first "material_animation" track playing), the
//   model at depth -800 with its root node 33.5 further back, seen through
//   a camera of its own (identity view, field of view 0.96 rad). No input.
// - UiTitle_Text ("ui_title_text"): the press-start line "PadAssign_PushStart"
//   under it (outlined white text at (0, 345, -800)). It decides how the
//   first player plays: a press of A, X, Y, Back, Start, LB, RB, a trigger
//   or a stick button on pad 0 or 1 makes it a pad player on that pad (the
//   pad scheme, pads 0 and 1 swapped for pad 1); Return, Space or the left
//   or middle mouse button makes it a keyboard-and-mouse player (the
//   keyboard scheme, no swap). Either plays "決定" and closes the line. B
//   on pad 0 or 1, Escape or the right mouse button asks the exit question
//   (opened at most once) and the line stays; pad 0 is looked at before
//   pad 1, and both before the keyboard.
// Both are kind 2 (the group close ends them) in the menu space, layer 3;
// the game flow closes the title model by its handle. While the line is
// open the pad scheme is on, so that pad 0 is read on the first device;
// pads 2 and 3 are not read.
//
// Threads: construction and Update on the main thread, Draw on the render
// thread. Owned by the UI core. Units: frame pixels of the menu space;
// the model's place in the title camera's world units.
#include <cstdint>

#include "ui/framework/UiFrame.h"
#include "ui/framework/scenes/UiBG.h"

namespace xgs {
class UiInput;
}

class UiTitle_Main final : public Ui3DSpace {
public:
    static constexpr const char16_t* kFactoryName = u"ui_title";
    static constexpr const char16_t* kFile = u"app:/Menu/Title.tpo";
    static constexpr float kFieldOfView = 0.96f;
    static constexpr float kDepth = -800.0f;
    static constexpr float kRootDepth = -33.5f;

    explicit UiTitle_Main(InitParamBase& param);
    ~UiTitle_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    UiBG_Scene& Scene() { return m_scene; }
    bool HasModel() const { return m_scene.Model() != nullptr; }
    // Seconds since the screen opened.
    float GetTime() const { return m_time; }

private:
    UiBG_Scene m_scene;
    float m_time = 0.0f;
};

class UiTitle_Text final : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFactoryName = u"ui_title_text";
    static constexpr const char16_t* kTextKey = u"PadAssign_PushStart";
    static constexpr float kOutline = 4.0f;

    // What a frame's input says: nothing, a start or the exit question, by
    // pad 0 or 1 or by the keyboard and mouse (pad -1).
    struct Press {
        enum Kind : uint8_t { kNone, kStart, kExit };
        Kind kind = kNone;
        int32_t pad = -1;
        bool operator==(const Press&) const = default;
    };

    explicit UiTitle_Text(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // The press-start rule over one frame's input: pads 0 and 1 (devices 0
    // and 1) in that order, then the keyboard and mouse of device 0.
    static Press Read(const xgs::UiInput& input);
    // How many times the exit question was asked for (tests).
    int32_t GetExitRequests() const { return m_exitRequests; }

private:
    int32_t m_exitRequests = 0;
};

namespace ui {
// "ui_title" and "ui_title_text" into the screen table (UiStartup's install).
void ProvideTitleFactories();
}  // namespace ui
