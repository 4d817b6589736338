/*
 * Guards each write or flush of standard output with one mutex.
 */
#include "platform/console.hpp"

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace tamo {

namespace {
std::mutex console_mutex;
}

void console_line(std::string_view text) {
  std::lock_guard<std::mutex> lock(console_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void console_text(std::string_view text) {
  std::lock_guard<std::mutex> lock(console_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_flush() {
  std::lock_guard<std::mutex> lock(console_mutex);
  std::fflush(stdout);
}

void console_wait_enter() {
  // Shows pending text before blocking, and releases the mutex before the wait.
  console_flush();
  if (!isatty(STDIN_FILENO)) return;
  int c;
  // Takes the whole line, so leftovers cannot answer the next wait.
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
}

}  // namespace tamo
