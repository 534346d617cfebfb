#pragma once
// The create-room screen ("ui online_createroom"): eleven rows over a
// RoomSetup (name, slots, user text, chat, mission, difficulty, weapon and
// armour limits, the two fixed phrases, free word, and the create button),
// the user-written texts checked by the text verifier, then the room request.
// It ends by leaving a result for the game flow (GetUiExitCode) and closing
// every group-2 screen: 0 the room was created, 1 the player confirmed
// leaving ("RoomCreate_Cancel"), 2 the store user is not signed in (after
// "GameMode_OnlineFailed").
//
// Texts from the soft keyboard are cut to the room's fields (20 characters
// for the name, 24 for the free word) and always end with a zero before
// they reach the setup, so a long entry never runs into the next field of
// the record a peer reads.
//
// Main thread; drawn on the render thread (ui::FrameBase).
#include <cstdint>
#include <string>

#include "net/screens/UiOnline_RoomCreate.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"

namespace netscreens {

class UiOnlineLobby_CreateRoom : public UiOnlineLobby_SettingBase, public UiOnline_RoomCreate {
public:
    static constexpr const char16_t* kFactoryName = u"ui online_createroom";
    static constexpr float kY = -40.0f;
    static constexpr int32_t kHeight = 615;
    enum ResultCode : int32_t { kCreated = 0, kLeft = 1, kNotSignedIn = 2 };
    enum Row : int32_t {
        kRowName = 0,
        kRowSlots,
        kRowUserText,
        kRowChat,
        kRowMission,
        kRowDifficulty,
        kRowWeaponLimit,
        kRowArmourLimit,
        kRowPhrases,
        kRowFreeWord,
        kRowCreate,
        kRows
    };

    explicit UiOnlineLobby_CreateRoom(InitParamBase& param);
    ~UiOnlineLobby_CreateRoom() override;

    void Update(const UpdateParam& param) override;
    void OnCloseRequest() override;
    void Cancel() override;
    void Refresh() override;
    void OnRoomRequestDone(const net::RoomRequest::Result& result) override;
    void EndOnline() override { m_ended = true; }

    // Rows 0, 8 and 9 exactly when user text is on here and in the room.
    void UpdateUserTextRows();
    // Decide on the create button: the texts to the verifier, its wait
    // dialog, then (accepted) the room request.
    void RequestCreate();
    void OnTextVerified(int32_t code);
    // A keyboard's text into the name (kRowName) or the free word
    // (kRowFreeWord), cut to the field and terminated.
    void TakeKeyboardText(int32_t row, const std::u16string& text);

    int32_t GetChat() const { return m_chat; }
    int32_t GetUserText() const { return m_userText; }
    int32_t& ChatSetting() { return m_chat; }
    int32_t& UserTextSetting() { return m_userText; }
    const net::TextVerifier& GetVerifier() const { return m_verifier; }
    const xgs::ui::ObjectWeak& GetVerifyDialog() const { return m_verifyWait; }
    const xgs::ui::ObjectWeak& GetSigninMessage() const { return m_signinMessage; }

    // Hands the factory in under "ui online_createroom".
    static bool ProvideFactory();

private:
    void OpenKeyboard(int32_t row);
    bool InOnlinePlay() const;

    int32_t m_chat = 1;
    int32_t m_userText = 1;
    net::TextVerifier m_verifier;
    xgs::ui::ObjectWeak m_verifyWait;
    xgs::ui::ObjectWeak m_signinMessage;
    bool m_ended = false;
};

}  // namespace netscreens
