/*
 * Guards a growable list of records with its own lock, so that adding, clearing and counting from
 * several threads cannot overlap.
 */
#include "net/session/UserTextPairList.h"

#include <utility>

namespace net {

void UserTextPairList::Add(Record record) {
    tpk::th::ScopedLeave guard(m_lock);
    m_records.push_back(std::move(record));
}

void UserTextPairList::Clear() {
    tpk::th::ScopedLeave guard(m_lock);
    m_records.clear();
}

size_t UserTextPairList::Count() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_records.size();
}

}  // namespace net
