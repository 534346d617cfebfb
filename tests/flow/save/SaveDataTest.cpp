// Save files end to end: the storage under a temporary user root, the cipher
// and digests, the jobs on worker 8 with their result codes, and the named
// requests over GameDataMgr's blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/FileCipher.h"
#include "flow/save/SaveDataJobs.h"
#include "flow/save/SaveDataStorage.h"
#include "platform/os/Os.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// A whole store id, as the save folder and the files' owner carry it.
constexpr uint64_t kUser = pal::store::kIndividualIdBase | 4242;

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// compares two reads must first know that the file is there. The bytes come back as they lie on
// disk, still enciphered.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain image: header (changeable by the case) and payload.
std::vector<uint8_t> MakeImage(const std::vector<uint8_t>& payload, uint64_t owner) {
    // The length and the CRC are taken from the payload as it is now. A case that patches the
    // image afterwards leaves them stale, which is how it provokes one particular check.
    SaveDataHeader header{SaveDataHeader::kMagic, SaveDataHeader::kVersion, static_cast<int32_t>(payload.size()),
                          SaveDataCrc32(payload.data(), static_cast<int32_t>(payload.size())), owner};
    // The vector starts at the header's size, 24 bytes, and the payload is appended behind it: 12
    // payload bytes give an image of 36.
    std::vector<uint8_t> image(sizeof header);
    std::memcpy(image.data(), &header, sizeof header);
    image.insert(image.end(), payload.begin(), payload.end());
    return image;
}

// Gives each test its own user root, a store started as kUser and a job queue. The root is set by
// the members, which are built before SetUp runs, so the store already starts under the temporary
// folder.
class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        pal::store::Shutdown();
        pal::store::Settings settings;
        settings.userId = std::to_string(kUser);
        settings.userName = "tester";
        ASSERT_TRUE(pal::store::Startup(settings));
        ASSERT_NE(GenericJobQueue::CreateInstance(), nullptr);
    }
    void TearDown() override {
        // The write hook belongs to the save layer and outlives the test object. A failed ASSERT
        // leaves a test before its own reset, so the hook is cleared here as well.
        SetSaveFileWriteFunction(nullptr);
        GameDataMgr::DestroyInstance();
        GenericJobQueue::DestroyInstance();
        pal::store::Shutdown();
    }
    // Ends in a slash, unlike IdFolder, and stays kUser's folder even after StartStoreAs has
    // switched the store to another id.
    std::string UserFolder() const { return IdFolder(kUser) + "/"; }
    std::string SaveTree() const { return m_dir.Path() + "/.local/share/vexara/My Games/Vexara_modsaves"; }
    std::string IdFolder(uint64_t id) const { return SaveTree() + "/" + std::to_string(id); }
    // Restarts the store so that the user id is worked out again: the setting "4242" gives kUser,
    // and an empty setting makes the id come from the name.
    static void StartStoreAs(const std::string& setting, const std::string& name) {
        pal::store::Shutdown();
        pal::store::Settings settings;
        settings.userId = setting;
        settings.userName = name;
        ASSERT_TRUE(pal::store::Startup(settings));
    }
    // SYSTEM/SYSTEM.CFG written by the save layer with the owner given, its
    // user folder then named by folderId, as a build that gave the user
    // another id left it.
    void LeaveSaveFolder(uint64_t folderId, uint64_t owner, const std::vector<uint8_t>& payload) {
        // The file lands in the folder of the store's current id, while the owner given here goes
        // into its header. The two are independent, so a test can pair one user's folder with
        // another user's file.
        SaveSaveHandle save = QueueSaveDataSave(owner, "SYSTEM", "SYSTEM.CFG", payload.data(), payload.size(), -1,
                                                nullptr, nullptr, 1);
        Wait(save);
        ASSERT_EQ(save->result, kSaveOk);
        // Moves the whole folder, so the current id has none afterwards. Anything the current id
        // should own must be written after this call.
        ASSERT_EQ(std::rename(IdFolder(pal::store::GetUserId()).c_str(), IdFolder(folderId).c_str()), 0);
    }
    // Writes the image through the storage (enciphered), folder made first.
    void WriteImage(const std::string& folder, const std::string& file, const std::vector<uint8_t>& image) {
        // Not compared with kSaveOk, because a second call for the same folder gives kSaveExists,
        // which passes here too. DamagedFilesGiveTheirCodes makes its folder first and relies on
        // this.
        ASSERT_GE(MakeSaveDirectory(folder), 0);
        // The reference keeps the folder's address, so the string must outlive it.
        SaveFileRef ref{file, &folder, {}};
        ASSERT_EQ(WriteSaveFile(ref, {{image.data(), image.size()}}), kSaveOk);
    }
    template <typename Handle>
    static void Wait(const Handle& job) {
        ASSERT_TRUE(job);
        // The job runs on the worker thread, so its result, folder name and loaded data are read
        // only after this event.
        job->doneEvent.Wait();
    }
    // Passes no destination, so the payload is checked in the job's loadResult. The size is that
    // of the payload alone, without the 24 header bytes.
    SaveLoadHandle Load(const std::string& folder, const std::string& file, uint64_t size, uint64_t owner = kUser) {
        SaveLoadHandle job = QueueSaveDataLoad(owner, folder, file, nullptr, size, 0, &OnSaveDataLoadDone, nullptr, 1);
        Wait(job);
        return job;
    }

    // Must stay declared before m_root: members are built in declaration order, and m_root takes
    // its value from this path.
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_root{"VEXARA_USER_ROOT", m_dir.Path().c_str()};
};

