/*
 * Runs one thread of bytecode over a stack of 64-bit slots, its own locals and the globals of the
 * process it is currently in. RunUntilPause repeats RunByMode, which lets RunPlain cover plain
 * decoded code and hands the instruction it stopped at to Step. Step decodes a single instruction,
 * has Execute carry it out, and puts the thread back where it was if the instruction blocked.
 * RunDecoded has to leave stack, variables and counters as the same number of steps would, because
 * Step takes over in the middle of its work. Errors go through Fault, which ends the thread, so a
 * caller returns as soon as a helper fails.
 */
#include "script/bvm/Thread.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "script/bvm/Instruction.h"

namespace bvm {

namespace {

// Thread ids come from one counter for all processes; the first thread gets 1.
std::atomic<int32_t> g_nextThreadId{0};

// What SYS_EMPTY_STRING returns.
constexpr char16_t kEmptyText[1] = {0};

// Numbers use the low 32 bits of a slot, while references and return addresses use all 64. WithLow
// replaces the low half and keeps the high one: 0x1111111122222222 with 5 becomes
// 0x1111111100000005.
inline uint32_t Low(Slot slot) { return static_cast<uint32_t>(slot); }
inline Slot WithLow(Slot slot, uint32_t bits) { return (slot & 0xFFFFFFFF00000000ull) | bits; }
// Writes the low 32 bits of a slot in place, as WithLow does.
static_assert(std::endian::native == std::endian::little);
// Copying to the slot's first four bytes reaches its low half only on a little-endian machine,
// which the assertion above demands.
inline void SetLow(Slot& slot, uint32_t bits) { std::memcpy(&slot, &bits, sizeof(bits)); }
// Reads them the same way, so a read right after SetLow is served from the
// store just made.
inline uint32_t LowOf(const Slot& slot) {
    uint32_t bits;
    std::memcpy(&bits, &slot, sizeof(bits));
    return bits;
}
// The high 32 bits of a slot, read on their own: a slot whose low bits were
// just stored (a push over a return address) is then read from the two
// stores that made it instead of waiting for them to reach memory.
inline uint32_t HighOf(const Slot& slot) {
    uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const char*>(&slot) + 4, sizeof(bits));
    // Kept a load of its own: the compiler would make it and the low bits'
    // load one wide load again.
    __asm__("" : "+r"(bits));
    return bits;
}
// Puts an address together from two halves that were read apart, as the returns in RunDecoded
// need.
inline Slot SlotOf(uint32_t high, uint32_t low) { return (static_cast<Slot>(high) << 32) | low; }
inline float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
// This carries the bit pattern over and converts nothing: Bits(1.0f) is 0x3F800000. IntToFloat
// below does convert, reading the bits as signed, so 0xFFFFFFFF gives -1.0f.
inline uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
inline float IntToFloat(uint32_t bits) { return static_cast<float>(static_cast<int32_t>(bits)); }

// Truncates toward zero; a value with no int32 (NaN, out of range) gives
// INT_MIN, as the processor's conversion does.
inline uint32_t FloatToInt(float value) {
    // The test is written negated so that NaN, which fails both comparisons, is caught too.
    // 2147483648.0f is the first float above the int32 range and is refused, while -2147483648.0f
    // still fits. Inside the range -2.7f gives -2.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Whatever is not one of the five named operations is treated as GT, so callers must pass a
// compare operation.
template <typename T>
bool Compare(int32_t op, T a, T b) {
    switch (op) {
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_EQ: return a == b;
    case OP_NE: return a != b;
    case OP_GE: return a >= b;
    default: return a > b;
    }
}

// As a float, -0.0 (bits 0x80000000) is false and NaN is true; read as an int, both patterns are
// true because they are not zero.
inline bool IsTrue(uint32_t bits, bool isFloat) { return isFloat ? !(AsFloat(bits) == 0.0f) : bits != 0; }

}  // namespace

// The owner has to be on the process list before RefreshGlobalsView runs, since that reads the
// list's last entry. The slots of stack and locals start as zero through the trailing parentheses
// of the array allocations.
C_Thread::C_Thread(C_Process* owner) : m_owner(owner) {
    m_id = ++g_nextThreadId;
    // Slot 0 is the top of an empty stack and holds no value, so at least one slot must exist, and
    // a stack of 256 slots holds 255 values.
    m_stackSlots = static_cast<int32_t>(owner->GetStackSlots() > 0 ? owner->GetStackSlots() : 1);
    m_localSlots = static_cast<int32_t>(owner->GetLocalSlots());
    m_stack.reset(new Slot[static_cast<size_t>(m_stackSlots)]());
    m_locals.reset(new Slot[static_cast<size_t>(m_localSlots)]());
    m_processes.push_back(owner);
    SetCodeProcess(owner);
    RefreshGlobalsView();
}

C_Thread::~C_Thread() {
    m_id = -1;
    // The waited object finds this thread in its list by pointer, so the id being reset already
    // does not matter to it.
    if (m_waited) m_waited->ThreadDestroyed(this);
}

// Caches the innermost process with its globals. This must run after every change to m_processes,
// or variable indexes would go on resolving against the process that was left.
void C_Thread::RefreshGlobalsView() {
    m_current = m_processes.back();
    m_globals = m_current->m_globals.data();
    m_globalCount = m_current->m_globalCount;
}

// Sets the image bounds and the decoded form together, because RunDecoded turns m_ip into an index
// by its distance from m_codeBegin. The code process can differ from m_current for a while: LEAVEX
// switches the globals back, and the code follows at the next RET. m_ip is not moved, so callers
// set it themselves.
void C_Thread::SetCodeProcess(C_Process* process) {
    m_codeProcess = process;
    m_codeBegin = process->GetImage();
    m_codeEnd = m_codeBegin + process->GetImageSize();
    m_decoded = process->GetDecoded();
}

// Puts the thread at the start of a function of its owner, or of the owner's initializer for index
// -1, which gets no arguments. Every refusal comes before the first change, so a false result
// leaves the thread as it was. The thread only becomes ready here; RunUntilPause makes it run.
bool C_Thread::StartFunction(int32_t functionIndex, std::span<const Slot> args) {
    const uint8_t* image = m_owner->GetImage();
    if (!image || functionIndex >= m_owner->GetFunctionCount() || functionIndex < -1) return false;
    const FunctionInfo function = m_owner->GetFunction(functionIndex);
    const int32_t argCount = functionIndex >= 0 ? function.argCount : 0;
    // Argument i goes to slot i + 1, so the last one needs slot argCount, which must lie below
    // m_stackSlots.
    if (argCount > m_stackSlots - 1) {
        tpk::DebugPrint(u"bvm::C_Thread::StartFunction : \"%ls\" takes %d arguments; the stack holds %d\n",
                        m_owner->GetFunctionName(functionIndex).c_str(), argCount, m_stackSlots - 1);
        return false;
    }
    // The function's code is the owner's, so its globals are too.
    m_processes.assign(1, m_owner);
    SetCodeProcess(m_owner);
    RefreshGlobalsView();
    m_top = 0;
    m_frame = m_localSlots - 1;
    if (functionIndex < 0) {
        m_ip = image + m_owner->m_initializer;
    } else {
        m_ip = image + m_owner->m_codeBase + function.codeOffset;
        // A native may start a function on the very thread that called it. The restart mark then
        // keeps NativeReturn and NativeReturnValue from applying the old call's pops to the new
        // stack. For a start from elsewhere it has no effect, since Step clears it before the
        // first instruction.
        m_nativeTop = m_stack.get();
        m_restart = true;
        for (int32_t i = 0; i < argCount; ++i) {
            ++m_top;
            // Missing arguments become 0 and surplus ones are ignored: a function of three given
            // {7, 8} finds 7, 8, 0 in slots 1 to 3. Whole slots are written, so a reference keeps
            // its high half.
            m_stack[static_cast<size_t>(m_top)] = static_cast<size_t>(i) < args.size() ? args[static_cast<size_t>(i)] : 0;
        }
    }
    m_function = functionIndex;
    m_state = kReady;
    return true;
}

// Reports the error and marks the thread ended, but does not unwind: the caller has to return at
// once. The message is formatted before the strings are freed, so its arguments may still point
// into them. m_faulted tells this end from a plain END, and Step uses it to skip its handling of
// blocked instructions.
void C_Thread::Fault(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string what = tpk::FormatNarrowStringV(format, args);
    va_end(args);
    // The offset is that of m_instruction and not of m_ip, which Step has usually moved past the
    // instruction by now. 0xFFFFFFFF stands for an instruction outside the image.
    const C_Process* code = m_codeProcess;
    const uint32_t offset =
        code->Contains(m_instruction) ? static_cast<uint32_t>(m_instruction - code->GetImage()) : 0xFFFFFFFFu;
    tpk::DebugPrint(u"bvm::C_Thread::Step : thread %d of \"%ls\" ended: %hs at offset 0x%X\n", m_id,
                    code->GetModuleName().c_str(), what.c_str(), offset);
    m_state = kEnded;
    m_faulted = true;
    m_atomic = false;
    FreeStrings();
}

uint32_t C_Thread::GetCodeOffset() const {
    return m_codeProcess->Contains(m_ip) ? static_cast<uint32_t>(m_ip - m_codeProcess->GetImage()) : 0xFFFFFFFFu;
}

// Names the instruction last started, where GetCodeOffset names the one to run next. After a
// blocked instruction the two agree, because Step has put m_ip back.
uint32_t C_Thread::GetInstructionOffset() const {
    return m_codeProcess->Contains(m_instruction) ? static_cast<uint32_t>(m_instruction - m_codeProcess->GetImage())
                                                  : 0xFFFFFFFFu;
}

float C_Thread::GetStackFloat(int32_t index) const { return AsFloat(Low(GetStackSlot(index))); }

// Globals and locals share one index range, globals first. With 10 globals and 4 locals, index 9
// is the last global, 12 is local 2 and 14 faults. A negative index becomes a huge unsigned number
// and fails both tests. A null result means the thread has ended, so the caller must stop.
Slot* C_Thread::Variable(int64_t index) {
    const uint64_t i = static_cast<uint64_t>(index);
    if (i < m_globalCount) return &m_globals[i];
    const uint64_t local = i - m_globalCount;
    if (local < static_cast<uint64_t>(m_localSlots)) return &m_locals[local];
    Fault("variable %lld names no global or local", static_cast<long long>(index));
    return nullptr;
}

// Follows the same index rule as Variable but ends nothing: an index that names no variable gives
// false and leaves *value untouched.
bool C_Thread::ReadVariable(int64_t index, uint32_t* value) const {
    const uint64_t i = static_cast<uint64_t>(index);
    if (i < m_globalCount) {
        *value = Low(m_globals[i]);
        return true;
    }
    const uint64_t local = i - m_globalCount;
    if (local >= static_cast<uint64_t>(m_localSlots)) return false;
    *value = Low(m_locals[local]);
    return true;
}

// m_top is also the number of values held, because slot 0 holds none. Handlers call this before
// they read or change anything.
bool C_Thread::Need(int32_t slots) {
    if (m_top >= slots) return true;
    Fault("stack underflow (%d slots wanted, %d held)", slots, m_top);
    return false;
}

// The last usable slot is m_stackSlots - 1: with 4 slots, pushes succeed until m_top is 3 and the
// next one faults.
bool C_Thread::Grow() {
    if (m_top + 1 >= m_stackSlots) {
        Fault("stack overflow (%d slots)", m_stackSlots);
        return false;
    }
    ++m_top;
    return true;
}

// Only the low half is written, and the high half stays as an earlier value left it. A 5 pushed
// over 0x00007F0012345678 gives 0x00007F0000000005, so anything that needs all 64 bits must go
// through PushSlot. RunDecoded keeps to the same rule.
bool C_Thread::Push(uint32_t lowBits) {
    if (!Grow()) return false;
    m_stack[static_cast<size_t>(m_top)] = WithLow(m_stack[static_cast<size_t>(m_top)], lowBits);
    return true;
}

bool C_Thread::PushSlot(Slot value) {
    if (!Grow()) return false;
    m_stack[static_cast<size_t>(m_top)] = value;
    return true;
}

// The offset counts from the first byte of the jump instruction, not from its end: a jump at 0x20
// by -0x10 goes to 0x10. The sum is made in 64 bits so that it cannot wrap back into the image. A
// target just past the last byte is refused as well.
bool C_Thread::JumpTo(const uint8_t* instruction, int32_t offset) {
    const uint8_t* image = m_codeBegin;
    const int64_t target = (instruction - image) + static_cast<int64_t>(offset);
    if (target < 0 || target >= m_codeEnd - m_codeBegin) {
        Fault("jump to offset %lld outside the image", static_cast<long long>(target));
        return false;
    }
    m_ip = image + target;
    return true;
}

// Switches only the globals; the caller changes the code process. The owner at the bottom of the
// list counts toward the depth limit.
bool C_Thread::EnterProcess(C_Process* process) {
    if (m_processes.size() >= C_Process::kMaxProcessDepth) {
        Fault("cross-process calls nested deeper than %zu", C_Process::kMaxProcessDepth);
        return false;
    }
    m_processes.push_back(process);
    RefreshGlobalsView();
    return true;
}

// The bottom entry is the owner and stays, so the list is never emptied and RefreshGlobalsView has
// a last entry to read. The code process is left alone here, because the instructions up to the
// RET still belong to the process being left.
bool C_Thread::LeaveProcess() {
    if (m_processes.size() <= 1) {
        Fault("LEAVEX without a cross-process call");
        return false;
    }
    m_processes.pop_back();
    RefreshGlobalsView();
    return true;
}

// Checks a reference before anything reads through it. Zero is a valid reference to no string: it
// gives null with *ok true, so callers must look at *ok to tell it from a refusal.
const char16_t* C_Thread::ValidString(Slot reference, bool* ok) const {
    *ok = true;
    if (reference == 0) return nullptr;
    const auto* text = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(reference));
    if (text == kEmptyText) return text;
    // The map is ordered by start address, so the last string starting at or before the reference
    // is the only one that can contain it. For a string of 5 units at 0x1000, 0x1004 passes,
    // 0x100A passes as the terminating zero, 0x1005 fails for being odd, and 0x100C lies outside.
    auto it = m_strings.upper_bound(text);
    if (it != m_strings.begin()) {
        --it;
        const uintptr_t start = reinterpret_cast<uintptr_t>(it->first);
        const uintptr_t at = reinterpret_cast<uintptr_t>(text);
        if (at >= start && at <= start + it->second->size() * 2 && (at - start) % 2 == 0) return text;
    }
    if (C_Process::IsAnyPoolString(text)) return text;
    *ok = false;
    return nullptr;
}

