/*
 * Gives each test its own directory and runs the model there, either as a child process or as a
 * function inside the test process. For the child, one thread collects standard error and another
 * watches the time limit and the thread count, while the caller reads standard output and then
 * reaps the process. The in-process run changes the working directory of the whole test process
 * until it returns.
 */
#include "support/scratch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace tamo::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    path_ = base / ("tamo-" + tag + "-" + std::to_string(getpid()) + "-" +
                    std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    // create_directory returns false when the name is already there, and the loop then tries
    // another; other failures throw.
    if (fs::create_directory(path_)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& text) const {
  std::ofstream f(file(name), std::ios::binary);
  f << text;
}

std::string ScratchDir::read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string; exists tells it from an empty file.
  std::ifstream f(file(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> ScratchDir::lines(const std::string& name) const {
  std::vector<std::string> out;
  std::ifstream f(file(name), std::ios::binary);
  std::string line;
  while (std::getline(f, line)) out.push_back(line);
  return out;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(file(name)); }

void ScratchDir::copy_from(const fs::path& folder) const {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) fs::copy_file(e.path(), path_ / e.path().filename(),
                                           fs::copy_options::overwrite_existing);
}

namespace {

std::string slurp_fd(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

}  // namespace

void set_deck_threads(const ScratchDir& dir, int nthrq) {
  if (!dir.exists("TAMO.INP")) return;
  std::istringstream in(dir.read("TAMO.INP"));
  std::string out, line;
  // 18 header lines and the title, then the comment lines of card 1.
  int number = 0;
  bool done = false;
  while (std::getline(in, line)) {
    const bool comment = !line.empty() && (line[0] == 'C' || line[0] == 'c');
    if (++number > 19 && !done && !comment) {
      done = true;
      std::istringstream items(line);
      std::vector<std::string> v;
      for (std::string item; items >> item;) v.push_back(item);
      if (v.size() >= 7) {
        v[6] = std::to_string(nthrq);
        // The card is put together again with single blanks, so its column spacing is lost but
        // items after the seventh stay.
        line.clear();
        for (const std::string& item : v) line += (line.empty() ? "" : " ") + item;
      }
    }
    out += line + "\n";
  }
  dir.write("TAMO.INP", out);
}

RunResult run_tamo(const ScratchDir& dir, int timeout_s, int threads, int env_threads) {
  RunResult r;
  if (threads > 0) set_deck_threads(dir, threads);
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (env_threads > 0) setenv("OMP_NUM_THREADS", std::to_string(env_threads).c_str(), 1);
    execl(TAMO_EXE, "tamo", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the child without flushing the stdio buffers it
    // copied from the test process, which would print their text twice.
    _exit(127);
  }
  // The parent has to drop its write ends, or slurp_fd would never see the end of the pipes and
  // would wait forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::string err;
  // Both pipes must be drained at once: a child blocked on a full error pipe would never finish
  // the output the caller is reading.
  std::thread err_reader([&] { err = slurp_fd(err_pipe[0]); });
  std::atomic<bool> done{false};
  std::atomic<int> max_threads{0};
  const auto start = std::chrono::steady_clock::now();
  // The watchdog also samples the thread count of the running program.
  std::thread watchdog([&] {
    const auto until = start + std::chrono::seconds(timeout_s);
    const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
    while (!done && std::chrono::steady_clock::now() < until) {
      std::ifstream st(status_file);
      std::string line;
      while (std::getline(st, line))
        if (line.rfind("Threads:", 0) == 0) {
          // The number follows the eight characters of "Threads:", and atoi skips the blanks
          // before it. With a sample about every 20 ms, a short peak can be missed.
          const int n = std::atoi(line.c_str() + 8);
          if (n > max_threads) max_threads = n;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The kill also ends the caller's wait on the pipes, and the run then reports status -1.
    if (!done) kill(pid, SIGKILL);
  });
  r.out = slurp_fd(out_pipe[0]);
  err_reader.join();
  int wstatus = 0;
  struct rusage usage {};
  wait4(pid, &wstatus, 0, &usage);
  // Taken before the watchdog is joined, so that its last sleep does not count as run time.
  r.elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  watchdog.join();
  close(out_pipe[0]);
  close(err_pipe[0]);
  r.err = err;
  r.cpu_s = usage.ru_utime.tv_sec + 1e-6 * usage.ru_utime.tv_usec + usage.ru_stime.tv_sec +
            1e-6 * usage.ru_stime.tv_usec;
  r.max_threads = max_threads;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

int run_in_dir(const ScratchDir& dir, void (*fn)()) {
  const fs::path here = fs::current_path();
  fs::current_path(dir.path());
  int status = 0;
  try {
    fn();
  } catch (const RunStop& s) {
    status = s.status;
  }
  // Units are closed after a stop as well as after a normal return, so the test can read complete
  // files and the next run starts with none open.
  io::close_all();
  fs::current_path(here);
  return status;
}

}  // namespace tamo::testing
