#pragma once
// The mode select: player one picks the game mode from the game data's mode
// list; "ui_modeselect" (UiModeSelect_Main) lists the offline modes (a
// mode's kind, value 9, is 0, or its number within its kind, value 8, is 0),
// "ui_onlinemodeselect" (UiOnlineModeSelect_Main) the modes of kind 1. One
// button per listed mode (label: the text of value 0) and beside the list a
// description window (UiModeSelect_Description: the text of value 1 and the
// mode's picture, value 2: an entry of "app:/Menu/GameModeImage.rab"'s group
// "Texture", "_en.dds" or "_cn.dds" in place of its extension for English
// or the third language, or a virtual path when it holds ':').
//
// Decide on a mode whose allowed player counts (value 11) have more than one
// element opens the player-number window (UiModeSelect_PlayerNum); one
// element of 0 or 1 ends the selection at once with the mode's index in
// the mode list as the UI result (every ordinary screen closes with it); 2
// or more opens the wait for player two: a wait dialog until a Start on
// device 1, 2 or 3 (never device 0) gives player two that device, which
// ends the selection; player one's cancel during the wait sets the player
// count back to 1 and keeps the list, and the update after it reads no
// input. Cancel on the list ends with -1. With no mode listed there is
// nothing to describe, decide does nothing and cancel still gives -1.
//
// Kind 2, menu space, layer 3; input from player one alone (the player-
// number window listens to every device). Threads: main thread; Draw on the
// render thread. Owned by the UI core; the list closes its children by the
// group close. Units: frame pixels of the menu space.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/MaterialAnimation.h"
#include "graphics/model/ResourceArchive.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

namespace xgs {
class UiInput;
}
namespace tpk {
struct TpoValue;
}

// The wait for player two's pad.
struct SecondPlayerWait {
    enum State : int32_t { kIdle = -1, kWaiting = 0, kAssigned = 1, kCancelled = 2 };
    int32_t state = kIdle;
    xgs::ui::ObjectWeak dialog;
};

struct ModeSelectItem {
    std::u16string name;
    std::u16string description;
    xgl::gs::TextureFile picture;
    int32_t modeIndex = 0;
    uint8_t enabled = 1;
};

class UiModeSelect_Base : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kPictureArchive = u"app:/Menu/GameModeImage.rab";
    static constexpr int32_t kRowPitch = 60;

    UiModeSelect_Base(InitParamBase& param, bool online);
    ~UiModeSelect_Base() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // The children close with the group close.
    void OnCloseRequest() override {}

    // Whether a mode row is listed: offline, kind 0 or number 0; online,
    // kind 1.
    static bool Lists(const tpk::TpoValue* mode, bool online);
    // The picture entry a name without ':' stands for in a language (0 the
    // name, 1 "_en.dds" and 2 "_cn.dds" in place of its extension).
    static std::u16string PictureName(const std::u16string& name, int32_t language);
    // A path with ':' may be loaded only when its root (two or more letters
    // or digits before the one ':') is one the file system maps ("app:/",
    // an add-on's mapping) and it climbs no "..".
    static bool IsVirtualPicturePath(const std::u16string& path);
    // One poll of the wait for player two (state 0): player one's cancel
    // (input group 0) or the first Start pressed on device 1, 2 or 3.
    static void PollSecondPlayerPad(SecondPlayerWait& wait, const xgs::UiInput* input);
    // One frame of a screen's wait: the poll; player two come, the group
    // close with the mode (once, the screen's input off); false when the
    // wait was just cancelled, and the frame reads nothing more.
    static bool StepSecondPlayerWait(SecondPlayerWait& wait, const xgs::UiInput* input, int32_t mode,
                                     uint8_t& inputEnabled);
    // Opens the wait dialog ("GameMode_Player2Assign", at least 600 x 80)
    // and sets the wait to 0.
    static void OpenSecondPlayerWait(SecondPlayerWait& wait);

    bool IsOnline() const { return m_online; }
    const std::vector<ModeSelectItem>& Items() const { return m_items; }
    UiCursor_Model& Cursor() { return m_cursor; }
    uint64_t GetHighlighted() const { return m_highlighted; }
    const SecondPlayerWait& GetWait() const { return m_wait; }
    int32_t GetPendingMode() const { return m_pendingMode; }
    const xgs::ui::ObjectWeak& Description() const { return m_description; }
    const xgs::ui::ObjectWeak& PlayerWindow() const { return m_playerWindow; }

private:
    static void DecideMode(ui::CursorBase::Item* item, void* context);
    void BuildItems();
    void LoadPicture(ModeSelectItem& item, const tpk::TpoValue* mode);
    void Describe(uint64_t index);

    bool m_online = false;
    tpm::res::ResourceArchive m_pictures;
    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_playerWindow;
    std::vector<ModeSelectItem> m_items;
    uint64_t m_highlighted = 0;
    uint8_t m_inputEnabled = 1;
    SecondPlayerWait m_wait;
    int32_t m_pendingMode = -1;
};