// Unlike STRCAT or PRINTS, a bad reference here is only logged. The native then gets null, the
// same as for a zero reference.
const char16_t* C_Thread::GetStringArgument(Slot reference) const {
    bool ok = false;
    const char16_t* text = ValidString(reference, &ok);
    if (!ok)
        tpk::DebugPrint("bvm::C_Thread : thread %d passed a native something that is no string (0x%llX)\n", m_id,
                        static_cast<unsigned long long>(reference));
    return text;
}

// The string object lives on the heap and does not move when the map changes, so the pointer
// handed out holds until FreeStrings, even for a short text kept inside the object itself.
const char16_t* C_Thread::AddString(std::u16string text) {
    auto owned = std::make_unique<std::u16string>(std::move(text));
    const char16_t* data = owned->c_str();
    // The terminating zero is counted, so a text of 3 units adds 4. STRCAT checks its limit by the
    // same sum. This must be done before the move below empties the pointer.
    m_stringUnits += owned->size() + 1;
    m_strings.emplace(data, std::move(owned));
    return data;
}

// References still on the stack are not cleared; ValidString simply stops finding them among the
// thread's strings.
void C_Thread::FreeStrings() {
    m_strings.clear();
    m_stringUnits = 0;
}

// Carries out a SYS instruction. A service that cannot finish sets m_blocked and leaves the
// undoing to Step, which restores the instruction pointer and the stack top.
void C_Thread::RunService(uint32_t service) {
    switch (service) {
    case SYS_HALT:
        // Step puts the thread back onto this instruction, so the next step runs HALT again.
        m_blocked = true;
        return;
    case SYS_ATOMIC:
        m_atomic = true;
        m_autoEnd = false;
        // m_ip is already past the SYS, so the mark is the place of the section's first
        // instruction. RunByMode compares against it.
        m_atomicMark = m_ip;
        return;
    case SYS_ATOMIC_EX: {
        if (!Need(1)) return;
        const int32_t v = static_cast<int32_t>(Low(m_stack[static_cast<size_t>(m_top)]));
        --m_top;
        m_atomic = true;
        // A section opened with 1 closes by itself after a native call; with another value it
        // lasts until ATOMIC_END, END or a fault.
        m_autoEnd = v == 1;
        m_atomicMark = m_ip;
        return;
    }
    case SYS_ATOMIC_END:
        m_atomic = false;
        return;
    case SYS_BREAK:
        // The instruction counts as done, unlike a blocked one, so the next run goes on behind it.
        m_break = true;
        return;
    case SYS_WAIT: {
        if (!Need(1)) return;
        const int32_t n = static_cast<int32_t>(Low(m_stack[static_cast<size_t>(m_top)]));
        --m_top;
        if (m_retryCount == 0) m_waitCounter = n;
        m_waitCounter = static_cast<int32_t>(static_cast<uint32_t>(m_waitCounter) - 1u);
        if (m_waitCounter <= 0) m_blocked = true;
        return;
    }
    case SYS_EMPTY_STRING:
        if (!Need(2)) return;
        // Two slots have just been freed, so the push cannot overflow. The reference is recognised
        // by its address in ValidString.
        m_top -= 2;
        PushSlot(reinterpret_cast<uintptr_t>(kEmptyText));
        return;
    case SYS_ZERO:
        Push(0);
        return;
    case SYS_NULL:
        if (!Need(1)) return;
        --m_top;
        // All 64 bits must be zero for ValidString to see a null reference. The Push(0) of
        // SYS_ZERO clears only the low half.
        PushSlot(0);
        return;
    case SYS_STRCAT:
    case SYS_STRCMP: {
        if (!Need(2)) return;
        // Both references are checked before either text is read, and a null one counts as an
        // empty text.
        bool okLeft = false;
        bool okRight = false;
        const char16_t* left = ValidString(m_stack[static_cast<size_t>(m_top - 1)], &okLeft);
        const char16_t* right = ValidString(m_stack[static_cast<size_t>(m_top)], &okRight);
        if (!okLeft || !okRight) {
            Fault("%s of something that is no string", service == SYS_STRCAT ? "STRCAT" : "STRCMP");
            return;
        }
        const std::u16string_view a = left ? std::u16string_view(left) : std::u16string_view();
        const std::u16string_view b = right ? std::u16string_view(right) : std::u16string_view();
        m_top -= 2;
        if (service == SYS_STRCMP) {
            // Code units compared as unsigned 16-bit numbers; the zero unit
            // ends the shorter text first.
            const int c = a.compare(b);
            // The -1 is pushed as 0xFFFFFFFF, which a signed compare reads as negative again.
            Push(static_cast<uint32_t>(c == 0 ? 0 : (c < 0 ? -1 : 1)));
            return;
        }
        // The extra 1 is the terminating zero, as AddString counts it: joining 3 and 4 units needs
        // room for 8.
        if (m_stringUnits + a.size() + b.size() + 1 > kMaxStringUnits) {
            Fault("STRCAT strings above %zu units", kMaxStringUnits);
            return;
        }
        // The joined text is a copy, so neither operand has to outlive the call, and both may be
        // the same string.
        std::u16string joined;
        joined.reserve(a.size() + b.size());
        joined.append(a).append(b);
        PushSlot(reinterpret_cast<uintptr_t>(AddString(std::move(joined))));
        return;
    }
    case SYS_STRFREE:
        FreeStrings();
        return;
    default: {
        // Services without a case of their own only keep the stack in balance, as their table
        // entry says: one that consumes 2 and returns zero leaves the stack one value shorter.
        const ServiceInfo& info = GetServiceInfo(static_cast<int>(service));
        if (!Need(info.consume)) return;
        m_top -= info.consume;
        if (info.returnsZero) Push(0);
        return;
    }
    }
}

// Lends the native a pointer to the top slot and reads the new top from m_nativeTop afterwards. A
// native changes it through NativeReturn or NativeReturnValue; one that calls neither leaves the
// stack height as it was, because the field starts out as the old top.
void C_Thread::CallNative(int32_t table, uint32_t id) {
    Slot* base = m_stack.get();
    Slot* top = base + m_top;
    m_nativeTop = top;
    m_current->CallNative(this, top, table, id);
    // A native that was refused has ended the thread through Fault already; going on could report
    // a second fault over the first.
    if (m_state == kEnded && m_faulted) return;
    // The pointers are compared as integers, since m_nativeTop may be null or point anywhere. Null
    // is how the return helpers say that the new top would lie outside the stack, and it fails the
    // first test.
    const uintptr_t at = reinterpret_cast<uintptr_t>(m_nativeTop);
    const uintptr_t first = reinterpret_cast<uintptr_t>(base);
    if (at < first || at >= first + static_cast<uintptr_t>(m_stackSlots) * sizeof(Slot) ||
        (at - first) % sizeof(Slot) != 0) {
        Fault("native %d:%u left the stack top outside the stack", table, id);
        return;
    }
    m_top = static_cast<int32_t>((at - first) / sizeof(Slot));
}

// Index 0 is the argument pushed first, which lies deepest. With the top at slot 5 and three
// arguments, index 0 is slot 3 and index 2 is slot 5. The top must be at least count, because slot
// 0 holds no value. Anything out of range gives null.
Slot* C_Thread::NativeArgument(Slot* top, int32_t count, int32_t index) {
    const int64_t t = top - m_stack.get();
    if (count < 1 || index < 0 || index >= count || t < count || t >= m_stackSlots) return nullptr;
    return m_stack.get() + (t - (count - 1 - index));
}

// The text goes in as an argument, so a percent sign in it is not taken for a format.
void C_Thread::RefuseNative(const char* what) { Fault("%s", what); }

// Drops the arguments without leaving a result: top slot 5 with three arguments makes slot 2 the
// new top. Slot 0 is allowed and means an empty stack.
void C_Thread::NativeReturn(Slot* top, int32_t count) {
    if (m_restart) {
        m_restart = false;
        return;
    }
    const int64_t t = (top - m_stack.get()) - count;
    m_nativeTop = t >= 0 && t < m_stackSlots ? m_stack.get() + t : nullptr;
}

