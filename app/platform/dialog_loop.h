// The dialog's own message loop. The dialog is the program's one dialog and the loop ends with it,
// but it blocks no other top-level window: the image library's windows beside it take clicks, keys
// and the window manager's close command while it runs, as they do on a platform where a modal
// dialog disables only its owner window and this dialog has none.
#ifndef TRELLON_APP_PLATFORM_DIALOG_LOOP_H_
#define TRELLON_APP_PLATFORM_DIALOG_LOOP_H_

class QDialog;

namespace trellon {

// Shows `dialog` and handles events until it ends (accept, reject or its close command); returns
// its result code.
int RunDialogLoop(QDialog& dialog);

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_DIALOG_LOOP_H_
