/*
 * Runs the chat menus: scrolling lists built from the phrase table, the list of room members and
 * the dialogs they open. A pick goes through PickRow to OnPick, which opens a child menu, a dialog
 * or the keyboard, or reports a result to the record's callback; without a callback DefaultHandler
 * sends the phrase or asks for a recipient first. Focus moves along the chain: an opener gives it
 * up before it creates a child and takes it back when the child is cancelled. Parents and children
 * know each other by weak handles, and session and soldier data come mostly through the shared
 * ChatScreenLinks.
 */
#include "net/screens/UiChat.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/TeamManager.h"
#include "game/objects/sync/SoldierLookup.h"
#include "game/soldiers/SoldierBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/render/Context.h"
#include "graphics/font/Font.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/NetworkParts.h"
#include "net/sync/RoomMemberData.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/hq/HqCommon.h"

namespace netscreens {

namespace {

constexpr float kSlideY = 400.0f;
constexpr float kChildStep[2] = {25.0f, 10.0f};
constexpr float kInactive[4] = {0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kActive[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kTriangleSize = 20.0f;
constexpr float kTriangleFromRight = 37.0f;
constexpr int32_t kLeadOnExtra = 32;
constexpr int32_t kRowPadding = 18;
// While two players share the screen a row counts at most this wide.
constexpr int32_t kSharedRowLimit = 600;

net::Network::RoomSession Room() {
    const net::Network* network = net::Network::GetInstance();
    return network ? network->GetRoomSession() : net::Network::RoomSession();
}

ChatScreenLinks g_programLinks;
// Never null: SetChatScreenLinks(nullptr) puts the built-in links back, so GetChatScreenLinks can
// return a reference without a test. A replacement is not owned and must outlive its use here.
ChatScreenLinks* g_links = &g_programLinks;

}  // namespace

// ---------------------------------------------------------------- links

int32_t ChatScreenLinks::SessionState() {
    // Gives 2 with a valid game session, 1 with only a room session and 0 with neither. The game
    // session is asked first, so having both reads as 2.
    const net::Network* network = net::Network::GetInstance();
    if (!network) return 0;
    if (network->AcquireGameSession().IsValid()) return 2;
    return network->GetRoomSession().IsValid() ? 1 : 0;
}

bool ChatScreenLinks::IsOnlineMode() { return net::Network::GetGameServices().IsOnlineMode(); }

bool ChatScreenLinks::IsOnlineMissionPlaying() {
    const net::Network* network = net::Network::GetInstance();
    return network && network->IsOnlineMissionPlaying();
}

int32_t ChatScreenLinks::LocalPlayerCount() {
    return std::clamp(net::Network::GetGameServices().GetLocalPlayerCount(), 1, 2);
}

// Matches the room's local users by local index; without a room or a match, user stays empty. The
// soldier is looked up separately, with the member's game slot or -1, so a result can hold a
// soldier and no user.
net::ChatSpeaker ChatScreenLinks::FindPlayer(int32_t player) {
    net::ChatSpeaker found;
    net::Users::UserPtr member;
    const net::Network::RoomSession room = Room();
    if (room.IsValid()) {
        net::Users::UserList local;
        room->GetLocalUsers(local);
        for (const net::Users::UserPtr& user : local)
            if (user && user->GetLocalIndex() == player) member = user;
        found.user = tpk::ut::WeakPtr<net::Users::User>(member);
    }
    SoldierBase* soldier = net::FindLocalPlayerSoldier(player, member ? member->GetGameSlot() : -1);
    if (soldier) found.soldier = tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier->LockSelf());
    return found;
}

std::vector<net::Users::UserPtr> ChatScreenLinks::RoomMembers() {
    const net::Network::RoomSession room = Room();
    net::Users::UserList members;
    if (room.IsValid()) room->GetUsers(members);
    return std::vector<net::Users::UserPtr>(members.begin(), members.end());
}

// With several local users the last one that has a location value decides; -1 comes back without a
// room or when none has the value.
int32_t ChatScreenLinks::LocalRoomLocation() {
    const net::Network::RoomSession room = Room();
    if (!room.IsValid()) return -1;
    net::Users::UserList local;
    room->GetLocalUsers(local);
    int32_t location = -1;
    for (const net::Users::UserPtr& user : local) {
        int32_t value = 0;
        if (user && net::GetMemberValue(user, net::RoomPropertyKey::kLocation, &value)) location = value;
    }
    return location;
}

tpk::ut::WeakPtr<xgs::game::SceneObject> ChatScreenLinks::SoldierOfUser(const net::Users::UserPtr& user) {
    net::ChatNotices* notices = net::GetChatNotices();
    return notices && user ? notices->Links().FindSoldierOfUser(user) : tpk::ut::WeakPtr<xgs::game::SceneObject>();
}

int32_t ChatScreenLinks::SoldierClass(xgs::game::SceneObject* soldier) {
    const auto* typed = dynamic_cast<SoldierBase*>(soldier);
    return typed ? static_cast<int32_t>(typed->GetSoldierClass()) : 0;
}

void ChatScreenLinks::PostNoticeLine(const std::u16string& text) { net::PostNoticeLine(text); }

void ChatScreenLinks::SendFreeText(const net::ChatSpeaker& sender, const std::u16string& text) {
    if (net::ChatNotices* notices = net::GetChatNotices()) notices->SendFreeText(sender, text);
    else tpk::DebugPrint("UiChat : no chat notice queue, the free text is not sent\n");
}

void ChatScreenLinks::SendPhrase(const net::ChatSpeaker& sender, const net::Users::UserPtr& recipient,
                                 const net::PhraseReference& phrase, const net::ChatMessage& message) {
    if (net::ChatNotices* notices = net::GetChatNotices()) notices->SendPhrase(sender, recipient, phrase, message);
    else tpk::DebugPrint("UiChat : no chat notice queue, the phrase is not sent\n");
}

void SetChatScreenLinks(ChatScreenLinks* links) { g_links = links ? links : &g_programLinks; }
ChatScreenLinks& GetChatScreenLinks() { return *g_links; }

// The table is returned even when its file cannot be read, so callers need no null test; only the
// debug output tells of the failure.
ChatPhraseTablePtr LoadChatPhraseTable() {
    auto table = std::make_shared<net::ChatPhraseTable>();
    if (!table->Load()) tpk::DebugPrint(u"UiChat : the chat phrases cannot be read : %ls\n", net::ChatPhraseTable::kPath);
    return table;
}

// Returns false only when a living sender's soldier refuses the appeal's action; nothing is sent
// then. An expired soldier, an object that is no GameObjectBase or a message without an action
// skips the question, and the phrase goes out.
bool SendChatPhrase(int32_t category, const net::ChatMessage& message, int32_t group, int32_t entry,
                    const net::ChatSpeaker& sender, const net::Users::UserPtr& recipient) {
    if (category == UiChat::kAppeal && message.action) {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = sender.soldier.Lock();
        if (auto* object = dynamic_cast<GameObjectBase*>(soldier.Get())) {
            AppealInfo appeal;
            appeal.name = message.action->c_str();
            if (!object->OnMessage(GameObjectMessage::AppealQuery, &appeal)) return false;
        }
    }
    net::PhraseReference phrase;
    phrase.table = category;
    phrase.group = group;
    phrase.entry = entry;
    // The flag wins over the category: a flagged message of category kRoom gives 2, an unflagged
    // one gives 1, and an unflagged one of another category gives 0.
    phrase.lineKind = message.flag != 0 ? 2 : (category == UiChat::kRoom ? 1 : 0);
    GetChatScreenLinks().SendPhrase(sender, recipient, phrase, message);
    return true;
}

// ----------------------------------------------------------------- rows

float UiChat_Base::ItemBase::Measure(xgl::Font* font) const {
    float width = 0.0f, height = 0.0f;
    ui::MeasureDialogText(font, ui::DialogMeasureParam(0.0f), GetText(), &width, &height);
    return width;
}

void UiChat_Base::ItemBase::Draw(ui::TextDrawParam& text, float x, float y, float width, bool active) const {
    const std::u16string shown = GetText();
    std::copy(std::begin(active ? kActive : kInactive), std::end(active ? kActive : kInactive), text.color);
    // Squeezed by width / (text width + 48) when the row is narrower than
    // the text and its margins.
    const float textWidth = Measure(text.font);
    // In a row 300 wide a text of 252 needs 252 + 48 = 300 and keeps its width, while one of 352
    // needs 400 and is fitted to 352 * 300 / 400 = 264.
    const float fitted = width < textWidth + 48.0f ? textWidth * width / (textWidth + 48.0f) : textWidth;
    ui::DrawTextAligned(text, ui::TextRect{x, y, std::max(1.0f, fitted), 0.0f}, shown.c_str(),
                        width < textWidth + 48.0f ? ui::kTextShrinkX : 0);
}

// ------------------------------------------------------------ the list

UiChat_Base::UiChat_Base(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 10.0f) {
    const InitParam& own = ui::DialogRecordOf<InitParam>(param, "UiChat_Base");
    // At least one row is shown whatever the record asks. ScrollTarget depends on it: with 0 rows
    // the lower bound of its clamp would lie above the upper one.
    m_maxRows = std::max(1, own.maxRows);
    m_inputSet = own.inputSet;
    m_player = own.player;
    m_parent = own.parent;
    m_mode = own.mode;
    Place(own.position);
    DisableInput();
    UiCursor_SlidePanelCursor::Param cursor;
    cursor.wrapMode = 1;
    m_cursor.Initialize(this, ui::CursorBase::kModeList, kCursorFile, kCursorSize, cursor);
    if (!m_triangle.Load(tpk::fs::PathKey(kTriangleTexture)))
        tpk::DebugPrint(u"UiChat_Base( no texture : %ls )\n", kTriangleTexture);
}

UiChat_Base::~UiChat_Base() = default;

void UiChat_Base::Place(const float position[4]) {
    hq::PlaceFrame(*this, 0, 0, GetRect()->width, GetRect()->height, 0.0f, position[0], position[1]);
    // Every chat screen is of the chat kind: its messages reach them all.
    SetKind(kKindChat, kSpaceMenuScaledText);
    // PlaceFrame is given only the first two position values, so the third is written into the
    // transform's z translation afterwards, on top of what the call has set.
    tpk::mt::Matrix placement = GetTransform();
    placement.m[3][2] = position[2];
    SetTransform(placement);
}

void UiChat_Base::AttachOpenSlide() { hq::AttachSlide(*this, m_transition, 0.0f, kSlideY, 0); }

std::vector<std::u16string> UiChat_Base::GetTexts() const {
    std::vector<std::u16string> texts;
    for (const auto& item : m_items) texts.push_back(item->GetText());
    return texts;
}

void UiChat_Base::SetCursorRow(int32_t row) {
    // Without rows the clamp would get an upper bound of -1 below its lower bound of 0, which
    // std::clamp does not allow.
    if (m_items.empty()) return;
    m_cursor.SetSelection(0, std::clamp(row, 0, static_cast<int32_t>(m_items.size()) - 1));
}

// Sizes the frame from its rows and builds the cursor's items anew, so it must run after rows are
// added and before a cursor row is set. The row selected before is kept, limited to the rows that
// remain; the scroll starts again at 0 and Update moves it back to the cursor.
void UiChat_Base::Layout() {
    m_relayout = false;
    xgl::Font* font = UiResource::CurrentFont();
    m_lineHeight = font ? std::max(1, static_cast<int32_t>(std::lround(font->LineHeight()))) : 32;
    const bool shared = GetChatScreenLinks().LocalPlayerCount() > 1;
    int32_t widest = 0;
    for (const auto& item : m_items) {
        // A row that leads on gets 32 more for its triangle: a text of 580 gives 580 + 18 + 32 =
        // 630, which the shared screen cuts to 600. The limit comes after the additions, so it
        // holds for the whole row.
        int32_t width = static_cast<int32_t>(std::ceil(item->Measure(font))) + kRowPadding;
        if (item->leadOn) width += kLeadOnExtra;
        if (shared) width = std::min(width, kSharedRowLimit);
        widest = std::max(widest, width);
    }
    m_widest = widest;
    const int32_t rows = static_cast<int32_t>(m_items.size());
    const int32_t width = 16 + widest + 3;
    // With 12 rows, 8 shown at most and a line height of 32 the frame is 8 * 32 + 16 = 272 high;
    // the other 4 rows are reached by scrolling.
    const int32_t height = std::min(rows, m_maxRows) * m_lineHeight + 16;
    const Rect* rect = GetRect();
    SetRect(rect->x, rect->y, width, height);
    const int32_t selected = m_items.empty() ? 0 : std::clamp(m_cursor.GetIndex(), 0, rows - 1);
    m_cursor.ClearItems();
    for (int32_t i = 0; i < rows; ++i) {
        ui::CursorBase::ItemDesc desc;
        desc.rect = {kRowX, i * m_lineHeight + kRowTop, widest - 15, m_lineHeight};
        desc.value = static_cast<uint64_t>(i);
        m_cursor.AddItem(desc);
    }
    if (rows > 0) m_cursor.SetSelection(0, selected);
    m_scrolling = rows > m_maxRows;
    m_scroll = 0.0f;
    SetScrollOffset(0, 0);
    if (m_scrolling) {
        UiScrollIndicator::LayoutParam layout;
        layout.top = static_cast<float>(kRowTop);
        layout.contentLength = static_cast<float>(rows * m_lineHeight);
        layout.align = 1;
        layout.bottomAdjust = -static_cast<float>(kRowTop);
        m_indicator.Layout(this, layout);
    }
}

// m_fresh makes the next Update skip its input, so the press that opened this list or closed its
// child does not also act here. A negative player of any value is passed on as -1.
void UiChat_Base::TakeFocus(int32_t player) {
    m_player = player;
    m_focus = true;
    m_fresh = true;
    EnableInput(player < 0 ? -1 : player);
}

void UiChat_Base::GiveUpFocus() {
    m_focus = false;
    DisableInput();
}

// Closes from the root towards this list: the parent's call climbs further up and finishes before
// this list closes itself. A parent that is gone ends the climb.
void UiChat_Base::CloseChain() {
    if (auto parent = xgs::ui::LockAs<UiChat_Base>(m_parent)) parent->CloseChain();
    OnCloseRequest();
    RequestClose();
}

// Closes the deepest list first. A child that is a chat list recurses, another kind of dialog goes
// through CloseAndRelease, and the handle is cleared before this list closes itself.
void UiChat_Base::CloseDownward() {
    if (auto child = xgs::ui::LockAs<UiChat_Base>(m_child)) child->CloseDownward();
    else ui::CloseAndRelease(m_child);
    m_child = {};
    OnCloseRequest();
    RequestClose();
}

// With a line height of 32 and 5 rows shown, row 7 has its top at 224 and the offset may lie from
// 224 + 32 - 160 = 96 to 224. From 0 the answer is 96, which makes the cursor's row the lowest one
// shown; an offset already in the range is returned unchanged, so the list does not move.
float UiChat_Base::ScrollTarget() const {
    if (!m_scrolling || m_items.empty()) return 0.0f;
    const float top = static_cast<float>(m_cursor.GetIndex() * m_lineHeight);
    const float shown = static_cast<float>(m_maxRows * m_lineHeight);
    // The nearest offset that shows the cursor's row whole.
    return std::clamp(m_scroll, top + static_cast<float>(m_lineHeight) - shown, top);
}

void UiChat_Base::PickRow(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(m_items.size())) return;
    // The pick may close this list: keep it alive through the call.
    const xgs::ui::ObjectHandle keep = LockSelf();
    // The function is copied out of the row, so the call does not depend on the row staying in
    // place while it runs.
    const Pick pick = m_items[static_cast<size_t>(row)]->pick;
    if (pick) pick(Result{1, row});
}

void UiChat_Base::Update(const UpdateParam& param) {
    if (m_relayout) Layout();
    if (m_scrolling) {
        // Each update goes half the way to the target: from 0 towards 96 it passes 48, 72 and 84.
        // The target is worked out anew from the current offset, so a cursor moved meanwhile is
        // followed. The frame gets the rounded value while m_scroll keeps the fraction.
        m_scroll = (ScrollTarget() + m_scroll) / 2.0f;
        SetScrollOffset(0, static_cast<int32_t>(std::lround(m_scroll)));
    }
    UpdateTransition(param);
    const bool fresh = m_fresh;
    m_fresh = false;
    const bool reads =
        m_focus && !fresh && !m_items.empty() && AcceptsInput() && hq::ReadsInput(*this, param) && !closing;
    m_cursor.shownRole = reads ? UiCursor_ModelSlot::kRoleSelected : UiCursor_ModelSlot::kRoleNormal;
    if (!reads) return;
    const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
    // Pressed bits are added to the repeat bits so that a first press moves the cursor too; decide
    // and cancel look at the pressed bits alone and do not repeat while held.
    const uint32_t repeat = set.words[xgs::UiInput::kRepeat] | set.words[xgs::UiInput::kPressed];
    const uint32_t pressed = set.words[xgs::UiInput::kPressed];
    const bool menu = m_inputSet == kInputSetMenu;
    const uint32_t up = menu ? xgs::kUiUp : kChatUp;
    const uint32_t down = menu ? xgs::kUiDown : kChatDown;
    const uint32_t decide = menu ? xgs::kUiDecide : kChatDecide;
    const uint32_t cancel = menu ? xgs::kUiCancel : kChatCancel;
    if (repeat & up) m_cursor.Move(ui::CursorBase::kDirPrevious, ui::CursorBase::kDirPrevious);
    if (repeat & down) m_cursor.Move(ui::CursorBase::kDirNext, ui::CursorBase::kDirNext);
    // Moves come before decide, so a press of both acts on the row just reached. Decide also wins
    // over a cancel pressed in the same update.
    if (pressed & decide) {
        if (menu) ui::PlayMenuSe(u"決定");
        PickRow(m_cursor.GetIndex());
    } else if (pressed & cancel) {
        ui::PlayMenuSe(u"キャンセル");
        // The root reports its cancellation while it is still open; a child instead returns the
        // focus to its parent. The parent keeps its own player number, and its m_fresh stops it
        // from reading this same cancel press and closing as well.
        OnRootCancel();
        if (auto parent = xgs::ui::LockAs<UiChat_Base>(m_parent)) {
            GiveUpFocus();
            parent->TakeFocus(parent->GetPlayer());
        }
        OnCloseRequest();
        RequestClose();
        return;
    }
    m_cursor.UpdateAnimations(param.elapsed);
}

void UiChat_Base::Draw(xgl::gs::Context& context) {
    // A false return leaves before anything has begun, so EndFrameDraw is reached only after a
    // BeginFrameDraw that returned true.
    if (!BeginFrameDraw(context)) return;
    const bool active = m_focus && AcceptsInput();
    if (!m_items.empty()) m_cursor.Draw(context);
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        for (size_t i = 0; i < m_items.size(); ++i) {
            const float y = static_cast<float>(static_cast<int32_t>(i) * m_lineHeight) - m_scroll + kRowTop;
            m_items[i]->Draw(text, static_cast<float>(kRowX), y, static_cast<float>(m_widest), active);
        }
        font->EndDraw(context);
    }
    if (m_triangle.Handle()) {
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_triangle);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!m_items[i]->leadOn) continue;
            // The triangle is 20 wide and starts 37 left of the row's right edge, which leaves 17
            // free beside it. It is centred in the line: at a line height of 32 its top is 16 - 10
            // = 6 below the row's top.
            const float x = static_cast<float>(kRowX + m_widest) - kTriangleFromRight;
            const float centre = static_cast<float>(static_cast<int32_t>(i) * m_lineHeight) - m_scroll + kRowTop +
                                 static_cast<float>(m_lineHeight) / 2.0f;
            const float top = centre - kTriangleSize / 2.0f;
            const float quad[4][5] = {{x + kTriangleSize, top, 0.0f, 1.0f, 0.0f},
                                      {x, top, 0.0f, 0.0f, 0.0f},
                                      {x + kTriangleSize, top + kTriangleSize, 0.0f, 1.0f, 1.0f},
                                      {x, top + kTriangleSize, 0.0f, 0.0f, 1.0f}};
            xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, active ? kActive : kInactive,
                                                       static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                       quad, 4);
        }
    }
    if (m_scrolling) m_indicator.Draw(context);
    EndFrameDraw(context);
}

