/*
 * Turns chat buttons into open chat screens, and arriving chats into speech, gestures or notice
 * lines. Update polls the local players' input and fills their slots in m_screens through OpenMenu
 * or OpenWheel; a slot whose screen is alive is skipped, so a player has one chat screen at a
 * time. UI messages enter at OnMessage, which passes a chat to Receive or moves the m_customize
 * counter that gates Update. Screens are held by weak handles and must be closed explicitly.
 * Opening a wheel blocks the left mouse button in the global SuppressedKeys; Update or the
 * destructor lifts the block.
 */
#include "net/screens/UiChat_WatchDog.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/input/ControllerSystem.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/HumanBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "net/screens/UiChat_ShortCut.h"
#include "net/sync/Network.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiObjectFactory.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudOnlineSkin.h"
#include "ui/screens/UiNotice.h"

namespace netscreens {

namespace {

// Set by the watchdog's constructor and cleared by its destructor, so IsPresent answers without a
// pointer to the instance. The single flag assumes that one watchdog lives at a time.
bool g_present = false;
// Virtual-key code of the left mouse button in the key-block table.
constexpr int32_t kLeftButtonKey = 1;

// A weak handle may still lock after its screen has begun to close, so expiry alone is not enough.
// A closed or closing object counts as gone, which lets a new screen take the slot.
bool Alive(const xgs::ui::ObjectWeak& weak) {
    const xgs::ui::ObjectHandle object = weak.Lock();
    return object && !object->IsClosed() && !object->closing;
}

}  // namespace

// ------------------------------------------------------------- watchdog

UiChat_WatchDog::UiChat_WatchDog(InitParamBase& param) : ui::Base(param) {
    SetKind(kKindChat, kSpaceMenu);
    g_present = true;
    // It reads every player's buttons without taking them from the screens.
    EnableInput(-1, xgs::controller::InputListener::kAlways);
    // Without an owner the two companion screens are not made and their weak handles stay empty.
    if (xgs::ui::SystemCore* core = GetOwner()) {
        UiVoiceChat_Notify::InitParam voice;
        m_voice = core->Create<UiVoiceChat_Notify>(voice);
        UiNotice::InitParam notice;
        m_notice = core->Create<UiNotice>(notice);
    }
}

UiChat_WatchDog::~UiChat_WatchDog() {
    // The key block is global and outlives this object. Without this reset, a watchdog destroyed
    // after opening a wheel but before the button's release would leave the left button blocked.
    std::fill(std::begin(xgs::controller::SuppressedKeys), std::end(xgs::controller::SuppressedKeys), uint8_t{0});
    g_present = false;
}

bool UiChat_WatchDog::IsPresent() { return g_present; }

bool UiChat_WatchDog::ProvideFactory() { return ui::ProvideUiObjectFactory<UiChat_WatchDog>(kFactoryName); }

bool UiChat_WatchDog::IsOpen(int32_t player) const { return Alive(m_screens[player]); }

// Looks for another live object, not closing and with input on, whose listener claims keys of the
// given groups. The groups are a bit mask: with two players, player 1 asks with 1 << 1 = 2, which
// a listener mask of 1 does not match. A single player asks with all bits set, which matches any
// non-zero mask.
bool UiChat_WatchDog::KeysHeldElsewhere(uint32_t groups) const {
    const xgs::ui::SystemCore* core = GetOwner();
    if (!core) return false;
    for (const xgs::ui::ObjectHandle& object : core->LiveObjects()) {
        if (!object || object.Get() == this || object->IsClosed() || object->closing) continue;
        if ((object->GetFlags() & xgs::ui::Object::kInput) == 0) continue;
        // A screen that takes its group's keys, alone (exclusive) or beside
        // the one below it (blockable); one that only watches, as this one
        // does, takes none.
        const xgs::controller::InputListener& listener = object->GetListener();
        const bool takes = listener.mode == xgs::controller::InputListener::kExclusive ||
                           listener.mode == xgs::controller::InputListener::kBlockable;
        if (takes && (listener.mask & groups) != 0) return true;
    }
    return false;
}

// The shortcut's edge and the mouse block are brought up to date before the check that another
// screen holds the keys. A press made over such a screen is therefore used up, and does not open a
// wheel once that screen has gone.
void UiChat_WatchDog::Update(const UpdateParam& param) {
    if (m_customize != 0 || !param.input) return;
    ChatScreenLinks& links = GetChatScreenLinks();
    // The count is forced into 1 to kPlayers because i indexes m_screens: a count of 0 still
    // serves player 0, and a count of 4 serves two players.
    const int32_t players = std::clamp(links.LocalPlayerCount(), 1, kPlayers);
    for (int32_t i = 0; i < players; ++i) {
        // Nothing below runs for a player whose screen is up, the tracking of the shortcut
        // included. With one player, a shortcut still held when the wheel closes is therefore no
        // new edge and does not reopen it.
        if (IsOpen(i)) continue;
        const net::ChatSpeaker speaker = links.FindPlayer(i);
        const xgs::UiInput::DeviceSet& set = param.input->GetPadBindings(players > 1 ? i : -1);
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        const uint32_t held = set.words[xgs::UiInput::kHeld];
        // The menu bits count on the frame they go down. Free text and the shortcut are read as
        // held, and the shortcut gets its edge from m_lastShortcut below.
        const bool menu = (pressed & kMenuBits) != 0;
        bool freeText = (held & kFreeTextBit) != 0;
        bool shortcut = (held & kShortcutBit) != 0;
        const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = speaker.soldier.Lock();
        // A human soldier's own reading of the shortcut replaces the pad bit. Without such a
        // soldier, for example when the weak handle has expired, the raw bit stands.
        if (const auto* human = dynamic_cast<const HumanBase*>(soldier.Get())) {
            shortcut = human->IsChatShortcutHeld();
            // The keyboard player's free-text key is the one of its key
            // configuration, which its soldier reads.
            if (i == 0 && xgs::controller::UsePadScheme == 0) freeText = human->IsChatFreeTextHeld();
        }
        const bool rising = shortcut && !m_lastShortcut;
        m_lastShortcut = shortcut;
        const xgs::controller::InputBinding* left = xgs::UiInput::FindBinding(set, u"MouseL");
        // A missing MouseL binding counts as released, so an input set without it lifts the block
        // at once.
        if (!m_keyBlockCleared && !(left && left->held)) {
            std::fill(std::begin(xgs::controller::SuppressedKeys), std::end(xgs::controller::SuppressedKeys),
                      uint8_t{0});
            m_keyBlockCleared = true;
        }
        // The pause menu's arrows and Return are the pause menu's: no chat
        // menu or wheel opens over a screen that holds this player's keys.
        // (While the developer console is open every input set reads empty.)
        if (!(menu || freeText || rising) || KeysHeldElsewhere(players > 1 ? 1u << i : ~0u)) continue;
        // The menu wins when both are asked for in one frame. It needs a session state of 1 to 3
        // and otherwise the press does nothing; the wheel opens in any state.
        if (menu || freeText) {
            const int32_t state = links.SessionState();
            if (state >= 1 && state <= 3) OpenMenu(i, speaker, freeText, state);
        } else if (rising) {
            OpenWheel(i, speaker);
        }
    }
}

void UiChat_WatchDog::OpenMenu(int32_t player, const net::ChatSpeaker& speaker, bool freeText, int32_t state) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    tpk::DebugPrint("UiChat_WatchDog : player %d's chat menu opens\n", static_cast<int>(player));
    UiChat::InitParam menu;
    menu.mode = 0;
    menu.inputSet = 0;
    menu.player = player;
    // Two players' menus differ only in x, -600 for player 0 and 10 for player 1, so they open at
    // separate places.
    const float position[4] = {player == 0 ? -600.0f : 10.0f, -250.0f, -800.0f, 1.0f};
    std::copy(std::begin(position), std::end(position), menu.position);
    menu.maxRows = 12;
    menu.group = 0;
    // Update calls this with states 1 to 3 only, so the game phrases serve states 2 and 3.
    menu.category = state == 1 ? UiChat::kRoom : UiChat::kGame;
    menu.user = speaker.user;
    menu.soldier = speaker.soldier;
    menu.startInFreeText = freeText ? 1 : 0;
    menu.allowFreeText = net::IsChatDisabled() ? 0 : 1;
    menu.allowAppeal = net::IsUgcDisabled() ? 0 : 1;
    m_screens[player] = core->Create<UiChat>(menu);
}

