// trellon-cli: the headless face of the pipeline. `RunCli` takes the arguments after the program
// name ("batch", "--jobs", "4", "DIR"), parses them with CLI11 into one of the commands and returns
// the exit status; the program's main and the tests both call it.
#ifndef TRELLON_CLI_COMMANDS_H_
#define TRELLON_CLI_COMMANDS_H_

#include <string>
#include <vector>

#include "evaluation/console.h"
#include "io/video_reader.h"

namespace trellon::cli {

// `videoReaders` gives the video command its readers: the program loads them from its video
// module (video_module_loader.h), the tests link them (MakeVideoFileReader).
int RunCli(const std::vector<std::string>& args, Console& console,
           const VideoReaderFactory& videoReaders);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_COMMANDS_H_
