/*
 * Edits the setup of a new room as a list of rows and, on request, creates the room. The
 * constructor loads saved settings into Setup() and builds the rows; Refresh turns the setup into
 * the shown values. Creation is a chain of callbacks: RequestCreate starts the text check,
 * OnTextVerified starts the room request, and OnRoomRequestDone stores the outcome and closes the
 * screen. Update polls both the check and the request while the player is logged on. m_ended marks
 * a decided outcome and stops further polling and cancelling.
 */
#include "net/screens/UiOnlineLobby_CreateRoom.h"

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "base/math/Random.h"
#include "flow/gamedata/GameDataRecords.h"
#include "framework/app/GlobalRandom.h"
#include "framework/input/InputSettings.h"
#include "net/screens/RoomPhraseText.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomText.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiObjectFactory.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/screens/UiNotice.h"

namespace netscreens {

namespace {

// Indexed directly by the difficulty value, so the order must follow 0 to 4; Refresh checks the
// range before it reads here.
constexpr const char16_t* kDifficultyKeys[] = {u"LevelSelect_Easy", u"LevelSelect_Normal", u"LevelSelect_Hard",
                                               u"LevelSelect_Hardest", u"LevelSelect_Inferno"};

// The cast is unchecked. It holds because the callbacks using it are registered by this screen,
// which is then the base object they receive.
UiOnlineLobby_CreateRoom& Screen(UiOnlineLobby_SettingBase& base) {
    return static_cast<UiOnlineLobby_CreateRoom&>(base);
}
// Returns a reference into the setup, so an assignment through it edits the stored setting. The
// index is not checked.
int32_t& Value(UiOnlineLobby_SettingBase& base, int32_t index) { return Screen(base).Setup().settings.values[index]; }

// Choice 1 turns a setting on, 2 off; a cancel (3) leaves it.
void ApplySwitch(int32_t& setting, int32_t choice) {
    if (choice == 1) setting = 1;
    else if (choice == 2) setting = 0;
}

// The settings the switch rows edit, and the answer that sets one.
int32_t& ChatOf(UiOnlineLobby_SettingBase& base) { return Screen(base).ChatSetting(); }
int32_t& UserTextOf(UiOnlineLobby_SettingBase& base) { return Screen(base).UserTextSetting(); }
int32_t& WeaponLimitOf(UiOnlineLobby_SettingBase& base) { return Value(base, RoomSettingsRecord::kWeaponLimit); }
int32_t& ArmourLimitOf(UiOnlineLobby_SettingBase& base) { return Value(base, RoomSettingsRecord::kArmourLimit); }
// The setting's accessor is a template argument, so each instance is a plain function without
// captures that already knows which setting to write. That lets it be passed as an answer callback
// beside the captureless lambdas below.
template <int32_t& (*Setting)(UiOnlineLobby_SettingBase&)>
void SwitchAnswer(UiOnlineLobby_SettingBase& base, int32_t choice) {
    ApplySwitch(Setting(base), choice);
}

// Decimal digits and the minus sign are single ASCII characters, so widening them one by one gives
// correct UTF-16.
std::u16string DecimalText(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The search resumes behind the inserted text, so a replacement that itself contains the tag, such
// as a player named like it, is not expanded again. The tag must not be empty, or the loop would
// not end.
std::u16string ReplacedTag(std::u16string text, std::u16string_view tag, const std::u16string& by) {
    for (size_t at = text.find(tag); at != std::u16string::npos; at = text.find(tag, at + by.size()))
        text.replace(at, tag.size(), by);
    return text;
}

// A value other than 0 or 1 gets the neutral key instead of being taken for on or off.
const char16_t* OnOffKey(int32_t value, const char16_t* on, const char16_t* off) {
    return value == 1 ? on : value == 0 ? off : u"RoomFilter_None";
}

// Leads the verifier's plain callback back to the screen passed as its user pointer. A null
// pointer is ignored.
void OnVerified(void* user, int32_t code) {
    if (auto* screen = static_cast<UiOnlineLobby_CreateRoom*>(user)) screen->OnTextVerified(code);
}

}  // namespace

UiOnlineLobby_CreateRoom::UiOnlineLobby_CreateRoom(InitParamBase& param)
    : UiOnlineLobby_SettingBase(param, kY, kHeight) {
    // The verifier keeps a raw pointer to this screen, which is why the destructor takes it back.
    m_verifier.SetCallback(&OnVerified, this);
    // The two switches start from the current network settings, not from the saved room record;
    // they are kept outside the setup and handed to CreateRoom separately.
    m_chat = net::IsChatEnabled() ? 1 : 0;
    m_userText = net::IsUgcEnabled() ? 1 : 0;
    net::NetworkGameServices& game = net::Network::GetGameServices();
    net::RoomSetup& setup = Setup();
    setup.mission = game.GetMission();
    setup.difficulty = game.GetDifficulty();
    // Without a saved record the setup keeps the settings it already had, and the empty texts are
    // then filled in below.
    if (const RoomSettingsRecord* saved = game.GetSavedRoomSettings()) setup.settings = *saved;
    // A save written by anything else may leave the texts unterminated.
    setup.settings.name[RoomSettingsRecord::kNameLength] = 0;
    setup.settings.freeWord[RoomSettingsRecord::kFreeWordLength] = 0;
    if (setup.settings.name[0] == 0) {
        // A player who never set a name still names the room: the store's
        // name of the player stands in, as it does for the member's name.
        const std::u16string name =
            ReplacedTag(SettingText(u"Online_DefaultRoomName"), u"%PLAYERNAME%", net::GetLocalUserName());
        net::CopyText(setup.settings.name, name, RoomSettingsRecord::kNameLength);
    }
    // The offered free word is the room's own, so the lobby lists what this
    // screen shows rather than an empty column.
    if (setup.settings.freeWord[0] == 0)
        net::CopyText(setup.settings.freeWord, SettingText(u"Online_DefaultFreeWord"), RoomSettingsRecord::kFreeWordLength);
    SetTitle(u"RoomCreate_Title", 0.0f);
    SetPlainControlDescription(0.0f);

    // Later calls address the rows by the kRow constants, so the order of this table has to agree
    // with them. The last number steps by 56 from row to row; the phrase row shows two values and
    // takes twice that, so 448 is followed by 560.
    const SettingRowSpec rows[kRows] = {
        {u"RoomSetting_Name", [](int32_t, UiOnlineLobby_SettingBase& s) { Screen(s).OpenKeyboard(kRowName); }, 1, 0, 0},
        {u"RoomSetting_PublicCount_Title",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             // The dialog edits public and private slots together, and its answer writes both, so
             // the two cannot be changed apart.
             s.OpenSlotCountDialog(Value(s, RoomSettingsRecord::kPublicSlots), Value(s, RoomSettingsRecord::kPrivateSlots),
                                   [](UiOnlineLobby_SettingBase& t, int32_t publicSlots, int32_t privateSlots) {
                                       Value(t, RoomSettingsRecord::kPublicSlots) = publicSlots;
                                       Value(t, RoomSettingsRecord::kPrivateSlots) = privateSlots;
                                   });
         },
         1, 0, 56},
        {u"RoomSetting_UGC",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             // The switch dialog gets the present value and an answer function. Its choice goes
             // through ApplySwitch, so a cancel leaves the setting alone.
             s.OpenUgcSwitch(u"RoomSetting_UGCButton", UserTextOf(s), &SwitchAnswer<&UserTextOf>);
         },
         1, 0, 112},
        {u"RoomSetting_Chat",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenChatSwitch(u"RoomSetting_ChatButton", ChatOf(s), &SwitchAnswer<&ChatOf>);
         },
         1, 0, 168},
        {u"RoomSetting_Mission",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenMissionSelect(Screen(s).Setup().mission,
                                 [](UiOnlineLobby_SettingBase& t, int32_t value) { Screen(t).Setup().mission = value; });
         },
         1, 0, 224},
        {u"RoomSetting_Difficulty",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenDifficultySelect(Screen(s).Setup().difficulty, [](UiOnlineLobby_SettingBase& t, int32_t value) {
                 Screen(t).Setup().difficulty = value;
             });
         },
         1, 0, 280},
        {u"RoomSetting_WeaponCap",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenWeaponLimitSwitch(WeaponLimitOf(s), &SwitchAnswer<&WeaponLimitOf>);
         },
         1, 0, 336},
        {u"RoomSetting_HelthCap",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             s.OpenArmorLimitSwitch(ArmourLimitOf(s), &SwitchAnswer<&ArmourLimitOf>);
         },
         1, 0, 392},
        {u"RoomSetting_FixedPhrase1",
         [](int32_t, UiOnlineLobby_SettingBase& s) {
             // The two phrases travel as one array of four: category and index of the first, then
             // of the second. The answer below must unpack them in the same order.
             const int32_t* values = Screen(s).Setup().settings.values;
             const int32_t phrases[4] = {values[RoomSettingsRecord::kPhrase1Category],
                                         values[RoomSettingsRecord::kPhrase1Index],
                                         values[RoomSettingsRecord::kPhrase2Category],
                                         values[RoomSettingsRecord::kPhrase2Index]};
             s.OpenPhraseSelect(phrases, [](UiOnlineLobby_SettingBase& t, const int32_t chosen[4]) {
                 int32_t* kept = Screen(t).Setup().settings.values;
                 kept[RoomSettingsRecord::kPhrase1Category] = chosen[0];
                 kept[RoomSettingsRecord::kPhrase1Index] = chosen[1];
                 kept[RoomSettingsRecord::kPhrase2Category] = chosen[2];
                 kept[RoomSettingsRecord::kPhrase2Index] = chosen[3];
             });
         },
         2, 0, 448},
        {u"RoomSetting_Free_Title", [](int32_t, UiOnlineLobby_SettingBase& s) { Screen(s).OpenKeyboard(kRowFreeWord); },
         1, 0, 560},
        {u"RoomSetting_CreateRoom", [](int32_t, UiOnlineLobby_SettingBase& s) { Screen(s).RequestCreate(); }, 0, 50,
         620},
    };
    AddRows(rows);

    // The selection starts on the name row. If the network forbids user text, it starts on the
    // slots row instead, because text rows are then no place to begin.
    int32_t first = kRowName;
    if (InOnlinePlay()) {
        const net::Network* network = net::Network::GetInstance();
        if (network && !network->GetChatFlag()) SetRowEnabled(kRowChat, false);
        if (network && !network->GetUserTextFlag()) {
            SetRowEnabled(kRowUserText, false);
            first = kRowSlots;
        }
    }
    // Limits in force are both locked and set to 1. Disabling the rows alone would leave a saved 0
    // in the setup, and the room would be created with it.
    if (game.AreLimitsInForce()) {
        SetRowEnabled(kRowWeaponLimit, false);
        SetRowEnabled(kRowArmourLimit, false);
        setup.settings.values[RoomSettingsRecord::kWeaponLimit] = 1;
        setup.settings.values[RoomSettingsRecord::kArmourLimit] = 1;
    }
    // Selection and display come last, after the rows exist and the forced values are in the
    // setup.
    SelectRow(first);
    Refresh();

    // One of two greetings, by the global random rule.
    const uint64_t seed = tpk::mt::RandomStep(xgs::GlobalRandomSeed());
    const char* cue = tpk::mt::RandomIntOf(seed, 0, 2) == 0 ? "E110_44" : "E110_45";
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice(cue);
    else tpk::DebugPrint("PlaySingleVoice->%s ( no sound controller )\n", cue);
}

