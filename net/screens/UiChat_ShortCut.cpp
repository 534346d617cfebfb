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
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"

namespace netscreens {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSectorOuter = 500.0f;
constexpr float kLabelDistance = 300.0f;

float Binding(const xgs::UiInput::DeviceSet& set, std::u16string_view name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding ? binding->value : 0.0f;
}

bool BindingHeld(const xgs::UiInput::DeviceSet& set, std::u16string_view name) {
    const xgs::controller::InputBinding* binding = xgs::UiInput::FindBinding(set, name);
    return binding && binding->held != 0;
}

ChatShortcut g_defaults[UiChat_ShortCut::kDirections];

}  // namespace

int32_t UiChat_ShortCut::DirectionOf(float x, float y, float z, float scaleY) {
    const float r = std::sqrt(x * x + y * y + z * z);
    if (!(r > kDeadZone * scaleY && r < kOuter * scaleY)) return -1;
    float a = std::atan2(x, -y) + kPi / 8.0f;
    while (a < 0.0f) a += 2.0f * kPi;
    while (a >= 2.0f * kPi) a -= 2.0f * kPi;
    return std::clamp(static_cast<int32_t>(std::floor(a / (2.0f * kPi) * 8.0f)), 0, kDirections - 1);
}

const ChatShortcut* UiChat_ShortCut::Records() {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) return data->Options().shortcuts;
    static const bool filled = [] {
        OptionsBlock block{};
        block.SetDefaults();
        std::copy(std::begin(block.shortcuts), std::end(block.shortcuts), g_defaults);
        return true;
    }();
    (void)filled;
    return g_defaults;
}

std::u16string UiChat_ShortCut::RecordText(const net::ChatPhraseTable& table, const ChatShortcut& record,
                                           net::ChatMessage* out) {
    const int32_t category = record.phrase[0];
    const int32_t group = record.phrase[1];
    const int32_t entry = record.phrase[2];
    if (category == -1 || group == -1 || entry == -1) return {};
    const net::ChatMessage message = table.MakeMessage(category, &group, entry, true);
    if (out) *out = message;
    if (message.table < 0 || !message.HasText()) return {};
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
    for (auto [texture, path] : {std::pair{&m_sector, kSectorTexture}, std::pair{&m_focus, kFocusTexture},
                                 std::pair{&m_cursor, kCursorTexture}})
        if (!texture->Load(tpk::fs::PathKey(path))) tpk::DebugPrint(u"UiChat_ShortCut( no texture : %ls )\n", path);
    const ui::ScreenSize size = ui::GetScreenSize();
    m_scaleX = static_cast<float>(size.width) / 1920.0f;
    m_scaleY = static_cast<float>(size.height) / 1080.0f;
}

UiChat_ShortCut::~UiChat_ShortCut() = default;

bool UiChat_ShortCut::IsKeyboardPlayer() const {
    return m_record.player == 0 && xgs::controller::UsePadScheme == 0;
}

void UiChat_ShortCut::Finish() {
    if (m_closed) return;
    m_closed = true;
    OnCloseRequest();
    RequestClose();
}

void UiChat_ShortCut::Send(int32_t direction) {
    if (direction < 0 || direction >= kDirections || !m_table) return;
    const ChatShortcut& record = Records()[direction];
    net::ChatMessage message;
    const std::u16string text = RecordText(*m_table, record, &message);
    if (text.empty()) return;
    const net::ChatSpeaker speaker{m_record.user, m_record.soldier};
    if (message.kind != net::ChatMessage::kPhrase) GetChatScreenLinks().SendFreeText(speaker, text);
    else SendChatPhrase(record.phrase[0], message, record.phrase[1], record.phrase[2], speaker, {});
}

void UiChat_ShortCut::Step(bool held, float x, float y, bool click) {
    if (m_closed) return;
    const bool keyboard = IsKeyboardPlayer();
    bool let = !held;
    if (keyboard) {
        // Letting go of the button sends nothing; a click sends.
        if (!held) m_selected = -1;
        if (held && click) let = true;
    }
    if (!m_finished && !let) {
        m_pointer[0] = x;
        m_pointer[1] = y;
        const int32_t direction = DirectionOf(x, y, 0.0f, m_scaleY);
        if (direction != m_selected && direction >= 0) ui::PlayMenuSe(kChangeSe);
        m_selected = direction;
        return;
    }
    if (!m_finished) {
        m_finished = true;
        if (m_selected >= 0) Send(m_selected);
    }
    if (m_selected < 0) {
        Finish();
        return;
    }
    if (--m_hold <= 0) Finish();
}

