/*
 * Lets a player send a stored chat shortcut by pointing at its direction on a wheel, and change
 * through menus what each direction holds. For the wheel, Update turns stick or mouse input into a
 * pointer position, Step follows the selection and sends it, and Draw shows either the whole wheel
 * or just the choice. For editing, UiChat_ShortCutCustomize opens a UiChat_TypeSelect, which opens
 * a UiChat; the answer returns through a callback to OnResult. Both sides work on the one record
 * array behind MutableRecords, so an edit is what the next wheel shows and sends.
 */
#include "net/screens/UiChat_ShortCut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "game/soldiers/HumanBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/Network.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"

namespace netscreens {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSectorOuter = 500.0f;
constexpr float kLabelDistance = 300.0f;

// A name without a binding reads as 0, the same as a stick or mouse at rest, so callers need no
// test of their own.
float Binding(const xgs::UiInput::DeviceSet& set, std::u16string_view name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding ? binding->value : 0.0f;
}

bool BindingHeld(const xgs::UiInput::DeviceSet& set, std::u16string_view name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->held != 0;
}

// Fallback storage for a program without a GameDataMgr; MutableRecords fills it on first use.
ChatShortcut g_defaults[UiChat_ShortCut::kDirections];

}  // namespace

// Direction 0 is straight up and the numbers run clockwise in 45 degree steps; -1 means the
// pointer is in the dead zone or beyond the outer radius. Both limits grow with scaleY, so they
// match the drawn wheel at other screen heights.
int32_t UiChat_ShortCut::DirectionOf(float x, float y, float z, float scaleY) {
    const float r = std::sqrt(x * x + y * y + z * z);
    // Written as a negated range test so that a NaN radius also gives -1 instead of reaching the
    // angle code.
    if (!(r > kDeadZone * scaleY && r < kOuter * scaleY)) return -1;
    // With y growing downward, atan2(x, -y) is 0 for up and a quarter turn for right. The extra
    // pi/8 centres each sector on its direction. Pointing right gives pi/2 + pi/8 = 5pi/8, which
    // is 2.5 eighths of a turn, so direction 2.
    float a = std::atan2(x, -y) + kPi / 8.0f;
    while (a < 0.0f) a += 2.0f * kPi;
    while (a >= 2.0f * kPi) a -= 2.0f * kPi;
    // The clamp catches an angle just below a full turn that rounds up to 8 in the division.
    return std::clamp(static_cast<int32_t>(std::floor(a / (2.0f * kPi) * 8.0f)), 0, kDirections - 1);
}

const ChatShortcut* UiChat_ShortCut::Records() { return MutableRecords(); }

// Returns the live array, not a copy: a write through it changes the player's options directly.
// Don't keep the pointer, since the storage differs depending on whether a GameDataMgr exists at
// the time of the call.
ChatShortcut* UiChat_ShortCut::MutableRecords() {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) return data->Options().shortcuts;
    // The static initialiser runs once, so edits made to the fallback records survive later calls
    // instead of being reset to the defaults.
    static const bool filled = [] {
        OptionsBlock block{};
        block.SetDefaults();
        std::copy(std::begin(block.shortcuts), std::end(block.shortcuts), g_defaults);
        return true;
    }();
    (void)filled;
    return g_defaults;
}

// Gives the text a record stands for, or an empty string for a slot with nothing to send; callers
// use that emptiness as their test. The out message is written as soon as the phrase has been
// looked up, so it can be filled even when the returned text is empty, and it is left alone for an
// unassigned record.
std::u16string UiChat_ShortCut::RecordText(const net::ChatPhraseTable& table, const ChatShortcut& record,
                                           net::ChatMessage* out) {
    const int32_t category = record.phrase[0];
    const int32_t group = record.phrase[1];
    const int32_t entry = record.phrase[2];
    // One -1 among the three indices is enough to make the slot count as unassigned.
    if (category == -1 || group == -1 || entry == -1) return {};
    const net::ChatMessage message = table.MakeMessage(category, &group, entry, true);
    if (out) *out = message;
    if (message.table < 0 || !message.HasText()) return {};
    // An entry that is not a fixed phrase takes its words from the record itself. The search stops
    // at the end of the array, so a text that fills it without a terminator is still read within
    // bounds.
    if (message.kind != net::ChatMessage::kPhrase) {
        const auto end = std::find(std::begin(record.text), std::end(record.text), u'\0');
        return std::u16string(std::begin(record.text), end);
    }
    return message.Text();
}

