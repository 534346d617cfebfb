/*
 * Validates a program image once, then serves functions, globals, literals and imports straight
 * from its bytes. The name readers have no bounds checks of their own and rely on what SetImage
 * proved. A process is given its image first, then its linked processes, which need their own
 * images before Link can match them by module name. Threads are created and owned here. A locked
 * registry shared by the processes lets a literal be recognised whichever image holds it.
 */
#include "script/bvm/Process.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "script/bvm/Instruction.h"
#include "script/bvm/Thread.h"

namespace bvm {

namespace {

// Every process with an image, so that a string reference on a stack can be
// told from a forged one wherever the literal came from.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
std::vector<const C_Process*>& Registry() {
    static std::vector<const C_Process*> processes;
    return processes;
}

void Register(const C_Process* process) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().push_back(process);
}

void Unregister(const C_Process* process) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto& list = Registry();
    // A refused image reaches this through ClearImage without having been registered; erasing
    // nothing is then harmless.
    list.erase(std::remove(list.begin(), list.end(), process), list.end());
}

// A table of `count` entries of `entrySize` bytes at `offset` lies inside
// `size` bytes.
bool TableFits(int64_t offset, uint64_t count, uint64_t entrySize, uint64_t size) {
    // An empty table passes with any offset, even a negative one, since no entry of it is read.
    if (count == 0) return true;
    // The division comes first so that the product cannot overflow. With size 100 and 16-byte
    // entries at most 6 fit, and 6 entries (96 bytes) must start at offset 4 or lower.
    return offset >= 0 && count <= size / entrySize && static_cast<uint64_t>(offset) + count * entrySize <= size;
}

constexpr size_t kPrintUnits = 512;

}  // namespace

C_Process::C_Process() = default;

C_Process::~C_Process() {
    // Threads go first, while the image, globals and decoded code still exist. Left to member
    // destruction they would outlive the globals, which are declared after them.
    m_threads.clear();
    if (m_image) Unregister(this);
}

void C_Process::CallNative(C_Thread*, Slot*, int32_t, uint32_t) {}

void C_Process::PrintV(const char16_t* format, va_list args) {
    std::u16string text = tpk::FormatWideStringV(format, args);
    if (text.size() > kPrintUnits) text.resize(kPrintUnits);
    tpk::DebugPrint(u"%ls\n", text.c_str());
}

void C_Process::Print(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    // PrintV is virtual, so an override receives this output too.
    PrintV(format, args);
    va_end(args);
}

// The caller must have shown that four bytes lie inside the image; the offset need not be aligned.
uint32_t C_Process::ReadU32(size_t offset) const { return tpk::LoadUnaligned<uint32_t>(m_image + offset); }

int64_t C_Process::StringUnits(int64_t offset) const {
    if (offset < 0 || static_cast<uint64_t>(offset) >= m_size) return -1;
    // Reads whole units only, so a lone last byte is never taken for half of a terminator.
    for (uint64_t at = static_cast<uint64_t>(offset); at + 2 <= m_size; at += 2) {
        if (tpk::LoadUnaligned<uint16_t>(m_image + at) == 0) return static_cast<int64_t>(at - offset) / 2;
    }
    return -1;
}

// The offset must have passed StringUnits. The text is not read past its end either: if it ends
// first, its zero differs from the stored unit and the loop returns.
bool C_Process::NameEquals(int32_t offset, const char16_t* text) const {
    const uint8_t* unit = m_image + offset;
    for (;; unit += 2, ++text) {
        const uint16_t stored = tpk::LoadUnaligned<uint16_t>(unit);
        if (stored != static_cast<uint16_t>(*text)) return false;
        if (stored == 0) return true;
    }
}

// Unbounded like NameEquals, so only for offsets whose terminator SetImage has found.
std::u16string C_Process::ReadName(int32_t offset) const {
    std::u16string text;
    for (const uint8_t* unit = m_image + offset;; unit += 2) {
        const uint16_t stored = tpk::LoadUnaligned<uint16_t>(unit);
        if (stored == 0) break;
        text.push_back(static_cast<char16_t>(stored));
    }
    return text;
}

std::u16string C_Process::GetModuleName() const {
    return m_image ? ReadName(static_cast<int32_t>(m_moduleName)) : std::u16string();
}

bool C_Process::Refuse(const char* reason) {
    // The trace must precede ClearImage, which sets the size to zero.
    tpk::DebugPrint("bvm::C_Process::SetImage : image of %zu bytes refused: %s\n", m_size, reason);
    ClearImage();
    return false;
}