// The result takes the place of the first argument: with the top at slot 5 and three arguments it
// goes to slot 3. Without arguments it goes to slot 6, like a push. Slot 0 is refused because it
// cannot hold a value, and the slot's high half is kept.
void C_Thread::NativeReturnValue(Slot* top, int32_t count, uint32_t bits) {
    if (m_restart) {
        m_restart = false;
        return;
    }
    const int64_t t = top - m_stack.get();
    const int64_t result = count > 0 ? t - count + 1 : t + 1;
    if (result < 1 || result >= m_stackSlots) {
        m_nativeTop = nullptr;
        return;
    }
    m_stack[static_cast<size_t>(result)] = WithLow(m_stack[static_cast<size_t>(result)], bits);
    m_nativeTop = m_stack.get() + result;
}

// Runs one instruction and returns its operation, which RunByMode needs to recognise native calls.
// OP_END also comes back when nothing was run, because the thread had ended or its instruction
// pointer was outside the image.
int32_t C_Thread::Step() {
    if (m_state == kEnded || m_state == kRemovable) return OP_END;
    // These are taken before the instruction runs, since CALLX, LEAVEX and RET can change the
    // processes. They serve to undo a blocked instruction and to clear m_currentThread on the same
    // process it was set on.
    C_Process* const code = m_codeProcess;
    C_Process* const current = m_current;
    const uint8_t* const start = m_ip;
    const int32_t topBefore = m_top;
    m_instruction = start;
    m_blocked = false;
    m_restart = false;
    m_owner->m_currentThread = this;
    current->m_currentThread = this;

    int32_t op = OP_END;
    if (start < m_codeBegin || start >= m_codeEnd) {
        Fault("instruction pointer outside the image");
    } else {
        const uint8_t instruction = *start;
        const uint8_t* const operand = start + 1;
        op = instruction & kOpMask;
        const int bytes = OperandBytes(instruction);
        if (op >= kOpCount) {
            Fault("undefined operation %d", op);
        } else if (m_codeEnd - operand < bytes) {
            Fault("instruction runs past the end of the image");
        } else {
            uint32_t u = 0;
            int32_t s = 0;
            uint8_t type = 0;
            ReadOperands(instruction, op, operand, &u, &s, &type);
            // The pointer moves on before Execute: CALL and CALLX push it as the return address,
            // and jumps overwrite it.
            m_ip = operand + bytes;
            Execute(op, start, type, u, s);
        }
    }

    if (!m_faulted) {
        if (m_blocked) {
            // A blocked instruction is undone so that it can be tried again. Putting the old top
            // back is enough to restore its operands, because pops do not clear slots. The count
            // of tries lets a service tell its first attempt from a later one, and it returns to 0
            // once an instruction completes.
            ++m_retryCount;
            m_ip = start;
            m_top = topBefore;
            SetCodeProcess(code);
        } else {
            m_retryCount = 0;
        }
    }
    m_owner->m_currentThread = nullptr;
    current->m_currentThread = nullptr;
    return op;
}

// Each case checks its operands first and returns right after a fault, so no half-done result is
// used. u and s are the unsigned and signed operands; start is the instruction's own address, from
// which jumps are counted. Results go into the low half of a slot unless the case uses PushSlot.
void C_Thread::Execute(int32_t op, const uint8_t* start, uint8_t type, uint32_t u, int32_t s) {
    Slot* stack = m_stack.get();
    // Typed operations: bit 1 of the type byte marks the left operand (or a
    // unary operand) as a float, bit 0 the right one.
    const bool leftFloat = (type & kTypeLeftFloat) != 0;
    const bool rightFloat = (type & kTypeRightFloat) != 0;
    switch (op) {
    case OP_NOP:
        return;
    case OP_STORE: {
        if (!Need(2)) return;
        const uint32_t value = Low(stack[m_top]);
        Slot* variable = Variable(static_cast<int32_t>(Low(stack[m_top - 1])));
        if (!variable) return;
        // The left flag is the variable's type and the right one the value's. An int 3 stored to a
        // float variable is written as 0x40400000 (3.0f), yet the stack keeps the unconverted 3 as
        // the result.
        uint32_t stored = value;
        if (leftFloat && !rightFloat) stored = Bits(IntToFloat(value));
        if (!leftFloat && rightFloat) stored = FloatToInt(AsFloat(value));
        *variable = WithLow(*variable, stored);
        m_top -= 1;
        stack[m_top] = WithLow(stack[m_top], value);
        return;
    }
    case OP_POP:
        if (Need(1)) --m_top;
        return;
    case OP_DUP:
        if (Need(1)) Push(Low(stack[m_top]));
        return;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV: {
        if (!Need(2)) return;
        const uint32_t n = Low(stack[m_top - 1]);
        const uint32_t t = Low(stack[m_top]);
        uint32_t result = 0;
        // Ints are added, subtracted and multiplied as unsigned numbers, so they wrap without
        // undefined behaviour: 0x7FFFFFFF + 1 is 0x80000000.
        if (!leftFloat && !rightFloat) {
            switch (op) {
            case OP_ADD: result = n + t; break;
            case OP_SUB: result = n - t; break;
            case OP_MUL: result = n * t; break;
            default: {
                const int32_t a = static_cast<int32_t>(n);
                const int32_t b = static_cast<int32_t>(t);
                if (b == 0) {
                    tpk::DebugPrint("bvm::C_Thread::Step : thread %d: DIV %d by %d gives 0 at offset 0x%X\n", m_id,
                                    a, b, static_cast<uint32_t>(start - m_codeProcess->GetImage()));
                    result = 0;
                } else if (b == -1) {
                    // Int arithmetic wraps: INT_MIN / -1 is INT_MIN, as
                    // 0 - INT_MIN is (the one quotient the processor traps on).
                    result = 0u - n;
                } else {
                    result = static_cast<uint32_t>(a / b);
                }
                break;
            }
            }
        } else {
            // One float operand is enough to make the operation a float one: int 1 plus 0.5f is
            // 1.5f. A float division by zero is not reported and gives infinity or NaN.
            const float a = leftFloat ? AsFloat(n) : IntToFloat(n);
            const float b = rightFloat ? AsFloat(t) : IntToFloat(t);
            float r = 0.0f;
            switch (op) {
            case OP_ADD: r = a + b; break;
            case OP_SUB: r = a - b; break;
            case OP_MUL: r = a * b; break;
            default: r = a / b; break;
            }
            result = Bits(r);
        }
        --m_top;
        stack[m_top] = WithLow(stack[m_top], result);
        return;
    }
    // The type flags are ignored and both operands are read as signed ints. The sign follows the
    // left one: -7 modulo 3 is -1.
    case OP_MOD: {
        if (!Need(2)) return;
        const int32_t a = static_cast<int32_t>(Low(stack[m_top - 1]));
        const int32_t b = static_cast<int32_t>(Low(stack[m_top]));
        int32_t result = 0;
        if (b == 0) {
            tpk::DebugPrint("bvm::C_Thread::Step : thread %d: MOD %d by %d gives 0 at offset 0x%X\n", m_id, a, b,
                            static_cast<uint32_t>(start - m_codeProcess->GetImage()));
        } else if (b != -1) {
            // Any number modulo -1 is 0 (INT_MIN % -1 would trap).
            result = a % b;
        }
        --m_top;
        stack[m_top] = WithLow(stack[m_top], static_cast<uint32_t>(result));
        return;
    }
    case OP_NEG:
    case OP_INC:
    case OP_DEC: {
        if (!Need(1)) return;
        const uint32_t t = Low(stack[m_top]);
        uint32_t result;
        if (leftFloat) {
            // Flipping the sign bit also turns 0.0 into -0.0, which 0 - t would not do.
            if (op == OP_NEG) result = t ^ 0x80000000u;
            else result = Bits(AsFloat(t) + (op == OP_INC ? 1.0f : -1.0f));
        } else {
            // Negation wraps, so INT_MIN stays INT_MIN.
            if (op == OP_NEG) result = 0u - t;
            else result = op == OP_INC ? t + 1u : t - 1u;
        }
        stack[m_top] = WithLow(stack[m_top], result);
        return;
    }
    case OP_SHR:
    case OP_SHL:
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
        if (!Need(2)) return;
        const uint32_t n = Low(stack[m_top - 1]);
        const uint32_t t = Low(stack[m_top]);
        uint32_t result = 0;
        switch (op) {
        // The shift keeps the sign, so -8 shifted right by 1 is -4. The count is cut to 5 bits in
        // both directions, since C++ leaves shifts by 32 or more undefined; 33 shifts by 1.
        case OP_SHR: result = static_cast<uint32_t>(static_cast<int32_t>(n) >> (t & 31)); break;
        case OP_SHL: result = n << (t & 31); break;
        case OP_AND: result = n & t; break;
        case OP_OR: result = n | t; break;
        default: result = n ^ t; break;
        }
        --m_top;
        stack[m_top] = WithLow(stack[m_top], result);
        return;
    }
    case OP_NOT:
        if (Need(1)) stack[m_top] = WithLow(stack[m_top], ~Low(stack[m_top]));
        return;
    case OP_FTOI:
        if (Need(1)) stack[m_top] = WithLow(stack[m_top], FloatToInt(AsFloat(Low(stack[m_top]))));
        return;
    case OP_ITOF:
        if (Need(1)) stack[m_top] = WithLow(stack[m_top], Bits(IntToFloat(Low(stack[m_top]))));
        return;
    case OP_LOAD:
    case OP_LOADL: {
        // LOADL adds its operand to the frame as an unsigned number that may wrap, so frame 100
        // with 0xFFFFFFFE reaches index 98. Variable then checks the sum like any other index.
        const uint32_t index = op == OP_LOAD ? u : static_cast<uint32_t>(m_frame) + u;
        if (Slot* variable = Variable(static_cast<int32_t>(index))) Push(Low(*variable));
        return;
    }
    case OP_PUSHI:
        Push(static_cast<uint32_t>(s));
        return;
    case OP_SETV:
    // Unlike STORE, these take the value off the stack and convert nothing. The value is popped
    // only once the variable is known to exist.
    case OP_STOREL: {
        if (!Need(1)) return;
        const uint32_t index = op == OP_SETV ? u : static_cast<uint32_t>(m_frame) + u;
        if (Slot* variable = Variable(static_cast<int32_t>(index))) {
            *variable = WithLow(*variable, Low(stack[m_top]));
            --m_top;
        }
        return;
    }
    case OP_LADDR:
        // What is pushed is a variable index and not a memory address; STORE and STOREI accept it
        // as their target.
        Push(static_cast<uint32_t>(m_frame) + static_cast<uint32_t>(s));
        return;
    case OP_PUSHS: {
        const char16_t* text = GetCurrentProcess()->GetPoolString(u);
        if (!text) {
            Fault("string pool offset 0x%X outside the pool", u);
            return;
        }
        // A pool reference is a pointer, so the whole slot is written.
        PushSlot(reinterpret_cast<uintptr_t>(text));
        return;
    }
    case OP_FRAMEADD:
        // The new frame is not checked here. A bad one shows when Variable turns down an index
        // built from it.
        m_frame = static_cast<int32_t>(static_cast<uint32_t>(m_frame) + u);
        return;
    case OP_FRAMESUB:
        m_frame = static_cast<int32_t>(static_cast<uint32_t>(m_frame) - u);
        return;
    case OP_LAND:
    case OP_LOR: {
        if (!Need(2)) return;
        // Both operands were computed before this instruction, so nothing is skipped by a short
        // circuit. The result is int 1 or 0 even for floats, whereas a float compare gives 1.0f or
        // 0.0f.
        const bool a = IsTrue(Low(stack[m_top - 1]), leftFloat);
        const bool b = IsTrue(Low(stack[m_top]), rightFloat);
        const bool result = op == OP_LAND ? (a && b) : (a || b);
        --m_top;
        stack[m_top] = WithLow(stack[m_top], result ? 1u : 0u);
        return;
    }
    case OP_LNOT:
        if (Need(1)) stack[m_top] = WithLow(stack[m_top], IsTrue(Low(stack[m_top]), leftFloat) ? 0u : 1u);
        return;
    case OP_LT:
    case OP_LE:
    case OP_EQ:
    case OP_NE:
    case OP_GE:
    case OP_GT: {
        if (!Need(2)) return;
        const uint32_t n = Low(stack[m_top - 1]);
        const uint32_t t = Low(stack[m_top]);
        uint32_t bits;
        if (!leftFloat && !rightFloat) {
            // Ints compare as signed: 0xFFFFFFFF is less than 0.
            bits = Compare(op, static_cast<int32_t>(n), static_cast<int32_t>(t)) ? 1u : 0u;
        } else {
            // NaN compares false except for NE, as IEEE comparisons do.
            const float a = leftFloat ? AsFloat(n) : IntToFloat(n);
            const float b = rightFloat ? AsFloat(t) : IntToFloat(t);
            bits = Bits(Compare(op, a, b) ? 1.0f : 0.0f);
        }
        --m_top;
        stack[m_top] = WithLow(stack[m_top], bits);
        return;
    }
    case OP_JZ:
    case OP_JNZ: {
        if (!Need(1)) return;
        const uint32_t t = Low(stack[m_top]);
        --m_top;
        // The bits themselves are tested, which suits both an int 1 and a float 1.0f from a
        // compare; -0.0 counts as not zero. The equality covers both operations: a 0 jumps under
        // JZ, and a 5 jumps under JNZ because both sides are false.
        if ((t == 0) == (op == OP_JZ)) JumpTo(start, s);
        return;
    }
    case OP_JMP:
        JumpTo(start, s);
        return;
    case OP_CALL:
        // Return addresses are full machine addresses, so the whole slot is written. If the push
        // faults, no jump is made.
        if (PushSlot(reinterpret_cast<uintptr_t>(m_ip))) JumpTo(start, s);
        return;
    case OP_RET: {
        if (!Need(1)) return;
        // All 64 bits of the slot are used, and the address is followed only once an image is
        // found to contain it.
        const auto* address = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(stack[m_top]));
        --m_top;
        // The address belongs to the code it was pushed by: the code running
        // now, or (after LEAVEX) a process on the thread's process stack.
        C_Process* target = m_codeProcess->Contains(address) ? m_codeProcess : nullptr;
        for (auto it = m_processes.rbegin(); !target && it != m_processes.rend(); ++it)
            if ((*it)->Contains(address)) target = *it;
        if (!target) {
            Fault("RET to an address outside the code");
            return;
        }
        // Only the code changes process here. The globals are switched by LEAVEX, which runs
        // before the RET of a cross-process call.
        SetCodeProcess(target);
        m_ip = address;
        return;
    }
    case OP_SYS:
        // The mask keeps the service number below kServiceCount whatever the operand holds.
        RunService(u & (kServiceCount - 1));
        return;
    case OP_NATIVE0:
    case OP_NATIVE1:
    case OP_NATIVE2:
    case OP_NATIVE3:
        CallNative(op - OP_NATIVE0, u);
        return;
    case OP_END:
        // Ends the thread as Fault does but without the fault mark, so Step still resets its retry
        // count.
        m_state = kEnded;
        FreeStrings();
        m_atomic = false;
        return;
    case OP_PRINTV: {
        if (!Need(1)) return;
        const uint32_t t = Low(stack[m_top]);
        if (leftFloat)
            tpk::DebugPrint("%08X:$[f]: %f\n", static_cast<uint32_t>(m_id), static_cast<double>(AsFloat(t)));
        else
            tpk::DebugPrint("%08X:$[i]: 0x%08X, %d\n", static_cast<uint32_t>(m_id), t, static_cast<int32_t>(t));
        --m_top;
        return;
    }
    case OP_PRINTS: {
        if (!Need(1)) return;
        bool ok = false;
        const char16_t* text = ValidString(stack[m_top], &ok);
        if (!ok) {
            Fault("PRINTS of something that is no string");
            return;
        }
        tpk::DebugPrint(u"%08X:$[s]: [%ls]\n", static_cast<uint32_t>(m_id), text ? text : u"");
        --m_top;
        return;
    }
    case OP_PUSH1:
        Push(1);
        return;
    case OP_JNEQ:
    case OP_JEQ: {
        if (!Need(2)) return;
        const uint32_t n = Low(stack[m_top - 1]);
        const uint32_t t = Low(stack[m_top]);
        m_top -= 2;
        // The raw bits are compared without regard to type, so 0.0f and -0.0f differ, and a NaN
        // equals the same bit pattern. Both operands are popped whether or not the jump is taken.
        if ((n != t) == (op == OP_JNEQ)) JumpTo(start, s);
        return;
    }
    case OP_STOREI: {
        if (!Need(2)) return;
        // Writes through an index like STORE, but converts nothing and leaves no result on the
        // stack.
        Slot* variable = Variable(static_cast<int32_t>(Low(stack[m_top - 1])));
        if (!variable) return;
        *variable = WithLow(*variable, Low(stack[m_top]));
        m_top -= 2;
        return;
    }
    case OP_CALLX: {
        const C_Process::ImportEntry* entry = GetCurrentProcess()->GetImport(u);
        if (!entry || !entry->process) {
            Fault("CALLX through unresolved import %u", u);
            return;
        }
        // The order matters: the return address still belongs to the calling code, then the
        // callee's globals come into force, and only then does the code process change. When one
        // of the first two steps faults, the rest is not carried out.
        if (!PushSlot(reinterpret_cast<uintptr_t>(m_ip))) return;
        if (!EnterProcess(entry->process)) return;
        SetCodeProcess(entry->process);
        m_ip = entry->address;
        return;
    }
    case OP_LEAVEX:
        LeaveProcess();
        return;
    default:
        Fault("undefined operation %d", op);
        return;
    }
}

