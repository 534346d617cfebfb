/*
 * Keeps an ordered list of named values, and turns its changed entries into stream items and back.
 * The setters all end in SetValue, which compares before it assigns, so repeating a value raises
 * no changed mark. WriteChanged reads those marks without clearing them, so a caller has to write
 * first and call MarkAll(false) afterwards. ReadAll applies what it reads through the same
 * setters, so a received value that differs is marked changed just like a local one.
 */
#include "net/session/Parameters.h"

#include <limits>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"

namespace net {

namespace {

// Digits after optional blanks and a sign, up to the first other unit;
// saturating at the 32-bit bounds as the 32-bit long reader does.
template <typename Char>
bool ReadLeadingInt(std::basic_string_view<Char> text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The negative range reaches one further than the positive, so the cap depends on the sign:
    // 2147483648 after a minus, 2147483647 otherwise. 64 bits are needed to hold the first of
    // these.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Capping after each digit keeps the product within 64 bits however many digits follow.
        // For "-2147483649" the last digit makes 2147483649, which is capped to 2147483648 and
        // then negated to the lowest 32-bit value.
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), limit);
    }
    // Without this test a lone "-" or an empty text would be reported as the number 0.
    if (!digits) return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

bool Parameters::Keyword::GetInt(int32_t& value) const {
    if (m_kind == kWide) return ReadLeadingInt(std::u16string_view(m_wideText), value);
    return ReadLeadingInt(std::string_view(m_text), value);
}

tpk::ut::SmartPtr<Parameters> Parameters::Create() {
    tpk::ut::SmartPtr<Parameters> set(new Parameters());
    // A weak handle needs an existing shared one, so it is set here and not in the constructor;
    // being weak, it does not keep the set alive.
    set->m_self = tpk::ut::WeakPtr<Parameters>(set);
    return set;
}

Parameters::KeywordPtr Parameters::Find(std::string_view name) const {
    for (const KeywordPtr& keyword : m_keywords)
        if (keyword->m_name == name) return keyword;
    return {};
}

Parameters::KeywordPtr Parameters::At(size_t index) const {
    if (index >= m_keywords.Count()) return {};
    return m_keywords[index];
}

// Does not look for duplicates: names stay unique because SetValue calls Find first.
Parameters::KeywordPtr Parameters::Append(std::string_view name) {
    KeywordPtr keyword(new Keyword(std::string(name)));
    m_keywords.Append(keyword);
    return keyword;
}

Parameters::KeywordPtr Parameters::SetValue(std::string_view name, Keyword::Kind kind, std::string_view text,
                                            std::u16string_view wideText) {
    KeywordPtr keyword = Find(name);
    // A new name skips the comparison, so it is marked changed even when its value is an empty
    // narrow text, which equals a fresh keyword's defaults. The kind is compared too: going from
    // narrow "5" to wide "5" counts as a change.
    if (!keyword) keyword = Append(name);
    else if (keyword->m_kind == kind && keyword->m_text == text && keyword->m_wideText == wideText) return keyword;
    keyword->m_kind = kind;
    // Both texts are assigned, and the callers pass the other kind's as empty, so a change of kind
    // drops the old value.
    keyword->m_text.assign(text);
    keyword->m_wideText.assign(wideText);
    keyword->m_changed = true;
    return keyword;
}

Parameters::KeywordPtr Parameters::Set(std::string_view name, std::string_view text) {
    return SetValue(name, Keyword::kNarrow, text, {});
}

Parameters::KeywordPtr Parameters::SetWide(std::string_view name, std::u16string_view text) {
    return SetValue(name, Keyword::kWide, {}, text);
}

Parameters::KeywordPtr Parameters::SetInt(std::string_view name, int32_t value) {
    return Set(name, std::to_string(value));
}

void Parameters::MarkAll(bool changed) {
    for (const KeywordPtr& keyword : m_keywords) keyword->m_changed = changed;
}

bool Parameters::WriteChanged(tpk::SerialStream& stream) const {
    bool all = true;
    std::string wideBytes;
    for (const KeywordPtr& keyword : m_keywords) {
        if (!keyword->m_changed) continue;
        // Taken before the name goes out, because a failure at the name, the kind or the value has
        // to discard the whole keyword.
        const uint64_t start = stream.Size();
        bool written = stream.WriteBytes(keyword->m_name.data(), keyword->m_name.size()) &&
                       stream.WriteInt8(static_cast<int8_t>(keyword->m_kind));
        if (written && keyword->m_kind == Keyword::kWide) {
            wideBytes.clear();
            for (const char16_t unit : keyword->m_wideText) {
                // Low byte first whatever the machine's byte order: 0x3042 goes out as 42 30.
                wideBytes.push_back(static_cast<char>(unit & 0xFF));
                wideBytes.push_back(static_cast<char>(unit >> 8));
            }
            // The terminator counts towards the block limit: n units take 2n + 2 bytes, so 1023
            // units fill 2048 bytes exactly.
            wideBytes.append(2, '\0');
            written = stream.WriteBytes(wideBytes.data(), wideBytes.size());
        } else if (written) {
            written = stream.WriteBytes(keyword->m_text.data(), keyword->m_text.size());
        }
        if (!written) {
            // A half-written keyword would leave the peer reading the next
            // one's name as this one's value.
            stream.Seek(start);
            tpk::DebugPrint("Parameters::WriteChanged(keyword left out, too long : %.64s)\n", keyword->m_name.c_str());
            all = false;
        }
    }
    return all;
}

bool Parameters::ReadAll(tpk::SerialStream& stream) {
    size_t refused = 0;
    std::string name;
    std::string value;
    // Every item read advances the cursor or fails the stream, so the loop
    // ends on any input.
    while (stream.Cursor() < stream.Size() && !stream.IsFailed()) {
        if (!stream.ReadNarrowString(name)) {
            tpk::DebugPrint("Parameters::ReadAll(bad name block at %llu)\n",
                            static_cast<unsigned long long>(stream.Cursor()));
            return false;
        }
        const int64_t kind = stream.ReadInt();
        if (stream.IsFailed() || !stream.ReadNarrowString(value)) {
            tpk::DebugPrint("Parameters::ReadAll(bad value of %.64s)\n", name.c_str());
            return false;
        }
        // The value has already been read, so skipping here leaves the cursor at the next name.
        // Keywords set locally count towards the limit but are not stopped by it.
        if (!Find(name) && m_keywords.Count() >= kMaxPeerKeywords) {
            if (refused++ == 0)
                tpk::DebugPrint("Parameters::ReadAll(more than %zu keywords : %.64s refused)\n", kMaxPeerKeywords,
                                name.c_str());
            continue;
        }
        if (kind == Keyword::kWide) {
            std::u16string wide;
            for (size_t i = 0; i + 1 < value.size(); i += 2) {
                // The casts to uint8_t stop a byte of 0x80 or above from being sign-extended into
                // the other half of the unit.
                const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(value[i]) |
                                                            (static_cast<uint8_t>(value[i + 1]) << 8));
                if (unit == 0) break;
                wide.push_back(unit);
            }
            SetWide(name, wide);
        } else {
            Set(name, value);
        }
    }
    if (stream.IsFailed()) {
        tpk::DebugPrint("Parameters::ReadAll(truncated stream)\n");
        return false;
    }
    return refused == 0;
}

}  // namespace net
