// Fixed-layout writer throughput: one million REAL(4) values written with
// "(12E12.4)" (the layout of the model's field dumps) to a file in a
// temporary directory through FFormat::write(Unit&, std::span<const float>).
// Also times the same values through the general list path and the
// formatting alone, to separate formatting from the file layer.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/units.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tamo::io;
  const std::size_t n = argc > 1 ? static_cast<std::size_t>(std::stoul(argv[1])) : 1000000;
  const int repeats = 3;

  // Values over many magnitudes and both signs, as a concentration or
  // velocity field would hold them.
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double m = std::sin(0.37 * static_cast<double>(i)) * 9.87654;
    v[i] = static_cast<float>(m * std::pow(10.0, static_cast<int>(i % 13) - 6));
  }

  const fs::path dir = fs::temp_directory_path() / ("tamo_bench_fformat_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string path = (dir / "dump.out").string();
  const FFormat fmt("(12E12.4)");

  double best_span = 1e30, best_list = 1e30, best_text = 1e30;
  std::uintmax_t bytes = 0;
  for (int r = 0; r < repeats; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    if (tamo::io::open(60, path, OpenOptions{FileStatus::Replace}) != IoStatus::Ok) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    fmt.write(get(60), std::span<const float>(v));
    tamo::io::close(60);
    best_span = std::min(best_span, seconds_since(t0));
    bytes = fs::file_size(path);

    FList list;
    list.reserve(n);
    list.add(std::span<const float>(v));
    t0 = std::chrono::steady_clock::now();
    tamo::io::open(60, path, OpenOptions{FileStatus::Replace});
    fmt.write(get(60), list);
    tamo::io::close(60);
    best_list = std::min(best_list, seconds_since(t0));

    std::vector<std::string> records;
    t0 = std::chrono::steady_clock::now();
    fmt.format(list.items(), records);
    best_text = std::min(best_text, seconds_since(t0));
  }
  fs::remove_all(dir);

  const double mb = static_cast<double>(bytes) / 1.0e6;
  std::printf("values: %zu REAL(4) in (12E12.4), file %.1f MB, best of %d\n", n, mb, repeats);
  std::printf("span path to file : %.3f s  %.1f MB/s  %.0f ns/value\n", best_span, mb / best_span,
              best_span * 1e9 / static_cast<double>(n));
  std::printf("list path to file : %.3f s  %.1f MB/s  %.0f ns/value\n", best_list, mb / best_list,
              best_list * 1e9 / static_cast<double>(n));
  std::printf("format to strings : %.3f s  %.1f MB/s  %.0f ns/value\n", best_text, mb / best_text,
              best_text * 1e9 / static_cast<double>(n));
  return 0;
}
