#include "input/skipcom.hpp"

#include <string>

#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace tamo {

void SKIPCOM(int unit, char comment) {
  io::Unit& u = io::get(unit);
  io::TextBuffer& text = u.text();
  for (;;) {
    // The first item of the next non-blank line, read as a text of at most
    // 80 characters. A line that starts with a null (a comma) or a slash
    // gives no item: it is a data line.
    std::string item;
    io::ListReader r(text);
    r.text(item, 80);
    const io::IoStatus st = r.finish();
    if (st == io::IoStatus::End) return;
    if (st == io::IoStatus::Fault) {
      const std::string msg = " READ ERROR IN FILE " + u.path();
      const std::string where =
          io::fstring("(A,I8)", {" WHILE SKIPPING COMMENT LINES, AT LINE ", text.line_number()});
      fatal({msg, where}, {6, 8});
    }
    const bool comment_line = !item.empty() && (item[0] == comment || item[0] == 'C');
    if (!comment_line) {
      text.backspace();
      return;
    }
  }
}

}  // namespace tamo
