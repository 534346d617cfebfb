#pragma once
// The file layer under the save-data jobs: where save files live, how one is
// framed and enciphered, and the operations that make, list, read, write and
// empty save folders. Plain functions without shared state; the save-data
// jobs call them on job-queue worker 8, one at a time (the console's
// self-check runs on the main thread). Folder and file names are narrow
// code page 932 strings; paths are UTF-8.
//
// Tree: <root>/My Games/Vexara_modsaves/<user id>/<folder>/<file>, root being
// the data folder + "/vexara" (the program's folder when that cannot be
// made), the user id the store user's in unsigned decimal. A file of 4 bytes
// or fewer counts as deleted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Result codes shared by the storage, the jobs and the save and load screens.
enum SaveDataResult : int32_t {
    kSaveExists = 1,          // the folder already exists
    kSaveOk = 0,
    kSaveFileError = -1,      // open, read, write, cipher failed; a refused name
    kSaveNoFolder = -3,       // folder missing or not creatable
    kSaveNoFile = -4,         // file missing, a folder, or 4 bytes or fewer
    kSaveBroken = -5,         // passed on unchanged; never produced here
    kSaveBadHeader = -6,      // magic, or another user's file
    kSaveBadVersion = -7,
    kSaveNoSpace = -8,
    kSaveSizeMismatch = -9,
    kSaveChecksum = -10,
    kSaveBusy = -11,          // retried by the jobs; never produced here
};

// The 24-byte header in front of every payload, little-endian.
struct SaveDataHeader {
    static constexpr uint32_t kMagic = 0x3042444D;  // "MDB0"
    static constexpr uint32_t kVersion = 1;
    uint32_t magic;
    uint32_t version;
    int32_t payloadLength;
    uint32_t checksum;
    uint64_t owner;  // 0: any user
};
static_assert(sizeof(SaveDataHeader) == 24);

// One file of one folder; data receives the deciphered image of a read.
struct SaveFileRef {
    std::string fileName;
    const std::string* folderName = nullptr;
    std::vector<uint8_t> data;
};

struct SaveDataPiece {
    const void* bytes;
    uint64_t length;
};

// Windows-style file time: 100 ns units since 1601-01-01 UTC.
using SaveFileTime = uint64_t;

// <root>, made when missing; "/"-separated, no trailing separator.
std::string GetSaveRootFolder();
// <root>/My Games/Vexara_modsaves/<user id>/
std::string GetUserSaveFolder();
// At start-up, before any save job: when the save folder of the user's
// earlier id (pal::store::GetLegacyUserId) exists and the current id's does
// not, it is renamed to the current id's, with a trace line. A failed
// rename is traced and deletes nothing; when both exist the current one is
// used and the earlier one left as it is. True when it was carried over.
bool CarryOverEarlierSaveFolder();
// A folder or file name the storage accepts: not empty, no separator, no
// "..", no ':', no control character.
bool IsSafeSaveName(std::string_view name);

// 1 when the folder exists as a directory, else 0.
int32_t IsSaveDirectory(const std::string& folder);
// 1 when it exists, 0 when made (with the tree above it and "My Games/Vexara"
// beside the save tree), -3 when a step fails, -1 for a refused name.
int32_t MakeSaveDirectory(const std::string& folder);
// The sub-folders of the user save folder, cleared first; their count.
int32_t ListSaveDirectories(std::vector<std::string>& folders);
// Every file of the folder becomes 4 zero bytes, empty sub-folders go; 0.
int32_t EmptySaveDirectory(const std::string& folder);
// The pieces' concatenation, enciphered, into a temporary file beside the
// target, flushed and renamed over it: a failure leaves the old file as it
// was. 0, -1, or -8 when the disk is full.
int32_t WriteSaveFile(SaveFileRef& file, const std::vector<SaveDataPiece>& pieces);

// One file of a save written as a set.
struct SaveFileWrite {
    std::string folder;  // code page 932, like the names of SaveFileRef
    std::string file;
    std::vector<SaveDataPiece> pieces;
};
// A save of several files as one set: every file's new bytes go to its
// temporary (the file name + ".tmp~", flushed) first; a failed one removes
// every temporary of the set and leaves the old files. Once all are
// written, a note of the set ("saveset.note" in the user save folder) is put
// down, the temporaries are renamed over their files, the folders flushed
// and the note removed: a process killed after the note is down has its set
// completed by RecoverSaveFiles at the next start. The folders must exist.
// At most kMaxSaveSetFiles files. 0, -1, or -8 when the disk is full (the
// first failure's code).
constexpr size_t kMaxSaveSetFiles = 16;
int32_t WriteSaveFiles(const std::vector<SaveFileWrite>& files);
// At start-up, before any save job: completes the set of a note left by a
// killed save, then removes every leftover temporary of the user's save
// folders (each with a trace line). The number of files removed.
int32_t RecoverSaveFiles();
// 0 (data points into file.data, the whole deciphered image), -1, -3 or -4.
int32_t ReadSaveFile(SaveFileRef& file, const uint8_t** data, uint64_t* size, SaveFileTime* fileTime);
// The load's checks of a deciphered image, in order: the size against the
// expected payload (-9), magic (-6), version (-7), the header's own length
// (-9), checksum (-10), owner (-6, 0 loads for anyone; for the store user's
// own id, the user's earlier id loads as well). 0 when the payload
// (image + 24, expectedSize bytes) may be used. Names only go to the traces.
int32_t CheckSaveImage(const uint8_t* image, uint64_t size, uint64_t expectedSize, uint64_t ownerId,
                       const std::string& folder, const std::string& file);
class FileCipher;
// Enciphers through the cipher's first object into its output.
bool EncipherSaveData(FileCipher& cipher, const void* data, uint64_t size);
uint32_t SaveDataCrc32(const void* data, int32_t length);
// The console's storage check in folder "mydirectory".
void SaveStorageSelfCheck();

// A cipher keyed for save files: the key phrase from VEXARA_SAVE_PASSPHRASE
// (the built-in one when unset), the counter phrase built in.
void KeySaveCipher(FileCipher& cipher);
// False when VEXARA_SAVE_PASSPHRASE is set but empty: start-up refuses that.
bool IsSavePassPhraseUsable();

// The write call of WriteSaveFile (POSIX write semantics, errno on failure);
// tests swap it to make a write fall short or find the disk full. Null
// restores the real one.
using SaveFileWriteFunction = long (*)(int fd, const void* data, size_t size);
void SetSaveFileWriteFunction(SaveFileWriteFunction write);
// The rename of a set's temporaries (POSIX rename semantics); tests swap it to
// stop a set half way, as a killed process would. Null restores the real one.
using SaveFileRenameFunction = int (*)(const char* from, const char* to);
void SetSaveFileRenameFunction(SaveFileRenameFunction rename);
