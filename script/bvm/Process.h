#pragma once
// A loaded ".bvm" program of the bytecode machine: the file image used in
// place, its global variables, its threads and its resolved imports.
//
// The image is little-endian and is never converted. Offsets in it are byte
// offsets from its first byte (function code offsets from the code base);
// strings are zero-ended UTF-16 units. SetImage checks every header offset,
// count, table and name against the image size and refuses an image that
// fails, so nothing is ever read outside it; the running threads check the
// rest (indices, stack depth, jump targets, string references).
//
// Main thread only (the thread that runs the missions); nothing is locked.
// The owner keeps the image alive for the process's lifetime and destroys the
// process through its virtual destructor, which destroys its threads. Linked
// processes must outlive every thread that may call into them.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "script/bvm/Decoded.h"
#include "script/bvm/SyncObject.h"

namespace bvm {

class C_Thread;

// One 8-byte slot of an evaluation stack, a local area or the globals. Ints
// and floats live in the low 32 bits; string references and return addresses
// use all 64.
using Slot = uint64_t;

// Header fields of the image (byte offsets).
namespace image {
constexpr size_t kFlags = 0x14;  // bit 0: the code form compared by Link
constexpr size_t kGlobalCount = 0x18;
constexpr size_t kFunctionCount = 0x20;
constexpr size_t kFunctionTable = 0x24;
constexpr size_t kStackSlots = 0x28;
constexpr size_t kLocalSlots = 0x2C;
constexpr size_t kInitializer = 0x30;
constexpr size_t kCodeBase = 0x34;
constexpr size_t kStringPool = 0x38;
constexpr size_t kModuleName = 0x3C;
constexpr size_t kImportCount = 0x40;
constexpr size_t kImportTable = 0x44;
constexpr size_t kHeaderSize = 0x48;
// Function entry: code offset (from the code base), name offset, 4 bytes,
// signed argument count byte, 3 bytes.
constexpr size_t kFunctionEntrySize = 16;
constexpr size_t kFunctionArgCount = 0x0C;
// Import entry: module name offset, function name offset.
constexpr size_t kImportEntrySize = 8;
}  // namespace image

// A function table entry, decoded.
struct FunctionInfo {
    int32_t codeOffset = 0;  // from the code base
    int32_t nameOffset = 0;  // from the image start
    int32_t argCount = 0;    // 0 when the stored byte is 0 or negative
};

class C_Process {
public:
    // Limits of the header's slot counts (globals, stack, locals): larger
    // images are refused.
    static constexpr uint32_t kMaxSlots = 65536;
    // Steps one RunUntilPause may take before it ends as a break.
    static constexpr uint32_t kDefaultStepCap = 1000000;
    // Deepest nesting of cross-process calls on one thread.
    static constexpr size_t kMaxProcessDepth = 64;

    // A resolved import: the process holding the function and the code
    // address to continue at; both null when unresolved.
    struct ImportEntry {
        C_Process* process = nullptr;
        const uint8_t* address = nullptr;
    };

    C_Process();
    C_Process(const C_Process&) = delete;
    C_Process& operator=(const C_Process&) = delete;
    virtual ~C_Process();

    // The native functions: called by NATIVE0..NATIVE3 with the calling
    // thread, its stack top slot, the table (0 to 3) and the id. The contract
    // is C_Thread's (see NativeReturn). The base does nothing.
    virtual void CallNative(C_Thread* thread, Slot* stackTop, int32_t table, uint32_t id);
    // Formats at most 512 UTF-16 units and writes them as one trace line.
    virtual void PrintV(const char16_t* format, va_list args);
    void Print(const char16_t* format, ...);

    // Checks the image and makes it the process's program; the globals
    // become G zero slots. The image must start at an even address (its
    // strings are handed out as UTF-16 text). False, with a trace line and
    // no image, when any check fails or threads still exist.
    bool SetImage(const void* data, size_t size);
    bool HasImage() const { return m_image != nullptr; }
    const uint8_t* GetImage() const { return m_image; }
    size_t GetImageSize() const { return m_size; }
    bool Contains(const uint8_t* address) const {
        return m_image && address >= m_image && address < m_image + m_size;
    }
    // The image's code decoded once; null for an image run on Step alone.
    const DecodedCode* GetDecoded() const { return m_decoded.Empty() ? nullptr : &m_decoded; }
    uint8_t GetFlags() const { return m_flags; }
    uint32_t GetGlobalCount() const { return m_globalCount; }
    uint32_t GetStackSlots() const { return m_stackSlots; }
    uint32_t GetLocalSlots() const { return m_localSlots; }
    std::u16string GetModuleName() const;

