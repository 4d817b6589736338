// Fixed-layout output and input by edit descriptors, and list-directed
// output. See fformat.hpp for the layouts.
//
// Decimal digits come from std::to_chars with a given precision, which rounds
// the exact binary value to nearest with ties to even and does not look at
// the locale; a REAL(4) value is formatted through its exact double, so both
// kinds print the digits of the value the variable holds.
#include "platform/fformat.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace tamo::io {

namespace fdetail {

enum class Op : std::uint8_t {
  // data edit descriptors
  Int,    // Iw, Iw.m
  Fixed,  // Fw.d
  Exp,    // Ew.d, Ew.dEe
  Dexp,   // Dw.d
  Sci,    // ESw.d, ESw.dEe
  Gen,    // Gw.d, Gw.dEe, G0, G0.d
  Alpha,  // A, Aw
  Logic,  // Lw
  // control and character string edit descriptors
  Skip,       // nX, TRn
  Tab,        // Tn
  TabLeft,    // TLn
  Slash,      // r/
  Colon,      // :
  Lit,        // 'text', "text", nHtext
  Scale,      // kP
  SignPlus,   // SP
  SignOff,    // S, SS
  BlankNull,  // BN
  BlankZero,  // BZ
  Open,       // r( ... the start of a group
  Close,      // ... ) the end of a group
};

struct Item {
  Op op = Op::Lit;
  int rep = 1;   // repeat count (data, '/', groups); column count of X, T, TL, TR
  int w = -1;    // field width, -1 when not given (A, G0)
  int d = -1;    // digits after the point; the minimum digit count m of Iw.m
  int e = -1;    // exponent digits of Ew.dEe, -1 when not given
  int link = 0;  // Open: index of its Close; Close: index of its Open; Scale: k
  std::uint32_t off = 0;  // Lit: text in the literal pool
  std::uint32_t len = 0;
};

constexpr int kMaxDepth = 16;     // nesting of groups
constexpr int kMaxCount = 100000000;
constexpr int kMaxDigits = 512;   // d, m and |k| of numeric descriptors
constexpr int kMaxExpDigits = 9;  // e of Ew.dEe
// Significant digits that hold the exact value of any double (at most 767).
constexpr int kExactSig = 800;
// Digit buffer of fixed-point editing: at most 309 integer digits of a
// double, shifted by |k| <= kMaxDigits, with up to d + k decimals, or the
// exact expansion.
constexpr int kBuf = 2 * kExactSig + 4 * kMaxDigits + 64;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace fdetail

using fdetail::Item;
using fdetail::Op;

struct FormatProgram {
  std::vector<Item> items;
  std::string lits;    // literal texts
  int reversion = 0;   // where output goes on when the list outlasts the format
  std::string text;    // the format as given, for messages
};

namespace {

using namespace fdetail;

// ---------------------------------------------------------------- parsing

class Parser {
 public:
  Parser(std::string_view s, FormatProgram& p) : s_(s), p_(p) {}

  void run() {
    if (peek() != '(') fail("a format begins with '('");
    ++i_;
    list(1);
    if (peek() >= 0) fail("text after the closing parenthesis");
  }

 private:
  [[noreturn]] void fail(const char* why) const {
    throw std::invalid_argument("format \"" + std::string(s_) + "\": " + why + " (column " +
                                std::to_string(i_ + 1) + ")");
  }
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // Next significant character in upper case, -1 at the end.
  int peek() {
    skip();
    return i_ < s_.size() ? upper(s_[i_]) : -1;
  }
  bool eat(char c) {
    if (peek() == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool at_digit() {
    skip();
    return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9';
  }
  int number(int limit = kMaxCount) {
    if (!at_digit()) fail("number expected");
    long v = 0;
    while (at_digit()) {
      v = v * 10 + (s_[i_] - '0');
      ++i_;
      if (v > limit) fail("number too large");
    }
    return static_cast<int>(v);
  }
  int push(const Item& it) {
    p_.items.push_back(it);
    return static_cast<int>(p_.items.size()) - 1;
  }
  void push(Op op, int rep = 1) {
    Item it;
    it.op = op;
    it.rep = rep;
    push(it);
  }
  void push_text(std::string_view t) {
    Item it;
    it.op = Op::Lit;
    it.off = static_cast<std::uint32_t>(p_.lits.size());
    it.len = static_cast<std::uint32_t>(t.size());
    p_.lits.append(t);
    push(it);
  }

  void list(int depth) {
    for (;;) {
      int c = peek();
      if (c < 0) fail("missing ')'");
      if (c == ')') {
        ++i_;
        return;
      }
      if (c == ',') {
        ++i_;
        continue;
      }
      item(depth);
    }
  }

  void group(int rep, int depth) {
    if (depth >= kMaxDepth) fail("groups nested too deeply");
    Item open;
    open.op = Op::Open;
    open.rep = rep;
    int o = push(open);
    list(depth + 1);
    Item close;
    close.op = Op::Close;
    close.link = o;
    int c = push(close);
    p_.items[o].link = c;
    if (depth == 1) p_.reversion = o;  // a group of the outermost list
  }

  void literal() {
    char q = s_[i_++];
    std::string t;
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated text");
      char ch = s_[i_++];
      if (ch == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          t += q;
          ++i_;
        } else {
          break;
        }
      } else {
        t += ch;
      }
    }
    push_text(t);
  }

