// Console: the two streams a command writes to. Standard output carries the machine-readable
// result only; messages, warnings and the progress line go to the error stream. Commands take a
// Console so tests can run them in-process on string streams.
#ifndef TRELLON_CLI_CONSOLE_H_
#define TRELLON_CLI_CONSOLE_H_

#include <mutex>
#include <ostream>
#include <string>

namespace trellon::cli {

class Console {
 public:
  Console(std::ostream& out, std::ostream& err, bool errIsTerminal = false)
      : out_(out), err_(err), errIsTerminal_(errIsTerminal) {}

  std::ostream& out() { return out_; }
  // Whole lines for the error stream; safe to call from several workers at once.
  void Error(const std::string& line);
  // The same, without the line end (the progress line rewrites itself with '\r').
  void ErrorRaw(const std::string& text);
  bool errIsTerminal() const { return errIsTerminal_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool errIsTerminal_;
  std::mutex errMutex_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_CONSOLE_H_