// An answer arriving during destruction would otherwise call into a screen that is partly gone.
UiOnlineLobby_CreateRoom::~UiOnlineLobby_CreateRoom() { m_verifier.SetCallback(nullptr, nullptr); }

bool UiOnlineLobby_CreateRoom::ProvideFactory() {
    return ui::ProvideUiObjectFactory<UiOnlineLobby_CreateRoom>(kFactoryName);
}

// Online play needs online mode, a network instance and a valid lobby or room session. Online mode
// without a session does not count, so the network's flags are then not applied.
bool UiOnlineLobby_CreateRoom::InOnlinePlay() const {
    const net::Network* network = net::Network::GetInstance();
    return net::Network::GetGameServices().IsOnlineMode() && network &&
           (network->GetLobbySession().IsValid() || network->GetRoomSession().IsValid());
}

// Name, phrases and free word are the rows that depend on user text. They need both this room's
// switch on and user text allowed for the player; either one alone is not enough.
void UiOnlineLobby_CreateRoom::UpdateUserTextRows() {
    const bool enabled = m_userText == 1 && !net::IsUgcDisabled();
    for (const int32_t row : {kRowName, kRowPhrases, kRowFreeWord}) SetRowEnabled(row, enabled);
}

// Rewrites the row values from the setup and the two switches, then updates which text rows can be
// used. Code that changes the setup must call this for the change to appear, as TakeKeyboardText
// does.
void UiOnlineLobby_CreateRoom::Refresh() {
    const net::RoomSetup& setup = Setup();
    const RoomSettingsRecord& settings = setup.settings;
    // Hiding changes only what is displayed. The typed name and free word stay in the setup until
    // RequestCreate replaces them.
    const bool hidden = m_userText == 0 || net::IsUgcDisabled();
    SetRowValue(kRowName, hidden ? SettingText(u"Online_UGC_RoomName")
                                 : net::TextOf(settings.name, RoomSettingsRecord::kNameLength));
    // The slots do not include the local players, so they are added for display: 1 private slot, 2
    // public slots and 1 local player show as 4.
    const int32_t players = settings.values[RoomSettingsRecord::kPrivateSlots] +
                            settings.values[RoomSettingsRecord::kPublicSlots] +
                            net::Network::GetGameServices().GetLocalPlayerCount();
    SetRowValue(kRowSlots, DecimalText(players) + SettingText(u"RoomSetting_CountUnit"));
    SetRowValue(kRowUserText, SettingText(OnOffKey(m_userText, u"RoomSetting_UGCEnable", u"RoomSetting_UGCDisable")));
    SetRowValue(kRowChat, SettingText(OnOffKey(m_chat, u"RoomSetting_ChatEnable", u"RoomSetting_ChatDisable")));
    SetRowValue(kRowMission, FormatMissionTitle(setup.mission));
    // A difficulty outside 0 to 4 shows an empty value instead of reading past the key table.
    SetRowValue(kRowDifficulty, setup.difficulty >= 0 && setup.difficulty <= 4
                                    ? SettingText(kDifficultyKeys[setup.difficulty])
                                    : std::u16string());
    SetRowValue(kRowWeaponLimit, SettingText(OnOffKey(settings.values[RoomSettingsRecord::kWeaponLimit],
                                                      u"RoomSetting_Weapon_Yes", u"RoomSetting_Weapon_No")));
    SetRowValue(kRowArmourLimit, SettingText(OnOffKey(settings.values[RoomSettingsRecord::kArmourLimit],
                                                      u"RoomSetting_Weapon_Yes", u"RoomSetting_Weapon_No")));
    const net::Network* network = net::Network::GetInstance();
    // Phrases have one condition more than the name: in online play the network's user text flag
    // can also hide them.
    const bool noPhrases = m_userText == 0 || (InOnlinePlay() && network && !network->GetUserTextFlag());
    const std::u16string none = SettingText(u"Online_Phrase_None");
    const std::u16string phrase1 = noPhrases ? none
                                             : PhraseText(settings.values[RoomSettingsRecord::kPhrase1Category],
                                                          settings.values[RoomSettingsRecord::kPhrase1Index]);
    const std::u16string phrase2 = noPhrases ? none
                                             : PhraseText(settings.values[RoomSettingsRecord::kPhrase2Category],
                                                          settings.values[RoomSettingsRecord::kPhrase2Index]);
    SetRowValue(kRowPhrases, phrase1, &phrase2);
    std::u16string freeWord = net::TextOf(settings.freeWord, RoomSettingsRecord::kFreeWordLength);
    if (freeWord.empty()) freeWord = SettingText(u"Online_DefaultFreeWord");
    SetRowValue(kRowFreeWord, hidden ? SettingText(u"Online_UGC_Freeword") : freeWord);
    UpdateUserTextRows();
}

