/*
 * Lets the host edit a private copy of the room's setup and publishes it in one step. The
 * constructor fills m_setup from the game data and builds the rows; the rows' callbacks change
 * m_setup, and Refresh turns it back into row texts. A free word takes a longer way: it waits in
 * m_candidate while Update polls the verifier, and OnTextVerified copies it into m_setup once
 * accepted. Only Apply writes to the game data, and m_ended stops further input once the screen
 * has applied or been left.
 */
#include "net/screens/UiOnlineRoom_RoomSetting.h"

#include "audio_media/sound/SoundController.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/app/GlobalRandom.h"
#include "framework/input/InputSettings.h"
#include "net/screens/RoomPhraseText.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomText.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

namespace netscreens {

namespace {

// The base class hands its callbacks a base reference. The cast is unchecked and holds because the
// callbacks using it are installed by this screen alone.
UiOnlineRoom_RoomSetting& SettingScreen(UiOnlineLobby_SettingBase& base) { return static_cast<UiOnlineRoom_RoomSetting&>(base); }
// Returns a reference into m_setup, so assigning to the result edits the pending settings.
int32_t& SettingValue(UiOnlineLobby_SettingBase& base, int32_t index) { return SettingScreen(base).Setup().settings.values[index]; }

// Choice 1 switches the limit on and 2 switches it off; any other answer leaves the value alone.
// The index is a template argument because the callback receives only the screen and the choice.
template <int32_t Index>
void LimitAnswer(UiOnlineLobby_SettingBase& base, int32_t choice) {
    if (choice == 1) SettingValue(base, Index) = 1;
    else if (choice == 2) SettingValue(base, Index) = 0;
}

// Values other than 0 and 1 fall through to the none text, so an unexpected number in the record
// still gives a readable row.
std::u16string LimitText(int32_t value) {
    return SettingText(value == 1 ? u"RoomSetting_Weapon_Yes" : value == 0 ? u"RoomSetting_Weapon_No" : u"RoomFilter_None");
}

void OnSettingVerified(void* user, int32_t code) {
    if (auto* screen = static_cast<UiOnlineRoom_RoomSetting*>(user)) screen->OnTextVerified(code);
}

}  // namespace

UiOnlineRoom_RoomSetting::UiOnlineRoom_RoomSetting(InitParamBase& param) : UiOnlineLobby_SettingBase(param, kY, kHeight) {
    m_verifier.SetCallback(&OnSettingVerified, this);
    net::NetworkGameServices& game = net::Network::GetGameServices();
    // No row edits the mission, but it is part of the setup that Apply hands to the room, so it is
    // carried along.
    m_setup.mission = game.GetMission();
    m_setup.difficulty = game.GetDifficulty();
    if (const RoomSettingsRecord* current = game.GetRoomSettings()) m_setup.settings = *current;
    else m_setup.settings.SetDefaults();
    // A record written by anything else may leave the texts unterminated.
    m_setup.settings.name[RoomSettingsRecord::kNameLength] = 0;
    m_setup.settings.freeWord[RoomSettingsRecord::kFreeWordLength] = 0;
    SetTitle(u"RoomSetting_Title", 0.0f);
    SetPlainControlDescription(0.0f);
    // The order must follow enum Row, whose values are used as row indices below. The last number
    // in each entry is its vertical offset, in steps of 56 per line: the phrase row holds two
    // lines, so the free word comes at 168 + 2 * 56 = 280.
    const SettingRowSpec rows[kRows] = {
        {u"RoomSetting_Difficulty",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenDifficultySelect(SettingScreen(s).Setup().difficulty,
                                    [](UiOnlineLobby_SettingBase& t, int32_t value) { SettingScreen(t).Setup().difficulty = value; });
         },
         1, 0, 0},
        {u"RoomSetting_WeaponCap",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenWeaponLimitSwitch(SettingValue(s, RoomSettingsRecord::kWeaponLimit), &LimitAnswer<RoomSettingsRecord::kWeaponLimit>);
         },
         1, 0, 56},
        {u"RoomSetting_HelthCap",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenArmorLimitSwitch(SettingValue(s, RoomSettingsRecord::kArmourLimit), &LimitAnswer<RoomSettingsRecord::kArmourLimit>);
         },
         1, 0, 112},
        {u"RoomSetting_FixedPhrase1",
         [](int32_t, UiOnlineLobby_SettingBase&) {
             tpk::DebugPrint("UiOnlineRoom_RoomSetting : no phrase selection screen yet\n");
         },
         2, 0, 168},
        {u"RoomSetting_Free_Title",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             const RoomSettingsRecord& settings = SettingScreen(s).Setup().settings;
             s.OpenKeyboard(SettingText(u"RoomSetting_Free_Title"),
                            net::TextOf(settings.freeWord, RoomSettingsRecord::kFreeWordLength),
                            static_cast<int32_t>(RoomSettingsRecord::kFreeWordLength),
                            [](UiOnlineLobby_SettingBase& t, const std::u16string& text) { SettingScreen(t).OnFreeWordEntered(text); });
         },
         1, 0, 280},
        {u"RoomSetting_Apply", [](int32_t, UiOnlineLobby_SettingBase& s) { SettingScreen(s).Apply(); }, 1, 100, 400},
    };
    AddRows(rows);
    // Rows can be disabled only after AddRows has created them.
    if (UserTextOff()) {
        SetRowEnabled(kRowPhrases, false);
        SetRowEnabled(kRowFreeWord, false);
    }
    // While limits are in force the host cannot change them, and the copy is set to 1 whatever the
    // record said, so Apply publishes both as on. This comes before Refresh so that the rows show
    // the forced values.
    if (game.AreLimitsInForce()) {
        SetRowEnabled(kRowWeaponLimit, false);
        SetRowEnabled(kRowArmourLimit, false);
        m_setup.settings.values[RoomSettingsRecord::kWeaponLimit] = 1;
        m_setup.settings.values[RoomSettingsRecord::kArmourLimit] = 1;
    }
    SelectRow(kRowDifficulty);
    Refresh();
    tpk::mt::RandomStep(xgs::GlobalRandomSeed());
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice("E110_46");
    tpk::DebugPrint("PlaySingleVoice->%s\n", "E110_46");
}

