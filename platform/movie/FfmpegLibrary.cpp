/*
 * Loads FFmpeg at run time and keeps one function table for the process. Ffmpeg() opens the
 * libraries on its first call and remembers the outcome, so a failure is not retried on later
 * calls. OpenFfmpegLibrary does the work on names it is given, and SetLibraryNamesForTest changes
 * those names and clears the remembered outcome.
 */
#include "platform/movie/FfmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/movie/Movie.h"
#include "platform/os/TraceLine.h"

namespace pal::movie {

namespace {

// AV_STRINGIFY expands the version macro before quoting it: library "avcodec" with major 60 gives
// "libavcodec.so.60".
#define VEXARA_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

// The lock guards every other field. opened means something only once tried is set.
struct ProcessLibrary {
    std::mutex lock;
    bool tried = false;
    bool opened = false;
    std::vector<std::string> names = DefaultFfmpegLibraryNames();
    FfmpegLibrary table;
};

ProcessLibrary& Process() {
    // Never destroyed: sessions may close during static destruction.
    static auto* process = new ProcessLibrary;
    return *process;
}

}  // namespace

std::vector<std::string> DefaultFfmpegLibraryNames() {
    return {VEXARA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), VEXARA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
            VEXARA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), VEXARA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
            VEXARA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};
}

// *out is written only after every function was found, so a failure leaves the caller's table as
// it was.
bool OpenFfmpegLibrary(const std::vector<std::string>& names, FfmpegLibrary* out, std::string* why) {
    constexpr size_t kLibraries = 5;
    if (names.size() != kLibraries) {
        *why = "the FFmpeg library list does not name five libraries";
        return false;
    }
    void* handles[kLibraries] = {};
    for (size_t i = 0; i < kLibraries; ++i) {
        // Kept open for the process: the functions are used until exit.
        handles[i] = ::dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            // dlerror forgets its message once read, so it is called once and the result kept.
            const char* error = ::dlerror();
            *why = names[i] + " is missing (" + (error ? error : "no reason given") + ")";
            return false;
        }
    }
    FfmpegLibrary table;
// The entry (3, sws_scale) looks up "sws_scale" in handles[3] and stores it in table.sws_scale;
// the order of names must therefore match the indices in the list.
#define VEXARA_FFMPEG_LOOKUP(library, name)                                                      \
    table.name = reinterpret_cast<decltype(table.name)>(::dlsym(handles[library], #name));       \
    if (!table.name) {                                                                           \
        *why = names[library] + " lacks " #name;                                                 \
        return false;                                                                            \
    }
    VEXARA_FFMPEG_FUNCTIONS(VEXARA_FFMPEG_LOOKUP)
#undef VEXARA_FFMPEG_LOOKUP
    *out = table;
    return true;
}

const FfmpegLibrary* Ffmpeg() {
    ProcessLibrary& process = Process();
    std::lock_guard<std::mutex> guard(process.lock);
    if (!process.tried) {
        process.tried = true;
        // A table once filled is only ever overwritten with a whole new one:
        // sessions still open keep calling through it.
        FfmpegLibrary table;
        std::string why;
        process.opened = OpenFfmpegLibrary(process.names, &table, &why);
        if (process.opened) {
            process.table = table;
        } else {
            Trace("Movie: FFmpeg cannot be loaded: %s; movies are skipped", why.c_str());
        }
    }
    return process.opened ? &process.table : nullptr;
}

// May itself load the libraries, when it is the first to ask.
bool LibrariesAvailable() { return Ffmpeg() != nullptr; }

// An empty list brings the default names back. The next Ffmpeg() call opens the libraries anew.
void SetLibraryNamesForTest(const std::vector<std::string>& names) {
    ProcessLibrary& process = Process();
    std::lock_guard<std::mutex> guard(process.lock);
    process.names = names.empty() ? DefaultFfmpegLibraryNames() : names;
    process.tried = false;
    process.opened = false;
}

}  // namespace pal::movie
