#include "platform/freeformat.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace tamo::io {

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters that end an unquoted value.
inline bool ends_word(char c) { return is_blank(c) || c == ',' || c == '/'; }

std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Checks the real syntax: [sign] (digits [. [digits]] | . digits) [(E|D) [sign] digits].
// exp_at receives the index of the exponent letter (npos when none).
bool real_syntax(std::string_view s, std::size_t& exp_at) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  exp_at = std::string_view::npos;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    exp_at = i++;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t edigits = 0;
    while (i < n && is_digit(s[i])) ++i, ++edigits;
    if (edigits == 0) return false;
  }
  return i == n;
}

inline float strto(const char* p, char** end, float) { return std::strtof(p, end); }
inline double strto(const char* p, char** end, double) { return std::strtod(p, end); }

template <class T>
bool parse_real_token(std::string_view s, T& v) {
  std::size_t exp_at;
  if (!real_syntax(s, exp_at)) return false;
  if (s[0] == '+') {  // from_chars takes a minus sign only
    s.remove_prefix(1);
    if (exp_at != std::string_view::npos) --exp_at;
  }
  // A D exponent is written as E for the conversion; numbers longer than the
  // local buffer are not worth a heap copy and are refused.
  char buf[128];
  const char* first = s.data();
  if (exp_at != std::string_view::npos && (s[exp_at] == 'D' || s[exp_at] == 'd')) {
    if (s.size() >= sizeof buf) return false;
    s.copy(buf, s.size());
    buf[exp_at] = 'E';
    first = buf;
  }
  T x;
  auto res = std::from_chars(first, first + s.size(), x, std::chars_format::general);
  if (res.ec == std::errc() && res.ptr == first + s.size()) {
    v = x;
    return true;
  }
  if (res.ec != std::errc::result_out_of_range || s.size() >= sizeof buf) return false;
  // Out of range: a value too small for the kind becomes zero (or the
  // nearest subnormal), one too large is refused.
  if (first != buf) s.copy(buf, s.size());
  buf[s.size()] = '\0';
  errno = 0;
  char* end = nullptr;
  x = strto(buf, &end, T{});
  if (std::isinf(x)) return false;
  v = x;
  return true;
}

bool parse_int_token(std::string_view s, int& v) {
  if (s.empty()) return false;
  if (s[0] == '+') {
    s.remove_prefix(1);
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  }
  // from_chars accepts only a leading minus and digits, which is the syntax.
  int x;
  auto res = std::from_chars(s.data(), s.data() + s.size(), x);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  v = x;
  return true;
}

}  // namespace

bool parse_int(std::string_view s, int& v) { return parse_int_token(trim(s), v); }
bool parse_real(std::string_view s, double& v) { return parse_real_token(trim(s), v); }
bool parse_real(std::string_view s, float& v) { return parse_real_token(trim(s), v); }

ListReader::ListReader(TextBuffer& src) : src_(src) {}

ListReader::~ListReader() { finish(); }

bool ListReader::fetch_line() {
  if (!src_.next_line(line_)) {
    line_ = {};
    pos_ = 0;
    return false;
  }
  pos_ = 0;
  have_line_ = true;
  return true;
}

// A quoted text starting at pos_ (on its opening quote). Doubled quotes
// stand for one; the text may go on over line ends.
ListReader::Tok ListReader::quoted(std::string_view& value) {
  const char q = line_[pos_++];
  // Common case: the closing quote on the same line and no doubled quote.
  std::size_t close = line_.find(q, pos_);
  if (close != std::string_view::npos && (close + 1 >= line_.size() || line_[close + 1] != q)) {
    value = line_.substr(pos_, close - pos_);
    pos_ = close + 1;
  } else {
    quoted_.clear();
    for (;;) {
      close = line_.find(q, pos_);
      if (close == std::string_view::npos) {
        quoted_.append(line_.substr(pos_));
        if (!fetch_line()) {
          fail();  // the file ends inside the text
          return Tok::Stop;
        }
        continue;
      }
      quoted_.append(line_.substr(pos_, close - pos_));
      if (close + 1 < line_.size() && line_[close + 1] == q) {
        quoted_.push_back(q);
        pos_ = close + 2;
        continue;
      }
      pos_ = close + 1;
      break;
    }
    value = quoted_;
  }
  if (pos_ < line_.size() && !ends_word(line_[pos_])) {
    fail();  // text glued to the closing quote
    return Tok::Stop;
  }
  value_quoted_ = true;
  return Tok::Value;
}