UiChat_ShortCut::UiChat_ShortCut(InitParamBase& param) : ui::Base(param) {
    m_record = ui::DialogRecordOf<InitParam>(param, "UiChat_ShortCut");
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    SetKind(kKindChat, kSpaceScreen);
    EnableInput(m_record.player < 0 ? -1 : m_record.player);
    m_table = LoadChatPhraseTable();
    // A texture that fails to load is only logged: Draw tests each handle and leaves out that part
    // of the wheel, while pointing and sending go on working.
    for (auto [texture, path] : {std::pair{&m_sector, kSectorTexture}, std::pair{&m_focus, kFocusTexture},
                                 std::pair{&m_cursor, kCursorTexture}})
        if (!texture->Load(tpk::fs::PathKey(path))) tpk::DebugPrint(u"UiChat_ShortCut( no texture : %ls )\n", path);
    const ui::ScreenSize size = ui::GetScreenSize();
    m_scaleX = static_cast<float>(size.width) / 1920.0f;
    m_scaleY = static_cast<float>(size.height) / 1080.0f;
    m_inputLock = tpk::ut::MakeShared<int32_t>(1);
}

// Covers a screen destroyed without a close request, which would otherwise leave the player's game
// input switched off.
UiChat_ShortCut::~UiChat_ShortCut() { GiveBackGameInput(); }

// Can run more than once, from the close request and again from the destructor: clearing
// m_gameInput makes the later calls do nothing. It switches input on only if this screen had
// switched it off.
void UiChat_ShortCut::GiveBackGameInput() {
    m_inputLock.Reset();
    if (m_gameInput) m_gameInput->SetPlayerGameInput(m_record.player, true);
    m_gameInput = nullptr;
}

void UiChat_ShortCut::OnCloseRequest() {
    // Closed from outside (the watchdog) or by itself: the player plays on.
    GiveBackGameInput();
    ui::Base::OnCloseRequest();
}

bool UiChat_ShortCut::IsKeyboardPlayer() const {
    return m_record.player == 0 && xgs::controller::UsePadScheme == 0;
}

// m_closed is set before the close calls, so a second Finish returns at once and Update, Step and
// Draw stop working on a closing screen.
void UiChat_ShortCut::Finish() {
    if (m_closed) return;
    m_closed = true;
    OnCloseRequest();
    RequestClose();
}

// Sends the record stored for a direction. An unassigned or empty slot sends nothing, yet the
// wheel still closes as after a normal choice.
void UiChat_ShortCut::Send(int32_t direction) {
    if (direction < 0 || direction >= kDirections || !m_table) return;
    const ChatShortcut& record = Records()[direction];
    net::ChatMessage message;
    const std::u16string text = RecordText(*m_table, record, &message);
    if (text.empty()) return;
    const net::ChatSpeaker speaker{m_record.user, m_record.soldier};
    // Typed text and table phrases take different routes. The result of SendChatPhrase is not
    // used, so an appeal the soldier refuses ends the wheel just like one that was sent.
    if (message.kind != net::ChatMessage::kPhrase) GetChatScreenLinks().SendFreeText(speaker, text);
    else SendChatPhrase(record.phrase[0], message, record.phrase[1], record.phrase[2], speaker, {});
}

// One frame of the wheel's states: pointing, then finished with the choice on show, then closed.
// On a pad, letting go of the button makes the choice; on the keyboard, a click does. The choice
// is the selection left by the previous frame, because the frame that ends the pointing does not
// read x and y.
void UiChat_ShortCut::Step(bool held, float x, float y, bool click) {
    if (m_closed) return;
    const bool keyboard = IsKeyboardPlayer();
    bool let = !held;
    // Runs after the choice too: letting go of the button once a click has sent clears m_selected,
    // which ends the display early through the test further down.
    if (keyboard) {
        // Letting go of the button sends nothing; a click sends.
        if (!held) m_selected = -1;
        if (held && click) let = true;
    }
    // While pointing, a move into the dead zone clears the selection without a sound, so a pad
    // stick that is back at rest a frame before the button is let go sends nothing.
    if (!m_finished && !let) {
        m_pointer[0] = x;
        m_pointer[1] = y;
        const int32_t direction = DirectionOf(x, y, 0.0f, m_scaleY);
        if (direction != m_selected && direction >= 0) ui::PlayMenuSe(kChangeSe);
        m_selected = direction;
        return;
    }
    if (!m_finished) {
        // Set before sending so that the message goes out once, however many frames the choice
        // then stays on screen.
        m_finished = true;
        if (m_selected >= 0) Send(m_selected);
        // Why a wheel sent nothing: let go (or clicked) before pointing.
        else tpk::DebugPrint("UiChat_ShortCut : closed with nothing chosen (%s)\n", held ? "clicked" : "let go");
    }
    if (m_selected < 0) {
        Finish();
        return;
    }
    // Counts down from the very step that sent: a hold of 3 closes the wheel on the second step
    // after it.
    if (--m_hold <= 0) Finish();
}