void UiChat_ShortCut::Update(const UpdateParam& param) {
    if (m_closed) return;
    if (!param.input) {
        Finish();
        return;
    }
    const xgs::UiInput::DeviceSet& set = param.input->GetPadBindings(m_record.player);
    const uint32_t held = set.words[xgs::UiInput::kHeld];
    if (held & kCloseBit) {
        Finish();
        return;
    }
    bool shortcut = (held & kShortcutBit) != 0;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = m_record.soldier.Lock();
    if (const auto* human = dynamic_cast<const HumanBase*>(soldier.Get())) shortcut = human->IsChatShortcutHeld();
    float x = 0.0f, y = 0.0f;
    bool click = false;
    if (IsKeyboardPlayer()) {
        const ui::ScreenSize size = ui::GetScreenSize();
        const float halfW = static_cast<float>(size.width) / 2.0f;
        const float halfH = static_cast<float>(size.height) / 2.0f;
        x = std::clamp(m_pointer[0] + Binding(set, u"MouseMoveX"), -halfW, halfW);
        y = std::clamp(m_pointer[1] + Binding(set, u"MouseMoveY"), -halfH, halfH);
        const bool left = BindingHeld(set, u"MouseL");
        click = left && !m_lastLeft;
        m_lastLeft = left;
    } else {
        x = (Binding(set, u"RightStickX") - Binding(set, u"ReverseRightStickX")) * kStickScale;
        // The stick's y grows upward; the wheel's downward.
        y = (Binding(set, u"ReverseRightStickY") - Binding(set, u"RightStickY")) * kStickScale;
    }
    Step(shortcut, x, y, click);
}

void UiChat_ShortCut::Draw(xgl::gs::Context& context) {
    if (m_closed) return;
    SetupDrawState(context);
    const ui::ScreenSize size = ui::GetScreenSize();
    const float cx = static_cast<float>(size.width) / 2.0f;
    const float cy = static_cast<float>(size.height) / 2.0f;
    const float half = kSectorOuter * std::sin(kPi / 8.0f) * m_scaleY;
    const float inner = kDeadZone * std::cos(kPi / 8.0f) * m_scaleY;
    const float outer = kSectorOuter * std::cos(kPi / 8.0f) * m_scaleY;
    const ChatShortcut* records = Records();
    for (int32_t i = 0; i < kDirections; ++i) {
        if (m_finished && i != m_selected) continue;
        const xgl::gs::TextureFile& texture = i == m_selected ? m_focus : m_sector;
        if (!texture.Handle()) continue;
        const float angle = static_cast<float>(i) * kPi / 4.0f;
        const float s = std::sin(angle), c = std::cos(angle);
        // A point (u across, v outward) of the sector turned to direction i.
        const auto at = [&](float u, float v, float tu, float tv) {
            return std::array<float, 5>{cx + u * c + v * s, cy + u * s - v * c, 0.0f, tu, tv};
        };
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
        const float width = (m_scaleX < 0.5f ? 290.0f : 250.0f) * m_scaleX - 16.0f * m_scaleX;
        const float height = (m_scaleX < 0.5f ? 120.0f : 100.0f) * m_scaleY;
        for (int32_t i = 0; i < kDirections; ++i) {
            if (m_finished && i != m_selected) continue;
            net::ChatMessage message;
            std::u16string label = RecordText(*m_table, records[i], &message);
            if (label.empty()) continue;
            const bool hasAction = message.action != nullptr;
            if ((net::IsChatDisabled() && !hasAction && message.kind != net::ChatMessage::kPhrase) ||
                (net::IsUgcDisabled() && hasAction))
                label = SettingText(u"Online_MaskString");
            const float angle = static_cast<float>(i) * kPi / 4.0f;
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

}  // namespace netscreens
