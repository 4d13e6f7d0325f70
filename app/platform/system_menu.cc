/*
 * Builds a popup menu whose commands each carry an id and hands the id of a triggered one to the
 * owner's callback. The constructor adds the standard commands and ties the two ways of opening
 * the menu to the window. A click and a call to Choose both go through the action's triggered
 * signal, so the callback cannot tell them apart.
 */
#include "app/platform/system_menu.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace trellon {

SystemMenu::SystemMenu(QWidget* window, std::function<void(int)> onCommand)
    : menu_(std::make_unique<QMenu>()), onCommand_(std::move(onCommand)) {
  Add(kScRestore, QStringLiteral("&Restore"));
  Add(kScMinimize, QStringLiteral("Mi&nimize"));
  Add(kScMaximize, QStringLiteral("Ma&ximize"));
  menu_->addSeparator();
  Add(kScClose, QStringLiteral("&Close\tAlt+F4"));
  // Qt 5 combines a modifier and a key by or-ing their two enums.
  // NOLINTNEXTLINE(bugprone-suspicious-enum-usage)
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);  // window owns it
  QObject::connect(shortcut, &QShortcut::activated, window,
                   [this, window] { menu_->popup(window->mapToGlobal(QPoint(0, 0))); });
  window->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(window, &QWidget::customContextMenuRequested, window,
                   [this, window](const QPoint& at) { menu_->popup(window->mapToGlobal(at)); });
}

// Defined here because the header only forward-declares QMenu, and unique_ptr needs the complete
// type to delete it.
SystemMenu::~SystemMenu() = default;

void SystemMenu::AppendSeparator() { menu_->addSeparator(); }

void SystemMenu::AppendItem(int id, const std::string& text) {
  Add(id, QString::fromStdString(text));
}

void SystemMenu::Add(int id, const QString& text) {
  QAction* action = menu_->addAction(text);
  // The id is kept twice: as data for Choose to search by, and in the lambda for the callback.
  action->setData(id);
  QObject::connect(action, &QAction::triggered, [this, id] { onCommand_(id); });
}

bool SystemMenu::Choose(int id) {
  for (QAction* action : menu_->actions()) {
    // A separator has no data, which toInt() reads as 0, so without the first check Choose(0)
    // could pick one.
    if (!action->isSeparator() && action->data().toInt() == id) {
      action->trigger();
      return true;
    }
  }
  return false;
}

// Separators count too: a newly built menu gives 5.
int SystemMenu::itemCount() const { return menu_->actions().size(); }

}  // namespace trellon
