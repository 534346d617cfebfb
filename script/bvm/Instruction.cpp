/*
 * Looks up operations and machine services by name, and a service's stack effect by number. The
 * service table is filled by a constexpr constructor that lays named services over numbered
 * placeholders. Name searches are linear and return the first exact match.
 */
#include "script/bvm/Instruction.h"

#include <cstring>
#include <initializer_list>

namespace bvm {

namespace {

struct ServiceTable {
    ServiceInfo entries[kServiceCount];

    // Starts each entry as nameless with no stack effect, so numbers not listed below, such as 3
    // or 63, pop and push nothing.
    constexpr ServiceTable() : entries{} {
        for (auto& e : entries) e = {nullptr, 0, false};
        for (int s : {10, 27, 29}) entries[s] = {nullptr, 2, true};
        for (int s : {14, 15, 25, 40, 47, 49, 55, 56}) entries[s] = {nullptr, 1, true};
        entries[20] = {nullptr, 3, true};
        for (int s : {1, 2, 17, 18, 48, 52, 53, 54}) entries[s] = {nullptr, 2, false};
        for (int s : {11, 12, 13, 16, 26, 41, 42, 43, 44, 45}) entries[s] = {nullptr, 1, false};
        for (int s : {19, 28, 30, 32}) entries[s] = {nullptr, 3, false};
        entries[SYS_HALT] = {"HALT", 0, false};
        entries[SYS_EMPTY_STRING] = {"EMPTY_STRING", 2, false};
        entries[SYS_ATOMIC] = {"ATOMIC", 0, false};
        entries[SYS_ATOMIC_EX] = {"ATOMIC_EX", 1, false};
        entries[SYS_ATOMIC_END] = {"ATOMIC_END", 0, false};
        entries[SYS_BREAK] = {"BREAK", 0, false};
        entries[SYS_WAIT] = {"WAIT", 1, false};
        entries[SYS_ZERO] = {"ZERO", 0, false};
        entries[SYS_NULL] = {"NULL", 1, false};
        entries[SYS_STRCAT] = {"STRCAT", 2, false};
        entries[SYS_STRCMP] = {"STRCMP", 2, false};
        entries[SYS_STRFREE] = {"STRFREE", 0, false};
    }
};

constexpr ServiceTable kServices;

}  // namespace

int FindOp(const char* mnemonic) {
    for (int op = 0; op < kOpCount; ++op)
        if (std::strcmp(kOpTable[op].mnemonic, mnemonic) == 0) return op;
    return -1;
}

// The mask works because the count is a power of two: 64 wraps to 0 and -1 to 63, so the index
// stays inside the table.
const ServiceInfo& GetServiceInfo(int service) { return kServices.entries[service & (kServiceCount - 1)]; }

int FindService(const char* name) {
    if (std::strncmp(name, "SYS_", 4) == 0) name += 4;
    // Placeholders have a null name, which must be tested before strcmp.
    for (int s = 0; s < kServiceCount; ++s)
        if (kServices.entries[s].name && std::strcmp(kServices.entries[s].name, name) == 0) return s;
    return -1;
}

}  // namespace bvm