// Runs decoded code from m_ip for as long as it needs nothing from Step. True means that the step
// cap was reached; false means that the instruction at m_ip is left for Step, which includes the
// case where nothing was run.
bool C_Thread::RunPlain(uint32_t* steps, uint32_t cap) {
    if (!m_decoded || m_state != kRunning || *steps >= cap) return false;
    // No straight stretch of code (entries only growing) is longer than the
    // decoded form, so while more than that many steps remain the cap need
    // only be looked at where code goes back: backward jumps, calls, returns
    // and chain links.
    if (m_ip < m_codeBegin || m_ip > m_codeEnd) return false;
    // With 1000 entries the window is 1001. Under a cap of 100000 the wide run stops at its first
    // check from 98999 steps on. Passing a check one step earlier leaves room for a full straight
    // stretch before the next one.
    const uint64_t window = static_cast<uint64_t>(m_decoded->ops.size()) + 1;
    if (cap - *steps > window) {
        const PlainExit exit = RunDecoded<false>(steps, cap, static_cast<uint32_t>(cap - window));
        // Only a stop near the cap goes on to the exact run below; after a plain leave it is
        // Step's turn.
        if (exit != PlainExit::kNearCap) return exit == PlainExit::kCapped;
    }
    // The exact form runs one instruction at a time and looks at the cap after each one, so it
    // stops on the very step that reaches it.
    return RunDecoded<true>(steps, cap, cap) == PlainExit::kCapped;
}

// gcc merges the handlers' dispatches unless told not to; clang has no such
// attribute and keeps them apart by itself.
#if defined(__GNUC__) && !defined(__clang__)
#define VEXARA_DISPATCH_LOOP __attribute__((optimize("no-gcse", "no-crossjumping")))
#else
#define VEXARA_DISPATCH_LOOP
#endif
// Interprets decoded entries with stack top, frame and step count held in local variables, and
// writes them back to the thread on leaving. A handler that cannot run its instruction leaves with
// that instruction undone, and Step then runs it and reports any fault. kExact chooses between
// single handlers checked at every step and fused handlers checked only where code goes back,
// calls or returns.
template <bool kExact>
VEXARA_DISPATCH_LOOP C_Thread::PlainExit C_Thread::RunDecoded(uint32_t* steps, uint32_t cap, uint32_t limit) {
    // One dispatch at the end of every handler (kept apart from the others,
    // so each predicts its own successor).
    static const void* const kHandlers[] = {
        &&op_slow, &&op_nop,  &&op_pushi, &&op_dup,  &&op_pop,  &&op_load, &&op_loadl, &&op_setv,
        &&op_storel, &&op_addi, &&op_subi, &&op_muli, &&op_addf, &&op_subf, &&op_mulf,  &&op_divf,
        &&op_shr,  &&op_shl,  &&op_and,   &&op_or,   &&op_xor,  &&op_not,  &&op_lti,   &&op_lei,
        &&op_eqi,  &&op_nei,  &&op_gei,   &&op_gti,  &&op_cmpf, &&op_negi, &&op_inci,  &&op_deci,
        &&op_negf, &&op_incf, &&op_decf,  &&op_itof, &&op_ftoi, &&op_jz,   &&op_jnz,   &&op_jmp,
        &&op_jeq,  &&op_jneq, &&op_call,  &&op_ret,  &&op_frameadd, &&op_framesub,
        &&op_link,    &&op_load_gg, &&op_load_gl, &&op_load_lg, &&op_load_ll, &&op_load_inc, &&op_load_dec,
        &&op_loadl_inc, &&op_loadl_dec, &&op_dup_setv, &&op_dup_storel, &&op_dup_add, &&op_dup_mul, &&op_framesub_storel,
        &&op_add_setv, &&op_sub_setv, &&op_add_imm, &&op_sub_imm, &&op_mul_imm, &&op_lt_imm, &&op_le_imm,
        &&op_eq_imm, &&op_ne_imm, &&op_ge_imm, &&op_gt_imm, &&op_and_imm, &&op_or_imm, &&op_xor_imm,
        &&op_cmp_branch_less, &&op_cmp_branch_greater, &&op_cmp_branch_equal,
        &&op_imm_cmp_branch_less, &&op_imm_cmp_branch_greater, &&op_imm_cmp_branch_equal,
        &&op_load_imm_cmp_branch_less, &&op_load_imm_cmp_branch_greater, &&op_load_imm_cmp_branch_equal,
        &&op_loadl_imm_cmp_branch_less, &&op_loadl_imm_cmp_branch_greater, &&op_loadl_imm_cmp_branch_equal,
        &&op_step_var, &&op_step_local, &&op_step_var_branch, &&op_step_local_branch,
        &&op_framesub_storel_call, &&op_frameadd_load, &&op_frameadd_loadl, &&op_setv_ret,
        &&op_load_add_imm, &&op_load_sub_imm, &&op_load_mul_imm, &&op_loadl_add_imm, &&op_loadl_sub_imm,
        &&op_loadl_mul_imm, &&op_loadl_setv, &&op_loadl_setv_ret, &&op_square_add, &&op_square_sub,
        &&op_add_setv_ret, &&op_sub_setv_ret, &&op_step_local_call, &&op_local_imm_call,
    };
    // Decoded entries carry indexes into this table, so its order must match the handler
    // numbering. The assertion catches a missing entry but not two swapped ones.
    static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kHandlerCount);
    const DecodedOp* const table = m_decoded->ops.data();
    // Maps a byte offset in the image to the entry for it, as jumps into the loop and returns
    // need.
    const uint32_t* const entryOf = m_decoded->entryOf.data();
    const uint8_t* const begin = m_codeBegin;
    const size_t codeSize = static_cast<size_t>(m_codeEnd - m_codeBegin);
    Slot* const stack = m_stack.get();
    // The view can be held for the whole run because no handler here enters or leaves a process;
    // CALLX and LEAVEX are left to Step.
    Slot* const globals = m_globals;
    Slot* const locals = m_locals.get();
    const uint32_t globalCount = m_globalCount;
    const uint32_t localCount = static_cast<uint32_t>(m_localSlots);
    // The stack's top as a pointer: one register for what a base and an
    // index would take two of.
    Slot* const stackEnd = stack + m_stackSlots;
    // sp points at the top slot itself, so sp - stack is the number of values held. On an empty
    // stack it points at slot 0, which exists and can be read.
    Slot* sp = stack + m_top;
    uint32_t tos = LowOf(sp[0]);
    // The frame as an index into the locals (less globalCount, that is),
    // which is where its slots mostly are.
    uint32_t frame = static_cast<uint32_t>(m_frame) - m_globalCount;
    uint32_t count = *steps;
    // Kept to tell at the end whether any instruction was run.
    const uint32_t first = count;
    // The entry of the instruction to run.
    const DecodedOp* d = table + entryOf[m_ip - begin];
    // Set only by a stop at a cap check; otherwise it stays null and m_instruction is left for
    // Step to set.
    const DecodedOp* last = nullptr;
    PlainExit exit = PlainExit::kLeave;
    (void)cap;
    (void)limit;
    // The slot of a variable index as Variable reads it, or `fail` where
    // Variable would fault (Step then reports it). An index of a global is
    // below globalCount and one of a local at most localCount above it; an
    // index that sign-extends to a negative one (2^31 and up) is neither,
    // and with at most 65,536 slots of each kind an index taken less
    // globalCount below zero is far above localCount. Each form looks first
    // for the kind its instructions name.