ListReader::Tok ListReader::next(std::string_view& value) {
  value_quoted_ = false;
  if (status_ != IoStatus::Ok || slash_) return Tok::Stop;
  if (repeat_left_ > 0) {
    --repeat_left_;
    if (repeat_null_) return Tok::Null;
    value = repeat_value_;
    value_quoted_ = repeat_quoted_;
    return Tok::Value;
  }

  // Separator after the previous value: blanks (line ends count as blanks)
  // with at most one comma among them. A further comma is a null value.
  bool comma_ok = after_value_;
  after_value_ = false;
  char c;
  for (;;) {
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    if (pos_ >= line_.size()) {
      if (!fetch_line()) {
        status_ = IoStatus::End;
        return Tok::Stop;
      }
      continue;
    }
    c = line_[pos_];
    if (c != ',') break;
    ++pos_;
    if (!comma_ok) return Tok::Null;  // the comma ends the null value
    comma_ok = false;
  }
  if (c == '/') {
    ++pos_;
    slash_ = true;
    return Tok::Stop;
  }

  after_value_ = true;
  // Repeat count: digits followed by '*'.
  long count = 0;
  if (is_digit(c)) {
    std::size_t i = pos_;
    while (i < line_.size() && is_digit(line_[i])) ++i;
    if (i < line_.size() && line_[i] == '*') {
      auto res = std::from_chars(line_.data() + pos_, line_.data() + i, count);
      if (res.ec != std::errc() || count <= 0) {
        fail();
        return Tok::Stop;
      }
      pos_ = i + 1;
      if (pos_ >= line_.size() || ends_word(line_[pos_])) {  // r*: r null values
        repeat_null_ = true;
        repeat_left_ = count - 1;
        return Tok::Null;
      }
      c = line_[pos_];
    }
  }

  Tok t;
  if (c == '\'' || c == '"') {
    t = quoted(value);
    if (t != Tok::Value) return t;
  } else {
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !ends_word(line_[pos_])) ++pos_;
    value = line_.substr(start, pos_ - start);
    t = Tok::Value;
  }
  if (count > 1) {
    repeat_null_ = false;
    repeat_left_ = count - 1;
    repeat_value_ = value;
    repeat_quoted_ = value_quoted_;
  }
  return t;
}

ListReader& ListReader::operator>>(int& v) {
  std::string_view s;
  if (next(s) == Tok::Value && (value_quoted_ || !parse_int_token(s, v))) fail();
  return *this;
}

ListReader& ListReader::operator>>(float& v) {
  std::string_view s;
  if (next(s) == Tok::Value && (value_quoted_ || !parse_real_token(s, v))) fail();
  return *this;
}

ListReader& ListReader::operator>>(double& v) {
  std::string_view s;
  if (next(s) == Tok::Value && (value_quoted_ || !parse_real_token(s, v))) fail();
  return *this;
}

ListReader& ListReader::operator>>(bool& v) {
  std::string_view s;
  if (next(s) != Tok::Value) return *this;
  std::size_t i = (!s.empty() && s[0] == '.') ? 1 : 0;
  const char c = (i < s.size() && !value_quoted_) ? s[i] : '\0';
  if (c == 'T' || c == 't') {
    v = true;
  } else if (c == 'F' || c == 'f') {
    v = false;
  } else {
    fail();
  }
  return *this;
}

ListReader& ListReader::text(std::string& v, std::size_t len) {
  std::string_view s;
  if (next(s) != Tok::Value) return *this;
  if (s.size() >= len) {
    v.assign(s.data(), len);
  } else {
    v.assign(s.data(), s.size());
    v.append(len - s.size(), ' ');
  }
  return *this;
}

ListReader& ListReader::operator>>(std::string& v) {
  std::string_view s;
  if (next(s) == Tok::Value) v.assign(s.data(), s.size());
  return *this;
}

ListReader& ListReader::skip() {
  std::string_view s;
  next(s);
  return *this;
}

bool ListReader::values_left_on_line() const {
  if (repeat_left_ > 0 && !repeat_null_) return true;
  if (!have_line_ || slash_) return false;
  for (std::size_t i = pos_; i < line_.size(); ++i)
    if (!is_blank(line_[i]) && line_[i] != ',') return true;
  return false;
}

IoStatus ListReader::finish() {
  if (finished_) return status_;
  finished_ = true;
  // An empty read still passes over one line.
  if (!have_line_ && status_ == IoStatus::Ok && !fetch_line()) status_ = IoStatus::End;
  return status_;
}

}  // namespace tamo::io
