#include "services/field_grammar.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/errors.h"

namespace pxm {
namespace {

// The text is a plain decimal number with an exponent, so strtof in the C locale
// reads it exactly as from_chars would, where the C++ library has no float
// from_chars (Emscripten's).
std::errc FloatFromChars(const char* first, const char* last, float& value) {
#if __cpp_lib_to_chars >= 201611L
  return std::from_chars(first, last, value).ec;
#else
  const std::string text(first, last);
  errno = 0;
  const float parsed = std::strtof(text.c_str(), nullptr);
  if (errno == ERANGE) return std::errc::result_out_of_range;
  value = parsed;
  return std::errc();
#endif
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the characters of a field stop: a number's at a blank, comma or CR, an
// unquoted text's at a comma or CR, a line's at a CR.
const char* BodyEnd(FieldForm form, const char* p, const char* end) {
  switch (form) {
    case FieldForm::Number:
      while (p < end && *p != ' ' && *p != ',' && *p != '\r') ++p;
      return p;
    case FieldForm::Text:
      while (p < end && *p != ',' && *p != '\r') ++p;
      return p;
    case FieldForm::Line: break;
  }
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
  return cr != nullptr ? static_cast<const char*>(cr) : end;
}

// A decimal number's text taken apart, as positions in its field.
struct DecimalParts {
  bool negative = false;
  // The whole digits after the leading zeros, and the fraction's digits.
  std::size_t wholeStart = 0;
  std::size_t wholeEnd = 0;
  std::size_t fractionStart = 0;
  std::size_t fractionEnd = 0;
  // The whole digits' value, exact while there are at most nine of them.
  std::uint32_t whole = 0;
  long long exponent = 0;
  // The characters of the number, exponent included.
  std::size_t length = 0;

  std::size_t WholeCount() const { return wholeEnd - wholeStart; }
  std::size_t FractionCount() const { return fractionEnd - fractionStart; }
};

// Reads the sign, the whole digits and the fraction; false when there is no
// digit at all, which is no number.
bool ReadDigits(std::string_view field, DecimalParts& parts) {
  std::size_t i = 0;
  const std::size_t size = field.size();
  if (i < size && (field[i] == '+' || field[i] == '-')) {
    parts.negative = field[i] == '-';
    ++i;
  }
  // Leading zeros carry no value; skipping them keeps the decimal exponent of
  // the first significant digit easy to find.
  const std::size_t digitsStart = i;
  while (i < size && field[i] == '0') ++i;
  const bool leadingZeros = i > digitsStart;
  parts.wholeStart = i;
  while (i < size && IsDigit(field[i])) {
    parts.whole = parts.whole * 10 + static_cast<std::uint32_t>(field[i] - '0');
    ++i;
  }
  parts.wholeEnd = i;
  parts.fractionStart = i;
  parts.fractionEnd = i;
  if (i < size && field[i] == '.') {
    parts.fractionStart = ++i;
    while (i < size && IsDigit(field[i])) ++i;
    parts.fractionEnd = i;
  }
  parts.length = i;
  return leadingZeros || parts.WholeCount() > 0 || parts.FractionCount() > 0;
}

// An exponent counts only with at least one digit; it saturates far beyond any
// float so a runaway exponent cannot wrap around.
void ReadExponent(std::string_view field, DecimalParts& parts) {
  const std::size_t size = field.size();
  std::size_t j = parts.length;
  if (j >= size || (field[j] != 'E' && field[j] != 'e' && field[j] != 'D' && field[j] != 'd')) return;
  ++j;
  bool negative = false;
  if (j < size && (field[j] == '+' || field[j] == '-')) {
    negative = field[j] == '-';
    ++j;
  }
  if (j >= size || !IsDigit(field[j])) return;
  long long exponent = 0;
  while (j < size && IsDigit(field[j])) {
    if (exponent < 1000000000) exponent = exponent * 10 + (field[j] - '0');
    ++j;
  }
  parts.exponent = negative ? -exponent : exponent;
  parts.length = j;
}

// The power of ten of the first significant digit, exponent included, to tell
// an overflow from an underflow before and after the conversion; false when
// every digit is a zero.
bool FirstSignificantPower(std::string_view field, const DecimalParts& parts, long long& power) {
  if (parts.WholeCount() > 0) {
    power = static_cast<long long>(parts.WholeCount()) - 1 + parts.exponent;
    return true;
  }
  for (std::size_t k = parts.fractionStart; k < parts.fractionEnd; ++k) {
    if (field[k] != '0') {
      power = -static_cast<long long>(k - parts.fractionStart) - 1 + parts.exponent;
      return true;
    }
  }
  return false;
}

// Converts the digits, correctly rounded: the converter takes
// "digits[.digits]e<exp>", which is rebuilt here with the exponent already
// checked to be small. Short numbers, all that the programs write, are rebuilt
// on the stack.
void ConvertDigits(std::string_view field, const DecimalParts& parts, long long firstPower, ScannedNumber& number) {
  const std::size_t wholeCount = parts.WholeCount();
  const std::size_t fractionCount = parts.FractionCount();
  const std::size_t needed = wholeCount + fractionCount + 32;
  char local[96];
  std::string longText;
  char* text = local;
  if (needed > sizeof local) {
    longText.resize(needed);
    text = longText.data();
  }
  char* out = text;
  if (wholeCount > 0) {
    std::memcpy(out, field.data() + parts.wholeStart, wholeCount);
    out += wholeCount;
  } else {
    *out++ = '0';
  }
  if (fractionCount > 0) {
    *out++ = '.';
    std::memcpy(out, field.data() + parts.fractionStart, fractionCount);
    out += fractionCount;
  }
  *out++ = 'e';
  out = std::to_chars(out, text + needed, parts.exponent).ptr;

  float value = 0.0f;
  const std::errc failure = FloatFromChars(text, out, value);
  if (failure == std::errc::result_out_of_range) {
    if (firstPower > 0) number.tooLarge = true;
    value = 0.0f;
  } else if (failure != std::errc() || std::isinf(value)) {
    number.tooLarge = true;
  }
  number.value = parts.negative ? -value : value;
}

}  // namespace

ScannedNumber ScanNumber(std::string_view field) {
  ScannedNumber number;
  DecimalParts parts;
  if (!ReadDigits(field, parts)) return number;
  ReadExponent(field, parts);
  number.length = parts.length;
  const float zero = parts.negative ? -0.0f : 0.0f;

  // Whole numbers of up to nine digits, all that the records hold, convert
  // exactly to an integer and from it correctly rounded; negating keeps "-0".
  if (parts.FractionCount() == 0 && parts.exponent == 0 && parts.WholeCount() <= 9) {
    const float magnitude = static_cast<float>(parts.whole);
    number.value = parts.negative ? -magnitude : magnitude;
    return number;
  }
  long long firstPower = 0;
  if (!FirstSignificantPower(field, parts, firstPower)) {
    number.value = zero;
    return number;
  }
  if (firstPower > 39) {
    number.tooLarge = true;
    return number;
  }
  if (firstPower < -47) {
    number.value = zero;
    return number;
  }
  ConvertDigits(field, parts, firstPower, number);
  return number;
}

float ParseLeadingNumber(std::string_view field) {
  ScannedNumber number = ScanNumber(field);
  if (number.tooLarge) RaiseError(kOverflow);
  return number.value;
}

FieldScanner::FieldScanner(FieldForm form, std::string& text, std::size_t maxLength)
    : form_(form), step_(form == FieldForm::Line ? Step::Body : Step::Blanks), maxLength_(maxLength), text_(text) {
  text_.clear();
}

// Keeps the characters [begin, end) of the field and returns the end of those
// kept: short of end when a text or line would grow past its limit.
const char* FieldScanner::Keep(const char* begin, const char* end) {
  const std::size_t room = maxLength_ - std::min(maxLength_, text_.size());
  const std::size_t count = static_cast<std::size_t>(end - begin);
  text_.append(begin, std::min(room, count));
  return count <= room || form_ == FieldForm::Number ? end : begin + room;
}

const char* FieldScanner::Scan(const char* p, const char* end, bool last) {
  switch (form_) {
    case FieldForm::Number: return ScanAs<FieldForm::Number>(p, end, last);
    case FieldForm::Text: return ScanAs<FieldForm::Text>(p, end, last);
    case FieldForm::Line: break;
  }
  return ScanAs<FieldForm::Line>(p, end, last);
}

// The steps in the order a field passes them, each going on into the next; a
// step that runs out of bytes before it is decided notes itself and returns, so
// the next range resumes it.
bool FieldScanner::Stop(Step step, const char*& p, const char* at) {
  step_ = step;
  p = at;
  return false;
}

bool FieldScanner::EndField(Ending ending, const char*& p, const char* at) {
  ending_ = ending;
  return Stop(Step::Done, p, at);
}

template <FieldForm kForm>
bool FieldScanner::SkipBlanks(const char*& p, const char* end, bool last) {
  while (p < end && *p == ' ') ++p;
  if (p == end && !last) return Stop(Step::Blanks, p, end);
  if (kForm == FieldForm::Text && p < end && *p == '"') {
    ++p;
    step_ = Step::Quoted;
  } else {
    step_ = Step::Body;
  }
  return true;
}

template <FieldForm kForm>
bool FieldScanner::ReadBody(const char*& p, const char* end, bool last) {
  const char* stop = BodyEnd(kForm, p, end);
  const char* kept = Keep(p, stop);
  if (kept != stop) return Stop(Step::Overflowed, p, kept);
  p = stop;
  if (p == end && !last) return Stop(Step::Body, p, end);
  if (kForm == FieldForm::Text) {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }
  // An unquoted text or a line stops at no blank, so the next step passes over
  // nothing for them.
  step_ = Step::AfterBody;
  return true;
}

bool FieldScanner::ReadQuoted(const char*& p, const char* end, bool last) {
  const void* quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
  const char* stop = quote != nullptr ? static_cast<const char*>(quote) : end;
  const char* kept = Keep(p, stop);
  lineEnds_ += static_cast<int>(std::count(p, kept, '\r'));
  if (kept != stop) return Stop(Step::Overflowed, p, kept);
  if (stop == end) {
    if (!last) return Stop(Step::Quoted, p, end);
    quoteLeftOpen_ = true;
    return EndField(Ending::EndOfBytes, p, end);
  }
  p = stop + 1;
  step_ = Step::AfterBody;
  return true;
}

bool FieldScanner::ReadEnding(const char*& p, const char* end, bool last) {
  while (p < end && *p == ' ') ++p;
  if (p == end) return last ? EndField(Ending::EndOfBytes, p, end) : Stop(Step::AfterBody, p, end);
  if (*p == ',') return EndField(Ending::Comma, p, p + 1);
  if (*p != '\r') return EndField(Ending::Other, p, p);
  ++p;
  ++lineEnds_;
  step_ = Step::LineFeed;
  return true;
}

bool FieldScanner::ReadLineFeed(const char*& p, const char* end, bool last) {
  if (p == end && !last) return Stop(Step::LineFeed, p, end);
  return EndField(Ending::LineEnd, p, p < end && *p == '\n' ? p + 1 : p);
}

// Each step reads on from p and either goes on to the next step it has set, or
// stops with p where reading stopped: the field done or overflowed, or the
// bytes used up with more to come, the step to resume kept.
template <FieldForm kForm>
const char* FieldScanner::ScanAs(const char* p, const char* end, bool last) {
  for (;;) {
    bool goesOn = false;
    switch (step_) {
      case Step::Blanks: goesOn = SkipBlanks<kForm>(p, end, last); break;
      case Step::Body: goesOn = ReadBody<kForm>(p, end, last); break;
      case Step::Quoted: goesOn = ReadQuoted(p, end, last); break;
      case Step::AfterBody: goesOn = ReadEnding(p, end, last); break;
      case Step::LineFeed: goesOn = ReadLineFeed(p, end, last); break;
      case Step::Done:
      case Step::Overflowed: return p;
    }
    if (!goesOn) return p;
  }
}
template const char* FieldScanner::ScanAs<FieldForm::Number>(const char*, const char*, bool);
template const char* FieldScanner::ScanAs<FieldForm::Text>(const char*, const char*, bool);
template const char* FieldScanner::ScanAs<FieldForm::Line>(const char*, const char*, bool);

}  // namespace pxm
