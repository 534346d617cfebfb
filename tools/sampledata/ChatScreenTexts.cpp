/*
 * Keeps the chat screens' key and English text pairs in one constant table. It is built on the
 * first call, which the language guards against two threads starting at once, and later calls
 * return the same table.
 */
#include "tools/sampledata/ChatScreenTexts.h"

namespace sampledata {

const std::vector<std::pair<const char16_t*, const char16_t*>>& ChatScreenTexts() {
    // The pairs hold pointers to string literals, which last as long as the program, so a caller
    // may keep them.
    static const std::vector<std::pair<const char16_t*, const char16_t*>> texts = {
        {u"Room_InputChat", u"Type a chat message"},
        {u"Room_InputChatBan", u"\"%INPUTWORD%\" contains words that cannot be sent. Send it as \"%PENCILWORD%\"?"},
        {u"Room_EditChatBan", u"\"%INPUTWORD%\" contains words that cannot be used. Store it as \"%PENCILWORD%\"?"},
        {u"Online_All_Post", u"Everybody"},
        {u"Online_InvitationError", u"Friends cannot be invited from here."},
        {u"Online_MaskString", u"***"},
        {u"Chat_Type_Game", u"Battle phrases"},
        {u"Chat_Type_Menu", u"Room phrases"},
        {u"CHAT_UP", u"Up"},
        {u"CHAT_RIGHTUP", u"Up right"},
        {u"CHAT_RIGHT", u"Right"},
        {u"CHAT_RIGHTDOWN", u"Down right"},
        {u"CHAT_DOWN", u"Down"},
        {u"CHAT_LEFTDOWN", u"Down left"},
        {u"CHAT_LEFT", u"Left"},
        {u"CHAT_LEFTUP", u"Up left"},
    };
    return texts;
}

}  // namespace sampledata
