#include "flow/save/SaveDataStorage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
constexpr const char* kTempSuffix = ".tmp~";

long RealWrite(int fd, const void* data, size_t size) { return static_cast<long>(::write(fd, data, size)); }
SaveFileWriteFunction g_write = &RealWrite;

std::string ToPath(const std::string& name) { return tpk::ut::ch::Utf16ToUtf8(tpk::ut::ch::ShiftJisToUtf16(name)); }

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool MakeOne(const std::string& path) {
    if (pal::os::DirectoryExists(path)) return true;
    return ::mkdir(path.c_str(), 0755) == 0 || pal::os::DirectoryExists(path);
}

SaveFileTime ToFileTime(const struct stat& st) {
    constexpr uint64_t kEpochDelta = 11644473600ull;  // seconds from 1601 to 1970
    return (static_cast<uint64_t>(st.st_mtim.tv_sec) + kEpochDelta) * 10000000ull +
           static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

// The whole buffer, in as many calls as the kernel needs; the errno of a
// failure stays for the caller.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const long n = g_write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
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
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::u16string PathText(const std::string& path) { return tpk::ut::ch::Utf8ToUtf16(path); }

}  // namespace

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

std::string GetUserSaveFolder() { return SaveFolderOf(pal::store::GetUserId()) + "/"; }

bool CarryOverEarlierSaveFolder() {
    const uint64_t current = pal::store::GetUserId();
    const uint64_t earlier = pal::store::GetLegacyUserId();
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
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

int32_t IsSaveDirectory(const std::string& folder) {
    if (!IsSafeSaveName(folder)) return 0;
    return pal::os::DirectoryExists(GetUserSaveFolder() + ToPath(folder)) ? 1 : 0;
}

int32_t MakeSaveDirectory(const std::string& folder) {
    if (!IsSafeSaveName(folder)) {
        tpk::DebugPrint("SaveData : refused folder name\n");
        return kSaveFileError;
    }
    if (IsSaveDirectory(folder) == 1) return kSaveExists;
    const std::string root = GetSaveRootFolder();
    const std::string user = GetUserSaveFolder();
    for (const std::string& step : {root + "/My Games", root + "/My Games/Vexara", root + "/My Games/Vexara_modsaves",
                                    user.substr(0, user.size() - 1)}) {
        if (!MakeOne(step)) return kSaveNoFolder;
    }
    return MakeOne(user + ToPath(folder)) ? kSaveOk : kSaveNoFolder;
}

int32_t ListSaveDirectories(std::vector<std::string>& folders) {
    folders.clear();
    const std::string user = GetUserSaveFolder();
    DIR* dir = ::opendir(user.c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (pal::os::DirectoryExists(user + name))
            folders.push_back(tpk::ut::ch::Utf16ToShiftJis(tpk::ut::ch::Utf8ToUtf16(name)));
    }
    ::closedir(dir);
    return static_cast<int32_t>(folders.size());
}

int32_t EmptySaveDirectory(const std::string& folder) {
    const std::string path = GetUserSaveFolder() + ToPath(folder);
    DIR* dir = IsSafeSaveName(folder) ? ::opendir(path.c_str()) : nullptr;
    if (!dir) {
        tpk::DebugPrint("セーブデータファイルの列挙に失敗[%s]", folder.c_str());
        return kSaveOk;
    }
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
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const uint32_t zero = 0;
        const bool written = fd >= 0 && WriteAll(fd, reinterpret_cast<const uint8_t*>(&zero), sizeof zero);
        if (fd >= 0) ::close(fd);
        if (!written) {
            tpk::DebugPrint(u"セーブデータのファイル削除に失敗 %ls", PathText(full).c_str());
        } else {
            tpk::DebugPrint("DeleteComplete:%s %s\n", folder.c_str(), name.c_str());
        }
    }
    return kSaveOk;
}