// ------------------------------------------------------------ the menu

UiChat::UiChat(InitParamBase& param) : UiChat_Base(param) {
    m_record = ui::DialogRecordOf<InitParam>(param, "UiChat");
    // Not the creation's bookkeeping: this menu's own copy.
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    // The handler's context is this menu itself; m_defaultHandler records the choice so that
    // OpenChild does not hand this pointer down to a child.
    if (!m_record.callback) {
        m_defaultHandler = true;
        m_record.callback = &UiChat::DefaultHandler;
        m_record.context = this;
    }
    if (!m_record.table) m_record.table = LoadChatPhraseTable();
    ChatScreenLinks& links = GetChatScreenLinks();
    const bool online = links.IsOnlineMode();
    // A group of -1 or a category outside the table gives an empty menu rather than an error;
    // Update reads no input for a menu without rows.
    if (m_record.group != -1 && m_record.category >= 0 && m_record.category < net::ChatPhraseTable::kCategories) {
        const int32_t count = m_record.table->Category(m_record.category).GetEntryCount(m_record.group);
        for (int32_t i = 0; i < count; ++i) {
            const net::ChatMessage message = MessageOf(i);
            if (!message.HasText()) continue;
            bool keep = true;
            // Mode 1 drops the friends, profiles and party rows and applies no other test. In
            // other modes friends and profiles need the online mode, the keyboard needs
            // allowFreeText, and an appeal needs allowAppeal and a soldier or user that still
            // exists; other kinds stay.
            if (m_mode == 1) {
                keep = message.kind != net::ChatMessage::kFriends && message.kind != net::ChatMessage::kProfiles &&
                       message.kind != net::ChatMessage::kPartyUi;
            } else if (message.kind == net::ChatMessage::kFriends || message.kind == net::ChatMessage::kProfiles) {
                keep = online;
            } else if (message.kind == net::ChatMessage::kKeyboard) {
                keep = m_record.allowFreeText != 0;
            } else if (message.kind == net::ChatMessage::kAppeal) {
                keep = m_record.allowAppeal != 0 && (!m_record.soldier.Expired() || !m_record.user.Expired());
            }
            if (!keep) continue;
            auto item = std::make_unique<Item>(message.Text());
            // Rows and table entries part as soon as one is dropped: with entries 0 to 3 and 1
            // left out, m_entries is 0, 2, 3 and row 1 stands for entry 2. The row number is taken
            // before the push and caught by value, and items and entries must be added together.
            const int32_t row = static_cast<int32_t>(m_entries.size());
            item->pick = [this, row](const UiChat_Base::Result&) { OnPick(row); };
            item->leadOn = message.leadOn != -1 || message.kind == net::ChatMessage::kAppeal ||
                           message.kind == net::ChatMessage::kFriends;
            AddItem(std::move(item));
            m_entries.push_back(i);
        }
    }
    Layout();
    TakeFocus(m_player);
    AttachOpenSlide();
    if (m_record.startInFreeText == 1) {
        int32_t row = -1;
        for (size_t r = 0; r < m_entries.size() && row < 0; ++r)
            if (MessageOf(m_entries[r]).kind == net::ChatMessage::kKeyboard) row = static_cast<int32_t>(r);
        // The keyboard row can be missing, for one when allowFreeText is 0 outside mode 1; the
        // menu then closes without a report.
        if (row < 0) {
            OnCloseRequest();
            RequestClose();
            return;
        }
        SetCursorRow(row);
        // Set by hand because OnPick is bypassed here; ReportText later reports it as the entry
        // the text belongs to.
        m_chosen = m_entries[static_cast<size_t>(row)];
        OpenFreeText();
    }
}

