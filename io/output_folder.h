// The output folder: where every file the program writes goes (inspection bitmaps, "VP mark.bmp",
// "VP_Distance.txt", "ImageList.txt", ...), never the picture folder. Decided once, at the first
// call: TRELLON_OUTPUT_DIR when set and not empty, else "trellon-output" under the directory the
// program was started in. Call OutputFolder() at start, before anything changes the working
// directory.
#ifndef TRELLON_IO_OUTPUT_FOLDER_H_
#define TRELLON_IO_OUTPUT_FOLDER_H_

#include <string>

namespace trellon {

// Absolute path of the output folder (not created by this call).
const std::string& OutputFolder();

// OutputFolder()/name, creating the folder when needed (a failure to create it is left to the
// write that follows, which then fails quietly).
std::string OutputPath(const std::string& name);

}  // namespace trellon

#endif  // TRELLON_IO_OUTPUT_FOLDER_H_