int32_t WriteSaveFile(SaveFileRef& file, const std::vector<SaveDataPiece>& pieces) {
    if (!file.folderName || !IsSafeSaveName(*file.folderName) || !IsSafeSaveName(file.fileName)) {
        tpk::DebugPrint("SaveData : refused file or folder name\n");
        return kSaveFileError;
    }
    const std::string path = GetUserSaveFolder() + ToPath(*file.folderName) + "/" + ToPath(file.fileName);
    std::vector<uint8_t> plain;
    for (const SaveDataPiece& piece : pieces) {
        if (piece.length == 0) continue;
        if (!piece.bytes || piece.length > static_cast<uint64_t>(kMaxSaveFileSize) - plain.size()) return kSaveFileError;
        const auto* bytes = static_cast<const uint8_t*>(piece.bytes);
        plain.insert(plain.end(), bytes, bytes + piece.length);
    }
    FileCipher cipher;
    KeySaveCipher(cipher);
    if (!EncipherSaveData(cipher, plain.data(), plain.size())) return kSaveFileError;
    const std::string& sealed = cipher.Output();

    // The new bytes go to a file of their own and replace the old one only
    // once complete, so a failed save keeps the last good one.
    const std::string temp = path + kTempSuffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int32_t code = errno == ENOSPC ? kSaveNoSpace : kSaveFileError;
        tpk::DebugPrint(u"セーブデータのファイルを開くのに失敗 %ls", PathText(path).c_str());
        return code;
    }
    bool ok = WriteAll(fd, reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size());
    if (ok && ::fsync(fd) != 0) ok = false;
    const int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        const int32_t code = (error ? error : errno) == ENOSPC ? kSaveNoSpace : kSaveFileError;
        ::unlink(temp.c_str());
        tpk::DebugPrint(u"セーブデータのファイルの書き込みに失敗 %ls", PathText(path).c_str());
        return code;
    }
    tpk::DebugPrint("SaveComplete:%s %s write_size:%d\n", file.folderName->c_str(), file.fileName.c_str(),
                    static_cast<int32_t>(sealed.size()));
    return kSaveOk;
}

int32_t ReadSaveFile(SaveFileRef& file, const uint8_t** data, uint64_t* size, SaveFileTime* fileTime) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!file.folderName || !IsSafeSaveName(*file.folderName) || !IsSafeSaveName(file.fileName)) {
        tpk::DebugPrint("SaveData : refused file or folder name\n");
        return kSaveFileError;
    }
    if (IsSaveDirectory(*file.folderName) != 1) return kSaveNoFolder;
    const std::string path = GetUserSaveFolder() + ToPath(*file.folderName) + "/" + ToPath(file.fileName);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return kSaveNoFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        tpk::DebugPrint(u"セーブデータのファイルを開くのに失敗 %ls\n", PathText(path).c_str());
        return kSaveFileError;
    }
    if (st.st_size <= 4) {
        ::close(fd);
        return kSaveNoFile;
    }
    if (fileTime) *fileTime = ToFileTime(st);
    if (st.st_size > kMaxSaveFileSize) {
        ::close(fd);
        tpk::DebugPrint(u"セーブデータの読み込みに失敗 %ls\n", PathText(path).c_str());
        return kSaveFileError;
    }
    std::vector<uint8_t> sealed(static_cast<size_t>(st.st_size));
    const bool read = ReadAll(fd, sealed.data(), sealed.size());
    ::close(fd);
    if (!read) {
        tpk::DebugPrint(u"セーブデータの読み込みに失敗 %ls\n", PathText(path).c_str());
        return kSaveFileError;
    }
    FileCipher cipher;
    KeySaveCipher(cipher);
    if (!cipher.Transform(sealed.data(), sealed.size())) {
        tpk::DebugPrint(u"セーブデータのデコードに失敗 %ls\n", PathText(path).c_str());
        return kSaveFileError;
    }
    const std::string& plain = cipher.Output();
    file.data.assign(plain.begin(), plain.end());
    if (data) *data = file.data.data();
    if (size) *size = file.data.size();
    tpk::DebugPrint("LoadComplete:%s %s %d\n", file.folderName->c_str(), file.fileName.c_str(),
                    static_cast<int32_t>(file.data.size()));
    return kSaveOk;
}

