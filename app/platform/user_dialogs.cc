#include "app/platform/user_dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

#include "app/platform/folder_chooser.h"

namespace trellon {

namespace {

// An open-file dialog that takes a pattern in its file-name box ("*.avi", the initial name) as a
// filter of the listing when the person presses Enter or Open, instead of a file that is missing.
class PatternFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* listing = findChild<QFileSystemModel*>();
    const QString typed = box != nullptr ? box->text().trimmed() : QString();
    if (listing != nullptr && (typed.contains('*') || typed.contains('?'))) {
      listing->setNameFilters({typed});
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

std::string QtUserDialogs::BrowseForFolder(QWidget* owner, const std::string& title) {
  FolderChooser chooser(owner, QString::fromStdString(title));
  if (chooser.exec() != QDialog::Accepted) return std::string();
  return chooser.selectedPath().toStdString();
}

std::optional<std::string> QtUserDialogs::OpenFile(const std::string& filter,
                                                   const std::string& defaultExtension,
                                                   const std::string& initialName) {
  // No owner window, the file must exist; Qt's dialogs have no read-only box to hide. The initial
  // name, a pattern too ("*.avi"), goes into the file-name box as it is.
  PatternFileDialog dialog(nullptr, QString(), QString(),
                           QString::fromStdString(QtFilterFromPairs(filter)));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  dialog.selectFile(QString::fromStdString(initialName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void QtUserDialogs::MessageBox(QWidget* owner, const std::string& text) {
  QMessageBox::information(owner, QStringLiteral("Trellon"), QString::fromStdString(text),
                           QMessageBox::Ok);
}

std::string QtFilterFromPairs(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    if (name.isEmpty()) break;  // the "||" that ends the pairs
    const int bracket = name.indexOf('(');
    if (bracket >= 0) name = name.left(bracket).trimmed();
    QString pattern = parts[i + 1].trimmed();
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    pattern.replace(';', ' ');
    entries << name + " (" + pattern + ")";
  }
  return entries.join(QStringLiteral(";;")).toStdString();
}

}  // namespace trellon