UiChat::~UiChat() = default;

net::ChatMessage UiChat::MessageOf(int32_t entry) const {
    const int32_t group = m_record.group;
    return m_record.table->MakeMessage(m_record.category, &group, entry, m_mode == 1);
}

// The record points at the caller's result, so a callback that needs it later has to copy it. The
// menu is held by keep because the callback may close it.
void UiChat::Report(const Result& result) {
    if (!m_record.callback) return;
    const xgs::ui::ObjectHandle keep = LockSelf();
    const ui::Base::CommonCallbackResultImpl<Result> record(&result);
    m_record.callback(record, m_record.context);
}

void UiChat::OnPick(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(m_entries.size())) return;
    const int32_t entry = m_entries[static_cast<size_t>(row)];
    const net::ChatMessage message = MessageOf(entry);
    // A group to lead on to is tested before the kind and beats it: leadOn 4 in category 1 opens
    // group 4 of category 1, whatever the kind.
    if (message.leadOn != -1) {
        OpenChild(message.leadOn, m_record.category);
        return;
    }
    m_chosen = entry;
    switch (message.kind) {
    case net::ChatMessage::kPhrase: {
        // The menu stays open after the report; closing is up to the callback. DefaultHandler
        // opens the recipient list from here or closes the chain.
        Result result;
        result.category = m_record.category;
        result.group = m_record.group;
        result.entry = entry;
        result.reporter = this;
        Report(result);
        return;
    }
    case net::ChatMessage::kAppeal:
        OpenChild(0, kAppeal);
        return;
    case net::ChatMessage::kKeyboard:
        OpenFreeText();
        return;
    case net::ChatMessage::kFriends: {
        xgs::ui::SystemCore* core = GetOwner();
        if (!core) return;
        UiChat_InvitationFriends::InitParam invite;
        // The page gets the opener's handle since it gives the focus back itself when it closes;
        // the callback has nothing to do.
        invite.opener = GetWeakSelf();
        invite.player = m_player;
        invite.user = m_record.user;
        invite.callback = [](const ui::Base::CommonCallbackResult&, void*) {};
        GiveUpFocus();
        SetChild(core->Create<UiChat_InvitationFriends>(invite));
        return;
    }
    case net::ChatMessage::kProfiles:
        OpenUsers(false, message, m_record.category, m_record.group, entry);
        return;
    case net::ChatMessage::kPartyUi: {
        xgs::ui::SystemCore* core = GetOwner();
        if (!core) return;
        UiCommonDialog_ReceiveInvite::InitParam page;
        page.kind = kKindChat;
        page.inputGroup = m_player;
        const xgs::ui::ObjectWeak weak = GetWeakSelf();
        page.callback = [weak](const ui::Base::CommonCallbackResult&, void*) {
            if (auto menu = xgs::ui::LockAs<UiChat>(weak)) menu->Resume();
        };
        GiveUpFocus();
        SetChild(core->Create<UiCommonDialog_ReceiveInvite>(page));
        return;
    }
    default:
        return;
    }
}

