// The one way the model stops a run early.
//
// A routine that finds a fatal condition writes its message to the channels
// it names and calls stop_run; the stop unwinds to the program's entry, which
// flushes and closes every open unit and ends the process with a non-zero
// status. Unwinding (rather than exiting on the spot) keeps buffered listings
// intact and lets the library's own tests observe a stop.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tamo {

// Thrown by stop_run; caught only by the program's entry and by tests.
struct RunStop {
  int status = 1;
  std::string reason;  // first message line, for tests and diagnostics
};

// Ends the run with the given exit status (non-zero: failure).
[[noreturn]] void stop_run(int status = 1, std::string reason = {});

// Writes each message line to each unit in order (6 is the console, 7
// "TAMO.OUT", 8 "TAMOLOG.OUT"; a unit that is not open is passed over), then
// stops the run with status 1.
[[noreturn]] void fatal(std::initializer_list<std::string_view> lines,
                        std::initializer_list<int> units = {6, 8});
[[noreturn]] void fatal(std::string_view line, std::initializer_list<int> units = {6, 8});

// Stops the run on an input item that lies outside what it may mean, with
// the line " <ITEM> (CARD n ITEM m) IS <value>: <must_be>" on the console,
// in "TAMOLOG.OUT" and in "TAMO.OUT".
[[noreturn]] void bad_item(std::string_view item, std::string_view card, int position, long long value,
                           std::string_view must_be);

// Stops the run, before anything is allocated, when an array of count values
// of bytes_each bytes would take more memory than the machine has: the line
// names the array and the input item whose value sized it. A negative count
// is refused the same way.
void check_request(std::string_view array, std::string_view item, long long count, std::size_t bytes_each);

// The crash dump of a run stopped on a fatal numerical state: the restart
// files register their writer of "CRASHST.OUT" at program start, and a
// layer below them writes the dump through crash_dump() just before its
// stop. Without a registered writer crash_dump() writes nothing.
bool set_crash_dump(void (*writer)());
void crash_dump();

// Entry points of parts of the system that this build does not contain yet:
// a run that selects one stops with a clear message instead of reporting
// success for work it did not do.
[[noreturn]] void not_built(std::string_view routine);

// The register of entry points that are still stubs, so that a driver can
// refuse a run that selects one before it has done any work. Each stub marks
// itself once at program start (TAMO_NOT_BUILT below); a routine that is
// built simply has no mark.
bool mark_not_built(std::string_view routine);
bool is_not_built(std::string_view routine);

}  // namespace tamo

// Defines the stub NAME PARAMS, which stops the run with the not-built
// message, and marks NAME as a stub. One line per stub, so that building
// the routine means deleting its line.
#define TAMO_NOT_BUILT(NAME, PARAMS)                       \
  void NAME PARAMS { ::tamo::not_built(#NAME); }           \
  [[maybe_unused]] static const bool NAME##_is_a_stub_ =   \
      ::tamo::mark_not_built(#NAME);

// Marks a stub that is defined elsewhere.
#define TAMO_MARK_NOT_BUILT(NAME)                        \
  [[maybe_unused]] static const bool NAME##_is_a_stub_ = \
      ::tamo::mark_not_built(#NAME);
