// Function-key traps and their check points.
//
// Each of the ten keys has an arming switch, a bound handler, a pending flag,
// a running flag and a hold count; one more count holds every key at once. A
// press of an armed key only sets its pending flag. CheckPoint walks the keys in
// order and runs a handler when its key is pending, armed, bound, held by no
// TrapHold and not already running; the pending flag is cleared before the call,
// so a press of the same key during the handler sets it again and is served at a
// later check point, after the handler has returned: handlers never nest with
// themselves. Handlers of other keys may run inside a handler's own check points.
// A disarmed key keeps a press made while it was armed; it runs once the key is
// armed again.
#include "services/traps.h"

#include <array>

#include "services/errors.h"
#include "services/traps_testing.h"

namespace pxm {
namespace {

constexpr int kKeyCount = 10;

struct Trap {
  bool armed = false;
  bool pending = false;
  bool running = false;
  int holds = 0;
  TrapHandler handler;
};

struct TrapTable {
  std::array<Trap, kKeyCount> traps;
  int holdAll = 0;
};

TrapTable& Table() {
  static TrapTable table;
  return table;
}

bool ValidKey(int key) { return key >= 1 && key <= kKeyCount; }

Trap& TrapOf(int key) {
  if (!ValidKey(key)) RaiseError(kIllegalFunctionCall);
  return Table().traps[key - 1];
}

// Clears the running flag however the handler leaves, also by an error.
class RunningFlag {
 public:
  explicit RunningFlag(int key) : key_(key) { Table().traps[key_ - 1].running = true; }
  ~RunningFlag() { Table().traps[key_ - 1].running = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  int key_;
};

}  // namespace

void EnableFunctionKey(int key, bool on) { TrapOf(key).armed = on; }

void OnFunctionKey(int key, TrapHandler handler) { TrapOf(key).handler = std::move(handler); }

bool FunctionKeyArmed(int key) { return ValidKey(key) && Table().traps[key - 1].armed; }

void MarkTrapPending(int key) {
  if (ValidKey(key)) Table().traps[key - 1].pending = true;
}

bool TrapPending(int key) { return ValidKey(key) && Table().traps[key - 1].pending; }

void CheckPoint() {
  for (int key = 1; key <= kKeyCount; ++key) {
    Trap& trap = Table().traps[key - 1];
    if (!trap.pending || !trap.armed || !trap.handler || trap.running) continue;
    if (trap.holds > 0 || Table().holdAll > 0) continue;
    trap.pending = false;
    RunningFlag running(key);
    // A copy, so that a handler rebinding its own key cannot destroy the
    // function object it is running in.
    TrapHandler handler = trap.handler;
    handler();
  }
}

void ResetTraps() { Table() = TrapTable{}; }

TrapHold::TrapHold(std::initializer_list<int> keys) : keys_(keys) {
  for (int key : keys_) {
    if (!ValidKey(key)) RaiseError(kIllegalFunctionCall);
  }
  for (int key : keys_) ++Table().traps[key - 1].holds;
}

TrapHold::TrapHold(AllTraps) : allKeys_(true) { ++Table().holdAll; }

// Counts never drop below zero, so a ResetTraps while a hold lives leaves the
// table sane.
TrapHold::~TrapHold() {
  if (allKeys_) {
    if (Table().holdAll > 0) --Table().holdAll;
    return;
  }
  for (int key : keys_) {
    int& holds = Table().traps[key - 1].holds;
    if (holds > 0) --holds;
  }
}

}  // namespace pxm
