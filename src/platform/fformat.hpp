// Fixed-layout output and input by edit descriptors, as a Fortran program
// writes and reads them.
//
// A format is the text of a FORMAT statement, parentheses included:
// "(' N =',I10,5X,'TIMEDAY =',F12.4)". Supported descriptors: Iw, Iw.m,
// Fw.d, Ew.d, Ew.dEe, Dw.d, ESw.d, ESw.dEe, Gw.d, Gw.dEe, G0, G0.d, kP scale
// factors, Aw and A, Lw, nX, Tn, TLn, TRn, / (new record), : (stop when the
// list is empty), SP/SS/S, BN/BZ, quoted literals ('..' with '' inside, and
// ".."), nH literals, repeat counts, nested groups and *(...). Blanks between
// the parts of a format are ignored, letters may be lower case, commas
// between items may be left out. A malformed format throws
// std::invalid_argument.
//
// Output follows Fortran's rules as gfortran applies them:
// - Digits are the exact binary value rounded to nearest, ties to even
//   (0.125 in F5.2 is " 0.12", 2.5 in F3.0 is " 2."); a REAL(4) value is the
//   exact value of the float.
// - The zero before the point of F, and of E with a scale factor k <= 0, is
//   written only when the field has room for it (".500" in F4.3, "-.5000E+00"
//   in E10.4); F0.d leaves it out, G0 and E0.d keep it; with d = 0 it is
//   always needed ("0." in F2.0, asterisks in F1.0).
// - E exponents are E+dd, or +ddd without the letter beyond 99; Ee gives e
//   digits. A negative value keeps its sign when it rounds to zero, and so
//   does -0.0 ("-0.00"). Infinity and NaN are written as "Infinity", "Inf"
//   or "NaN" as the width allows.
// - kP scales F output by 10^k and shifts the E mantissa (d+1 significant
//   digits for k > 0, d+k for k <= 0; out of -d < k < d+2 the field is
//   asterisks); it holds to the end of the format, reversion included. G
//   takes the fixed form (scale factor ignored, followed by 4 or e+2 blanks)
//   when the value rounded to d digits lies in [0.1, 10^d), else Ew.d.
// - Iw.m writes at least m digits; Iw.0 writes no digit for zero; I0, F0.d,
//   E0.d, G0 take the least width. Aw writes the first w characters of a
//   longer text and right-justifies a shorter one after w - len blanks, as
//   Fortran does (text standing for a CHARACTER*n variable is passed padded
//   with blanks to n characters, as the variable holds it).
// - X, TR, T and TL only move the column: columns passed over and never
//   written are blanks, and a move at the end of the record writes nothing.
// - Output stops at the first data descriptor without a value or at ':';
//   texts before it are written. When the list outlasts the format, a new
//   record begins and output goes on from the group that the last closing
//   parenthesis before the final one ends (with its repeat count), or from
//   the beginning, so "(12E12.4)" writes twelve values a line. A list that
//   outlasts a format taking no value from it throws std::invalid_argument.
// - A value that does not fit its field fills it with asterisks. So does an
//   item whose kind does not suit its descriptor (a real under I, a number
//   under A or L, text or a logical under a numeric one), except that an
//   integer under F, E, D, ES or G is written as a real of the same value.
//
// Input (read): each read begins with a new record; a record shorter than
// the fields it must supply reads as if padded with blanks. Blanks in a
// numeric field are ignored (BZ: blanks after the first non-blank are
// zeros); a blank field reads as zero; a comma ends a numeric or logical
// field early. A real without a point has d implied decimals; without an
// exponent it is divided by 10^k under kP. Aw reads w characters (blank
// padded) and A the rest of the record; Lw reads T or F after optional
// blanks and a point; a quoted text in an input format passes over as many
// columns. A field that does not hold a value of its item's kind
// gives IoStatus::Fault; a record missing at the start, at '/' or at
// reversion gives IoStatus::End.
//
// List-directed output ("free format") uses one layout: each item is
// preceded by one blank; integers are written in as few digits as they
// need; text as it stands; logicals as T or F. A real is written with the
// fewest significant digits that read back to the same value of its kind
// (float or double), and always with a point. With X the decimal exponent of
// its first digit (value = d.ddd x 10^X): for -4 <= X <= 7 in fixed form,
// "0.5", "1250.", "-0.0001", "12345678."; otherwise as the digits with the
// point after the first, "E", the exponent's sign and at least two digits:
// "1.E-05", "1.5E+08", "-2.25E-100". Zero is "0." (or "-0."), infinities
// "Infinity" and "-Infinity", NaN "NaN". One call writes one record.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/units.hpp"

