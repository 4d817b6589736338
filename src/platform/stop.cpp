/*
 * Ends a run early by flushing output and throwing RunStop, with helpers that word the message for
 * a bad input value, an oversized array or a stub. These helpers build one line and pass it to
 * fatal, which writes it to the open units among those given and goes on to stop_run. The crash
 * dump writer and the stub names are registered through calls and consulted later. An array index
 * fault aborts instead, with no unwinding.
 */
#include "platform/stop.hpp"

#include <cstdio>
#include <set>
#include <string>

#include "platform/console.hpp"
#include "platform/farray.hpp"
#include "platform/units.hpp"

namespace tamo {

void stop_run(int status, std::string reason) {
  io::flush_all();
  console_flush();
  throw RunStop{status, std::move(reason)};
}

void fatal(std::initializer_list<std::string_view> lines, std::initializer_list<int> units) {
  for (int u : units) {
    io::Unit* unit = io::find(u);
    if (!unit) continue;
    for (std::string_view line : lines) unit->write_line(line);
  }
  // The views may point into a caller's frame that the throw unwinds, so the first line is copied
  // into the reason.
  stop_run(1, lines.size() ? std::string(*lines.begin()) : std::string());
}

void fatal(std::string_view line, std::initializer_list<int> units) { fatal({line}, units); }

void bad_item(std::string_view item, std::string_view card, int position, long long value,
              std::string_view must_be) {
  const std::string line = " " + std::string(item) + " (CARD " + std::string(card) + " ITEM " +
                           std::to_string(position) + ") IS " + std::to_string(value) + ": " +
                           std::string(must_be);
  fatal({std::string_view(line)}, {6, 8, 7});
}

void check_request(std::string_view array, std::string_view item, long long count, std::size_t bytes_each) {
  // Doubles keep the product from overflowing: 3000000000 values of 8 bytes ask for 24.0 GB. A
  // machine size of zero or less switches the upper limit off, but a negative count still stops
  // the run.
  const double machine = static_cast<double>(machine_bytes());
  const double asked = static_cast<double>(count) * static_cast<double>(bytes_each);
  if (count >= 0 && (machine <= 0.0 || asked <= machine)) return;
  char sizes[96];
  std::snprintf(sizes, sizeof sizes, "%.1f GB; THIS MACHINE HAS %.1f GB", asked / 1.0e9, machine / 1.0e9);
  const std::string line = " THE ARRAY " + std::string(array) + " OF " + std::to_string(count) +
                           " VALUES, SIZED BY " + std::string(item) + ", NEEDS " +
                           (count < 0 ? std::string("A NEGATIVE SIZE") : std::string(sizes));
  fatal({std::string_view(line)}, {6, 8, 7});
}

namespace {
void (*crash_dump_writer)() = nullptr;
}  // namespace

bool set_crash_dump(void (*writer)()) {
  crash_dump_writer = writer;
  return true;
}

void crash_dump() {
  if (crash_dump_writer) crash_dump_writer();
}

void not_built(std::string_view routine) {
  const std::string line = " " + std::string(routine) +
                           ": THIS PART OF THE MODEL IS NOT BUILT YET; THE RUN STOPS HERE";
  fatal({std::string_view(line)}, {6, 7, 8});
}

namespace {
std::set<std::string, std::less<>>& stub_register() {
  // Built on first use, so a mark made by another file's static initialiser finds it ready
  // whatever order those run in.
  static std::set<std::string, std::less<>> names;
  return names;
}
}  // namespace

bool mark_not_built(std::string_view routine) {
  stub_register().emplace(routine);
  return true;
}

bool is_not_built(std::string_view routine) {
  const auto& names = stub_register();
  return names.find(routine) != names.end();
}

void farray_bounds_fault(int dim, int index, int lo, int hi) {
  std::fprintf(stderr, "array index %d out of bounds %d..%d in dimension %d\n", index, lo, hi,
               dim);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tamo
