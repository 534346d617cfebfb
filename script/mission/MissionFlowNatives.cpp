// The pacing, screen, camera and talk natives. Natives that wait raise the
// calling thread's blocked flag and read the retry count to know how long
// they have waited.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/scene/System.h"
#include "framework/ui/ScreenService.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/MissionLinks.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"

namespace {

// ShowLoading goes on at its sixth call.
constexpr int32_t kLoadingCalls = 5;
// The UI message that asks the message dialogs whether they are up.
constexpr int32_t kIdleQuery = 2;
// The bits of a float, the IEEE pattern of 1.0. They must be copied into a float, as
// SetCameraOverrideNative does; a plain conversion would give 1065353216.0 instead.
constexpr uint32_t kCameraOverridePriorityBits = 0x3F800000u;
// Valid talk groups are 0 to 2.
constexpr int32_t kTalkGroups = 3;
// An exclusive limit: masks 0 to 15 pass, which leaves the low four bits.
constexpr int32_t kTalkMaskLimit = 16;

// The mission's registries take weak handles, so registering a screen does not by itself keep it
// alive. Users have to look it up again and cope with finding nothing.
tpk::ut::WeakPtr<ScriptUiObject> WeakScreen(const tpk::ut::SmartPtr<ScriptUiObject>& screen) {
    return tpk::ut::WeakPtr<ScriptUiObject>(screen);
}

// The dialog is created at the first call; the native blocks until its
// pair is decided and then answers the code.
template <typename Create>
void RunDialog(MissionScript& mission, MissionNativeCall& call, int32_t pair, Create create) {
    // A reference into the mission's slot, not a copy: the pair has to outlive this call, because
    // the native runs again from the top while it is blocked.
    std::shared_ptr<xgs::ui::DialogResult>& result = mission.DialogPair(pair);
    if (call.Retry() == 0) {
        // A fresh pair for a new dialog, so the decided flag and code of the previous dialog in
        // this slot are not taken for its answer. The mission holds the pair and the dialog gets
        // only a weak pointer to it.
        result = std::make_shared<xgs::ui::DialogResult>();
        if (tpk::ut::SmartPtr<ScriptUiObject> screen = create(std::weak_ptr<xgs::ui::DialogResult>(result)))
            mission.RegisterUiObject(WeakScreen(screen));
    }
    if (!result->decided) {
        call.Block();
        return;
    }
    call.result = result->code;
}

}  // namespace

// ---- flow ----

void ResetTimerNative(MissionScript& mission, MissionNativeCall& call) {
    // The lookup can answer null, and then no timer is touched.
    if (int32_t* timer = mission.TimerSlot(call.Int(0))) *timer = 0;
}

void ShowLoadingNative(MissionScript& mission, MissionNativeCall& call) {
    // A blocked native is called again, so the set-up is tied to retry 0. Without the test, the
    // six calls would create six screens and raise the open count six times.
    if (call.Retry() == 0) {
        tpk::ut::SmartPtr<ScriptUiObject> screen = xgs::ui::GetScreenService().CreateLoading();
        mission.LoadingScreen() = WeakScreen(screen);
        ++GetMissionGlobals().openLoadingScreens;
        if (screen) mission.RegisterUiObject(WeakScreen(screen));
    }
    // Retries 0 to 4 block and retry 5 lets the script go on. The wait is counted in calls; it
    // does not look at the screen's state.
    if (call.Retry() < kLoadingCalls) call.Block();
}

void WaitPeersNative(MissionScript&, MissionNativeCall& call) {
    MissionNetLink& net = GetMissionNetLink();
    // The gate's key is the native's code offset negated, so offset 120 waits at gate -120. It is
    // widened to 64 bits before the sign changes, so the negation cannot overflow a 32-bit value.
    // Offline the gate is not consulted and the sync state is set at once.
    if (net.IsOnlineMode() && !net.PassGate(-static_cast<int64_t>(call.offset), call.Retry())) {
        call.Block();
        return;
    }
    net.SetSyncState(2);
}

