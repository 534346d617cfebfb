#pragma once
// The Application's row "net::Network": the online facade made at start-up
// (after the file system, before the save utility) with its links to the
// layers below, updated at step 5 of every frame, deleted at shutdown. The
// program calls Install before the Application is built and Uninstall after.
namespace net {

void InstallNetwork();
void UninstallNetwork();

}  // namespace net
