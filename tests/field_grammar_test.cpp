/*
 * Checks that a field comes out the same however its bytes are cut into ranges. A table gives the
 * form, the bytes and the expected Scanned; ScanInRanges feeds a fresh FieldScanner and gathers
 * its answers into another Scanned, and the test compares the two. The scanner keeps the state of
 * the field between calls, so the caller carries on only the pointer that the last call returned.
 */
#include "services/field_grammar.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pxm {
namespace {

using Ending = FieldScanner::Ending;

struct Scanned {
  std::string field;
  Ending ending = Ending::Other;
  int lineEnds = 0;
  // The ending counts too: " 123 \r\nnext" gives 7, the place where the next field starts.
  std::size_t consumed = 0;
  // Set when a text outgrows maxLength: "abcdef," with a limit of 4 stops after 4 bytes. A long
  // number does not set it: "123456789" keeps "1234" and still takes all 9 bytes.
  bool overflowed = false;
};

bool operator==(const Scanned& a, const Scanned& b) {
  return a.field == b.field && a.ending == b.ending && a.lineEnds == b.lineEnds && a.consumed == b.consumed &&
         a.overflowed == b.overflowed;
}

std::ostream& operator<<(std::ostream& out, const Scanned& scanned) {
  return out << "field \"" << scanned.field << "\" ending " << static_cast<int>(scanned.ending) << " line ends "
             << scanned.lineEnds << " consumed " << scanned.consumed << (scanned.overflowed ? " overflowed" : "");
}

// Scans one field from bytes handed over in ranges that end at the given
// places; the last range reaches the end of the bytes and nothing follows it.
Scanned ScanInRanges(FieldForm form, const std::string& bytes, std::size_t maxLength,
                     const std::vector<std::size_t>& rangeEnds) {
  std::string text;
  FieldScanner scanner(form, text, maxLength);
  const char* p = bytes.data();
  for (std::size_t rangeEnd : rangeEnds) {
    const char* end = bytes.data() + rangeEnd;
    p = scanner.Scan(p, end, false);
    // A finished field may end inside the range, so the check below holds only for a field that is
    // still open.
    if (scanner.Done() || scanner.Overflowed()) break;
    EXPECT_EQ(p, end) << "a field that needs more bytes takes all it was given";
  }
  // The true settles what was waiting for more bytes: after "12\r" an LF could still follow until
  // the scanner learns that nothing does.
  if (!scanner.Done() && !scanner.Overflowed()) p = scanner.Scan(p, bytes.data() + bytes.size(), true);
  return {text, scanner.EndedBy(), scanner.LineEnds(), static_cast<std::size_t>(p - bytes.data()),
          scanner.Overflowed()};
}

TEST(FieldGrammarTest, ReadsAFieldAlikeWholeAndAcrossEveryRangeEnd) {
  struct Row {
    FieldForm form;
    std::string bytes;
    Scanned expected;
    std::size_t maxLength = 100;
  };
  const std::vector<Row> rows = {
      {FieldForm::Number, " 123 \r\nnext", {"123", Ending::LineEnd, 1, 7}},
      {FieldForm::Number, "  -2.5E+03   ,9", {"-2.5E+03", Ending::Comma, 0, 14}},
      {FieldForm::Number, "7 8", {"7", Ending::Other, 0, 2}},
      {FieldForm::Number, "12\r", {"12", Ending::LineEnd, 1, 3}},
      {FieldForm::Number, "12\rx", {"12", Ending::LineEnd, 1, 3}},
      {FieldForm::Number, "   ", {"", Ending::EndOfBytes, 0, 3}},
      {FieldForm::Number, "123456789", {"1234", Ending::EndOfBytes, 0, 9}, 4},
      {FieldForm::Text, "  set  \r\n", {"set", Ending::LineEnd, 1, 9}},
      {FieldForm::Text, "a b ,c", {"a b", Ending::Comma, 0, 5}},
      {FieldForm::Text, " \"x,\r\ny\"  ,z", {"x,\r\ny", Ending::Comma, 1, 11}},
      {FieldForm::Text, "\"open to the end", {"open to the end", Ending::EndOfBytes, 0, 16}},
      {FieldForm::Text, "\"q\" tail", {"q", Ending::Other, 0, 4}},
      {FieldForm::Text, "\r\n", {"", Ending::LineEnd, 1, 2}},
      {FieldForm::Text, "abcdef,", {"abcd", Ending::EndOfBytes, 0, 4, true}, 4},
      {FieldForm::Text, "\"a\rbcdef\"", {"a\rbc", Ending::EndOfBytes, 1, 5, true}, 4},
      {FieldForm::Line, " \"a\", b \r\n", {" \"a\", b ", Ending::LineEnd, 1, 10}},
      {FieldForm::Line, "no line end", {"no line end", Ending::EndOfBytes, 0, 11}},
      {FieldForm::Line, "lone\rcr", {"lone", Ending::LineEnd, 1, 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "field \"" << row.bytes << "\" as form " << static_cast<int>(row.form));
    EXPECT_EQ(ScanInRanges(row.form, row.bytes, row.maxLength, {}), row.expected) << "whole";
    std::vector<std::size_t> everyByte;
    // Stops before the full size, because ScanInRanges adds the last range itself.
    for (std::size_t end = 1; end < row.bytes.size(); ++end) everyByte.push_back(end);
    EXPECT_EQ(ScanInRanges(row.form, row.bytes, row.maxLength, everyByte), row.expected) << "a byte at a time";
    // A split at 6 in " 123 \r\nnext" parts CR from LF; they must still count as one line end.
    for (std::size_t split = 1; split < row.bytes.size(); ++split) {
      EXPECT_EQ(ScanInRanges(row.form, row.bytes, row.maxLength, {split}), row.expected) << "split at " << split;
    }
  }
}

}  // namespace
}  // namespace pxm
