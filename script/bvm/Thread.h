#pragma once
// One thread of a bytecode process: an instruction pointer, an evaluation
// stack of S slots and a local area of L slots (S and L from the image),
// stepped one instruction at a time and run by its run mode until it pauses.
//
// A blocked instruction (a native that must wait, a wait service) is rolled
// back and executed again at the next step with its retry count one higher;
// this retry is how every wait of a mission is built. Faults in the program
// (bad variable index, stack overrun, jump outside the image, undefined
// operation, call through an unresolved import, bad string reference) end
// the thread with one trace line; its process and other threads go on.
//
// Owned by its process's thread list; main thread only. String references
// made by STRCAT stay valid until STRFREE, END or the thread's destruction.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "script/bvm/Process.h"

namespace bvm {

class C_Thread {
public:
    enum State : int32_t {
        kNew = 0,
        kReady = 1,
        kRunning = 2,
        kEnded = 3,
        kRemovable = 5,
    };
    // Run modes of RunUntilPause.
    enum RunMode : int32_t {
        kRunOneStep = 0,         // one step
        kRunUntilNative = 1,     // until a native call, a block or a break
        kRunUntilBreak = 2,      // until a break (blocks are retried at once)
        kRunUntilBlocked = 3,    // until a block or a break
    };
    // Most UTF-16 units the thread's STRCAT strings may hold together.
    static constexpr size_t kMaxStringUnits = 1 << 20;

    C_Thread(const C_Thread&) = delete;
    C_Thread& operator=(const C_Thread&) = delete;
    ~C_Thread();

    // Executes one instruction and returns its operation number (0 to 63).
    int32_t Step();
    // Ready becomes Running; then runs by the run mode until the thread
    // pauses; returns the state. A run that reaches the process's step cap
    // ends as a break would (traced); the next run goes on from there.
    int32_t RunUntilPause();
    // Points the thread at function `functionIndex` (-1: the initializer)
    // with its arguments and makes it Ready. False when the index is out of
    // range or the arguments do not fit the stack.
    bool StartFunction(int32_t functionIndex, std::span<const Slot> args = {});