void SetControlEnabledNative(MissionScript& mission, MissionNativeCall& call) {
    mission.SetControlEnabled(call.Int(0) != 0);
}

void SetEconomyModeNative(MissionScript&, MissionNativeCall& call) {
    const int32_t mode = call.Int(0);
    // Modes 1 and 2 both store 1, and a mode outside 0 to 2 leaves the stored value as it was.
    if (mode == 0) GetMissionGlobals().economyMode = 0;
    if (mode == 1 || mode == 2) GetMissionGlobals().economyMode = 1;
}

void SetWeaponConditionNative(MissionScript&, MissionNativeCall& call) {
    const int32_t value = call.Int(0);
    // Values other than 0 and 1 are dropped, and the earlier condition stays.
    if (value == 0 || value == 1) GetMissionGameLink().SetWeaponCondition(value);
}

void GetDifficultyNative(MissionScript&, MissionNativeCall& call) {
    call.result = GetMissionGameLink().GetDifficulty();
}

void PlayerCountNative(MissionScript&, MissionNativeCall& call) {
    const MissionGameLink& game = GetMissionGameLink();
    call.result = GetMissionNetLink().IsOnlineMode() ? game.GetOnlinePlayerCount() : game.GetPlayerCount();
}

void IsOnlineMissionNative(MissionScript&, MissionNativeCall& call) {
    call.result = GetMissionNetLink().IsOnlineMode() ? 1 : 0;
}

void GetUiExitCodeNative(MissionScript&, MissionNativeCall& call) { call.result = GetMissionGlobals().uiExitCode; }

// ---- screens and dialogs ----

void CreateUiNative(MissionScript& mission, MissionNativeCall& call) {
    tpk::ut::SmartPtr<ScriptUiObject> screen = xgs::ui::GetScreenService().Create(call.Text(0));
    // The answer is the id that the close, wait and fade natives look the screen up by, or -1 when
    // no screen was made.
    call.result = screen ? mission.RegisterUiObject(WeakScreen(screen)) : -1;
}

void CloseUiNative(MissionScript& mission, MissionNativeCall& call) {
    if (ScriptUiObject* screen = mission.FindUiObject(call.Int(0))) {
        // The screen hears of the request before the close itself is asked for. This native does
        // not wait; a script that needs the screen gone follows it with WaitUiCloseNative.
        screen->OnCloseRequest();
        screen->RequestClose();
    }
}

void WaitUiCloseNative(MissionScript& mission, MissionNativeCall& call) {
    // Blocks for as long as the id still finds a screen, so an id that finds nothing lets the
    // script go on at once.
    if (mission.FindUiObject(call.Int(0))) call.Block();
}

void WaitUiIdleNative(MissionScript&, MissionNativeCall& call) {
    // The question is asked anew at each retry, and a true answer keeps the thread waiting. It
    // takes no id and is not tied to one screen.
    if (xgs::ui::GetScreenService().SendMessage(kIdleQuery, 0)) call.Block();
}

void UiStartFadeNative(MissionScript& mission, MissionNativeCall& call) {
    if (ScriptUiObject* screen = mission.FindUiObject(call.Int(0))) screen->StartFade(call.Int(1), call.Float(2));
}

void WaitUiFadeNative(MissionScript& mission, MissionNativeCall& call) {
    const ScriptUiObject* screen = mission.FindUiObject(call.Int(0));
    // A screen that has gone counts as faded, otherwise the thread would wait for a fade that can
    // no longer finish.
    if (screen && !screen->IsFadeDone()) call.Block();
}

void Dialog_MessageNative(MissionScript& mission, MissionNativeCall& call) {
    // The record is filled only on the first call, since RunDialog runs the lambda at retry 0.
    // Capturing by reference holds because the lambda is finished before RunDialog returns.
    RunDialog(mission, call, 0, [&](const std::weak_ptr<xgs::ui::DialogResult>& result) {
        xgs::ui::MessageDialogRecord record;
        record.titleKey = call.Text(0);
        record.messageKey = call.Text(1);
        record.result = result;
        return xgs::ui::GetScreenService().CreateMessageDialog(record);
    });
}

