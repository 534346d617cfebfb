#pragma once
// The two pass phrases of the enciphered add-on configurations, shared by the
// program and the data kit that prepares add-ons (so header-only). Every
// loose add-on ever prepared is enciphered with them: changing either makes
// those add-ons unreadable. The counter phrase is also the save files'.
#include <string>

constexpr const char16_t* kAddonKeyPhrase = u"VxAddonKey";  // 10 characters: the key
constexpr const char16_t* kAddonCounterPhrase = u"VxCtr6";  // 6 characters: the initial counter
static_assert(std::char_traits<char16_t>::length(kAddonKeyPhrase) == 10);
static_assert(std::char_traits<char16_t>::length(kAddonCounterPhrase) == 6);
