/*
 * Keeps the save files of the current user: it enciphers payloads into files, reads them back and
 * checks them. A write goes first into a flushed temporary beside its target and is then renamed
 * over it, so a stopped save leaves the old file whole. A set of several files also leaves a note
 * before its first rename, from which RecoverSaveFiles completes the set at the next start. That
 * recovery deletes the temporaries it finds, so it must not overlap a save. Reading is two steps,
 * ReadSaveFile for the bytes and CheckSaveImage for their header. The write and rename functions
 * are shared, replaceable pointers without a lock.
 */
#include "flow/save/SaveDataStorage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data/Crc32.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "flow/save/FileCipher.h"
#include "flow/store/AddonCipherPhrases.h"
#include "platform/os/Os.h"
#include "platform/store/Store.h"

namespace {

// The largest save file read back: far above the largest block (16504 bytes
// with its header), so a runaway file cannot exhaust memory.
constexpr int64_t kMaxSaveFileSize = 1 << 20;
constexpr const char16_t* kBuiltInKeyPhrase = u"Vexara&Save";  // 11 characters
constexpr const char16_t* kCounterPhrase = kAddonCounterPhrase;  // shared with the add-ons
// Joins the writer and the recovery: WriteSaveFiles adds it, and RemoveTemporaries deletes the
// regular files that end in it. No real save file may therefore have a name with this ending.
constexpr const char* kTempSuffix = ".tmp~";
// The note of a save set being put in place, in the user save folder: one
// line "<folder>/<file>" per file (UTF-8 path names).
constexpr const char* kSetNote = "saveset.note";
// Checked before the buffer for the note is allocated; a longer note is not read and none of its
// lines is acted on.
constexpr int64_t kMaxSetNoteSize = 64 * 1024;

long RealWrite(int fd, const void* data, size_t size) { return static_cast<long>(::write(fd, data, size)); }
// WriteAll calls through this pointer, so a replacement sees the bytes of saves, of notes and of
// emptied files alike.
SaveFileWriteFunction g_write = &RealWrite;
int RealRename(const char* from, const char* to) { return ::rename(from, to); }
// Used for the renames of WriteSaveFiles, the note's included. RecoverSaveFiles and
// CarryOverEarlierSaveFolder call the system's rename directly and are not affected by a
// replacement.
SaveFileRenameFunction g_rename = &RealRename;

// Names arrive in code page 932 while paths on disk are UTF-8, so a name passes through here
// before it joins a path. Names that come from the disk or the note are UTF-8 already and must
// not.
std::string ToPath(const std::string& name) { return tpk::ut::ch::Utf16ToUtf8(tpk::ut::ch::ShiftJisToUtf16(name)); }

bool EndsWith(const std::string& text, const std::string& tail) {
    // The length is compared first, because the subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool MakeOne(const std::string& path) {
    if (pal::os::DirectoryExists(path)) return true;
    // The second look covers a folder that something else created between the first look and the
    // mkdir, which then fails although the folder is there.
    return ::mkdir(path.c_str(), 0755) == 0 || pal::os::DirectoryExists(path);
}

SaveFileTime ToFileTime(const struct stat& st) {
    constexpr uint64_t kEpochDelta = 11644473600ull;  // seconds from 1601 to 1970
    // Counts in steps of 100 nanoseconds since 1601, like a Windows FILETIME. A file time of 0 s
    // and 500 ns becomes 116444736000000000 + 5.
    return (static_cast<uint64_t>(st.st_mtim.tv_sec) + kEpochDelta) * 10000000ull +
           static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

// The whole buffer, in as many calls as the kernel needs; the errno of a
// failure stays for the caller.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // May take fewer bytes than asked: if 60 of 100 are written, the next turn goes on at
        // offset 60 with the other 40. Size 0 is a success without a call.
        const long n = g_write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied; otherwise the caller would
            // report whatever error happened to be there before.
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // Reaching the end of the file early also lands here, with errno left alone. ReadSaveFile
        // clears errno beforehand to tell that case from a read error.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::u16string PathText(const std::string& path) { return tpk::ut::ch::Utf8ToUtf16(path); }

// The code of a failed write: -8 when the disk is full, else -1.
int32_t FailureCode(int error) { return error == ENOSPC || error == EDQUOT ? kSaveNoSpace : kSaveFileError; }

// The bytes into the path (created or emptied), flushed to the disk: 0, or
// the failure's code with the file removed. `opened` tells whether the file
// could be opened at all, `failure` the errno of a failure.
int32_t WriteFlushed(const std::string& path, const void* data, size_t size, bool* opened, int* failure) {
    // Non-blocking: a FIFO in a temporary's place is refused, not waited on.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    *opened = fd >= 0;
    *failure = fd < 0 ? errno : 0;
    if (fd < 0) return FailureCode(errno);
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size);
    // The bytes have to be on the disk before the caller renames the file; otherwise a power loss
    // could leave the new name on incomplete contents.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Taken before close, which may overwrite errno.
    int error = ok ? 0 : errno;
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // failure keeps its own errno.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return kSaveOk;
    ::unlink(path.c_str());
    *failure = error;
    return FailureCode(error);
}

// Renames in a folder reach the disk only with the folder itself.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over: the renames have been made already, and only
    // their flush is lost.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The pieces' concatenation enciphered; false (traced) when they are too long
// or the cipher fails.
bool SealPieces(const std::vector<SaveDataPiece>& pieces, std::string* sealed) {
    std::vector<uint8_t> plain;
    for (const SaveDataPiece& piece : pieces) {
        // Comes before the null test, so the empty payload of a save, whose pointer may be null,
        // is not taken for an error.
        if (piece.length == 0) continue;
        // Written as a subtraction so that a huge length cannot wrap the sum. `plain` never
        // exceeds the limit, so the right side is never negative: with 100 bytes gathered, 1048476
        // more are accepted and 1048477 are not.
        if (!piece.bytes || piece.length > static_cast<uint64_t>(kMaxSaveFileSize) - plain.size()) {
            tpk::DebugPrint("SaveData : a save of more than %lld bytes refused\n", static_cast<long long>(kMaxSaveFileSize));
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(piece.bytes);
        plain.insert(plain.end(), bytes, bytes + piece.length);
    }
    FileCipher cipher;
    // Keyed afresh for each file, in the same way as in ReadSaveFile; the two must agree or saves
    // cannot be read back.
    KeySaveCipher(cipher);
    if (!EncipherSaveData(cipher, plain.data(), plain.size())) return false;
    *sealed = cipher.Output();
    return true;
}

// Removes the temporaries of one folder; how many.
int32_t RemoveTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    // All names are gathered before anything is removed, because readdir does not promise what it
    // returns for a folder that changes while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
    int32_t removed = 0;
    for (const std::string& name : names) {
        if (!EndsWith(name, kTempSuffix)) continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // lstat looks at the entry itself, so a link, folder or device that merely has the suffix
        // is left in place.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) {
            tpk::DebugPrint(u"SaveData : removed %ls, left by a save that was stopped\n", PathText(path).c_str());
            ++removed;
        }
    }
    return removed;
}

}  // namespace