void Dialog_YesNoNative(MissionScript& mission, MissionNativeCall& call) {
    RunDialog(mission, call, 0, [&](const std::weak_ptr<xgs::ui::DialogResult>& result) {
        const int32_t flags = call.Int(2);
        xgs::ui::MessageDialogRecord record;
        record.titleKey = call.Text(0);
        record.messageKey = call.Text(1);
        record.buttons = 2;
        // Bit 2 selects the second button's style instead of the first's, and bit 4 adds the
        // cancel style to either. Flags 0 give the first button alone, 4 the first with cancel,
        // and 6 the second with cancel. Other bits are ignored.
        record.style = (flags & 2) ? xgs::ui::DialogStyle::kSecondButton : xgs::ui::DialogStyle::kFirstButton;
        if (flags & 4) record.style |= xgs::ui::DialogStyle::kCancel;
        record.result = result;
        return xgs::ui::GetScreenService().CreateMessageDialog(record);
    });
}

void Dialog_MissionFailedNative(MissionScript& mission, MissionNativeCall& call) {
    // Pair 1 keeps this dialog's answer apart from pair 0, which the message and yes/no dialogs
    // share, so neither kind replaces the other's pending result.
    RunDialog(mission, call, 1, [&](const std::weak_ptr<xgs::ui::DialogResult>& result) {
        const MissionNetLink& net = GetMissionNetLink();
        return xgs::ui::GetScreenService().CreateMissionFailed(net.IsOnlineMode() && net.IsGuest(), result);
    });
}

// ---- cameras ----

void PlayDemoCameraNative(MissionScript&, MissionNativeCall& call) {
    // When no camera was made the scene's lists are left alone.
    if (!GetMissionGameLink().StartDemoCamera(call.Text(0))) return;
    // The camera runs from this frame.
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        scene->SortUpdateLists();
        scene->ProcessRemovals();
        scene->ActivatePending();
    }
}

void WaitDemoCameraNative(MissionScript&, MissionNativeCall& call) {
    if (GetMissionGameLink().IsDemoCameraPlaying()) call.Block();
}

void SetCameraOverrideNative(MissionScript& mission, MissionNativeCall& call) {
    // The handle is looked up at the call, and an object that has gone means no override is sent.
    xgs::game::SceneObject* object = mission.FindSceneObject(call.Int(0));
    if (!object) return;
    float priority;
    std::memcpy(&priority, &kCameraOverridePriorityBits, sizeof priority);
    // Arguments 1 to 3 are the point, given w = 1 as a position. Argument 4 is the value, and
    // argument 5 is a time in seconds that is sent as steps.
    GetMissionGameLink().SendCameraOverride(*object, {call.Float(1), call.Float(2), call.Float(3), 1.0f}, priority,
                                            call.Float(4), MissionSecondsToSteps(call.Float(5)));
}

// ---- talk ----