// Opens the keyboard with the stored text and the field's own length limit. The lambda fixes the
// row, so the answer reaches the right field. Any row other than the name is treated as the free
// word.
void UiOnlineLobby_CreateRoom::OpenKeyboard(int32_t row) {
    const RoomSettingsRecord& settings = Setup().settings;
    if (row == kRowName) {
        UiOnlineLobby_SettingBase::OpenKeyboard(
            SettingText(u"RoomSetting_Name_Title"), net::TextOf(settings.name, RoomSettingsRecord::kNameLength),
            static_cast<int32_t>(RoomSettingsRecord::kNameLength),
            [](UiOnlineLobby_SettingBase& s, const std::u16string& text) { Screen(s).TakeKeyboardText(kRowName, text); });
        return;
    }
    UiOnlineLobby_SettingBase::OpenKeyboard(
        SettingText(u"RoomSetting_Free_Title"), net::TextOf(settings.freeWord, RoomSettingsRecord::kFreeWordLength),
        static_cast<int32_t>(RoomSettingsRecord::kFreeWordLength),
        [](UiOnlineLobby_SettingBase& s, const std::u16string& text) { Screen(s).TakeKeyboardText(kRowFreeWord, text); });
}

void UiOnlineLobby_CreateRoom::TakeKeyboardText(int32_t row, const std::u16string& text) {
    RoomSettingsRecord& settings = Setup().settings;
    // Cut to the field and terminated, however long the keyboard's text.
    if (row == kRowName) net::CopyText(settings.name, text, RoomSettingsRecord::kNameLength);
    else if (row == kRowFreeWord) net::CopyText(settings.freeWord, text, RoomSettingsRecord::kFreeWordLength);
    else return;
    Refresh();
}

