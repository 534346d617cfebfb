#pragma once
// The chat wheel: while the shortcut button is held, eight directions each
// offer one chat of the player's chat shortcut table (the options block's
// eight records: category, group, entry and a free text); pointing at one
// and letting go sends it to everybody.
//
// The pointer: the right stick x 500 for a pad player, the mouse's movement
// (clamped to half the screen) for the first player on keyboard and mouse.
// A direction counts between 100 and 750 units (x the screen's height /
// 1080) from the centre: 0 is straight up, counting clockwise in eighths.
// A pad player sends the direction pointed at last when the button is let
// go; a keyboard player sends with a left click while the button is held,
// and letting go without a click sends nothing. After sending the chosen
// sector stays 30 frames, then the wheel closes.
//
// UiChat_ShortCutCustomize lists the eight directions with what each
// sends; picking one opens UiChat_TypeSelect (battle or room phrases) and
// then a chat menu in edit mode, whose result is stored in that direction
// (texts up to 63 characters). While it is open the chat watchdog opens no
// chat screen (UI message 10: 0 when it opens, 1 when it closes).
//
// Threads: main thread; drawn on the render thread. Units: screen pixels
// (the wheel), menu-space pixels (the lists).
#include <cstdint>
#include <string>

#include "flow/gamedata/GameDataRecords.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "net/screens/UiChat.h"
#include "ui/framework/Base.h"

namespace netscreens {

class UiChat_ShortCut final : public ui::Base {
public:
    static constexpr int32_t kDirections = 8;
    static constexpr float kDeadZone = 100.0f;
    static constexpr float kOuter = 750.0f;
    static constexpr float kStickScale = 500.0f;
    static constexpr int32_t kHoldFrames = 30;
    static constexpr uint32_t kCloseBit = 0x10;
    static constexpr uint32_t kShortcutBit = 0x1000;
    static constexpr const char16_t* kSectorTexture = u"app:/Menu/ChatShortCut_Default.dds";
    static constexpr const char16_t* kFocusTexture = u"app:/Menu/ChatShortCut_Focus.dds";
    static constexpr const char16_t* kCursorTexture = u"app:/Menu/ChatShortCut_Cursor.dds";
    static constexpr const char16_t* kChangeSe = u"チャットショートカット";
    static constexpr const char16_t* kDirectionKeys[kDirections] = {
        u"CHAT_UP",   u"CHAT_RIGHTUP",  u"CHAT_RIGHT", u"CHAT_RIGHTDOWN",
        u"CHAT_DOWN", u"CHAT_LEFTDOWN", u"CHAT_LEFT",  u"CHAT_LEFTUP"};

    struct InitParam : InitParamBase {
        int32_t player = 0;
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // kept, not used
        tpk::ut::WeakPtr<net::Users::User> user;
        tpk::ut::WeakPtr<xgs::game::SceneObject> soldier;
    };

    // The direction of a pointer (x right, y down): -1 inside the dead zone
    // or beyond the outer ring.
    static int32_t DirectionOf(float x, float y, float z, float scaleY);
    // The text a record shows (its free text for a special entry, else the
    // entry's text); empty for an unassigned or missing record.
    static std::u16string RecordText(const net::ChatPhraseTable& table, const ChatShortcut& record,
                                     net::ChatMessage* message = nullptr);
    // The options block's records (defaults when there is no game data).
    static const ChatShortcut* Records();
    static ChatShortcut* MutableRecords();

    explicit UiChat_ShortCut(InitParamBase& param);
    ~UiChat_ShortCut() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // One frame of the wheel: the shortcut held, the pointer, a new left
    // click (keyboard player). Update reads these from the player's input.
    void Step(bool held, float x, float y, bool click);

    int32_t GetSelected() const { return m_selected; }
    bool IsFinished() const { return m_finished; }
    bool IsKeyboardPlayer() const;
    const float* GetPointer() const { return m_pointer; }
    float GetScaleY() const { return m_scaleY; }
    // Sends direction d now (as a release on it does).
    void Send(int32_t direction);
    // The lock the player's soldier keeps while the wheel is open: it
    // expires when the wheel closes.
    tpk::ut::WeakPtr<int32_t> GetInputLock() const { return tpk::ut::WeakPtr<int32_t>(m_inputLock); }
    // The player's game input is off (the wheel turned it off and has not
    // given it back).
    bool HoldsGameInput() const { return m_gameInput != nullptr; }
    void OnCloseRequest() override;

private:
    void Finish();
    void GiveBackGameInput();

    InitParam m_record;
    ChatPhraseTablePtr m_table;
    xgl::gs::TextureFile m_sector;
    xgl::gs::TextureFile m_focus;
    xgl::gs::TextureFile m_cursor;
    xgl::gs::SamplerState m_sampler;
    float m_pointer[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_selected = -1;
    bool m_finished = false;
    bool m_lastLeft = true;
    int32_t m_hold = kHoldFrames;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_closed = false;
    tpk::ut::SmartPtr<int32_t> m_inputLock;
    // The input whose player's game input the wheel turned off.
    xgs::UiInput* m_gameInput = nullptr;
};

class UiChat_TypeSelect final : public UiChat_Base {
public:
    struct InitParam : UiChat_Base::InitParam {
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    explicit UiChat_TypeSelect(InitParamBase& param);
    ~UiChat_TypeSelect() override;
    void OnRootCancel() override;

private:
    void Open(int32_t category);

    InitParam m_record;
};

class UiChat_ShortCutCustomize final : public UiChat_Base {
public:
    using InitParam = UiChat_Base::InitParam;
    static constexpr int32_t kLabelWidth = 206;
    static constexpr int32_t kTextLimit = 63;

    class Item final : public ItemBase {
    public:
        Item(UiChat_ShortCutCustomize* screen, int32_t direction) : m_screen(screen), m_direction(direction) {}
        std::u16string GetText() const override;
        float Measure(xgl::Font* font) const override;
        void Draw(ui::TextDrawParam& text, float x, float y, float width, bool active) const override;

    private:
        UiChat_ShortCutCustomize* m_screen;
        int32_t m_direction;
    };

    explicit UiChat_ShortCutCustomize(InitParamBase& param);
    ~UiChat_ShortCutCustomize() override;
    void Update(const UpdateParam& param) override;
    void OnClose() override;
    bool AcceptsInput() const override;

    // The text direction d shows (empty when unassigned).
    std::u16string AssignedText(int32_t direction) const;
    int32_t GetEditedDirection() const { return m_editing; }
    // The chat menu's result for the direction being edited.
    void OnResult(const UiChat::Result& result);
    // Registers the options panels' opener of this screen.
    static void RegisterOpener();

private:
    void Edit(int32_t direction);

    InitParam m_record;
    ChatPhraseTablePtr m_table;
    ChatShortcut m_records[UiChat_ShortCut::kDirections] = {};
    int32_t m_editing = -1;
    bool m_announcedClose = false;
    bool m_waited = false;
};

}  // namespace netscreens
