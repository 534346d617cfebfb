#pragma once
// The text-pair list of a room's local member: records of two texts and a
// value. The room gives its local member a new, empty list when it enters
// and clears it at once; the member parameter exchange clears every
// member's list each time its 5000 ms timer runs out. Nothing in the system
// adds records yet: the list is made empty and only ever emptied.
//
// Threads: any; the list's own lock guards its records and is held only
// while they change. Owned through shared handles (the member holds one).
#include <cstdint>
#include <string>
#include <vector>

#include "base/threads/SpinLock.h"

namespace net {

class UserTextPairList {
public:
    struct Record {
        std::u16string first;
        std::u16string second;
        int64_t value = 0;
    };

    void Add(Record record);
    // Empties the records, keeping their storage; the counter is not touched.
    void Clear();
    size_t Count();
    int32_t GetCounter() const { return m_counter; }

private:
    tpk::th::NamedLock m_lock{"user_text_pairs"};
    int32_t m_counter = 0;
    std::vector<Record> m_records;
};

}  // namespace net
