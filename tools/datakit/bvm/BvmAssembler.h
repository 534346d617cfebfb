#pragma once
// The bytecode assembler: turns the text of a bytecode program (labels,
// functions, imports, string literals and every operation with every operand
// mode) into a ".bvm" image for tests, fuzz seeds and the sample missions.
// The syntax is described in docs/bvm-assembler.md. Stateless; any thread;
// never used by the program itself.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace datakit {

struct BvmAssembly {
    std::vector<uint8_t> image;
    // "line N: what went wrong"; empty when the text assembled.
    std::string error;
    // Every label and function name with its offset from the image start.
    std::map<std::string, uint32_t> labels;
    // Where the writer put each part (offsets from the image start), for
    // tests that damage an image on purpose.
    uint32_t functionTable = 0;
    uint32_t importTable = 0;
    uint32_t codeBase = 0;
    uint32_t initializer = 0;
    uint32_t stringPool = 0;
    uint32_t moduleName = 0;

    bool Ok() const { return error.empty(); }
    // The offset of a label, or of the literal's text in the pool relative to
    // the pool start; UINT32_MAX when unknown.
    uint32_t Label(const std::string& name) const;
    uint32_t PoolOffset(const std::u16string& text) const;

    std::map<std::u16string, uint32_t> poolOffsets;
};

BvmAssembly AssembleBvm(std::string_view source);

}  // namespace datakit
