/*
 * Creates the local users with their change bits already set, so the first Update reports them to
 * the listeners and then clears the bits. Their ids come from OS GUID text that is checked and
 * lower-cased on the way in.
 */
#include "framework/app/SigninManager.h"

#include <cctype>

#include "base/text/DebugPrint.h"
#include "platform/os/Os.h"

namespace xgs::platform {

SigninManager_Impl::SigninManager_Impl(const std::u16string& userName) {
    for (user::SigninUser& u : m_users) u.changeBits = 0x3;
    m_users[0].name = userName;
    m_users[1].name = userName + u"-1";
    for (user::SigninUser& u : m_users) u.id = GuidToId(pal::os::CreateGuidText());
}

std::string SigninManager_Impl::GuidToId(const std::string& guidText) {
    static constexpr size_t kHyphens[] = {8, 13, 18, 23};
    std::string id;
    // 38 characters are two braces around the 36 of the id. Any other shape leaves id empty, so
    // the length test fails and the loop is skipped.
    if (guidText.size() == 38 && guidText.front() == '{' && guidText.back() == '}') {
        id = guidText.substr(1, 36);
    }
    bool ok = id.size() == 36;
    for (size_t i = 0; ok && i < id.size(); ++i) {
        const bool hyphenPlace = i == kHyphens[0] || i == kHyphens[1] || i == kHyphens[2] || i == kHyphens[3];
        const unsigned char c = static_cast<unsigned char>(id[i]);
        ok = hyphenPlace ? c == '-' : std::isxdigit(c) != 0;
        id[i] = static_cast<char>(std::tolower(c));
    }
    if (!ok) {
        tpk::DebugPrint("SigninManager : \"%s\" is not a GUID\n", guidText.c_str());
        return std::string();
    }
    return id;
}

}  // namespace xgs::platform

namespace xgs::user {

void SigninManager::AddListener(Callback callback, void* userData) { m_listeners.push_back({callback, userData}); }

void SigninManager::RemoveListener(Callback callback) {
    std::erase_if(m_listeners, [callback](const Listener& l) { return l.callback == callback; });
}

void SigninManager::Update() {
    for (SigninUser& u : m_users) {
        if (u.changeBits == 0) continue;
        // Copied anew for each user: a listener added while user 0 is told already hears about
        // user 1, and one removed meanwhile is still called for user 0.
        const std::vector<Listener> listeners = m_listeners;
        for (const Listener& l : listeners) {
            if (l.callback) l.callback(&u, l.userData);
        }
        u.changeBits = 0;
    }
}

}  // namespace xgs::user
