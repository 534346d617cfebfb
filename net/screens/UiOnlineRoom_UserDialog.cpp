/*
 * Builds a small menu of actions on one room member and passes the chosen action to a callback.
 * The constructor settles the entries once, from the member, the network role and the opener's
 * permission, and stores each action as the value of a cursor item. Update moves the cursor and
 * turns a decide into Report, while Draw reads the same items to place and label the rows. The
 * member is held by a weak pointer, so the dialog does not keep it alive.
 */
#include "net/screens/UiOnlineRoom_UserDialog.h"

#include "graphics/font/Font.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/Network.h"
#include "net/sync/RoomMemberData.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"

namespace netscreens {

namespace {

constexpr float kPanelScale = 25.0f;
constexpr int32_t kEntryWidth = 250;
constexpr int32_t kEntryHeight = 32;

const char16_t* LabelKey(int32_t action) {
    switch (action) {
    case UiOnlineRoom_UserDialog::kProfile:
        return u"Room_UserRequestTag";
    case UiOnlineRoom_UserDialog::kKick:
        return u"Room_UserKick";
    case UiOnlineRoom_UserDialog::kMute:
        return u"Room_UserMuteOff";
    default:
        return u"Room_UserMute";
    }
}

// With no network object the player counts as host, so kickAllowed and the member being remote
// then decide about the kick.
bool HostsOrAlone() {
    const net::Network* network = net::Network::GetInstance();
    return !network || network->IsHost();
}

}  // namespace

UiOnlineRoom_UserDialog::UiOnlineRoom_UserDialog(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale) {
    m_param = ui::DialogRecordOf<InitParam>(param, "UiOnlineRoom_UserDialog");
    m_param.owner = nullptr;
    m_param.selfHolder = nullptr;
    const int32_t height = m_param.kickAllowed && HostsOrAlone() ? kTallHeight : kShortHeight;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetLayer(3);
    // Centred on the origin: a height of 108 spans -54 to 54, a height of 72 spans -36 to 36.
    SetRect(-125, -height / 2, 250, height);
    tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
    placement.m[3][2] = -500.0f;
    SetTransform(placement);
    const float in[4] = {0.0f, 600.0f, 0.0f, 1.0f};
    m_transition.SetOffsets(in, in, in);
    m_transition.duration = 0.1f;
    SetTransition(&m_transition);
    EnableInput(-1);

    const net::Users::UserPtr user = m_param.user.Lock();
    // Transition and input are set up before this return, so a dialog without entries can still
    // read the cancel.
    if (!user) return;
    UiCursor_SlidePanelCursor::Param cursor;
    cursor.wrapMode = 0;
    m_cursor.Initialize(this, ui::CursorBase::kModeList, kPanelFile, kPanelScale, cursor);
    const auto add = [this](int32_t action, int32_t y) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, y, kEntryWidth, kEntryHeight};
        item.value = static_cast<uint64_t>(action);
        m_cursor.AddItem(item);
    };
    // Rows have fixed places 36 apart, so the kick stays at 78 even when the chat row at 42 is
    // left out.
    add(kProfile, 6);
    net::Network* network = net::Network::GetInstance();
    const bool inRoom = network && network->GetRoomSession().IsValid();
    if (user->IsRemote() && inRoom) add(net::GetChatStateOfUser(user) == 1 ? kUnmute : kMute, 42);
    if (m_param.kickAllowed && HostsOrAlone() && user->IsRemote()) add(kKick, 78);
    // A count of 1 means only the profile was added. Report runs first, while the dialog is still
    // open, and its callback must cope with being called before the constructor has returned.
    if (m_cursor.ItemCount() == 1) {
        Report(kProfile);
        OnCloseRequest();
        RequestClose();
    }
}

UiOnlineRoom_UserDialog::~UiOnlineRoom_UserDialog() = default;

// For a remote, unmuted member in a room session whom the host may kick this gives 0, 2, 1: the
// order is that of the rows, not of the enum.
std::vector<int32_t> UiOnlineRoom_UserDialog::GetActions() const {
    std::vector<int32_t> actions;
    for (const ui::CursorBase::ItemHandle& item : m_cursor.Items()) actions.push_back(static_cast<int32_t>(item->value));
    return actions;
}

// The result lives on this stack frame, so the callback has to copy what it wants to keep. Nothing
// is closed here.
void UiOnlineRoom_UserDialog::Report(int32_t action) {
    if (!m_param.callback) return;
    Result result;
    result.dialog = this;
    result.tag = m_param.tag;
    result.action = action;
    result.user = m_param.user;
    const ui::Base::CommonCallbackResultImpl<Result> record(&result);
    m_param.callback(record, m_param.context);
}

void UiOnlineRoom_UserDialog::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const ui::TransitionBase* transition = GetTransition();
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    if (open && param.activeInput && !IsClosed()) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(GetInputGroup());
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        // Decide is tested first, so when both buttons arrive in one update the cancel is ignored.
        if (pressed & xgs::kUiDecide) {
            // Without entries (the member had gone) there is nothing to act on.
            if (const ui::CursorBase::Item* current = m_cursor.GetCurrent(); current && m_cursor.ItemCount() > 0) {
                ui::PlayMenuSe(ui::kCursorDecideSe);
                Report(static_cast<int32_t>(current->value));
            }
        } else if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(u"キャンセル");
            OnCloseRequest();
            RequestClose();
        }
    }
    m_cursor.UpdateAnimations(param.elapsed);
}

void UiOnlineRoom_UserDialog::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->SetScale(0.48f, 0.7f);
        text.scale = 0.7f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        for (const ui::CursorBase::ItemHandle& item : m_cursor.Items()) {
            const ui::CursorBase::Rect& r = item->rect;
            ui::DrawTextAligned(text,
                                ui::TextRect{static_cast<float>(r.x) + 5.0f, static_cast<float>(r.y),
                                             static_cast<float>(r.width) - 10.0f, static_cast<float>(r.height)},
                                SettingText(LabelKey(static_cast<int32_t>(item->value))).c_str(), ui::kTextCenterY);
        }
        font->EndDraw(context);
        // The font is shared through UiResource, so its scale is put back for the next user.
        font->SetScale(1.0f, 1.0f);
    }
    EndFrameDraw(context);
}

}  // namespace netscreens
