#include "app/platform/dialog_loop.h"

#include <QDialog>
#include <QEventLoop>

namespace trellon {

int RunDialogLoop(QDialog& dialog) {
  // QDialog::exec would make the dialog application-modal and lock every other window out.
  dialog.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::exit);
  dialog.show();
  loop.exec(QEventLoop::DialogExec);
  return dialog.result();
}

}  // namespace trellon
