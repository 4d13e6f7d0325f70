// Console: the two streams a face's batch work writes to. Standard output carries the
// machine-readable result only; messages, warnings and the progress line go to the error stream.
// Warnings name no program: the face that made the console sets its prefix ("trellon-cli batch: "
// on the command line, none in Python). Faces take a Console so tests can run them in-process on
// string streams.
#ifndef TRELLON_EVALUATION_CONSOLE_H_
#define TRELLON_EVALUATION_CONSOLE_H_

#include <mutex>
#include <ostream>
#include <string>
#include <utility>

namespace trellon {

class Console {
 public:
  Console(std::ostream& out, std::ostream& err, bool errIsTerminal = false)
      : out_(out), err_(err), errIsTerminal_(errIsTerminal) {}

  // What each Warn line starts with: the face and its command.
  void SetWarningPrefix(std::string prefix) { warningPrefix_ = std::move(prefix); }
  const std::string& warningPrefix() const { return warningPrefix_; }

  std::ostream& out() { return out_; }
  // Whole lines for the error stream; safe to call from several workers at once.
  void Error(const std::string& line);
  // The same, without the line end (the progress line rewrites itself with '\r').
  void ErrorRaw(const std::string& text);
  // A warning or failure ("cannot read picture ..."), as an Error line after the prefix; a name
  // in it that holds a line end or a terminal's escape is shown escaped (PrintableLine).
  void Warn(const std::string& message);
  bool errIsTerminal() const { return errIsTerminal_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool errIsTerminal_;
  std::string warningPrefix_;
  std::mutex errMutex_;
};

}  // namespace trellon

#endif  // TRELLON_EVALUATION_CONSOLE_H_
