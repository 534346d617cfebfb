#pragma once
// The chat menu: the overlay through which a player sends chat during
// online play.
// - UiChat_Base: a framed list of text rows with a sliding cursor, driven
//   by one player's input, reporting the chosen row to the row's pick
//   callback; chains of lists (each holding its parent and its one child)
//   close together (CloseChain upward, CloseDownward from the root).
// - UiChat: the phrase menu: one group of one category of the chat phrase
//   table; a row that leads on opens a further UiChat beside it. It ends in
//   a phrase sent (to everybody or one member), a free text typed on the
//   soft keyboard (banned words asked about), an appeal, or a member list.
// - UiChat_Users: the room's members to address a phrase to (or whose
//   profile to open); UiChat_InvitationFriends: the store's invitation page,
//   which this platform does not have ("Online_InvitationError").
//
// Exactly one list of a chain has the input (the newest): it takes the
// player's input group (-1: every player's). Input set 1 reads the menu
// bits (up, down, decide, cancel), any other the chat bits (0x100 up, 0x200
// down, 0x800 decide, 0x400 cancel). A list that got the input back in this
// frame's updates reads from the next one, so one press is read once.
//
// What the menus ask of the rest of the program goes through
// ChatScreenLinks (the facade, the game data and the team by default).
//
// Threads: main thread (updates, callbacks); drawn on the render thread.
// Ownership: the UI system holds the screens; chains keep weak handles.
// Units: menu-space pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "net/session/Users.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/ChatPhrases.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace xgl {
class Font;
}

namespace netscreens {

// What the chat screens read of the session, the game and the team.
class ChatScreenLinks {
public:
    virtual ~ChatScreenLinks() = default;
    // 1 in a room, 2 in a game, 0 otherwise.
    virtual int32_t SessionState();
    virtual bool IsOnlineMode();
    // A mission runs while a game session exists (free text is not tested
    // for banned words then: the room chat masks what it logs).
    virtual bool IsOnlineMissionPlaying();
    virtual int32_t LocalPlayerCount();
    // The soldier and room user of local player i.
    virtual net::ChatSpeaker FindPlayer(int32_t player);
    // The room's members in member order; empty without a room.
    virtual std::vector<net::Users::UserPtr> RoomMembers();
    // The local members' room location: the last local user that carries
    // one decides; -1 when none does.
    virtual int32_t LocalRoomLocation();
    // The member's soldier, checked to be the sender's own.
    virtual tpk::ut::WeakPtr<xgs::game::SceneObject> SoldierOfUser(const net::Users::UserPtr& user);
    // The sound class of a soldier (0 when it is none).
    virtual int32_t SoldierClass(xgs::game::SceneObject* soldier);
    // The notice line (UI message 8) and the chat (net::ChatNotices).
    virtual void PostNoticeLine(const std::u16string& text);
    virtual void SendFreeText(const net::ChatSpeaker& sender, const std::u16string& text);
    virtual void SendPhrase(const net::ChatSpeaker& sender, const net::Users::UserPtr& recipient,
                            const net::PhraseReference& phrase, const net::ChatMessage& message);
};
// Null puts the program's links back; a test's outlive their use.
void SetChatScreenLinks(ChatScreenLinks* links);
ChatScreenLinks& GetChatScreenLinks();

// UI message 10 (one byte: 0 a chat shortcut customisation opened, 1 it
// closed), which the chat watchdog counts.
inline constexpr uint32_t kUiMessageChatCustomize = 10;

// One shared chat phrase table: a screen without one given loads its own.
using ChatPhraseTablePtr = std::shared_ptr<const net::ChatPhraseTable>;
ChatPhraseTablePtr LoadChatPhraseTable();

// Sends a phrase as every chat screen does: an appeal (category 2) first
// asks the soldier to start its gesture (0x80000015) and sends nothing when
// it refuses; the class is 2 for a flagged entry, 1 in the room category,
// else 0. False when nothing was sent.
bool SendChatPhrase(int32_t category, const net::ChatMessage& message, int32_t group, int32_t entry,
                    const net::ChatSpeaker& sender, const net::Users::UserPtr& recipient);

class UiChat_Base : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr const char16_t* kCursorFile = u"app:/Menu/PanelButton01.tpo";
    static constexpr const char16_t* kTriangleTexture = u"app:/Menu/Chat_Triangle.dds";
    static constexpr float kCursorSize = 25.0f;
    static constexpr int32_t kInputSetMenu = 1;
    // The chat bits of the other input set.
    static constexpr uint32_t kChatUp = 0x100;
    static constexpr uint32_t kChatDown = 0x200;
    static constexpr uint32_t kChatCancel = 0x400;
    static constexpr uint32_t kChatDecide = 0x800;
    static constexpr int32_t kRowX = 23;
    static constexpr int32_t kRowTop = 8;