// Linked processes and the step cap are kept, so they carry over to the next image.
void C_Process::ClearImage() {
    if (m_image) Unregister(this);
    m_image = nullptr;
    m_size = 0;
    m_globalCount = m_functionCount = m_stackSlots = m_localSlots = 0;
    m_poolLimit = -1;
    m_globals.clear();
    m_decoded = DecodedCode{};
    m_imports.clear();
}

bool C_Process::SetImage(const void* data, size_t size) {
    // Tested before anything is cleared, so a refusal here leaves the present image and its
    // threads as they were, unlike the later refusals.
    if (!m_threads.empty()) {
        tpk::DebugPrint("bvm::C_Process::SetImage : the process still has %zu threads\n", m_threads.size());
        return false;
    }
    ClearImage();
    // Set ahead of the checks because the header reads and Refuse's trace use these members.
    m_image = static_cast<const uint8_t*>(data);
    m_size = size;
    if (!data) return Refuse("no data");
    if (reinterpret_cast<uintptr_t>(data) % 2 != 0) return Refuse("the image starts at an odd address");
    if (size < image::kHeaderSize) return Refuse("shorter than its header");
    // Keeps each offset inside the image representable as int32_t, the type the header fields are
    // read as.
    if (size > static_cast<size_t>(INT32_MAX)) return Refuse("larger than 2 GiB");

    m_flags = m_image[image::kFlags];
    m_globalCount = ReadU32(image::kGlobalCount);
    m_functionCount = ReadU32(image::kFunctionCount);
    const int32_t functionTable = ReadI32(image::kFunctionTable);
    m_stackSlots = ReadU32(image::kStackSlots);
    m_localSlots = ReadU32(image::kLocalSlots);
    const int32_t initializer = ReadI32(image::kInitializer);
    const int32_t codeBase = ReadI32(image::kCodeBase);
    const int32_t pool = ReadI32(image::kStringPool);
    const int32_t moduleName = ReadI32(image::kModuleName);
    const uint32_t importCount = ReadU32(image::kImportCount);
    const int32_t importTable = ReadI32(image::kImportTable);

    if (m_globalCount > kMaxSlots || m_stackSlots > kMaxSlots || m_localSlots > kMaxSlots)
        return Refuse("a slot count is above 65536");
    if (!TableFits(functionTable, m_functionCount, image::kFunctionEntrySize, size))
        return Refuse("the function table lies outside the image");
    if (!TableFits(importTable, importCount, image::kImportEntrySize, size))
        return Refuse("the import table lies outside the image");
    // The code base and the string pool may equal the size, but the initializer must point at an
    // existing byte.
    if (codeBase < 0 || static_cast<size_t>(codeBase) > size) return Refuse("the code base lies outside the image");
    if (initializer < 0 || static_cast<size_t>(initializer) >= size)
        return Refuse("the initializer lies outside the image");
    if (pool < 0 || static_cast<size_t>(pool) > size) return Refuse("the string pool lies outside the image");
    if (pool % 2 != 0) return Refuse("the string pool starts at an odd offset");
    if (StringUnits(moduleName) < 0) return Refuse("the module name does not end inside the image");
    // The offsets become unsigned only after the checks. A table without entries may still hold a
    // meaningless offset here, which is never used.
    m_functionTable = static_cast<uint32_t>(functionTable);
    m_importTable = static_cast<uint32_t>(importTable);
    m_initializer = static_cast<uint32_t>(initializer);
    m_codeBase = static_cast<uint32_t>(codeBase);
    m_stringPool = static_cast<uint32_t>(pool);
    m_moduleName = static_cast<uint32_t>(moduleName);

    // GetFunction needs the table offset and function count stored above. The sum is made in 64
    // bits because a code offset may be negative or large enough to overflow 32.
    for (uint32_t i = 0; i < m_functionCount; ++i) {
        const FunctionInfo f = GetFunction(static_cast<int32_t>(i));
        const int64_t code = static_cast<int64_t>(m_codeBase) + f.codeOffset;
        if (code < 0 || static_cast<uint64_t>(code) >= size) return Refuse("a function's code lies outside the image");
        if (StringUnits(f.nameOffset) < 0) return Refuse("a function's name does not end inside the image");
    }
    for (uint32_t i = 0; i < importCount; ++i) {
        const size_t entry = m_importTable + i * image::kImportEntrySize;
        if (StringUnits(ReadI32(entry)) < 0 || StringUnits(ReadI32(entry + 4)) < 0)
            return Refuse("an import's names do not end inside the image");
    }

    // Literals start at even pool offsets; any of them at or below the last
    // zero unit ends inside the image.
    m_poolLimit = -1;
    // Starts at the last whole unit: with 11 bytes from the pool to the image end, 11 / 2 * 2 - 2
    // gives 8. With 0 or 1 bytes it gives -2, the loop is skipped and the limit stays -1.
    for (int64_t at = static_cast<int64_t>(size - m_stringPool) / 2 * 2 - 2; at >= 0; at -= 2) {
        if (tpk::LoadUnaligned<uint16_t>(m_image + m_stringPool + at) == 0) {
            m_poolLimit = at;
            break;
        }
    }

    // Sizes are bounded by now: globals by kMaxSlots, imports by the table having to fit in the
    // image.
    m_globals.assign(m_globalCount, 0);
    m_imports.assign(importCount, ImportEntry{});
    m_decoded = DecodeImage(m_image, m_size);
    // Comes last, so the registry never lists a refused image or one whose pool limit is not yet
    // known.
    Register(this);
    return true;
}