void UiOnlineLobby_CreateRoom::RequestCreate() {
    xgs::ui::SystemCore* core = GetOwner();
    // A running request or a wait dialog still on screen makes a second press do nothing, so two
    // creations cannot overlap.
    if (!core || IsRequesting() || !m_verifyWait.Expired()) return;
    // The verifier is reused between attempts. Without clearing, texts from an earlier try would
    // be checked along with the new ones.
    m_verifier.Clear();
    RoomSettingsRecord& settings = Setup().settings;
    // With user text off, the stock texts overwrite the stored ones. Should creation fail, what
    // the player typed is gone, even if the switch is turned on again.
    if (m_userText == 0 || net::IsUgcDisabled()) {
        net::CopyText(settings.name, SettingText(u"Online_UGC_RoomName"), RoomSettingsRecord::kNameLength);
        net::CopyText(settings.freeWord, SettingText(u"Online_UGC_Freeword"), RoomSettingsRecord::kFreeWordLength);
    }
    // If user text is disabled for the player, no text is added, but the check is still started:
    // OnTextVerified is the only way on to CreateRoom. With only the room's switch off, the stock
    // texts are checked like typed ones.
    if (!net::IsUgcDisabled()) {
        m_verifier.AddText(net::TextOf(settings.name, RoomSettingsRecord::kNameLength));
        m_verifier.AddText(net::TextOf(settings.freeWord, RoomSettingsRecord::kFreeWordLength));
    }
    UiCommonDialog_ProcessWait::InitParam wait;
    wait.message = SettingText(u"Online_StringVerify");
    wait.takesInput = 1;
    // The dialog is made before the check starts, so that even an immediate answer finds it and
    // can close it.
    m_verifyWait = core->Create<UiCommonDialog_ProcessWait>(wait);
    m_verifier.Start();
}

