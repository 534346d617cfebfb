#pragma once
// The host's room setting screen, opened from the room: difficulty, weapon
// and armour limits, the two fixed phrases, the free word and Apply. It
// starts from the game data's current mission, difficulty and room
// settings; the free word is checked by the text verifier right after it is
// entered (a rejected word leaves the old one). Apply writes the difficulty
// and the settings into the game data and hands them to the room
// (net::UpdateRoomSettings), even when nothing changed, then closes; a
// confirmed cancel ("RoomSetting_Cancel") closes without writing.
//
// The free word is cut to its 24 characters and always ends with a zero
// before it reaches the settings.
//
// Main thread; drawn on the render thread (ui::FrameBase).
#include <cstdint>
#include <string>

#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/RoomRecords.h"

namespace netscreens {

class UiOnlineRoom_RoomSetting : public UiOnlineLobby_SettingBase {
public:
    static constexpr float kY = 30.0f;
    static constexpr int32_t kHeight = 336;
    enum Row : int32_t { kRowDifficulty = 0, kRowWeaponLimit, kRowArmourLimit, kRowPhrases, kRowFreeWord, kRowApply, kRows };

    explicit UiOnlineRoom_RoomSetting(InitParamBase& param);
    ~UiOnlineRoom_RoomSetting() override;

    void Update(const UpdateParam& param) override;
    void OnCloseRequest() override;
    void Cancel() override;
    void Refresh() override;

    void Apply();
    // The keyboard's word: the candidate, checked; OnTextVerified decides.
    void OnFreeWordEntered(const std::u16string& text);
    void OnTextVerified(int32_t code);

    net::RoomSetup& Setup() { return m_setup; }
    const net::RoomSetup& Setup() const { return m_setup; }
    const std::u16string& GetCandidate() const { return m_candidate; }
    const xgs::ui::ObjectWeak& GetVerifyDialog() const { return m_verifyWait; }
    bool IsEnded() const { return m_ended; }

private:
    bool UserTextOff() const;

    net::RoomSetup m_setup;
    net::TextVerifier m_verifier;
    xgs::ui::ObjectWeak m_verifyWait;
    std::u16string m_candidate;
    bool m_ended = false;
};

}  // namespace netscreens
