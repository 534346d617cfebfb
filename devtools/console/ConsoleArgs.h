#pragma once
// The argument checks of console rows: the console core refuses number
// words that are not whole numbers of their kind (an integer that fits 32
// bits, a finite float), and each row checks the ranges and names it needs.
// A refused row traces what was wrong and the row's usage, changes nothing
// and fails its line. Usage texts that name the arguments are set for the
// rows that check; the console core makes one from the argument kinds for
// the others. Run inside a handler's call, on the thread that executes
// console lines (the main thread).
#include <cstdint>
#include <string>

#include "framework/debug/DebugSystem.h"

namespace db {

// Sets the usage texts of the checked rows on the console core.
void RegisterConsoleUsages(xgs::debug::System& system);

// Traces "<row>: <why>" and the row's usage; always false, so a handler can
// `return RefuseRow(...)`.
bool RefuseRow(const std::u16string& why);

// A row's integer in [low, high]; else refused with the argument's name.
bool ArgumentInRange(int32_t value, int32_t low, int32_t high, const char16_t* what);

// A camera slot 0 to 3; else refused.
bool SlotInRange(int32_t slot);

}  // namespace db
