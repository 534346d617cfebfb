#pragma once
// What every key-configuration screen is made of (the keyboard base keys,
// the class and vehicle keyboard screens, the pad screens and the vehicle
// menu each give their own layout): a window ("app:/Menu/Window02.tpo",
// rectangle (-300, -300, 600, 645) for the base keys, at depth -800, moved
// ∓400 beside the other player's screen with two local players) of rows,
// each an action's label ("app:/Menu/SelectBase.tpo", lit on the current
// row) beside the name of its key ("app:/Menu/PanelButton01.tpo"), and
// under them command buttons ("app:/Menu/Button01.tpo"): Default, child
// screens opened by factory name, Return.
//
// Input of its player only, covering what lies below for that player; read
// while the screen is open and the UI system hands it input: up and down
// move over rows and buttons (no wrap). A row takes its key one of two
// ways: decide opens the key capture dialog for the row's action and the
// screen's key group (keyboard screens), or the pad button that went down
// is bound at once (pad screens, decide and cancel included). Decide on
// Default asks "OptionPlayer_ConfirmDefault"; Yes restores the group's
// keys, then for the base group unbinds them in groups 4 to 10 (with the
// notice "OptionPlayer_ForceResetKey" when any was), and for groups 4 to 10
// leaves unassigned, silently, each of the screen's actions whose key a
// base action holds. Cancel (by the layout's rule) or Return closes the
// screen with its menu bars. A decide that opened something drops a cancel
// of the same update, except on the vehicle menu, whose cancel always
// closes it. The answer of the Default question carries the player, not
// the screen, so it may arrive after the screen went. The key names are
// read again every update, so a key assigned shows at once.
//
// Threads: main thread (construction, Update, the callbacks); Draw on the
// render thread after the frame's updates. Owned by the UI system core.
// Units: frame pixels, seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/options/WStringPair.h"
#include "ui/options/player/UiHQ_OptionBase.h"

class UiHQ_KeyConfigScreen : public UiFrame_Model, public UiHQ_OptionBase {
public:
    using InitParam = OptionScreenParam;

    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window02.tpo";
    static constexpr const char16_t* kSelectBaseFile = u"app:/Menu/SelectBase.tpo";
    static constexpr const char16_t* kPanelFile = u"app:/Menu/PanelButton01.tpo";
    static constexpr const char16_t* kButtonFile = u"app:/Menu/Button01.tpo";
    static constexpr const char16_t* kCancelSe = u"キャンセル";
    static constexpr int32_t kCommandStep = 44;

    struct Row {
        const char16_t* label;  // text key
        int32_t action;
    };
    enum class CommandKind : int32_t { kDefault, kOpenScreen, kReturn };
    struct Command {
        const char16_t* legend;  // text key
        CommandKind kind;
        const char16_t* screen;  // factory name of kOpenScreen
    };
    // How a row takes its key.
    enum class KeyEntry : int32_t {
        kCaptureDialog,  // decide opens the key capture dialog
        kPadButton,      // the pad button that went down is bound at once
    };
    // When cancel closes the screen.
    enum class CancelRule : int32_t {
        kUnlessOpened,            // unless a decide of the update opened something
        kOnCommandsUnlessOpened,  // the same, and only on a command item
        kAlways,                  // from any item, whatever the update opened
    };
    // The keyboard base screen's values unless a screen gives its own.
    struct Layout {
        const Row* rows;
        int32_t rowCount;
        int32_t group;         // key group of the rows' actions
        uint32_t resetBits;    // PlayerOptions::SetDefaults bits of Default
        const Command* commands;
        int32_t commandCount;  // values first, first + step, ... in this order
        float legendY;         // legend of command k at (legendX, y + 44 k)
        float buttonY;         // button of command k at y + 44 k
        int32_t frameY = -300;
        int32_t frameHeight = 645;
        // Added to the frame height and to the commands' y with two local
        // players.
        float twoPlayerShift = 0.0f;
        int32_t firstCommandId = -2;
        int32_t commandIdStep = -1;
        KeyEntry entry = KeyEntry::kCaptureDialog;
        CancelRule cancel = CancelRule::kUnlessOpened;
        float labelScale = 0.75f;
        float keyScale = 0.8f;
        float legendScale = 0.8f;
        float legendX = 75.0f;
        float buttonWidth = 500.0f;
        // Text key drawn under the rows (line by line) at (legendX, rows'
        // top + descriptionY); none when null.
        const char16_t* description = nullptr;
        float descriptionY = 0.0f;
    };

    UiHQ_KeyConfigScreen(InitParamBase& param, const Layout& layout);
    ~UiHQ_KeyConfigScreen() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closes the footer, then the header.
    void OnCloseRequest() override;

    // The Default question's answer for the player: only Yes (1) acts.
    static void OnConfirmDefaultResult(int32_t answer, int32_t player, const Layout& layout);

    int32_t GetPlayer() const { return m_param.player; }
    // The value of the current item: a row's action, or the command's value
    // (-2, -3, ... on the base screen).
    int64_t GetSelectedId() const { return m_selectedId; }
    // The index of the command of that value, -1 for none.
    int32_t CommandIndex(int64_t id) const;
    // Where command k's button and legend are drawn (y, frame pixels).
    float CommandButtonY(int32_t k) const;
    float CommandLegendY(int32_t k) const;
    int32_t RowCount() const { return m_layout.rowCount; }
    const WStringPair& GetRow(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    const Layout& GetLayout() const { return m_layout; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }
    const xgs::ui::ObjectWeak& GetKeyDialog() const { return m_keyDialog; }
    bool HasModels() const;

private:
    void RefreshTexts();
    // True when it opened something (the dialog, the question, a screen).
    bool Decide();
    void OpenDefaultQuestion();
    void Close();
    void DrawTexts(xgl::gs::Context& context);

    InitParam m_param;
    Layout m_layout;
    UiCursor_SimpleBox m_cursor;
    UiTransition_Transform m_transition;
    int64_t m_selectedId = 0;
    float m_shift = 0.0f;  // the layout's two-player shift when it applies
    std::u16string m_description;
    std::vector<WStringPair> m_rows;
    std::vector<std::u16string> m_legends;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_question;
    xgs::ui::ObjectWeak m_keyDialog;

    UiCursor_File m_selectBaseFile;
    UiCursor_File m_panelFile;
    UiCursor_File m_buttonFile;
    UiCursor_ModelSlot m_selectBase;
    UiCursor_ModelSlot m_panelNormal;
    UiCursor_ModelSlot m_panelSelected;
    UiCursor_ModelSlot m_buttonNormal;
    UiCursor_ModelSlot m_buttonSelected;
};

// The key name text of the player's binding of the action (the text of
// GetKeyTextKey; empty when the text is missing).
std::u16string KeyBindingText(int32_t player, int32_t action);
// Each line of the text at x, from y down by `step`: split at its line
// breaks and, with a wrap width above 0, wrapped at that width (a word
// wider than it squeezed into it); between ui::BeginCursorLabels and
// ui::EndCursorLabels.
void DrawKeyConfigTextLines(xgl::Font& font, xgl::gs::Context& context, const std::u16string& text,
                            const ui::CursorLabel& how, float x, float y, float step, float wrapWidth);
// A question or notice of the key screens ("UiCommonDialog_Message" of the
// text key, kind 2, the player's input, 400 beside the middle with two local
// players); empty without a UI system.
xgs::ui::ObjectWeak OpenKeyConfigMessage(const char16_t* textKey, int32_t player, uint32_t width, uint8_t flags,
                                         ui::DialogCallback callback);