    // The processes the imports are resolved against, searched in order.
    void AddLinkedProcess(C_Process* process);
    // Resolves every import; an import whose module is not linked, whose
    // function is missing, whose code form differs or whose code address
    // falls outside its module stays unresolved (traced, except the code
    // form, which is refused silently).
    void Link();
    uint32_t GetImportCount() const { return static_cast<uint32_t>(m_imports.size()); }
    // Null when the index is out of range.
    const ImportEntry* GetImport(uint32_t index) const;

    // Runs the initializer code once on a temporary thread in run mode 2.
    // True when it reached its end; false (traced) when it ended by a fault,
    // paused by a break or the step cap, or there is no image.
    bool RunInitializer();

    // The first function table entry whose name equals the text exactly; -1
    // when none (or no image).
    int32_t FindFunction(const char16_t* name) const;
    int32_t GetFunctionCount() const { return static_cast<int32_t>(m_functionCount); }
    FunctionInfo GetFunction(int32_t index) const;
    std::u16string GetFunctionName(int32_t index) const;

    // A new thread, Ready, on the named function with its arguments (as
    // many as the function declares; missing ones are 0), or on the
    // initializer for a null name. Null, with nothing created, when no
    // function has the name, there is no image, or the arguments do not fit
    // the stack.
    C_Thread* CreateThread(const char16_t* name, std::span<const Slot> args = {});
    // Unlinks and destroys the thread; false when it is not in the list.
    // Never called for the thread that is executing.
    bool RemoveThread(C_Thread* thread);
    const std::vector<std::unique_ptr<C_Thread>>& GetThreads() const { return m_threads; }

    // The thread whose instruction is executing (natives read it); null
    // between steps.
    C_Thread* GetCurrentThread() const { return m_currentThread; }
    C_CriticalSection& GetCriticalSection() { return m_criticalSection; }

    Slot* GetGlobals() { return m_globals.data(); }
    int32_t GetGlobalInt(uint32_t index) const;
    float GetGlobalFloat(uint32_t index) const;

    void SetStepCap(uint32_t steps) { m_stepCap = steps == 0 ? 1 : steps; }
    uint32_t GetStepCap() const { return m_stepCap; }

    // The literal at the string pool + offset (bit 0 cleared); null when it
    // does not lie inside the pool with its zero unit inside the image.
    const char16_t* GetPoolString(uint32_t offset) const;
    // True when the text starts inside this process's string pool at a unit
    // whose zero end lies inside the image.
    bool IsPoolString(const char16_t* text) const;
    // The same question over every process that has an image.
    static bool IsAnyPoolString(const char16_t* text);

private:
    friend class C_Thread;

    void ClearImage();
    uint32_t ReadU32(size_t offset) const;
    int32_t ReadI32(size_t offset) const { return static_cast<int32_t>(ReadU32(offset)); }
    // Units of the zero-ended string at offset, or -1 when it does not end
    // inside the image.
    int64_t StringUnits(int64_t offset) const;
    bool NameEquals(int32_t offset, const char16_t* text) const;
    std::u16string ReadName(int32_t offset) const;
    bool Refuse(const char* reason);
    // The code address an import resolves to in this (the callee) process,
    // null when it falls outside the image.
    const uint8_t* ImportTarget(const FunctionInfo& function) const;

    const uint8_t* m_image = nullptr;
    size_t m_size = 0;
    uint8_t m_flags = 0;
    uint32_t m_globalCount = 0;
    uint32_t m_functionCount = 0;
    uint32_t m_functionTable = 0;
    uint32_t m_stackSlots = 0;
    uint32_t m_localSlots = 0;
    uint32_t m_initializer = 0;
    uint32_t m_codeBase = 0;
    uint32_t m_stringPool = 0;
    // Highest pool offset at which a literal still ends inside the image;
    // -1 when none does.
    int64_t m_poolLimit = -1;
    uint32_t m_moduleName = 0;
    uint32_t m_importTable = 0;

    std::vector<std::unique_ptr<C_Thread>> m_threads;
    std::vector<Slot> m_globals;
    DecodedCode m_decoded;
    C_Thread* m_currentThread = nullptr;
    C_CriticalSection m_criticalSection;
    std::vector<C_Process*> m_linked;
    std::vector<ImportEntry> m_imports;
    uint32_t m_stepCap = kDefaultStepCap;
};

}  // namespace bvm
