/*
 * Keeps one static copy of the registered parts and sends notice calls to the registered service,
 * or to a plain base NoticeService when none is set, so callers need no null test.
 */
#include "net/sync/NetworkParts.h"

namespace net {

namespace {

NetworkParts g_parts;
NoticeService g_noNotices;

}  // namespace

void SetNetworkParts(const NetworkParts& parts) { g_parts = parts; }
const NetworkParts& GetNetworkParts() { return g_parts; }
NoticeService& GetNoticeService() { return g_parts.notices ? *g_parts.notices : g_noNotices; }

bool FormatSystemNotice(std::u16string& out, const char16_t* key, const NoticeArgs& args) {
    // Cleared before the key is tested, so a null key leaves no old text behind.
    out.clear();
    return key && GetNoticeService().Format(out, key, args);
}

void PostNoticeLine(const std::u16string& text) { GetNoticeService().PostLine(text); }

void ShowSystemNotice(const char16_t* key, const NoticeArgs& args) {
    std::u16string text;
    if (FormatSystemNotice(text, key, args)) PostNoticeLine(text);
}

}  // namespace net