    struct Result {
        int32_t decided = 1;
        int32_t row = 0;
    };
    using Pick = std::function<void(const Result& result)>;

    struct InitParam : InitParamBase {
        xgs::ui::ObjectWeak parent;
        int32_t mode = 0;  // 0 send chat, 1 edit a shortcut
        int32_t inputSet = 0;
        int32_t player = 0;  // -1 every player
        float rect[4] = {0.0f, 0.0f, 250.0f, 600.0f};
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        int32_t maxRows = 12;
    };

    class ItemBase {
    public:
        virtual ~ItemBase() = default;
        virtual std::u16string GetText() const = 0;
        // Width of the row's text in the font.
        virtual float Measure(xgl::Font* font) const;
        // Draws at (x, y) of the frame; render thread.
        virtual void Draw(ui::TextDrawParam& text, float x, float y, float width, bool active) const;
        Pick pick;
        bool leadOn = false;
    };
    class Item final : public ItemBase {
    public:
        explicit Item(std::u16string text) : m_text(std::move(text)) {}
        std::u16string GetText() const override { return m_text; }

    private:
        std::u16string m_text;
    };

    explicit UiChat_Base(InitParamBase& param);
    ~UiChat_Base() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // Cancel of a list without a live parent.
    virtual void OnRootCancel() {}
    // This list and every chat list above it, at once.
    virtual void CloseChain();
    virtual bool AcceptsInput() const { return true; }
    // The child first (downward when it is a chat list), then this list.
    void CloseDownward();

    void AddItem(std::unique_ptr<ItemBase> item) { m_items.push_back(std::move(item)); }
    void Layout();
    void RequestLayout() { m_relayout = true; }
    void TakeFocus(int32_t player);
    void GiveUpFocus();
    bool HasFocus() const { return m_focus; }

