/*
 * Rewrites a path by running it through two ordered lists under one shared lock. Text replacements
 * come first, so the mount prefixes are compared with text that is already normalised.
 */
#include "base/fs/IoPathConverter.h"

#include <mutex>

namespace tpk::fs {

const IoPathConverter::Pair& IoPathConverter::AddReplacement(WideStringView text, WideStringView replacement) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_replacements.push_back(Pair{WideString(text), WideString(replacement)});
    // List nodes never move, so this reference stays valid across later additions, until Remove
    // erases the pair.
    return m_replacements.back();
}

const IoPathConverter::Pair& IoPathConverter::AddMount(WideStringView prefix, WideStringView replacement) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_mounts.push_back(Pair{WideString(prefix), WideString(replacement)});
    return m_mounts.back();
}

bool IoPathConverter::Unlink(std::list<Pair>& list, const Pair& pair) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Identity is the address, so of two pairs with equal text just the one passed in goes.
        if (&*it == &pair) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void IoPathConverter::Remove(const Pair& pair) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (!Unlink(m_mounts, pair)) Unlink(m_replacements, pair);
}

WideString IoPathConverter::Convert(WideStringView path) const {
    WideString result(path);
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (const Pair& r : m_replacements) {
        if (!r.text.empty()) result = ReplaceAll(result, r.text, r.replacement);
    }
    for (const Pair& m : m_mounts) {
        // A path shorter than the prefix simply fails to match.
        if (result.compare(0, m.text.size(), m.text) == 0) result = m.replacement + result.substr(m.text.size());
    }
    return result;
}

// Order matters: "app:\sound\adx\a" becomes "app:/sound/adx/a", then "./sound/pc/a", which "app:/"
// no longer matches. With "app:/" mounted first it would end under "/cri_bind/".
void IoPathConverter::AddStartupMappings() {
    AddReplacement(u"\\", u"/");
    AddMount(u"APP:/SOUND/ADX", u"./SOUND/PC");
    AddMount(u"app:/sound/adx", u"./sound/pc");
    AddMount(u"app:/", u"/cri_bind/");
    AddMount(u"APP:/", u"/cri_bind/");
}

}  // namespace tpk::fs
