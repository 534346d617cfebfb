/*
 * Keeps one observer slot and forwards each note to it synchronously; with no observer set, notes
 * are dropped.
 */
#include "framework/app/ManagerJournal.h"

namespace xgs {

namespace {
ManagerObserver g_observer = nullptr;
void* g_user = nullptr;
}  // namespace

void SetManagerObserver(ManagerObserver observer, void* user) {
    g_observer = observer;
    g_user = user;
}

void NoteManager(bool created, const char* name) {
    if (g_observer) g_observer(g_user, created, name);
}

}  // namespace xgs
