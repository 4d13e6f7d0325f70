// File-system services of the shell: the working directory (the picture folder), quiet deletion,
// one-level enumeration in the file system's own order, extension splitting and upper-casing.
// Names are UTF-8.
#ifndef TRELLON_APP_PLATFORM_FILE_SYSTEM_H_
#define TRELLON_APP_PLATFORM_FILE_SYSTEM_H_

#include <string>
#include <vector>

namespace trellon {

// False, with the working directory unchanged, when the folder cannot be made current.
bool SetWorkingDirectory(const std::string& folder);
std::string WorkingDirectory();
// Deletes a file; a missing or undeletable file is silently left alone.
void DeleteFileQuietly(const std::string& path);
// Names (files and sub-folders) of one folder in enumeration order, without "." and "..". False
// when the folder cannot be searched.
bool EnumerateFolder(const std::string& folder, std::vector<std::string>* names);
// The extension: from the last dot on, dot included; empty without a dot.
std::string ExtensionOf(const std::string& name);
// ASCII upper case.
std::string ToUpper(std::string text);
// The name with its extension, without the folder.
std::string FileNameOf(const std::string& path);

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_FILE_SYSTEM_H_
