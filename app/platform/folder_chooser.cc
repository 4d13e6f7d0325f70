/*
 * Builds a dialog in which a file-system model feeds a tree view. Each change of the tree's
 * current item runs ShowSelection, which writes selectedPath to the label. The same function
 * serves the caller, so the path shown and the path returned agree.
 */
#include "app/platform/folder_chooser.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace trellon {

namespace {
// The chooser's path buffer holds 259 characters and a terminator.
constexpr int kMaxPathCharacters = 259;
}  // namespace

FolderChooser::FolderChooser(QWidget* owner, const QString& title) : QDialog(owner) {
  setWindowTitle(title);
  model_ = new QFileSystemModel(this);
  // Without a files flag the model lists folders only.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QDir::rootPath());
  tree_ = new QTreeView(this);
  // Must come before the connection below, since setting a model gives the view a new selection
  // model.
  tree_->setModel(model_);
  // Column 0 holds the name; the others hold file details.
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->header()->hide();
  status_ = new QLabel(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(tree_);
  layout->addWidget(buttons);
  resize(420, 480);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Nothing is preselected; the status line follows the selection.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ShowSelection(); });
}

QString FolderChooser::selectedPath() const {
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return QString();
  // A 300-character path would come back as its first 259 characters.
  return model_->filePath(current).left(kMaxPathCharacters);
}

void FolderChooser::ShowSelection() { status_->setText(selectedPath()); }

}  // namespace trellon