// Tries to create the folder on each call, so the choice between it and the program's folder is
// made anew every time. The callers build their paths from here and keep none between calls.
std::string GetSaveRootFolder() {
    const std::string root = pal::os::GetDataFolder() + "/vexara";
    if (pal::os::CreateDirectories(root)) return root;
    tpk::DebugPrint("SaveData : the data folder %s cannot be made; saves go beside the program\n", root.c_str());
    return pal::os::GetExecutableFolder();
}

namespace {

// <root>/My Games/Vexara_modsaves/<id>, without a trailing separator.
std::string SaveFolderOf(uint64_t userId) {
    return GetSaveRootFolder() + "/My Games/Vexara_modsaves/" + std::to_string(userId);
}

}  // namespace

// Ends in a separator so that a folder name can be appended directly. Code that needs the folder
// itself cuts the last character off.
std::string GetUserSaveFolder() { return SaveFolderOf(pal::store::GetUserId()) + "/"; }

// Has to run before a save folder is made for the current id, because any folder already there
// makes the earlier one stay aside. True is returned only when the rename was done.
bool CarryOverEarlierSaveFolder() {
    const uint64_t current = pal::store::GetUserId();
    const uint64_t earlier = pal::store::GetLegacyUserId();
    // Nothing to carry over when there is no earlier id or when both ids name the same folder.
    if (earlier == 0 || earlier == current) return false;
    const std::string from = SaveFolderOf(earlier);
    if (!pal::os::DirectoryExists(from)) return false;
    const std::string to = SaveFolderOf(current);
    const auto earlierId = static_cast<unsigned long long>(earlier);
    const auto currentId = static_cast<unsigned long long>(current);
    // A rename would replace an empty folder of the current id, so any
    // folder there wins and the earlier one stays untouched.
    if (PathExists(to)) {
        tpk::DebugPrint("SaveData : the save folder of this user's earlier id %llu stays aside: the folder of %llu "
                        "is used\n",
                        earlierId, currentId);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        tpk::DebugPrint("SaveData : the save folder of this user's earlier id %llu cannot become %llu's (%s); it "
                        "stays as it is\n",
                        earlierId, currentId, std::strerror(errno));
        return false;
    }
    tpk::DebugPrint("SaveData : the save folder of this user's earlier id %llu carried over to %llu\n", earlierId,
                    currentId);
    return true;
}

