/*
 * Implements the script type `string` for an AngelScript engine and registers it.
 * RegisterStdString sets up the type, a LiteralPool that gives the compiler shared string objects,
 * and tables that bind script declarations to the small free functions above them.
 * RegisterStdStringUtils adds split and join, which depend on the script array type. Functions
 * that build longer text for a script ask MayGrow first; on a refusal the exception is already
 * set, and they return an unchanged or empty string. The formatting and parsing functions at the
 * end work on plain std::u16string, so host code can call them without an engine.
 */
#include "script/host/ScriptString.h"

#include <angelscript/scriptarray.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "script/host/ScriptContextManager.h"

using namespace AngelScript;

namespace scripthost {

namespace {

using WString = std::u16string;

// The literal pool of one engine. The engine hands each literal over as
// UTF-16 bytes while it compiles (and with no script running), so literals
// are pooled by their text; each use holds a count, the last release frees
// the string object.
class LiteralPool final : public asIStringFactory {
public:
    // `length` counts bytes, low byte first: the bytes 41 00 42 00 with length 4 become the two
    // units of "AB". The casts to uint8_t stop a byte of 0x80 or more from being sign-extended
    // into the other half of the unit.
    const void* GetStringConstant(const char* data, asUINT length) override {
        WString text(length / 2, u'\0');
        for (asUINT i = 0; i < length / 2; ++i)
            text[i] = static_cast<char16_t>(static_cast<uint8_t>(data[2 * i]) |
                                            (static_cast<uint8_t>(data[2 * i + 1]) << 8));
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_strings.find(text);
        if (it == m_strings.end()) {
            // A new entry starts at 0 uses because the increment below counts this use as well,
            // for new and known texts alike.
            it = m_strings.emplace(text, Entry{std::make_unique<ScriptString>(text), 0}).first;
            m_byObject.emplace(it->second.object.get(), it);
        }
        ++it->second.uses;
        return it->second.object.get();
    }
    // The engine gives back just the object's address, so the entry is found through m_byObject.
    // An address the pool does not know yields asERROR and changes nothing.
    int ReleaseStringConstant(const void* str) override {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_byObject.find(str);
        if (found == m_byObject.end()) return asERROR;
        if (--found->second->second.uses == 0) {
            // The order matters: `found` holds the iterator that m_strings needs for the erase, so
            // the reverse entry has to go second. The string object dies with the first erase, and
            // its address then serves merely as a key.
            m_strings.erase(found->second);
            m_byObject.erase(found);
        }
        return asSUCCESS;
    }
    // Lengths are in bytes, twice the number of units, and no terminator is written. Either output
    // may be null, so a caller can ask for the length first and then pass a buffer of that size.
    int GetRawStringData(const void* str, char* data, asUINT* length) const override {
        const WString& text = static_cast<const ScriptString*>(str)->Text();
        if (length) *length = static_cast<asUINT>(text.size() * 2);
        if (data) {
            for (size_t i = 0; i < text.size(); ++i) {
                data[2 * i] = static_cast<char>(text[i] & 0xFF);
                data[2 * i + 1] = static_cast<char>(text[i] >> 8);
            }
        }
        return asSUCCESS;
    }
    ~LiteralPool() override = default;

private:
    struct Entry {
        std::unique_ptr<ScriptString> object;
        int32_t uses = 0;
    };
    // Guards both maps, which have to change together: an object is listed in m_byObject exactly
    // as long as its entry is in m_strings.
    std::mutex m_lock;
    std::map<WString, Entry> m_strings;
    // Reverse index from a string object to its entry. Keeping iterators here works because
    // std::map leaves them valid while other entries come and go; a container that moves its
    // elements would break it.
    std::map<const void*, std::map<WString, Entry>::iterator> m_byObject;
};

// Runs when the engine is destroyed, which ends the pool's life. The user data slot is the one
// place the pool is found again after registration.
void CleanLiteralPool(asIScriptEngine* engine) { delete static_cast<LiteralPool*>(engine->GetUserData(kStringPoolUserData)); }

using S = ScriptString;

// Whether the running script may have a string of `units` code units: its
// manager's byte limit (a script exception when not) and, on the way, its
// time limit. Host calls without a script are not bounded here.
bool MayGrow(size_t units) {
    // Without an active context, or with an engine that has no manager, growth is allowed. The
    // size is passed on in bytes and computed in 64 bits: 1000 units ask for 2000 bytes.
    asIScriptContext* context = asGetActiveContext();
    ScriptContextManager* manager = context ? ScriptContextManager::Of(context->GetEngine()) : nullptr;
    return !manager || manager->AllowGrowth(context, static_cast<uint64_t>(units) * sizeof(char16_t), "a string", true);
}

// The engine supplies raw memory for a value object, hence placement new here and an explicit
// destructor call in Destruct. In these functions the object comes as the last parameter, as
// asCALL_CDECL_OBJLAST demands; moving it would make the arguments arrive swapped.
void Construct(S* memory) { new (memory) S(); }
void CopyConstruct(const S& other, S* memory) { new (memory) S(other); }
void Destruct(S* self) { self->~S(); }

S& Assign(const S& other, S& self) { return self = other; }
// The limit is asked about the total length, not the added part. If it refuses, `self` keeps its
// text and the reference is still returned, because the engine expects a valid one.
S& Append(const S& other, S& self) {
    if (MayGrow(self.Text().size() + other.Text().size())) self.Text() += other.Text();
    return self;
}
bool Equals(const S& other, const S& self) { return self.Text() == other.Text(); }
// Orders by UTF-16 unit values, without regard to locale or letter case: "B" (0x42) sorts before
// "a" (0x61), so comparing "B" with "a" gives -1.
int Compare(const S& other, const S& self) {
    const int c = self.Text().compare(other.Text());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
// A string has to be returned by value even when the limit refuses, so the caller gets an empty
// one along with the script exception.
S Add(const S& other, const S& self) {
    if (!MayGrow(self.Text().size() + other.Text().size())) return S();
    return S(self.Text() + other.Text());
}
asUINT Length(const S& self) { return static_cast<asUINT>(self.Text().size()); }
void Resize(asUINT length, S& self) {
    // Shrinking or keeping the length skips the limit check. Added units are zero and count
    // towards the length.
    if (length <= self.Text().size() || MayGrow(length)) self.Text().resize(length);
}
bool IsEmpty(const S& self) { return self.Text().empty(); }

// The low byte of a unit, read and written in place (the host is
// little-endian, so it is the unit's first byte).
uint8_t* Index(asUINT index, S& self) {
    // An index equal to the length is refused too, so a script cannot reach the terminator. The
    // null return goes with the exception, which stops the script before the reference is used.
    if (index >= self.Text().size()) {
        if (asIScriptContext* context = asGetActiveContext()) context->SetException("Out of range");
        return nullptr;
    }
    // The high byte stays as it is: writing 0x42 through the reference to a unit 0x0141 makes it
    // 0x0142.
    return reinterpret_cast<uint8_t*>(&self.Text()[index]);
}

// Widens char by char without decoding, which suits the plain number text it is given.
WString Ascii(const char* text) { return WString(text, text + std::char_traits<char>::length(text)); }

WString IntText(int value) { return Ascii(std::to_string(value).c_str()); }
WString UintText(unsigned value) { return Ascii(std::to_string(value).c_str()); }
WString BoolText(bool value) { return value ? u"true" : u"false"; }

// The converter is a template argument, not a parameter, so that each pairing of type and
// converter is a plain function of its own with an address to register.
template <typename T, WString (*Text)(T)>
S& AssignValue(T value, S& self) {
    self.Text() = Text(value);
    return self;
}
template <typename T, WString (*Text)(T)>
S& AppendValue(T value, S& self) {
    // Converted before the check, since the length of the number's text is part of the size asked
    // for.
    const WString text = Text(value);
    if (MayGrow(self.Text().size() + text.size())) self.Text() += text;
    return self;
}
template <typename T, WString (*Text)(T)>
S AddValue(T value, const S& self) {
    const WString text = Text(value);
    if (!MayGrow(self.Text().size() + text.size())) return S();
    return S(self.Text() + text);
}
// Serves opAdd_r, where the string is the right operand: 5 + "x" gives "5x".
template <typename T, WString (*Text)(T)>
S AddValueBefore(T value, const S& self) {
    const WString text = Text(value);
    if (!MayGrow(self.Text().size() + text.size())) return S();
    return S(text + self.Text());
}

S Substr(asUINT start, int count, const S& self) {
    const WString& text = self.Text();
    // std::u16string::substr throws for a start past the end, and an exception must not pass
    // through the script engine, so such starts give an empty string here.
    if (start >= text.size() || count == 0) return S();
    // A negative count means up to the end, and a count that is too large is cut there. For
    // "abcdef" and start 2, a count of 3 gives "cde" and -1 gives "cdef".
    return S(text.substr(start, count < 0 ? WString::npos : static_cast<size_t>(count)));
}

// A start past the end finds nothing and gives -1. An empty `sub` is found at `start` itself as
// long as that lies within the text or at its end.
int FindFirst(const S& sub, asUINT start, const S& self) {
    const size_t at = self.Text().find(sub.Text(), start);
    return at == WString::npos ? -1 : static_cast<int>(at);
}

// `start` is the last position at which a match may begin, and a negative one means no bound. In
// "abab" a search for "ab" gives 2 with start -1, but 0 with start 1.
int FindLast(const S& sub, int start, const S& self) {
    const size_t at = self.Text().rfind(sub.Text(), start < 0 ? WString::npos : static_cast<size_t>(start));
    return at == WString::npos ? -1 : static_cast<int>(at);
}

S FormatIntScript(int64_t value, const S& options, asUINT width) { return S(FormatInt(value, options.Text(), width)); }
S FormatFloatScript(double value, const S& options, asUINT width, asUINT precision) {
    return S(FormatFloat(value, options.Text(), width, precision));
}
// The count reported to the script is in UTF-16 units, as ParseInt and ParseFloat measure it.
int64_t ParseIntScript(const S& text, asUINT base, asUINT* count) { return ParseInt(text.Text(), base, count); }
double ParseFloatScript(const S& text, asUINT* count) { return ParseFloat(text.Text(), count); }

// The `array<string>` type of the engine, looked up once per engine.
constexpr asPWORD kStringArrayUserData = 1002;

// A failed lookup leaves null in the slot, so the next call tries again. The slot's id has to
// differ from the literal pool's, as both live in the same engine.
asITypeInfo* StringArrayType(asIScriptEngine* engine) {
    auto* type = static_cast<asITypeInfo*>(engine->GetUserData(kStringArrayUserData));
    if (!type) {
        type = engine->GetTypeInfoByDecl("array<string>");
        engine->SetUserData(type, kStringArrayUserData);
    }
    return type;
}

// The engine is reached through the running script, so a call from outside one gives a null
// handle. The reference that Create makes is handed to the script, which releases it.
CScriptArray* Split(const S& delimiterObject, const S& self) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    if (!engine) return nullptr;
    const WString& text = self.Text();
    const WString& delimiter = delimiterObject.Text();
    CScriptArray* array = CScriptArray::Create(StringArrayType(engine));
    if (!array) return nullptr;
    // The elements' room in one allocation (the array grows one element at
    // a time otherwise, copying all of them each time), which the array
    // limit sees whole. An empty delimiter would be found at every position
    // without moving on; the whole text is then the one element.
    size_t pieces = 1;
    if (!delimiter.empty()) {
        for (size_t at = text.find(delimiter); at != WString::npos; at = text.find(delimiter, at + delimiter.size()))
            ++pieces;
    }
    // Reserve takes a 32-bit count, so a larger one is capped instead of wrapping to a small
    // number.
    if (pieces > UINT32_MAX) pieces = UINT32_MAX;
    array->Reserve(static_cast<asUINT>(pieces));
    // Reserve may have raised the script exception for the array limit. Stopping here keeps the
    // loop below from adding elements one by one in spite of the refusal.
    if (context->GetState() == asEXECUTION_EXCEPTION) return array;
    // `from` is where the current piece begins. For "a,b,c" the matches at 1 and 3 give "a" and
    // "b" and leave `from` at 4 for the rest, "c". A text that ends in the delimiter gets an empty
    // last element.
    size_t from = 0;
    if (!delimiter.empty()) {
        for (size_t at = text.find(delimiter); at != WString::npos; at = text.find(delimiter, from)) {
            S part(text.substr(from, at - from));
            // InsertLast takes the address of a value and copies the string, so the local may go
            // out of scope.
            array->InsertLast(&part);
            from = at + delimiter.size();
        }
    }
    // The rest up to the first zero unit, as the text a caller of c_str sees.
    const size_t end = text.find(u'\0', from);
    // The cut at a zero unit applies to the last piece alone; pieces that end at a delimiter keep
    // theirs.
    S rest(text.substr(from, end == WString::npos ? WString::npos : end - from));
    array->InsertLast(&rest);
    return array;
}

// Adds up the size first, so the limit is asked once and the text is built in one allocation. For
// "a", "b", "c" joined by ", " that is 1 + 3 + 3 = 7 units. An empty array gives an empty string.
S Join(const CScriptArray& array, const S& delimiter) {
    size_t units = 0;
    for (asUINT i = 0; i < array.GetSize(); ++i)
        units += (i ? delimiter.Text().size() : 0) + static_cast<const S*>(array.At(i))->Text().size();
    if (!MayGrow(units)) return S();
    WString joined;
    joined.reserve(units);
    for (asUINT i = 0; i < array.GetSize(); ++i) {
        if (i) joined += delimiter.Text();
        joined += static_cast<const S*>(array.At(i))->Text();
    }
    return S(std::move(joined));
}

}  // namespace

std::u16string NumberToText(double value) {
    // Six significant digits, a sign and an exponent fit easily in 64 chars. 0.5 gives "0.5" and
    // 1234567 gives "1.23457e+06".
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return Ascii(text);
}

namespace {

// "%" and the printf flags of the options shared by formatInt and
// formatFloat: "l" left-justify, "+" always a sign, " " a space for positive
// numbers, "0" pad with zeros.
WString FormatFlags(const WString& options) {
    // Flags come out in a fixed order and once each, however the options list them. Letters not
    // looked for here are ignored, which lets the callers put their conversion letters into the
    // same string.
    WString format = u"%";
    if (options.find(u'l') != WString::npos) format += u'-';
    if (options.find(u'+') != WString::npos) format += u'+';
    if (options.find(u' ') != WString::npos) format += u' ';
    if (options.find(u'0') != WString::npos) format += u'0';
    return format;
}

}  // namespace

// The width goes in through the `*`, and I64 is Microsoft's printf prefix for 64-bit integers.
// Value 255 with options "0h" and width 8 uses "%0*I64x" and gives "000000ff". If both h and H are
// present, h wins.
std::u16string FormatInt(int64_t value, const std::u16string& options, uint32_t width) {
    const bool lowerHex = options.find(u'h') != WString::npos;
    const bool upperHex = options.find(u'H') != WString::npos;
    WString format = FormatFlags(options) + u"*I64";
    format += lowerHex ? u'x' : (upperHex ? u'X' : u'd');
    return tpk::FormatWideString(format.c_str(), static_cast<int>(width), static_cast<long long>(value));
}

// Without e or E the notation is fixed. The script declaration defaults the precision to 0, so
// formatFloat(3.7, "") gives "4", not "3.7".
std::u16string FormatFloat(double value, const std::u16string& options, uint32_t width, uint32_t precision) {
    const bool lowerExp = options.find(u'e') != WString::npos;
    const bool upperExp = options.find(u'E') != WString::npos;
    WString format = FormatFlags(options) + u"*.*";
    format += lowerExp ? u'e' : (upperExp ? u'E' : u'f');
    return tpk::FormatWideString(format.c_str(), static_cast<int>(width), static_cast<int>(precision), value);
}

// Reads an optional sign and then digits up to the first unit that is not one; leading spaces are
// not skipped. "-12x" in base 10 gives -12 with 3 units used. Any base but 10 and 16 gives 0 with
// none used.
int64_t ParseInt(const std::u16string& text, uint32_t base, uint32_t* unitsUsed) {
    if (unitsUsed) *unitsUsed = 0;
    if (base != 10 && base != 16) return 0;
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        uint32_t digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else break;
        // Unsigned on purpose: too many digits wrap modulo 2^64, where signed arithmetic would be
        // undefined. No overflow is reported.
        value = value * base + digit;
    }
    if (unitsUsed) *unitsUsed = static_cast<uint32_t>(at);
    // Negating while still unsigned also covers the smallest int64: "-9223372036854775808" gathers
    // 2^63, whose negation is again 2^63 and converts to that value.
    return static_cast<int64_t>(negative ? 0 - value : value);
}