FunctionInfo C_Process::GetFunction(int32_t index) const {
    FunctionInfo info;
    // A bad index yields an all-zero entry, which looks like a function at the code base; callers
    // that must tell them apart check the index themselves.
    if (!m_image || index < 0 || static_cast<uint32_t>(index) >= m_functionCount) return info;
    const size_t entry = m_functionTable + static_cast<size_t>(index) * image::kFunctionEntrySize;
    info.codeOffset = ReadI32(entry);
    info.nameOffset = ReadI32(entry + 4);
    // The byte is signed: 0xFF reads as -1 and becomes 0 arguments.
    const int8_t args = static_cast<int8_t>(m_image[entry + image::kFunctionArgCount]);
    info.argCount = args > 0 ? args : 0;
    return info;
}

std::u16string C_Process::GetFunctionName(int32_t index) const {
    // Without this test the zero name offset of an empty entry would make ReadName read the header
    // as text.
    if (!m_image || index < 0 || static_cast<uint32_t>(index) >= m_functionCount) return {};
    return ReadName(GetFunction(index).nameOffset);
}

int32_t C_Process::FindFunction(const char16_t* name) const {
    if (!m_image || !name) return -1;
    // With duplicate names the lowest index wins.
    for (uint32_t i = 0; i < m_functionCount; ++i) {
        if (NameEquals(GetFunction(static_cast<int32_t>(i)).nameOffset, name)) return static_cast<int32_t>(i);
    }
    return -1;
}

void C_Process::AddLinkedProcess(C_Process* process) {
    // Order matters: if two linked processes share a module name, Link takes the one added first.
    if (process) m_linked.push_back(process);
}

const C_Process::ImportEntry* C_Process::GetImport(uint32_t index) const {
    return index < m_imports.size() ? &m_imports[index] : nullptr;
}

const uint8_t* C_Process::ImportTarget(const FunctionInfo& function) const {
    // The offset is sign-extended before the unsigned addition, so a negative one wraps to the
    // right place: base 0x100 with offset -16 gives 0xF0. SetImage has checked that the result
    // lies inside the image.
    const uint64_t c = static_cast<uint64_t>(m_codeBase) + static_cast<uint64_t>(static_cast<int64_t>(function.codeOffset));
    int64_t target;
    if (m_flags & 1) {
        // This form takes a signed distance from the four bytes at c + 4, so eight bytes must be
        // present.
        if (c + 8 > m_size) return nullptr;
        target = static_cast<int64_t>(c) + ReadI32(c + 4);
    } else {
        // Where the first instruction would jump to (relative jumps count
        // from their own first byte).
        const uint8_t instruction = m_image[c];
        const int bytes = OperandBytes(instruction);
        if (c + 1 + bytes > m_size) return nullptr;
        // Stays 0 when the mode has no operand bytes, making the target the function's own first
        // byte. For a JMP in mode 1 (0x68) at 0x200 with operand 0x10, the target is 0x210.
        int32_t operand = 0;
        const uint8_t* at = m_image + c + 1;
        switch (instruction >> kModeShift) {
        case 1: operand = static_cast<int8_t>(at[0]); break;
        case 2: operand = static_cast<int16_t>(tpk::LoadUnaligned<uint16_t>(at)); break;
        case 3: operand = tpk::LoadUnaligned<int32_t>(at); break;
        default: break;
        }
        target = static_cast<int64_t>(c) + operand;
    }
    if (target < 0 || static_cast<uint64_t>(target) >= m_size) return nullptr;
    return m_image + target;
}