void UiChat_WatchDog::OpenWheel(int32_t player, const net::ChatSpeaker& speaker) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiChat_ShortCut::InitParam wheel;
    wheel.player = player;
    wheel.user = speaker.user;
    wheel.soldier = speaker.soldier;
    m_screens[player] = core->Create<UiChat_ShortCut>(wheel);
    // The soldier keeps the open wheel's lock: its stick or mouse points at
    // the wheel instead of walking or aiming.
    const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = speaker.soldier.Lock();
    if (auto* human = dynamic_cast<HumanBase*>(soldier.Get())) {
        // The lock belongs to the wheel, so the new object must be locked and cast before it can
        // be handed over. If that fails the soldier gets no lock.
        if (auto opened = xgs::ui::LockAs<UiChat_ShortCut>(m_screens[player])) human->OpenChatWheel(opened->GetInputLock());
    }
    // The click that sends must not fire the weapon: the left button stays
    // blocked until it has been released once.
    xgs::controller::SuppressedKeys[kLeftButtonKey] = 1;
    m_keyBlockCleared = false;
}

void UiChat_WatchDog::CloseScreens() {
    for (xgs::ui::ObjectWeak& screen : m_screens) {
        // Menus derived from UiChat_Base close through CloseDownward. The wheel derives from
        // ui::Base directly, fails this cast and takes the plain close, as an empty slot does.
        // Clearing the slot makes IsOpen false at once.
        if (auto menu = xgs::ui::LockAs<UiChat_Base>(screen)) menu->CloseDownward();
        else ui::CloseAndRelease(screen);
        screen = {};
    }
}

