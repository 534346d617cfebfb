#pragma once
// The script type `string`: a UTF-16 wide string (a std::u16string held by
// ScriptString), so that texts pass between scripts and the program
// unchanged. Lengths,
// indices and positions are in UTF-16 units. Literals come from a pool per
// engine (each distinct literal made once and shared by every use). The
// index operator reads and writes the low byte of a unit.
//
// Registration happens on the main thread while the engine is set up; the
// registered functions run on whatever thread executes scripts (the main
// thread). The literal pool is locked; everything else touches only its own
// strings.
#include <cstdint>
#include <cstring>
#include <string>

#include <angelscript.h>

// The script `string` object as the host functions receive and return it.
// The script engine keeps value objects on its own stack at 4-byte aligned
// places, so the object holds the text (a std::u16string on the heap) by a
// pointer stored in 4-byte words; copies copy the text.
class ScriptString {
public:
    ScriptString() : ScriptString(std::u16string()) {}
    ScriptString(std::u16string text) { Store(new std::u16string(std::move(text))); }
    ScriptString(const char16_t* text) : ScriptString(std::u16string(text ? text : u"")) {}
    ScriptString(const ScriptString& other) : ScriptString(other.Text()) {}
    ScriptString& operator=(const ScriptString& other) {
        Text() = other.Text();
        return *this;
    }
    ~ScriptString() { delete Pointer(); }

    const std::u16string& Text() const { return *Pointer(); }
    std::u16string& Text() { return *Pointer(); }

private:
    std::u16string* Pointer() const {
        std::u16string* text;
        std::memcpy(&text, m_words, sizeof(text));
        return text;
    }
    void Store(std::u16string* text) { std::memcpy(m_words, &text, sizeof(text)); }

    uint32_t m_words[sizeof(std::u16string*) / 4];
};
static_assert(alignof(ScriptString) == 4);

namespace scripthost {

// Engine user-data id of the literal pool.
constexpr AngelScript::asPWORD kStringPoolUserData = 1001;

// The type, its literal factory and every method and operator of `string`,
// plus the global formatInt, formatFloat, parseInt and parseFloat. Returns
// the first failing registration's code, or 0.
int RegisterStdString(AngelScript::asIScriptEngine* engine);
// "array<string>@ string::split(const string &in) const" and
// "string join(const array<string> &in, const string &in)"; the array add-on
// must be registered first.
int RegisterStdStringUtils(AngelScript::asIScriptEngine* engine);

// Number to text as the scripts see it: decimal integers, doubles with at
// most six significant digits (exponent form when needed).
std::u16string NumberToText(double value);
// formatInt, formatFloat and parseInt as registered.
std::u16string FormatInt(int64_t value, const std::u16string& options, uint32_t width);
std::u16string FormatFloat(double value, const std::u16string& options, uint32_t width, uint32_t precision);
int64_t ParseInt(const std::u16string& text, uint32_t base, uint32_t* unitsUsed);
double ParseFloat(const std::u16string& text, uint32_t* unitsUsed);

}  // namespace scripthost
