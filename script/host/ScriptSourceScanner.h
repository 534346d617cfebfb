#pragma once
// The pre-pass a script section goes through before the engine compiles it:
// `#include "file"` (or 'file') directives are taken out and listed, and
// metadata in brackets before a declaration ("[editable] int x;", at the top
// level, in a namespace or in a class or interface body) is taken out. Both
// are overwritten with spaces in place, line breaks kept, so the engine's
// rows and columns still match the file. Strings (plain, single-quoted and
// """heredoc"""), comments and character escapes are skipped, never scanned.
//
// A plain function of the text: any thread, no state. The scan is one pass
// over the text without recursion; brace nesting is counted, not stacked.
#include <string>
#include <vector>

namespace scripthost {

struct ScriptSourceScan {
    // The include names in the order the section gives them, as written
    // (relative to the including file's folder).
    std::vector<std::string> includes;
    // Empty on success; otherwise what is wrong and the row it is on.
    std::string error;
    int errorRow = 0;
};

// Scans `text` in place. False (error filled) for an "#include" without a
// quoted, non-empty name on its line, or with a name that is not closed.
bool ScanScriptSource(std::string& text, ScriptSourceScan& scan);

}  // namespace scripthost