#define BVM_GLOBAL_SLOT(index, fail)                 \
    ({                                               \
        const uint32_t i_ = (index);                 \
        Slot* s_;                                    \
        if (__builtin_expect(i_ < globalCount, 1)) { \
            s_ = &globals[i_];                       \
        } else {                                     \
            const uint32_t l_ = i_ - globalCount;    \
            if (l_ >= localCount) fail;              \
            s_ = &locals[l_];                        \
        }                                            \
        s_;                                          \
    })
    // The local form takes the index less globalCount (a frame and an
    // offset from it).
#define BVM_LOCAL_SLOT(local, fail)                 \
    ({                                              \
        const uint32_t l_ = (local);                \
        Slot* s_;                                   \
        if (__builtin_expect(l_ < localCount, 1)) { \
            s_ = &locals[l_];                       \
        } else {                                    \
            const uint32_t i_ = l_ + globalCount;   \
            if (i_ >= globalCount) fail;            \
            s_ = &globals[i_];                      \
        }                                           \
        s_;                                         \
    })
    // The entry a return to `address` goes on at, or `fail` for an address
    // outside the running code (Step takes those).
#define BVM_RETURN_ENTRY(address, fail)                                                                  \
    ({                                                                                                   \
        const uintptr_t at_ = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(begin); \
        if (__builtin_expect(at_ >= codeSize, 0)) fail;                                                  \
        table + entryOf[at_];                                                                            \
    })
// The forms for fused handlers: an index that names no variable falls back to running the first
// instruction alone. BVM_ALONE is defined further down, which works because it is expanded only
// where these are used.
#define globalSlot(index) BVM_GLOBAL_SLOT(index, BVM_ALONE())
#define localSlot(index) BVM_LOCAL_SLOT(index, BVM_ALONE())
    const auto floatOperand = [](uint32_t bits, bool isFloat) { return isFloat ? AsFloat(bits) : IntToFloat(bits); };

// The exact run uses the single handler of an entry, since a fused one adds several steps at once
// and could pass the cap.
#define BVM_DISPATCH() goto* kHandlers[kExact ? d->handler : d->fused]
    // On to the next instruction in order.
#define BVM_NEXT()                                        \
    do {                                                  \
        ++count;                                          \
        if (kExact && count >= cap) {                     \
            last = d;                                     \
            ++d;                                          \
            goto capped;                                  \
        }                                                 \
        ++d;                                              \
        BVM_DISPATCH();                                   \
    } while (0)
    // On to a target; one that goes back (or calls, or returns) looks at the
    // cap in the wide window too.
#define BVM_GO(target, looksAtCap)                                      \
    do {                                                                \
        const DecodedOp* const to = (target);                           \
        ++count;                                                        \
        if (kExact ? count >= cap : ((looksAtCap) && count >= limit)) { \
            last = d;                                                   \
            d = to;                                                     \
            goto stopAtCap;                                             \
        }                                                               \
        d = to;                                                         \
        BVM_DISPATCH();                                                 \
    } while (0)
    // The low bits of the top slot live in `tos`; its high bits stay in the
    // slot, and every slot below is in memory. A pop writes the popped low
    // bits back, so the stack's memory reads as if every step had gone
    // through it (a later push keeps a slot's high bits, as Push does).
#define BVM_SPILL() SetLow(sp[0], tos)
// The value is worked out first because it may itself read tos, as a DUP does. The new slot's
// memory is not written yet; its low half lives in tos until the next spill.
#define BVM_PUSH(value)                                   \
    do {                                                  \
        const uint32_t pushed = (value);                  \
        BVM_SPILL();                                      \
        ++sp;                                             \
        tos = pushed;                                     \
    } while (0)
// The popped low half reaches memory before sp moves down, and tos is loaded from the slot below.
#define BVM_POP()                                         \
    do {                                                  \
        BVM_SPILL();                                      \
        --sp;                                             \
        tos = LowOf(sp[0]);                               \
    } while (0)
// For 7 - 2, tos becomes 5 and the 2 stays in memory one slot above, as a step would leave it.
// With fewer than two values the handler leaves untouched, and Step reports the underflow.
#define BVM_BINARY_INT(expr)                                 \
    do {                                                     \
        if (__builtin_expect(sp - stack < 2, 0)) goto leave; \
        const uint32_t n = LowOf(sp[-1]);                    \
        const uint32_t t = tos;                              \
        BVM_SPILL();                                         \
        --sp;                                                \
        tos = (expr);                                        \
        BVM_NEXT();                                          \
    } while (0)
// The type flags are read for each entry, so one handler serves float, int-float and float-int
// operands.
#define BVM_BINARY_FLOAT(expr)                                                         \
    do {                                                                               \
        if (__builtin_expect(sp - stack < 2, 0)) goto leave;                           \
        const float a = floatOperand(LowOf(sp[-1]), d->type & kTypeLeftFloat);         \
        const float b = floatOperand(tos, d->type & kTypeRightFloat);                  \
        BVM_SPILL();                                                                   \
        --sp;                                                                          \
        tos = Bits(expr);                                                              \
        BVM_NEXT();                                                                    \
    } while (0)
// sp stays where it is, so only tos changes and the slot's memory is brought up to date by a later
// spill.
#define BVM_UNARY(expr)                                      \
    do {                                                     \
        if (__builtin_expect(sp - stack < 1, 0)) goto leave; \
        const uint32_t t = tos;                              \
        tos = (expr);                                        \
        BVM_NEXT();                                          \
    } while (0)
// The slot is looked up first, since that may leave the loop and nothing must have changed by
// then. A distance of 1 to stackEnd means that sp is on the last slot, the same limit as in Grow.
#define BVM_PUSH_VARIABLE(slot)                                  \
    do {                                                         \
        Slot* variable = (slot);                                 \
        if (__builtin_expect(stackEnd - sp <= 1, 0)) goto leave; \
        BVM_PUSH(LowOf(*variable));                              \
        BVM_NEXT();                                              \
    } while (0)
// Only the variable's low half is replaced, as SETV does under Step.
#define BVM_POP_VARIABLE(slot)                               \
    do {                                                     \
        Slot* variable = (slot);                             \
        if (__builtin_expect(sp - stack < 1, 0)) goto leave; \
        SetLow(*variable, tos);                              \
        BVM_POP();                                           \
        BVM_NEXT();                                          \
    } while (0)
// The target is a distance in entries, not in bytes. The test is <= so that an instruction jumping
// to itself is checked against the cap as well.
#define BVM_BRANCH(taken)                                 \
    do {                                                  \
        if (!(taken)) BVM_NEXT();                         \
        const DecodedOp* const target = d + d->arg;       \
        BVM_GO(target, target <= d);                      \
    } while (0)

    BVM_DISPATCH();

op_nop:
    BVM_NEXT();
op_pushi:
    if (__builtin_expect(stackEnd - sp <= 1, 0)) goto leave;
    BVM_PUSH(static_cast<uint32_t>(d->arg));
    BVM_NEXT();
op_dup:
    if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) goto leave;
    BVM_PUSH(tos);
    BVM_NEXT();
op_pop:
    if (__builtin_expect(sp - stack < 1, 0)) goto leave;
    BVM_POP();
    BVM_NEXT();
op_load:
    BVM_PUSH_VARIABLE(BVM_GLOBAL_SLOT(static_cast<uint32_t>(d->arg), goto leave));
// The frame is held less globalCount. With 100 globals, frame 120 is held as 20 and an offset of 3
// reads local 23. Frame 90 is held as -10 modulo 2^32; the sum is no local, and adding 100 back
// finds global 93.
op_loadl:
    BVM_PUSH_VARIABLE(BVM_LOCAL_SLOT(frame + static_cast<uint32_t>(d->arg), goto leave));
op_setv:
    BVM_POP_VARIABLE(BVM_GLOBAL_SLOT(static_cast<uint32_t>(d->arg), goto leave));
op_storel:
    BVM_POP_VARIABLE(BVM_LOCAL_SLOT(frame + static_cast<uint32_t>(d->arg), goto leave));