bool IsSafeSaveName(std::string_view name) {
    // A name has to be a single path component that stays in its folder. Two dots in a row are
    // refused anywhere, so "a..b" fails as well as "..".
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        // Plain char may be signed, and then the bytes from 0x80 up, common in Japanese names,
        // would be negative and count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

int32_t IsSaveDirectory(const std::string& folder) {
    // A refused name counts as an absent folder, so callers do not need a separate check.
    if (!IsSafeSaveName(folder)) return 0;
    return pal::os::DirectoryExists(GetUserSaveFolder() + ToPath(folder)) ? 1 : 0;
}

int32_t MakeSaveDirectory(const std::string& folder) {
    if (!IsSafeSaveName(folder)) {
        tpk::DebugPrint("SaveData : refused folder name\n");
        return kSaveFileError;
    }
    // An existing folder has a code of its own, so a caller can tell it from one that was just
    // made.
    if (IsSaveDirectory(folder) == 1) return kSaveExists;
    const std::string root = GetSaveRootFolder();
    const std::string user = GetUserSaveFolder();
    // Parents come before children because mkdir makes one level at a time. Folders made before a
    // failing step are left in place.
    for (const std::string& step : {root + "/My Games", root + "/My Games/Vexara", root + "/My Games/Vexara_modsaves",
                                    user.substr(0, user.size() - 1), user + ToPath(folder)}) {
        if (MakeOne(step)) continue;
        tpk::DebugPrint("SaveData : the save folder %s cannot be made: %s cannot be made (%s)\n", folder.c_str(),
                        step.c_str(), std::strerror(errno));
        return kSaveNoFolder;
    }
    return kSaveOk;
}

// Replaces the list's contents and returns their count. A user folder that cannot be opened, as
// before the first save, gives 0 and an empty list.
int32_t ListSaveDirectories(std::vector<std::string>& folders) {
    folders.clear();
    const std::string user = GetUserSaveFolder();
    DIR* dir = ::opendir(user.c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Plain files such as the set note are left out. The names go back to code page 932, the
        // form in which the other functions take them.
        if (pal::os::DirectoryExists(user + name))
            folders.push_back(tpk::ut::ch::Utf16ToShiftJis(tpk::ut::ch::Utf8ToUtf16(name)));
    }
    ::closedir(dir);
    return static_cast<int32_t>(folders.size());
}

int32_t EmptySaveDirectory(const std::string& folder) {
    const std::string path = GetUserSaveFolder() + ToPath(folder);
    // The name is tested before the path is opened, so a refused name never touches the disk; the
    // trace below repeats the test to pick its reason.
    DIR* dir = IsSafeSaveName(folder) ? ::opendir(path.c_str()) : nullptr;
    if (!dir) {
        tpk::DebugPrint("セーブデータファイルの列挙に失敗[%s]", folder.c_str());
        tpk::DebugPrint("SaveData : the folder %s cannot be listed to empty it: %s\n", folder.c_str(),
                        IsSafeSaveName(folder) ? std::strerror(errno) : "a refused name");
        return kSaveOk;
    }
    // Gathered before the loop changes anything, since entries may be removed from the folder
    // while it works through them.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        const std::string full = path + "/" + name;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ::rmdir(full.c_str());  // only an empty one goes
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        // Non-blocking: a FIFO put there since the look is refused, not waited on.
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
        // Four zero bytes take the place of the contents. ReadSaveFile treats a file of 4 bytes or
        // fewer as absent, so the two rules must change together.
        const uint32_t zero = 0;
        const bool written = fd >= 0 && WriteAll(fd, reinterpret_cast<const uint8_t*>(&zero), sizeof zero);
        // Saved before close can change errno; it is used only if the write failed.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (!written) {
            tpk::DebugPrint(u"セーブデータのファイル削除に失敗 %ls", PathText(full).c_str());
            tpk::DebugPrint("SaveData : %s %s cannot be emptied: %s\n", folder.c_str(), name.c_str(),
                            std::strerror(error));
        } else {
            tpk::DebugPrint("DeleteComplete:%s %s\n", folder.c_str(), name.c_str());
        }
    }
    // Files that could not be emptied are traced and passed over, so this code does not tell the
    // caller whether all of them were.
    return kSaveOk;
}

