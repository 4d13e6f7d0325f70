// The folder chooser: a tree of the file system's folders from the root, a status line that shows
// the path of the selected folder, OK and Cancel. Only file-system folders can be chosen.
#ifndef TRELLON_APP_PLATFORM_FOLDER_CHOOSER_H_
#define TRELLON_APP_PLATFORM_FOLDER_CHOOSER_H_

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace trellon {

class FolderChooser : public QDialog {
 public:
  FolderChooser(QWidget* owner, const QString& title);
  // The selected folder's path; empty when nothing is selected.
  QString selectedPath() const;

 private:
  void ShowSelection();

  QFileSystemModel* model_;  // owned by this dialog (Qt parent)
  QTreeView* tree_;
  QLabel* status_;
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_FOLDER_CHOOSER_H_
