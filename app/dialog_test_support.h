// Test support for the dialog's tests: the Qt application on the offscreen platform, a temporary
// picture folder, scripted answers for the dialogs that wait for a person, small pictures with
// ground truth, small videos, and a dialog wired to all of them.
#ifndef TRELLON_APP_DIALOG_TEST_SUPPORT_H_
#define TRELLON_APP_DIALOG_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/gui_inspection.h"
#include "app/platform/user_dialogs.h"
#include "app/platform/window_timers.h"
#include "app/trellon_dlg.h"
#include "io/output_folder.h"
#include "testing/temp_folder.h"

namespace trellon::testing {

namespace fs = std::filesystem;

// One QApplication per test program, made before the first test and destroyed after the last
// one (inside main: Qt cannot be torn down among the exit handlers). The output folder is a fresh
// temporary folder, chosen before anything asks for it.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trellon-output-XXXXXX").string();
    output_ = mkdtemp(pattern.data());
    setenv("TRELLON_OUTPUT_DIR", output_.c_str(), 1);
    OutputFolder();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    cv::destroyAllWindows();
    app_.reset();
    std::error_code ignored;
    fs::remove_all(output_, ignored);
  }

 private:
  int argc_ = 1;
  char name_[16] = "trellon-test";
  char* argv_[2] = {name_, nullptr};
  std::string output_;
  std::unique_ptr<QApplication> app_;
};

// gtest owns registered environments.
inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A small picture with a few lines on it, so every stage has something to work on.
inline cv::Mat MakeScene(int width, int height, int seed = 0) {
  cv::Mat picture(height, width, CV_8UC3, cv::Scalar(90 + seed * 10, 120, 140));
  const cv::Point vanishing(width / 2 + seed, height / 3);
  for (int x = 0; x <= width; x += std::max(1, width / 4)) {  // pictures under 4 wide too
    cv::line(picture, cv::Point(x, height - 1), vanishing, cv::Scalar(240, 240, 240), 2);
  }
  return picture;
}

inline void WritePicture(const std::string& path, int width, int height, int seed = 0) {
  cv::imwrite(path, MakeScene(width, height, seed));
}

// Writes `frames` scenes of `size` at 25 frames per second; false when this OpenCV cannot write the
// format.
inline bool WriteVideo(const std::string& path, const char* fourcc, int frames,
                       cv::Size size = cv::Size(160, 120)) {
  cv::VideoWriter writer;
  try {
    writer.open(path, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), 25.0,
                size);
  } catch (const cv::Exception&) {
    return false;
  }
  if (!writer.isOpened()) return false;
  for (int i = 0; i < frames; ++i) writer.write(MakeScene(size.width, size.height, i % 40));
  writer.release();
  return true;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A ground-truth file with Windows line ends and (x, y) on its fifth line.
inline void WriteGroundTruthFile(const std::string& path, int x, int y) {
  WriteText(path,
            "frame\r\n0\r\n0\r\n0\r\n" + std::to_string(x) + " " + std::to_string(y) + "\r\n");
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers the person's dialogs from queues; an empty queue answers "cancel".
class ScriptedDialogs : public UserDialogs {
 public:
  std::string BrowseForFolder(QWidget* /*owner*/, const std::string& title) override {
    titles.push_back(title);
    if (folders.empty()) return std::string();
    std::string folder = folders.front();
    folders.pop_front();
    return folder;
  }
  std::optional<std::string> OpenFile(const std::string& filter,
                                      const std::string& /*defaultExtension*/,
                                      const std::string& /*initialName*/) override {
    filters.push_back(filter);
    if (files.empty()) return std::nullopt;
    std::string file = files.front();
    files.pop_front();
    return file;
  }
  void MessageBox(QWidget* /*owner*/, const std::string& text) override {
    messages.push_back(text);
  }

  std::deque<std::string> folders;
  std::deque<std::string> files;
  std::vector<std::string> messages;
  std::vector<std::string> titles;
  std::vector<std::string> filters;
};

// The dialog with scripted dialogs, console lines collected in `console`, camera 0 missing, and
// `startFolder` listed at start.
struct DialogRig {
  explicit DialogRig(const std::string& startFolder,
                     std::unique_ptr<Inspection> inspection = nullptr) {
    CTrellonDlg::SharedListIndex() = 0;
    DialogServices services;
    services.dialogs = dialogs;
    services.openCamera = [] { return std::make_unique<cv::VideoCapture>(); };
    services.inspection =
        inspection ? std::move(inspection)
                   : std::make_unique<GuiInspection>(
                         OutputFolder(), [this](const std::string& text) { console += text; });
    services.startFolder = startFolder;
    dialog = std::make_unique<CTrellonDlg>(std::move(services));
  }

  // Lets timers run until `done` holds or `timeoutMs` passes; false on time-out.
  template <typename Done>
  bool WaitUntil(Done done, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > timeoutMs) return false;
      QTest::qWait(5);
    }
    return true;
  }

  // Both "ImageList.txt" tools and the collection run, each pointed at `folder`; false when the
  // collection does not finish.
  bool RunDatasetTools(const std::string& folder) {
    for (auto tool :
         {&CTrellonDlg::OnBnClickedImageListTxt, &CTrellonDlg::OnBnClickedImageListTxt2}) {
      dialogs->folders.push_back(folder);
      (dialog.get()->*tool)();
    }
    dialogs->folders.push_back(folder);
    dialog->OnBnClickedDbCollection();
    return WaitUntil([&] { return !dialog->timers().IsActive(kCollectionTimer); });
  }

  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  std::string console;
  std::unique_ptr<CTrellonDlg> dialog;
};

inline std::vector<std::string> ListEntries(const CTrellonDlg& dialog) {
  std::vector<std::string> entries;
  entries.reserve(dialog.m_listImage->count());
  for (int i = 0; i < dialog.m_listImage->count(); ++i) {
    entries.push_back(dialog.m_listImage->item(i)->text().toStdString());
  }
  return entries;
}

}  // namespace trellon::testing

#endif  // TRELLON_APP_DIALOG_TEST_SUPPORT_H_