int32_t WriteSaveFile(SaveFileRef& file, const std::vector<SaveDataPiece>& pieces) {
    if (!file.folderName) {
        tpk::DebugPrint("SaveData : refused file or folder name\n");
        return kSaveFileError;
    }
    // A single file is a set of one: it takes the same route through a temporary and a rename, but
    // without a note.
    return WriteSaveFiles({SaveFileWrite{*file.folderName, file.fileName, pieces}});
}

// Works in three stages: write and flush all temporaries, put down the note if there are several
// files, then rename. A failure in the first two stages removes the temporaries and leaves every
// old file as it was. An empty set is a success.
int32_t WriteSaveFiles(const std::vector<SaveFileWrite>& files) {
    if (files.size() > kMaxSaveSetFiles) {
        tpk::DebugPrint("SaveData : a set of %zu files refused (at most %zu)\n", files.size(), kMaxSaveSetFiles);
        return kSaveFileError;
    }
    const std::string user = GetUserSaveFolder();
    // One file whose temporary is complete and flushed. `source` points into the caller's list,
    // which stays unchanged during the call.
    struct Staged {
        const SaveFileWrite* source;
        std::string path;
        std::string temp;
        size_t size;
    };
    std::vector<Staged> staged;
    const auto discard = [&staged] {
        for (const Staged& file : staged) ::unlink(file.temp.c_str());
    };
    // Every file's new bytes first, each into its own temporary.
    for (const SaveFileWrite& file : files) {
        if (!IsSafeSaveName(file.folder) || !IsSafeSaveName(file.file)) {
            tpk::DebugPrint("SaveData : refused file or folder name\n");
            discard();
            return kSaveFileError;
        }
        const std::string path = user + ToPath(file.folder) + "/" + ToPath(file.file);
        // Two entries for one path would also share one temporary, and the second would overwrite
        // the bytes of the first. The converted paths are compared, so it is the real target that
        // counts.
        for (const Staged& other : staged) {
            if (other.path != path) continue;
            tpk::DebugPrint(u"SaveData : %ls twice in one set\n", PathText(path).c_str());
            discard();
            return kSaveFileError;
        }
        std::string sealed;
        if (!SealPieces(file.pieces, &sealed)) {
            discard();
            return kSaveFileError;
        }
        bool opened = false;
        int error = 0;
        // On failure WriteFlushed has already removed its own temporary, so `discard` only has to
        // deal with the files staged before this one.
        const int32_t code = WriteFlushed(path + kTempSuffix, sealed.data(), sealed.size(), &opened, &error);
        if (code != kSaveOk) {
            tpk::DebugPrint(opened ? u"セーブデータのファイルの書き込みに失敗 %ls" : u"セーブデータのファイルを開くのに失敗 %ls",
                            PathText(path).c_str());
            tpk::DebugPrint("SaveData : %s %s not saved: its new bytes cannot be %s (%s)\n", file.folder.c_str(),
                            file.file.c_str(), opened ? "written" : "opened for writing", std::strerror(error));
            discard();
            return code;
        }
        staged.push_back({&file, path, path + kTempSuffix, sealed.size()});
    }
    if (staged.empty()) return kSaveOk;
    // All written: the note of the set goes down before the first rename, so
    // that a set stopped half way is completed at the next start.
    const std::string note = user + kSetNote;
    // One rename either happens or does not, so a single file needs no note. With two or more, a
    // stop between the renames would leave old and new files mixed.
    if (staged.size() > 1) {
        std::string lines;
        for (const Staged& file : staged) lines += ToPath(file.source->folder) + "/" + ToPath(file.source->file) + "\n";
        bool opened = false;
        int error = 0;
        int32_t code = WriteFlushed(note + kTempSuffix, lines.data(), lines.size(), &opened, &error);
        // The note is itself written aside and renamed, so under its real name it is either
        // complete or not there.
        if (code == kSaveOk && g_rename((note + kTempSuffix).c_str(), note.c_str()) != 0) {
            error = errno;
            code = FailureCode(errno);
            ::unlink((note + kTempSuffix).c_str());
        }
        if (code != kSaveOk) {
            tpk::DebugPrint("SaveData : the note of a set of %zu files cannot be written (%s); the old files stay\n",
                            staged.size(), std::strerror(error));
            discard();
            return code;
        }
        // The note must be on the disk before the first save file is replaced, or a power loss
        // could keep the rename and lose the note.
        FlushFolder(user);
    }
    int32_t result = kSaveOk;
    for (const Staged& file : staged) {
        if (g_rename(file.temp.c_str(), file.path.c_str()) == 0) continue;
        const int error = errno;
        tpk::DebugPrint(u"セーブデータのファイルの書き込みに失敗 %ls", PathText(file.path).c_str());
        tpk::DebugPrint("SaveData : %s %s not saved: its new bytes cannot take its place (%s)\n",
                        file.source->folder.c_str(), file.source->file.c_str(), std::strerror(error));
        // A set's note stays: the next start puts the rest in place.
        if (staged.size() == 1) ::unlink(file.temp.c_str());
        result = kSaveFileError;
        // Stops at the first failure. In a set the remaining temporaries are kept, because the
        // note still lists them.
        break;
    }
    std::vector<std::string> folders;
    for (const Staged& file : staged) {
        const std::string folder = user + ToPath(file.source->folder);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    // Done before the note is removed, so that the disk does not lose the note while some renames
    // are still pending. After a failure it still secures the renames that were made.
    for (const std::string& folder : folders) FlushFolder(folder);
    if (result != kSaveOk) return result;
    if (staged.size() > 1) {
        ::unlink(note.c_str());
        FlushFolder(user);
    }
    for (const Staged& file : staged)
        tpk::DebugPrint("SaveComplete:%s %s write_size:%d\n", file.source->folder.c_str(), file.source->file.c_str(),
                        static_cast<int32_t>(file.size));
    return kSaveOk;
}

// Meant for the start of the program, before any save is written. It first completes the set
// listed in the note, then deletes the temporaries that are left, and returns how many it deleted.
int32_t RecoverSaveFiles() {
    const std::string user = GetUserSaveFolder();
    const std::string note = user + kSetNote;
    struct stat st;
    const pal::os::OpenedFile opened = pal::os::OpenRegularFile(note);
    if (opened.refusal == pal::os::OpenRefusal::kNotRegular) {
        tpk::DebugPrint("SaveData : the note of a stopped save, %s, is %s; it is not read\n", kSetNote,
                        pal::os::DescribeFileKind(opened.mode));
    } else if (opened.refusal != pal::os::OpenRefusal::kMissing) {
        std::string lines;
        const int fd = opened.fd;
        if (fd >= 0 && opened.size <= kMaxSetNoteSize) {
            lines.resize(static_cast<size_t>(opened.size));
            // Half a note is not used: a failed read clears the text, and the loop below then has
            // nothing to do.
            if (!ReadAll(fd, reinterpret_cast<uint8_t*>(lines.data()), lines.size())) lines.clear();
        } else {
            tpk::DebugPrint("SaveData : the note of a stopped save cannot be read (%s); its files stay as they are\n",
                            fd < 0 ? std::strerror(opened.error) : "too long");
        }
        if (fd >= 0) ::close(fd);
        size_t start = 0;
        while (start < lines.size()) {
            // For "saveslot00/COMMON.CFG" and a newline, the newline is at index 21, the line is
            // characters 0 to 20 and the next one starts at 22. A last line without a newline is
            // taken as well.
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(start, end - start);
            start = end + 1;
            const size_t slash = line.find('/');
            // Both halves must pass the name test. It refuses slashes, so a line can only name a
            // file directly inside one save folder.
            if (slash == std::string::npos || !IsSafeSaveName(line.substr(0, slash)) ||
                !IsSafeSaveName(line.substr(slash + 1))) {
                tpk::DebugPrint("SaveData : a line of the note of a stopped save names no save file; skipped\n");
                continue;
            }
            const std::string path = user + line;
            const std::string temp = path + kTempSuffix;
            // No temporary means that this file was already renamed before the stop, so the line
            // needs nothing more.
            if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (::rename(temp.c_str(), path.c_str()) == 0) {
                tpk::DebugPrint(u"SaveData : %ls completed from the set of a save that was stopped\n",
                                PathText(path).c_str());
                FlushFolder(user + line.substr(0, slash));
            }
        }
        ::unlink(note.c_str());
        FlushFolder(user);
    }
    // Whatever temporary is left belongs to a save that never finished.
    int32_t removed = RemoveTemporaries(user.substr(0, user.size() - 1));
    if (DIR* dir = ::opendir(user.c_str())) {
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && pal::os::DirectoryExists(user + name)) folders.push_back(name);
        }
        ::closedir(dir);
        for (const std::string& folder : folders) removed += RemoveTemporaries(user + folder);
    }
    return removed;
}

