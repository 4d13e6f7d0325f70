// The dialogs that wait for a person: the folder chooser, the open-file dialog and the message box.
// The main dialog reaches them only through this interface, so tests can answer them.
#ifndef TRELLON_APP_PLATFORM_USER_DIALOGS_H_
#define TRELLON_APP_PLATFORM_USER_DIALOGS_H_

#include <optional>
#include <string>

class QWidget;

namespace trellon {

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // A file-system folder path, or empty text when the person cancels.
  virtual std::string BrowseForFolder(QWidget* owner, const std::string& title) = 0;
  // An existing file's full path, or nothing on cancel. `filter` has the "Name (*.x)|*.x||" form.
  virtual std::optional<std::string> OpenFile(const std::string& filter,
                                              const std::string& defaultExtension,
                                              const std::string& initialName) = 0;
  // Blocks until the person confirms with OK.
  virtual void MessageBox(QWidget* owner, const std::string& text) = 0;
};

// The real dialogs, drawn with Qt.
class QtUserDialogs : public UserDialogs {
 public:
  std::string BrowseForFolder(QWidget* owner, const std::string& title) override;
  std::optional<std::string> OpenFile(const std::string& filter,
                                      const std::string& defaultExtension,
                                      const std::string& initialName) override;
  void MessageBox(QWidget* owner, const std::string& text) override;
};

// "MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||" -> "MyType Files (*.avi);;All Files (*)":
// each name followed by its own pattern in brackets, which is what Qt's filters read; "*.*" means
// every file there, so it becomes "*" (on Linux "*.*" would skip names without a dot).
std::string QtFilterFromPairs(const std::string& filter);

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_USER_DIALOGS_H_