void UiChat_WatchDog::OnCloseRequest() {
    ui::CloseAndRelease(m_voice);
    ui::CloseAndRelease(m_notice);
    CloseScreens();
}

bool UiChat_WatchDog::OnMessage(uint32_t type, void* message) {
    if (type == net::ChatNotices::kUiMessageChat) {
        // A chat message with a null pointer is still consumed, but nothing is shown.
        if (message) Receive(*static_cast<const net::ChatNotices::ChatUiMessage*>(message));
        return true;
    }
    if (type == kUiMessageCustomize) {
        const auto* opened = static_cast<const uint8_t*>(message);
        // One customisation takes the counter from 0 to -1, which closes the chat screens, and
        // back to 0 when it ends. With two open it reaches -2, so the first to close leaves -1 and
        // chat stays off. A null message counts as an opening.
        m_customize += opened && *opened != 0 ? 1 : -1;
        if (m_customize < 0) CloseScreens();
        return true;
    }
    return ui::Base::OnMessage(type, message);
}

// A sender's soldier takes the chat if there is one; otherwise a notice line may be posted. The
// soldier's path returns early, so one chat does not take both routes.
void UiChat_WatchDog::Receive(const net::ChatNotices::ChatUiMessage& chat) {
    const net::ChatNoticeRecord* record = chat.record;
    if (!record) return;
    tpk::DebugPrint(u"UiChat_WatchDog :: Receive :: %ls\n", record->text.c_str());
    ChatScreenLinks& links = GetChatScreenLinks();
    // Only a member of the room speaks here.
    const std::vector<net::Users::UserPtr> members = links.RoomMembers();
    // Members are compared by object identity, so two with the same name stay apart. A record
    // without a sender, or session state 0, skips this test.
    if (record->sender && links.SessionState() != 0 &&
        std::none_of(members.begin(), members.end(),
                     [&](const net::Users::UserPtr& member) { return member.Get() == record->sender.Get(); })) {
        tpk::DebugPrint("UiChat_WatchDog :: a chat from outside the room is not shown\n");
        return;
    }
    const net::ChatMessage& message = record->message;
    const bool hasAction = message.action != nullptr;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = chat.speaker.Lock();
    // The cue name is built only to learn whether the phrase has a voice; it is not played here.
    // No soldier, no cue list or an empty name gives the menu sound instead.
    if (!hasAction) {
        std::u16string cue;
        if (soldier && message.voiceCues)
            cue = net::MakeChatVoiceCueName(links.SoldierClass(soldier.Get()), *message.voiceCues);
        if (cue.empty()) ui::PlayMenuSe(kSilentChatSe);
    }
    if (auto* object = dynamic_cast<GameObjectBase*>(soldier.Get())) {
        tpk::DebugPrint(u"UiChat_WatchDog :: the sender's soldier speaks %ls\n", record->text.c_str());
        object->OnMessage(GameObjectMessage::ChatVoice, const_cast<net::ChatNoticeRecord*>(record));
        if (hasAction) {
            AppealInfo appeal;
            // The name is borrowed from the record's string, so it is valid only as long as that
            // string lives and is unchanged.
            appeal.name = message.action->c_str();
            object->OnMessage(GameObjectMessage::Appeal, &appeal);
        }
        return;
    }
    // Without a soldier here yet (its mission has not made it, or it fell)
    // the line still shows, a gesture's too: only the voice and the gesture
    // need the soldier.
    if (!record->sender) return;
    const int32_t state = links.SessionState();
    if (state == 1) {
        const int32_t location = links.LocalRoomLocation();
        // On the room screen its own chat window shows the line.
        if (location < 1 || location > 5) return;
    } else if (state != 2 && state != 3) {
        return;
    }
    // Where user text is disabled, GetName's name stands in for the display name.
    const std::u16string name = net::IsUgcDisabled() ? record->sender->GetName() : record->sender->GetDisplayName();
    links.PostNoticeLine(name + u":" + record->text);
}

