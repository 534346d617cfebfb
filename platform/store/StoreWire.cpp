/*
 * Turns a Message into the bytes of one datagram and back, and tests a lobby against search
 * filters. Encode writes a header and then the fields of the message's kind through Writer. Decode
 * checks the header and takes the same fields in the same order through Reader. The two switches
 * and the Write/Read pairs below them must change together, since the bytes carry no field names
 * by which a difference could be noticed. Limits and lobby shape are checked in both directions,
 * so a bad message is refused whole and not cut. Calls share no state: each builds its own Writer
 * or Reader and Message.
 */
#include "platform/store/StoreWire.h"

#include <cstring>

namespace pal::store::wire {

namespace {

// Collects a message's bytes at the end of one growing vector. The integer calls cannot refuse
// anything, so range checks are the caller's; only Text reports a failure.
class Writer {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { Raw(v, 2); }
    void U32(uint32_t v) { Raw(v, 4); }
    void U64(uint64_t v) { Raw(v, 8); }
    // False when the text is longer than the field allows.
    bool Text(const std::string& text, size_t limit) {
        // The length goes out as one byte, so a limit must not exceed 255. A text that is too long
        // leaves nothing written, not even its length.
        if (text.size() > limit) return false;
        U8(static_cast<uint8_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return true;
    }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    std::vector<uint8_t>& Result() { return m_bytes; }

private:
    // Low byte first, whatever the machine's own order: U16(47600), which is 0xB9F0, gives F0 B9.
    // Reader::Raw puts the bytes together the same way.
    void Raw(uint64_t v, int count) {
        for (int i = 0; i < count; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_bytes;
};

// A bounds-checked cursor: a read past the end fails, names what it was
// reading, and every later read fails too.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool U8(uint8_t* v, const char* what) { return Raw(v, 1, what); }
    bool U16(uint16_t* v, const char* what) { return Raw(v, 2, what); }
    bool U32(uint32_t* v, const char* what) { return Raw(v, 4, what); }
    bool U64(uint64_t* v, const char* what) { return Raw(v, 8, what); }
    bool Text(std::string* text, size_t limit, const char* what) {
        uint8_t length = 0;
        if (!U8(&length, what)) return false;
        if (length > limit) return Fail(what, "longer than its limit");
        // The length byte comes from the sender, so it is held against the bytes really left
        // before any are copied. The text has no terminator and may be empty.
        if (Left() < length) return Fail(what, "runs past the end");
        text->assign(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return true;
    }
    // m_at never passes m_size, because the reads check before they advance; otherwise this
    // unsigned difference would wrap to a huge number.
    size_t Left() const { return m_size - m_at; }
    const uint8_t* Here() const { return m_data + m_at; }
    // Unchecked: n must be at most Left().
    void Skip(size_t n) { m_at += n; }
    bool Fail(const char* what, const char* fault) {
        // Keeps the first reason only, as later failures just follow from it. Returning false lets
        // a caller write "return r.Fail(...)".
        if (m_why.empty()) m_why = std::string(what) + " " + fault;
        m_failed = true;
        return false;
    }
    bool Failed() const { return m_failed; }
    const std::string& Why() const { return m_why; }

private:
    template <typename T>
    bool Raw(T* v, int count, const char* what) {
        // This makes a failure stick, for Text as well, whose length byte is read through here.
        // Callers may therefore ignore a result and ask Failed() at the end. On failure *v keeps
        // its old value.
        if (m_failed) return false;
        if (Left() < static_cast<size_t>(count)) return Fail(what, "runs past the end");
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<uint64_t>(m_data[m_at + static_cast<size_t>(i)]) << (8 * i);
        m_at += static_cast<size_t>(count);
        *v = static_cast<T>(value);
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
    std::string m_why;
};

// Looks only at the first "before" entries, so a loop passing its own index compares each key with
// the earlier ones and never with itself.
bool HasKey(const std::vector<Entry>& entries, size_t before, const std::string& key) {
    for (size_t i = 0; i < before; ++i) {
        if (entries[i].key == key) return true;
    }
    return false;
}

// Writes a count byte, then key and value pairs. A refusal can come after some entries are already
// written; Encode then throws the whole buffer away.
bool WriteEntries(Writer& w, const std::vector<Entry>& entries, size_t limit) {
    if (entries.size() > limit) return false;
    w.U8(static_cast<uint8_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!IsValidKey(e.key) || HasKey(entries, i, e.key) || !w.Text(e.key, kMaxKey) || !w.Text(e.value, kMaxValue))
            return false;
    }
    return true;
}

bool ReadEntries(Reader& r, std::vector<Entry>* entries, size_t limit, const char* what) {
    uint8_t count = 0;
    if (!r.U8(&count, what)) return false;
    // Checked before the resize, so the sender's count cannot ask for more than "limit" entries.
    if (count > limit) return r.Fail(what, "count beyond its limit");
    entries->resize(count);
    for (size_t i = 0; i < count; ++i) {
        Entry& e = (*entries)[i];
        if (!r.Text(&e.key, kMaxKey, "data key") || !r.Text(&e.value, kMaxValue, "data value")) return false;
        // Text accepts a length of 0, which is fine for a value but not for a key, so the empty
        // key is refused here.
        if (e.key.empty()) return r.Fail("data key", "is empty");
        if (HasKey(*entries, i, e.key)) return r.Fail("data key", "comes twice");
    }
    return true;
}

// The rule for every lobby that is sent or accepted: known type, no more members than the limit,
// nonzero ids without repeats, and the owner among the members. An empty member list fails through
// ownerListed. With a limit of 4, four members pass and five do not.
bool ValidLobbyShape(const Snapshot& s) {
    if (s.type != kLobbyPrivate && s.type != kLobbyPublic) return false;
    if (s.limit < 1 || s.limit > kMaxMembers || s.members.size() > s.limit) return false;
    bool ownerListed = false;
    for (size_t i = 0; i < s.members.size(); ++i) {
        if (s.members[i].id == 0) return false;
        for (size_t j = 0; j < i; ++j) {
            if (s.members[j].id == s.members[i].id) return false;
        }
        ownerListed = ownerListed || s.members[i].id == s.ownerId;
    }
    return ownerListed;
}

bool WriteSnapshot(Writer& w, const Snapshot& s) {
    if (!ValidLobbyShape(s)) return false;
    w.U64(s.lobbyId);
    w.U64(s.ownerId);
    w.U8(s.type);
    w.U8(s.limit);
    w.U8(static_cast<uint8_t>(s.members.size()));
    for (const Member& m : s.members) {
        w.U64(m.id);
        w.U32(m.ip);
        w.U16(m.port);
        if (!w.Text(m.persona, kMaxPersona) || !WriteEntries(w, m.data, kMaxMemberData)) return false;
    }
    return WriteEntries(w, s.data, kMaxLobbyData);
}

bool ReadSnapshot(Reader& r, Snapshot* s) {
    uint8_t count = 0;
    if (!r.U64(&s->lobbyId, "lobby id") || !r.U64(&s->ownerId, "owner id") || !r.U8(&s->type, "lobby type") ||
        !r.U8(&s->limit, "member limit") || !r.U8(&count, "member count"))
        return false;
    // Bounds the resize below. The tighter check against the lobby's own limit has to wait for
    // ValidLobbyShape, once all members are read.
    if (count > kMaxMembers) return r.Fail("member count", "beyond its limit");
    s->members.resize(count);
    for (Member& m : s->members) {
        if (!r.U64(&m.id, "member id") || !r.U32(&m.ip, "member address") || !r.U16(&m.port, "member port") ||
            !r.Text(&m.persona, kMaxPersona, "persona name") || !ReadEntries(r, &m.data, kMaxMemberData, "member data"))
            return false;
    }
    if (!ReadEntries(r, &s->data, kMaxLobbyData, "lobby data")) return false;
    if (!ValidLobbyShape(*s)) return r.Fail("lobby", "has a bad type, limit, member list or owner");
    return true;
}

// A text value is checked only for a text filter, because a numeric filter never sends its text.
// The comparison test takes the two named constants as the ends of the range.
bool ValidFilter(const LobbyFilter& f) {
    return IsValidKey(f.key) && (f.numeric || IsValidValue(f.text)) && f.comparison >= kCompareEqualOrLess &&
           f.comparison <= kCompareNotEqual;
}

}  // namespace

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kSearch: return "search";
        case Kind::kSearchReply: return "search reply";
        case Kind::kDataRequest: return "data request";
        case Kind::kDataReply: return "data reply";
        case Kind::kJoin: return "join";
        case Kind::kJoinReply: return "join reply";
        case Kind::kLeave: return "leave";
        case Kind::kMemberData: return "member data";
        case Kind::kLobbyState: return "lobby state";
        case Kind::kLobbyPing: return "lobby ping";
        case Kind::kPeer: return "peer packet";
        case Kind::kPeerPing: return "peer ping";
    }
    // Reached for a value outside the enum, which a Kind cast from a received byte can hold.
    return "unknown";
}

bool IsValidKey(const std::string& key) { return !key.empty() && key.size() <= kMaxKey; }
bool IsValidValue(const std::string& value) { return value.size() <= kMaxValue; }

// An empty result means the message was refused; a good one holds at least the four header bytes.
// Cases may go on writing after ok turns false, since the buffer is dropped at the end.
std::vector<uint8_t> Encode(const Message& m) {
    Writer w;
    w.U8(kMagic0);
    w.U8(kMagic1);
    w.U8(kVersion);
    w.U8(static_cast<uint8_t>(m.kind));
    bool ok = true;
    switch (m.kind) {
        case Kind::kSearch:
            w.U32(m.request);
            ok = m.filters.size() <= kMaxFilters;
            if (!ok) break;
            w.U8(static_cast<uint8_t>(m.filters.size()));
            for (const LobbyFilter& f : m.filters) {
                ok = ok && ValidFilter(f);
                if (!ok) break;
                w.U8(f.numeric ? 1 : 0);
                // The comparison may be negative and travels as a signed byte: -1 goes out as
                // 0xFF, and Decode's cast to int8_t makes it -1 again.
                w.U8(static_cast<uint8_t>(static_cast<int8_t>(f.comparison)));
                // The results of Text are not needed here, as ValidFilter has already checked both
                // lengths.
                w.Text(f.key, kMaxKey);
                if (f.numeric) w.U32(static_cast<uint32_t>(f.number));
                else w.Text(f.text, kMaxValue);
            }
            break;
        case Kind::kSearchReply:
            w.U32(m.request);
            // A total of 0 says that there are no lobbies and carries no snapshot. Otherwise each
            // datagram holds one lobby: with a total of 3, index 2 is the last and 3 is refused.
            ok = m.total <= kMaxSearchAnswers && (m.total == 0 ? !m.hasSnapshot : m.hasSnapshot && m.index < m.total);
            w.U8(m.total);
            w.U8(m.index);
            if (ok && m.hasSnapshot) ok = WriteSnapshot(w, m.snapshot);
            break;
        case Kind::kDataRequest:
            w.U32(m.request);
            w.U64(m.lobbyId);
            break;
        case Kind::kDataReply:
            w.U32(m.request);
            ok = m.hasSnapshot && WriteSnapshot(w, m.snapshot);
            break;
        case Kind::kJoin:
            w.U32(m.request);
            w.U64(m.lobbyId);
            w.U64(m.userId);
            ok = w.Text(m.persona, kMaxPersona);
            break;
        case Kind::kJoinReply:
            w.U32(m.request);
            w.U64(m.lobbyId);
            w.U8(m.response);
            // No flag is sent for the snapshot. Decode concludes from the response alone whether
            // one follows, so the two must agree here.
            ok = m.hasSnapshot == (m.response == kEnterSuccess);
            if (ok && m.hasSnapshot) {
                w.U32(m.sequence);
                ok = m.snapshot.lobbyId == m.lobbyId && WriteSnapshot(w, m.snapshot);
            }
            break;
        case Kind::kLeave:
        case Kind::kLobbyPing:
            w.U64(m.lobbyId);
            break;
        case Kind::kMemberData:
            w.U64(m.lobbyId);
            ok = IsValidKey(m.key) && w.Text(m.key, kMaxKey) && w.Text(m.value, kMaxValue);
            break;
        case Kind::kLobbyState:
            w.U32(m.sequence);
            w.U64(m.changed);
            w.U64(m.making);
            w.U32(m.bits);
            ok = m.hasSnapshot && WriteSnapshot(w, m.snapshot);
            break;
        case Kind::kPeer:
            // The payload has no length field: it is whatever remains of the datagram, possibly
            // nothing. Nothing can be added after it.
            ok = m.channel <= 1 && m.sendType <= 3 && m.payload.size() <= kMaxPeerPayload;
            w.U8(m.channel);
            w.U8(m.sendType);
            w.Bytes(m.payload);
            break;
        case Kind::kPeerPing:
            break;
        default:
            ok = false;
            break;
    }
    // Fields within their own limits can still add up to more than a datagram may hold, for
    // example many members with full data, so the sum is checked last.
    if (!ok || w.Result().size() > kMaxDatagram) return {};
    // Result() returns a reference, so without the move the bytes would be copied.
    return std::move(w.Result());
}

// Fills *out only on kOk; on a refusal it stays untouched and whyNot, which may be null, gets the
// reason.
DecodeResult Decode(const uint8_t* data, size_t size, Message* out, std::string* whyNot) {
    auto refuse = [whyNot](DecodeResult result, const std::string& why) {
        if (whyNot) *whyNot = why;
        return result;
    };
    // The size test must come first, as it guards the header bytes read here and the kind at
    // data[3]. kHeaderSize has to match the four bytes Encode writes.
    if (!data || size < kHeaderSize || data[0] != kMagic0 || data[1] != kMagic1 || data[2] != kVersion)
        return refuse(DecodeResult::kNotOurs, "no header of ours");
    Message m;
    m.kind = static_cast<Kind>(data[3]);
    Reader r(data + kHeaderSize, size - kHeaderSize);
    switch (m.kind) {
        case Kind::kSearch: {
            uint8_t count = 0;
            if (!r.U32(&m.request, "request") || !r.U8(&count, "filter count")) break;
            if (count > kMaxFilters) {
                r.Fail("filter count", "beyond its limit");
                break;
            }
            m.filters.resize(count);
            for (LobbyFilter& f : m.filters) {
                uint8_t numeric = 0, comparison = 0;
                // These breaks leave only the filter loop. The failure is not lost, because the
                // Reader keeps it until the check after the switch.
                if (!r.U8(&numeric, "filter kind") || !r.U8(&comparison, "comparison") ||
                    !r.Text(&f.key, kMaxKey, "filter key"))
                    break;
                if (numeric > 1) {
                    r.Fail("filter kind", "is neither text nor number");
                    break;
                }
                f.numeric = numeric == 1;
                f.comparison = static_cast<int8_t>(comparison);
                if (f.numeric) {
                    uint32_t number = 0;
                    if (!r.U32(&number, "filter number")) break;
                    f.number = static_cast<int32_t>(number);
                } else if (!r.Text(&f.text, kMaxValue, "filter text")) {
                    break;
                }
                if (!ValidFilter(f)) {
                    r.Fail("filter", "has an empty key or an unknown comparison");
                    break;
                }
            }
            break;
        }
        case Kind::kSearchReply:
            if (!r.U32(&m.request, "request") || !r.U8(&m.total, "total") || !r.U8(&m.index, "index")) break;
            if (m.total > kMaxSearchAnswers || (m.total > 0 && m.index >= m.total) || (m.total == 0 && m.index != 0)) {
                r.Fail("total", "or index out of range");
                break;
            }
            m.hasSnapshot = m.total > 0;
            if (m.hasSnapshot) ReadSnapshot(r, &m.snapshot);
            break;
        case Kind::kDataRequest:
            // The chain reads left to right and stops at the first failure; its value is dropped
            // because the Reader remembers.
            r.U32(&m.request, "request") && r.U64(&m.lobbyId, "lobby id");
            break;
        case Kind::kDataReply:
            m.hasSnapshot = true;
            r.U32(&m.request, "request") && ReadSnapshot(r, &m.snapshot);
            break;
        case Kind::kJoin:
            r.U32(&m.request, "request") && r.U64(&m.lobbyId, "lobby id") && r.U64(&m.userId, "user id") &&
                r.Text(&m.persona, kMaxPersona, "persona name");
            break;
        case Kind::kJoinReply:
            if (!r.U32(&m.request, "request") || !r.U64(&m.lobbyId, "lobby id") || !r.U8(&m.response, "response"))
                break;
            m.hasSnapshot = m.response == kEnterSuccess;
            // The ids are compared only once the snapshot has been read whole. The lobby id is in
            // the datagram twice, and both places must name the same lobby.
            if (m.hasSnapshot && r.U32(&m.sequence, "sequence") && ReadSnapshot(r, &m.snapshot) &&
                m.snapshot.lobbyId != m.lobbyId)
                r.Fail("lobby id", "differs from the lobby's");
            break;
        case Kind::kLeave:
        case Kind::kLobbyPing:
            r.U64(&m.lobbyId, "lobby id");
            break;
        case Kind::kMemberData:
            if (r.U64(&m.lobbyId, "lobby id") && r.Text(&m.key, kMaxKey, "data key") &&
                r.Text(&m.value, kMaxValue, "data value") && m.key.empty())
                r.Fail("data key", "is empty");
            break;
        case Kind::kLobbyState:
            m.hasSnapshot = true;
            r.U32(&m.sequence, "sequence") && r.U64(&m.changed, "changed member") &&
                r.U64(&m.making, "making member") && r.U32(&m.bits, "change bits") && ReadSnapshot(r, &m.snapshot);
            break;
        case Kind::kPeer:
            if (!r.U8(&m.channel, "channel") || !r.U8(&m.sendType, "send type")) break;
            if (m.channel > 1 || m.sendType > 3) {
                r.Fail("channel", "or send type out of range");
                break;
            }
            // Returned at once with a result of its own, so that a caller can tell an oversize
            // peer packet from a malformed one.
            if (r.Left() > kMaxPeerPayload)
                return refuse(DecodeResult::kOversize, "peer packet of " + std::to_string(r.Left()) + " bytes");
            m.payload.assign(r.Here(), r.Here() + r.Left());
            // Marks the payload as read; otherwise the check for leftover bytes would refuse every
            // packet that has one.
            r.Skip(r.Left());
            break;
        case Kind::kPeerPing:
            break;
        default:
            return refuse(DecodeResult::kMalformed, "unknown kind " + std::to_string(data[3]));
    }
    // Must precede the leftover check: a failed read leaves bytes behind, and the reason given
    // would then be the wrong one.
    if (r.Failed()) return refuse(DecodeResult::kMalformed, r.Why());
    // A message must fill its datagram exactly. A peer ping with one byte after its header is
    // refused.
    if (r.Left() != 0) return refuse(DecodeResult::kMalformed, std::to_string(r.Left()) + " bytes after the message");
    *out = std::move(m);
    return DecodeResult::kOk;
}

namespace {

// A whole decimal number with an optional sign, as the room writes them.
bool ParseDecimal(const std::string& text, int64_t* out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Refuses an empty text or a lone sign. Eighteen digits, leading zeros included, always fit in
    // int64_t, so the sum below cannot overflow.
    if (i == text.size() || text.size() - i > 18) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // "-42" goes through 4 and 42, and the sign is applied at the end.
        value = value * 10 + (text[i] - '0');
    }
    *out = negative ? -value : value;
    return true;
}

// "order" is the sign of the lobby's value against the filter's. A lobby value of 3 and a filter
// number of 5 give -1, which satisfies kCompareLess and kCompareNotEqual but not kCompareEqual.
bool Compare(int order, int32_t comparison) {
    switch (comparison) {
        case kCompareEqualOrLess: return order <= 0;
        case kCompareLess: return order < 0;
        case kCompareEqual: return order == 0;
        case kCompareGreater: return order > 0;
        case kCompareEqualOrGreater: return order >= 0;
        case kCompareNotEqual: return order != 0;
        default: return false;
    }
}

}  // namespace

// Every filter must hold, so an empty list matches any lobby.
bool MatchesFilters(const Snapshot& lobby, const std::vector<LobbyFilter>& filters) {
    for (const LobbyFilter& f : filters) {
        const Entry* entry = nullptr;
        for (const Entry& e : lobby.data) {
            if (e.key == f.key) entry = &e;
        }
        // A lobby without the key fails whatever the comparison, kCompareNotEqual included. The
        // same goes below for a value that is not a number under a numeric filter.
        if (!entry) return false;
        int order = 0;
        if (f.numeric) {
            int64_t value = 0;
            if (!ParseDecimal(entry->value, &value)) return false;
            // Compared as 64-bit numbers, so a lobby value of "3000000000" counts as greater than
            // any 32-bit filter number and does not wrap.
            order = value < f.number ? -1 : value > f.number ? 1 : 0;
        } else {
            // Text is compared byte by byte and case matters: "10" comes before "9" here, while a
            // numeric filter puts 10 after 9.
            const int c = entry->value.compare(f.text);
            order = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        if (!Compare(order, f.comparison)) return false;
    }
    return true;
}

}  // namespace pal::store::wire