// The verifier is a member and outlives this body, so its callback is removed first; it must not
// reach a screen that is being destroyed.
UiOnlineRoom_RoomSetting::~UiOnlineRoom_RoomSetting() { m_verifier.SetCallback(nullptr, nullptr); }

// True only in online mode, with a lobby or room session open and the user text flag off. Offline,
// or with no session, the answer is false and the text rows stay enabled.
bool UiOnlineRoom_RoomSetting::UserTextOff() const {
    const net::Network* network = net::Network::GetInstance();
    return net::Network::GetGameServices().IsOnlineMode() && network &&
           (network->GetLobbySession().IsValid() || network->GetRoomSession().IsValid()) &&
           !network->GetUserTextFlag();
}

void UiOnlineRoom_RoomSetting::Refresh() {
    const RoomSettingsRecord& settings = m_setup.settings;
    // A difficulty without a text key comes back as null and gives an empty cell.
    const char16_t* difficulty = GameDataMgr::GetLevelSelectTextKey(m_setup.difficulty);
    SetRowValue(kRowDifficulty, difficulty ? SettingText(difficulty) : std::u16string());
    SetRowValue(kRowWeaponLimit, LimitText(settings.values[RoomSettingsRecord::kWeaponLimit]));
    SetRowValue(kRowArmourLimit, LimitText(settings.values[RoomSettingsRecord::kArmourLimit]));
    // Two separate checks apply: UserTextOff blanks the phrases through phrase -1, while the free
    // word below goes by IsUgcDisabled.
    const bool hidden = UserTextOff();
    const std::u16string phrase1 =
        hidden ? RoomPhraseText(-1)
               : RoomPhraseText(net::PackPhrase(settings.values[RoomSettingsRecord::kPhrase1Category],
                                                settings.values[RoomSettingsRecord::kPhrase1Index]));
    const std::u16string phrase2 =
        hidden ? RoomPhraseText(-1)
               : RoomPhraseText(net::PackPhrase(settings.values[RoomSettingsRecord::kPhrase2Category],
                                                settings.values[RoomSettingsRecord::kPhrase2Index]));
    SetRowValue(kRowPhrases, phrase1, &phrase2);
    std::u16string freeWord = net::TextOf(settings.freeWord, RoomSettingsRecord::kFreeWordLength);
    // The default word is for display only; the stored word stays empty and is applied as empty.
    if (freeWord.empty()) freeWord = SettingText(u"Online_DefaultFreeWord");
    SetRowValue(kRowFreeWord, net::IsUgcDisabled() ? SettingText(u"Online_UGC_Freeword") : freeWord);
}

