// MissionScript::CallNative: the selector decoded to a native, its arguments
// taken off the calling thread's stack, its result written back.
#include "base/text/DebugPrint.h"
#include "script/bvm/Thread.h"
#include "script/mission/MissionNatives.h"
#include "script/mission/MissionScript.h"

void MissionScript::CallNative(bvm::C_Thread* thread, bvm::Slot* stackTop, int32_t table, uint32_t id) {
    const MissionNativeInfo* native = FindMissionNative(table, id);
    if (!native) {
        // No native: the arguments stay and the top is reported unchanged.
        if (thread->IsRestartPending()) thread->ClearRestart();
        else thread->SetNativeStackTop(stackTop);
        return;
    }
    MissionNativeCall call;
    call.thread = thread;
    call.count = native->args;
    call.offset = thread->GetInstructionOffset();
    if (native->args > 0) {
        const bvm::Slot* first = thread->NativeArgument(stackTop, native->args, 0);
        if (!first) {
            tpk::DebugPrint("MissionScript::CallNative( %s : %d arguments below the stack )\n", native->name,
                            native->args);
            thread->RefuseNative("native arguments below the stack");
            return;
        }
        call.args = first;
    }
    native->body(*this, call);
    if (thread->GetState() == bvm::C_Thread::kEnded && thread->IsFaulted()) return;
    if (native->result != MissionResultKind::kNone && !thread->IsBlocked()) {
        thread->NativeReturnValue(stackTop, native->args, static_cast<uint32_t>(call.result));
    } else {
        thread->NativeReturn(stackTop, native->args);
    }
}