// --------------------------------------------------------- voice notify

bool UiVoiceChat_Notify::IconShown(float time) {
    // The cycle lasts 5 / 4 = 1.25 units of time. At 0.1 p is 0.4 and the icon shows; at 0.3 p is
    // 1.2, the short gap; at 0.5 p is 2 and it shows again; at 1.0 p is 4, the long gap.
    const float p = std::fmod(time * 4.0f, 5.0f);
    return p <= 3.0f && (p < 1.0f || p > 1.7f);
}

UiVoiceChat_Notify::UiVoiceChat_Notify(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindChat, kSpaceScreen);
    LoadOnlineHudTextures({{kIcon, &m_icon}}, "UiVoiceChat_Notify");
}

UiVoiceChat_Notify::~UiVoiceChat_Notify() = default;

void UiVoiceChat_Notify::Update(const UpdateParam& param) {
    const std::vector<net::Users::UserPtr> members = GetChatScreenLinks().RoomMembers();
    int32_t i = 0;
    for (const net::Users::UserPtr& member : members) {
        if (i >= kRows) break;
        // A null member uses up no row, so the filled rows stay packed from the top.
        if (!member) continue;
        Row& row = m_rows[i++];
        row.nickname = member->GetDisplayName();
        row.storeName = member->GetName();
        row.talking = member->IsSpeaking();
    }
    // Leftover rows are reset, clocks included, so a member who left does not linger: with two
    // members, rows 2 and 3 become silent.
    for (; i < kRows; ++i) m_rows[i] = Row{};
    // The clock belongs to the row and runs whether or not its member talks, so speech may begin
    // at any point of the blink.
    for (Row& row : m_rows) row.time += param.elapsed;
}