double ParseFloat(const std::u16string& text, uint32_t* unitsUsed) {
    // The conversion is the C library's in the "C" locale, whatever the
    // program's locale; units outside ASCII end the number.
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) narrow[i] = text[i] < 0x80 && text[i] != 0 ? static_cast<char>(text[i]) : '\x01';
    // Created once on the first call and kept for the life of the process; the initialisation of a
    // local static is thread-safe.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = strtod_l(narrow.c_str(), &end, cLocale);
    // Leading white space that strtod_l skips is included: "  2.5" uses 5 units. Text that holds
    // no number gives 0.0 with 0 used.
    if (unitsUsed) *unitsUsed = static_cast<uint32_t>(end - narrow.c_str());
    return value;
}

int RegisterStdString(asIScriptEngine* engine) {
    // A library built with this option supports only its generic calling convention, and the
    // tables below hold native functions.
    if (std::strstr(asGetLibraryOptions(), "AS_MAX_PORTABILITY")) {
        tpk::DebugPrint("RegisterStdString : this script library has no native calls\n");
        return asNOT_SUPPORTED;
    }
    // The traits tell the engine which constructors, destructor and assignment the C++ type has,
    // which decides how the native calls pass and return it by value.
    int r = engine->RegisterObjectType("string", sizeof(S), asOBJ_VALUE | asGetTypeTraits<S>());
    if (r < 0) return r;
    // The pool belongs to this function until the factory is registered, hence the delete on
    // failure. Afterwards the cleanup callback frees it, so the later error returns must not.
    auto* pool = new LiteralPool();
    if ((r = engine->RegisterStringFactory("string", pool)) < 0) {
        delete pool;
        return r;
    }
    engine->SetUserData(pool, kStringPoolUserData);
    engine->SetEngineUserDataCleanupCallback(&CleanLiteralPool, kStringPoolUserData);

    struct Method {
        const char* declaration;
        asSFuncPtr function;
        asDWORD convention;
    };
    // The first three rows are behaviours and pair up by position with kBehaviours below. New
    // methods go after them; a row put in front would be registered as a constructor or
    // destructor.
    const Method kMethods[] = {
        {"void f()", asFUNCTION(Construct), asCALL_CDECL_OBJLAST},
        {"void f(const string &in)", asFUNCTION(CopyConstruct), asCALL_CDECL_OBJLAST},
        {"void f()", asFUNCTION(Destruct), asCALL_CDECL_OBJLAST},
        {"string &opAssign(const string &in)", asFUNCTION(Assign), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(const string &in)", asFUNCTION(Append), asCALL_CDECL_OBJLAST},
        {"bool opEquals(const string &in) const", asFUNCTION(Equals), asCALL_CDECL_OBJLAST},
        {"int opCmp(const string &in) const", asFUNCTION(Compare), asCALL_CDECL_OBJLAST},
        {"string opAdd(const string &in) const", asFUNCTION(Add), asCALL_CDECL_OBJLAST},
        {"uint length() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"void resize(uint)", asFUNCTION(Resize), asCALL_CDECL_OBJLAST},
        {"uint get_length() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"void set_length(uint)", asFUNCTION(Resize), asCALL_CDECL_OBJLAST},
        {"bool isEmpty() const", asFUNCTION(IsEmpty), asCALL_CDECL_OBJLAST},
        {"uint8 &opIndex(uint)", asFUNCTION(Index), asCALL_CDECL_OBJLAST},
        {"const uint8 &opIndex(uint) const", asFUNCTION(Index), asCALL_CDECL_OBJLAST},
        {"string &opAssign(double)", asFUNCTION((AssignValue<double, NumberToText>)), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(double)", asFUNCTION((AppendValue<double, NumberToText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd(double) const", asFUNCTION((AddValue<double, NumberToText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd_r(double) const", asFUNCTION((AddValueBefore<double, NumberToText>)), asCALL_CDECL_OBJLAST},
        {"string &opAssign(int)", asFUNCTION((AssignValue<int, IntText>)), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(int)", asFUNCTION((AppendValue<int, IntText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd(int) const", asFUNCTION((AddValue<int, IntText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd_r(int) const", asFUNCTION((AddValueBefore<int, IntText>)), asCALL_CDECL_OBJLAST},
        {"string &opAssign(uint)", asFUNCTION((AssignValue<unsigned, UintText>)), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(uint)", asFUNCTION((AppendValue<unsigned, UintText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd(uint) const", asFUNCTION((AddValue<unsigned, UintText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd_r(uint) const", asFUNCTION((AddValueBefore<unsigned, UintText>)), asCALL_CDECL_OBJLAST},
        {"string &opAssign(bool)", asFUNCTION((AssignValue<bool, BoolText>)), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(bool)", asFUNCTION((AppendValue<bool, BoolText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd(bool) const", asFUNCTION((AddValue<bool, BoolText>)), asCALL_CDECL_OBJLAST},
        {"string opAdd_r(bool) const", asFUNCTION((AddValueBefore<bool, BoolText>)), asCALL_CDECL_OBJLAST},
        {"string substr(uint start = 0, int count = -1) const", asFUNCTION(Substr), asCALL_CDECL_OBJLAST},
        {"int findFirst(const string &in, uint start = 0) const", asFUNCTION(FindFirst), asCALL_CDECL_OBJLAST},
        {"int findLast(const string &in, int start = -1) const", asFUNCTION(FindLast), asCALL_CDECL_OBJLAST},
    };
    const asEBehaviours kBehaviours[] = {asBEHAVE_CONSTRUCT, asBEHAVE_CONSTRUCT, asBEHAVE_DESTRUCT};
    for (size_t i = 0; i < std::size(kMethods); ++i) {
        const Method& m = kMethods[i];
        r = i < std::size(kBehaviours)
                ? engine->RegisterObjectBehaviour("string", kBehaviours[i], m.declaration, m.function, m.convention)
                : engine->RegisterObjectMethod("string", m.declaration, m.function, m.convention);
        if (r < 0) return r;
    }
    const Method kGlobals[] = {
        {"string formatInt(int64 val, const string &in options, uint width = 0)", asFUNCTION(FormatIntScript),
         asCALL_CDECL},
        {"string formatFloat(double val, const string &in options, uint width = 0, uint precision = 0)",
         asFUNCTION(FormatFloatScript), asCALL_CDECL},
        {"int64 parseInt(const string &in, uint base = 10, uint &out byteCount = 0)", asFUNCTION(ParseIntScript),
         asCALL_CDECL},
        {"double parseFloat(const string &in, uint &out byteCount = 0)", asFUNCTION(ParseFloatScript), asCALL_CDECL},
    };
    for (const Method& m : kGlobals)
        if ((r = engine->RegisterGlobalFunction(m.declaration, m.function, m.convention)) < 0) return r;
    // Further script names for functions already registered above, so both spellings behave the
    // same.
    const Method kAliases[] = {
        {"uint size() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"bool empty() const", asFUNCTION(IsEmpty), asCALL_CDECL_OBJLAST},
        {"int find(const string &in, uint start = 0) const", asFUNCTION(FindFirst), asCALL_CDECL_OBJLAST},
        {"int rfind(const string &in, int start = -1) const", asFUNCTION(FindLast), asCALL_CDECL_OBJLAST},
    };
    for (const Method& m : kAliases)
        if ((r = engine->RegisterObjectMethod("string", m.declaration, m.function, m.convention)) < 0) return r;
    return 0;
}

int RegisterStdStringUtils(asIScriptEngine* engine) {
    int r = engine->RegisterObjectMethod("string", "array<string>@ split(const string &in) const", asFUNCTION(Split),
                                         asCALL_CDECL_OBJLAST);
    if (r < 0) return r;
    r = engine->RegisterGlobalFunction("string join(const array<string> &in, const string &in)", asFUNCTION(Join),
                                       asCALL_CDECL);
    // A successful registration returns a function id, which may be positive; callers are promised
    // 0.
    return r < 0 ? r : 0;
}

}  // namespace scripthost
