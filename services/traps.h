// Function-key traps. An armed key's press makes its handler pending; pending
// handlers run at check points (each pass of a polling loop, the start of each
// step of a sequence, after a blocking input but never during its wait). A running
// handler is not entered again by its own key: a press during it stays pending and
// runs after it. A TrapHold keeps chosen handlers waiting until it is released.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

namespace pxm {

using TrapHandler = std::function<void()>;

// Keys are numbered 1 to 10 (F1 to F10); other numbers are error 5.
void EnableFunctionKey(int key, bool on);
void OnFunctionKey(int key, TrapHandler handler);
bool FunctionKeyArmed(int key);

// Called by the keyboard for a press of an armed key.
void MarkTrapPending(int key);
bool TrapPending(int key);

// Runs every pending handler that is bound and not held, in key order.
void CheckPoint();

// Holds the handlers of the given keys (or of all keys) off while it lives; their
// presses stay pending and run at the first check point after it is gone.
struct AllTraps {};

class TrapHold {
 public:
  explicit TrapHold(std::initializer_list<int> keys);
  explicit TrapHold(AllTraps);
  ~TrapHold();
  TrapHold(const TrapHold&) = delete;
  TrapHold& operator=(const TrapHold&) = delete;

 private:
  std::vector<int> keys_;
  bool allKeys_ = false;
};

}  // namespace pxm
