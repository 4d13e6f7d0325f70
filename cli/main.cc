// trellon-cli: estimate, batch, report and video without a screen. See cli/commands.h.
#include <unistd.h>

#include <iostream>

#include "cli/commands.h"
#include "cli/video_module_loader.h"
#include "io/decoder_messages.h"
#include "io/heap_settings.h"
#include "io/opencv_threads.h"
#include "io/output_folder.h"
#include "io/temporaries_in_flight.h"

int main(int argc, char** argv) {
  // First, so that Ctrl-C, a kill or exit() anywhere later leaves no temporary file behind.
  trellon::RemoveTemporariesOnSignals();
  trellon::KeepPictureBuffersInTheHeap();
  trellon::KeepOpenCvOnTheCallingThread();
  // The output folder is decided once, against the directory the program was started in.
  trellon::OutputFolder();
  // The command names unreadable inputs itself; OpenCV's own lines would only repeat it.
  trellon::KeepDecoderMessagesOffStandardError();
  trellon::Console console(std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  const int status = trellon::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), console,
                                          trellon::cli::LoadVideoReader);
  std::cout.flush();
  return status;
}
