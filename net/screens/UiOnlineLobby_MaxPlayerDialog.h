#pragma once
// The slot-count dialog: how many places of a new room are public and how
// many private. The counts share four places with a fixed number that counts
// as neither (the settings screens pass 1), so public + private never
// exceeds 4 - fixed. Up and down pick the count, left and right step it
// ("カーソル移動" on a change, nothing at an end), decide reports the counts
// ("決定"), cancel reports the counts the dialog opened with ("キャンセル");
// either way the dialog then closes.
//
// Window "app:/Menu/Window01.tpo" at (-400, -130), 800 x 260, kind 2 (layer
// 3); a sliding focus frame ("app:/Menu/FreeColorFocusFrame.tpo") over the
// two count rows.
//
// Threads: made, updated and answered on the main thread (the callback runs
// inside Update); drawn on the render thread. Units: frame pixels.
#include <cstdint>

#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace netscreens {

class UiOnlineLobby_MaxPlayerDialog : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr const char16_t* kFocusFile = u"app:/Menu/FreeColorFocusFrame.tpo";
    static constexpr int32_t kPlaces = 4;
    enum Status : int32_t { kDecided = 1, kCancelled = 2 };

    struct Result {
        int32_t publicSlots = 0;
        int32_t privateSlots = 0;
        int32_t valid = 1;
        int32_t status = kCancelled;
    };
    struct InitParam : InitParamBase {
        int32_t publicSlots = 0;
        int32_t privateSlots = 0;
        int32_t fixed = 1;
        Result* resultOut = nullptr;
        ui::DialogCallback callback;
        void* context = nullptr;
    };

    explicit UiOnlineLobby_MaxPlayerDialog(InitParamBase& param);
    ~UiOnlineLobby_MaxPlayerDialog() override;

    // Steps item 0 (public) or 1 (private) by one, clamped to 0..free; when
    // the sum then exceeds free and the other count is above 0, the other
    // drops by one. Whether the stepped count changed.
    bool AdjustCount(int32_t item, bool increase);
    void Decide();
    void Cancel();

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetPublic() const { return m_public; }
    int32_t GetPrivate() const { return m_private; }
    int32_t GetTotal() const { return m_total; }
    int32_t GetItem() const { return m_cursor.GetIndex(); }
    bool IsReported() const { return m_reported; }

private:
    void Report(const Result& result);

    InitParam m_param;
    int32_t m_public = 0;
    int32_t m_private = 0;
    int32_t m_fixed = 1;
    int32_t m_total = 1;
    bool m_reported = false;
    UiCursor_SlidePanelCursor m_cursor;
    UiTransition_Transform m_transition;
};

}  // namespace netscreens
