// The one program behind every fuzz target. Each harness keeps the two
// libFuzzer entry points of its own file; its generated wrapper
// (fuzz/CMakeLists.txt) renames them and puts the harness's own names in a
// namespace of their own, and the generated table lists them. The target is
// the name the program is started under (build/.../fuzz/<target> is a link
// to it) or the one named by --target=<target> (libFuzzer leaves flags that
// start with "--" to the program).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vexara_fuzz {

struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);  // null: the harness needs no set-up
};

}  // namespace vexara_fuzz

// The harnesses' renamed entry points and kTargets, one row per target.
#include "FuzzTargets.inc"

namespace {

const vexara_fuzz::Target* g_target = nullptr;

std::string_view BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const vexara_fuzz::Target* Find(std::string_view name) {
    for (const vexara_fuzz::Target& target : vexara_fuzz::kTargets)
        if (name == target.name) return &target;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::string_view chosen = *argc > 0 ? BaseName((*argv)[0]) : std::string_view();
    constexpr std::string_view kOption = "--target=";
    for (int i = 1; i < *argc; ++i) {
        const std::string_view argument = (*argv)[i];
        if (argument.substr(0, kOption.size()) == kOption) chosen = argument.substr(kOption.size());
    }
    g_target = Find(chosen);
    if (!g_target) {
        std::fprintf(stderr, "no fuzz target named \"%.*s\": start this program through the link named as the target, "
                             "or with --target=<target>; the targets:\n",
                     static_cast<int>(chosen.size()), chosen.data());
        for (const vexara_fuzz::Target& target : vexara_fuzz::kTargets) std::fprintf(stderr, "  %s\n", target.name);
        std::exit(2);
    }
    return g_target->initialize ? g_target->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return g_target->run(data, size);
}
