// Fixed-layout output and input against the table written by the Fortran
// run-time library (tests/data/fformat/cases.txt, made by gen_cases.f90 in
// the same folder), plus the list-directed layout and the array paths.
#include "platform/fformat.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch.hpp"

namespace tamo::io {
namespace {

// One item of a case: its kind and value as the table gives them.
struct TableItem {
  // Decides which other field is set: i for I, bits for R4 and R8, b for L, text for A. The rest
  // keep their defaults.
  std::string kind;  // I, R4, R8, L, A
  std::int64_t i = 0;
  // Raw pattern of the real, parsed as hexadecimal, so that negative zero and NaN survive the trip
  // through the table. An R4 item uses the low 32 bits.
  std::uint64_t bits = 0;
  bool b = false;
  std::string text;
};

// A write case: items put out under fmt must give exactly these records. The line number serves
// the failure messages and is not compared.
struct OutCase {
  int line = 0;
  std::string fmt;
  std::vector<TableItem> items;
  std::vector<std::string> records;
};

// A read case: count items, all of one kind, are read from the input lines. The items here are the
// expected values and are compared only when got is OK.
struct ReadCase {
  int line = 0;
  std::string fmt;
  std::string kind;
  int count = 0;
  std::vector<std::string> input;
  std::string got;  // OK, END, FAULT
  std::vector<TableItem> items;
};

struct Table {
  std::vector<OutCase> out;
  std::vector<ReadCase> in;
};

TableItem parse_item(const std::string& s) {
  TableItem it;
  // Only the first blank splits the line, so a text value may hold blanks of its own. Without a
  // blank the whole line is the kind and rest is empty.
  std::size_t sp = s.find(' ');
  it.kind = s.substr(0, sp);
  std::string rest = sp == std::string::npos ? "" : s.substr(sp + 1);
  if (it.kind == "I") {
    it.i = std::stoll(rest);
  } else if (it.kind == "R4" || it.kind == "R8") {
    it.bits = std::stoull(rest, nullptr, 16);
  } else if (it.kind == "L") {
    it.b = rest == "T";
  } else if (it.kind == "A") {
    // The bars keep blanks at both ends visible in the table: from "|ab |", five characters long,
    // three are taken from position 1, giving "ab ". An empty text is "||".
    it.text = rest.substr(1, rest.size() - 2);  // between the bars
  } else {
    throw std::runtime_error("bad item line: " + s);
  }
  return it;
}

// Parsed at the first call and then shared by both table tests. If parsing throws, the static
// stays uninitialized and the next call tries again.
const Table& table() {
  static const Table t = [] {
    Table tab;
    std::ifstream f(std::string(TAMO_TEST_DATA) + "/fformat/cases.txt");
    if (!f) throw std::runtime_error("cases.txt not found");
    std::vector<std::string> lines;
    // All lines are held in memory so that the parser can go by index. Its use of at() turns a
    // case cut off in the middle into an exception instead of a read past the end.
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    std::size_t i = 0;
    auto fmt_of = [&](std::size_t k) { return lines.at(k).substr(4); };
    while (i < lines.size()) {
      // Order of a write block: CASE, the format, item lines up to OUT, then records up to @@END.
      // A record with the text @@END would therefore close its case early.
      if (lines[i] == "CASE") {
        OutCase c;
        c.line = static_cast<int>(i + 1);
        c.fmt = fmt_of(i + 1);
        i += 2;
        while (lines.at(i) != "OUT") c.items.push_back(parse_item(lines[i++]));
        ++i;
        while (lines.at(i) != "@@END") c.records.push_back(lines[i++]);
        ++i;
        tab.out.push_back(std::move(c));
      } else if (lines[i] == "READ") {
        ReadCase c;
        c.line = static_cast<int>(i + 1);
        c.fmt = fmt_of(i + 1);
        std::istringstream k(lines.at(i + 2).substr(5));
        k >> c.kind >> c.count;
        int n = std::stoi(lines.at(i + 3).substr(3));
        i += 4;
        // The input lines are counted, not ended by a marker, so they may hold any text. One
        // leading character is dropped from each, and an input line that is blank still needs that
        // character, since substr(1) throws on an empty string.
        for (int r = 0; r < n; ++r) c.input.push_back(lines.at(i++).substr(1));
        c.got = lines.at(i++).substr(4);
        while (lines.at(i) != "@@END") c.items.push_back(parse_item(lines[i++]));
        ++i;
        tab.in.push_back(std::move(c));
      } else {
        // A stray line between blocks stops the parse, so a damaged table cannot quietly lose
        // cases.
        throw std::runtime_error("unexpected line " + std::to_string(i + 1) + ": " + lines[i]);
      }
    }
    return tab;
  }();
  return t;
}

// Text is passed as a view of the item's own string. The items come from the static table, so the
// view stays valid for as long as the values are used.
FValue to_value(const TableItem& it) {
  if (it.kind == "I") return FValue(it.i);
  // bit_cast needs operands of equal size, so the 64-bit field is narrowed first.
  if (it.kind == "R4") return FValue(std::bit_cast<float>(static_cast<std::uint32_t>(it.bits)));
  if (it.kind == "R8") return FValue(std::bit_cast<double>(it.bits));
  if (it.kind == "L") return FValue(it.b);
  return FValue(std::string_view(it.text));
}

TEST(FFormatTable, WritesEveryCaseAsTheFortranRuntimeDoes) {
  const Table& t = table();
  ASSERT_GT(t.out.size(), 150u);  // the whole table was read
  std::ostringstream bad;
  int failures = 0;
  for (const OutCase& c : t.out) {
    std::vector<FValue> values;
    for (const TableItem& it : c.items) values.push_back(to_value(it));
    std::vector<std::string> got;
    FFormat(c.fmt).format(values, got);
    // Whole lists are compared, so a missing or extra record fails as well as a wrong one.
    if (got == c.records) continue;
    // The count goes up before the limit is tested: the total stays right while only the first 30
    // failures are described.
    if (++failures > 30) continue;
    bad << "cases.txt:" << c.line << " " << c.fmt << "\n";
    for (std::size_t r = 0; r < std::max(got.size(), c.records.size()); ++r) {
      std::string e = r < c.records.size() ? c.records[r] : "<none>";
      std::string g = r < got.size() ? got[r] : "<none>";
      if (e != g) bad << "  record " << r + 1 << "\n    want [" << e << "]\n    got  [" << g << "]\n";
    }
  }
  EXPECT_EQ(failures, 0) << bad.str();
}

TEST(FFormatTable, ReadsEveryCaseAsTheFortranRuntimeDoes) {
  const Table& t = table();
  // Without this check an empty table would pass, because the loop below would have nothing to
  // compare.
  ASSERT_GT(t.in.size(), 40u);
  for (const ReadCase& c : t.in) {
    SCOPED_TRACE("cases.txt:" + std::to_string(c.line) + " " + c.fmt);
    std::string text;
    for (const std::string& l : c.input) text += l + "\n";
    TextBuffer buf(text);
    const auto n = static_cast<std::size_t>(c.count);
    // The preset makes a numeric item that the read never stored show up as a mismatch.
    std::vector<int> iv(n, -77);
    std::vector<float> fv(n, -77.0f);
    std::vector<double> dv(n, -77.0);
    // A vector of bool packs its elements and cannot give a plain bool reference, hence the array.
    // It starts out false, so an item left unset is noticed only where the table wants T.
    std::unique_ptr<bool[]> lstore(new bool[n]());
    std::vector<FRef> refs;
    for (std::size_t k = 0; k < n; ++k) {
      if (c.kind == "I") refs.emplace_back(iv[k]);
      if (c.kind == "R4") refs.emplace_back(fv[k]);
      if (c.kind == "R8") refs.emplace_back(dv[k]);
      if (c.kind == "L") refs.emplace_back(lstore[k]);
    }
    IoStatus s = FFormat(c.fmt).read(buf, std::span<const FRef>(refs));
    const char* name = s == IoStatus::Ok ? "OK" : s == IoStatus::End ? "END" : "FAULT";
    // got is a std::string, so this compares the words and not pointers. A mismatch ends the whole
    // test, leaving later cases unread.
    ASSERT_EQ(name, c.got);
    if (s != IoStatus::Ok) continue;
    ASSERT_EQ(c.items.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
      const TableItem& want = c.items[k];
      if (c.kind == "I") {
        EXPECT_EQ(iv[k], want.i) << "item " << k + 1;
      } else if (c.kind == "R4") {
        // Comparing patterns instead of values tells -0.0 from 0.0 and lets a NaN match itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fv[k]), want.bits) << "item " << k + 1 << " = " << fv[k];
      } else if (c.kind == "R8") {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(dv[k]), want.bits) << "item " << k + 1 << " = " << dv[k];
      } else {
        EXPECT_EQ(lstore[k], want.b) << "item " << k + 1;
      }
    }
  }
}

// Sends the same numbers down two paths, a list of FValue formatted to strings and a float span
// written to a unit, and wants equal lines from both.
TEST(FFormatWrite, FloatArrayToUnitMatchesTheGeneralPath) {
  testing::ScratchDir dir("fformat");
  std::vector<float> v;
  // i * 37 % 23 scatters over 0 to 22, so the first term has both signs, and the power of two runs
  // from -8 to 8. For i = 1 this is (14 - 11.3) / 128, about 0.021.
  for (int i = 0; i < 40; ++i) v.push_back(std::ldexp(static_cast<float>(i * 37 % 23) - 11.3f, i % 17 - 8));
  v.push_back(std::numeric_limits<float>::infinity());
  v.push_back(-0.0f);
  v.push_back(std::numeric_limits<float>::denorm_min());
  // The 43 values fill no whole number of records under any of these formats, so a partly filled
  // last record is tested too: 12 a record leaves 7 over, while 4, 5 and 8 a record leave 3.
  for (const char* text : {"(12E12.4)", "(F12.5,3E12.4)", "(1P5E13.5)", "(8G14.6)"}) {
    SCOPED_TRACE(text);
    FFormat f(text);
    std::vector<FValue> values(v.begin(), v.end());
    std::vector<std::string> want;
    f.format(values, want);
    const std::string path = dir.file("out.txt").string();
    // The same path serves every format, so each round has to replace the lines of the one before.
    ASSERT_EQ(open(41, path, OpenOptions{FileStatus::Replace}), IoStatus::Ok);
    f.write(get(41), std::span<const float>(v));
    close(41);
    EXPECT_EQ(dir.lines("out.txt"), want);
  }
}

TEST(FFormatWrite, CachedFormatsWriteToNumberedUnits) {
  testing::ScratchDir dir("fformat");
  const std::string path = dir.file("u.txt").string();
  ASSERT_EQ(open(42, path, OpenOptions{FileStatus::Replace}), IoStatus::Ok);
  fwrite(42, "(' N =',I10,5X,'TIMEDAY =',F12.4)", {5, 1.25});
  FList list;
  list << 1 << 2;
  list.add(std::span<const float>(std::vector<float>{0.5f, 1.5f, 2.5f}));
  // 2I5 takes the two integers and the repeated group the three floats. Each 1X,F6.2 is seven
  // columns wide, so 0.5 comes out as "   0.50".
  fwrite(42, "(2I5,3(1X,F6.2))", list);
  // Two blanks precede the 4 in the expected line: the one that ends the text and the one that
  // separates items.
  list_write(42, {"nthreads = ", 4});
  close(42);
  EXPECT_EQ(dir.lines("u.txt"), (std::vector<std::string>{" N =         5     TIMEDAY =      1.2500",
                                                          "    1    2   0.50   1.50   2.50",
                                                          " nthreads =  4"}));
  // Compares addresses: the same format text must give back the same object, not an equal copy.
  EXPECT_EQ(&cached_format("(I5)"), &cached_format("(I5)"));
  EXPECT_EQ(fstring("(I3,'|',A4,'|')", {7, "ab"}), "  7|  ab|");
}

TEST(FFormatWrite, ItemOfTheWrongKindFillsItsField) {
  EXPECT_EQ(fstring("(I5)", {2.5}), "*****");
  EXPECT_EQ(fstring("(F6.2)", {"text"}), "******");
  // Both items are of the wrong kind, so the fields of 3 and 2 columns give five stars together.
  // Filling the width keeps later columns in place.
  EXPECT_EQ(fstring("(A3,L2)", {1, 2}), "*****");
  EXPECT_EQ(fstring("(I3.4)", {12}), "***");  // more digits asked than the field holds
  // An integer under a real descriptor is written as that real.
  EXPECT_EQ(fstring("(F6.2,E11.4)", {3, -2}), "  3.00-0.2000E+01");
}

TEST(FFormatWrite, ListLongerThanAFormatWithoutDataDescriptorsIsAnError) {
  // Going through this format again would never use up the item, so the call has to throw. With an
  // empty list, as below, the literal is simply written.
  EXPECT_THROW(fstring("('abc')", {1}), std::invalid_argument);
  EXPECT_EQ(fstring("('abc')", {}), "abc");
}

TEST(FFormatParse, RejectsMalformedFormats) {
  // Each text breaks one rule. For example, (F10) lacks its digits, (0I5) repeats zero times, and
  // (5HAB) promises five characters where only three are left.
  for (const char* text : {"I5", "(I5", "(I5))", "(F10)", "(E12)", "(G12)", "(Q5)", "(A0)", "('abc)",
                           "(-2X)", "(EN12.4)", "(0I5)", "(T0)", "(5HAB)", "(BQ)", "(I5 Y)",
                           "(((((((((((((((((I2)))))))))))))))))"}) {
    EXPECT_THROW(FFormat{text}, std::invalid_argument) << text;
  }
  // Accepted here: blanks inside a descriptor, lower case, a scale factor with no comma after it,
  // an exponent width, an unlimited repeat and a doubled apostrophe.
  EXPECT_NO_THROW(FFormat{" ( 2 i 5 , 1 x , f 8 . 2 , 1pe12.4e3, *( ' a'':' ) ) "});
}

TEST(ListDirected, WritesEachKindInItsLayout) {
  struct Case {
    std::vector<FValue> values;
    const char* want;
  };
  // Reals get the shortest digits for their own kind: 0.1f gives 0.1, but the same value widened
  // to double gives 0.10000000149011612. The exponent form starts at 1.E+08 and below 0.0001, so
  // 99999999. stays plain. An empty list gives no leading blank.
  const std::vector<Case> cases = {
      {{0, -7, std::int64_t{-9223372036854775807LL - 1}}, " 0 -7 -9223372036854775808"},
      {{0.5f, 1250.0f, 1.0e-5f, 0.1f, -2.5e-3f}, " 0.5 1250. 1.E-05 0.1 -0.0025"},
      {{0.1, static_cast<double>(0.1f), 1.0 / 3.0}, " 0.1 0.10000000149011612 0.3333333333333333"},
      {{1.0e8f, 12345678.0, 0.0001, 0.00001, 99999999.0}, " 1.E+08 12345678. 0.0001 1.E-05 99999999."},
      {{0.0f, -0.0, 1.0e-100, -2.25e100, 6.02e23f}, " 0. -0. 1.E-100 -2.25E+100 6.02E+23"},
      {{std::numeric_limits<double>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<double>::quiet_NaN()},
       " Infinity -Infinity NaN"},
      {{"S3TL,S2TL,ISUD"}, " S3TL,S2TL,ISUD"},
      {{"CALLED CALTOXB N = ", 12}, " CALLED CALTOXB N =  12"},
      {{true, false}, " T F"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(list_string(c.values), c.want);
}

TEST(ListDirected, RealsReadBackToTheSameValueOfTheirKind) {
  std::mt19937_64 gen(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns reach subnormals and the whole range of exponents, which evenly spread
    // values would hardly touch. The fixed seed repeats the same sequence in each run.
    double d = std::bit_cast<double>(gen());
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
    if (!std::isfinite(d) || !std::isfinite(f)) continue;
    // The leading blank is cut off because from_chars does not skip white space.
    std::string sd = list_string({d}).substr(1);
    std::string sf = list_string({f}).substr(1);
    ASSERT_NE(sd.find('.'), std::string::npos) << sd;
    ASSERT_NE(sf.find('.'), std::string::npos) << sf;
    double rd = 0;
    float rf = 0;
    std::from_chars(sd.data(), sd.data() + sd.size(), rd);
    // Parsed directly as float: going through double could round twice and hide or invent a
    // difference.
    std::from_chars(sf.data(), sf.data() + sf.size(), rf);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(rd), std::bit_cast<std::uint64_t>(d)) << sd;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(rf), std::bit_cast<std::uint32_t>(f)) << sf;
  }
}

TEST(FFormatRead, TextFieldsTakeTheirWidthOrTheRestOfTheRecord) {
  TextBuffer buf("abc\n  TITLE OF RUN  \n");
  std::string a, b, c;
  int n = -1;
  // The record has three characters, so A5 is filled up with two blanks and A2 lies wholly beyond
  // its end.
  EXPECT_EQ(FFormat("(A5,A2)").read(buf, {a, b}), IoStatus::Ok);
  EXPECT_EQ(a, "abc  ");  // padded with the blanks of the short record
  EXPECT_EQ(b, "  ");
  EXPECT_EQ(FFormat("(A)").read(buf, {c}), IoStatus::Ok);
  EXPECT_EQ(c, "  TITLE OF RUN  ");
  EXPECT_EQ(FFormat("(I5)").read(buf, {n}), IoStatus::End);
}

TEST(FFormatRead, ArraysContinueOverRecordsAndStopAtTheEndOfData) {
  // Twelve values a record; a short record supplies zeros for missing fields;
  // a field may carry its own point or exponent.
  TextBuffer buf(
      "  0.1000E+01  0.2000E+01         3.5           4  0.5000E+01  0.6000E+01"
      "  0.7000E+01  0.8000E+01  0.9000E+01  0.1000E+02  0.1100E+02  0.1200E+02\n"
      "     -1.5E-2\n");
  std::vector<float> v(14, -1.0f);
  ASSERT_EQ(FFormat("(12E12.4)").read(buf, std::span<float>(v)), IoStatus::Ok);
  // The field holding only 4 has no point, so the four decimals of E12.4 apply and give 0.0004,
  // while 3.5 keeps its own point. The second record fills one field with -0.015, and the
  // fourteenth value becomes 0 instead of keeping its preset.
  const std::vector<float> want = {1, 2, 3.5f, 0.0004f, 5, 6, 7, 8, 9, 10, 11, 12, -0.015f, 0};
  EXPECT_EQ(v, want);
  std::vector<float> more(3);
  EXPECT_EQ(FFormat("(12E12.4)").read(buf, std::span<float>(more)), IoStatus::End);
}

TEST(FFormatRead, FieldOfTheWrongKindIsAFault) {
  auto read1 = [](const char* fmt, const char* rec, auto& v) {
    TextBuffer buf(std::string(rec) + "\n");
    return FFormat(fmt).read(buf, {v});
  };
  int i = 0;
  double d = 0;
  float f = 0;
  std::string s;
  bool b = false;
  EXPECT_EQ(read1("(F5.1)", "  1.5", i), IoStatus::Fault);  // a real descriptor for an integer
  EXPECT_EQ(read1("(I5)", "abc", i), IoStatus::Fault);
  EXPECT_EQ(read1("(I5)", "abc", s), IoStatus::Fault);
  EXPECT_EQ(read1("(A5)", "abc", d), IoStatus::Fault);
  EXPECT_EQ(read1("(L2)", " T", d), IoStatus::Fault);
  EXPECT_EQ(read1("(F8.1)", "1.5E+999", d), IoStatus::Fault);  // beyond the largest double
  // The limit is that of the receiving item: 1.5E99 would fit a double. Too small a value is no
  // fault and becomes zero, as the next check shows.
  EXPECT_EQ(read1("(F8.1)", "  1.5E99", f), IoStatus::Fault);  // beyond the largest float
  EXPECT_EQ(read1("(F8.1)", "1.5E-999", d), IoStatus::Ok);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(read1("(I4)", "  12", d), IoStatus::Ok);  // an integer field for a real
  EXPECT_EQ(d, 12.0);
  // Under G the item decides how the field is read, so a bool takes the letter T.
  EXPECT_EQ(read1("(G5.0)", "   T ", b), IoStatus::Ok);
  EXPECT_TRUE(b);
}

TEST(FFormatRead, ReadsFromAUnit) {
  testing::ScratchDir dir("fformat");
  dir.write("in.txt", "HEADER\n    3  2.50\n");
  ASSERT_EQ(open(43, dir.file("in.txt").string(), OpenOptions{FileStatus::Old}), IoStatus::Ok);
  int n = 0;
  double x = 0;
  // The slash passes over HEADER. I5 then takes "    3" and F6.2 takes "  2.50" from the second
  // record.
  EXPECT_EQ(FFormat("(/,I5,F6.2)").read(get(43), {n, x}), IoStatus::Ok);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(x, 2.5);
  close(43);
}

}  // namespace
}  // namespace tamo::io
