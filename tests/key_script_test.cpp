/*
 * Checks how key script text becomes a list of ScriptStep values, without any display. Spell
 * flattens the list into one string, so a row of the first test fixes the whole sequence, its
 * order and repeats included. The second test feeds scripts that must throw KeyScriptError and
 * looks for the faulty piece in the message.
 */
#include "display/key_script.h"

#include <gtest/gtest.h>

#include <string>

namespace pxm {
namespace {

// Steps written out readably: a character as itself, an extended key as ^scan,
// other codes as #code, a snapshot as [NAME], a pointer press as @X,Y and a
// close request as CLOSE.
std::string Spell(const std::vector<ScriptStep>& steps) {
  std::string text;
  for (const ScriptStep& step : steps) {
    // Steps that carry no key are sorted out first; step.key is read only for the rest.
    if (step.kind == ScriptStep::Kind::Snap) {
      text += "[" + step.snapName + "]";
    } else if (step.kind == ScriptStep::Kind::Pointer) {
      text += "@" + std::to_string(step.x) + "," + std::to_string(step.y);
    } else if (step.kind == ScriptStep::Kind::Close) {
      // Extended keys must be tested before printable codes: Up has scan code 72, which would
      // otherwise be spelled H.
      text += "CLOSE";
    } else if (step.key.extended) {
      // A space is left out of the range and spelled #32, since a blank separates the steps.
      text += "^" + std::to_string(step.key.code);
    } else if (step.key.code > 32 && step.key.code < 127) {
      text += static_cast<char>(step.key.code);
    } else {
      text += "#" + std::to_string(step.key.code);
    }
    text += ' ';
  }
  return text;
}

TEST(KeyScriptTest, CharactersNamedKeysRepeatsAndSnapshots) {
  struct Row {
    const char* script;
    const char* steps;
  };
  // Line breaks in a script give no step, and names ignore case. A count of 0 gives nothing at
  // all. Braces stand for themselves as {{} and {}}, and a } outside a name needs no quoting.
  const Row rows[] = {
      {"ab\ncd\r\n", "a b c d "},
      {"{Enter}{Esc}{Tab}{Space}{Backspace} ", "#13 #27 #9 #32 #8 #32 "},
      {"{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}{Ins}{Del}", "^72 ^80 ^75 ^77 ^71 ^79 ^73 ^81 ^82 ^83 "},
      {"{F1}{F2}{F9}{F10}", "^59 ^60 ^67 ^68 "},
      {"{enter}{pgdn}", "#13 ^81 "},
      {"{Ctrl+Z}{ctrl+y}{Ctrl+Z 2}", "#26 #25 #26 #26 "},
      {"{Right 3}x", "^77 ^77 ^77 x "},
      {"{Right 0}", ""},
      {"{x 2}{ä 2}", "x x #132 #132 "},
      {"{{}{}}}", "{ } } "},
      {"äöüß", "#132 #148 #129 #225 "},
      {"Ä─€x", "#142 #196 x "},  // the euro sign has no code page 437 form
      {"a{snap eins}b{snap zwei drei}", "a [eins] b [zwei drei] "},
      {"\t", "#9 "},
      {"{click 10 20}{Click 0 0}{click 639 479}", "@10,20 @0,0 @639,479 "},
      {"a{close}{Close}", "a CLOSE CLOSE "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    EXPECT_EQ(Spell(ParseKeyScript(row.script)), row.steps);
  }
}

TEST(KeyScriptTest, FaultsAreRefusedWithAMessageNamingThem) {
  struct Row {
    const char* script;
    const char* named;
  };
  // An unclosed name is reported by its opening brace alone, and a line break ends the search for
  // the closing one. Malformed UTF-8 is refused, unlike the well-formed euro sign above, which is
  // dropped.
  const Row rows[] = {
      {"a{Foo}b", "{Foo}"},
      {"{F11}", "{F11}"},
      {"{F0}", "{F0}"},
      {"{Right x}", "{Right x}"},
      {"{Right -2}", "{Right -2}"},
      {"{Right 9999999}", "{Right 9999999}"},
      {"{}", "{}"},
      {"{snap }", "snap"},
      {"{click 10}", "{click 10}"},
      {"{click 10 x}", "{click 10 x}"},
      {"{click -1 5}", "{click -1 5}"},
      {"{click 123456 1}", "{click 123456 1}"},
      {"{close 2}", "{close 2}"},
      {"{Enter", "{"},
      {"{Enter\n}", "{"},
      {"ab\xFF", "UTF-8"},
      {"\xC3", "UTF-8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    try {
      ParseKeyScript(row.script);
      // Reached only when nothing was thrown; the loop still goes on to the remaining rows.
      ADD_FAILURE() << "accepted";
    } catch (const KeyScriptError& error) {
      EXPECT_NE(std::string(error.what()).find(row.named), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace pxm
