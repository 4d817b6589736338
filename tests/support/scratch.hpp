// Scratch directories and runs of the tamo executable for end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamo::testing {

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "case");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  std::vector<std::string> lines(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Copies every file of a source folder (such as an example model) here.
  void copy_from(const std::filesystem::path& folder) const;

 private:
  std::filesystem::path path_;
};

// The lines of a text: split at each '\n', a final line without one kept,
// no empty line after a final '\n' (as reading the text line by line gives).
std::vector<std::string> split_lines(const std::string& text);

struct RunResult {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string out;     // standard output
  std::string err;     // standard error
  double cpu_s = 0.0;      // processor time of the run, user and system (s)
  double elapsed_s = 0.0;  // wall time of the run (s)
  int max_threads = 0;     // most threads the process was seen to hold
};

// Runs the tamo executable in the directory, with standard input closed,
// and waits for it (killed after timeout_s seconds). A positive threads is
// written into the deck as its thread count (card 1, NTHRQ); a positive
// env_threads sets OMP_NUM_THREADS, which the run does not follow (0 leaves
// each as it is).
RunResult run_tamo(const ScratchDir& dir, int timeout_s = 120, int threads = 0, int env_threads = 0);

// Sets the thread count NTHRQ (item 7 of card 1, the first line after the
// 18 header lines, the title and the lines of C comments) of "TAMO.INP" in
// the directory; a deck without that item is left as it is.
void set_deck_threads(const ScratchDir& dir, int nthrq);

// Runs a function of the model library in the directory, as the program
// would (units closed afterwards); returns the exit status a stop gives,
// 0 when the function returns.
int run_in_dir(const ScratchDir& dir, void (*fn)());

}  // namespace tamo::testing