class UiModeSelect_Main final : public UiModeSelect_Base {
public:
    static constexpr const char16_t* kFactoryName = u"ui_modeselect";
    explicit UiModeSelect_Main(InitParamBase& param) : UiModeSelect_Base(param, false) {}
};

class UiOnlineModeSelect_Main final : public UiModeSelect_Base {
public:
    static constexpr const char16_t* kFactoryName = u"ui_onlinemodeselect";
    explicit UiOnlineModeSelect_Main(InitParamBase& param) : UiModeSelect_Base(param, true) {}
};

// The window beside the list: the highlighted mode's picture and text, its
// four tab nodes linking it to the highlighted row.
class UiModeSelect_Description final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/ModeSelectWindow.tpo";
    static constexpr int32_t kTabs = 4;
    static const char16_t* const kTabNodes[kTabs];
    struct InitParam : InitParamBase {
        float leftX = -415.0f;
        float topY = 25.0f;
        float lowerRowOffset = 45.0f;
        float rowPitch = 60.0f;
    };

    explicit UiModeSelect_Description(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetContent(const std::u16string& text, const xgl::gs::TextureFile& picture);
    void SetRow(int32_t row) { m_row = row; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetRow() const { return m_row; }
    bool HasPicture() const { return static_cast<bool>(m_picture.Handle()); }
    const xgl::gs::TextureFile& GetPicture() const { return m_picture; }
    int32_t GetTabNode(int32_t tab) const { return m_tabNodes[tab]; }
    const InitParam& GetLayout() const { return m_layout; }

private:
    InitParam m_layout;
    UiTransition_Transform m_transition;
    std::u16string m_text;
    xgl::gs::TextureFile m_picture;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerReady = false;
    int32_t m_tabNodes[kTabs] = {-1, -1, -1, -1};
    int32_t m_row = 0;
};

// How many players: two windows side by side (one player, two players) with
// their pictures of "app:/Menu/PlayerNumberImage.rab" and a button under
// each; left and right choose, decide stores the count (two: the wait for
// player two first), cancel closes this window only.
class UiModeSelect_PlayerNum final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr const char16_t* kPanelFile = u"app:/Menu/NumberOfPlayerWindow.tpo";
    static constexpr const char16_t* kPictureArchive = u"app:/Menu/PlayerNumberImage.rab";
    static constexpr const char* kVoiceCue = "E110_33";
    static constexpr int32_t kPanelNodes = 7;
    static const char16_t* const kPanelNodeNames[kPanelNodes];
    // The material track lit on the chosen window, past the plain one.
    static constexpr int32_t kHighlightTrack = 2;
    struct InitParam : InitParamBase {
        int32_t modeIndex = 0;
    };

    explicit UiModeSelect_PlayerNum(InitParamBase& param);
    ~UiModeSelect_PlayerNum() override;
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetModeIndex() const { return m_modeIndex; }
    uint64_t GetSelected() const { return m_selected; }
    uint64_t GetShown() const { return m_shown; }
    const SecondPlayerWait& GetWait() const { return m_wait; }
    UiCursor_Model& Cursor() { return m_cursor; }
    bool HasPanels() const { return m_panels[0] != nullptr && m_panels[1] != nullptr; }
    bool HasPictures() const { return m_pictures[0].Handle() && m_pictures[1].Handle(); }
    // The track playing on a window's set (-1 none).
    int32_t PlayingTrack(int32_t window);

private:
    static void DecidePlayerCount(ui::CursorBase::Item* item, void* context);
    void RefreshHighlight();
    void PlacePanel(int32_t window, float shift);

    int32_t m_modeIndex = 0;
    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    tpk::fs::FileBufferHandle m_panelFile;
    tpk::TpoDocument m_panelDocument;
    std::unique_ptr<AnimationModel> m_panels[2];
    tpm::MaterialAnimation m_tracks[2];
    int32_t m_firstTrack[2] = {-1, -1};
    int32_t m_panelNodes[kPanelNodes] = {-1, -1, -1, -1, -1, -1, -1};
    tpm::res::ResourceArchive m_archive;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerReady = false;
    xgl::gs::TextureFile m_pictures[2];
    uint64_t m_selected = 1;
    uint64_t m_shown = 1;
    uint8_t m_inputEnabled = 1;
    SecondPlayerWait m_wait;
};

namespace ui {
// "ui_modeselect" and "ui_onlinemodeselect" into the screen table.
void ProvideModeSelectFactories();
}  // namespace ui
