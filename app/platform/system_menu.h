// The window's system menu: the standard commands (restore, minimise, maximise, close) and any
// items the dialog appends, each carrying its command id. Linux window managers keep their own
// menu, so this one opens on Alt+Space and on a right click on the dialog's background; a chosen
// entry is handed to the owner as a system command (id, parameter 0).
#ifndef TRELLON_APP_PLATFORM_SYSTEM_MENU_H_
#define TRELLON_APP_PLATFORM_SYSTEM_MENU_H_

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QString;
class QWidget;

namespace trellon {

// Standard system-command ids.
inline constexpr int kScRestore = 0xF120;
inline constexpr int kScMinimize = 0xF020;
inline constexpr int kScMaximize = 0xF030;
inline constexpr int kScClose = 0xF060;

class SystemMenu {
 public:
  SystemMenu(QWidget* window, std::function<void(int id)> onCommand);
  ~SystemMenu();

  void AppendSeparator();
  void AppendItem(int id, const std::string& text);
  // Chooses the entry with this id as if the person had clicked it; false when there is none.
  bool Choose(int id);
  int itemCount() const;
  QMenu& menu() { return *menu_; }

 private:
  void Add(int id, const QString& text);

  std::unique_ptr<QMenu> menu_;
  std::function<void(int)> onCommand_;
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_SYSTEM_MENU_H_