TEST(SaveDigestTest, ChecksumsAndDigests) {
    // This is the well-known check value of the standard CRC-32 for these nine digits, so another
    // polynomial or bit order would show here.
    EXPECT_EQ(SaveDataCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(SaveDataCrc32("", 0), 0u);
    EXPECT_EQ(HexDigestOfText("1"), "C4CA4238A0B923820DCC509A6F75849B");
    // Only the first n bytes of the UTF-16 storage of n characters count.
    const PassPhraseDigest digest = DigestOfPassPhrase(u"ab");
    std::string hex;
    for (uint8_t b : digest) {
        static const char* kDigits = "0123456789ABCDEF";
        // High half first: the byte 0x5A becomes "5" and then "A", in upper case to match
        // HexDigestOfText.
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    // In little-endian UTF-16 "ab" is stored as 61 00 62 00. With n = 2 only 61 00 is digested, so
    // the "b" does not count. The explicit length 2 keeps the zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(hex, HexDigestOfText(std::string("a\0", 2)));
}

TEST(SaveDigestTest, CipherIsItsOwnInverseFromTheInitialCounter) {
    const std::string plain = "test................12345678910";
    FileCipher first;
    KeySaveCipher(first);
    ASSERT_TRUE(first.Encipher(plain.data(), plain.size()));
    const std::string sealed = first.Output();
    EXPECT_EQ(sealed.size(), plain.size());
    EXPECT_NE(sealed, plain);
    // A new object is keyed instead of using the first one again, so that both runs begin at the
    // same counter. Transform then undoes what Encipher did.
    FileCipher second;
    KeySaveCipher(second);
    ASSERT_TRUE(second.Transform(sealed.data(), sealed.size()));
    EXPECT_EQ(second.Output(), plain);
    // Without KeySaveCipher there is no key, and Transform must report that instead of giving
    // output.
    FileCipher unkeyed;
    EXPECT_FALSE(unkeyed.Transform(sealed.data(), sealed.size()));
}

TEST_F(SaveDataTest, PassPhraseComesFromTheSetting) {
    // Written before the setting is changed, so the file is enciphered with the phrase in force
    // outside the inner blocks.
    const std::vector<uint8_t> image = MakeImage({1, 2, 3}, kUser);
    WriteImage("SYSTEM", "A.CFG", image);
    {
        testsupport::ScopedEnv phrase("VEXARA_SAVE_PASSPHRASE", "another phrase");
        EXPECT_TRUE(IsSavePassPhraseUsable());
        // The cipher keeps the length, so the 27 bytes still pass the size check for a payload of
        // 3. What fails is the header, which deciphers to other values.
        EXPECT_EQ(Load("SYSTEM", "A.CFG", 3)->result, kSaveBadHeader);  // deciphered with another key
    }
    {
        // A setting that is present but empty is reported as unusable.
        testsupport::ScopedEnv phrase("VEXARA_SAVE_PASSPHRASE", "");
        EXPECT_FALSE(IsSavePassPhraseUsable());
    }
    // Both overrides have ended, so the first phrase applies again. This passes only if the phrase
    // is looked up afresh and the key of the failed load is not kept.
    EXPECT_EQ(Load("SYSTEM", "A.CFG", 3)->result, kSaveOk);
}

TEST_F(SaveDataTest, DamagedFilesGiveTheirCodes) {
    // Twelve bytes make an image of 24 + 12 = 36, the figure in the size message. The case that
    // expects 11 asks for 35 and so fails.
    const std::vector<uint8_t> payload{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    enum Other { kNone, kFifo, kFolder };
    struct Case {
        const char* name;
        // Separates kSaveNoFolder from kSaveNoFile: without the folder the load reports the first,
        // with an empty folder the second.
        bool makeFolder;
        const char* raw;  // raw file bytes (not enciphered), or null
        size_t rawSize;
        // Words 0, 1 and 2 are the magic, the version and the payload length, at byte offsets 0, 4
        // and 8.
        int32_t headerField;  // 32-bit word index changed, -1 none
        uint32_t value;
        // Index into the payload, not into the image; -1 changes nothing.
        int32_t flipPayloadByte;
        uint64_t owner;
        uint64_t expectedSize;
        // Expected twice, in the job's result and in the resultCode of its loadResult.
        int32_t code;
        // The English line that names the file and why, after the file's name;
        // "LoadComplete" comes before it exactly when the file was read.
        const char* says;
        bool read;
        Other other = kNone;  // something else in the file's place
    };
    // Several causes share a code, so the text is what tells them apart: a wrong magic and a
    // foreign owner both give kSaveBadHeader. The length 0x80000000 is negative as a signed 32-bit
    // value and must be refused as a length. Owner 0 is accepted for kUser, while kUser + 1 is
    // not.
    static const Case kCases[] = {
        {"no folder", false, nullptr, 0, -1, 0, -1, kUser, 12, kSaveNoFolder, " is not there: there is no save folder",
         false},
        {"no file", true, nullptr, 0, -1, 0, -1, kUser, 12, kSaveNoFile, " is not there", false},
        {"no bytes", true, "", 0, -1, 0, -1, kUser, 12, kSaveNoFile,
         " holds 0 bytes (4 or fewer): a deleted save, it counts as absent", false},
        {"four zero bytes", true, "\0\0\0\0", 4, -1, 0, -1, kUser, 12, kSaveNoFile,
         " holds 4 bytes (4 or fewer): a deleted save, it counts as absent", false},
        {"a FIFO", true, nullptr, 0, -1, 0, -1, kUser, 12, kSaveNoFile,
         " is a FIFO, not a save file: it counts as absent", false, kFifo},
        {"a folder", true, nullptr, 0, -1, 0, -1, kUser, 12, kSaveNoFile,
         " is a folder, not a save file: it counts as absent", false, kFolder},
        {"five bytes", true, "abcde", 5, -1, 0, -1, kUser, 12, kSaveSizeMismatch, " fails its size check: 5 bytes",
         true},
        {"wrong size", true, nullptr, 0, -1, 0, -1, kUser, 11, kSaveSizeMismatch, " fails its size check: 36 bytes",
         true},
        {"magic", true, nullptr, 0, 0, 0x3142444D, -1, kUser, 12, kSaveBadHeader, " fails its header check", true},
        {"version 2", true, nullptr, 0, 1, 2, -1, kUser, 12, kSaveBadVersion, " fails its version check: version 2",
         true},
        {"header length", true, nullptr, 0, 2, 11, -1, kUser, 12, kSaveSizeMismatch,
         " fails its length check: its header says 11 bytes", true},
        {"negative header length", true, nullptr, 0, 2, 0x80000000u, -1, kUser, 12, kSaveSizeMismatch,
         " fails its length check", true},
        {"one payload byte", true, nullptr, 0, -1, 0, 5, kUser, 12, kSaveChecksum, " fails its checksum check", true},
        {"other owner", true, nullptr, 0, -1, 0, -1, kUser + 1, 12, kSaveBadHeader,
         " fails its owner check: it is another user's file", true},
        {"owner 0 loads", true, nullptr, 0, -1, 0, -1, 0, 12, kSaveOk, nullptr, true},
        {"own file loads", true, nullptr, 0, -1, 0, -1, kUser, 12, kSaveOk, nullptr, true},
    };
    int32_t index = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, from saveslot10 upwards, so nothing a case leaves
        // behind can change the next one's result.
        const std::string folder = "saveslot" + std::to_string(10 + index++);
        const std::string file = "F.DAT";
        if (c.makeFolder) {
            ASSERT_EQ(MakeSaveDirectory(folder), kSaveOk);
        }
        const std::string path = UserFolder() + folder + "/" + file;
        if (c.other == kFifo) {
            // Opening a FIFO for reading normally blocks until a writer comes. The load therefore
            // has to look at the kind of file first, or the worker would hang and this test with
            // it.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (c.other == kFolder) {
            ASSERT_TRUE(pal::os::CreateDirectories(path));
        } else if (c.raw) {
            // An empty string is not a null pointer, so "no bytes" comes here and makes a file of
            // length 0. Write takes a path relative to the temporary root, hence the cut of the
            // root and its slash. The explicit size keeps the zero bytes of "four zero bytes".
            ASSERT_TRUE(m_dir.Write(UserFolder().substr(m_dir.Path().size() + 1) + folder + "/" + file,
                                    std::string(c.raw, c.rawSize)));
        } else if (c.makeFolder && std::string(c.name) != "no file") {
            // "no file" is recognised by its name alone: under another name it would get a valid
            // image here and load successfully.
            std::vector<uint8_t> image = MakeImage(payload, c.owner);
            // Done before WriteImage enciphers, so exactly this word is different after
            // deciphering. The other fields keep the values of the intact payload.
            if (c.headerField >= 0) std::memcpy(&image[4 * c.headerField], &c.value, 4);
            // 24 is the header's size. With index 5 the byte at 29 goes from 0x06 to 0x46, while
            // length and header stay valid, so only the checksum can notice.
            if (c.flipPayloadByte >= 0) image[24 + c.flipPayloadByte] ^= 0x40;
            WriteImage(folder, file, image);
        }
        // Started after the files are in place, so that the captured lines come from the load and
        // not from the preparation.
        testsupport::TraceCapture trace;
        SaveLoadHandle job = Load(folder, file, c.expectedSize);
        EXPECT_EQ(job->result, c.code);
        ASSERT_TRUE(job->loadResult);
        EXPECT_EQ(job->loadResult->resultCode, c.code);
        if (c.code == kSaveOk) {
            EXPECT_EQ(job->loadResult->data, payload);
            EXPECT_NE(job->loadResult->fileTime, 0u);
        } else {
            // A refused file must hand over no bytes at all, even where it was read completely and
            // failed a later check.
            EXPECT_TRUE(job->loadResult->data.empty());
        }
        const std::vector<std::string> lines = trace.Lines();
        // Index of the first line that contains the fragment, or -1. The index is returned, not
        // just whether it was found, because the order of two lines is compared below.
        const auto at = [&lines](const std::string& fragment) {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find(fragment) != std::string::npos) return static_cast<int>(i);
            return -1;
        };
        const int loaded = at("LoadComplete:" + folder + " " + file);
        EXPECT_EQ(loaded >= 0, c.read);
        if (c.says) {
            const int said = at("SaveData : " + folder + " " + file + c.says);
            EXPECT_GE(said, 0) << "no line \"" << c.says << "\"";
            // For a file that was not read, loaded is -1 and any line found passes. For one that
            // was read, the reason has to come after LoadComplete.
            EXPECT_GT(said, loaded);
        }
    }
}

TEST_F(SaveDataTest, RefusedNames) {
    // Besides parent steps and both kinds of slash, a colon, a control character and the empty
    // name are refused. "a..b" is refused too, although it would not leave the folder: two dots
    // anywhere are enough.
    static const char* const kNames[] = {"", "..", "../x", "a/b", "a\\b", "c:", "a\x01", "a..b"};
    const std::string good = "SYSTEM";
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MakeSaveDirectory(name), kSaveFileError);
        // The query answers 0 for a refused name, as for a folder that does not exist, while the
        // calls that make, write or read give kSaveFileError.
        EXPECT_EQ(IsSaveDirectory(name), 0);
        const std::string folder = name;
        SaveFileRef asFolder{"F.DAT", &folder, {}};
        // The good folder is used here so that the file name alone causes the refusal; asFolder
        // does the reverse.
        SaveFileRef asFile{name, &good, {}};
        const uint8_t byte = 1;
        EXPECT_EQ(WriteSaveFile(asFolder, {{&byte, 1}}), kSaveFileError);
        EXPECT_EQ(WriteSaveFile(asFile, {{&byte, 1}}), kSaveFileError);
        EXPECT_EQ(ReadSaveFile(asFile, nullptr, nullptr, nullptr), kSaveFileError);
    }
    std::vector<std::string> folders;
    // None of the refused calls may have made a folder on the way, and a listing with nothing to
    // show is 0, not an error.
    EXPECT_EQ(ListSaveDirectories(folders), 0);
}