int32_t CheckSaveImage(const uint8_t* image, uint64_t size, uint64_t expectedSize, uint64_t ownerId,
                       const std::string& folder, const std::string& file) {
    SaveDataHeader header{};
    if (!image || size != expectedSize + sizeof header) {
        tpk::DebugPrint("ロード要求されたサイズとセーブデータファイルサイズが異なる:%s %s load_size:%d buffer_size:%d\n",
                        folder.c_str(), file.c_str(), static_cast<int32_t>(size - sizeof header),
                        static_cast<int32_t>(expectedSize));
        return kSaveSizeMismatch;
    }
    std::memcpy(&header, image, sizeof header);
    const uint8_t* payload = image + sizeof header;
    if (header.magic != SaveDataHeader::kMagic) {
        tpk::DebugPrint("セーブデータヘッダエラー:%s %s \n", folder.c_str(), file.c_str());
        return kSaveBadHeader;
    }
    if (header.version != SaveDataHeader::kVersion) {
        tpk::DebugPrint("セーブデータヘッダバージョンエラー:%s %s data:%d now:%d\n", folder.c_str(), file.c_str(),
                        static_cast<int32_t>(header.version), static_cast<int32_t>(SaveDataHeader::kVersion));
        return kSaveBadVersion;
    }
    // The checksum and the copy must stay inside what was read.
    if (header.payloadLength < 0 || static_cast<uint64_t>(header.payloadLength) != expectedSize) {
        tpk::DebugPrint("SaveData : header length %d differs from the file's %d: %s %s\n", header.payloadLength,
                        static_cast<int32_t>(expectedSize), folder.c_str(), file.c_str());
        return kSaveSizeMismatch;
    }
    if (SaveDataCrc32(payload, header.payloadLength) != header.checksum) {
        tpk::DebugPrint("SaveData : checksum error: %s %s\n", folder.c_str(), file.c_str());
        return kSaveChecksum;
    }
    // A file an earlier build wrote for this user carries the user's earlier
    // id as its owner; the next save writes the current one.
    const bool earlierOwn = ownerId == pal::store::GetUserId() && header.owner == pal::store::GetLegacyUserId();
    if (header.owner != 0 && header.owner != ownerId && !earlierOwn) {
        tpk::DebugPrint("SaveData : another user's file: %s %s\n", folder.c_str(), file.c_str());
        return kSaveBadHeader;
    }
    return kSaveOk;
}

bool EncipherSaveData(FileCipher& cipher, const void* data, uint64_t size) {
    return cipher.Encipher(data, static_cast<size_t>(size));
}

uint32_t SaveDataCrc32(const void* data, int32_t length) {
    if (length <= 0) return 0;
    return tpk::Crc32(data, static_cast<size_t>(length));
}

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
    return !setting || *setting;
}

void SetSaveFileWriteFunction(SaveFileWriteFunction write) { g_write = write ? write : &RealWrite; }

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
        if (read < 0 && read != kSaveNoFile) return;
    }
    if (MakeSaveDirectory(kFolder) < 0) return;
    const int32_t read = ReadSaveFile(first, &data, &size, &time);
    if (read != kSaveOk && read != kSaveNoFile) return;
    static const char kText[] = "test................12345678910";
    static const char kLonger[] = "test................12345678910;ABCDEFGHIJKLM";
    if (WriteSaveFile(first, {{kText, sizeof kText - 1}}) != kSaveOk) return;
    ReadSaveFile(first, &data, &size, &time);
    WriteSaveFile(second, {{kLonger, sizeof kLonger - 1}});
}
