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

}  // namespace

ScannedNumber ScanNumber(std::string_view field) {
  ScannedNumber number;
  std::size_t i = 0;
  const std::size_t size = field.size();
  bool negative = false;
  if (i < size && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  // Leading zeros carry no value; skipping them keeps the decimal exponent of
  // the first significant digit easy to find.
  const std::size_t digitsStart = i;
  while (i < size && field[i] == '0') ++i;
  std::size_t wholeStart = i;
  bool anyDigit = i > digitsStart;
  // The whole digits' value, exact while there are at most nine of them.
  std::uint32_t whole = 0;
  while (i < size && IsDigit(field[i])) {
    whole = whole * 10 + static_cast<std::uint32_t>(field[i] - '0');
    ++i;
  }
  std::size_t wholeEnd = i;
  std::size_t fractionStart = i;
  std::size_t fractionEnd = i;
  if (i < size && field[i] == '.') {
    fractionStart = ++i;
    while (i < size && IsDigit(field[i])) ++i;
    fractionEnd = i;
  }
  anyDigit = anyDigit || wholeEnd > wholeStart || fractionEnd > fractionStart;
  if (!anyDigit) return number;
  number.length = i;

  // An exponent counts only with at least one digit; it saturates far beyond any
  // float so a runaway exponent cannot wrap around.
  long long exponent = 0;
  if (i < size && (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < size && (field[j] == '+' || field[j] == '-')) {
      exponentNegative = field[j] == '-';
      ++j;
    }
    if (j < size && IsDigit(field[j])) {
      while (j < size && IsDigit(field[j])) {
        if (exponent < 1000000000) exponent = exponent * 10 + (field[j] - '0');
        ++j;
      }
      if (exponentNegative) exponent = -exponent;
      number.length = j;
    }
  }

  const std::size_t wholeCount = wholeEnd - wholeStart;
  const std::size_t fractionCount = fractionEnd - fractionStart;
  // Whole numbers of up to nine digits, all that the records hold, convert
  // exactly to an integer and from it correctly rounded; negating keeps "-0".
  if (fractionCount == 0 && exponent == 0 && wholeCount <= 9) {
    const float magnitude = static_cast<float>(whole);
    number.value = negative ? -magnitude : magnitude;
    return number;
  }

  // Power of ten of the first significant digit, to tell an overflow from an
  // underflow when the conversion reports the value out of range.
  long long firstPower = 0;
  bool allZero = true;
  if (wholeEnd > wholeStart) {
    firstPower = static_cast<long long>(wholeEnd - wholeStart) - 1;
    allZero = false;
  } else {
    for (std::size_t k = fractionStart; k < fractionEnd; ++k) {
      if (field[k] != '0') {
        firstPower = -static_cast<long long>(k - fractionStart) - 1;
        allZero = false;
        break;
      }
    }
  }
  if (allZero) {
    number.value = negative ? -0.0f : 0.0f;
    return number;
  }
  firstPower += exponent;
  if (firstPower > 39) {
    number.tooLarge = true;
    return number;
  }
  if (firstPower < -47) {
    number.value = negative ? -0.0f : 0.0f;
    return number;
  }

  // The converter takes "digits[.digits]e<exp>", which is rebuilt here with the
  // exponent already checked to be small.
  // Short numbers, all that the programs write, are rebuilt on the stack.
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
    std::memcpy(out, field.data() + wholeStart, wholeCount);
    out += wholeCount;
  } else {
    *out++ = '0';
  }
  if (fractionCount > 0) {
    *out++ = '.';
    std::memcpy(out, field.data() + fractionStart, fractionCount);
    out += fractionCount;
  }
  *out++ = 'e';
  out = std::to_chars(out, text + needed, exponent).ptr;

  float value = 0.0f;
  const std::errc failure = FloatFromChars(text, out, value);
  if (failure == std::errc::result_out_of_range) {
    if (firstPower > 0) number.tooLarge = true;
    value = 0.0f;
  } else if (failure != std::errc() || std::isinf(value)) {
    number.tooLarge = true;
  }
  number.value = negative ? -value : value;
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
template <FieldForm kForm>
const char* FieldScanner::ScanAs(const char* p, const char* end, bool last) {
  const auto needMore = [&](Step step) {
    step_ = step;
    return end;
  };
  switch (step_) {
    case Step::Blanks: {
      while (p < end && *p == ' ') ++p;
      if (p == end && !last) return needMore(Step::Blanks);
      if (kForm == FieldForm::Text && p < end && *p == '"') {
        ++p;
        goto quoted;
      }
    }
      [[fallthrough]];
    case Step::Body: {
      const char* stop = BodyEnd(kForm, p, end);
      const char* kept = Keep(p, stop);
      if (kept != stop) {
        step_ = Step::Overflowed;
        return kept;
      }
      p = stop;
      if (p == end && !last) return needMore(Step::Body);
      if (kForm == FieldForm::Text) {
        while (!text_.empty() && text_.back() == ' ') text_.pop_back();
      }
      // An unquoted text or a line stops at no blank, so the next step passes
      // over nothing for them.
      goto afterBody;
    }
    case Step::Quoted:
    quoted : {
      const void* quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
      const char* stop = quote != nullptr ? static_cast<const char*>(quote) : end;
      const char* kept = Keep(p, stop);
      lineEnds_ += static_cast<int>(std::count(p, kept, '\r'));
      if (kept != stop) {
        step_ = Step::Overflowed;
        return kept;
      }
      p = stop;
      if (p == end) {
        if (!last) return needMore(Step::Quoted);
        quoteLeftOpen_ = true;
        break;
      }
      ++p;
    }
      [[fallthrough]];
    case Step::AfterBody:
    afterBody:
      while (p < end && *p == ' ') ++p;
      if (p == end && !last) return needMore(Step::AfterBody);
      if (p == end) break;
      if (*p == ',') {
        ending_ = Ending::Comma;
        step_ = Step::Done;
        return p + 1;
      }
      if (*p != '\r') {
        ending_ = Ending::Other;
        step_ = Step::Done;
        return p;
      }
      ++p;
      ++lineEnds_;
      [[fallthrough]];
    case Step::LineFeed:
      if (p == end && !last) return needMore(Step::LineFeed);
      if (p < end && *p == '\n') ++p;
      ending_ = Ending::LineEnd;
      step_ = Step::Done;
      return p;
    case Step::Done:
    case Step::Overflowed: return p;
  }
  ending_ = Ending::EndOfBytes;
  step_ = Step::Done;
  return p;
}

template const char* FieldScanner::ScanAs<FieldForm::Number>(const char*, const char*, bool);
template const char* FieldScanner::ScanAs<FieldForm::Text>(const char*, const char*, bool);
template const char* FieldScanner::ScanAs<FieldForm::Line>(const char*, const char*, bool);

}  // namespace pxm
