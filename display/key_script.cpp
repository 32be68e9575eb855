#include "display/key_script.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "services/codepage.h"

namespace pxm {
namespace {

constexpr long kMaxRepeat = 100000;

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", {false, ascii::kEnter}},
    {"esc", {false, ascii::kEsc}},
    {"tab", {false, ascii::kTab}},
    {"space", {false, ' '}},
    {"backspace", {false, ascii::kBackspace}},
    {"up", {true, scan::kUp}},
    {"down", {true, scan::kDown}},
    {"left", {true, scan::kLeft}},
    {"right", {true, scan::kRight}},
    {"home", {true, scan::kHome}},
    {"end", {true, scan::kEnd}},
    {"pgup", {true, scan::kPgUp}},
    {"pgdn", {true, scan::kPgDn}},
    {"ins", {true, scan::kIns}},
    {"del", {true, scan::kDel}},
    {"ctrl+y", {false, ascii::kCtrlY}},
    {"ctrl+z", {false, ascii::kCtrlZ}},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Decodes one UTF-8 character at text[i] and advances i past it; a script that
// is not UTF-8 cannot be typed.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  std::optional<char32_t> codePoint = detail::DecodeUtf8(text, i);
  if (!codePoint) throw KeyScriptError("Tastenskript: kein gültiges UTF-8");
  return *codePoint;
}

// The key a character types; ASCII is its own code, so the control characters
// are not mistaken for the VGA symbols that share their codes.
std::optional<KeyPress> KeyOfCodePoint(char32_t codePoint) {
  if (codePoint < 0x80) return KeyPress{false, static_cast<std::uint8_t>(codePoint)};
  if (std::optional<std::uint8_t> code = Cp437FromCodePoint(codePoint)) return KeyPress{false, *code};
  return std::nullopt;
}

// What a name in braces types. Unknown names give nothing; a known character
// without a code page 437 form gives a known name that types no key.
struct NamedPress {
  bool known = false;
  std::optional<KeyPress> key;
};

NamedPress KeyOfName(std::string_view name) {
  std::string lower = Lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == lower) return {true, named.key};
  }
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' && lower[1] != '0' &&
      std::all_of(lower.begin() + 1, lower.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int number = std::stoi(lower.substr(1));
    if (number <= 10) return {true, KeyPress{true, static_cast<std::uint8_t>(scan::kF1 + number - 1)}};
    return {};
  }
  // A single character in braces is that character, so "{x 3}" repeats it.
  if (name.empty()) return {};
  std::size_t i = 0;
  char32_t codePoint = NextCodePoint(name, i);
  if (i != name.size() || codePoint == ' ') return {};
  return {true, KeyOfCodePoint(codePoint)};
}

// The pixel of "{click X Y}": two numbers of up to five digits.
ScriptStep PointerStep(std::string_view group) {
  const std::string_view place = group.substr(6);
  const std::size_t blank = place.find(' ');
  auto number = [&](std::string_view digits) {
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw KeyScriptError("Tastenskript: ungültiger Punkt in {" + std::string(group) + "}");
    }
    return std::stoi(std::string(digits));
  };
  if (blank == std::string_view::npos)
    throw KeyScriptError("Tastenskript: ungültiger Punkt in {" + std::string(group) + "}");
  ScriptStep step{ScriptStep::Kind::Pointer, {}, {}};
  step.x = number(place.substr(0, blank));
  step.y = number(place.substr(blank + 1));
  return step;
}

// One brace group without its braces: "Enter", "Right 25", "snap NAME",
// "click X Y" or "close".
void ParseGroup(std::string_view group, std::vector<ScriptStep>& steps) {
  if (Lower(group.substr(0, 6)) == "click ") {
    steps.push_back(PointerStep(group));
    return;
  }
  if (Lower(group) == "close") {
    steps.push_back(ScriptStep{ScriptStep::Kind::Close, {}, {}});
    return;
  }
  if (Lower(group.substr(0, 5)) == "snap ") {
    std::string_view name = group.substr(5);
    if (name.empty()) throw KeyScriptError("Tastenskript: {snap} ohne Namen");
    steps.push_back(ScriptStep{ScriptStep::Kind::Snap, {}, std::string(name)});
    return;
  }
  std::string_view name = group;
  long count = 1;
  std::size_t blank = group.rfind(' ');
  if (blank != std::string_view::npos && blank > 0) {
    std::string_view digits = group.substr(blank + 1);
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw KeyScriptError("Tastenskript: ungültige Anzahl in {" + std::string(group) + "}");
    }
    count = std::stol(std::string(digits));
    if (count > kMaxRepeat) {
      throw KeyScriptError("Tastenskript: ungültige Anzahl in {" + std::string(group) + "}");
    }
    name = group.substr(0, blank);
  }
  NamedPress press = KeyOfName(name);
  if (!press.known) throw KeyScriptError("Tastenskript: unbekannte Taste {" + std::string(group) + "}");
  if (!press.key) return;
  for (long k = 0; k < count; ++k) steps.push_back(ScriptStep{ScriptStep::Kind::Key, *press.key, {}});
}

}  // namespace

std::vector<ScriptStep> ParseKeyScript(std::string_view utf8) {
  std::vector<ScriptStep> steps;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char c = utf8[i];
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '{') {
      if (utf8.substr(i, 3) == "{{}" || utf8.substr(i, 3) == "{}}") {
        steps.push_back(ScriptStep{ScriptStep::Kind::Key, KeyPress{false, static_cast<std::uint8_t>(utf8[i + 1])}, {}});
        i += 3;
        continue;
      }
      std::size_t close = utf8.find('}', i + 1);
      std::size_t lineEnd = utf8.find_first_of("\r\n{", i + 1);
      if (close == std::string_view::npos || lineEnd < close) {
        throw KeyScriptError("Tastenskript: { ohne schließende }");
      }
      ParseGroup(utf8.substr(i + 1, close - i - 1), steps);
      i = close + 1;
      continue;
    }
    if (std::optional<KeyPress> key = KeyOfCodePoint(NextCodePoint(utf8, i))) {
      steps.push_back(ScriptStep{ScriptStep::Kind::Key, *key, {}});
    }
  }
  return steps;
}

}  // namespace pxm
