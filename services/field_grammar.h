// The grammar of the toolkit's fields, the one reading of them that the picture
// files and the typed entries share. It sits with the machine rather than beside
// the picture files because the machine's keyboard reads typed entries with it
// (read_field.cpp), and the machine links nothing above itself; picture/ reads
// the files with it through field_reader.h.
//
// - A number field: blanks before it are skipped; the field runs up to the next
//   blank, comma or line end, and its leading number is its value (0 when it
//   begins with none); blanks after it are skipped, then one comma or one line
//   end is consumed and anything else is left for the next field.
// - A text field: blanks before it are skipped. In double quotes it is
//   everything up to the next quote, commas and line ends included, and what
//   follows the closing quote ends as after a number. Otherwise it runs up to
//   the next comma or line end, which is consumed, and the blanks at its end are
//   dropped.
// - A whole line: everything up to the next CR.
// A line end is a CR and an LF directly after it.
//
// A FieldScanner reads one field from a byte range at a time. When the range
// ends before the field is decided and more bytes may follow, it takes every
// byte and waits for the next range, so the same code reads a field lying whole
// inside a block and one fed across the ends of many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pxm {

struct ScannedNumber {
  std::size_t length = 0;  // characters of the number; 0 when the text begins with none
  float value = 0;         // 0 when there is no number, or too small for single precision
  bool tooLarge = false;   // beyond what single precision holds
};

// Reads the number at the start of the text: a sign, digits, a decimal point
// with a fraction and an exponent introduced by E or D, converted correctly
// rounded to single precision. An exponent counts only with at least one digit;
// "1E" is the number 1 followed by the letter.
ScannedNumber ScanNumber(std::string_view text);

// The value of a number field as the picture files take it: its leading number,
// 0 when it begins with none; a value too large for single precision is error 6.
float ParseLeadingNumber(std::string_view field);

enum class FieldForm : std::uint8_t { Number, Text, Line };

class FieldScanner {
 public:
  enum class Ending : std::uint8_t { Comma, LineEnd, EndOfBytes, Other };

  // The field's characters go into text, which is emptied first: the text
  // without quotes and end blanks, the number's field, or the line. Past
  // maxLength characters a text or line stops being read (Overflowed); a number
  // field keeps its first maxLength characters and reads on.
  FieldScanner(FieldForm form, std::string& text, std::size_t maxLength);

  // Reads on from p; the bytes end at end, and none follow when last. Returns
  // where reading stopped: after the field and what ended it once Done(), at
  // the byte that would have overflowed the text, or at end when the field
  // needs more bytes.
  const char* Scan(const char* p, const char* end, bool last);

  // The same for a scanner whose form is known where it is called.
  template <FieldForm kForm>
  const char* ScanAs(const char* p, const char* end, bool last);

  bool Done() const { return step_ == Step::Done; }
  bool Overflowed() const { return step_ == Step::Overflowed; }
  // What ended the field: a comma or a line end consumed, the end of the bytes,
  // or a character left for the next field.
  Ending EndedBy() const { return ending_; }
  // The line ends read so far, those inside quotes included.
  int LineEnds() const { return lineEnds_; }
  // A quoted text ran to the end of the bytes without its closing quote: bytes
  // added after them later would have belonged to it.
  bool QuoteLeftOpen() const { return quoteLeftOpen_; }

 private:
  enum class Step : std::uint8_t { Blanks, Body, Quoted, AfterBody, LineFeed, Done, Overflowed };

  const char* Keep(const char* begin, const char* end);

  // The steps of a field, one function each: true when the field goes on to
  // the step set, false when reading stops at p (Stop, or EndField once the
  // field is done).
  template <FieldForm kForm>
  bool SkipBlanks(const char*& p, const char* end, bool last);
  template <FieldForm kForm>
  bool ReadBody(const char*& p, const char* end, bool last);
  bool ReadQuoted(const char*& p, const char* end, bool last);
  bool ReadEnding(const char*& p, const char* end, bool last);
  bool ReadLineFeed(const char*& p, const char* end, bool last);
  bool Stop(Step step, const char*& p, const char* at);
  bool EndField(Ending ending, const char*& p, const char* at);

  FieldForm form_;
  Step step_;
  Ending ending_ = Ending::EndOfBytes;
  int lineEnds_ = 0;
  bool quoteLeftOpen_ = false;
  std::size_t maxLength_;
  std::string& text_;
};

extern template const char* FieldScanner::ScanAs<FieldForm::Number>(const char*, const char*, bool);
extern template const char* FieldScanner::ScanAs<FieldForm::Text>(const char*, const char*, bool);
extern template const char* FieldScanner::ScanAs<FieldForm::Line>(const char*, const char*, bool);

}  // namespace pxm