// Gathers this frame's input for Step. Missing input and the close button both end the wheel
// without sending, and are tested before the game input is touched.
void UiChat_ShortCut::Update(const UpdateParam& param) {
    if (m_closed) return;
    if (!param.input) {
        tpk::DebugPrint("UiChat_ShortCut : closed without input\n");
        Finish();
        return;
    }
    // The words carry the held buttons; the named bindings read further down carry the stick and
    // mouse values.
    const xgs::UiInput::DeviceSet& set = param.input->GetPadBindings(m_record.player);
    const uint32_t held = set.words[xgs::UiInput::kHeld];
    if (held & kCloseBit) {
        tpk::DebugPrint("UiChat_ShortCut : closed by the close button\n");
        Finish();
        return;
    }
    // While it is open the player's buttons point at the wheel, not play.
    if (!m_gameInput && param.input->SetPlayerGameInput(m_record.player, false)) m_gameInput = param.input;
    bool shortcut = (held & kShortcutBit) != 0;
    // The locked pointer keeps the soldier alive for the query below. When it is a HumanBase, its
    // own view of the shortcut button replaces the menu bit; otherwise the bit stands.
    const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = m_record.soldier.Lock();
    if (const auto* human = dynamic_cast<const HumanBase*>(soldier.Get())) shortcut = human->IsChatShortcutHeld();
    float x = 0.0f, y = 0.0f;
    bool click = false;
    if (IsKeyboardPlayer()) {
        const ui::ScreenSize size = ui::GetScreenSize();
        const float halfW = static_cast<float>(size.width) / 2.0f;
        const float halfH = static_cast<float>(size.height) / 2.0f;
        // Mouse movement is added to the last pointer position, which is relative to the screen
        // centre. The clamp keeps it on screen: at 1920 wide, x stays within -960 to 960. The
        // stick below gives a position outright, so nothing is added up there.
        x = std::clamp(m_pointer[0] + Binding(set, u"MouseMoveX"), -halfW, halfW);
        y = std::clamp(m_pointer[1] + Binding(set, u"MouseMoveY"), -halfH, halfH);
        const bool left = BindingHeld(set, u"MouseL");
        // Only the frame in which the button goes down counts as a click; holding it gives no
        // second one.
        click = left && !m_lastLeft;
        m_lastLeft = left;
    } else {
        // The stick's axes are signed; its y grows upward, the wheel's downward.
        x = Binding(set, u"RightStickX") * kStickScale;
        y = -Binding(set, u"RightStickY") * kStickScale;
    }
    Step(shortcut, x, y, click);
}