// On success `*data` points into file.data, so it is valid only while `file` lives and is not read
// into again. The result still contains the header, and its contents are not judged here.
int32_t ReadSaveFile(SaveFileRef& file, const uint8_t** data, uint64_t* size, SaveFileTime* fileTime) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!file.folderName || !IsSafeSaveName(*file.folderName) || !IsSafeSaveName(file.fileName)) {
        tpk::DebugPrint("SaveData : refused file or folder name\n");
        return kSaveFileError;
    }
    // Checked on its own so that a missing folder and a missing file give different codes.
    if (IsSaveDirectory(*file.folderName) != 1) {
        tpk::DebugPrint("SaveData : %s %s cannot be read: the save folder %s does not exist\n",
                        file.folderName->c_str(), file.fileName.c_str(), file.folderName->c_str());
        return kSaveNoFolder;
    }
    const std::string path = GetUserSaveFolder() + ToPath(*file.folderName) + "/" + ToPath(file.fileName);
    // A FIFO or a device in a save's place would hold the save worker, and
    // with it the way out, until someone wrote to it: only a regular file is
    // opened, and never with a wait.
    const pal::os::OpenedFile opened = pal::os::OpenRegularFile(path);
    if (opened.refusal == pal::os::OpenRefusal::kMissing) {
        tpk::DebugPrint("SaveData : %s %s is not there\n", file.folderName->c_str(), file.fileName.c_str());
        return kSaveNoFile;
    }
    if (opened.refusal == pal::os::OpenRefusal::kNotRegular) {
        tpk::DebugPrint("SaveData : %s %s is %s, not a save file: it counts as absent\n", file.folderName->c_str(),
                        file.fileName.c_str(), pal::os::DescribeFileKind(opened.mode));
        return kSaveNoFile;
    }
    struct stat st;
    const int fd = opened.fd;
    // The size comes from the opened descriptor, not from the path, so it belongs to the very file
    // that is read below.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int error = fd < 0 ? opened.error : errno;
        if (fd >= 0) ::close(fd);
        tpk::DebugPrint(u"セーブデータのファイルを開くのに失敗 %ls\n", PathText(path).c_str());
        tpk::DebugPrint("SaveData : %s %s cannot be opened: %s\n", file.folderName->c_str(), file.fileName.c_str(),
                        std::strerror(error));
        return kSaveFileError;
    }
    // The mark left by EmptySaveDirectory, 4 zero bytes, ends here, and so does an empty file.
    if (st.st_size <= 4) {
        ::close(fd);
        tpk::DebugPrint("SaveData : %s %s holds %lld bytes (4 or fewer): a deleted save, it counts as absent\n",
                        file.folderName->c_str(), file.fileName.c_str(), static_cast<long long>(st.st_size));
        return kSaveNoFile;
    }
    // Set before the remaining checks, so a later failure can leave a time behind; it means
    // something only with kSaveOk.
    if (fileTime) *fileTime = ToFileTime(st);
    if (st.st_size > kMaxSaveFileSize) {
        ::close(fd);
        tpk::DebugPrint(u"セーブデータの読み込みに失敗 %ls\n", PathText(path).c_str());
        tpk::DebugPrint("SaveData : %s %s cannot be read: %lld bytes, more than a save file holds (%lld)\n",
                        file.folderName->c_str(), file.fileName.c_str(), static_cast<long long>(st.st_size),
                        static_cast<long long>(kMaxSaveFileSize));
        return kSaveFileError;
    }
    std::vector<uint8_t> sealed(static_cast<size_t>(st.st_size));
    // Cleared so that 0 after a failed read means the file ended early and not that a read call
    // failed.
    errno = 0;
    const bool read = ReadAll(fd, sealed.data(), sealed.size());
    const int readError = errno;
    ::close(fd);
    if (!read) {
        tpk::DebugPrint(u"セーブデータの読み込みに失敗 %ls\n", PathText(path).c_str());
        tpk::DebugPrint("SaveData : %s %s cannot be read: %s\n", file.folderName->c_str(), file.fileName.c_str(),
                        readError ? std::strerror(readError) : "the file ended early");
        return kSaveFileError;
    }
    FileCipher cipher;
    KeySaveCipher(cipher);
    if (!cipher.Transform(sealed.data(), sealed.size())) {
        tpk::DebugPrint(u"セーブデータのデコードに失敗 %ls\n", PathText(path).c_str());
        tpk::DebugPrint("SaveData : %s %s cannot be deciphered\n", file.folderName->c_str(), file.fileName.c_str());
        return kSaveFileError;
    }
    const std::string& plain = cipher.Output();
    // Copied because the cipher and its output go away when this function returns.
    file.data.assign(plain.begin(), plain.end());
    if (data) *data = file.data.data();
    if (size) *size = file.data.size();
    tpk::DebugPrint("LoadComplete:%s %s %d\n", file.folderName->c_str(), file.fileName.c_str(),
                    static_cast<int32_t>(file.data.size()));
    return kSaveOk;
}