void UiChat::OpenChild(int32_t group, int32_t category) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    // The child starts as a copy of this menu's record, so it shares the loaded table. Its
    // position moves on by 25 and 10: a root at 100, 50 gives 125, 60 and then 150, 70. Free-text
    // start is switched off, since a child without a keyboard row would close itself.
    InitParam child = m_record;
    child.parent = GetWeakSelf();
    child.position[0] += kChildStep[0];
    child.position[1] += kChildStep[1];
    child.group = group;
    child.category = category;
    child.startInFreeText = 0;
    // The default handler runs on the menu where the pick happens: the
    // child installs its own.
    if (m_defaultHandler) {
        child.callback = nullptr;
        child.context = nullptr;
    }
    GiveUpFocus();
    SetChild(core->Create<UiChat>(child));
}

void UiChat::OpenFreeText() {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiCommon_Softkeyboard::InitParam keyboard;
    keyboard.kind = kKindChat;
    keyboard.ownerScreen = GetWeakSelf();
    keyboard.title = SettingText(u"Room_InputChat");
    keyboard.maxLength = kFreeTextLength;
    keyboard.callback = [](const ui::Base::CommonCallbackResult& result, void* context) {
        const auto* answer = result.GetResultAs<UiCommon_Softkeyboard::Result>();
        const xgs::ui::ObjectWeak* weak = static_cast<const xgs::ui::ObjectWeak*>(context);
        auto menu = weak ? xgs::ui::LockAs<UiChat>(*weak) : xgs::ui::LockedAs<UiChat>();
        if (menu && answer) menu->OnFreeText(answer->cancelled != 0, answer->text);
    };
    keyboard.context = const_cast<xgs::ui::ObjectWeak*>(&GetWeakSelf());
    GiveUpFocus();
    m_keyboard = core->Create<UiCommon_Softkeyboard>(keyboard);
    SetChild(m_keyboard);
}