namespace {

// The delay of one line: the group's state stepped once, then min + the
// drawn share of (max - min), whole frames.
int32_t DrawDelay(MissionScript& mission, float minimum, float maximum) {
    return tpk::mt::RandomInt(mission.TalkRandom(), MissionSecondsToSteps(minimum), MissionSecondsToSteps(maximum));
}

// Puts the speaker's voice set in place of the first "%s": pattern "%s_go" with set "A" gives
// "A_go". This is a text replacement and not a format call, so further percent signs stay as they
// are, and a pattern without "%s" is used unchanged.
std::u16string VoiceCue(const char16_t* pattern, const std::u16string& voiceSet) {
    std::u16string cue(pattern);
    const size_t at = cue.find(u"%s");
    if (at != std::u16string::npos) cue.replace(at, 2, voiceSet);
    return cue;
}

// Does not test whether a talk is open; the natives do that before they come here. It takes one
// draw from the talk's random state, so the order in which lines are added decides their delays.
void AddLine(MissionScript& mission, const MissionTalkLink::Speaker& speaker, const char16_t* cue,
             const char16_t* text, float minimum, float maximum) {
    MissionTalkLink::Line line;
    line.speaker = speaker.object;
    line.cue = VoiceCue(cue, speaker.voiceSet);
    line.text = text;
    line.delay = DrawDelay(mission, minimum, maximum);
    mission.GetTalkGroup().lines.push_back(std::move(line));
}

// Lines by the first count speakers of the list, after one step for the count.
void AddLines(MissionScript& mission, const std::vector<MissionTalkLink::Speaker>& speakers, int32_t count,
              const char16_t* cue, const char16_t* text, float minimum, float maximum) {
    // Both ends are the same, so the draw yields count itself; it is there to step the random
    // state. Leaving it out would shift the delays of the lines that follow.
    const int32_t n = tpk::mt::RandomInt(mission.TalkRandom(), count, count);
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number. The list's size is the upper bound: count 5 with 3 speakers adds 3 lines, count -1
    // adds none.
    const size_t lines = std::min(static_cast<size_t>(std::max(n, 0)), speakers.size());
    for (size_t i = 0; i < lines; ++i) AddLine(mission, speakers[i], cue, text, minimum, maximum);
}

MissionTalkLink::Speaker SpeakerOf(xgs::game::SceneObject& object) {
    return {tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf()), GetMissionTalkLink().VoiceSet(object)};
}

}  // namespace

void TalkBeginNative(MissionScript& mission, MissionNativeCall& call) {
    MissionTalkLink& talk = GetMissionTalkLink();
    if (talk.IsBusy()) {
        call.Block();
        return;
    }
    // A second begin before the end keeps the lines gathered so far.
    if (mission.IsTalkOpen()) return;
    for (const auto& slot : mission.GetPlayers()) {
        // The strong pointer is held through the loop body, so the raw pointer taken from it stays
        // valid.
        tpk::ut::SmartPtr<xgs::game::SceneObject> player = slot.Lock();
        GameObjectBase* living = player ? GetMissionGameLink().AsGameObject(player.Get()) : nullptr;
        // The first player still alive becomes the centre of the talk. If there is none, the talk
        // stays closed and the add and end natives do nothing.
        if (!living || GetMissionGameLink().ReadObject(*living).durability <= 0.0f) continue;
        mission.GetTalkGroup() = MissionScript::TalkGroup();
        // Restarting from the fixed seed gives the same delays whenever the same lines are added
        // in the same order.
        mission.TalkRandom() = MissionScript::kTalkSeed;
        mission.GetTalkGroup().speakers = talk.GatherSpeakers(player->GetWorld().GetRow(3));
        mission.SetTalkOpen(true);
        return;
    }
}

void Talk_AddSingleNative(MissionScript& mission, MissionNativeCall& call) {
    if (!mission.IsTalkOpen()) return;
    xgs::game::SceneObject* object = mission.FindSceneObject(call.Int(0));
    if (!object) return;
    // One argument serves as both minimum and maximum, so the delay is fixed, yet the random state
    // still steps once.
    AddLine(mission, SpeakerOf(*object), call.Text(1), call.Text(2), call.Float(3), call.Float(3));
}

void Talk_AddSingleSoldierNative(MissionScript& mission, MissionNativeCall& call) {
    if (!mission.IsTalkOpen()) return;
    // The reference holds across AddLine, which appends to the group's lines and leaves its
    // speakers alone.
    const auto& speakers = mission.GetTalkGroup().speakers;
    const int32_t index = call.Int(0);
    // The sign is tested before the cast, as a negative index would wrap to a large unsigned one.
    if (index < 0 || static_cast<size_t>(index) >= speakers.size()) return;
    AddLine(mission, speakers[static_cast<size_t>(index)], call.Text(1), call.Text(2), call.Float(3), call.Float(3));
}