// The checks build on each other: the size makes the header readable, the header's length makes
// the checksum's range valid, and the owner is judged last, on data known to be whole. The first
// check that fails decides the code.
int32_t CheckSaveImage(const uint8_t* image, uint64_t size, uint64_t expectedSize, uint64_t ownerId,
                       const std::string& folder, const std::string& file) {
    // "LoadComplete" names a file that was read and deciphered; each check
    // it then fails says so, with the file and the check, in a line of its
    // own beside the engine's.
    const char* f = folder.c_str();
    const char* n = file.c_str();
    SaveDataHeader header{};
    // The size must match exactly. A trophy load expects 1000 bytes, so the file has to hold a
    // header and 1000 more; one byte either way is a mismatch.
    if (!image || size != expectedSize + sizeof header) {
        tpk::DebugPrint("ロード要求されたサイズとセーブデータファイルサイズが異なる:%s %s load_size:%d buffer_size:%d\n",
                        f, n, static_cast<int32_t>(size - sizeof header), static_cast<int32_t>(expectedSize));
        tpk::DebugPrint("SaveData : %s %s fails its size check: %llu bytes, a header and %llu expected\n", f, n,
                        static_cast<unsigned long long>(size), static_cast<unsigned long long>(expectedSize));
        return kSaveSizeMismatch;
    }
    // Copied out because a byte buffer is not promised to be aligned for the header's fields.
    std::memcpy(&header, image, sizeof header);
    const uint8_t* payload = image + sizeof header;
    if (header.magic != SaveDataHeader::kMagic) {
        tpk::DebugPrint("セーブデータヘッダエラー:%s %s \n", f, n);
        tpk::DebugPrint("SaveData : %s %s fails its header check: not a save file of this game (magic 0x%08x)\n", f, n,
                        header.magic);
        return kSaveBadHeader;
    }
    if (header.version != SaveDataHeader::kVersion) {
        tpk::DebugPrint("セーブデータヘッダバージョンエラー:%s %s data:%d now:%d\n", f, n, static_cast<int32_t>(header.version),
                        static_cast<int32_t>(SaveDataHeader::kVersion));
        tpk::DebugPrint("SaveData : %s %s fails its version check: version %u, this game reads %u\n", f, n,
                        header.version, SaveDataHeader::kVersion);
        return kSaveBadVersion;
    }
    // The checksum and the copy must stay inside what was read.
    if (header.payloadLength < 0 || static_cast<uint64_t>(header.payloadLength) != expectedSize) {
        tpk::DebugPrint("SaveData : %s %s fails its length check: its header says %d bytes, the file holds %d\n", f,
                        n, header.payloadLength, static_cast<int32_t>(expectedSize));
        return kSaveSizeMismatch;
    }
    // Covers the payload only and has to be computed as MakeHeader does it, through the same
    // function.
    if (SaveDataCrc32(payload, header.payloadLength) != header.checksum) {
        tpk::DebugPrint("SaveData : %s %s fails its checksum check: the data is damaged\n", f, n);
        return kSaveChecksum;
    }
    // A file an earlier build wrote for this user carries the user's earlier
    // id as its owner; the next save writes the current one.
    const bool earlierOwn = ownerId == pal::store::GetUserId() && header.owner == pal::store::GetLegacyUserId();
    // Owner 0 is accepted for any user. Otherwise the owner must be the requested id, or the
    // earlier id of the current user when the load is made for that user.
    if (header.owner != 0 && header.owner != ownerId && !earlierOwn) {
        tpk::DebugPrint("SaveData : %s %s fails its owner check: it is another user's file\n", f, n);
        return kSaveBadHeader;
    }
    return kSaveOk;
}