  void item(int depth) {
    int c = peek();
    if (c == '\'' || c == '"') return literal();
    if (c == '/') {
      ++i_;
      return push(Op::Slash);
    }
    if (c == ':') {
      ++i_;
      return push(Op::Colon);
    }
    if (c == '(') {
      ++i_;
      return group(1, depth);
    }
    if (c == '*') {  // unlimited repetition of a group
      ++i_;
      if (!eat('(')) fail("'*' stands only before a group");
      return group(INT_MAX, depth);
    }
    bool sign = false, neg = false;
    if (c == '+' || c == '-') {
      sign = true;
      neg = c == '-';
      ++i_;
    }
    if (sign || at_digit()) {
      int n = number();
      int c2 = peek();
      if (c2 == 'P') {
        ++i_;
        if (n > kMaxDigits) fail("scale factor too large");
        Item it;
        it.op = Op::Scale;
        it.link = neg ? -n : n;
        push(it);
        return;
      }
      if (sign) fail("a sign stands only before P");
      if (n == 0) fail("a count must be positive");
      if (c2 == 'X') {
        ++i_;
        return push(Op::Skip, n);
      }
      if (c2 == 'H') {  // Hollerith text: the next n characters as they stand
        ++i_;
        if (s_.size() - i_ < static_cast<std::size_t>(n)) fail("Hollerith text runs past the end");
        push_text(s_.substr(i_, static_cast<std::size_t>(n)));
        i_ += static_cast<std::size_t>(n);
        return;
      }
      if (c2 == '(') {
        ++i_;
        return group(n, depth);
      }
      if (c2 == '/') {
        ++i_;
        return push(Op::Slash, n);
      }
      return data(n);
    }
    if (c == 'X') {
      ++i_;
      return push(Op::Skip, 1);
    }
    if (c == 'T') {
      ++i_;
      int c3 = peek();
      if (c3 == 'L') {
        ++i_;
        return push(Op::TabLeft, number());
      }
      if (c3 == 'R') {
        ++i_;
        return push(Op::Skip, number());
      }
      int n = number();
      if (n == 0) fail("tab column must be positive");
      return push(Op::Tab, n);
    }
    if (c == 'S') {
      ++i_;
      if (eat('P')) return push(Op::SignPlus);
      eat('S');
      return push(Op::SignOff);
    }
    if (c == 'B') {
      ++i_;
      if (eat('N')) return push(Op::BlankNull);
      if (eat('Z')) return push(Op::BlankZero);
      fail("BN or BZ expected");
    }
    data(1);
  }

  void width_dot_d(Item& it, const char* name) {
    it.w = number();
    if (!eat('.')) fail(name);
    it.d = number(kMaxDigits);
  }
  void exponent_digits(Item& it) {
    if (peek() == 'E') {
      ++i_;
      it.e = number(kMaxExpDigits);
      if (it.e == 0) fail("exponent digits must be positive");
    }
  }

  void data(int rep) {
    int c = peek();
    if (c < 0) fail("edit descriptor expected");
    ++i_;
    Item it;
    it.rep = rep;
    switch (c) {
      case 'I':
        it.op = Op::Int;
        it.w = number();
        if (eat('.')) it.d = number(kMaxDigits);
        break;
      case 'F':
        it.op = Op::Fixed;
        width_dot_d(it, "F needs a width and .d");
        break;
      case 'E':
        if (peek() == 'S') {
          ++i_;
          it.op = Op::Sci;
        } else if (peek() == 'N') {
          fail("EN editing is not supported");
        } else {
          it.op = Op::Exp;
        }
        width_dot_d(it, "E and ES need a width and .d");
        exponent_digits(it);
        break;
      case 'D':
        it.op = Op::Dexp;
        width_dot_d(it, "D needs a width and .d");
        break;
      case 'G':
        it.op = Op::Gen;
        it.w = number();
        if (eat('.')) {
          it.d = number(kMaxDigits);
          exponent_digits(it);
        } else if (it.w != 0) {
          fail("G needs .d unless its width is 0");
        }
        break;
      case 'A':
        it.op = Op::Alpha;
        if (at_digit()) {
          it.w = number();
          if (it.w == 0) fail("A needs a positive width");
        }
        break;
      case 'L':
        it.op = Op::Logic;
        it.w = number();
        break;
      default:
        --i_;
        fail("unknown edit descriptor");
    }
    push(it);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  FormatProgram& p_;
};

// ------------------------------------------------------- decimal digits

// The decimal exponent after the 'e' of a to_chars scientific form.
int exponent_after(const char* q, const char* end) {
  bool neg = q[1] == '-';
  int x = 0;
  for (q += 2; q < end; ++q) x = x * 10 + (*q - '0');
  return neg ? -x : x;
}

// Digits of a to_chars scientific form into dig (point dropped); returns
// their count and sets x to the exponent.
int split_scientific(const char* buf, const char* end, char* dig, int& x) {
  const char* q = buf;
  int k = 0;
  while (q < end && *q != 'e') {
    if (*q != '.') dig[k++] = *q;
    ++q;
  }
  x = exponent_after(q, end);
  return k;
}

// Rounds a (finite, > 0) to n >= 1 significant digits, to nearest with ties
// to even on its exact binary value. Writes the n digits to dig and returns X
// with a ~ 0.dig x 10^X.
int sig_digits(double a, int n, char* dig) {
  int x = 0;
  int k;
  if (n <= 40) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, n - 1);
    k = split_scientific(buf, r.ptr, dig, x);
  } else {
    char buf[kExactSig + 16];
    int p = std::min(n, kExactSig) - 1;
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, p);
    k = split_scientific(buf, r.ptr, dig, x);
  }
  while (k < n) dig[k++] = '0';
  return x + 1;
}