op_addi: BVM_BINARY_INT(n + t);
op_subi: BVM_BINARY_INT(n - t);
op_muli: BVM_BINARY_INT(n * t);
op_shr: BVM_BINARY_INT(static_cast<uint32_t>(static_cast<int32_t>(n) >> (t & 31)));
op_shl: BVM_BINARY_INT(n << (t & 31));
op_and: BVM_BINARY_INT(n & t);
op_or: BVM_BINARY_INT(n | t);
op_xor: BVM_BINARY_INT(n ^ t);
op_lti: BVM_BINARY_INT(static_cast<int32_t>(n) < static_cast<int32_t>(t) ? 1u : 0u);
op_lei: BVM_BINARY_INT(static_cast<int32_t>(n) <= static_cast<int32_t>(t) ? 1u : 0u);
op_eqi: BVM_BINARY_INT(n == t ? 1u : 0u);
op_nei: BVM_BINARY_INT(n != t ? 1u : 0u);
op_gei: BVM_BINARY_INT(static_cast<int32_t>(n) >= static_cast<int32_t>(t) ? 1u : 0u);
op_gti: BVM_BINARY_INT(static_cast<int32_t>(n) > static_cast<int32_t>(t) ? 1u : 0u);
op_addf: BVM_BINARY_FLOAT(a + b);
op_subf: BVM_BINARY_FLOAT(a - b);
op_mulf: BVM_BINARY_FLOAT(a * b);
op_divf: BVM_BINARY_FLOAT(a / b);
// NaN compares false except for NE, as IEEE comparisons do.
op_cmpf: BVM_BINARY_FLOAT(Compare(d->op, a, b) ? 1.0f : 0.0f);
op_not: BVM_UNARY(~t);
op_negi: BVM_UNARY(0u - t);
op_inci: BVM_UNARY(t + 1u);
op_deci: BVM_UNARY(t - 1u);
op_negf: BVM_UNARY(t ^ 0x80000000u);
op_incf: BVM_UNARY(Bits(AsFloat(t) + 1.0f));
op_decf: BVM_UNARY(Bits(AsFloat(t) - 1.0f));
op_itof: BVM_UNARY(Bits(IntToFloat(t)));
op_ftoi: BVM_UNARY(FloatToInt(AsFloat(t)));
op_jz: {
    if (__builtin_expect(sp - stack < 1, 0)) goto leave;
    // Saved because the pop reloads tos with the value below.
    const uint32_t t = tos;
    BVM_POP();
    BVM_BRANCH(t == 0);
}
op_jnz: {
    if (__builtin_expect(sp - stack < 1, 0)) goto leave;
    const uint32_t t = tos;
    BVM_POP();
    BVM_BRANCH(t != 0);
}
op_jeq: {
    if (__builtin_expect(sp - stack < 2, 0)) goto leave;
    const uint32_t t = tos;
    BVM_POP();
    const uint32_t n = tos;
    BVM_POP();
    BVM_BRANCH(n == t);
}
op_jneq: {
    if (__builtin_expect(sp - stack < 2, 0)) goto leave;
    const uint32_t t = tos;
    BVM_POP();
    const uint32_t n = tos;
    BVM_POP();
    BVM_BRANCH(n != t);
}
op_jmp:
    BVM_BRANCH(true);
op_call: {
    if (__builtin_expect(stackEnd - sp <= 1, 0)) goto leave;
    // The next entry's offset gives the byte behind the call, the same address Step would push.
    // The whole slot is replaced, and tos has to repeat its low half.
    const Slot address = reinterpret_cast<uintptr_t>(begin + d[1].offset);
    BVM_SPILL();
    ++sp;
    sp[0] = address;
    tos = static_cast<uint32_t>(address);
    BVM_GO(d + d->arg, true);
}
op_ret: {
    // Returns within the running code only; the others go by Step.
    if (__builtin_expect(sp - stack < 1, 0)) goto leave;
    // The slot's low half in memory may be out of date, as the current one is in tos, so the
    // address is joined from the slot's high half and tos. The entry is looked up before the pop,
    // which leaves the stack intact for Step when the address lies elsewhere.
    const auto* address =
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(SlotOf(HighOf(sp[0]), tos)));
    const DecodedOp* const back = BVM_RETURN_ENTRY(address, goto leave);
    BVM_POP();
    BVM_GO(back, true);
}
op_link: {
    // Not a step; a link back looks at the cap like a backward jump.
    const DecodedOp* const to = d + d->arg;
    // The exact run needs no check here, because a link adds no step and the count was looked at
    // after the last instruction. d is moved first, so the run resumes at the link's target.
    if (!kExact && to <= d && count >= limit) {
        d = to;
        exit = PlainExit::kNearCap;
        goto leave;
    }
    d = to;
    BVM_DISPATCH();
}
op_frameadd:
    // Wraps like the unsigned sum in Execute; the variable lookups check the result when it is
    // used.
    frame += static_cast<uint32_t>(d->arg);
    BVM_NEXT();
op_framesub:
    frame -= static_cast<uint32_t>(d->arg);
    BVM_NEXT();

    // Pairs, in runs far from the cap. Each checks both halves first and,
    // when one would not run, runs the first alone.
#define BVM_ALONE() goto* kHandlers[d->handler]
// There is no look at the cap, since only the wide run dispatches fused handlers and its window
// leaves room for them.
#define BVM_NEXT2()                                       \
    do {                                                  \
        count += 2;                                       \
        d += 2;                                           \
        BVM_DISPATCH();                                   \
    } while (0)
// Both variables are found and two free slots made sure of before the first push. With a single
// free slot the first load runs alone, and the second then overflows under Step.
#define BVM_LOAD_PAIR(first, second)                                        \
    do {                                                                    \
        Slot* const a = (first);                                            \
        Slot* const b = (second);                                           \
        if (__builtin_expect(stackEnd - sp <= 2, 0)) BVM_ALONE();           \
        BVM_PUSH(LowOf(*a));                                                \
        BVM_PUSH(LowOf(*b));                                                \
        BVM_NEXT2();                                                        \
    } while (0)
// The variable keeps its value and only the loaded copy is stepped. A delta of 0xFFFFFFFF is -1
// modulo 2^32.
#define BVM_LOAD_STEP(slot, delta)                                          \
    do {                                                                    \
        Slot* const a = (slot);                                             \
        if (__builtin_expect(stackEnd - sp <= 1, 0)) BVM_ALONE();           \
        BVM_PUSH(LowOf(*a) + (delta));                                      \
        BVM_NEXT2();                                                        \
    } while (0)
// The pair leaves the stack height as it was, but a free slot is still required: the copy alone
// would overflow without one, and that fault must not be hidden. The copy remains in the slot
// above the top.
#define BVM_DUP_STORE(slot)                                                         \
    do {                                                                            \
        Slot* const v = (slot);                                                     \
        if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) BVM_ALONE(); \
        SetLow(sp[1], tos);                                                         \
        SetLow(*v, tos);                                                            \
        BVM_NEXT2();                                                                \
    } while (0)
// For a subtraction of 7 and 2, the variable gets 5, and the two freed slots keep 5 and 2. Setting
// tos to the result before the pop is what writes the 5 into the lower one.
#define BVM_BINARY_STORE(expr)                                              \
    do {                                                                    \
        Slot* const v = globalSlot(static_cast<uint32_t>(d[1].arg));        \
        if (__builtin_expect(sp - stack < 2, 0)) BVM_ALONE();               \
        const uint32_t n = LowOf(sp[-1]);                                   \
        const uint32_t t = tos;                                             \
        const uint32_t r = (expr);                                          \
        BVM_SPILL();                                                        \
        --sp;                                                               \
        SetLow(*v, r);                                                      \
        tos = r;                                                            \
        BVM_POP();                                                          \
        BVM_NEXT2();                                                        \
    } while (0)
// Stands for a pushed constant and an operation on it. The constant is written to the slot above,
// where the push would have put it, so that slot must exist even though the height does not
// change.
#define BVM_IMMEDIATE(expr)                                                         \
    do {                                                                            \
        if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) BVM_ALONE(); \
        const uint32_t n = tos;                                                     \
        const uint32_t t = static_cast<uint32_t>(d->arg);                           \
        SetLow(sp[1], t);                                                           \
        tos = (expr);                                                               \
        BVM_NEXT2();                                                                \
    } while (0)

op_load_gg: BVM_LOAD_PAIR(globalSlot(static_cast<uint32_t>(d->arg)), globalSlot(static_cast<uint32_t>(d[1].arg)));
op_load_gl: BVM_LOAD_PAIR(globalSlot(static_cast<uint32_t>(d->arg)), localSlot(frame + static_cast<uint32_t>(d[1].arg)));
op_load_lg: BVM_LOAD_PAIR(localSlot(frame + static_cast<uint32_t>(d->arg)), globalSlot(static_cast<uint32_t>(d[1].arg)));
op_load_ll: BVM_LOAD_PAIR(localSlot(frame + static_cast<uint32_t>(d->arg)), localSlot(frame + static_cast<uint32_t>(d[1].arg)));
op_load_inc: BVM_LOAD_STEP(globalSlot(static_cast<uint32_t>(d->arg)), 1u);
op_load_dec: BVM_LOAD_STEP(globalSlot(static_cast<uint32_t>(d->arg)), 0xFFFFFFFFu);
op_loadl_inc: BVM_LOAD_STEP(localSlot(frame + static_cast<uint32_t>(d->arg)), 1u);
op_loadl_dec: BVM_LOAD_STEP(localSlot(frame + static_cast<uint32_t>(d->arg)), 0xFFFFFFFFu);
op_dup_setv: BVM_DUP_STORE(globalSlot(static_cast<uint32_t>(d[1].arg)));
op_dup_storel: BVM_DUP_STORE(localSlot(frame + static_cast<uint32_t>(d[1].arg)));
// The copy is pushed and popped again: it stays in the slot above.
op_dup_add:
    if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) BVM_ALONE();
    SetLow(sp[1], tos);
    tos = tos + tos;
    BVM_NEXT2();
op_dup_mul:
    if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) BVM_ALONE();
    // The copy has to be stored before tos is overwritten by the product.
    SetLow(sp[1], tos);
    tos = tos * tos;
    BVM_NEXT2();
op_framesub_storel: {
    const uint32_t moved = frame - static_cast<uint32_t>(d->arg);
    Slot* const v = localSlot(moved + static_cast<uint32_t>(d[1].arg));
    if (__builtin_expect(sp - stack < 1, 0)) BVM_ALONE();
    // The frame changes only after every check, because falling back runs the frame instruction
    // alone, and it would subtract a second time from a frame already moved.
    frame = moved;
    SetLow(*v, tos);
    BVM_POP();
    BVM_NEXT2();
}
// The left operand is the lower slot, which matters for the subtraction below.
op_add_setv: BVM_BINARY_STORE(n + t);
op_sub_setv: BVM_BINARY_STORE(n - t);
op_add_imm: BVM_IMMEDIATE(n + t);
op_sub_imm: BVM_IMMEDIATE(n - t);
op_mul_imm: BVM_IMMEDIATE(n * t);
op_lt_imm: BVM_IMMEDIATE(static_cast<int32_t>(n) < static_cast<int32_t>(t) ? 1u : 0u);
op_le_imm: BVM_IMMEDIATE(static_cast<int32_t>(n) <= static_cast<int32_t>(t) ? 1u : 0u);
op_eq_imm: BVM_IMMEDIATE(n == t ? 1u : 0u);
op_ne_imm: BVM_IMMEDIATE(n != t ? 1u : 0u);
op_ge_imm: BVM_IMMEDIATE(static_cast<int32_t>(n) >= static_cast<int32_t>(t) ? 1u : 0u);
op_gt_imm: BVM_IMMEDIATE(static_cast<int32_t>(n) > static_cast<int32_t>(t) ? 1u : 0u);
op_and_imm: BVM_IMMEDIATE(n & t);
op_or_imm: BVM_IMMEDIATE(n | t);
op_xor_imm: BVM_IMMEDIATE(n ^ t);

    // Runs ending in a branch or a call: the run's count up to its last
    // instruction, which goes on as a jump does (and is the one a stop
    // names).
#define BVM_RUN_BRANCH(length, taken)                                       \
    do {                                                                    \
        count += (length) - 1;                                              \
        d += (length) - 1;                                                  \
        BVM_BRANCH(taken);                                                  \
    } while (0)
    // The three tests compares come down to, on signed operands; a form's
    // `cond` negates the test into the compare's result, its `step` into
    // whether the branch is taken.