void UiOnlineLobby_CreateRoom::OnTextVerified(int32_t code) {
    // Closed first, whatever the answer: the dialog would otherwise remain over an error message,
    // and RequestCreate would refuse the next attempt while it lives.
    ui::CloseAndRelease(m_verifyWait);
    switch (code) {
    case net::TextVerifier::kAccepted:
        // A request that cannot start leaves the screen as it was.
        CreateRoom(GetOwner(), m_chat != 0, m_userText != 0);
        break;
    case net::TextVerifier::kRejected:
    case net::TextVerifier::kServerError:
    default:
        // The verifier names no rejected word on this platform.
        ShowMessage(SettingText(u"Online_StringVerify_ServerErr"));
        break;
    }
}

void UiOnlineLobby_CreateRoom::OnRoomRequestDone(const net::RoomRequest::Result& result) {
    switch (result.code) {
    case net::RoomRequest::kDone: {
        net::NetworkGameServices& game = net::Network::GetGameServices();
        // Mission and difficulty are stored in the game services only once the room exists, so a
        // failed or abandoned creation leaves the former choice in place.
        game.SetMission(Setup().mission, true);
        game.SetDifficulty(Setup().difficulty, true);
        net::UpdateRoomSettings(Setup());
        tpk::DebugPrint(u"UiOnlineLobby_CreateRoom : room \"%ls\" created\n",
                        net::TextOf(Setup().settings.name, RoomSettingsRecord::kNameLength).c_str());
        // Set before the closing call, so a later Update or Cancel finds the outcome decided.
        m_ended = true;
        ui::CloseScreensWithResult(kCreated);
        break;
    }
    default:
        // The screen stays open with m_ended still false, so the player can change the setup and
        // try again.
        ShowRequestFailure(GetOwner(), result);
        break;
    }
}

