// Free-format reading speed: a series file of 100000 lines, each a time and
// nine values (one million numbers), written through a unit and read back
// with the list reader. Prints the seconds taken and the values per second.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/freeformat.hpp"
#include "platform/units.hpp"

namespace {

constexpr int kLines = 100000;
constexpr int kPerLine = 9;

// Value j of line i: a mix of magnitudes, signs and exponent forms.
float value_of(int i, int j) {
  const float base = std::sin(0.001f * static_cast<float>(i) + static_cast<float>(j));
  switch (j % 3) {
    case 0: return 35.0f * base;              // salinity-like, fixed point
    case 1: return 1.0e-4f * base;            // small, with an exponent
    default: return 2500.0f + 100.0f * base;  // large
  }
}

}  // namespace

int main() {
  using namespace tamo;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tamo_bench_XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string path = dir + "/SERIES.INP";
  int status = 0;
  try {
    // Write the file: the time in days with 5 decimals, the values with
    // enough digits to read back exactly, separators varied.
    double t0 = monotonic_seconds();
    if (io::open(1, path) != io::IoStatus::Ok) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    char line[512];
    for (int i = 0; i < kLines; ++i) {
      int n = std::snprintf(line, sizeof line, "%12.5f", 0.01 * i);
      for (int j = 0; j < kPerLine; ++j) {
        const float v = value_of(i, j);
        const char* fmt = j % 3 == 1 ? " %.8E" : (j % 4 == 3 ? ",%.9g" : " %.9g");
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), fmt, static_cast<double>(v));
      }
      io::get(1).write_line(std::string_view(line, static_cast<std::size_t>(n)));
    }
    io::close(1);
    const double write_s = monotonic_seconds() - t0;

    // Read it back: one list read per line, as a series reader does. The
    // first pass includes loading the file into memory.
    io::OpenOptions old;
    old.status = io::FileStatus::Old;
    double best = 1e30, first = 0;
    long bad = 0;
    double checksum = 0;
    for (int pass = 0; pass < 5; ++pass) {
      if (pass == 0) {
        io::open(1, path, old);
      } else {
        io::get(1).rewind();
      }
      io::Unit& u = io::get(1);
      t0 = monotonic_seconds();
      double time = 0;
      float v[kPerLine];
      checksum = 0;
      for (int i = 0; i < kLines; ++i) {
        io::ListReader r(u);
        r >> time;
        for (float& x : v) r >> x;
        if (r.finish() != io::IoStatus::Ok) ++bad;
        checksum += time;
        for (int j = 0; j < kPerLine; ++j) {
          if (pass == 0 && v[j] != value_of(i, j)) ++bad;
          checksum += v[j];
        }
      }
      const double s = monotonic_seconds() - t0;
      if (pass == 0) first = s;
      if (s < best) best = s;
    }
    io::close(1);

    const double values = static_cast<double>(kLines) * (kPerLine + 1);
    std::printf("free-format file: %d lines, %.0f values, %.1f MB\n", kLines, values,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    std::printf("write          : %.4f s\n", write_s);
    std::printf("read, 1st pass : %.4f s (with file load), %.1f million values/s\n", first,
                values / first / 1e6);
    std::printf("read, best of 5: %.4f s, %.1f million values/s\n", best, values / best / 1e6);
    std::printf("checksum %.6e, mismatches %ld\n", checksum, bad);
    if (bad != 0) status = 1;
  } catch (...) {
    std::fprintf(stderr, "benchmark stopped\n");
    status = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