// Cancelled and empty input are treated alike: a menu opened straight into free text closes the
// whole chain, another one resumes. Text without a banned word is reported as typed; otherwise the
// player is asked whether the masked form may go, and OnBanAnswer reports that form on yes.
void UiChat::OnFreeText(bool cancelled, const std::u16string& text) {
    if (cancelled || text.empty()) {
        if (m_record.startInFreeText == 1) CloseChain();
        else Resume();
        return;
    }
    std::u16string masked = text;
    bool found = false;
    if (!GetChatScreenLinks().IsOnlineMissionPlaying()) {
        // Both passes work on the same string, the second on what the first left. Their results
        // are stored before they are joined, because calls placed directly in the || would skip
        // the partial pass after a hit.
        const bool whole = m_record.table->MaskBannedWords(masked);
        const bool partial = m_record.table->MaskPartialBannedWords(masked);
        found = whole || partial;
    }
    if (!found) {
        ReportText(text);
        return;
    }
    // Kept in a member because the answer arrives in a later call, when this function's strings
    // are gone.
    m_masked = masked;
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    std::u16string question = SettingText(m_mode == 1 ? u"Room_EditChatBan" : u"Room_InputChatBan");
    const auto replace = [&question](const std::u16string& tag, const std::u16string& by) {
        const size_t at = question.find(tag);
        if (at != std::u16string::npos) question.replace(at, tag.size(), by);
    };
    replace(u"%INPUTWORD%", text);
    replace(u"%PENCILWORD%", masked);
    UiCommonDialog_Message::InitParam dialog;
    dialog.kind = kKindChat;
    dialog.message = question;
    dialog.maxWidth = kBanDialogWidth;
    dialog.flags = UiCommonDialog_Message::kYesNo;
    dialog.inputGroup = m_player;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    dialog.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* answer = result.GetResultAs<UiCommonDialog_Message::Result>();
        if (auto menu = xgs::ui::LockAs<UiChat>(weak)) menu->OnBanAnswer(answer ? answer->answer : 0);
    };
    SetChild(core->Create<UiCommonDialog_Message>(dialog));
}

