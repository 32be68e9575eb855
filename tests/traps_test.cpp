/*
 * Checks how the press of an armed function key is kept out of what the keyboard reads return,
 * waits as pending and is answered by its handler at a check point. The tests arm keys, type a
 * script or push presses directly, and then reach a check point through CheckPoint or through a
 * keyboard read. What ran, and in which order, is read from lists the handlers write to. Holds,
 * disarmed keys, nested handlers and handlers that throw are each tried for what they do to
 * presses still waiting.
 */
#include "services/traps.h"

#include <string>
#include <vector>

#include "services/errors.h"
#include "services/keyboard.h"
#include "tests/support/display.h"
#include "tests/support/errors.h"

namespace pxm {
namespace {

using test::ErrorOf;

class TrapsTest : public test::ScriptedKeyboard {
 protected:
  // Arms the keys with handlers that note their number in `ran`.
  void ArmNoting(std::initializer_list<int> keys) {
    for (int key : keys) {
      EnableFunctionKey(key, true);
      // The key is captured by value, as the handler runs long after the loop variable is gone. A
      // test may call OnFunctionKey again to put its own handler in place of this one.
      OnFunctionKey(key, [this, key] { ran.push_back(key); });
    }
  }
  // Puts the press straight into the key buffer instead of the typed script. The scan codes of F1
  // to F10 follow one another, so key 3 is kF1 + 2.
  static void Press(int key) { PushKey(KeyPress{true, static_cast<std::uint8_t>(scan::kF1 + key - 1)}); }

  std::vector<int> ran;
};

TEST_F(TrapsTest, AnArmedKeyNeverReachesAReadAndItsHandlerRunsAtTheNextCheckPoint) {
  ArmNoting({1});
  Type("{F1}a{F1}b{F1}c{Enter}{F1}d{Enter}");
  EXPECT_EQ(PollKey(), "");  // the poll is the check point
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(PollKey(), "a");
  // A second F1 lies before the b, and ReadKeys has to pass over it without counting it as the one
  // key asked for.
  EXPECT_EQ(ReadKeys(1), "b");
  EXPECT_EQ(ReadField("", QuestionMark::Without, FieldKind::Text).text, "c");
  EXPECT_EQ(ReadLine(""), "d");
  EXPECT_EQ(ran, (std::vector<int>{1, 1, 1, 1}));
  // Only the field and the line appear on the screen; the keys taken by PollKey and ReadKeys leave
  // no trace there.
  EXPECT_EQ(test::ScreenText(), "c\nd\n");
}

TEST_F(TrapsTest, KeysTypedAheadAreServedInTheOrderTheyWereTyped) {
  // A window hands over every waiting key at once: a function key behind other
  // keys runs only once the polls have taken the keys before it, and the same
  // key twice runs twice.
  ArmNoting({4, 7});
  std::vector<std::string> seen;
  OnFunctionKey(7, [&] { seen.push_back("F7"); });
  OnFunctionKey(4, [&] { seen.push_back("F4"); });
  // Scan code 65 is F7 and 62 is F4. The cursor keys and the space between them show whether a
  // handler runs too early.
  for (const KeyPress& key : {KeyPress{true, scan::kRight}, KeyPress{true, 65}, KeyPress{true, scan::kRight},
                              KeyPress{false, ' '}, KeyPress{true, 62}, KeyPress{true, 62}}) {
    PushKey(key);
  }
  while (!KeyBufferEmpty()) {
    std::string key = PollKey();
    // The length is given because the string begins with a zero byte, which would otherwise end it
    // at once.
    if (key == std::string("\0M", 2)) seen.push_back("Right");
    if (key == " ") seen.push_back("space");
  }
  CheckPoint();
  EXPECT_EQ(seen, (std::vector<std::string>{"Right", "F7", "Right", "space", "F4", "F4"}));
}

TEST_F(TrapsTest, PressesWaitForACheckPointAndRunInKeyOrder) {
  ArmNoting({1, 3, 7});
  Press(7);
  Press(3);
  Press(1);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(TrapPending(3));
  // All three presses are pending together here, so the lowest key number goes first, although F7
  // was pressed first.
  CheckPoint();
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 7}));
  EXPECT_FALSE(TrapPending(3));
  CheckPoint();
  EXPECT_EQ(ran.size(), 3u) << "a press runs its handler once";
}