#define BVM_LESS(n, t) (static_cast<int32_t>(n) < static_cast<int32_t>(t))
#define BVM_GREATER(n, t) (static_cast<int32_t>(n) > static_cast<int32_t>(t))
#define BVM_EQUAL(n, t) ((n) == (t))
// GE is a negated less-than. For 5 >= 3 the test 5 < 3 is false, and a cond of 1 turns it into the
// result 1. LE and NE come from greater-than and equality in the same way.
#define BVM_COMPARED(test) (static_cast<uint32_t>(test) ^ d->cond)
// Continuing with 5 >= 3 and a JNZ: the test is false and step is 1, so the branch is taken.
#define BVM_TAKEN(test) ((test) != (d->step != 0))
    // The popped operand and the compare's result (1 or 0) stay in the
    // slots they were left in.
#define BVM_COMPARE_BRANCH(test)                              \
    do {                                                      \
        if (__builtin_expect(sp - stack < 2, 0)) BVM_ALONE(); \
        const uint32_t n = LowOf(sp[-1]);                     \
        const uint32_t t = tos;                               \
        const bool result = test(n, t);                       \
        SetLow(sp[0], t);                                     \
        SetLow(sp[-1], BVM_COMPARED(result));                 \
        sp -= 2;                                              \
        tos = LowOf(sp[0]);                                   \
        const bool taken = BVM_TAKEN(result);                 \
        BVM_RUN_BRANCH(2, taken);                             \
    } while (0)
// Trace for 4 < 9 followed by JZ: the test is true, the two freed slots keep 1 and 9, and the
// branch is not taken because the result is not zero. Two steps are counted.
op_cmp_branch_less: BVM_COMPARE_BRANCH(BVM_LESS);
op_cmp_branch_greater: BVM_COMPARE_BRANCH(BVM_GREATER);
op_cmp_branch_equal: BVM_COMPARE_BRANCH(BVM_EQUAL);
// A constant push, a compare and a branch in one, which pops a single value in all. The outcome is
// worked out before BVM_RUN_BRANCH moves d, because cond and step belong to the first entry while
// the jump distance belongs to the last.
#define BVM_IMM_COMPARE_BRANCH(test)                                                \
    do {                                                                            \
        if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) BVM_ALONE(); \
        const uint32_t n = tos;                                                     \
        const uint32_t t = static_cast<uint32_t>(d->arg);                           \
        const bool result = test(n, t);                                             \
        SetLow(sp[1], t);                                                           \
        SetLow(sp[0], BVM_COMPARED(result));                                        \
        --sp;                                                                       \
        tos = LowOf(sp[0]);                                                         \
        const bool taken = BVM_TAKEN(result);                                       \
        BVM_RUN_BRANCH(3, taken);                                                   \
    } while (0)
op_imm_cmp_branch_less: BVM_IMM_COMPARE_BRANCH(BVM_LESS);
op_imm_cmp_branch_greater: BVM_IMM_COMPARE_BRANCH(BVM_GREATER);
op_imm_cmp_branch_equal: BVM_IMM_COMPARE_BRANCH(BVM_EQUAL);
// Four instructions that leave the stack as high as before, so sp and tos stay and only the two
// slots above are written. With a variable of 3, a constant of 10 and a less-than with JNZ, those
// slots get 1 and 10, and the branch is taken.
#define BVM_LOAD_IMM_CMP_BRANCH(slot, test)                                 \
    do {                                                                    \
        Slot* const v = (slot);                                             \
        if (__builtin_expect(stackEnd - sp <= 2, 0)) BVM_ALONE();           \
        const uint32_t n = LowOf(*v);                                       \
        const uint32_t t = static_cast<uint32_t>(d[1].arg);                 \
        const bool result = test(n, t);                                     \
        BVM_SPILL();                                                        \
        SetLow(sp[1], BVM_COMPARED(result));                                \
        SetLow(sp[2], t);                                                   \
        const bool taken = BVM_TAKEN(result);                               \
        BVM_RUN_BRANCH(4, taken);                                           \
    } while (0)
op_load_imm_cmp_branch_less: BVM_LOAD_IMM_CMP_BRANCH(globalSlot(static_cast<uint32_t>(d->arg)), BVM_LESS);
op_load_imm_cmp_branch_greater: BVM_LOAD_IMM_CMP_BRANCH(globalSlot(static_cast<uint32_t>(d->arg)), BVM_GREATER);
op_load_imm_cmp_branch_equal: BVM_LOAD_IMM_CMP_BRANCH(globalSlot(static_cast<uint32_t>(d->arg)), BVM_EQUAL);
op_loadl_imm_cmp_branch_less: BVM_LOAD_IMM_CMP_BRANCH(localSlot(frame + static_cast<uint32_t>(d->arg)), BVM_LESS);
op_loadl_imm_cmp_branch_greater:
    BVM_LOAD_IMM_CMP_BRANCH(localSlot(frame + static_cast<uint32_t>(d->arg)), BVM_GREATER);
op_loadl_imm_cmp_branch_equal: BVM_LOAD_IMM_CMP_BRANCH(localSlot(frame + static_cast<uint32_t>(d->arg)), BVM_EQUAL);
    // The stepped value is left in the two slots above the top, as the
    // push, the copy and the store leave it.
#define BVM_STEP_VARIABLE(slot)                                                              \
    do {                                                                                     \
        Slot* const v = (slot);                                                              \
        if (__builtin_expect(stackEnd - sp <= 2, 0)) BVM_ALONE();                            \
        const uint32_t r = LowOf(*v) + static_cast<uint32_t>(static_cast<int32_t>(d->step)); \
        SetLow(*v, r);                                                                       \
        SetLow(sp[2], r);                                                                    \
        BVM_PUSH(r);                                                                         \
        count += 3;                                                                          \
        d += 3;                                                                              \
        BVM_NEXT();                                                                          \
    } while (0)
// Covers a load, a step by d->step, a copy and a store, with the new value left on the stack. From
// 5 with a step of -1, the variable, the new top and the slot above it all become 4. Four steps
// are counted, the last one by BVM_NEXT.
op_step_var: BVM_STEP_VARIABLE(globalSlot(static_cast<uint32_t>(d->arg)));
op_step_local: BVM_STEP_VARIABLE(localSlot(frame + static_cast<uint32_t>(d->arg)));
// The same run with a branch behind it that takes the value off again, so sp does not move. With
// cond 1 it branches on a value that is not zero: a counter going from 1 to 0 falls through, and
// one going from 2 to 1 jumps.
#define BVM_STEP_VARIABLE_BRANCH(slot)                                                       \
    do {                                                                                     \
        Slot* const v = (slot);                                                              \
        if (__builtin_expect(stackEnd - sp <= 2, 0)) BVM_ALONE();                            \
        const uint32_t r = LowOf(*v) + static_cast<uint32_t>(static_cast<int32_t>(d->step)); \
        SetLow(*v, r);                                                                       \
        BVM_SPILL();                                                                         \
        SetLow(sp[1], r);                                                                    \
        SetLow(sp[2], r);                                                                    \
        const bool taken = (r != 0) == (d->cond != 0);                                       \
        BVM_RUN_BRANCH(5, taken);                                                            \
    } while (0)
op_step_var_branch: BVM_STEP_VARIABLE_BRANCH(globalSlot(static_cast<uint32_t>(d->arg)));
op_step_local_branch: BVM_STEP_VARIABLE_BRANCH(localSlot(frame + static_cast<uint32_t>(d->arg)));
op_framesub_storel_call: {
    const uint32_t moved = frame - static_cast<uint32_t>(d->arg);
    Slot* const v = localSlot(moved + static_cast<uint32_t>(d[1].arg));
    // No free slot is asked for, since the store gives up the one that the call then uses.
    if (__builtin_expect(sp - stack < 1, 0)) BVM_ALONE();
    frame = moved;
    SetLow(*v, tos);
    // The stored value's slot takes the return address.
    const Slot address = reinterpret_cast<uintptr_t>(begin + d[3].offset);
    sp[0] = address;
    tos = static_cast<uint32_t>(address);
    // d moves onto the call, whose own arg is the jump distance; BVM_GO counts the third step.
    count += 2;
    d += 2;
    BVM_GO(d + d->arg, true);
}
// The load uses the moved frame, but the frame itself is assigned only after the checks, so a
// fallback starts from the old one.
#define BVM_FRAME_ADD_LOAD(local)                                                                                                     \
    do {                                                                                                                              \
        const uint32_t moved = frame + static_cast<uint32_t>(d->arg);                                                                 \
        Slot* const v = ((local) ? localSlot(moved + static_cast<uint32_t>(d[1].arg)) : globalSlot(static_cast<uint32_t>(d[1].arg))); \
        if (__builtin_expect(stackEnd - sp <= 1, 0)) BVM_ALONE();                                                                     \
        frame = moved;                                                                                                                \
        BVM_PUSH(LowOf(*v));                                                                                                          \
        BVM_NEXT2();                                                                                                                  \
    } while (0)
op_frameadd_load: BVM_FRAME_ADD_LOAD(false);
op_frameadd_loadl: BVM_FRAME_ADD_LOAD(true);
    // The immediate is left in the slot above the new value, as the push
    // and the operation leave it.
#define BVM_LOAD_IMMEDIATE(slot, expr)                                      \
    do {                                                                    \
        Slot* const v = (slot);                                             \
        if (__builtin_expect(stackEnd - sp <= 2, 0)) BVM_ALONE();           \
        const uint32_t n = LowOf(*v);                                       \
        const uint32_t t = static_cast<uint32_t>(d[1].arg);                 \
        BVM_SPILL();                                                        \
        SetLow(sp[2], t);                                                   \
        ++sp;                                                               \
        tos = (expr);                                                       \
        count += 2;                                                         \
        d += 2;                                                             \
        BVM_NEXT();                                                         \
    } while (0)
// A load, a constant push and an operation. A variable of 10 less the constant 3 leaves 7 as the
// new top and the 3 in the slot above it, which is why two free slots are needed.
op_load_add_imm: BVM_LOAD_IMMEDIATE(globalSlot(static_cast<uint32_t>(d->arg)), n + t);
op_load_sub_imm: BVM_LOAD_IMMEDIATE(globalSlot(static_cast<uint32_t>(d->arg)), n - t);
op_load_mul_imm: BVM_LOAD_IMMEDIATE(globalSlot(static_cast<uint32_t>(d->arg)), n * t);
op_loadl_add_imm: BVM_LOAD_IMMEDIATE(localSlot(frame + static_cast<uint32_t>(d->arg)), n + t);
op_loadl_sub_imm: BVM_LOAD_IMMEDIATE(localSlot(frame + static_cast<uint32_t>(d->arg)), n - t);
op_loadl_mul_imm: BVM_LOAD_IMMEDIATE(localSlot(frame + static_cast<uint32_t>(d->arg)), n * t);
op_loadl_setv: {
    Slot* const from = localSlot(frame + static_cast<uint32_t>(d->arg));
    Slot* const to = globalSlot(static_cast<uint32_t>(d[1].arg));
    // The value passes through the stack and is gone again, so one free slot is required and sp
    // and tos end as they were.
    if (__builtin_expect(stackEnd - sp <= 1, 0)) BVM_ALONE();
    const uint32_t value = LowOf(*from);
    SetLow(*to, value);
    SetLow(sp[1], value);
    BVM_NEXT2();
}
op_loadl_setv_ret: {
    Slot* const from = localSlot(frame + static_cast<uint32_t>(d->arg));
    Slot* const to = globalSlot(static_cast<uint32_t>(d[1].arg));
    if (__builtin_expect(sp - stack < 1 || stackEnd - sp <= 1, 0)) BVM_ALONE();
    const auto* address =
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(SlotOf(HighOf(sp[0]), tos)));
    // The return target is looked up before the variable is written. An address outside the
    // running code can then still fall back with nothing done.
    const DecodedOp* const back = BVM_RETURN_ENTRY(address, BVM_ALONE());
    const uint32_t value = LowOf(*from);
    SetLow(*to, value);
    SetLow(sp[1], value);
    BVM_POP();
    count += 2;
    d += 2;
    BVM_GO(back, true);
}
    // What the pushes, the copy and the operations leave above the top:
    // the result, the square and the value squared.
