// Console output (unit 6) and the operator's Enter key.
#pragma once

#include <string_view>

namespace tamo {

// Writes one line to standard output; safe to call from several threads
// (lines never interleave).
void console_line(std::string_view text);
// Writes text without ending the line.
void console_text(std::string_view text);
void console_flush();

// Waits for the operator to press Enter after a warning that asks for it.
// Returns at once when standard input is not a terminal or is at its end, so
// a batch run never hangs.
void console_wait_enter();

}  // namespace tamo
