#pragma once
// Small helpers on texts: path pieces, splitting and trimming, ASCII case and
// replace-all. Wide helpers work on UTF-16 units compared as 16-bit numbers;
// every helper returns a new string and leaves its input unchanged. Stateless.
#include <string>
#include <string_view>

#include "base/handles/Buffer.h"

namespace tpk {

using WideString = std::u16string;
using WideStringView = std::u16string_view;

// Path pieces; a separator is '\\' or '/'.
WideString GetFileName(WideStringView path);
std::string GetFileName(std::string_view path);
std::string GetDirectory(std::string_view path);
WideString GetDirectory(WideStringView path);
WideString GetExtension(WideStringView path);
std::string GetExtension(std::string_view path);
WideString RemoveExtension(WideStringView path);
std::string RemoveExtension(std::string_view path);

WideString WideStringSubstr(WideStringView text, size_t index, size_t count);
WideString Trim(WideStringView text);
std::string Trim(std::string_view text);
ut::Buffer<WideString> SplitString(WideStringView text, char16_t separator);
ut::Buffer<WideString> SplitAndTrim(WideStringView text, char16_t separator);
ut::Buffer<std::string> SplitComma(std::string_view text);
WideString ToUpperAscii(WideStringView text);
WideString ToLowerAscii(WideStringView text);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
// from must not be empty; an empty from returns the text unchanged.
WideString ReplaceAll(WideStringView text, WideStringView from, WideStringView to);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace tpk
