#pragma once
// A room member's named parameters (keywords): small values the member
// publishes to the other machines of the room (the host mark "ho", the chat
// state "vc", the clear rate "cr", ...). Values are narrow or wide (UTF-16)
// text; numbers travel as decimal text. Each keyword remembers whether it
// changed since it was last sent, so the exchange sends only changes.
//
// Wire form of the changed keywords, items of a tpk::SerialStream, for each
// changed keyword in creation order: the name as a byte block (no
// terminator); the kind as one inline integer (0 narrow, 1 wide); the value
// as a byte block: narrow text without terminator, or wide text as
// little-endian UTF-16 units with the terminating zero. A block holds at most
// 2048 bytes.
//
// Threads: the operations take no lock; whoever uses a set from more than one
// thread holds Mutex() ("Keywords::mutex") around the calls (the exchange on
// the worker, the facade and screens on the main thread). Ownership: made by
// Create and shared through tpk::ut::SmartPtr; keywords are shared handles
// too, valid after the set is gone.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"

namespace tpk {
class SerialStream;
}

namespace net {

class Parameters {
public:
    // Most keywords a peer may create in one member's set; further new names
    // from the wire are refused (values of known ones still apply).
    static constexpr size_t kMaxPeerKeywords = 64;
    // Largest name or value block on the wire, in bytes.
    static constexpr size_t kMaxBlock = 2048;

    class Keyword {
    public:
        enum Kind : int32_t { kNarrow = 0, kWide = 1 };

        explicit Keyword(std::string name) : m_name(std::move(name)) {}

        Kind GetKind() const { return m_kind; }
        const std::string& GetName() const { return m_name; }
        // The value of a narrow keyword (empty for a wide one).
        const std::string& GetText() const { return m_text; }
        // The value of a wide keyword (empty for a narrow one).
        const std::u16string& GetWideText() const { return m_wideText; }
        bool IsChanged() const { return m_changed; }
        void SetChanged(bool changed) { m_changed = changed; }

        // The value (narrow or wide) as a decimal integer: leading blanks, an
        // optional sign, then digits up to the first other character (which
        // may follow); beyond 32 bits it saturates. False when no digit could
        // be read, value then untouched.
        bool GetInt(int32_t& value) const;

    private:
        friend class Parameters;
        Kind m_kind = kNarrow;
        std::string m_name;
        std::string m_text;
        std::u16string m_wideText;
        bool m_changed = false;
    };
    using KeywordPtr = tpk::ut::SmartPtr<Keyword>;

    static tpk::ut::SmartPtr<Parameters> Create();
    virtual ~Parameters() = default;
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    tpk::th::NamedLock& Mutex() { return m_mutex; }

    // The keyword of that name (byte for byte, case-sensitive); empty when none.
    KeywordPtr Find(std::string_view name) const;
    // Sets a narrow value: nothing changes when the keyword already holds this
    // narrow text; otherwise it becomes narrow with the text, marked changed.
    // A new name is appended, marked changed. Answers the keyword.
    KeywordPtr Set(std::string_view name, std::string_view text);
    // The same for a wide value.
    KeywordPtr SetWide(std::string_view name, std::u16string_view text);
    // Set with the value written as "%d".
    KeywordPtr SetInt(std::string_view name, int32_t value);
    // Sets every keyword's changed mark to the given value.
    void MarkAll(bool changed);

    // Appends the wire form of every changed keyword; changed marks stay (the
    // exchange clears them after sending). A keyword whose name or value
    // does not fit a block is left out whole with a trace line, and the
    // answer is then false; otherwise true.
    bool WriteChanged(tpk::SerialStream& stream) const;
    // Reads wire-form items to the stream's end and applies each with Set
    // (kind other than 1) or SetWide (kind 1; the value up to its first zero
    // unit, an odd last byte ignored). Stops with false at a block over 2048
    // bytes or a truncated item; keywords applied before stay. A new name
    // beyond kMaxPeerKeywords is refused (one trace line a call; reading goes
    // on; the answer is false). True when everything was applied.
    bool ReadAll(tpk::SerialStream& stream);

    size_t Count() const { return static_cast<size_t>(m_keywords.Count()); }
    // The keyword at a creation-order index; empty beyond the count.
    KeywordPtr At(size_t index) const;

private:
    Parameters() = default;
    KeywordPtr Append(std::string_view name);
    // The value of one kind; the other kind's text is empty.
    KeywordPtr SetValue(std::string_view name, Keyword::Kind kind, std::string_view text,
                        std::u16string_view wideText);

    tpk::th::NamedLock m_mutex{"Keywords::mutex"};
    tpk::ut::Buffer<KeywordPtr> m_keywords;
    tpk::ut::WeakPtr<Parameters> m_self;
};

}  // namespace net
