// The Application rows of the store services and their frame update.
#include <string>

#include "flow/store/StoreInvitation.h"
#include "flow/store/StoreSystemService.h"
#include "framework/app/Application.h"
#include "framework/app/StartupSettings.h"
#include "framework/window/WindowThread.h"

namespace {

// Kept from InstallStoreServices until the invitation row is created, since the create hook takes
// no arguments.
std::u16string g_commandLine;

bool CreateSystemService() { return steam_SystemService::CreateInstance() != nullptr; }
void DeleteSystemService() { steam_SystemService::DestroyInstance(); }
bool CreateInvitation() { return steam_Invitation::CreateInstance(g_commandLine) != nullptr; }
void DeleteInvitation() { steam_Invitation::DestroyInstance(); }

void UpdateSystemService() {
    steam_SystemService* service = steam_SystemService::GetInstance();
    // A close asked for by a signal quits as a confirmed exit does, still
    // after a running save.
    const bool closeSignal = xgs::TakeProgramCloseRequest();
    if (!service) {
        // Without the service there is nobody to ask the exit question, so either kind of close
        // quits directly. The window's request is tested first and is therefore taken even when a
        // signal came as well.
        if (xgs::platform::WindowThread::TakeCloseRequest() || closeSignal) xgs::platform::WindowThread::ConfirmQuit();
        return;
    }
    // Must come before Update, so that the quit branch sees the confirmation in this same frame.
    if (closeSignal) service->AnswerExit(true);
    service->Update();
}

}  // namespace

void InstallStoreServices(int argc, const char* const* argv) {
    // A null argv gives an empty command line, and the invitation then starts without reading a
    // lobby.
    g_commandLine = argv ? xgs::JoinCommandLine(argc, argv) : std::u16string();
    xgs::Application::ManagerHooks system;
    system.create = &CreateSystemService;
    system.destroy = &DeleteSystemService;
    system.frameUpdate = &UpdateSystemService;
    xgs::Application::SetManagerHooks("store system service", system);
    // This row has no frameUpdate of its own: steam_SystemService::Update calls the invitation's
    // Update, after its exit checks.
    xgs::Application::ManagerHooks invitation;
    invitation.create = &CreateInvitation;
    invitation.destroy = &DeleteInvitation;
    xgs::Application::SetManagerHooks("store invitation", invitation);
}

void UninstallStoreServices() {
    xgs::Application::SetManagerHooks("store system service", {});
    xgs::Application::SetManagerHooks("store invitation", {});
    g_commandLine.clear();
}