TEST_F(SaveDataTest, FolderTreeAndEqualContent) {
    // The old entry shows that the list is replaced and not appended to, even when there is
    // nothing to list.
    std::vector<std::string> folders{"stale"};
    EXPECT_EQ(ListSaveDirectories(folders), 0);
    EXPECT_TRUE(folders.empty());
    EXPECT_EQ(MakeSaveDirectory("saveslot00"), kSaveOk);
    EXPECT_EQ(MakeSaveDirectory("saveslot00"), kSaveExists);
    EXPECT_EQ(IsSaveDirectory("saveslot00"), 1);
    EXPECT_TRUE(pal::os::DirectoryExists(m_dir.Path() + "/.local/share/vexara/My Games/Vexara"));
    const std::string folder = "saveslot00";
    const char kText[] = "same bytes";
    SaveFileRef a{"A.DAT", &folder, {}};
    SaveFileRef b{"B.DAT", &folder, {}};
    // Written in pieces of 4 and 6 bytes, and B.DAT in one of 10. Equal files on disk mean that
    // the cipher runs on across the pieces of one file and starts afresh for the next file.
    ASSERT_EQ(WriteSaveFile(a, {{kText, 4}, {kText + 4, 6}}), kSaveOk);
    ASSERT_EQ(WriteSaveFile(b, {{kText, 10}}), kSaveOk);
    const std::string onDisk = ReadBytes(UserFolder() + "saveslot00/A.DAT");
    EXPECT_EQ(onDisk.size(), 10u);
    // The size is unchanged but the bytes are not, so the text does not lie readable on disk.
    EXPECT_NE(onDisk, std::string(kText, 10));
    EXPECT_EQ(onDisk, ReadBytes(UserFolder() + "saveslot00/B.DAT"));
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(ReadSaveFile(a, &data, &size, nullptr), kSaveOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), std::string(kText, 10));
    ASSERT_EQ(MakeSaveDirectory("SYSTEM"), kSaveOk);
    // The two are saveslot00 and SYSTEM: the listing is not limited to slot folders.
    EXPECT_EQ(ListSaveDirectories(folders), 2);
}