void UiChat::OnBanAnswer(int32_t answer) {
    if (answer != UiCommonDialog_Message::kAnswerYes) {
        Resume();
        return;
    }
    ReportText(m_masked);
}

// The report comes before the close, so the callback meets a menu that is still open, and
// DefaultHandler can use its table and speaker.
void UiChat::ReportText(const std::u16string& text) {
    Result result;
    result.category = m_record.category;
    result.group = m_record.group;
    result.entry = m_chosen;
    result.text = text;
    result.reporter = this;
    Report(result);
    CloseChain();
}

// A menu with a living parent reports nothing, as its cancel only steps back one level. The root
// reports cancelled 1 with group -1, which DefaultHandler ignores.
void UiChat::OnRootCancel() {
    if (!GetParentScreen().Expired()) return;
    Result result;
    result.cancelled = 1;
    result.category = m_record.category;
    result.group = -1;
    result.reporter = this;
    Report(result);
}

void UiChat::OpenUsers(bool everybody, const net::ChatMessage& message, int32_t category, int32_t group,
                       int32_t entry) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiChat_Users::InitParam users;
    users.parent = GetWeakSelf();
    users.mode = m_mode;
    users.inputSet = m_inputSet;
    users.player = m_player;
    std::copy(std::begin(m_record.position), std::end(m_record.position), users.position);
    users.position[0] += kChildStep[0];
    users.position[1] += kChildStep[1];
    users.maxRows = m_maxRows;
    users.own = m_record.user.Lock();
    users.everybody = everybody ? 1 : 0;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    // The list serves two purposes. For everybody, a choice sends the phrase and closes the chain,
    // and an empty member means no single recipient. Otherwise the choice opens that member's
    // profile page, with user id 0 when there is none, and the menu resumes when the page answers.
    if (everybody) {
        users.callback = [weak, message, category, group, entry](const ui::Base::CommonCallbackResult& result, void*) {
            const auto* chosen = result.GetResultAs<UiChat_Users::Result>();
            auto menu = xgs::ui::LockAs<UiChat>(weak);
            if (!menu) return;
            SendChatPhrase(category, message, group, entry, menu->Speaker(),
                           chosen ? chosen->member : net::Users::UserPtr());
            menu->CloseChain();
        };
    } else {
        const int32_t player = m_player;
        users.callback = [weak, player](const ui::Base::CommonCallbackResult& result, void*) {
            const auto* chosen = result.GetResultAs<UiChat_Users::Result>();
            auto menu = xgs::ui::LockAs<UiChat>(weak);
            if (!menu || !menu->GetOwner()) return;
            UiCommonDialog_UserProfile::InitParam profile;
            profile.kind = kKindChat;
            profile.inputGroup = player;
            profile.userId = chosen && chosen->member ? chosen->member->GetStoreId() : 0;
            profile.callback = [weak](const ui::Base::CommonCallbackResult&, void*) {
                if (auto again = xgs::ui::LockAs<UiChat>(weak)) again->Resume();
            };
            menu->SetChild(menu->GetOwner()->Create<UiCommonDialog_UserProfile>(profile));
        };
    }
    GiveUpFocus();
    SetChild(core->Create<UiChat_Users>(users));
}