#define BVM_SQUARE_INTO(expr)                                               \
    do {                                                                    \
        Slot* const a = globalSlot(static_cast<uint32_t>(d->arg));          \
        Slot* const b = globalSlot(static_cast<uint32_t>(d[1].arg));        \
        Slot* const into = globalSlot(static_cast<uint32_t>(d[5].arg));     \
        if (__builtin_expect(stackEnd - sp <= 3, 0)) BVM_ALONE();           \
        const uint32_t n = LowOf(*a);                                       \
        const uint32_t y = LowOf(*b);                                       \
        const uint32_t t = y * y;                                           \
        const uint32_t r = (expr);                                          \
        SetLow(*into, r);                                                   \
        BVM_SPILL();                                                        \
        SetLow(sp[1], r);                                                   \
        SetLow(sp[2], t);                                                   \
        SetLow(sp[3], y);                                                   \
        count += 5;                                                         \
        d += 5;                                                             \
        BVM_NEXT();                                                         \
    } while (0)
// Six instructions: two loads, a copy, a multiplication, this operation and a store. With 10 and 3
// the square is 9 and the stored result 19, and the slots above the top keep 19, 9 and 3. Both
// variables are read before the store, so the target may be one of them.
op_square_add: BVM_SQUARE_INTO(n + t);
op_square_sub: BVM_SQUARE_INTO(n - t);
// The stack holds the return address below the two operands, so three values are needed and three
// are dropped. The address comes from memory alone, as only the top slot has its low half in tos.
#define BVM_BINARY_STORE_RETURN(expr)                                                                                          \
    do {                                                                                                                       \
        Slot* const v = globalSlot(static_cast<uint32_t>(d[1].arg));                                                           \
        if (__builtin_expect(sp - stack < 3, 0)) BVM_ALONE();                                                                  \
        const auto* address = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(SlotOf(HighOf(sp[-2]), LowOf(sp[-2])))); \
        const DecodedOp* const back = BVM_RETURN_ENTRY(address, BVM_ALONE());                                                  \
        const uint32_t n = LowOf(sp[-1]);                                                                                      \
        const uint32_t t = tos;                                                                                                \
        const uint32_t r = (expr);                                                                                             \
        SetLow(*v, r);                                                                                                         \
        SetLow(sp[0], t);                                                                                                      \
        SetLow(sp[-1], r);                                                                                                     \
        sp -= 3;                                                                                                               \
        tos = LowOf(sp[0]);                                                                                                    \
        count += 2;                                                                                                            \
        d += 2;                                                                                                                \
        BVM_GO(back, true);                                                                                                    \
    } while (0)
// With 7 and 2 on top, the addition stores 9 and returns; the freed operand slots keep 9 and 2.
op_add_setv_ret: BVM_BINARY_STORE_RETURN(n + t);
op_sub_setv_ret: BVM_BINARY_STORE_RETURN(n - t);
    // The argument's frame is made after it is read; the slot it was
    // pushed to takes the return address.
#define BVM_CALL_WITH(first, value)                                                          \
    do {                                                                                     \
        const uint32_t moved = frame - static_cast<uint32_t>(d[first].arg);                  \
        Slot* const argument = localSlot(moved + static_cast<uint32_t>(d[(first) + 1].arg)); \
        frame = moved;                                                                       \
        SetLow(*argument, value);                                                            \
        BVM_SPILL();                                                                         \
        ++sp;                                                                                \
        const Slot address = reinterpret_cast<uintptr_t>(begin + d[(first) + 3].offset);     \
        sp[0] = address;                                                                     \
        tos = static_cast<uint32_t>(address);                                                \
        count += (first) + 2;                                                                \
        d += (first) + 2;                                                                    \
        BVM_GO(d + d->arg, true);                                                            \
    } while (0)
// Five instructions: a local is loaded, stepped, passed through a new frame and given to a call.
// The local itself is not changed. Its value is read before BVM_CALL_WITH moves the frame, because
// its offset counts from the old one.
op_step_local_call: {
    Slot* const v = localSlot(frame + static_cast<uint32_t>(d->arg));
    if (__builtin_expect(stackEnd - sp <= 1, 0)) BVM_ALONE();
    const uint32_t value = LowOf(*v) + static_cast<uint32_t>(static_cast<int32_t>(d->step));
    BVM_CALL_WITH(2, value);
}
op_local_imm_call: {
    Slot* const v = localSlot(frame + static_cast<uint32_t>(d->arg));
    if (__builtin_expect(stackEnd - sp <= 2, 0)) BVM_ALONE();
    const uint32_t k = static_cast<uint32_t>(d[1].arg);
    // The third entry's single handler tells which operation the run holds. A local of 10 and a
    // constant of 1 pass 11 for an addition, or 9 for a subtraction.
    const uint32_t value = d[2].handler == kAddI ? LowOf(*v) + k : LowOf(*v) - k;
    // This comes before the argument's slot is checked, but a fallback does not suffer from it:
    // the slot is above the top, and pushing the constant singly would leave the same low half
    // there.
    SetLow(sp[2], k);
    BVM_CALL_WITH(3, value);
}
op_setv_ret: {
    Slot* const v = globalSlot(static_cast<uint32_t>(d->arg));
    if (__builtin_expect(sp - stack < 2, 0)) BVM_ALONE();
    // The value is on top and the return address below it, so the address can be read whole from
    // memory.
    const auto* address = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(SlotOf(HighOf(sp[-1]), LowOf(sp[-1]))));
    const DecodedOp* const back = BVM_RETURN_ENTRY(address, BVM_ALONE());
    SetLow(*v, tos);
    BVM_SPILL();
    sp -= 2;
    tos = LowOf(sp[0]);
    ++count;
    ++d;
    BVM_GO(back, true);
}

stopAtCap:
    // The exact run ends at the cap; the wide one hands over to it.
    if (kExact) goto capped;
    exit = PlainExit::kNearCap;
    goto leave;
capped:
    exit = PlainExit::kCapped;
    goto leave;
// Instructions without a handler here, such as services and native calls, end the run in the same
// way as one that cannot go on: d still names them, and Step carries them out.
op_slow:
leave:
#undef BVM_DISPATCH
#undef BVM_NEXT
#undef BVM_GO
#undef BVM_BINARY_INT
#undef BVM_BINARY_FLOAT
#undef BVM_UNARY
#undef BVM_PUSH_VARIABLE
#undef BVM_POP_VARIABLE
#undef BVM_BRANCH
#undef BVM_SPILL
#undef BVM_PUSH
#undef BVM_POP
#undef BVM_ALONE
#undef BVM_NEXT2
#undef BVM_LOAD_PAIR
#undef BVM_LOAD_STEP
#undef BVM_DUP_STORE
#undef BVM_BINARY_STORE
#undef BVM_IMMEDIATE
#undef BVM_RUN_BRANCH
#undef BVM_LESS
#undef BVM_GREATER
#undef BVM_EQUAL
#undef BVM_COMPARED
#undef BVM_TAKEN
#undef BVM_COMPARE_BRANCH
#undef BVM_IMM_COMPARE_BRANCH
#undef BVM_LOAD_IMM_CMP_BRANCH
#undef BVM_STEP_VARIABLE
#undef BVM_STEP_VARIABLE_BRANCH
#undef BVM_FRAME_ADD_LOAD
#undef BVM_LOAD_IMMEDIATE
#undef BVM_SQUARE_INTO
#undef BVM_BINARY_STORE_RETURN
#undef BVM_CALL_WITH
#undef BVM_GLOBAL_SLOT
#undef BVM_RETURN_ENTRY
#undef BVM_LOCAL_SLOT
#undef globalSlot
#undef localSlot
    // From here on the thread's fields must be exactly what single steps would have left. The high
    // half of the top is already in its slot, so only tos has to be written.
    SetLow(sp[0], tos);
    m_ip = begin + d->offset;
    // Step names the instruction it runs itself; a stop at the cap names the
    // last one run here.
    if (last) m_instruction = begin + last->offset;
    m_top = static_cast<int32_t>(sp - stack);
    // Adding globalCount undoes the subtraction made on entry; both are modulo 2^32, so a frame
    // below the locals comes back unchanged too.
    m_frame = static_cast<int32_t>(frame + globalCount);
    // Completed instructions reset the retry count, as in Step. If nothing was run it must stay,
    // because the instruction at m_ip may be a blocked one about to be tried again.
    if (count != first) m_retryCount = 0;
    *steps = count;
    return exit;
}

// Runs until the mode calls for a pause, the thread ends or the cap is reached, and returns true
// for these. False means that an atomic section closed itself after a native call, which makes
// RunUntilPause stop.
bool C_Thread::RunByMode(uint32_t* steps) {
    const uint32_t cap = m_owner->GetStepCap();
    const auto capped = [&] {
        tpk::DebugPrint("bvm::C_Thread::RunUntilPause : thread %d ran %u steps without pausing; the run ends as a "
                        "break\n",
                        m_id, *steps);
        // The break mark also ends the loop in RunUntilPause, which would otherwise continue an
        // open atomic section.
        m_break = true;
        return true;
    };
    do {
        // Plain code cannot block, break or call a native, so the mode's tests are needed only
        // after Step. The one-step mode has to bypass this, as it would run many instructions at
        // once.
        if (m_runMode != kRunOneStep && RunPlain(steps, cap)) return capped();
        const int32_t op = Step();
        ++*steps;
        // If the native directly behind the opening service blocked, m_ip is back at the mark; the
        // section then stays open for the next try.
        if (m_runMode != kRunOneStep && m_atomic && m_autoEnd && IsNativeCall(op) && m_ip != m_atomicMark) {
            m_atomic = false;
            return false;
        }
        bool stop;
        // Running until a break ignores blocking, so a blocked instruction is tried again in this
        // loop until a break, the thread's end or the cap.
        switch (m_runMode) {
        case kRunOneStep: stop = true; break;
        case kRunUntilNative: stop = IsNativeCall(op) || m_blocked || m_break; break;
        case kRunUntilBreak: stop = m_break; break;
        default: stop = m_blocked || m_break; break;
        }
        // The cap also holds where an atomic section would go on after a stop.
        const bool goesOn = !stop || (m_atomic && !m_break);
        // An ended thread is not reported as capped, even if its last step was also the last one
        // allowed.
        if (goesOn && *steps >= cap && m_state == kRunning) return capped();
        if (stop) return true;
    } while (m_state == kRunning);
    return true;
}

// Runs a ready or running thread up to its next pause and returns its state; a thread in another
// state is not run.
int32_t C_Thread::RunUntilPause() {
    if (m_state == kReady) m_state = kRunning;
    uint32_t steps = 0;
    if (m_state == kRunning) {
        // A pause inside an open atomic section does not count, so the run is taken up again
        // unless a break was asked for. The step count carries over, which makes the cap hold for
        // the whole call and not for each pass.
        while (RunByMode(&steps) && m_atomic && !m_break && m_state == kRunning) {
        }
    }
    // Cleared on the way out so that this break does not stop the next call as well.
    m_break = false;
    return m_state;
}

}  // namespace bvm