// Once the choice is made, only the chosen sector and its label are drawn and the cursor
// disappears.
void UiChat_ShortCut::Draw(xgl::gs::Context& context) {
    if (m_closed) return;
    SetupDrawState(context);
    const ui::ScreenSize size = ui::GetScreenSize();
    const float cx = static_cast<float>(size.width) / 2.0f;
    const float cy = static_cast<float>(size.height) / 2.0f;
    // Half the side and the distance of an octagon whose corners lie at 500: at 1080 high, half is
    // about 191 and outer about 462. Neighbouring quads therefore meet exactly at their outer
    // corners. The vertical scale serves both axes to keep the wheel round.
    const float half = kSectorOuter * std::sin(kPi / 8.0f) * m_scaleY;
    const float inner = kDeadZone * std::cos(kPi / 8.0f) * m_scaleY;
    const float outer = kSectorOuter * std::cos(kPi / 8.0f) * m_scaleY;
    const ChatShortcut* records = Records();
    for (int32_t i = 0; i < kDirections; ++i) {
        if (m_finished && i != m_selected) continue;
        const xgl::gs::TextureFile& texture = i == m_selected ? m_focus : m_sector;
        if (!texture.Handle()) continue;
        const float angle = static_cast<float>(i) * kPi / 4.0f;
        // The turn for direction i: for 0 (s 0, c 1) outward is up the screen, for 2 (s 1, c 0) it
        // is to the right, matching DirectionOf.
        const float s = std::sin(angle), c = std::cos(angle);
        // A point (u across, v outward) of the sector turned to direction i.
        const auto at = [&](float u, float v, float tu, float tv) {
            return std::array<float, 5>{cx + u * c + v * s, cy + u * s - v * c, 0.0f, tu, tv};
        };
        // Triangle strip order: both outer corners, then both inner ones. The texture's top edge
        // lies on the outside of the wheel.
        const std::array<float, 5> corners[4] = {at(half, outer, 1.0f, 0.0f), at(-half, outer, 0.0f, 0.0f),
                                                 at(half, inner, 1.0f, 1.0f), at(-half, inner, 0.0f, 1.0f)};
        float quad[4][5];
        for (int k = 0; k < 4; ++k) std::copy(corners[k].begin(), corners[k].end(), quad[k]);
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, texture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                    static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
    }
    if (xgl::Font* font = UiResource::CurrentFont(); font && m_table) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        // Below 960 pixels of width the label boxes get relatively larger to stay readable. At
        // 1920 the width is 250 - 16 = 234 pixels; at 800 it is (290 - 16) * 0.417, about 114.
        const float width = (m_scaleX < 0.5f ? 290.0f : 250.0f) * m_scaleX - 16.0f * m_scaleX;
        const float height = (m_scaleX < 0.5f ? 120.0f : 100.0f) * m_scaleY;
        for (int32_t i = 0; i < kDirections; ++i) {
            if (m_finished && i != m_selected) continue;
            net::ChatMessage message;
            std::u16string label = RecordText(*m_table, records[i], &message);
            if (label.empty()) continue;
            const bool hasAction = message.action != nullptr;
            // Two separate restrictions: disabled chat hides typed text, disabled user content
            // hides entries with an action. Fixed phrases without an action stay visible under
            // both. Only the label is replaced, not the stored record.
            if ((net::IsChatDisabled() && !hasAction && message.kind != net::ChatMessage::kPhrase) ||
                (net::IsUgcDisabled() && hasAction))
                label = SettingText(u"Online_MaskString");
            const float angle = static_cast<float>(i) * kPi / 4.0f;
            // The label centre uses the same angle as the sector: at 1920 by 1080, direction 0
            // lands at (960, 240).
            const float lx = cx + kLabelDistance * m_scaleY * std::sin(angle);
            const float ly = cy - kLabelDistance * m_scaleY * std::cos(angle);
            ui::DrawTextAligned(text, ui::TextRect{lx - width / 2.0f, ly - height / 2.0f, width, height}, label.c_str(),
                                ui::kTextCenterX | ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY);
        }
        font->EndDraw(context);
    }
    if (!m_finished && m_cursor.Handle()) {
        const float px = cx + m_pointer[0], py = cy + m_pointer[1];
        const float r = 16.0f * m_scaleY;
        const float quad[4][5] = {{px + r, py - r, 0.0f, 1.0f, 0.0f},
                                  {px - r, py - r, 0.0f, 0.0f, 0.0f},
                                  {px + r, py + r, 0.0f, 1.0f, 1.0f},
                                  {px - r, py + r, 0.0f, 0.0f, 1.0f}};
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_cursor);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kWhite,
                                                    static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
    }
}

// --------------------------------------------------------- type select

UiChat_TypeSelect::UiChat_TypeSelect(InitParamBase& param) : UiChat_Base(param) {
    m_record = ui::DialogRecordOf<InitParam>(param, "UiChat_TypeSelect");
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    // The order of the keys matters: the running number is passed on as the chat category, 0 for
    // game and 1 for room. It is captured by value, so each row keeps its own.
    int32_t category = 0;
    for (const char16_t* key : {u"Chat_Type_Game", u"Chat_Type_Menu"}) {
        auto item = std::make_unique<UiChat_Base::Item>(SettingText(key));
        item->pick = [this, category](const Result&) { Open(category); };
        item->leadOn = true;
        AddItem(std::move(item));
        ++category;
    }
    Layout();
    TakeFocus(m_player);
    AttachOpenSlide();
}

UiChat_TypeSelect::~UiChat_TypeSelect() = default;