// Stands in for an opener's callback; context is the menu that installed it. Free text and appeals
// are sent at once, other phrases first ask for a recipient. The message is made from the table
// again, because the result carries only its numbers and the typed text.
void UiChat::DefaultHandler(const ui::Base::CommonCallbackResult& record, void* context) {
    const auto* result = record.GetResultAs<Result>();
    auto* menu = static_cast<UiChat*>(context);
    if (!result || !menu || result->cancelled) return;
    const int32_t group = result->group;
    const net::ChatMessage message = menu->m_record.table->MakeMessage(result->category, &group, result->entry,
                                                                       menu->m_mode == 1);
    if (message.kind == net::ChatMessage::kKeyboard) {
        // The free-text step closes the chain.
        GetChatScreenLinks().SendFreeText(menu->Speaker(), result->text);
        return;
    }
    if (result->category == kAppeal) {
        SendChatPhrase(result->category, message, result->group, result->entry, menu->Speaker(), {});
        menu->CloseChain();
        return;
    }
    menu->OpenUsers(true, message, result->category, result->group, result->entry);
}

// ----------------------------------------------------------- the users

UiChat_Users::UiChat_Users(InitParamBase& param) : UiChat_Base(param) {
    m_record = ui::DialogRecordOf<InitParam>(param, "UiChat_Users");
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    // The row for everybody must come first: Choose takes row 0 as no single member and subtracts
    // 1 from the others.
    if (m_record.everybody) {
        auto item = std::make_unique<Item>(SettingText(u"Online_All_Post"));
        item->pick = [this](const UiChat_Base::Result& result) { Choose(result.row); };
        AddItem(std::move(item));
    }
    ChatScreenLinks& links = GetChatScreenLinks();
    if (links.IsOnlineMode()) {
        const net::Network::RoomSession room = Room();
        for (const net::Users::UserPtr& member : links.RoomMembers()) {
            // The record's own user is left out as a recipient of a phrase but stays in the list
            // for profiles, where everybody is 0. m_members grows only together with a row, which
            // keeps the two in step.
            if (!member || (m_record.everybody && member.Get() == m_record.own.Get())) continue;
            std::u16string name;
            net::GetUserDisplayName(name, room, member);
            if (name.empty()) name = member->GetDisplayName();
            auto item = std::make_unique<Item>(name);
            item->pick = [this](const UiChat_Base::Result& result) { Choose(result.row); };
            AddItem(std::move(item));
            m_members.push_back(member);
        }
    } else {
        // Nobody to choose from: reported as row 0 at the first update.
        m_reportAtOnce = true;
    }
    Layout();
    TakeFocus(m_player);
    AttachOpenSlide();
}