namespace tamo::io {

// One value of an output list.
class FValue {
 public:
  enum class Kind : std::uint8_t { Int, Real4, Real8, Text, Logical };

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  FValue(T v) : kind_(Kind::Int), i_(static_cast<std::int64_t>(v)) {}  // NOLINT
  FValue(float v) : kind_(Kind::Real4), d_(v) {}                      // NOLINT
  FValue(double v) : kind_(Kind::Real8), d_(v) {}                     // NOLINT
  FValue(bool v) : kind_(Kind::Logical), i_(v ? 1 : 0) {}             // NOLINT
  FValue(std::string_view v) : kind_(Kind::Text), s_(v) {}            // NOLINT
  FValue(const char* v) : kind_(Kind::Text), s_(v) {}                 // NOLINT
  FValue(const std::string& v) : kind_(Kind::Text), s_(v) {}          // NOLINT

  Kind kind() const { return kind_; }
  std::int64_t as_int() const { return i_; }
  double as_real() const { return d_; }
  std::string_view as_text() const { return s_; }

 private:
  Kind kind_;
  std::int64_t i_ = 0;
  double d_ = 0.0;
  std::string_view s_;  // refers to the caller's text, which outlives the write
};

// An output list that can be filled in a loop and reused.
class FList {
 public:
  FList& operator<<(FValue v) {
    items_.push_back(v);
    return *this;
  }
  template <class T>
  FList& add(std::span<const T> vs) {
    for (const T& v : vs) items_.push_back(FValue(v));
    return *this;
  }
  void clear() { items_.clear(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  std::size_t size() const { return items_.size(); }
  const std::vector<FValue>& items() const { return items_; }

 private:
  std::vector<FValue> items_;
};

// One value slot of an input list (formatted read).
class FRef {
 public:
  enum class Kind : std::uint8_t { Int, Real4, Real8, Text, Logical };
  FRef(int& v) : kind_(Kind::Int), p_(&v) {}            // NOLINT
  FRef(float& v) : kind_(Kind::Real4), p_(&v) {}        // NOLINT
  FRef(double& v) : kind_(Kind::Real8), p_(&v) {}       // NOLINT
  FRef(bool& v) : kind_(Kind::Logical), p_(&v) {}       // NOLINT
  FRef(std::string& v) : kind_(Kind::Text), p_(&v) {}   // NOLINT
  Kind kind() const { return kind_; }
  void* ptr() const { return p_; }

 private:
  Kind kind_;
  void* p_;
};

struct FormatProgram;  // parsed descriptors

// A parsed format, reusable for any number of writes and reads.
class FFormat {
 public:
  explicit FFormat(std::string_view text);  // throws std::invalid_argument
  ~FFormat();
  FFormat(FFormat&&) noexcept;
  FFormat& operator=(FFormat&&) noexcept;

  // The records the list produces, without line terminators.
  void format(const std::vector<FValue>& values, std::vector<std::string>& records) const;
  std::string format(std::initializer_list<FValue> values) const;  // records joined by '\n'
  void write(Unit& u, const std::vector<FValue>& values) const;
  void write(Unit& u, std::initializer_list<FValue> values) const;
  void write(Unit& u, const FList& list) const { write(u, list.items()); }
  // Fast path for a homogeneous array of reals (snapshots, dumps).
  void write(Unit& u, std::span<const float> values) const;

  // Formatted input: reads as many records from the source as the format and
  // the list need. A field that does not hold a value of its item's kind is a
  // fault; a blank numeric field reads as zero.
  IoStatus read(TextBuffer& src, std::initializer_list<FRef> refs) const {
    return read(src, std::span<const FRef>(refs.begin(), refs.size()));
  }
  IoStatus read(Unit& u, std::initializer_list<FRef> refs) const { return read(u.text(), refs); }
  // A list built at run time.
  IoStatus read(TextBuffer& src, std::span<const FRef> refs) const;
  IoStatus read(Unit& u, std::span<const FRef> refs) const { return read(u.text(), refs); }
  // A homogeneous array of reals (restart and series records).
  IoStatus read(TextBuffer& src, std::span<float> values) const;
  IoStatus read(Unit& u, std::span<float> values) const { return read(u.text(), values); }

 private:
  std::unique_ptr<FormatProgram> prog_;
};

// Writes with a format given as text; the parsed form is cached per text.
void fwrite(Unit& u, std::string_view fmt, std::initializer_list<FValue> values);
void fwrite(int unit, std::string_view fmt, std::initializer_list<FValue> values);
void fwrite(int unit, std::string_view fmt, const FList& list);
std::string fstring(std::string_view fmt, std::initializer_list<FValue> values);
const FFormat& cached_format(std::string_view fmt);

// List-directed output in the layout documented above; one record.
std::string list_string(const std::vector<FValue>& values);
std::string list_string(std::initializer_list<FValue> values);
void list_write(int unit, std::initializer_list<FValue> values);
void list_write(int unit, const FList& list);

}  // namespace tamo::io
