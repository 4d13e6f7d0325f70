// CTrellonDlg: the dataset tools behind the hidden buttons. "DB COLLECTION" starts a collection
// pass over the image list; the two list tools write "ImageList.txt" into the output folder, one
// line per bitmap of a chosen folder in the file system's order, annotated for cascade training
// ("path 1 0 0 31 23 ") or plain.
#include <cstdio>

#include "app/platform/window_timers.h"
#include "app/trellon_dlg.h"
#include "io/atomic_file.h"
#include "io/output_folder.h"

namespace trellon {

namespace {
constexpr int kCollectionPeriodMs = 10;
constexpr char kImageListName[] = "ImageList.txt";
constexpr char kAnnotatedLine[] = "%s 1 0 0 31 23 \n";
constexpr char kPlainLine[] = "%s\n";
}  // namespace

void CTrellonDlg::OnBnClickedDbCollection() {
  const std::string folder = BrowseForFolder();
  m_strCollectFolder.clear();
  if (folder.empty()) return;
  m_strCollectFolder = folder;
  timers_->SetTimer(kCollectionTimer, kCollectionPeriodMs);
}

void CTrellonDlg::OnBnClickedImageListTxt() { RunListTool(kAnnotatedLine); }

void CTrellonDlg::OnBnClickedImageListTxt2() { RunListTool(kPlainLine); }

void CTrellonDlg::OnBnClickedHogcascade() {}

void CTrellonDlg::RunListTool(const char* lineFormat) {
  const std::string folder = BrowseForFolder();
  if (folder.empty()) return;
  std::vector<std::string> extensions = {".bmp"};
  std::vector<std::string> paths;
  CollectImageFiles(folder, extensions, paths);
  std::string contents;
  for (const std::string& path : paths) {
    const int size = std::snprintf(nullptr, 0, lineFormat, path.c_str());
    std::string line(static_cast<size_t>(size), '\0');
    std::snprintf(line.data(), line.size() + 1, lineFormat, path.c_str());
    contents += line;
  }
  // A list file that cannot be written is skipped without a message.
  WriteFileAtomically(OutputPath(kImageListName), contents);
}

}  // namespace trellon