    int32_t GetPlayer() const { return m_player; }
    int32_t GetInputSet() const { return m_inputSet; }
    const xgs::ui::ObjectWeak& GetParentScreen() const { return m_parent; }
    const xgs::ui::ObjectWeak& GetChild() const { return m_child; }
    void SetChild(const xgs::ui::ObjectWeak& child) { m_child = child; }
    size_t GetItemCount() const { return m_items.size(); }
    const ItemBase* GetItemAt(size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
    std::vector<std::u16string> GetTexts() const;
    int32_t GetCursorRow() const { return m_items.empty() ? -1 : m_cursor.GetIndex(); }
    void SetCursorRow(int32_t row);
    bool IsScrolling() const { return m_scrolling; }
    float GetScroll() const { return m_scroll; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    int32_t GetWidestRow() const { return m_widest; }

protected:
    // The frame's place in the menu space.
    void Place(const float position[4]);
    // Input that arrives this frame is not read (it belongs to a screen
    // that just closed).
    void SkipInputThisFrame() { m_fresh = true; }
    void AttachOpenSlide();
    float ScrollTarget() const;

    std::vector<std::unique_ptr<ItemBase>> m_items;
    xgs::ui::ObjectWeak m_parent;
    xgs::ui::ObjectWeak m_child;
    int32_t m_mode = 0;
    int32_t m_inputSet = 0;
    int32_t m_player = 0;
    int32_t m_maxRows = 12;

private:
    void PickRow(int32_t row);

    UiCursor_SlidePanelCursor m_cursor;
    UiScrollIndicator m_indicator;
    UiTransition_Transform m_transition;
    xgl::gs::TextureFile m_triangle;
    xgl::gs::SamplerState m_sampler;
    float m_scroll = 0.0f;
    bool m_scrolling = false;
    bool m_relayout = false;
    bool m_focus = false;
    // The input came in this frame: read from the next.
    bool m_fresh = false;
    int32_t m_lineHeight = 32;
    int32_t m_widest = 0;
};

class UiChat final : public UiChat_Base {
public:
    enum Category : int32_t { kGame = 0, kRoom = 1, kAppeal = 2 };

    struct Result {
        uint8_t cancelled = 0;
        int32_t category = 0;
        int32_t group = -1;
        int32_t entry = -1;
        std::u16string text;
        UiChat_Base* reporter = nullptr;
    };

    struct InitParam : UiChat_Base::InitParam {
        int32_t group = 0;
        int32_t category = kRoom;
        ChatPhraseTablePtr table;
        tpk::ut::WeakPtr<net::Users::User> user;
        tpk::ut::WeakPtr<xgs::game::SceneObject> soldier;
        int32_t startInFreeText = 0;
        ui::DialogCallback callback;  // empty: the menu's default handler
        void* context = nullptr;
        uint8_t allowFreeText = 1;
        uint8_t allowAppeal = 1;
    };
    static constexpr int32_t kFreeTextLength = 32;
    static constexpr int32_t kBanDialogWidth = 1200;

    explicit UiChat(InitParamBase& param);
    ~UiChat() override;

    void OnRootCancel() override;

    const InitParam& GetRecord() const { return m_record; }
    const std::vector<int32_t>& GetEntries() const { return m_entries; }
    int32_t GetChosenEntry() const { return m_chosen; }
    const std::u16string& GetMaskedText() const { return m_masked; }

    // The soft keyboard's answer (tests reach it without the window).
    void OnFreeText(bool cancelled, const std::u16string& text);
    // The banned-word question's answer.
    void OnBanAnswer(int32_t answer);

private:
    static void DefaultHandler(const ui::Base::CommonCallbackResult& result, void* context);
    void OnPick(int32_t row);
    void OpenChild(int32_t group, int32_t category);
    void OpenFreeText();
    void OpenUsers(bool everybody, const net::ChatMessage& message, int32_t category, int32_t group, int32_t entry);
    void Report(const Result& result);
    // The chosen free-text entry with its text, then the chain closes.
    void ReportText(const std::u16string& text);
    // Gives the input back after a child screen ended.
    void Resume() { TakeFocus(m_player); }
    net::ChatMessage MessageOf(int32_t entry) const;
    net::ChatSpeaker Speaker() const { return {m_record.user, m_record.soldier}; }

    InitParam m_record;
    bool m_defaultHandler = false;
    std::vector<int32_t> m_entries;
    int32_t m_chosen = -1;
    std::u16string m_masked;
    xgs::ui::ObjectWeak m_keyboard;
};

class UiChat_Users final : public UiChat_Base {
public:
    struct Result {
        net::Users::UserPtr member;  // empty: everybody
    };
    struct InitParam : UiChat_Base::InitParam {
        net::Users::UserPtr own;
        uint8_t everybody = 1;
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    explicit UiChat_Users(InitParamBase& param);
    ~UiChat_Users() override;
    void Update(const UpdateParam& param) override;
    const std::vector<net::Users::UserPtr>& GetMembers() const { return m_members; }

private:
    void Choose(int32_t row);

    InitParam m_record;
    std::vector<net::Users::UserPtr> m_members;
    bool m_reportAtOnce = false;
};

class UiChat_InvitationFriends final : public UiFrame_Transparent {
public:
    struct InitParam : InitParamBase {
        xgs::ui::ObjectWeak opener;
        int32_t player = 0;
        tpk::ut::WeakPtr<net::Users::User> user;
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    explicit UiChat_InvitationFriends(InitParamBase& param);
    ~UiChat_InvitationFriends() override;
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    void OnCloseRequest() override;
    const xgs::ui::ObjectWeak& GetErrorDialog() const { return m_error; }

private:
    InitParam m_record;
    xgs::ui::ObjectWeak m_error;
};

}  // namespace netscreens