// The exact decimal digits of a (finite, > 0): returns the count, with the
// point after *pt digits (a = 0.dig x 10^pt).
int exact_digits(double a, char* dig, int& pt) {
  char buf[kExactSig + 16];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kExactSig - 1);
  int x = 0;
  int k = split_scientific(buf, r.ptr, dig, x);
  pt = x + 1;
  while (k > 1 && dig[k - 1] == '0') --k;
  return k;
}

void asterisks(std::string& out, int w) { out.assign(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Infinity and NaN in a numeric field of width w (0: as narrow as may be).
void edit_infnan(std::string& out, double v, int w, bool plus) {
  bool nan = std::isnan(v);
  bool neg = !nan && std::signbit(v);
  bool sign = !nan && (neg || plus);
  int nb = w > 0 ? w : (nan ? 3 : (sign ? 4 : 3));
  if (nb < 3 || (neg && nb == 3)) return asterisks(out, nb);
  const char* word;
  bool with_sign = sign;
  if (nan) {
    word = "NaN";
    with_sign = false;
  } else if (sign ? nb >= 9 : nb >= 8) {
    word = "Infinity";
  } else {
    word = "Inf";
    if (nb == 3) with_sign = false;  // SP with no room for the '+'
  }
  int len = static_cast<int>(std::strlen(word)) + (with_sign ? 1 : 0);
  out.assign(static_cast<std::size_t>(nb - len), ' ');
  if (with_sign) out += neg ? '-' : '+';
  out += word;
}

// Fw.d with scale factor k: the value times 10^k with d digits after the
// point. The zero before the point is written when the field has room for
// it (always when d = 0; with w = 0 only when keep_zero_w0). Returns false
// when the value does not fit (the field is then asterisks).
bool edit_f(std::string& out, double v, int w, int d, int k, bool plus, bool keep_zero_w0) {
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  char dig[kBuf];
  int nd = 0;  // digits of a, rounded; the point after pt of them
  int pt = 0;
  int p = d + k;  // decimals of a to keep
  if (a != 0.0) {
    if (p >= 0) {
      char buf[kBuf];
      auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, p);
      pt = -1;
      for (const char* q = buf; q < r.ptr; ++q) {
        if (*q == '.') {
          pt = nd;
        } else {
          dig[nd++] = *q;
        }
      }
      if (pt < 0) pt = nd;
    } else {
      // Rounding to a multiple of 10^-p, left of the point: from the exact
      // digits, ties to even.
      nd = exact_digits(a, dig, pt);
      int keep = pt + p;  // digits that stay
      if (keep < 0) {
        nd = 0;
      } else {
        bool up = false;
        if (keep < nd) {
          char r = dig[keep];
          bool rest = false;
          for (int i = keep + 1; i < nd; ++i) rest = rest || dig[i] != '0';
          char last = keep > 0 ? dig[keep - 1] : '0';
          up = r > '5' || (r == '5' && (rest || ((last - '0') % 2 == 1)));
          nd = keep;
        }
        if (up) {
          int i = nd - 1;
          while (i >= 0 && dig[i] == '9') dig[i--] = '0';
          if (i >= 0) {
            ++dig[i];
          } else {
            std::memmove(dig + 1, dig, static_cast<std::size_t>(nd));
            dig[0] = '1';
            ++nd;
            ++pt;
          }
        }
      }
    }
  }
  pt += k;

  char body[kBuf];
  int bl = 0;
  for (int i = 0; i < pt; ++i) {
    char ch = i < nd ? dig[i] : '0';
    if (bl == 0 && ch == '0') continue;
    body[bl++] = ch;
  }
  bool int_empty = bl == 0;
  body[bl++] = '.';
  for (int i = pt; i < pt + d; ++i) body[bl++] = (i >= 0 && i < nd) ? dig[i] : '0';

  bool sign = neg || plus;
  int len = bl + (sign ? 1 : 0);
  bool zero;
  if (!int_empty) {
    zero = false;
  } else if (d == 0) {
    zero = true;
  } else if (w == 0) {
    zero = keep_zero_w0;
  } else {
    zero = len + 1 <= w;
  }
  if (zero) ++len;
  if (w > 0 && len > w) {
    asterisks(out, w);
    return false;
  }
  out.assign(static_cast<std::size_t>(w > len ? w - len : 0), ' ');
  if (sign) out += neg ? '-' : '+';
  if (zero) out += '0';
  out.append(body, static_cast<std::size_t>(bl));
  return true;
}

// Ew.d[Ee] and Dw.d with scale factor k (sci: ESw.d[Ee], no scale factor).
void edit_e(std::string& out, double v, int w, int d, int e, int k, bool plus, char letter, bool sci) {
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int nsig, before;
  if (sci) {
    nsig = d + 1;
    before = 1;
  } else {
    if (k <= -d || k >= d + 2) return asterisks(out, w);  // scale factor out of range
    nsig = k <= 0 ? d + k : d + 1;
    before = k > 0 ? k : 0;
  }
  char dig[kMaxDigits + 8];
  int expo = 0;
  if (a == 0.0) {
    std::memset(dig, '0', static_cast<std::size_t>(nsig));
  } else {
    int x = sig_digits(a, nsig, dig);
    expo = sci ? x - 1 : x - k;
  }

  char body[2 * kMaxDigits + 8];
  int bl = 0;
  if (before > 0) {
    std::memcpy(body, dig, static_cast<std::size_t>(before));
    bl = before;
    body[bl++] = '.';
    std::memcpy(body + bl, dig + before, static_cast<std::size_t>(nsig - before));
    bl += nsig - before;
  } else {
    body[bl++] = '.';
    for (int i = 0; i < -k; ++i) body[bl++] = '0';
    std::memcpy(body + bl, dig, static_cast<std::size_t>(nsig));
    bl += nsig;
  }

  char ex[24];
  int el = 0;
  int ae = expo < 0 ? -expo : expo;
  char es = expo < 0 ? '-' : '+';
  auto digits_of = [&](int width) {
    for (int i = width - 1, t = ae; i >= 0; --i, t /= 10) ex[el + i] = static_cast<char>('0' + t % 10);
    el += width;
  };
  if (e > 0) {
    long lim = 1;
    for (int i = 0; i < e; ++i) lim *= 10;
    if (ae >= lim) return asterisks(out, w);
    ex[el++] = letter;
    ex[el++] = es;
    digits_of(e);
  } else if (w == 0) {
    if (expo != 0) {
      ex[el++] = letter;
      ex[el++] = es;
      digits_of(ae >= 100 ? 3 : ae >= 10 ? 2 : 1);
    }
  } else if (ae <= 99) {
    ex[el++] = letter;
    ex[el++] = es;
    digits_of(2);
  } else if (ae <= 999) {
    ex[el++] = es;
    digits_of(3);
  } else {
    return asterisks(out, w);
  }

  bool sign = neg || plus;
  int len = (sign ? 1 : 0) + bl + el;
  bool zero = false;
  if (before == 0) zero = w == 0 || len + 1 <= w;
  if (zero) ++len;
  if (w > 0 && len > w) return asterisks(out, w);
  out.assign(static_cast<std::size_t>(w > len ? w - len : 0), ' ');
  if (sign) out += neg ? '-' : '+';
  if (zero) out += '0';
  out.append(body, static_cast<std::size_t>(bl));
  out.append(ex, static_cast<std::size_t>(el));
}

// Gw.d[Ee]: fixed form with d significant digits followed by blanks when the
// rounded value lies in [0.1, 10^d), else the exponent form. G0: d = 9 for
// REAL(4), 17 for REAL(8), no trailing blanks.
void edit_g(std::string& out, double v, const Item& it, int k, bool plus, bool real4) {
  int w = it.w, d = it.d, e = it.e;
  if (w == 0 && d < 0) d = real4 ? 9 : 17;
  if (d <= 0) return asterisks(out, w);
  double a = std::fabs(v);
  int x = 1;  // zero is written with d - 1 decimals
  if (a != 0.0) {
    char dig[kMaxDigits + 8];
    x = sig_digits(a, d, dig);
  }
  if (a == 0.0 || (x >= 0 && x <= d)) {
    int n = w == 0 ? 0 : (e > 0 ? e + 2 : 4);
    if (w > 0 && w - n <= 0) return asterisks(out, w);
    if (!edit_f(out, v, w == 0 ? 0 : w - n, d - x, 0, plus, true)) return asterisks(out, w);
    out.append(static_cast<std::size_t>(n), ' ');
    return;
  }
  edit_e(out, v, w, d, e, k, plus, 'E', false);
}

struct RealCtx {
  int scale = 0;
  bool plus = false;
  bool real4 = false;
};

void edit_real(std::string& out, double v, const Item& it, const RealCtx& c) {
  if (!std::isfinite(v)) return edit_infnan(out, v, it.w, c.plus);
  switch (it.op) {
    case Op::Fixed:
      edit_f(out, v, it.w, it.d, c.scale, c.plus, false);
      return;
    case Op::Exp:
      return edit_e(out, v, it.w, it.d, it.e, c.scale, c.plus, 'E', false);
    case Op::Dexp:
      return edit_e(out, v, it.w, it.d, -1, c.scale, c.plus, 'D', false);
    case Op::Sci:
      return edit_e(out, v, it.w, it.d, it.e, 0, c.plus, 'E', true);
    case Op::Gen:
      return edit_g(out, v, it, c.scale, c.plus, c.real4);
    default:
      return asterisks(out, it.w);
  }
}

void edit_int(std::string& out, std::int64_t v, int w, int m, bool plus) {
  char dig[24];
  std::uint64_t a = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  auto r = std::to_chars(dig, dig + sizeof dig, a);
  int nd = static_cast<int>(r.ptr - dig);
  if (m == 0 && a == 0) nd = 0;  // Iw.0 writes no digits for zero
  int zeros = m > nd ? m - nd : 0;
  bool sign = v < 0 || plus;
  int len = (sign ? 1 : 0) + zeros + nd;
  if (w > 0 && (len > w || m > w)) return asterisks(out, w);
  int width = w > 0 ? w : std::max(len, 1);
  out.assign(static_cast<std::size_t>(width - len), ' ');
  if (sign) out += v < 0 ? '-' : '+';
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(dig, static_cast<std::size_t>(nd));
}

void edit_text(std::string& out, std::string_view s, int w) {
  if (w <= 0) {
    out.assign(s);
  } else if (s.size() >= static_cast<std::size_t>(w)) {
    out.assign(s.substr(0, static_cast<std::size_t>(w)));
  } else {
    out.assign(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s);
  }
}

void edit_logical(std::string& out, bool b, int w) {
  out.assign(static_cast<std::size_t>(w > 1 ? w - 1 : 0), ' ');
  out += b ? 'T' : 'F';
}

bool is_real_op(Op op) {
  return op == Op::Fixed || op == Op::Exp || op == Op::Dexp || op == Op::Sci || op == Op::Gen;
}

// ----------------------------------------------------------------- output

struct OutState {
  std::string rec;    // the record being built
  std::size_t pos = 0;  // current column, 0-based
  int scale = 0;
  bool plus = false;
  std::string field;  // scratch for one field

  // Writes s at the current column; columns passed over and never written
  // are blanks.
  void place(std::string_view s) {
    if (pos + s.size() > rec.size()) rec.resize(pos + s.size(), ' ');
    if (!s.empty()) std::memcpy(&rec[pos], s.data(), s.size());
    pos += s.size();
  }
};

void put_value(const Item& it, const FValue& v, OutState& st) {
  std::string& out = st.field;
  RealCtx c{st.scale, st.plus, false};
  switch (v.kind()) {
    case FValue::Kind::Int:
      if (it.op == Op::Int) {
        edit_int(out, v.as_int(), it.w, it.d, st.plus);
      } else if (it.op == Op::Gen) {
        edit_int(out, v.as_int(), it.w, -1, st.plus);
      } else if (is_real_op(it.op)) {
        edit_real(out, static_cast<double>(v.as_int()), it, c);
      } else {
        asterisks(out, it.w);
      }
      break;
    case FValue::Kind::Real4:
    case FValue::Kind::Real8:
      c.real4 = v.kind() == FValue::Kind::Real4;
      if (is_real_op(it.op)) {
        edit_real(out, v.as_real(), it, c);
      } else {
        asterisks(out, it.w);
      }
      break;
    case FValue::Kind::Text:
      if (it.op == Op::Alpha || it.op == Op::Gen) {
        edit_text(out, v.as_text(), it.w);
      } else {
        asterisks(out, it.w);
      }
      break;
    case FValue::Kind::Logical:
      if (it.op == Op::Logic || it.op == Op::Gen) {
        edit_logical(out, v.as_int() != 0, it.w);
      } else {
        asterisks(out, it.w);
      }
      break;
  }
  st.place(out);
}

void put_value(const Item& it, float v, OutState& st) {
  if (is_real_op(it.op)) {
    edit_real(st.field, static_cast<double>(v), it, RealCtx{st.scale, st.plus, true});
  } else {
    asterisks(st.field, it.w);
  }
  st.place(st.field);
}

template <class T>
struct ListSource {
  const T* p;
  const T* end;
  bool more() const { return p < end; }
  void put(const Item& it, OutState& st) { put_value(it, *p++, st); }
};

[[noreturn]] void no_data_descriptor(const FormatProgram& p) {
  throw std::invalid_argument("format \"" + p.text +
                              "\": the list outlasts a format that takes no value from it");
}

// The open groups of a running format: for each, the item that opens it
// and the passes it has left.
struct GroupStack {
  struct Frame {
    int open;
    int left;
  };
  Frame stack[kMaxDepth + 1];
  int depth = 0;

  void clear() { depth = 0; }
  void open(int pc, int rep) { stack[depth++] = Frame{pc, rep}; }
  // The item after the close at pc: the group's first item again while it
  // has passes left, else the item after the close.
  int close(int pc) {
    Frame& f = stack[depth - 1];
    if (--f.left > 0) return f.open + 1;
    --depth;
    return pc + 1;
  }
};

// The record position after a positioning item: nX moves n columns on, Tn
// to column n, TLn n columns back (not before column 1).
std::size_t moved_position(const Item& it, std::size_t pos) {
  switch (it.op) {
    case Op::Skip:
      return pos + static_cast<std::size_t>(it.rep);
    case Op::Tab:
      return static_cast<std::size_t>(it.rep - 1);
    default:  // Op::TabLeft
      return pos > static_cast<std::size_t>(it.rep) ? pos - static_cast<std::size_t>(it.rep) : 0;
  }
}

// Walks the format over a list in the order its items take (groups and
// their repeats, reversion to the last top-level group when the list
// outlasts the format). The side owns the record: more() says whether list
// items are left, next_record() passes to a new record (false at the end of
// the input), pos() is the current column, control(it) does a non-data
// item (text, scale, sign and blank modes) and transfer(it) one list item.
// Returns Ok when the list is done, End when the input records run out, or
// the status a transfer stops with.
template <class Side>
IoStatus walk_format(const FormatProgram& p, Side& side) {
  GroupStack groups;
  const int n = static_cast<int>(p.items.size());
  int pc = 0;
  bool used = false;  // a value was taken since the start or the last reversion
  for (;;) {
    if (pc == n) {
      if (!side.more()) return IoStatus::Ok;
      if (!used) no_data_descriptor(p);
      if (!side.next_record()) return IoStatus::End;
      used = false;
      pc = p.reversion;
      groups.clear();
      continue;
    }
    const Item& it = p.items[static_cast<std::size_t>(pc)];
    switch (it.op) {
      case Op::Open:
        groups.open(pc, it.rep);
        ++pc;
        break;
      case Op::Close:
        pc = groups.close(pc);
        break;
      case Op::Skip:
      case Op::Tab:
      case Op::TabLeft:
        side.pos() = moved_position(it, side.pos());
        ++pc;
        break;
      case Op::Slash:
        for (int r = 0; r < it.rep; ++r)
          if (!side.next_record()) return IoStatus::End;
        ++pc;
        break;
      case Op::Colon:
        if (!side.more()) return IoStatus::Ok;
        ++pc;
        break;
      case Op::Lit:
      case Op::Scale:
      case Op::SignPlus:
      case Op::SignOff:
      case Op::BlankNull:
      case Op::BlankZero:
        side.control(it);
        ++pc;
        break;
      default:  // data edit descriptor
        for (int r = 0; r < it.rep; ++r) {
          if (!side.more()) return IoStatus::Ok;
          const IoStatus s = side.transfer(it);
          if (s != IoStatus::Ok) return s;
          used = true;
        }
        ++pc;
        break;
    }
  }
}

// The output side of the walk: values from src edited into the record,
// emit(rec) receiving each finished record.
template <class Source, class Emit>
struct OutSide {
  const FormatProgram& p;
  Source& src;
  Emit& emit;
  OutState& st;

  bool more() const { return src.more(); }
  std::size_t& pos() { return st.pos; }
  bool next_record() {
    emit(std::string_view(st.rec));
    st.rec.clear();
    st.pos = 0;
    return true;
  }
  void control(const Item& it) {
    switch (it.op) {
      case Op::Lit:
        st.place(std::string_view(p.lits).substr(it.off, it.len));
        break;
      case Op::Scale:
        st.scale = it.link;
        break;
      case Op::SignPlus:
        st.plus = true;
        break;
      case Op::SignOff:
        st.plus = false;
        break;
      default:  // the blank modes act on input only
        break;
    }
  }
  IoStatus transfer(const Item& it) {
    src.put(it, st);
    return IoStatus::Ok;
  }
};

// Runs the format over the list; emit(rec) receives each finished record,
// the last one included.
template <class Source, class Emit>
void run_output(const FormatProgram& p, Source& src, Emit&& emit, OutState& st) {
  OutSide<Source, std::remove_reference_t<Emit>> side{p, src, emit, st};
  walk_format(p, side);
  emit(std::string_view(st.rec));
}

// ------------------------------------------------------------------ input

struct InState {
  std::string_view rec;
  std::size_t pos = 0;
  int scale = 0;
  bool bz = false;
};

// The next w columns of the record (fewer when the record ends inside them:
// the rest reads as blanks). A numeric or logical field ends early at a
// comma, and the next field begins after it.
std::string_view take(InState& st, int w, bool comma) {
  std::size_t start = std::min(st.pos, st.rec.size());
  std::size_t end = std::min(st.pos + static_cast<std::size_t>(w), st.rec.size());
  std::string_view f = st.rec.substr(start, end - start);
  if (comma) {
    std::size_t c = f.find(',');
    if (c != std::string_view::npos) {
      st.pos = start + c + 1;
      return f.substr(0, c);
    }
  }
  st.pos += static_cast<std::size_t>(w);
  return f;
}

// The field without blanks (BN), or with blanks after the first non-blank
// read as zeros (BZ).
void squeeze(std::string_view f, bool bz, std::string& out) {
  out.clear();
  for (char ch : f) {
    if (ch == ' ') {
      if (bz && !out.empty()) out += '0';
    } else {
      out += ch;
    }
  }
}

bool parse_int(std::string_view f, bool bz, std::int64_t& v) {
  std::string t;
  squeeze(f, bz, t);
  v = 0;
  if (t.empty()) return true;
  std::size_t i = 0;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    ++i;
  }
  if (i == t.size()) return false;
  std::int64_t a = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    a = a * 10 + (t[i] - '0');
    if (a > (std::int64_t{1} << 40)) return false;
  }
  v = neg ? -a : a;
  return true;
}