// Opens the phrase menu for a category as the child of this list. It gets the callback of this
// list's opener, so an answer goes straight there without passing through this screen.
void UiChat_TypeSelect::Open(int32_t category) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiChat::InitParam menu;
    // Copies just the shared list settings (player, input set, size, place); the fields special to
    // UiChat are set below.
    static_cast<UiChat_Base::InitParam&>(menu) = m_record;
    menu.owner = nullptr;
    menu.selfHolder = nullptr;
    menu.mode = 1;
    menu.parent = GetWeakSelf();
    menu.position[0] += 25.0f;
    menu.position[1] += 10.0f;
    menu.group = 0;
    menu.category = category;
    menu.callback = m_record.callback;
    menu.context = m_record.context;
    // The input is given up before the child is created, as only the newest list of a chain may
    // hold it.
    GiveUpFocus();
    SetChild(core->Create<UiChat>(menu));
}

// Tells the opener that nothing was chosen. The result lives on the stack, so the callback has to
// copy what it wants to keep.
void UiChat_TypeSelect::OnRootCancel() {
    UiChat::Result result;
    result.cancelled = 1;
    result.group = -1;
    result.reporter = this;
    if (m_record.callback) {
        const ui::Base::CommonCallbackResultImpl<UiChat::Result> record(&result);
        m_record.callback(record, m_record.context);
    }
}

// ------------------------------------------------------- customisation

std::u16string UiChat_ShortCutCustomize::Item::GetText() const { return m_screen->AssignedText(m_direction); }

// Room for the direction label is added to the text's width, so the frame is wide enough for both
// columns.
float UiChat_ShortCutCustomize::Item::Measure(xgl::Font* font) const {
    return ItemBase::Measure(font) + static_cast<float>(kLabelWidth);
}

void UiChat_ShortCutCustomize::Item::Draw(ui::TextDrawParam& text, float x, float y, float width,
                                          bool active) const {
    const float colour[4] = {active ? 1.0f : 0.5f, active ? 1.0f : 0.5f, active ? 1.0f : 0.5f, active ? 1.0f : 0.5f};
    std::copy(std::begin(colour), std::end(colour), text.color);
    const std::u16string label = SettingText(UiChat_ShortCut::kDirectionKeys[m_direction]);
    ui::DrawTextAligned(text, ui::TextRect{x, y, static_cast<float>(kLabelWidth), 0.0f}, label.c_str(), 0);
    const std::u16string assigned = GetText();
    // The 8 and 15 add up to kRowX (23), so the text column begins where the label ends for a row
    // drawn at that x. Change them together. The width is held at 1 or more for narrow frames.
    const float left = 8.0f + static_cast<float>(kLabelWidth) + 15.0f;
    ui::DrawTextAligned(text, ui::TextRect{left, y, std::max(1.0f, width - left), 0.0f}, assigned.c_str(),
                        ui::kTextShrinkX);
}

// The rows take their text from m_table and m_records through AssignedText, so both are filled
// before the layout.
UiChat_ShortCutCustomize::UiChat_ShortCutCustomize(InitParamBase& param) : UiChat_Base(param) {
    m_record = ui::DialogRecordOf<InitParam>(param, "UiChat_ShortCutCustomize");
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    if (xgs::ui::SystemCore* core = GetOwner()) {
        // Announces the opening to the chat watchdog's count; OnClose sends the matching 1.
        uint8_t opened = 0;
        core->SendMessage(kUiMessageChatCustomize, &opened);
    }
    m_table = LoadChatPhraseTable();
    std::copy(UiChat_ShortCut::Records(), UiChat_ShortCut::Records() + UiChat_ShortCut::kDirections, m_records);
    for (int32_t d = 0; d < UiChat_ShortCut::kDirections; ++d) {
        auto item = std::make_unique<Item>(this, d);
        item->pick = [this, d](const Result&) { Edit(d); };
        AddItem(std::move(item));
    }
    Layout();
    TakeFocus(m_player);
    AttachOpenSlide();
}

UiChat_ShortCutCustomize::~UiChat_ShortCutCustomize() = default;

// The flag keeps the closing message to one per screen, since a second would upset the watchdog's
// count. An open child list is closed along with this one.
void UiChat_ShortCutCustomize::OnClose() {
    if (m_announcedClose) return;
    m_announcedClose = true;
    ui::CloseAndRelease(m_child);
    if (xgs::ui::SystemCore* core = GetOwner()) {
        uint8_t closed = 1;
        core->SendMessage(kUiMessageChatCustomize, &closed);
    }
}

