#pragma once
// Test helper: a program assembled by the data kit and loaded into a process
// of the given type, its image kept alive (and 8-byte aligned) beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "script/bvm/Process.h"
#include "script/bvm/Thread.h"
#include "tools/datakit/bvm/BvmAssembler.h"

namespace bvmtest {

template <typename P = bvm::C_Process>
struct AssembledProgram {
    datakit::BvmAssembly assembly;
    std::vector<uint64_t> storage;
    P process;
    bool loaded = false;

    explicit AssembledProgram(std::string_view source) {
        assembly = datakit::AssembleBvm(source);
        EXPECT_TRUE(assembly.Ok()) << assembly.error;
        if (!assembly.Ok()) return;
        storage.assign((assembly.image.size() + 7) / 8, 0);
        std::memcpy(storage.data(), assembly.image.data(), assembly.image.size());
        loaded = process.SetImage(storage.data(), assembly.image.size());
    }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
    // Offset of a label inside the image.
    uint32_t At(const char* label) const { return assembly.Label(label); }
};

inline uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace bvmtest