bool iequal_prefix(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (upper(s[i]) != word[i]) return false;
  return true;
}

// A real field: sign, digits with an optional point, an optional exponent
// (a letter E, D or Q with an optional sign, or a sign alone, then digits).
// Without a point the last d digits are decimals; without an exponent the
// value is divided by 10^k (scale factor). Infinity and NaN are accepted.
template <class T>
bool parse_real(std::string_view f, int d, int k, bool bz, T& out) {
  std::string t;
  squeeze(f, bz, t);
  out = T(0);
  if (t.empty()) return true;
  std::size_t i = 0, n = t.size();
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    ++i;
  }
  std::string_view rest = std::string_view(t).substr(i);
  if (rest.empty()) return true;  // a sign alone reads as zero
  if (iequal_prefix(rest, "INF") || iequal_prefix(rest, "NAN")) {
    bool nan = iequal_prefix(rest, "NAN");
    bool ok = nan ? (rest.size() == 3 || (rest[3] == '(' && rest.back() == ')'))
                  : (rest.size() == 3 || (rest.size() == 8 && iequal_prefix(rest, "INFINITY")));
    if (!ok) return false;
    out = nan ? std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::infinity();
    if (neg) out = -out;
    return true;
  }
  std::string mant;
  int nfrac = 0;
  bool point = false;
  for (; i < n; ++i) {
    char ch = t[i];
    if (ch >= '0' && ch <= '9') {
      if (!(mant.empty() && ch == '0')) mant += ch;
      if (point) ++nfrac;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool has_exp = false;
  long ex = 0;
  if (i < n) {
    char c = upper(t[i]);
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool eneg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
      eneg = t[i] == '-';
      ++i;
    }
    if (i == n) return false;
    for (; i < n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      if (ex < 100000) ex = ex * 10 + (t[i] - '0');
    }
    if (eneg) ex = -ex;
    has_exp = true;
  }
  if (!point) ex -= d;
  if (!has_exp) ex -= k;
  if (mant.empty()) {
    out = neg ? -T(0) : T(0);
    return true;
  }
  long e10 = ex - nfrac;
  mant += 'e';
  mant += std::to_string(e10);
  T v{};
  auto r = std::from_chars(mant.data(), mant.data() + mant.size(), v, std::chars_format::scientific);
  if (r.ec == std::errc::result_out_of_range) {
    long mag = e10 + static_cast<long>(mant.size());
    if (mag > 0) return false;  // overflow
    v = T(0);                   // below the smallest value of the kind
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

bool parse_logical(std::string_view f, bool& b) {
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i < f.size() && f[i] == '.') ++i;
  if (i >= f.size()) return false;
  char c = upper(f[i]);
  if (c == 'T') {
    b = true;
  } else if (c == 'F') {
    b = false;
  } else {
    return false;
  }
  return true;
}

IoStatus read_item(const Item& it, const FRef& ref, InState& st) {
  const bool numeric_int = it.op == Op::Int || (it.op == Op::Gen && ref.kind() == FRef::Kind::Int);
  switch (ref.kind()) {
    case FRef::Kind::Int:
    case FRef::Kind::Real4:
    case FRef::Kind::Real8: {
      if (!(numeric_int || is_real_op(it.op)) || it.w <= 0) return IoStatus::Fault;
      std::string_view f = take(st, it.w, true);
      if (numeric_int) {
        std::int64_t v = 0;
        if (!parse_int(f, st.bz, v)) return IoStatus::Fault;
        if (ref.kind() == FRef::Kind::Int) {
          if (v < INT_MIN || v > INT_MAX) return IoStatus::Fault;
          *static_cast<int*>(ref.ptr()) = static_cast<int>(v);
        } else if (ref.kind() == FRef::Kind::Real4) {
          *static_cast<float*>(ref.ptr()) = static_cast<float>(v);
        } else {
          *static_cast<double*>(ref.ptr()) = static_cast<double>(v);
        }
        return IoStatus::Ok;
      }
      if (ref.kind() == FRef::Kind::Int) return IoStatus::Fault;
      int d = it.d < 0 ? 0 : it.d;
      bool ok = ref.kind() == FRef::Kind::Real4
                    ? parse_real(f, d, st.scale, st.bz, *static_cast<float*>(ref.ptr()))
                    : parse_real(f, d, st.scale, st.bz, *static_cast<double*>(ref.ptr()));
      return ok ? IoStatus::Ok : IoStatus::Fault;
    }
    case FRef::Kind::Logical: {
      if ((it.op != Op::Logic && it.op != Op::Gen) || it.w <= 0) return IoStatus::Fault;
      bool b = false;
      if (!parse_logical(take(st, it.w, true), b)) return IoStatus::Fault;
      *static_cast<bool*>(ref.ptr()) = b;
      return IoStatus::Ok;
    }
    case FRef::Kind::Text: {
      if (it.op != Op::Alpha && it.op != Op::Gen) return IoStatus::Fault;
      auto& s = *static_cast<std::string*>(ref.ptr());
      if (it.w <= 0) {  // A: the rest of the record
        std::size_t start = std::min(st.pos, st.rec.size());
        s.assign(st.rec.substr(start));
        st.pos = std::max(st.pos, st.rec.size());
      } else {
        s.assign(take(st, it.w, false));
        s.resize(static_cast<std::size_t>(it.w), ' ');
      }
      return IoStatus::Ok;
    }
  }
  return IoStatus::Fault;
}

// ------------------------------------------------------- list-directed

// Shortest digits that read back to v in its kind; layout in fformat.hpp.
void list_real(std::string& out, double v, bool real4) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (v == 0.0) {
    out += std::signbit(v) ? "-0." : "0.";
    return;
  }
  char buf[64];
  std::to_chars_result r = real4 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v),
                                                 std::chars_format::scientific)
                                 : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const char* q = buf;
  if (*q == '-') {
    out += '-';
    ++q;
  }
  char dig[32];
  int nd = 0;
  while (q < r.ptr && *q != 'e') {
    if (*q != '.') dig[nd++] = *q;
    ++q;
  }
  int x = 0;
  std::from_chars(q + (q[1] == '+' ? 2 : 1), r.ptr, x);
  if (x >= -4 && x <= 7) {
    if (x >= 0) {
      for (int i = 0; i <= x; ++i) out += i < nd ? dig[i] : '0';
      out += '.';
      if (nd > x + 1) out.append(dig + x + 1, static_cast<std::size_t>(nd - x - 1));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-x - 1), '0');
      out.append(dig, static_cast<std::size_t>(nd));
    }
    return;
  }
  out += dig[0];
  out += '.';
  out.append(dig + 1, static_cast<std::size_t>(nd - 1));
  out += 'E';
  out += x < 0 ? '-' : '+';
  int ax = x < 0 ? -x : x;
  if (ax < 10) out += '0';
  char eb[8];
  auto er = std::to_chars(eb, eb + sizeof eb, ax);
  out.append(eb, er.ptr);
}