bool EncipherSaveData(FileCipher& cipher, const void* data, uint64_t size) {
    return cipher.Encipher(data, static_cast<size_t>(size));
}

uint32_t SaveDataCrc32(const void* data, int32_t length) {
    // An empty payload has checksum 0 when it is saved and when it is checked, so the two agree
    // without a call to the CRC.
    if (length <= 0) return 0;
    return tpk::Crc32(data, static_cast<size_t>(length));
}

// A non-empty environment setting replaces the built-in phrase. It is read on each call, for
// writing and for reading, so files saved under one phrase need the same phrase to be read back.
void KeySaveCipher(FileCipher& cipher) {
    const char* setting = std::getenv("VEXARA_SAVE_PASSPHRASE");
    if (setting && *setting) {
        cipher.SetKey(tpk::ut::ch::Utf8ToUtf16(setting), kCounterPhrase);
    } else {
        cipher.SetKey(kBuiltInKeyPhrase, kCounterPhrase);
    }
}

bool IsSavePassPhraseUsable() {
    const char* setting = std::getenv("VEXARA_SAVE_PASSPHRASE");
    // False only when the variable is set but empty, a case in which KeySaveCipher uses the
    // built-in phrase.
    return !setting || *setting;
}

// Null brings the system's function back. The pointer is changed without a lock, so no save may be
// running at that moment; the same holds for the rename function.
void SetSaveFileWriteFunction(SaveFileWriteFunction write) { g_write = write ? write : &RealWrite; }
void SetSaveFileRenameFunction(SaveFileRenameFunction rename) { g_rename = rename ? rename : &RealRename; }

