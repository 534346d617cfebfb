#pragma once
// The chat screens that live through online play:
// - UiChat_WatchDog ("ui_chat_watchdog"; the game flow's "void
//   Chat_Create()" and "void Chat_Destroy()"): watches each local player's
//   chat buttons and opens that player's chat menu (in a room or a game) or
//   chat wheel; shows each chat that arrives (the sender's soldier speaks
//   and gestures, or a notice line shows); keeps the voice-chat indicator
//   and the notice screen; closes the players' chat screens while a chat
//   shortcut customisation is open (UI message 10, one byte: 0 opened,
//   1 closed). Draws nothing.
// - UiVoiceChat_Notify: a row per room member (four at most) with a
//   blinking voice icon and the name while the member talks.
// - UiChat_TestCall ("ui_chattest") opens UiChat_Test, a development list
//   of five rows of kana of different lengths, and closes.
//
// Received chat (UI message 9, net::ChatNotices::ChatUiMessage) is shown
// only when its sender is a member of the current room (or, without a
// room, a local player's).
//
// Threads: main thread; drawn on the render thread.
#include <cstdint>
#include <string>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "net/screens/UiChat.h"
#include "ui/framework/Base.h"
#include "ui/framework/UiFrame.h"

namespace netscreens {

class UiChat_WatchDog final : public ui::Base {
public:
    static constexpr const char16_t* kFactoryName = u"ui_chat_watchdog";
    static constexpr int32_t kPlayers = 2;
    static constexpr uint32_t kMenuBits = 0x100 | 0x200 | 0x800;
    static constexpr uint32_t kFreeTextBit = 0x8000;
    static constexpr uint32_t kShortcutBit = 0x1000;
    static constexpr uint32_t kUiMessageCustomize = kUiMessageChatCustomize;
    static constexpr const char16_t* kSilentChatSe = u"音声無しチャット";

    explicit UiChat_WatchDog(InitParamBase& param);
    ~UiChat_WatchDog() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    bool OnMessage(uint32_t type, void* message) override;
    void OnCloseRequest() override;

    // The received chat (UI message 9).
    void Receive(const net::ChatNotices::ChatUiMessage& chat);

    const xgs::ui::ObjectWeak& GetChatScreen(int32_t player) const { return m_screens[player & 1]; }
    const xgs::ui::ObjectWeak& GetVoiceNotify() const { return m_voice; }
    const xgs::ui::ObjectWeak& GetNotice() const { return m_notice; }
    int32_t GetCustomizeCounter() const { return m_customize; }
    static bool IsPresent();
    static bool ProvideFactory();

private:
    void OpenMenu(int32_t player, const net::ChatSpeaker& speaker, bool freeText, int32_t state);
    void OpenWheel(int32_t player, const net::ChatSpeaker& speaker);
    void CloseScreens();
    bool IsOpen(int32_t player) const;
    // Another open screen reads these input groups' keys (the pause menu, a
    // dialog, a menu of its own): a chat press there is that screen's.
    bool KeysHeldElsewhere(uint32_t groups) const;

    xgs::ui::ObjectWeak m_screens[kPlayers];
    xgs::ui::ObjectWeak m_voice;
    xgs::ui::ObjectWeak m_notice;
    int32_t m_customize = 0;
    bool m_lastShortcut = false;
    bool m_keyBlockCleared = true;
};

class UiVoiceChat_Notify final : public UiFrame_Transparent {
public:
    static constexpr int32_t kRows = 4;
    static constexpr const char16_t* kIcon = u"voice_01.dds";
    struct Row {
        std::u16string nickname;
        std::u16string storeName;
        bool talking = false;
        float time = 0.0f;
    };
    // The blink of the icon at a talking time: shown while p = (time x 4)
    // mod 5 is at most 3 and below 1 or above 1.7.
    static bool IconShown(float time);

    explicit UiVoiceChat_Notify(InitParamBase& param);
    ~UiVoiceChat_Notify() override;
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    const Row& GetRow(int32_t i) const { return m_rows[i & 3]; }

private:
    Row m_rows[kRows];
    xgl::gs::TextureFile m_icon;
    xgl::gs::SamplerState m_sampler;
};

class UiChat_Test final : public UiChat_Base {
public:
    explicit UiChat_Test(InitParamBase& param);
    ~UiChat_Test() override;
};

class UiChat_TestCall final : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFactoryName = u"ui_chattest";
    explicit UiChat_TestCall(InitParamBase& param);
    ~UiChat_TestCall() override;
    void Update(const UpdateParam& param) override { (void)param; }
    void Draw(xgl::gs::Context& context) override { (void)context; }
    const xgs::ui::ObjectWeak& GetList() const { return m_list; }
    static bool ProvideFactory();

private:
    xgs::ui::ObjectWeak m_list;
};

}  // namespace netscreens
