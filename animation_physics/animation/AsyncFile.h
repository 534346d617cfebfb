#pragma once
// Shared background loads of whole files, keyed by path: several users that
// open the same path share one record and one read. The first Open starts
// the read on the file system's reader thread; users Poll until it has
// finished, then read the bytes if it succeeded; the last Close removes the
// record with its bytes.
//
// Threads: any thread. One critical section guards the table, the use counts
// and the polling of each record's reader; the bytes of a finished,
// successful record are read-only and stay valid until its last Close.
#include <cstdint>
#include <map>

#include "base/fs/FileBufferCache.h"
#include "base/fs/FileReader.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/text/StringUtil.h"
#include "platform/os/Os.h"

namespace game::util {

class AsyncFile {
public:
    struct Record {
        Record() = default;
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record();

        int32_t uses = 0;
        tpk::fs::PathKey key;
        tpk::WideString path;
        tpk::fs::ByteFileReader* reader = nullptr;  // null once the read has ended
        tpk::ut::Buffer<uint8_t> bytes;
        bool succeeded = false;
        bool finished = false;
    };

    // The shared record of the path with one more user; a new record starts
    // its read (a read that cannot start finishes at once, unsuccessfully).
    static Record* Open(const char16_t* path);
    // Drops one user of a record returned by Open; the last one removes it.
    static void Close(Record* record);
    // Whether the record's read has finished (then see succeeded and bytes).
    static bool Poll(Record* record);

    // Records in the table (diagnostics and tests).
    static size_t Count();
};

}  // namespace game::util