    C_Process* GetOwner() const { return m_owner; }
    // The process whose globals and string pool are in use (the callee
    // during a cross-process call).
    C_Process* GetCurrentProcess() const { return m_current; }
    int32_t GetId() const { return m_id; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetRunMode() const { return m_runMode; }
    void SetRunMode(int32_t mode) { m_runMode = mode; }
    // The started function's table index (-1 for the initializer).
    int32_t GetFunctionIndex() const { return m_function; }

    bool IsBlocked() const { return m_blocked; }
    void SetBlocked(bool blocked) { m_blocked = blocked; }
    bool IsBreakSet() const { return m_break; }
    void SetBreak(bool value) { m_break = value; }
    bool IsAtomic() const { return m_atomic; }
    bool IsAutoEndAtomic() const { return m_autoEnd; }
    int32_t GetRetryCount() const { return m_retryCount; }
    int32_t GetWaitCounter() const { return m_waitCounter; }
    // Ended by a fault (as opposed to END).
    bool IsFaulted() const { return m_faulted; }
    C_SyncObjectBase* GetWaitedObject() const { return m_waited; }
    void SetWaitedObject(C_SyncObjectBase* object) { m_waited = object; }

    // Instruction pointer as an offset into the image of the code it runs.
    uint32_t GetCodeOffset() const;
    // Offset of the first byte of the instruction executing now (0xFFFFFFFF
    // outside the image); natives use it to name their call site.
    uint32_t GetInstructionOffset() const;
    int32_t GetFrameIndex() const { return m_frame; }
    // The evaluation stack: slot 0 is never a value; the top is slot `depth`.
    int32_t GetStackDepth() const { return m_top; }
    Slot* GetStackBase() { return m_stack.get(); }
    Slot* GetStackTop() { return m_stack.get() + m_top; }
    const Slot& GetStackSlot(int32_t index) const { return m_stack[static_cast<size_t>(index)]; }
    int32_t GetStackInt(int32_t index) const { return static_cast<int32_t>(GetStackSlot(index)); }
    float GetStackFloat(int32_t index) const;
    // Variable access by index (globals below G, then locals); false when
    // the index names no slot.
    bool ReadVariable(int64_t index, uint32_t* value) const;
    size_t GetStringCount() const { return m_strings.size(); }

    // --- The native-call contract -------------------------------------
    // Arguments are slots pushed in source order: the last one is at the
    // stack top the native is given, the one before it one slot below. The
    // native stores the stack top it leaves (arguments popped, a result in
    // the first argument's slot or, with no arguments, the slot above the
    // top) through NativeReturn; a native that must wait sets the blocked
    // flag and writes nothing, and is called again at the next step with
    // the same arguments and GetRetryCount() one higher. When the restart
    // flag is set (a native started another function on this thread) the
    // native clears it and stores nothing; NativeReturn does exactly that.
    //
    // The argument i (0 = first) of `count` below `top`; null when the stack
    // does not hold that many.
    Slot* NativeArgument(Slot* top, int32_t count, int32_t index);
    // Leaves top - count as the stack top (no result).
    void NativeReturn(Slot* top, int32_t count);
    // Writes the low 32 bits of the result slot and leaves it as the top.
    void NativeReturnValue(Slot* top, int32_t count, uint32_t bits);
    // The text of a string reference (a literal of a live process, a STRCAT
    // string of this thread or the empty string); null for a null reference
    // and for anything else (traced once per call).
    const char16_t* GetStringArgument(Slot reference) const;
    bool IsRestartPending() const { return m_restart; }
    // Ends the thread as a fault would, with one trace line naming what the
    // native refused; for natives handed a stack they cannot trust.
    void RefuseNative(const char* what);
    void ClearRestart() { m_restart = false; }
    void SetNativeStackTop(Slot* top) { m_nativeTop = top; }

private:
    friend class C_Process;
    friend class C_SyncObjectBase;

    explicit C_Thread(C_Process* owner);

    // Ends the thread with a trace line naming the fault and the place.
    void Fault(const char* format, ...);
    void RefreshGlobalsView();
    void SetCodeProcess(C_Process* process);
    bool EnterProcess(C_Process* process);
    bool LeaveProcess();
    Slot* Variable(int64_t index);
    bool Grow();
    bool Push(uint32_t lowBits);
    bool PushSlot(Slot value);
    bool Need(int32_t slots);
    bool JumpTo(const uint8_t* instruction, int32_t offset);
    void Execute(int32_t op, const uint8_t* start, uint8_t type, uint32_t u, int32_t s);
    void RunService(uint32_t service);
    void CallNative(int32_t table, uint32_t id);
    const char16_t* ValidString(Slot reference, bool* ok) const;
    const char16_t* AddString(std::u16string text);
    void FreeStrings();
    bool RunByMode(uint32_t* steps);
    // Runs the plain operations (stack, variables, integer arithmetic,
    // compares, jumps, calls and returns within the code) with the
    // instruction pointer and stack top held in locals, until one that needs
    // Step (anything else, or anything that would fault); true when the
    // step cap ended the run.
    bool RunPlain(uint32_t* steps, uint32_t cap);
    enum class PlainExit { kLeave, kCapped, kNearCap };
    // The loop of RunPlain over the decoded code. Exact: the cap is looked
    // at after every step. Otherwise only where code goes back, and reaching
    // `limit` there hands over to the exact loop (kNearCap).
    template <bool kExact>
    PlainExit RunDecoded(uint32_t* steps, uint32_t cap, uint32_t limit);

    C_Process* m_owner;
    std::map<const char16_t*, std::unique_ptr<std::u16string>> m_strings;
    size_t m_stringUnits = 0;
    std::unique_ptr<Slot[]> m_stack;
    std::unique_ptr<Slot[]> m_locals;
    int32_t m_stackSlots = 1;
    int32_t m_localSlots = 0;
    int32_t m_function = -1;
    bool m_blocked = false;
    bool m_break = false;
    bool m_atomic = false;
    bool m_autoEnd = false;
    bool m_restart = false;
    bool m_faulted = false;
    const uint8_t* m_atomicMark = nullptr;
    int32_t m_retryCount = 0;
    int32_t m_id = 0;
    C_SyncObjectBase* m_waited = nullptr;
    int32_t m_waitCounter = 0;
    Slot* m_nativeTop = nullptr;
    // Globals view of the current process.
    Slot* m_globals = nullptr;
    uint32_t m_globalCount = 0;
    // Processes entered by cross-process calls; the owner at the bottom.
    std::vector<C_Process*> m_processes;
    C_Process* m_current = nullptr;
    // The process whose image holds the instruction pointer, and its bounds.
    C_Process* m_codeProcess = nullptr;
    const uint8_t* m_codeBegin = nullptr;
    const uint8_t* m_codeEnd = nullptr;
    // Its decoded form (null: Step alone runs it).
    const DecodedCode* m_decoded = nullptr;
    const uint8_t* m_ip = nullptr;
    // The first byte of the instruction being executed.
    const uint8_t* m_instruction = nullptr;
    int32_t m_top = 0;
    int32_t m_frame = 0;
    int32_t m_state = kNew;
    int32_t m_runMode = kRunOneStep;
};

}  // namespace bvm