// Leaving takes a confirmation. m_ended is set in the answer, not here, so declining leaves the
// screen working as before.
void UiOnlineLobby_CreateRoom::Cancel() {
    if (m_ended) return;
    AskToLeave(u"RoomCreate_Cancel", [](UiOnlineLobby_SettingBase& s) {
        Screen(s).m_ended = true;
        ui::CloseScreensWithResult(kLeft);
    });
}

void UiOnlineLobby_CreateRoom::OnCloseRequest() {
    UiOnlineLobby_SettingBase::OnCloseRequest();
    // The wait dialog is a separate object held by a weak handle. It must be closed here, or it
    // could stay up after its screen.
    ui::CloseAndRelease(m_verifyWait);
}

void UiOnlineLobby_CreateRoom::Update(const UpdateParam& param) {
    UiOnlineLobby_SettingBase::Update(param);
    // Tested after the base update, which may itself have closed the screen.
    if (m_ended || IsClosed()) return;
    // Once the player is logged off, the request and the verifier are no longer polled. The
    // message below is made only while its handle is expired, so repeated frames do not stack up
    // dialogs.
    if (net::Network::GetStore().IsLoggedOn()) {
        Request().Update();
        m_verifier.Poll();
        return;
    }
    // Whatever the answer, the screen ends with code 2.
    if (m_signinMessage.Expired())
        m_signinMessage = ShowEndingMessage(GetOwner(), GetWeakSelf(), u"GameMode_OnlineFailed", kNotSignedIn);
}

}  // namespace netscreens