TEST_F(TrapsTest, BlockingReadsRunNoHandlerDuringTheirWaitButRightAfter) {
  ArmNoting({2});
  struct Row {
    const char* name;
    std::function<void()> read;
  };
  const Row rows[] = {
      {"ReadKeys", [] { EXPECT_EQ(ReadKeys(2), "ab"); }},
      {"ReadField", [] { EXPECT_EQ(ReadField("", QuestionMark::With, FieldKind::Text).text, "ab"); }},
      {"ReadLine", [] { EXPECT_EQ(ReadLine(""), "ab"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ran.clear();
    test::ScriptedDisplay& display = Type("a{F2}b{Enter}");
    std::vector<std::size_t> ranDuringWait;
    // Notes at each fetch during the wait how many handlers have run; every entry has to be 0.
    display.onFetch = [&] { ranDuringWait.push_back(ran.size()); };
    row.read();
    EXPECT_EQ(ranDuringWait, std::vector<std::size_t>(ranDuringWait.size(), 0));
    EXPECT_EQ(ran, std::vector<int>{2});
    // ReadKeys(2) stops after the b and leaves Enter waiting, which would otherwise be the first
    // key of the next row.
    ClearKeyBuffer();
  }
}

TEST_F(TrapsTest, AHandlerIsNotEnteredAgainByItsOwnKeyButOthersMayInterruptIt) {
  int depth = 0;
  int deepest = 0;
  std::vector<std::string> events;
  EnableFunctionKey(1, true);
  EnableFunctionKey(4, true);
  OnFunctionKey(1, [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    events.push_back("F1 begins");
    // Only the first run presses keys again; without this condition each run would make the next
    // one necessary. Inside WaitForKey F4 runs at once, while the new F1 stays pending, and the
    // typed x ends the wait.
    if (events.size() == 1) {
      Press(1);
      Press(4);
      WaitForKey();  // check points inside the handler
    }
    events.push_back("F1 ends");
    --depth;
  });
  OnFunctionKey(4, [&] { events.push_back("F4"); });
  Type("{F1}x");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"F1 begins", "F4", "F1 ends"}));
  EXPECT_TRUE(TrapPending(1)) << "the press during the handler waits for it to end";
  CheckPoint();
  EXPECT_EQ(events.back(), "F1 ends");
  // The second run adds only its beginning and its end: 3 + 2 = 5.
  EXPECT_EQ(events.size(), 5u);
  EXPECT_FALSE(TrapPending(1));
}

TEST_F(TrapsTest, HoldsKeepChosenHandlersWaitingUntilTheLastHoldIsGone) {
  ArmNoting({1, 2, 3});
  {
    TrapHold outer{2, 3};
    {
      // Key 2 is now held twice and key 3 once, by the outer hold. Key 1 is free, so it alone runs
      // at the check point.
      TrapHold inner{2};
      Press(1);
      Press(2);
      Press(3);
      CheckPoint();
      EXPECT_EQ(ran, std::vector<int>{1});
    }
    CheckPoint();
    EXPECT_EQ(ran, std::vector<int>{1}) << "key 2 is still held by the outer hold";
  }
  EXPECT_EQ(ran, std::vector<int>{1}) << "releasing is no check point";
  CheckPoint();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  ran.clear();
  {
    // Two overlapping holds of different kinds: key 1 is under both and key 3 only under the hold
    // on all, and neither may run.
    TrapHold all{AllTraps{}};
    TrapHold some{1};
    Press(1);
    Press(3);
    CheckPoint();
    EXPECT_TRUE(ran.empty());
  }
  CheckPoint();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(TrapsTest, ADisarmedKeyArrivesAsAKeyAndKeepsAPressMadeWhileArmed) {
  ArmNoting({3});
  Press(3);
  // Disarming does not drop the press already pending. It stays until the key is armed again,
  // while the F3 typed meanwhile goes to the reader as an ordinary key.
  EnableFunctionKey(3, false);
  Type("{F3}");
  EXPECT_EQ(PollKey(), std::string(1, '\0') + static_cast<char>(scan::kF1 + 2));
  EXPECT_TRUE(ran.empty()) << "a disarmed key's handler does not run";
  EnableFunctionKey(3, true);
  CheckPoint();
  EXPECT_EQ(ran, std::vector<int>{3});
}

TEST_F(TrapsTest, AHandlerThatFailsLeavesTheTrapsReadyForTheNextPress) {
  ArmNoting({2});
  EnableFunctionKey(1, true);
  int failures = 0;
  OnFunctionKey(1, [&] {
    ++failures;
    RaiseError(kIllegalFunctionCall);
  });
  Press(1);
  Press(2);
  // The error leaves CheckPoint before F2 gets its turn, so F2's press has to survive for the next
  // check point.
  EXPECT_THROW(CheckPoint(), RuntimeError);
  EXPECT_TRUE(TrapPending(2)) << "the handlers after the failed one still wait";
  CheckPoint();
  EXPECT_EQ(ran, std::vector<int>{2});
  Press(1);
  EXPECT_THROW(CheckPoint(), RuntimeError);
  EXPECT_EQ(failures, 2) << "the failed handler is not left marked as running";
}

TEST_F(TrapsTest, KeysOutsideOneToTenAreError5) {
  // The values just outside both ends and a negative one; arming, setting a handler and holding
  // must each refuse them.
  for (int key : {0, 11, -1}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ErrorOf([&] { EnableFunctionKey(key, true); }), 5);
    EXPECT_THROW(OnFunctionKey(key, [] {}), RuntimeError);
    EXPECT_THROW(TrapHold({key}), RuntimeError);
  }
}

}  // namespace
}  // namespace pxm