// Drives list, make, read and write on a fixed folder and returns nothing: its findings are in the
// traces. The texts are written without a SaveDataHeader, so only the storage functions are
// exercised and not CheckSaveImage.
void SaveStorageSelfCheck() {
    static const std::string kFolder = "mydirectory";
    SaveFileRef first{"test_file_name", &kFolder, {}};
    SaveFileRef second{"test_file_name2", &kFolder, {}};
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    SaveFileTime time = 0;
    if (IsSaveDirectory(kFolder) == 1) {
        std::vector<std::string> folders;
        ListSaveDirectories(folders);
        const int32_t read = ReadSaveFile(first, &data, &size, &time);
        // A missing file is expected when the folder was made but the first write never happened;
        // any other failure ends the check.
        if (read < 0 && read != kSaveNoFile) return;
    }
    if (MakeSaveDirectory(kFolder) < 0) return;
    const int32_t read = ReadSaveFile(first, &data, &size, &time);
    if (read != kSaveOk && read != kSaveNoFile) return;
    static const char kText[] = "test................12345678910";
    static const char kLonger[] = "test................12345678910;ABCDEFGHIJKLM";
    // One is taken off the size to leave the string's terminator out of the file.
    if (WriteSaveFile(first, {{kText, sizeof kText - 1}}) != kSaveOk) return;
    ReadSaveFile(first, &data, &size, &time);
    WriteSaveFile(second, {{kLonger, sizeof kLonger - 1}});
}
