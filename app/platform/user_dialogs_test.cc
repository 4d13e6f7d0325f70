// The dialogs behind the seam: the open-file filter in Qt's form, the folder chooser's status line.
#include "app/platform/user_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "app/dialog_test_support.h"
#include "app/platform/folder_chooser.h"

namespace trellon {
namespace {

TEST(UserDialogsTest, FilterPairsBecomeQtFilters) {
  struct Case {
    const char* pairs;
    const char* qt;
  };
  for (const Case& c : {Case{"MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||",
                             "MyType Files (*.avi);;All Files (*)"},
                        Case{"Videos|*.avi;*.wmv||", "Videos (*.avi *.wmv)"}, Case{"", ""}}) {
    EXPECT_EQ(QtFilterFromPairs(c.pairs), c.qt) << c.pairs;
  }
}

// The "AVI" button's open-file dialog: what the person sees before touching it, then Enter on the
// pattern in the file-name box (no "file not found"), on a pattern typed there (it filters the
// listing), and on a file name.
TEST(UserDialogsTest, TheOpenFileDialogStartsWithThePatternInItsFileNameBoxAndFiltersByIt) {
  testing::TempFolder folder;
  testing::WriteText(folder / "clip.avi", "");
  std::filesystem::current_path(folder.path());  // the dialog lists the working directory
  QString fileName;
  QStringList filters;
  QString suffix;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool owned = true;
  bool openAfterPattern = false;
  QStringList listingPatterns;
  bool warned = false;
  // A message box that should not come is answered, so the test ends either way.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      warned = true;
      message->reject();
    }
  });
  answer.start(200);
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    fileName = box->text();
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    mode = dialog->fileMode();
    owned = dialog->parentWidget() != nullptr;
    QTest::keyClick(box, Qt::Key_Return);
    openAfterPattern = dialog->isVisible();
    box->setText(QStringLiteral("cl*"));
    QTest::keyClick(box, Qt::Key_Return);
    listingPatterns = dialog->findChild<QFileSystemModel*>()->nameFilters();
    box->setText(QStringLiteral("clip.avi"));
    QTest::keyClick(box, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });

  QtUserDialogs dialogs;
  const std::optional<std::string> chosen =
      dialogs.OpenFile("MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||", "avi", "*.avi");

  EXPECT_EQ(fileName, "*.avi");
  EXPECT_EQ(filters, QStringList({"MyType Files (*.avi)", "All Files (*)"}));
  EXPECT_EQ(suffix, "avi");
  EXPECT_EQ(mode, QFileDialog::ExistingFile) << "the file must exist";
  EXPECT_FALSE(owned) << "no owner window";
  EXPECT_TRUE(openAfterPattern);
  EXPECT_FALSE(warned) << "the pattern is no missing file";
  EXPECT_EQ(listingPatterns, QStringList({"cl*"})) << "a typed pattern filters the listing";
  EXPECT_EQ(chosen, folder / "clip.avi");
}

TEST(UserDialogsTest, FolderChooserShowsTheSelectedFoldersPathOnItsStatusLine) {
  testing::TempFolder folder;
  FolderChooser chooser(nullptr, QString::fromUtf8("폴더를 선택하세요."));
  EXPECT_EQ(chooser.windowTitle(), QString::fromUtf8("폴더를 선택하세요."));
  EXPECT_TRUE(chooser.selectedPath().isEmpty()) << "nothing preselected";

  auto* tree = chooser.findChild<QTreeView*>();
  auto* model = static_cast<QFileSystemModel*>(tree->model());
  const QString path = QString::fromStdString(folder.path().string());
  tree->setCurrentIndex(model->index(path));

  EXPECT_EQ(chooser.selectedPath(), path);
  bool shown = false;
  for (const QLabel* label : chooser.findChildren<QLabel*>()) shown |= label->text() == path;
  EXPECT_TRUE(shown) << "status line shows " << path.toStdString();
}

}  // namespace
}  // namespace trellon