void UiVoiceChat_Notify::Draw(xgl::gs::Context& context) {
    xgl::Font* font = UiResource::CurrentFont();
    const ui::ScreenSize size = ui::GetScreenSize();
    SetupDrawState(context);
    // A 1920 x 1080 reference scaled to the screen.
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.m[0][0] = static_cast<float>(size.width) / 1920.0f;
    world.m[1][1] = static_cast<float>(size.height) / 1080.0f;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float box[4] = {0.0f, 0.0f, 0.0f, 0.4f};
    for (int32_t i = 0; i < kRows; ++i) {
        const Row& row = m_rows[i];
        if (!row.talking) continue;
        // A row keeps its place when those above are silent: row 0 is at y 500 and row 3 at 3 x 36
        // + 500 = 608.
        const float y = static_cast<float>(i) * 36.0f + 500.0f;
        float w = 0.0f, h = 0.0f;
        if (font) font->MeasureText(row.nickname.c_str(), &w, &h, font->MeasureParam(), false);
        // A name 200 wide gives a right edge of 1334 + 72 + 200 = 1606. The text starts at 1400
        // and ends at 1600, which leaves a margin of 6.
        const float boxCorners[4] = {1334.0f, y - 6.0f, 1334.0f + 12.0f + 60.0f + w, y + h + 6.0f};
        const float none[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawOnlineHudQuad(context, nullptr, xgl::gs::TextureFile(), world, box, boxCorners, none);
        if (m_icon.Handle() && IconShown(row.time)) {
            const float iw = static_cast<float>(m_icon.Width());
            const float ih = static_cast<float>(m_icon.Height());
            // The icon keeps its texture's size. Its right edge touches the name's start at 1400,
            // and its centre lies 18 below y, half of the row step.
            const float icon[4] = {1400.0f - iw, y + 18.0f - ih / 2.0f, 1400.0f, y + 18.0f + ih / 2.0f};
            const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            DrawOnlineHudQuad(context, &m_sampler, m_icon, world, white, icon, uv);
        }
        if (font) {
            font->BeginDraw(context, GetViewMatrix(), GetProjection());
            tpk::mt::Matrix at = world;
            // Writing the translation replaces that part of the scaled matrix, so it must be
            // scaled by hand: on a screen 960 wide the factor is 0.5 and x becomes 700.
            at.m[3][0] = 1400.0f * world.m[0][0];
            at.m[3][1] = y * world.m[1][1];
            font->DrawText(context, &at.m[0][0], white, row.nickname.c_str());
            font->EndDraw(context);
        }
    }
}

// ---------------------------------------------------------- test screens

UiChat_Test::UiChat_Test(InitParamBase& param) : UiChat_Base(param) {
    // The rows run from 2 to 15 characters with the longest in second place, so the list's width
    // cannot be taken from its first or last row. Picking a row does nothing.
    const struct {
        char16_t kana;
        int count;
    } rows[] = {{u'\u3042', 2}, {u'\u3044', 15}, {u'\u3046', 3}, {u'\u3048', 10}, {u'\u304A', 5}};
    for (const auto& row : rows) {
        auto item = std::make_unique<Item>(std::u16string(static_cast<size_t>(row.count), row.kana));
        item->pick = [](const Result&) {};
        item->leadOn = true;
        AddItem(std::move(item));
    }
    Layout();
    TakeFocus(-1);
}

UiChat_Test::~UiChat_Test() = default;

UiChat_TestCall::UiChat_TestCall(InitParamBase& param) : UiFrame_Transparent(param) {
    SetKind(kKindScreen, kSpaceMenu);
    if (xgs::ui::SystemCore* core = GetOwner()) {
        UiChat_Base::InitParam list;
        list.player = 0;
        const float position[4] = {-500.0f, -300.0f, -800.0f, 1.0f};
        std::copy(std::begin(position), std::end(position), list.position);
        m_list = core->Create<UiChat_Test>(list);
    }
    // The opener ends itself in its constructor. The list is a separate object of the core and
    // nothing here closes it, so it can outlive its opener.
    OnCloseRequest();
    RequestClose();
}

UiChat_TestCall::~UiChat_TestCall() = default;

bool UiChat_TestCall::ProvideFactory() { return ui::ProvideUiObjectFactory<UiChat_TestCall>(kFactoryName); }

}  // namespace netscreens
