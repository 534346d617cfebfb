#pragma once
// The sample data set, built once and copied into each test's folder.
// Building the set (the sound banks' encoding above all) takes seconds under
// the sanitizers and tens of seconds under the thread sanitizer, more than
// most program tests take to run, and the set is the same bytes every time.
//
// Where the set comes from, in order:
// 1. The build's shared set: CTest's fixture test (vexara_test_sampledata,
//    the same writer code as the test binaries', linked in the same build)
//    writes it once per test run into a folder of the build tree and the
//    suites that use it get that folder in VEXARA_TEST_SAMPLEDATA. It is
//    used only when complete: its stamp, written last, names the writer's
//    file with its size and time stamp (a rebuilt writer makes the set
//    stale) and every folder and file of the set with its size; a copy that
//    does not match the stamp is refused. Anything else falls back, with a
//    trace line, to:
// 2. The binary's own copy, written once beside the binary, named by the
//    binary's size and time stamp, so a rebuilt binary writes a fresh one
//    (and removes the copies of its earlier builds). Processes started
//    together may each write it: each writes its own folder and renames it
//    into place whole, so no process ever copies a half set. This is what a
//    test binary run by hand uses.
// 3. Anything that fails there writes the set into the test's folder.
//
// The logo movie's encoder is the one thing that changes the set within a
// build: the shared set is written without it, so WriteSampleDataFromCache is
// only for binaries that never install it. A binary that installs it before
// every set it writes (the movie tests) calls WriteMovieSampleDataFromCache:
// the same three places, the first being the build's shared set with the
// movie (VEXARA_TEST_SAMPLEDATA_MOVIE, written by the fixture
// vexara_test_sampledata_movie), its own copy then holding the movie.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/text/DebugPrint.h"
#include "tools/sampledata/SampleData.h"