void C_Process::Link() {
    if (!m_image) return;
    for (uint32_t k = 0; k < m_imports.size(); ++k) {
        // Reset first, so a repeated Link does not keep an old result for an import that no longer
        // resolves.
        m_imports[k] = ImportEntry{};
        const size_t entry = m_importTable + k * image::kImportEntrySize;
        const std::u16string module = ReadName(ReadI32(entry));
        const std::u16string function = ReadName(ReadI32(entry + 4));
        C_Process* callee = nullptr;
        for (C_Process* linked : m_linked) {
            if (linked->HasImage() && linked->GetModuleName() == module) {
                callee = linked;
                break;
            }
        }
        if (!callee) {
            tpk::DebugPrint(u"プロセス「%ls」がリンクされていない\n", module.c_str());
            continue;
        }
        const int32_t index = callee->FindFunction(function.c_str());
        if (index < 0) {
            tpk::DebugPrint(u"プロセス「%ls」内関数「%ls」が見つからない\n", module.c_str(), function.c_str());
            continue;
        }
        // Code of the other form cannot be entered; refused without a word.
        if ((callee->m_flags & 1) != (m_flags & 1)) continue;
        const uint8_t* address = callee->ImportTarget(callee->GetFunction(index));
        if (!address) {
            tpk::DebugPrint(u"bvm::C_Process::Link : import %u (\"%ls\" of \"%ls\") leads outside its module\n", k,
                            function.c_str(), module.c_str());
            continue;
        }
        // Both pointers are borrowed, and the address points into the callee's image. If the
        // callee is given another image, Link must run again.
        m_imports[k] = ImportEntry{callee, address};
    }
}

bool C_Process::RunInitializer() {
    C_Thread* thread = CreateThread(nullptr);
    if (!thread) return false;
    thread->SetRunMode(C_Thread::kRunUntilBreak);
    const int32_t state = thread->RunUntilPause();
    // A thread can be in the ended state because of a fault, so the state alone does not prove
    // success.
    const bool ended = state == C_Thread::kEnded && !thread->IsFaulted();
    if (!ended)
        tpk::DebugPrint(u"bvm::C_Process::RunInitializer : the initializer of \"%ls\" did not reach its end\n",
                        GetModuleName().c_str());
    // Removed on success and failure alike, since SetImage refuses while any thread remains.
    RemoveThread(thread);
    return ended;
}

C_Thread* C_Process::CreateThread(const char16_t* name, std::span<const Slot> args) {
    if (!m_image) return nullptr;
    // Index -1 stands for the initializer; a name that is not found returns before it could be
    // mistaken for that.
    int32_t function = -1;
    if (name) {
        function = FindFunction(name);
        if (function < 0) return nullptr;
    }
    std::unique_ptr<C_Thread> thread(new C_Thread(this));
    // On failure the unique_ptr frees the thread, which has not yet joined the list.
    if (!thread->StartFunction(function, args)) return nullptr;
    m_threads.push_back(std::move(thread));
    // The pointer stays valid when the vector grows, because the vector moves the owning pointers
    // and not the threads.
    return m_threads.back().get();
}

bool C_Process::RemoveThread(C_Thread* thread) {
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
        if (it->get() == thread) {
            // Ownership is taken out before the erase, so the thread is destroyed on return, when
            // the list no longer holds it.
            std::unique_ptr<C_Thread> removed = std::move(*it);
            m_threads.erase(it);
            return true;
        }
    }
    return false;
}

int32_t C_Process::GetGlobalInt(uint32_t index) const {
    return index < m_globals.size() ? static_cast<int32_t>(m_globals[index]) : 0;
}

float C_Process::GetGlobalFloat(uint32_t index) const {
    // Reinterprets the low 32 bits without converting: 0x3F800000 reads as 1.0f.
    return index < m_globals.size() ? std::bit_cast<float>(static_cast<uint32_t>(m_globals[index])) : 0.0f;
}

const char16_t* C_Process::GetPoolString(uint32_t offset) const {
    // Offset 7 becomes 6. The signed 64-bit type keeps large offsets positive, and a limit of -1
    // rejects them all.
    const int64_t at = static_cast<int64_t>(offset & ~1u);
    if (!m_image || at > m_poolLimit) return nullptr;
    return reinterpret_cast<const char16_t*>(m_image + m_stringPool + at);
}

bool C_Process::IsPoolString(const char16_t* text) const {
    if (!m_image || m_poolLimit < 0) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* pool = m_image + m_stringPool;
    // The limit is itself a valid start: with a limit of 8, pool + 8 passes and pool + 10 does
    // not. An odd distance would fall in the middle of a unit.
    return p >= pool && p <= pool + m_poolLimit && (p - pool) % 2 == 0;
}

bool C_Process::IsAnyPoolString(const char16_t* text) {
    // Held for the whole scan, so a listed process cannot finish unregistering, and so be
    // destroyed, while its pool is being examined.
    std::lock_guard<std::mutex> lock(RegistryLock());
    for (const C_Process* process : Registry())
        if (process->IsPoolString(text)) return true;
    return false;
}

}  // namespace bvm