// Stands in for write(), so it must set errno as well as return -1: the reported reason is taken
// from errno.
long FailingWrite(int, const void*, size_t) {
    errno = EIO;
    return -1;
}
// ENOSPC is the one error here that has a result code of its own, kSaveNoSpace.
long FullDiskWrite(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}
// Alternates between a half write and a failure: a request of 28 bytes writes 14 and returns 14,
// and the next call fails. The writer has to notice the short count and ask for the rest, or it
// would take half a file for a success.
long ShortWrite(int fd, const void* data, size_t size) {
    // Lives on between calls, so the sequence starts again correctly only after an even number of
    // them.
    static bool once = false;
    once = !once;
    if (!once) return FailingWrite(fd, data, size);
    return static_cast<long>(::write(fd, data, size / 2));
}

TEST_F(SaveDataTest, FailedWriteKeepsTheOldFile) {
    const std::vector<uint8_t> good{7, 7, 7, 7};
    WriteImage("SYSTEM", "SYSTEM.CFG", MakeImage(good, kUser));
    struct Case {
        const char* name;
        SaveFileWriteFunction write;
        int32_t code;
        const char* reason;  // the English line's, after the file's name
    };
    static const Case kCases[] = {
        {"error", &FailingWrite, kSaveFileError, " not saved: its new bytes cannot be written (Input/output error)"},
        {"short then error", &ShortWrite, kSaveFileError,
         " not saved: its new bytes cannot be written (Input/output error)"},
        {"disk full", &FullDiskWrite, kSaveNoSpace, " not saved: no space is left on the disk"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set before the job is queued, because the write happens on the worker.
        SetSaveFileWriteFunction(c.write);
        testsupport::TraceCapture trace;
        const std::vector<uint8_t> other{1, 2, 3, 4};
        SaveSaveHandle save = QueueSaveDataSave(kUser, "SYSTEM", "SYSTEM.CFG", other.data(), other.size(), -1,
                                                &OnSaveDataSaveDone, nullptr, 1);
        Wait(save);
        EXPECT_EQ(save->result, c.code);
        // Compares two truths, so it also demands that the line is absent for the two cases that
        // are not a full disk.
        EXPECT_EQ(trace.Contains("JobSaveDataSave:_ERROR_SAVE_DATA_NOSPACE SYSTEM.CFG;-8"), c.code == kSaveNoSpace);
        EXPECT_TRUE(trace.Contains(std::string("SaveData : SYSTEM SYSTEM.CFG") + c.reason));
        // Taken out before the old file is loaded and before the next case installs its own
        // function.
        SetSaveFileWriteFunction(nullptr);
        SaveLoadHandle load = Load("SYSTEM", "SYSTEM.CFG", 4);
        EXPECT_EQ(load->result, kSaveOk);
        EXPECT_EQ(load->loadResult->data, good);
        // New bytes go to this temporary name first, which is why the old file survives a failure.
        // The temporary must be gone as well.
        EXPECT_FALSE(pal::os::FileExists(UserFolder() + "SYSTEM/SYSTEM.CFG.tmp~"));
    }
}

TEST_F(SaveDataTest, EveryRequestKindRoundTrips) {
    GameDataMgr& data = *GameDataMgr::CreateInstance(u"missing.tpo");
    data.Volumes().bgm = 0.25f;
    data.Options().players[0].rotationSpeed = 3.5f;
    // Copies, since the live blocks are changed below and could not serve for the comparison.
    const OptionsBlock savedOptions = data.Options();
    const VolumeRecord savedVolumes = data.Volumes();
    SaveSaveHandle saveVolumes = RequestSystemDataSave();
    SaveSaveHandle saveOptions = RequestOptionsSave();
    // Changed after the request: the queued save keeps the bytes of its time.
    data.Options().players[0].rotationSpeed = 9.0f;
    data.Volumes().bgm = 1.0f;
    Wait(saveVolumes);
    Wait(saveOptions);
    EXPECT_EQ(saveVolumes->result, kSaveOk);
    EXPECT_EQ(saveOptions->result, kSaveOk);
    // The header's 24 bytes and a volume record of 12.
    EXPECT_EQ(ReadBytes(UserFolder() + "SYSTEM/SYSTEM.CFG").size(), 36u);
    EXPECT_EQ(ReadBytes(UserFolder() + "saveslot00/COMMON.CFG").size(), 24u + 3452u);

    // The completion copies the loaded bytes into GameDataMgr's live block. The comparison after
    // Wait needs it to have run before doneEvent is signalled.
    SaveLoadHandle loadVolumes = RequestSystemDataLoad(1, [](JobBase* job) {
        ApplySaveDataLoad(*static_cast<JobSaveDataLoad*>(job));
    });
    SaveLoadHandle loadOptions = RequestOptionsLoad(2, [](JobBase* job) {
        ApplySaveDataLoad(*static_cast<JobSaveDataLoad*>(job));
    });
    Wait(loadVolumes);
    Wait(loadOptions);
    EXPECT_EQ(loadVolumes->result, kSaveOk);
    EXPECT_EQ(loadOptions->result, kSaveOk);
    // The live blocks held 1.0 and 9.0 until the loads were applied, so equality with the copies
    // shows that the saved values came back.
    EXPECT_EQ(std::memcmp(&data.Volumes(), &savedVolumes, sizeof savedVolumes), 0);
    EXPECT_EQ(std::memcmp(&data.Options(), &savedOptions, sizeof savedOptions), 0);

    // The slot family with each block's size.
    struct Case {
        const char* name;
        SaveSaveHandle (*save)(uint64_t, int32_t, const std::string&, const void*, SaveCompletion, void*, int32_t);
        SaveLoadHandle (*load)(uint64_t, int32_t, const std::string&, void*, SaveCompletion, void*, int32_t);
        size_t size;
    };
    static const Case kCases[] = {
        {"options", &QueueOptionsSlotSave, &QueueOptionsSlotLoad, 3452},
        {"progress", &QueueProgressSlotSave, &QueueProgressSlotLoad, 5904},
        {"equipment", &QueueEquipmentSlotSave, &QueueEquipmentSlotLoad, 16480},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block(c.size);
        // Bytes depend on their position, wrapping at 256: index 37 gives 259, stored as 3. A
        // shifted or cut block would not compare equal.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
        SaveSaveHandle save = c.save(kUser, 3, "BLOCK.BIN", block.data(), nullptr, nullptr, 0x40);
        std::vector<uint8_t> into(c.size);
        // Queued without waiting for the save. It finds the file because one worker runs both jobs
        // in the order they were queued.
        SaveLoadHandle load = c.load(kUser, 3, "BLOCK.BIN", into.data(),
                                     [](JobBase* job) { ApplySaveDataLoad(*static_cast<JobSaveDataLoad*>(job)); },
                                     nullptr, 0x40);
        Wait(save);
        Wait(load);
        EXPECT_EQ(save->result, kSaveOk);
        // Slot 3 becomes a name with two digits.
        EXPECT_EQ(save->folderName, "saveslot03");
        EXPECT_EQ(load->result, kSaveOk);
        EXPECT_EQ(load->slot, 3);
        EXPECT_EQ(into, block);
    }
    std::vector<uint8_t> image(1000, 0x5A);
    SaveSaveHandle trophy = QueueTrophySlotSave(kUser, 0, "TROPHY.DAT", image.data(), nullptr, nullptr);
    Wait(trophy);
    // No tag was passed here, so 0x100 is the default the trophy save fills in.
    EXPECT_EQ(trophy->requestTag, 0x100);
    // Takes neither slot nor size, yet must find the file saved in slot 0 and return its full 1000
    // bytes.
    SaveLoadHandle trophyLoad = RequestTrophyLoad(nullptr);
    Wait(trophyLoad);
    EXPECT_EQ(trophyLoad->result, kSaveOk);
    EXPECT_EQ(trophyLoad->loadResult->data, image);
}

// The four files of a flow save, payload bytes all `fill`.
std::vector<SaveSetEntry> FourFiles(uint8_t fill) {
    // One file in SYSTEM and three in saveslot00, so a set spans two folders. Tests save it with
    // one fill and then another; a file left over from the other set shows by its bytes.
    return {{"SYSTEM", "SYSTEM.CFG", std::vector<uint8_t>(12, fill)},
            {"saveslot00", "COMMON.CFG", std::vector<uint8_t>(3452, fill)},
            {"saveslot00", "S_M00.MST", std::vector<uint8_t>(5904, fill)},
            {"saveslot00", "SEQ.DAT", std::vector<uint8_t>(16480, fill)}};
}

// The n-th write call from now finds the disk full (0: none does).
int g_fullAt = 0;
long FullDiskAt(int fd, const void* data, size_t size) {
    // Counts down before comparing. With 3, two calls write, the third fails, and later calls
    // write again because the counter has gone below 0. Starting at 0, the first call makes it -1,
    // so none fails.
    if (--g_fullAt == 0) return FullDiskWrite(fd, data, size);
    return static_cast<long>(::write(fd, data, size));
}
// Renames go on until the n-th, which "never happens": the process is gone.
int g_stopAt = 0;
int StopAtRename(const char* from, const char* to) {
    // Unlike the write counter this one stays stopped: with 2 the first rename is done, and the
    // second and all after it fail, as nothing more happens once a process is gone.
    if (--g_stopAt <= 0) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

// Every regular file below the folder whose name ends so.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& tail) {
    std::vector<std::string> found;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The length is tested first, since a name shorter than the tail would make the
        // subtraction wrap around.
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

class SaveSetTest : public SaveDataTest {
protected:
    void TearDown() override {
        // Cleared before the base class takes down the queue and the store, for the same reason as
        // the write hook: a failed ASSERT may have skipped the test's own reset.
        SetSaveFileRenameFunction(nullptr);
        SaveDataTest::TearDown();
    }
    int32_t Save(uint8_t fill) {
        SaveSetHandle job = QueueSaveDataSaveSet(kUser, FourFiles(fill), &OnSaveDataSaveDone, nullptr, 0);
        Wait(job);
        return job->result;
    }
    // Every file of the set loads with payload bytes all `fill`.
    void ExpectSet(uint8_t fill) {
        for (const SaveSetEntry& entry : FourFiles(fill)) {
            SCOPED_TRACE(entry.file);
            SaveLoadHandle load = Load(entry.folder, entry.file, entry.payload.size());
            EXPECT_EQ(load->result, kSaveOk);
            // Compared inside EXPECT_TRUE, so a failure does not print thousands of payload bytes.
            EXPECT_TRUE(load->loadResult->data == entry.payload);
        }
    }
};

// A save of four files on a disk that fills up while it writes (at each
// file, or at the note of the set): the old set loads, and no temporary
// remains.
TEST_F(SaveSetTest, AFullDiskKeepsTheOldSetAndLeavesNoTemporary) {
    ASSERT_EQ(Save(0x11), kSaveOk);
    // A higher number lets more of the set be written before the disk fills up, so the clean-up
    // has more temporaries to remove.
    for (int fullAt : {1, 3, 4, 5}) {
        SCOPED_TRACE(fullAt);
        testsupport::TraceCapture trace;
        g_fullAt = fullAt;
        SetSaveFileWriteFunction(&FullDiskAt);
        EXPECT_EQ(Save(0x22), kSaveNoSpace);
        SetSaveFileWriteFunction(nullptr);
        // The line names SYSTEM.CFG, the first entry of the set, whichever write found the disk
        // full.
        EXPECT_TRUE(trace.Contains("JobSaveDataSave:_ERROR_SAVE_DATA_NOSPACE SYSTEM.CFG;-8"));
        ExpectSet(0x11);
        EXPECT_EQ(FilesEndingIn(UserFolder(), ".tmp~"), std::vector<std::string>{});
        EXPECT_FALSE(pal::os::FileExists(UserFolder() + "saveset.note"));
    }
    // A normal save must still work after the failed ones, so they left nothing behind that blocks
    // it.
    ASSERT_EQ(Save(0x33), kSaveOk);
    ExpectSet(0x33);
}

// A save killed after its files were all written and its note was down,
// before or while its files replaced the old ones: the next start puts the
// rest in place, and the whole new set loads.
TEST_F(SaveSetTest, ASetStoppedHalfWayIsCompletedAtTheNextStart) {
    // The number of the set's own files that reach their place before the stop: none, or two of
    // four.
    for (int renames : {0, 2}) {
        SCOPED_TRACE(renames);
        ASSERT_EQ(Save(0x11), kSaveOk);
        // For 0 the counter starts at 2: the note's rename passes and the first file's is refused.
        // For 2 it starts at 4: the note and two files pass and the third file is refused.
        g_stopAt = renames + 2;  // the note's own rename comes first
        SetSaveFileRenameFunction(&StopAtRename);
        // The caller sees an error although all new bytes are on disk. The note that remains is
        // what lets the next start finish the set.
        EXPECT_EQ(Save(0x22), kSaveFileError);
        SetSaveFileRenameFunction(nullptr);
        EXPECT_TRUE(pal::os::FileExists(UserFolder() + "saveset.note"));
        testsupport::TraceCapture trace;
        // The result counts leftovers that were removed. Files put in place from the note are not
        // among them, hence 0.
        EXPECT_EQ(RecoverSaveFiles(), 0);
        EXPECT_TRUE(trace.Contains("completed from the set of a save that was stopped"));
        ExpectSet(0x22);
        EXPECT_EQ(FilesEndingIn(UserFolder(), ".tmp~"), std::vector<std::string>{});
        EXPECT_FALSE(pal::os::FileExists(UserFolder() + "saveset.note"));
    }
}

// What a save stopped before its note left (temporaries, a half-written
// note) is removed at start; a note that names no save file completes
// nothing; the saved set is untouched.
TEST_F(SaveSetTest, LeftoverTemporariesAreRemovedAtStart) {
    ASSERT_EQ(Save(0x11), kSaveOk);
    const std::string below = UserFolder().substr(m_dir.Path().size() + 1);
    // The contents are "partial", so putting one of these in place of a saved file would make the
    // final check of the set fail.
    for (const char* leftover : {"SYSTEM/SYSTEM.CFG.tmp~", "saveslot00/SEQ.DAT.tmp~", "saveset.note.tmp~"})
        ASSERT_TRUE(m_dir.Write(below + leftover, "partial"));
    // One name per line, each unfit in its own way: the first climbs out of the user folder, the
    // second has no file part, the third climbs out after a valid folder name.
    ASSERT_TRUE(m_dir.Write(below + "saveset.note", "../escape/x\nSYSTEM\nsaveslot00/../../x\n"));
    testsupport::TraceCapture trace;
    // The three temporaries. The note is removed too, but not counted.
    EXPECT_EQ(RecoverSaveFiles(), 3);
    EXPECT_TRUE(trace.Contains("names no save file; skipped"));
    EXPECT_EQ(FilesEndingIn(UserFolder(), ".tmp~"), std::vector<std::string>{});
    EXPECT_FALSE(pal::os::FileExists(UserFolder() + "saveset.note"));
    ExpectSet(0x11);
    // Nothing left: nothing to do.
    EXPECT_EQ(RecoverSaveFiles(), 0);
}

TEST_F(SaveDataTest, DeletedSlotLoadsAsMissing) {
    GameDataMgr::CreateInstance(u"missing.tpo");
    Wait(RequestOptionsSave());
    // Two subfolders, one empty and one holding a file, show below that the deletion removes the
    // former and keeps the latter.
    ASSERT_TRUE(pal::os::CreateDirectories(UserFolder() + "saveslot00/empty"));
    ASSERT_TRUE(m_dir.Write(UserFolder().substr(m_dir.Path().size() + 1) + "saveslot00/full/x", "x"));
    SaveDeleteHandle erase = RequestSaveSlotDelete(0, nullptr);
    Wait(erase);
    EXPECT_EQ(erase->result, kSaveOk);
    // Deleting overwrites the file with four zero bytes, not enciphered. A load takes a file of 4
    // bytes or fewer as absent, which gives kSaveNoFile below.
    EXPECT_EQ(ReadBytes(UserFolder() + "saveslot00/COMMON.CFG"), std::string(4, '\0'));
    EXPECT_FALSE(pal::os::DirectoryExists(UserFolder() + "saveslot00/empty"));
    EXPECT_TRUE(pal::os::DirectoryExists(UserFolder() + "saveslot00/full"));
    SaveLoadHandle load = RequestOptionsLoad();
    Wait(load);
    EXPECT_EQ(load->result, kSaveNoFile);
    // The slot's folder itself stays, so the load above reports a missing file and not a missing
    // folder.
    EXPECT_EQ(IsSaveDirectory("saveslot00"), 1);
    // A slot never made: the deletion still succeeds and makes nothing.
    SaveDeleteHandle none = RequestSaveSlotDelete(5, nullptr);
    Wait(none);
    EXPECT_EQ(none->result, kSaveOk);
    EXPECT_EQ(IsSaveDirectory("saveslot05"), 0);
}

TEST_F(SaveDataTest, SavesOfTheUsersEarlierIdAreCarriedOver) {
    // Earlier builds took the setting's number itself, or the name's whole
    // 64-bit FNV-1a hash ("a": 0xAF63DC4C8601EC8C), as the id; the current
    // id carries the account number (the hash folded: 0x296230C0).
    constexpr uint64_t kOther = 5151;
    // Folding is the exclusive or of the two halves: 0xAF63DC4C ^ 0x8601EC8C = 0x296230C0.
    constexpr uint64_t kHashOfA = 0xAF63DC4C8601EC8Cull;
    struct Case {
        const char* name;
        const char* setting;
        const char* userName;
        uint64_t current;
        uint64_t folder;  // the id the folder was left under
        uint64_t owner;   // the owner its file carries
        // Whether the folder is renamed to the current id. That goes by the folder's name alone:
        // one with another user's file in it is still carried over, and the load's owner check
        // then refuses the file.
        bool carried;
        int32_t code;
    };
    // In the last case the setting is already the whole id, the same value as kUser. No earlier id
    // is derived from it, so the folder 4242 stays where it is.
    static const Case kCases[] = {
        {"earlier account number", "4242", "tester", kUser, 4242, 4242, true, kSaveOk},
        {"earlier name hash", "", "a", pal::store::kIndividualIdBase | 0x296230C0, kHashOfA, kHashOfA, true, kSaveOk},
        {"another user's folder", "4242", "tester", kUser, kOther, kOther, false, kSaveNoFolder},
        {"another user's file in the earlier folder", "4242", "tester", kUser, 4242, kOther, true, kSaveBadHeader},
        {"a whole id has no earlier one", "76561197960269970", "tester", kUser, 4242, 4242, false, kSaveNoFolder},
    };
    const std::vector<uint8_t> payload{9, 8, 7, 6, 5};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Two cases that carry nothing leave their folder behind, and a folder already under the
        // target name would disturb the next rename.
        std::filesystem::remove_all(SaveTree());
        StartStoreAs(c.setting, c.userName);
        ASSERT_EQ(pal::store::GetUserId(), c.current);
        // Needs the store started first, since it saves under the current id before it renames.
        LeaveSaveFolder(c.folder, c.owner, payload);
        testsupport::TraceCapture trace;
        EXPECT_EQ(CarryOverEarlierSaveFolder(), c.carried);
        EXPECT_EQ(trace.Contains("carried over to " + std::to_string(c.current)), c.carried);
        EXPECT_EQ(pal::os::DirectoryExists(IdFolder(c.folder)), !c.carried);
        // In the successful cases the file still carries the earlier id as owner and the current
        // id asks for it, so the owner check has to accept the user's earlier id too.
        SaveLoadHandle load = Load("SYSTEM", "SYSTEM.CFG", payload.size(), c.current);
        EXPECT_EQ(load->result, c.code);
        if (c.code == kSaveOk) {
            EXPECT_EQ(load->loadResult->data, payload);
        }
    }
}

TEST_F(SaveDataTest, EarlierSaveLoadsAsTheGameLoadsItAndIsSavedUnderTheCurrentId) {
    StartStoreAs("4242", "tester");
    GameDataMgr& data = *GameDataMgr::CreateInstance(u"missing.tpo");
    VolumeRecord volumes = data.Volumes();
    // 0.125 is exact in binary, so the comparison after the load can be an equality.
    volumes.bgm = 0.125f;
    LeaveSaveFolder(4242, 4242, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&volumes),
                                                     reinterpret_cast<const uint8_t*>(&volumes + 1)));
    // Must come before the load, which looks in the current id's folder alone and would find none.
    ASSERT_TRUE(CarryOverEarlierSaveFolder());
    SaveLoadHandle load = RequestSystemDataLoad(1, [](JobBase* job) {
        ApplySaveDataLoad(*static_cast<JobSaveDataLoad*>(job));
    });
    Wait(load);
    ASSERT_EQ(load->result, kSaveOk);
    EXPECT_EQ(data.Volumes().bgm, 0.125f);
    // The carried file still has 4242 in its header. Saving again is what replaces that owner with
    // the current id.
    Wait(RequestSystemDataSave());
    const std::string folder = "SYSTEM";
    SaveFileRef file{"SYSTEM.CFG", &folder, {}};
    const uint8_t* image = nullptr;
    uint64_t size = 0;
    // ReadSaveFile returns the deciphered image with its header, whereas a load job hands over the
    // payload alone. The owner can therefore be read here.
    ASSERT_EQ(ReadSaveFile(file, &image, &size, nullptr), kSaveOk);
    SaveDataHeader header{};
    ASSERT_GE(size, sizeof header);
    std::memcpy(&header, image, sizeof header);
    EXPECT_EQ(header.owner, kUser);
}