// This screen keeps the focus while a child is open and refuses input here instead, in contrast to
// UiChat_TypeSelect, which gives the focus up.
bool UiChat_ShortCutCustomize::AcceptsInput() const {
    const xgs::ui::ObjectHandle child = m_child.Lock();
    return !child || child->IsClosed();
}

std::u16string UiChat_ShortCutCustomize::AssignedText(int32_t direction) const {
    if (direction < 0 || direction >= UiChat_ShortCut::kDirections || !m_table) return {};
    return UiChat_ShortCut::RecordText(*m_table, m_records[direction]);
}

void UiChat_ShortCutCustomize::Update(const UpdateParam& param) {
    // The rows always show the stored values.
    std::copy(UiChat_ShortCut::Records(), UiChat_ShortCut::Records() + UiChat_ShortCut::kDirections, m_records);
    const bool accepts = AcceptsInput();
    // On the first frame after the child has gone, input is skipped, so the press that closed the
    // child is not read again here. This has to come before the base update, which reads the
    // input.
    if (accepts && m_waited) SkipInputThisFrame();
    m_waited = !accepts;
    UiChat_Base::Update(param);
}

// Starts a change of one direction. m_editing remembers which, because the answer that arrives
// later names only the phrase.
void UiChat_ShortCutCustomize::Edit(int32_t direction) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    m_editing = direction;
    UiChat_TypeSelect::InitParam select;
    static_cast<UiChat_Base::InitParam&>(select) = m_record;
    select.owner = nullptr;
    select.selfHolder = nullptr;
    select.mode = 1;
    // With no parent the type list is the root of its own chain: cancelling it reaches
    // OnRootCancel, and CloseChain stops there instead of closing this screen too.
    select.parent = {};
    select.position[0] += 15.0f;
    select.position[1] += 10.0f;
    // The callback holds a weak handle, so an answer that arrives after this screen has gone is
    // dropped.
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    select.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* answer = result.GetResultAs<UiChat::Result>();
        if (auto screen = xgs::ui::LockAs<UiChat_ShortCutCustomize>(weak); screen && answer) screen->OnResult(*answer);
    };
    SetChild(core->Create<UiChat_TypeSelect>(select));
}

void UiChat_ShortCutCustomize::OnResult(const UiChat::Result& result) {
    // A cancelled answer leaves the stored shortcut as it was.
    if (result.cancelled || m_editing < 0 || m_editing >= UiChat_ShortCut::kDirections) return;
    ChatShortcut& record = UiChat_ShortCut::MutableRecords()[m_editing];
    record.phrase[0] = result.category;
    record.phrase[1] = result.group;
    record.phrase[2] = result.entry;
    // Clearing the whole text first removes the tail of a longer old one and leaves a plain phrase
    // with no text. New text beyond kTextLimit is cut off.
    std::fill(std::begin(record.text), std::end(record.text), u'\0');
    const size_t length = std::min(result.text.size(), static_cast<size_t>(kTextLimit));
    std::copy(result.text.begin(), result.text.begin() + static_cast<std::ptrdiff_t>(length), record.text);
    // Closes the list that reported and those above it, up to the type list. The record is already
    // written by then.
    if (result.reporter) result.reporter->CloseChain();
    // The new text may need another width. The layout is deferred because m_records holds the old
    // text until the next Update copies the stored values.
    RequestLayout();
}

// Installs the function that opens this screen on request, so the caller needs no knowledge of the
// class. It returns an empty handle when there is no UI system. The last position component keeps
// its default of 1.
void UiChat_ShortCutCustomize::RegisterOpener() {
    SetChatShortcutOpener([](const ChatShortcutRequest& request) -> xgs::ui::ObjectWeak {
        xgs::ui::System* system = xgs::ui::System::GetInstance();
        if (!system) return {};
        InitParam param;
        param.mode = 1;
        param.inputSet = kInputSetMenu;
        param.player = request.player;
        param.rect[2] = request.width;
        param.rect[3] = request.height;
        param.maxRows = request.count;
        param.position[0] = request.position[0];
        param.position[1] = request.position[1];
        param.position[2] = request.position[2];
        return system->Create<UiChat_ShortCutCustomize>(param);
    });
}

}  // namespace netscreens
