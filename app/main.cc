// trellon: the desktop program. One dialog over the vanishing-point estimator.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/program_arguments.h"
#include "app/trellon_app.h"
#include "io/decoder_messages.h"
#include "io/heap_settings.h"
#include "io/opencv_threads.h"
#include "io/output_folder.h"
#include "io/temporaries_in_flight.h"

int main(int argc, char** argv) {
  // First, so that Ctrl-C, a kill or exit() anywhere later leaves no temporary file behind.
  trellon::RemoveTemporariesOnSignals();
  const std::vector<std::string> given(argv + 1, argv + argc);
  // Help and version are answered before the toolkit looks for a display: they need none.
  if (const std::optional<std::string> information = trellon::InformationAskedFor(given)) {
    std::cout << *information;
    return 0;
  }
  // So is a mistake in the program's own arguments: it is named, with status 1, also without a
  // display, where the toolkit would end the program on finding none.
  trellon::ProgramArguments arguments;
  std::string error;
  if (!trellon::ParseProgramArguments(trellon::WithoutToolkitOptions(given), &arguments, &error)) {
    std::cerr << "trellon: " << error << "\n" << trellon::ProgramUsage();
    return 1;
  }
  std::error_code notThere;
  if (!arguments.folder.empty() && !std::filesystem::is_directory(arguments.folder, notThere)) {
    std::cerr << "trellon: \"" << arguments.folder << "\" is not a folder"
              << (notThere ? " (" + notThere.message() + ")" : std::string()) << "\n";
    return 1;
  }
  trellon::KeepPictureBuffersInTheHeap();
  trellon::KeepDecoderMessagesOffStandardError();
  trellon::KeepOpenCvOnTheCallingThread();
  // Decided before anything changes the working directory (loading a folder does).
  trellon::OutputFolder();
  trellon::CTrellonApp app(argc, argv);  // takes the toolkit's own options out of argv

  trellon::DialogServices services;
  services.method = arguments.method;
  services.startFolder = arguments.folder;
  return app.InitInstance(std::move(services));
}
