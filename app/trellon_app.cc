#include "app/trellon_app.h"

#include <QFont>
#include <QMessageBox>

#include "app/platform/console_window.h"
#include "app/platform/dialog_loop.h"
#include "app/platform/image_windows.h"
#include "res/strings.h"

namespace trellon {

namespace {
// The dialog font's size in points; the layout's dialog units are measured in it.
constexpr int kDialogFontPoints = 9;
}  // namespace

CTrellonApp::CTrellonApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Trellon"));
  // The settings key the program declares; nothing stores settings under it.
  setOrganizationName(QString::fromUtf8(kSettingsKey));
  QFont font = QApplication::font();
  font.setPointSize(kDialogFontPoints);
  setFont(font);
}

int CTrellonApp::InitInstance(DialogServices services) {
  if (!OpenConsole()) {
    QMessageBox::information(nullptr, QStringLiteral("Trellon"),
                             QString::fromUtf8(kConsoleOpenFailedText), QMessageBox::Ok);
  }
  {
    CTrellonDlg dialog(std::move(services));
    mainWindow_ = &dialog;
    dialog.move(WorkAreaOf(dialog).topLeft());  // the image windows go to its right and below it
    RunDialogLoop(dialog);
    if (!CloseConsole()) {
      QMessageBox::information(nullptr, QStringLiteral("Trellon"),
                               QString::fromUtf8(kConsoleCloseFailedText), QMessageBox::Ok);
    }
    mainWindow_ = nullptr;
  }
  return 0;
}

}  // namespace trellon
