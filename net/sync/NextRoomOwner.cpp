/*
 * Each question about the next owner starts from the facade's current room: RoomCandidates fetches
 * its members, CandidatesForNextRoomOwner sorts and filters them, and the two public functions
 * read the resulting list. Nothing is kept between calls, so two calls may see different members
 * or rates. No network, no valid room or no readable rate gives an empty list.
 */
#include "net/sync/NextRoomOwner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "net/session/Parameters.h"
#include "net/sync/Network.h"

namespace net {

namespace {

constexpr float kLowestRate = 0.0f;
constexpr float kHighestRate = 100.0f;

// "cr" read as a decimal number; false when missing or not a number.
bool ReadClearRate(const Users::UserPtr& member, float* rate) {
    const tpk::ut::SmartPtr<Parameters> set = member->GetParameters();
    if (!set) return false;
    std::string text;
    {
        tpk::th::ScopedLeave guard(set->Mutex());
        const Parameters::KeywordPtr keyword = set->Find("cr");
        if (!keyword) return false;
        if (keyword->GetKind() == Parameters::Keyword::kWide) {
            for (char16_t c : keyword->GetWideText()) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        } else {
            text = keyword->GetText();
        }
    }
    char* end = nullptr;
    // strtof sets errno only on an error, so an old value must be cleared first. Trailing text is
    // tolerated ("95.50x" gives 95.5), while "1e50" fails by range and "inf" or "nan" by the
    // finite test.
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(value)) return false;
    *rate = value;
    return true;
}

Users::UserList RoomCandidates() {
    const Network* network = Network::GetInstance();
    const Network::RoomSession room = network ? network->GetRoomSession() : Network::RoomSession();
    if (!room.IsValid()) return {};
    Users::UserList members;
    room->GetUsers(members);
    return CandidatesForNextRoomOwner(members);
}

}  // namespace

Users::UserList CandidatesForNextRoomOwner(const Users::UserList& members) {
    std::vector<Users::UserPtr> sorted;
    for (const Users::UserPtr& member : members)
        if (member) sorted.push_back(member);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Users::UserPtr& a, const Users::UserPtr& b) {
        // Compared as signed numbers, so an id with its top bit set counts as negative and sorts
        // behind the positive ones.
        return static_cast<int64_t>(a->GetStoreId()) > static_cast<int64_t>(b->GetStoreId());
    });
    Users::UserList candidates;
    float best = -1.0f;
    for (const Users::UserPtr& member : sorted) {
        float rate = 0.0f;
        if (!ReadClearRate(member, &rate) || rate < kLowestRate || rate > kHighestRate) continue;
        // Rates 80, 95, 95 in sorted order: 80 beats the starting -1, the first 95 clears the
        // list, the second joins it.
        if (rate > best) {
            candidates.Clear();
            candidates.Append(member);
            best = rate;
        } else if (rate == best) {
            candidates.Append(member);
        }
    }
    return candidates;
}

Users::UserPtr ChooseNextRoomOwner() {
    const Users::UserList candidates = RoomCandidates();
    for (const Users::UserPtr& member : candidates)
        if (member->IsRemote()) return member;
    return candidates.Count() > 0 ? candidates[0] : Users::UserPtr();
}

bool IsLocalUserNextRoomOwner() {
    const Users::UserList candidates = RoomCandidates();
    if (candidates.Count() == 0) return false;
    const Users::UserPtr& first = candidates[0];
    if (!first->IsRemote()) return true;
    tpk::DebugPrint(u"host %ls\n", first->GetName().c_str());
    return false;
}

}  // namespace net