TEST_F(SaveDataTest, WithBothFoldersTheCurrentOneIsUsedAndTheEarlierLeftAlone) {
    StartStoreAs("4242", "tester");
    const std::vector<uint8_t> earlier{1, 1, 1};
    const std::vector<uint8_t> current{2, 2, 2};
    // The order matters: this renames the whole current folder to 4242. Written first, the current
    // file would have moved along with it.
    LeaveSaveFolder(4242, 4242, earlier);
    WriteImage("SYSTEM", "SYSTEM.CFG", MakeImage(current, kUser));
    const std::string earlierFile = IdFolder(4242) + "/SYSTEM/SYSTEM.CFG";
    const std::string earlierBytes = ReadBytes(earlierFile);
    // Without this, two failed reads would both be empty and compare equal below.
    ASSERT_FALSE(earlierBytes.empty());
    testsupport::TraceCapture trace;
    // The earlier folder is not merged in, and false means nothing was moved; the trace line tells
    // that it was left.
    EXPECT_FALSE(CarryOverEarlierSaveFolder());
    EXPECT_TRUE(trace.Contains("earlier id 4242 stays aside"));
    EXPECT_EQ(ReadBytes(earlierFile), earlierBytes);
    SaveLoadHandle load = Load("SYSTEM", "SYSTEM.CFG", current.size());
    EXPECT_EQ(load->result, kSaveOk);
    EXPECT_EQ(load->loadResult->data, current);
}