void list_item(std::string& out, const FValue& v) {
  out += ' ';
  switch (v.kind()) {
    case FValue::Kind::Int: {
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, v.as_int());
      out.append(b, r.ptr);
      break;
    }
    case FValue::Kind::Real4:
      list_real(out, v.as_real(), true);
      break;
    case FValue::Kind::Real8:
      list_real(out, v.as_real(), false);
      break;
    case FValue::Kind::Text:
      out += v.as_text();
      break;
    case FValue::Kind::Logical:
      out += v.as_int() != 0 ? 'T' : 'F';
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- FFormat

FFormat::FFormat(std::string_view text) : prog_(std::make_unique<FormatProgram>()) {
  prog_->text = std::string(text);
  Parser(text, *prog_).run();
}

FFormat::~FFormat() = default;
FFormat::FFormat(FFormat&&) noexcept = default;
FFormat& FFormat::operator=(FFormat&&) noexcept = default;

void FFormat::format(const std::vector<FValue>& values, std::vector<std::string>& records) const {
  records.clear();
  OutState st;
  ListSource<FValue> src{values.data(), values.data() + values.size()};
  run_output(*prog_, src, [&](std::string_view r) { records.emplace_back(r); }, st);
}

std::string FFormat::format(std::initializer_list<FValue> values) const {
  std::string all;
  bool first = true;
  OutState st;
  ListSource<FValue> src{values.begin(), values.end()};
  run_output(
      *prog_, src,
      [&](std::string_view r) {
        if (!first) all += '\n';
        first = false;
        all.append(r);
      },
      st);
  return all;
}

void FFormat::write(Unit& u, const std::vector<FValue>& values) const {
  OutState st;
  ListSource<FValue> src{values.data(), values.data() + values.size()};
  run_output(*prog_, src, [&](std::string_view r) { u.write_line(r); }, st);
}

void FFormat::write(Unit& u, std::initializer_list<FValue> values) const {
  OutState st;
  ListSource<FValue> src{values.begin(), values.end()};
  run_output(*prog_, src, [&](std::string_view r) { u.write_line(r); }, st);
}

void FFormat::write(Unit& u, std::span<const float> values) const {
  OutState st;
  st.rec.reserve(256);
  st.field.reserve(64);
  ListSource<float> src{values.data(), values.data() + values.size()};
  run_output(*prog_, src, [&](std::string_view r) { u.write_line(r); }, st);
}

namespace {

// Items of an input list: FRefs, or the elements of a float array.
struct RefDest {
  const FRef* p;
  const FRef* end;
  bool more() const { return p < end; }
  IoStatus read(const Item& it, InState& st) { return read_item(it, *p++, st); }
};

struct FloatDest {
  float* p;
  float* end;
  bool more() const { return p < end; }
  IoStatus read(const Item& it, InState& st) { return read_item(it, FRef(*p++), st); }
};

// The input side of the walk: fields of the records of src read into the
// list items of dst.
template <class Dest>
struct InSide {
  TextBuffer& src;
  Dest& dst;
  InState st;

  bool more() const { return dst.more(); }
  std::size_t& pos() { return st.pos; }
  bool next_record() {
    if (!src.next_line(st.rec)) return false;
    st.pos = 0;
    return true;
  }
  void control(const Item& it) {
    switch (it.op) {
      case Op::Lit:  // a text in an input format passes over its columns
        st.pos += it.len;
        break;
      case Op::Scale:
        st.scale = it.link;
        break;
      case Op::BlankNull:
        st.bz = false;
        break;
      case Op::BlankZero:
        st.bz = true;
        break;
      default:  // the sign modes act on output only
        break;
    }
  }
  IoStatus transfer(const Item& it) { return dst.read(it, st); }
};

template <class Dest>
IoStatus run_input(const FormatProgram& p, TextBuffer& src, Dest& dst) {
  InSide<Dest> side{src, dst, {}};
  if (!side.next_record()) return IoStatus::End;
  return walk_format(p, side);
}

}  // namespace

IoStatus FFormat::read(TextBuffer& src, std::span<const FRef> refs) const {
  RefDest dst{refs.data(), refs.data() + refs.size()};
  return run_input(*prog_, src, dst);
}

IoStatus FFormat::read(TextBuffer& src, std::span<float> values) const {
  FloatDest dst{values.data(), values.data() + values.size()};
  return run_input(*prog_, src, dst);
}

// ------------------------------------------------------- free functions

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

const FFormat& cached_format(std::string_view fmt) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::unique_ptr<FFormat>, TextHash, std::equal_to<>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(fmt);
  if (it != cache.end()) return *it->second;
  auto f = std::make_unique<FFormat>(fmt);
  const FFormat& ref = *f;
  cache.emplace(std::string(fmt), std::move(f));
  return ref;
}

void fwrite(Unit& u, std::string_view fmt, std::initializer_list<FValue> values) {
  cached_format(fmt).write(u, values);
}

void fwrite(int unit, std::string_view fmt, std::initializer_list<FValue> values) {
  cached_format(fmt).write(get(unit), values);
}

void fwrite(int unit, std::string_view fmt, const FList& list) { cached_format(fmt).write(get(unit), list); }

std::string fstring(std::string_view fmt, std::initializer_list<FValue> values) {
  return cached_format(fmt).format(values);
}

std::string list_string(const std::vector<FValue>& values) {
  std::string out;
  for (const FValue& v : values) list_item(out, v);
  return out;
}

std::string list_string(std::initializer_list<FValue> values) {
  std::string out;
  for (const FValue& v : values) list_item(out, v);
  return out;
}

void list_write(int unit, std::initializer_list<FValue> values) { get(unit).write_line(list_string(values)); }

void list_write(int unit, const FList& list) { get(unit).write_line(list_string(list.items())); }

}  // namespace tamo::io