namespace testsupport {

// The environment variable that names the build's shared set.
inline constexpr const char* kSharedSampleDataVariable = "VEXARA_TEST_SAMPLEDATA";
// The one that names the shared set with the logo movie.
inline constexpr const char* kSharedMovieSampleDataVariable = "VEXARA_TEST_SAMPLEDATA_MOVIE";
// The shared set's stamp, inside its folder; never copied into a test's folder.
inline constexpr const char* kSampleDataStampName = ".sampledata-stamp";

// "<size> <seconds>.<nanoseconds>" of a file's status: a rebuilt file gets
// another. Empty when the file cannot be read.
inline std::string SampleDataFileKey(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

// The stamp of a shared set, as written and read:
//   vexara-sampledata 1
//   writer <size> <seconds>.<nanoseconds> <writer's path>
//   d <folder>            (each folder of the set, parents first)
//   f <size> <file>       (each file of the set)
//   end
struct SampleDataStamp {
    std::string writerKey;
    std::string writer;
    std::vector<std::string> folders;
    std::vector<std::pair<uintmax_t, std::string>> files;
};

// Writes the stamp of the set in `folder` as it is now, naming `writer`; to a
// temporary name first, so the stamp appears whole or not at all.
inline bool WriteSampleDataStamp(const std::string& folder, const std::string& writer) {
    namespace fs = std::filesystem;
    const std::string writerKey = SampleDataFileKey(writer);
    if (writerKey.empty()) {
        tpk::DebugPrint("SampleDataCache: cannot read the writer %s\n", writer.c_str());
        return false;
    }
    std::ostringstream text;
    text << "vexara-sampledata 1\nwriter " << writerKey << " " << writer << "\n";
    std::error_code error;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder, error).generic_string();
        if (error) break;
        if (relative == kSampleDataStampName || relative.find('\n') != std::string::npos) continue;
        if (it->is_directory(error)) {
            folders.push_back(relative);
        } else {
            files.push_back(relative);
        }
    }
    if (error) {
        tpk::DebugPrint("SampleDataCache: cannot list %s\n", folder.c_str());
        return false;
    }
    // Sorted, so parents come before their folders and the stamp is the same
    // bytes for the same set.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const std::string& relative : folders) text << "d " << relative << "\n";
    for (const std::string& relative : files) {
        const uintmax_t size = fs::file_size(fs::path(folder) / relative, error);
        if (error) {
            tpk::DebugPrint("SampleDataCache: cannot read %s/%s\n", folder.c_str(), relative.c_str());
            return false;
        }
        text << "f " << size << " " << relative << "\n";
    }
    text << "end\n";
    const fs::path stamp = fs::path(folder) / kSampleDataStampName;
    const fs::path temporary = fs::path(folder) / (std::string(kSampleDataStampName) + ".part");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        out.close();
        if (!out) {
            tpk::DebugPrint("SampleDataCache: cannot write %s\n", temporary.c_str());
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, stamp, error);
    if (error) {
        tpk::DebugPrint("SampleDataCache: cannot write %s\n", stamp.c_str());
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Reads the stamp of `folder`; empty text when it is missing. False, with
// the reason in `why`, when it is missing or malformed.
inline bool ReadSampleDataStamp(const std::string& folder, SampleDataStamp& stamp, std::string& text,
                                std::string& why) {
    std::ifstream in(std::filesystem::path(folder) / kSampleDataStampName, std::ios::binary);
    if (!in) {
        why = "it has no stamp (not written, or not written to its end)";
        return false;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    std::istringstream lines(text);
    std::string line;
    bool ended = false;
    bool ok = std::getline(lines, line) && line == "vexara-sampledata 1";
    while (ok && !ended && std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "writer") {
            std::string size, time;
            ok = static_cast<bool>(fields >> size >> time) && fields.get() == ' ' &&
                 std::getline(fields, stamp.writer) && !stamp.writer.empty();
            stamp.writerKey = size + " " + time;
        } else if (kind == "d") {
            std::string relative;
            ok = fields.get() == ' ' && std::getline(fields, relative) && !relative.empty();
            stamp.folders.push_back(relative);
        } else if (kind == "f") {
            uintmax_t size = 0;
            std::string relative;
            ok = static_cast<bool>(fields >> size) && fields.get() == ' ' && std::getline(fields, relative) &&
                 !relative.empty();
            stamp.files.emplace_back(size, relative);
        } else {
            ended = kind == "end";
            ok = ended;
        }
    }
    // A path leaving the folder is no part of any set this writer makes.
    for (const std::string& relative : stamp.folders) ok = ok && relative.find("..") == std::string::npos && relative[0] != '/';
    for (const auto& file : stamp.files) ok = ok && file.second.find("..") == std::string::npos && file.second[0] != '/';
    if (!ok || !ended || stamp.writer.empty()) {
        why = "its stamp is malformed";
        return false;
    }
    return true;
}

// Copies the shared set in `shared` into `folder` (created when missing):
// exactly the folders and files its stamp names, each file checked against
// its size, and the stamp read again after the copy (a set replaced
// meanwhile is refused). Only when its writer is the same build as when the
// set was written. False, with a trace line naming the reason, when the set
// cannot be used; `folder` may then hold part of it.
inline bool CopySharedSampleData(const std::string& shared, const std::string& folder) {
    namespace fs = std::filesystem;
    SampleDataStamp stamp;
    std::string text;
    std::string why;
    if (ReadSampleDataStamp(shared, stamp, text, why)) {
        const std::string now = SampleDataFileKey(stamp.writer);
        if (now != stamp.writerKey) {
            why = "its writer " + stamp.writer + " was rebuilt or removed since it was written";
        }
    }
    std::error_code error;
    if (why.empty()) {
        const fs::path to(folder);
        fs::create_directories(to, error);
        for (const std::string& relative : stamp.folders) {
            if (error) break;
            fs::create_directories(to / relative, error);
        }
        if (error) why = "cannot create the folders of " + folder;
    }
    if (why.empty()) {
        for (const auto& [size, relative] : stamp.files) {
            fs::copy_file(fs::path(shared) / relative, fs::path(folder) / relative,
                          fs::copy_options::overwrite_existing, error);
            if (error || fs::file_size(fs::path(folder) / relative, error) != size || error) {
                why = "its file " + relative + " is missing or not of the size its stamp names";
                break;
            }
        }
    }
    if (why.empty()) {
        SampleDataStamp after;
        std::string textAfter;
        if (!ReadSampleDataStamp(shared, after, textAfter, why) || textAfter != text)
            why = "it was replaced while it was copied";
    }
    if (!why.empty()) {
        tpk::DebugPrint("SampleDataCache: the shared sample data in %s is not used: %s\n", shared.c_str(),
                        why.c_str());
        return false;
    }
    return true;
}

// The fixture's side: makes `folder` hold the whole set as the writer
// `writer` (normally the running program) writes it, with its stamp. A folder
// whose stamp names this writer as it is now, and whose files match it, is
// left as it is (`upToDate`). Otherwise the set is written into a folder of
// its own, stamped last, and renamed into place whole: a process reading
// `folder` meanwhile sees the old set, none, or the new one. `write` writes
// the set (the sample data builder unless a test gives a smaller one).
using SampleDataWriteFunction = bool (*)(const std::string& folder);
inline bool WriteSampleDataSet(const std::string& folder) { return sampledata::WriteSampleData(folder); }
inline bool WriteSharedSampleData(const std::string& folder, const std::string& writer, bool* upToDate = nullptr,
                                  SampleDataWriteFunction write = &WriteSampleDataSet) {
    namespace fs = std::filesystem;
    if (upToDate) *upToDate = false;
    std::error_code error;
    SampleDataStamp stamp;
    std::string text;
    std::string why;
    if (ReadSampleDataStamp(folder, stamp, text, why) && stamp.writer == writer &&
        stamp.writerKey == SampleDataFileKey(writer)) {
        bool whole = true;
        for (const std::string& relative : stamp.folders)
            whole = whole && fs::is_directory(fs::path(folder) / relative, error);
        for (const auto& [size, relative] : stamp.files)
            whole = whole && fs::file_size(fs::path(folder) / relative, error) == size && !error;
        if (whole) {
            if (upToDate) *upToDate = true;
            return true;
        }
    }
    const std::string pid = std::to_string(::getpid());
    const fs::path mine = folder + ".part" + pid;
    const fs::path old = folder + ".old" + pid;
    fs::remove_all(mine, error);
    if (!write(mine.string()) || !WriteSampleDataStamp(mine.string(), writer)) {
        fs::remove_all(mine, error);
        return false;
    }
    fs::rename(folder, old, error);  // none there is no error worth a word
    fs::rename(mine, folder, error);
    if (error) {
        tpk::DebugPrint("SampleDataCache: cannot move %s into place\n", mine.c_str());
        fs::remove_all(mine, error);
        fs::remove_all(old, error);
        return false;
    }
    fs::remove_all(old, error);
    return true;
}

// The binary's own copy of the set (2. above); the set written into `folder`
// when that fails.
inline bool WriteSampleDataBesideBinary(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path binary = fs::read_symlink("/proc/self/exe", error);
    const std::string binaryKey = error ? std::string() : SampleDataFileKey(binary.string());
    if (binaryKey.empty()) return sampledata::WriteSampleData(folder);
    std::string keyName = binaryKey;
    std::replace(keyName.begin(), keyName.end(), ' ', '-');
    const std::string prefix = "sampledata-cache-" + binary.filename().string() + "-";
    const fs::path kept = binary.parent_path() / (prefix + keyName);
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

// The set in `folder`, from the first of the places above that has it.
// CTest gives the variable empty to the suites it did not find taking the set
// (tests/support/SuiteTests.cmake): such a suite still gets it, and says on
// stderr that it did not wait for the shared one.
// `variable` names the shared set, `caller` the function the sources call.
inline bool WriteSampleDataFromSharedSet(const char* variable, const char* caller, const std::string& folder) {
    const char* shared = std::getenv(variable);
    if (shared && *shared && CopySharedSampleData(shared, folder)) return true;
    if (shared && !*shared)
        std::fprintf(stderr,
                     "SampleDataCache: this suite takes the sample data set, but CTest found no call of "
                     "%s in its sources (tests/support/SuiteTests.cmake): written here\n",
                     caller);
    return WriteSampleDataBesideBinary(folder);
}
inline bool WriteSampleDataFromCache(const std::string& folder) {
    return WriteSampleDataFromSharedSet(kSharedSampleDataVariable, "WriteSampleDataFromCache", folder);
}
// The set with the logo movie, for a binary that installed its encoder
// (sampledata::UseLogoMovieEncoder) before it writes any set.
inline bool WriteMovieSampleDataFromCache(const std::string& folder) {
    return WriteSampleDataFromSharedSet(kSharedMovieSampleDataVariable, "WriteMovieSampleDataFromCache", folder);
}

}  // namespace testsupport
