#pragma once
// The dialogs that stand for the platform's own system dialogs. This
// platform has no store overlay and no system dialog for chat restriction
// or save data, so none of them draws anything:
// - UiCommonDialog_ChatRestriction closes inside its construction: its
//   handle is closed when the opener gets it, and the core drops it at its
//   next update without ever updating it; it reports nothing.
// - UiCommonDialog_ReceiveInvite asks the store for its friends page (our
//   store opens none: traced) and reports and closes at its first update.
// - UiCommonDialog_SaveDialog keeps its platform values unused and reports
//   and closes at its first update.
// - UiCommonDialog_UserProfile asks the store for the page of a user of
//   our local store; a user id of 0 shows nothing and reports inside the
//   creation, any other id reports and closes at the first update (traced).
// A report calls the opener's callback once with an empty result record;
// it carries no answer, only that the dialog is over.
//
// Threads: main thread (a callback may run inside the creation, so openers
// are ready for it before Create returns). Owned by the UI system core;
// openers keep the weak handle. Kind 2 (layer 3) unless the record says.
#include <cstdint>
#include <string>

#include "ui/framework/UiFrame.h"
#include "ui/framework/dialogs/CommonDialog.h"

// What the three reporting dialogs share: the callback and its context,
// and the report, once.
class UiCommonDialog_PlatformBase : public UiFrame_Transparent {
public:
    // What the callback gets: no fields.
    struct CloseRequestResult {};

    explicit UiCommonDialog_PlatformBase(InitParamBase& param) : UiFrame_Transparent(param) {}

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    // The callback (when set), then the close; once.
    void CloseRequest();
    bool HasReported() const { return m_reported; }

protected:
    void SetCallback(const ui::DialogCallback& callback, void* context) {
        m_callback = callback;
        m_context = context;
    }

private:
    ui::DialogCallback m_callback;
    void* m_context = nullptr;
    bool m_reported = false;
};

class UiCommonDialog_ChatRestriction final : public UiFrame_Transparent {
public:
    struct InitParam : InitParamBase {
        int32_t value = 0;  // kept; this platform has no use for it
    };
    explicit UiCommonDialog_ChatRestriction(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override { (void)context; }
    int32_t GetValue() const { return m_value; }

private:
    int32_t m_value = 0;
};

class UiCommonDialog_ReceiveInvite final : public UiCommonDialog_PlatformBase {
public:
    struct InitParam : InitParamBase {
        int32_t kind = 2;
        int32_t inputGroup = -1;
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    explicit UiCommonDialog_ReceiveInvite(InitParamBase& param);
};

class UiCommonDialog_SaveDialog final : public UiCommonDialog_PlatformBase {
public:
    // The platform's values are kept and not used here (the load and save
    // screens pass 0, 0, their message and 2).
    struct InitParam : InitParamBase {
        int32_t platformFlag = 0;  // cleared in the dialog's copy
        int32_t platformValue = 0;
        int64_t platformId = 0;
        std::string message;
        int64_t platformMode = 0;
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    explicit UiCommonDialog_SaveDialog(InitParamBase& param);
    const InitParam& GetRecord() const { return m_record; }

private:
    InitParam m_record;
};

class UiCommonDialog_UserProfile final : public UiCommonDialog_PlatformBase {
public:
    struct InitParam : InitParamBase {
        int32_t kind = 2;
        int32_t inputGroup = -1;
        uint64_t userId = 0;  // the user's id in our local store
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    explicit UiCommonDialog_UserProfile(InitParamBase& param);

private:
    // False when there is nothing to show (no user).
    bool ShowProfile(uint64_t userId);
};