UiChat_Users::~UiChat_Users() = default;

void UiChat_Users::Update(const UpdateParam& param) {
    // Waiting for the first update lets OpenUsers store this list as its child before the callback
    // runs; in the constructor Create has not yet returned.
    if (m_reportAtOnce) {
        m_reportAtOnce = false;
        Choose(0);
        return;
    }
    UiChat_Base::Update(param);
}

void UiChat_Users::Choose(int32_t row) {
    if (closing) return;
    // With the row for everybody, row 0 becomes -1 and leaves member empty, and row 3 becomes
    // member 2. Without it the row is the index. The offline report of row 0 finds m_members
    // empty, so it too gives no member.
    const int32_t index = m_record.everybody ? row - 1 : row;
    Result result;
    if (index >= 0 && index < static_cast<int32_t>(m_members.size())) result.member = m_members[static_cast<size_t>(index)];
    // The callback may close the chain this list is in.
    const xgs::ui::ObjectHandle keep = LockSelf();
    if (m_record.callback) {
        const ui::Base::CommonCallbackResultImpl<Result> record(&result);
        m_record.callback(record, m_record.context);
    }
    OnCloseRequest();
    RequestClose();
}

// ------------------------------------------------------ the invitation

UiChat_InvitationFriends::UiChat_InvitationFriends(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindChat, kSpaceMenuScaledText);
    m_record = ui::DialogRecordOf<InitParam>(param, "UiChat_InvitationFriends");
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    // This platform's store has no invitation page: whether or not a room
    // exists, the player is told the invitation cannot be made.
    tpk::DebugPrint("UiChat_InvitationFriends : no store invitation page on this platform\n");
    if (xgs::ui::SystemCore* core = GetOwner()) {
        UiCommonDialog_Message::InitParam dialog;
        dialog.kind = kKindChat;
        dialog.message = SettingText(u"Online_InvitationError");
        dialog.maxWidth = UiChat::kBanDialogWidth;
        dialog.inputGroup = m_record.player;
        const xgs::ui::ObjectWeak weak = GetWeakSelf();
        dialog.callback = [weak](const ui::Base::CommonCallbackResult&, void*) {
            if (auto self = xgs::ui::LockAs<UiChat_InvitationFriends>(weak)) {
                self->OnCloseRequest();
                self->RequestClose();
            }
        };
        m_error = core->Create<UiCommonDialog_Message>(dialog);
    }
}

UiChat_InvitationFriends::~UiChat_InvitationFriends() = default;

// Waits while the error dialog is open and closes the page once that dialog is closed or gone.
// Without an owner no dialog was made, so the page closes at its first update.
void UiChat_InvitationFriends::Update(const UpdateParam& param) {
    (void)param;
    if (!m_error.Expired()) {
        if (auto dialog = xgs::ui::LockAs<ui::FrameBase>(m_error); dialog && !dialog->IsClosed()) return;
    }
    OnCloseRequest();
    RequestClose();
}

// Focus goes back only to an opener that is neither closed nor closing; a menu going down with the
// chain must not take input again. The error dialog is released in either case.
void UiChat_InvitationFriends::OnCloseRequest() {
    if (auto menu = xgs::ui::LockAs<UiChat_Base>(m_record.opener); menu && !menu->IsClosed() && !menu->closing)
        menu->TakeFocus(menu->GetPlayer());
    ui::CloseAndRelease(m_error);
}

}  // namespace netscreens
