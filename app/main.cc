// trellon: the desktop program. One dialog over the vanishing-point estimator.
#include <iostream>
#include <string>
#include <vector>

#include "app/program_arguments.h"
#include "app/trellon_app.h"
#include "io/heap_settings.h"
#include "io/output_folder.h"

int main(int argc, char** argv) {
  trellon::KeepPictureBuffersInTheHeap();
  // Decided before anything changes the working directory (loading a folder does).
  trellon::OutputFolder();
  trellon::CTrellonApp app(argc, argv);  // takes Qt's own options out of argv

  trellon::ProgramArguments arguments;
  std::string error;
  if (!trellon::ParseProgramArguments(std::vector<std::string>(argv + 1, argv + argc), &arguments,
                                      &error)) {
    std::cerr << "trellon: " << error << "\n" << trellon::ProgramUsage();
    return 1;
  }
  if (arguments.help) {
    std::cout << trellon::ProgramUsage();
    return 0;
  }
  trellon::DialogServices services;
  services.method = arguments.method;
  return app.InitInstance(std::move(services));
}
