// Free-format (list-directed) input: the value syntax of every input file.
//
// A read starts at the beginning of the next line and takes values from as
// many lines as its items need; the rest of the last line is passed over.
// Separators are commas, blanks and line ends (blanks around a comma belong
// to it). r*v repeats v r times; a null (nothing between commas, a leading
// comma, r*) leaves the item unchanged; a slash ends the read with the
// remaining items unchanged. Reals take E or D exponents; a decimal point or
// exponent in an integer item, or letters where a number is due, is a fault.
// Text items take quoted strings ('..' or "..", a doubled quote standing for
// one) or an unquoted word, cut or blank-padded to the item's length.
//
// Once a read has met a fault or the end of the file, later items are left
// unchanged and finish() reports the status.
//
// Details that follow from these rules: blank lines are passed over while
// items are still due; tabs count as blanks; a quoted text may go on over a
// line end (the line end adds nothing to it) and a file that ends inside it
// is a fault, as is text glued to a closing quote; logicals take an optional
// point and then T or F, whatever follows (T, .TRUE., true); numbers take no
// blanks, no INF or NAN, and a real too large for its kind is a fault (one
// too small for it becomes zero). A read with no items passes over one line, as an
// empty read statement does.
#pragma once

#include <string>
#include <string_view>

#include "platform/units.hpp"

namespace tamo::io {

class ListReader {
 public:
  explicit ListReader(TextBuffer& src);
  explicit ListReader(Unit& u) : ListReader(u.text()) {}
  ~ListReader();
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  ListReader& operator>>(int& v);
  ListReader& operator>>(float& v);
  ListReader& operator>>(double& v);
  ListReader& operator>>(bool& v);  // logical: T, F, .TRUE., .FALSE.
  // Text item of a fixed length: cut or padded with blanks to len.
  ListReader& text(std::string& v, std::size_t len);
  // Text item of any length (no padding).
  ListReader& operator>>(std::string& v);
  // Passes over one item (its value, a null or a repeat count share).
  ListReader& skip();

  // Ends the read: the rest of the current line is passed over. Returns the
  // status (Ok, End, Fault); further calls return the same.
  IoStatus finish();
  IoStatus status() const { return status_; }
  bool ok() const { return status_ == IoStatus::Ok; }
  // Line of the source where the read stood when it faulted or ended.
  long line_number() const { return src_.line_number(); }
  // True once a slash has ended the read.
  bool ended_by_slash() const { return slash_; }
  // True when the line the read stands on holds values beyond the items
  // taken so far (a pending repeat included): a record of a fixed layout
  // that is longer than its layout.
  bool values_left_on_line() const;

 private:
  enum class Tok { Value, Null, Stop };
  Tok next(std::string_view& value);
  Tok quoted(std::string_view& value);
  bool fetch_line();
  void fail() { status_ = IoStatus::Fault; }

  TextBuffer& src_;
  std::string_view line_;
  std::size_t pos_ = 0;
  bool have_line_ = false;
  bool after_value_ = false;  // a value was taken since the last separator
  IoStatus status_ = IoStatus::Ok;
  bool slash_ = false;
  bool finished_ = false;
  long repeat_left_ = 0;       // pending repeats of repeat_value_
  bool repeat_null_ = false;
  std::string_view repeat_value_;
  bool value_quoted_ = false;  // the value just returned was a quoted text
  bool repeat_quoted_ = false;
  std::string quoted_;        // unescaped text of the last quoted item
};

// Reads the items of one read statement from a unit: list_read(u, a, b, c).
template <class... T>
IoStatus list_read(Unit& u, T&... items) {
  ListReader r(u);
  ((r >> items), ...);
  return r.finish();
}
template <class... T>
IoStatus list_read(TextBuffer& src, T&... items) {
  ListReader r(src);
  ((r >> items), ...);
  return r.finish();
}

// Parses a number token of the free-format syntax (used by fixed-column
// readers too); blanks and tabs around it are passed over. Returns false, v
// unchanged, when the text is not a number of that kind or does not fit it.
bool parse_int(std::string_view s, int& v);
bool parse_real(std::string_view s, double& v);
bool parse_real(std::string_view s, float& v);

}  // namespace tamo::io
