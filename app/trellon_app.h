// CTrellonApp: the application object. Its start routine opens the console (standard output here),
// runs the main dialog at the top-left of the work area until it ends (it blocks no other window:
// the image windows beside it stay usable), closes the console and ends the program.
#ifndef TRELLON_APP_TRELLON_APP_H_
#define TRELLON_APP_TRELLON_APP_H_

#include <QApplication>
#include <memory>

#include "app/trellon_dlg.h"

namespace trellon {

class CTrellonApp : public QApplication {
 public:
  CTrellonApp(int& argc, char** argv);
  // Runs the dialog until the person ends it; returns the process's exit status.
  int InitInstance(DialogServices services = DialogServices());
  // The dialog while it runs, else null.
  CTrellonDlg* mainWindow() const { return mainWindow_; }

 private:
  CTrellonDlg* mainWindow_ = nullptr;
};

}  // namespace trellon

#endif  // TRELLON_APP_TRELLON_APP_H_
