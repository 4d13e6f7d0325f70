// trellon: the desktop program. One dialog over the vanishing-point estimator.
#include "app/trellon_app.h"
#include "io/heap_settings.h"
#include "io/output_folder.h"

int main(int argc, char** argv) {
  trellon::KeepPictureBuffersInTheHeap();
  // Decided before anything changes the working directory (loading a folder does).
  trellon::OutputFolder();
  trellon::CTrellonApp app(argc, argv);
  return app.InitInstance();
}
