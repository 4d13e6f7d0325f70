// Holding back the person's input while the program is busy. While an InputHold lives, mouse and
// key input to the application's widgets is taken out of the event stream and kept, in order;
// when the last hold ends, the kept input is posted again, so the event loop delivers it as soon
// as it runs. Everything else (repaints, the window manager's close command, timers) goes on
// being delivered. Holds nest; GUI thread only.
//
// The toolkit's own way (processing events without user input) keeps input back at the window
// system's level, where it can stay queued until further window-system traffic arrives: a click
// during a batch's run would then wait for the whole batch.
#ifndef TRELLON_APP_PLATFORM_INPUT_HOLD_H_
#define TRELLON_APP_PLATFORM_INPUT_HOLD_H_

namespace trellon {

class InputHold {
 public:
  InputHold();
  ~InputHold();
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  // Whether a hold is in force.
  static bool Active();
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_INPUT_HOLD_H_
