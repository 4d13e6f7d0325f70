// CTrellonDlg: the image list. A loaded folder becomes the working directory; its "*.bmp" entries
// are listed by bare name (sub-folders in brackets), sorted ignoring letter case; selecting one
// runs the still-image run; "Delete Image" removes the selected file and keeps its name listed.
#include <QListWidget>
#include <QSignalBlocker>

#include "app/platform/file_system.h"
#include "app/platform/user_dialogs.h"
#include "app/trellon_dlg.h"
#include "evaluation/picture_list.h"
#include "res/strings.h"

namespace trellon {

namespace {
// Where a list item keeps its entry's name as the file system gave it.
constexpr int kEntryNameRole = Qt::UserRole;
}  // namespace

std::string CTrellonDlg::BrowseForFolder() {
  return services_.dialogs->BrowseForFolder(this, kFolderChooserTitle);
}

void CTrellonDlg::FillPictureList(const std::string& folder) {
  if (folder.empty()) return;
  // A folder that cannot be made current leaves the working directory as it was, and that is
  // what gets listed.
  SetWorkingDirectory(folder);
  const std::vector<std::string> entries = ListPictures(".");
  {
    // Filling the list is not a selection by the person.
    const QSignalBlocker quiet(m_listImage);
    m_listImage->clear();
    for (const std::string& entry : entries) {
      // The shown text is the name read as UTF-8; a name that is not valid UTF-8 would come back
      // from it as other bytes and could name a different file, so the name itself rides along.
      auto* item = new QListWidgetItem(QString::fromStdString(entry));
      item->setData(kEntryNameRole, QByteArray(entry.data(), static_cast<int>(entry.size())));
      m_listImage->addItem(item);
    }
  }
  SetControlText(IDC_NUM_IMAGE, std::to_string(entries.size()));
}

std::string CTrellonDlg::ListEntryName(int index) const {
  const QListWidgetItem* item = m_listImage->item(index);
  if (item == nullptr) return std::string();
  const QByteArray name = item->data(kEntryNameRole).toByteArray();
  return name.isNull() ? item->text().toStdString() : name.toStdString();
}

void CTrellonDlg::CollectImageFiles(const std::string& folder, std::vector<std::string>& extensions,
                                    std::vector<std::string>& output) {
  for (std::string& extension : extensions) extension = ToUpper(extension);
  std::vector<std::string> names;
  if (!EnumerateFolder(folder, &names)) return;
  output.clear();
  const std::string prefix = folder + "/";
  for (const std::string& name : names) {
    const std::string extension = ToUpper(ExtensionOf(name));
    for (const std::string& wanted : extensions) {
      if (extension == wanted) {
        output.push_back(prefix + name);
        break;
      }
    }
  }
}

void CTrellonDlg::OnBnClickedImageLoad() { FillPictureList(BrowseForFolder()); }

void CTrellonDlg::OnLbnSelchangeListImage() {
  const int index = m_listImage->currentRow();
  m_pEstimator->voteStage->Reset();
  RunStillImage(index);
  InvalidatePicture();
}

void CTrellonDlg::OnBnClickedDeleteImage() {
  const int selection = m_listImage->currentRow();
  if (selection < 0 || selection >= m_listImage->count()) return;
  const std::string entry = ListEntryName(selection);
  // A bracketed entry is a sub-folder; its text is no file name (a file really named "[x.bmp]" is
  // not listed and must not go).
  if (IsFolderEntry(entry)) return;
  DeleteFileQuietly(entry);
}

}  // namespace trellon
