#pragma once
// The member action dialog the room opens on a member: the member's profile
// always; for a remote member of a room session, mute ("Room_UserMuteOff")
// or unmute ("Room_UserMute") by the member's chat state; the kick for the
// host (or with no session) while the opener allows it. Decide hands the
// entry's action to the opener, which closes the dialog when it is done;
// cancel closes it without an answer. A dialog with the profile alone answers
// at once and closes. A member gone before the dialog is built leaves it
// without entries: decide does nothing, cancel closes it.
//
// Main thread (the callback runs inside the creation or Update); drawn on
// the render thread. Units: frame pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "net/session/Users.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace netscreens {

class UiOnlineRoom_UserDialog : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window03.tpo";
    static constexpr const char16_t* kPanelFile = u"app:/Menu/PanelButton01.tpo";
    enum Action : int32_t { kProfile = 0, kKick = 1, kMute = 2, kUnmute = 3 };
    static constexpr int32_t kShortHeight = 72;
    static constexpr int32_t kTallHeight = 108;

    struct InitParam : InitParamBase {
        tpk::ut::WeakPtr<net::Users::User> user;
        int32_t tag = 0;
        ui::DialogCallback callback;
        void* context = nullptr;
        int32_t kickAllowed = 0;
    };
    struct Result {
        uint8_t valid = 1;
        UiOnlineRoom_UserDialog* dialog = nullptr;
        int32_t tag = 0;
        int32_t action = kProfile;
        tpk::ut::WeakPtr<net::Users::User> user;
    };

    explicit UiOnlineRoom_UserDialog(InitParamBase& param);
    ~UiOnlineRoom_UserDialog() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void Report(int32_t action);
    // The entries' actions in order.
    std::vector<int32_t> GetActions() const;
    const UiCursor_SlidePanelCursor& GetCursor() const { return m_cursor; }

private:
    UiCursor_SlidePanelCursor m_cursor;
    UiTransition_Transform m_transition;
    InitParam m_param;
};

}  // namespace netscreens
