/*
 * Keeps one reference-counted record for each path in a process-wide table. Open finds or creates
 * the record and starts its read, Poll turns the reader's status into the finished and succeeded
 * flags, and Close unlinks the record when its use count reaches zero. The raw pointers handed out
 * stay valid because the table holds a reference until that last Close.
 */
#include "animation_physics/animation/AsyncFile.h"

#include <mutex>

#include "base/text/DebugPrint.h"

namespace game::util {

namespace {

struct Table {
    std::map<tpk::fs::PathKey, tpk::ut::SmartPtr<AsyncFile::Record>> records;
    pal::os::CriticalSection lock;
};

// The table is built on the first call, and C++ makes that initialisation happen once even when
// threads race.
Table& GetTable() {
    static Table table;
    return table;
}

}  // namespace

AsyncFile::Record::~Record() {
    // Deleting a reader waits for a read still under way.
    delete reader;
}

AsyncFile::Record* AsyncFile::Open(const char16_t* path) {
    if (!path) return nullptr;
    const tpk::fs::PathKey key(path);
    Table& table = GetTable();
    std::lock_guard<pal::os::CriticalSection> lock(table.lock);
    auto found = table.records.find(key);
    if (found != table.records.end()) {
        // A finished record is reused too, even after a failed read, so a path is read again only
        // after its last user has closed it.
        ++found->second->uses;
        return found->second.Get();
    }
    auto record = tpk::ut::MakeShared<Record>();
    record->uses = 1;
    record->key = key;
    record->path = path;
    record->reader = tpk::fs::CreateFileReader();
    if (record->reader && !record->reader->Start(&record->bytes, key.Text())) {
        delete record->reader;
        record->reader = nullptr;
    }
    // A record whose read could not start is still inserted: Poll then finds no reader and
    // finishes it with succeeded left false.
    table.records.emplace(key, record);
    tpk::DebugPrint(u"~AsyncFile::AsyncFile( new : %ls )\n", path);
    return record.Get();
}

void AsyncFile::Close(Record* record) {
    if (!record) return;
    Table& table = GetTable();
    tpk::ut::SmartPtr<Record> removed;
    {
        std::lock_guard<pal::os::CriticalSection> lock(table.lock);
        auto found = table.records.find(record->key);
        if (found == table.records.end() || found->second.Get() != record) {
            tpk::DebugPrint("AsyncFile::Close( not an open record : %p )\n", static_cast<void*>(record));
            return;
        }
        if (--record->uses > 0) return;
        tpk::DebugPrint(u"~AsyncFile::~AsyncFile( remove : %ls )\n", record->path.c_str());
        removed = found->second;
        table.records.erase(found);
    }
    // The reader and the bytes go outside the lock: a read still under way
    // is waited for without holding up other users of the table.
}

bool AsyncFile::Poll(Record* record) {
    if (!record) return true;
    std::lock_guard<pal::os::CriticalSection> lock(GetTable().lock);
    // Finished is final, so later polls leave the flags and bytes alone.
    if (record->finished) return true;
    if (record->reader) {
        const int32_t status = record->reader->Poll(1);
        if (status == tpk::fs::kIoStatusBusy) return false;
        record->succeeded = status == tpk::fs::kIoStatusDone;
        delete record->reader;
        record->reader = nullptr;
    }
    record->finished = true;
    return true;
}

size_t AsyncFile::Count() {
    std::lock_guard<pal::os::CriticalSection> lock(GetTable().lock);
    return GetTable().records.size();
}

}  // namespace game::util
