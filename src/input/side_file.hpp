// Tested reading of the small side files that the cohesive classes and the
// bed set-up call for.
#pragma once

#include <string>

#include "platform/freeformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace tamo {

// A side file of the input (read while the control file is open, or by the
// start-up routines that need one): opened as an existing
// file (a missing one stops the run with a message naming it and what
// called for it), every read tested, and a fault or a premature end of the
// file stops the run with the file's name and the line.
class SideFile {
 public:
  SideFile(int unit, std::string name, const std::string& called_by)
      : unit_(unit), name_(std::move(name)) {
    io::OpenOptions existing;
    existing.status = io::FileStatus::Old;
    if (io::open(unit_, name_, existing) != io::IoStatus::Ok)
      fatal({" THE INPUT FILE " + name_ + " WAS NOT FOUND IN THE WORKING DIRECTORY",
             " IT IS CALLED FOR BY " + called_by},
            {6, 8, 7});
  }
  ~SideFile() { io::close(unit_); }
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  void skip_lines(int count) {
    std::string_view line;
    io::TextBuffer& text = io::get(unit_).text();
    for (int i = 0; i < count; ++i)
      if (!text.next_line(line)) ended(text.line_number());
  }

  // One free-format read: items(io::ListReader&) lists its items.
  template <class Items>
  void read(Items&& items) {
    io::ListReader r(io::get(unit_));
    items(r);
    const io::IoStatus st = r.finish();
    if (st == io::IoStatus::Fault) faulted(r.line_number());
    if (st == io::IoStatus::End) ended(r.line_number());
  }

  // Stops with a message on a value of the file that the model cannot use.
  [[noreturn]] void bad_value(const std::string& what) {
    fatal({" " + what, where(io::get(unit_).text().line_number())}, {6, 8, 7});
  }

 private:
  std::string where(long line) const {
    return " IN FILE " + name_ + " AT LINE " + std::to_string(line);
  }
  [[noreturn]] void faulted(long line) {
    fatal({"  READ ERROR FOR FILE " + name_ + " ",
           " INVALID VALUE WHILE READING FILE " + name_ + " AT LINE " + std::to_string(line)},
          {6, 8, 7});
  }
  [[noreturn]] void ended(long line) {
    fatal(" END OF FILE WHILE READING FILE " + name_ + " AT LINE " + std::to_string(line),
          {6, 8, 7});
  }

  int unit_;
  std::string name_;
};

}  // namespace tamo