// The new word stays out of m_setup until it is accepted, so a refusal needs no undo. Nothing
// starts once the screen has ended or has no owner to create the dialog.
void UiOnlineRoom_RoomSetting::OnFreeWordEntered(const std::u16string& text) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core || m_ended) return;
    m_candidate = text;
    // Drops the text of an earlier entry, so the verdict concerns this word alone.
    m_verifier.Clear();
    if (!net::IsUgcDisabled()) m_verifier.AddText(m_candidate);
    UiCommonDialog_ProcessWait::InitParam wait;
    wait.message = SettingText(u"Online_StringVerify");
    wait.takesInput = 1;
    // The dialog's handle is stored before Start, so that OnTextVerified finds it to close however
    // soon the verdict arrives.
    m_verifyWait = core->Create<UiCommonDialog_ProcessWait>(wait);
    m_verifier.Start();
}

// The wait dialog goes away for any result. Every code except kAccepted ends in the same message
// and leaves the old word and the rows as they were.
void UiOnlineRoom_RoomSetting::OnTextVerified(int32_t code) {
    ui::CloseAndRelease(m_verifyWait);
    if (code == net::TextVerifier::kAccepted) {
        // Cut to the field and terminated, however long the keyboard's text.
        net::CopyText(m_setup.settings.freeWord, m_candidate, RoomSettingsRecord::kFreeWordLength);
        Refresh();
        return;
    }
    // The verifier names no rejected word on this platform.
    ShowMessage(SettingText(u"Online_StringVerify_ServerErr"));
}

// m_ended makes a second press do nothing and is set before closing, so a word entered late is
// refused too.
void UiOnlineRoom_RoomSetting::Apply() {
    if (m_ended) return;
    net::NetworkGameServices& game = net::Network::GetGameServices();
    game.SetDifficulty(m_setup.difficulty, true);
    // The game data may hold no settings record; the room still receives m_setup through the call
    // below.
    if (RoomSettingsRecord* current = game.GetRoomSettings()) *current = m_setup.settings;
    net::UpdateRoomSettings(m_setup);
    tpk::DebugPrint("UiOnlineRoom_RoomSetting : settings applied\n");
    m_ended = true;
    OnCloseRequest();
    RequestClose();
}

// m_ended is set only when the question is confirmed, so after a refusal the screen goes on with
// its edits intact. On confirmation m_setup is simply dropped.
void UiOnlineRoom_RoomSetting::Cancel() {
    if (m_ended) return;
    AskToLeave(u"RoomSetting_Cancel", [](UiOnlineLobby_SettingBase& s) {
        SettingScreen(s).m_ended = true;
        s.OnCloseRequest();
        s.RequestClose();
    });
}

void UiOnlineRoom_RoomSetting::OnCloseRequest() {
    UiOnlineLobby_SettingBase::OnCloseRequest();
    ui::CloseAndRelease(m_verifyWait);
}

void UiOnlineRoom_RoomSetting::Update(const UpdateParam& param) {
    UiOnlineLobby_SettingBase::Update(param);
    // Polling here brings the verdict in on the main thread, where OnTextVerified may change the
    // rows and open a message.
    m_verifier.Poll();
}

}  // namespace netscreens