TEST_F(SaveDataTest, ConsoleSaveTest) {
    GameDataMgr::CreateInstance(u"missing.tpo");
    // The return value does not tell how the save went, as the job may still be waiting. The file
    // is examined after the last job.
    ASSERT_TRUE(RunSaveTest(1));
    ASSERT_TRUE(RunSaveTest(2));
    ASSERT_TRUE(RunSaveTest(9));
    EXPECT_TRUE(RunSaveTest(10)) << "names no test: nothing, and true";
    // Worker 8 runs them in order; a last job marks the end.
    Wait(RequestSaveSlotDelete(0, nullptr));
    // Deleting slot 0 does not touch the SYSTEM folder, so the file saved by the tests still has
    // its full 24 + 12 bytes.
    EXPECT_EQ(ReadBytes(UserFolder() + "SYSTEM/SYSTEM.CFG").size(), 36u);
    // Its files are read straight afterwards with no wait, so this test must have finished its
    // work when the call returns.
    EXPECT_TRUE(RunSaveTest(0));
    const std::string folder = "mydirectory";
    SaveFileRef second{"test_file_name2", &folder, {}};
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(ReadSaveFile(second, &data, &size, nullptr), kSaveOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "test................12345678910;ABCDEFGHIJKLM");
}

}  // namespace
