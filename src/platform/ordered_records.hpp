// Fixed-layout listings of many items (a line or a few per cell) formed on
// the threads of a team and written in item order, so that the file holds
// the bytes a serial loop of writes gives while the edit descriptors, which
// cost most of a large listing, run in parallel.
#pragma once

#include <omp.h>

#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/units.hpp"

namespace tamo::io {

// The records of a stretch of items, joined by newlines, and the output
// list an item is built in.
class RecordBuffer {
 public:
  // The list of the next write; clear it, fill it, then add().
  std::vector<FValue> values;

  // Appends the records of format f over `values`.
  void add(const FFormat& f) {
    f.format(values, records_);
    for (const std::string& r : records_) {
      if (count_ > 0) text_ += '\n';
      text_ += r;
      ++count_;
    }
  }

  void clear() {
    text_.clear();
    count_ = 0;
  }

  // Writes the records held, each as one line of u.
  void write(Unit& u) const {
    if (count_ > 0) u.write_line(text_);
  }

 private:
  std::string text_;
  int count_ = 0;
  std::vector<std::string> records_;
};

// Calls item(i, buffer) for i = lo..hi, in stretches of items shared among
// the team when `threaded`, and writes every stretch's records to u in item
// order. The formats an item uses must be looked up (cached_format) before
// the call, as the lookup is not for the team's threads. At most a round of
// two stretches per thread is held at a time, so the memory grows neither
// with the file nor beyond what the team forms at once; a run on one
// thread writes each stretch as it is formed.
template <class Item>
void write_ordered(Unit& u, int lo, int hi, bool threaded, Item&& item) {
  constexpr int kStretch = 64;  // items formed by one thread at a time
  if (hi < lo) return;
  threaded = threaded && omp_get_max_threads() > 1;
  std::vector<RecordBuffer> buffers(threaded ? 2 * static_cast<std::size_t>(omp_get_max_threads()) : 1);
  const int round_items = kStretch * static_cast<int>(buffers.size());
  for (int r0 = lo; r0 <= hi; r0 += round_items) {
    const int r1 = r0 + round_items - 1 < hi ? r0 + round_items - 1 : hi;
    const int stretches = (r1 - r0) / kStretch + 1;
#pragma omp parallel for schedule(static) if (threaded)
    for (int s = 0; s < stretches; ++s) {
      RecordBuffer& b = buffers[static_cast<std::size_t>(threaded ? s : 0)];
      if (threaded) b.clear();
      const int i0 = r0 + s * kStretch;
      const int i1 = i0 + kStretch - 1 < r1 ? i0 + kStretch - 1 : r1;
      for (int i = i0; i <= i1; ++i) item(i, b);
      if (!threaded) {
        b.write(u);
        b.clear();
      }
    }
    if (threaded)
      for (int s = 0; s < stretches; ++s) buffers[static_cast<std::size_t>(s)].write(u);
  }
}

}  // namespace tamo::io