void Talk_AddRandomSoldiersNative(MissionScript& mission, MissionNativeCall& call) {
    if (!mission.IsTalkOpen()) return;
    const std::vector<MissionTalkLink::Speaker> speakers = mission.GetTalkGroup().speakers;
    // Speakers are taken from the front of the gathered list, not drawn at random here; only their
    // delays vary, between arguments 3 and 4.
    AddLines(mission, speakers, call.Int(0), call.Text(1), call.Text(2), call.Float(3), call.Float(4));
}

void Talk_AddSingleFollowerNative(MissionScript& mission, MissionNativeCall& call) {
    if (!mission.IsTalkOpen()) return;
    xgs::game::SceneObject* leader = mission.FindSceneObject(call.Int(0));
    if (!leader) return;
    // Fetched anew at each call, so the index refers to the leader's followers at this moment.
    const std::vector<MissionTalkLink::Speaker> followers = GetMissionTalkLink().Followers(*leader);
    const int32_t index = call.Int(1);
    if (index < 0 || static_cast<size_t>(index) >= followers.size()) return;
    AddLine(mission, followers[static_cast<size_t>(index)], call.Text(2), call.Text(3), call.Float(4), call.Float(4));
}

void Talk_AddFollowersNative(MissionScript& mission, MissionNativeCall& call) {
    if (!mission.IsTalkOpen()) return;
    xgs::game::SceneObject* leader = mission.FindSceneObject(call.Int(0));
    if (!leader) return;
    AddLines(mission, GetMissionTalkLink().Followers(*leader), call.Int(1), call.Text(2), call.Text(3), call.Float(4),
             call.Float(5));
}

void TalkEndNative(MissionScript& mission, MissionNativeCall&) {
    if (!mission.IsTalkOpen()) return;
    // The lines must be handed over before the group is replaced, which empties them.
    GetMissionTalkLink().Speak(mission.GetTalkGroup().lines);
    mission.GetTalkGroup() = MissionScript::TalkGroup();
    mission.TalkRandom() = MissionScript::kTalkSeed;
    mission.SetTalkOpen(false);
}

void RandomTalkNative(MissionScript& mission, MissionNativeCall& call) {
    if (xgs::game::SceneObject* object = mission.FindSceneObject(call.Int(0)))
        GetMissionTalkLink().RandomTalk(*object, call.Text(1));
}

void Talk_PlayVoiceNative(MissionScript&, MissionNativeCall& call) {
    MissionTalkLink& talk = GetMissionTalkLink();
    if (talk.IsBusy()) {
        call.Block();
        return;
    }
    // The converted text is a temporary, so the pointer is valid only until this call returns.
    talk.PlayVoice(tpk::ut::ch::Utf16ToShiftJis(call.Text(0)).c_str());
}

void WaitTalkNative(MissionScript&, MissionNativeCall& call) {
    if (GetMissionTalkLink().IsBusy()) call.Block();
}

void TalkEnableNative(MissionScript&, MissionNativeCall&) { GetMissionTalkLink().SetEnabled(true); }
void TalkDisableNative(MissionScript&, MissionNativeCall&) { GetMissionTalkLink().SetEnabled(false); }

void TalkConditionNative(MissionScript&, MissionNativeCall& call) {
    const int32_t mask = call.Int(0);
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and is refused
    // along with 16 and above.
    if (static_cast<uint32_t>(mask) >= kTalkMaskLimit) return;
    for (int32_t group = 0; group < kTalkGroups; ++group) GetMissionTalkLink().SetGroupMask(group, mask);
}

void TalkGroupConditionNative(MissionScript&, MissionNativeCall& call) {
    const int32_t group = call.Int(0);
    const int32_t mask = call.Int(1);
    // Both values must be in range, or no mask changes at all.
    if (static_cast<uint32_t>(group) >= kTalkGroups || static_cast<uint32_t>(mask) >= kTalkMaskLimit) return;
    GetMissionTalkLink().SetGroupMask(group, mask);
}

void SetTalkLevelNative(MissionScript&, MissionNativeCall& call) { GetMissionTalkLink().SetRange(call.Float(0)); }
