#pragma once
// The sample data set written once per test binary and copied into each
// test's folder. Building the set (the sound banks' encoding above all) takes
// seconds under the sanitizers, more than most program tests take to run,
// and the set is the same bytes every time. The written copy is kept beside
// the binary, named by the binary's size and time stamp, so a rebuilt binary
// writes a fresh one (and removes the copies of its earlier builds).
// Processes started together may each write it: each writes its own folder
// and renames it into place whole, so no process ever copies a half set.
// Anything that fails falls back to writing the set into the folder. Only
// for binaries that never install the logo movie's encoder (the one thing
// that changes the set within a build).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tools/sampledata/SampleData.h"

namespace testsupport {

inline bool WriteSampleDataFromCache(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path binary = fs::read_symlink("/proc/self/exe", error);
    struct stat info {};
    if (error || ::stat(binary.c_str(), &info) != 0) return sampledata::WriteSampleData(folder);
    const std::string prefix = "sampledata-cache-" + binary.filename().string() + "-";
    const fs::path kept = binary.parent_path() / (prefix + std::to_string(info.st_size) + "-" +
                                                  std::to_string(info.st_mtim.tv_sec) + "." +
                                                  std::to_string(info.st_mtim.tv_nsec));
    if (!fs::is_directory(kept, error)) {
        const fs::path mine = kept.string() + ".part" + std::to_string(::getpid());
        fs::remove_all(mine, error);
        if (!sampledata::WriteSampleData(mine.string())) {
            fs::remove_all(mine, error);
            return sampledata::WriteSampleData(folder);
        }
        fs::rename(mine, kept, error);
        if (error) fs::remove_all(mine, error);  // another process's copy came first
        // The copies of earlier builds of this binary.
        for (const fs::directory_entry& entry : fs::directory_iterator(binary.parent_path(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && entry.path() != kept && name.find(".part") == std::string::npos)
                fs::remove_all(entry.path(), error);
        }
    }
    fs::copy(kept, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return error ? sampledata::WriteSampleData(folder) : true;
}

}  // namespace testsupport
