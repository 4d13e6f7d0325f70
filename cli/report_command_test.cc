#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/test_support.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;
using testing::WriteFile;

constexpr char kHeader[] =
    "name,width,height,x,y,score,found,gt_x,gt_y,distance,ms,method,source\n";

// Should `report` open `fifo` and wait for a writer, this opens the other end (after a moment)
// so the read ends and the test fails on its message instead of hanging.
class PipeWriterOfLastResort {
 public:
  explicit PipeWriterOfLastResort(std::string fifo)
      : thread_([this, fifo = std::move(fifo)] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
          while (!done_ && std::chrono::steady_clock::now() < deadline) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              close(fd);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~PipeWriterOfLastResort() {
    done_ = true;
    thread_.join();
  }
  PipeWriterOfLastResort(const PipeWriterOfLastResort&) = delete;
  PipeWriterOfLastResort& operator=(const PipeWriterOfLastResort&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// What is not a file of records is refused at once, as the other commands refuse it: a pipe
// would block the read, /dev/zero would fill the memory. Records that are not a picture's are
// refused naming the file and the line; nothing is written then.
TEST(ReportCommandTest, RefusesWhatIsNotAFileOfRecordsNamingTheFileAndLine) {
  TempFolder folder, output;
  ASSERT_EQ(mkfifo((folder / "pipe.csv").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.csv");
  const std::string good = "a.bmp,640,480,323,236,2.5,true,320,240,5,12.35,edges,edges\n";
  const struct {
    std::string file;
    std::string contents;  // written when not empty
    std::string message;
  } kCases[] = {
      {folder / "pipe.csv", "",
       "cannot read " + (folder / "pipe.csv") + ": not a regular file (a pipe or a device)"},
      {"/dev/zero", "", "cannot read /dev/zero: not a regular file (a pipe or a device)"},
      {folder / "folder.csv", "", "cannot read " + (folder / "folder.csv") + ": a folder"},
      {folder / "up.csv", kHeader + good + "../secret.bmp,640,480,1,2,0,false,,,,1,edges,\n",
       (folder / "up.csv") + ": line 3: the name \"../secret.bmp\" is not the name of a file "
                             "inside the pictures folder"},
      {folder / "zero.csv", kHeader + good + "b.bmp,0,480,1,2,0,false,5,5,,1,edges,\n",
       (folder / "zero.csv") + ": line 3: width \"0\" is not a whole number of at least 1 "
                               "(picture \"b.bmp\")"},
      {folder / "nan.csv",
       kHeader + std::string("b\x1b[2J.bmp,640,480,1,2,0,false,,,,nan,edges,\n"),
       (folder / "nan.csv") + ": line 2: ms \"nan\" is not a time of 0 ms or more "
                              "(picture \"b\\x1b[2J.bmp\")"},
  };
  for (const auto& c : kCases) {
    if (!c.contents.empty()) WriteFile(c.file, c.contents);
    const PipeWriterOfLastResort unblock(folder / "pipe.csv");
    const auto result = RunInProcess({"report", "--output", output.path(), "--html",
                                      output / "page.html", "--pictures", folder.path(), c.file});
    EXPECT_EQ(result.status, 2) << c.file << result.err;
    EXPECT_EQ(result.err, "trellon-cli report: " + c.message + "\n") << c.file;
    EXPECT_TRUE(fs::is_empty(output.path())) << c.file;
  }
}

// A spreadsheet saves CSV with a byte-order mark and shows a name quoted against formulas as
// text: such a file merges as the batch wrote it, the names as they were.
TEST(ReportCommandTest, MergesRecordsASpreadsheetSavedAndNamesThatLookLikeFormulas) {
  TempFolder folder, output;
  WriteFile(folder / "saved.csv",
            "\xEF\xBB\xBF" + std::string(kHeader) +
                "'=cmd.bmp,640,480,323,236,2.5,true,320,240,5,12.35,edges,edges\n"
                "'-x.bmp,640,480,10,10,2.5,true,13,14,5,1.5,edges,edges\n");
  const auto result = RunInProcess(
      {"report", "--output", output.path(), "--html", output / "page.html", folder / "saved.csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out).back(), "5.00");
  const std::string page = ReadFile(output / "page.html");
  for (const char* name : {">=cmd.bmp<", ">-x.bmp<"}) {
    EXPECT_NE(page.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace trellon::cli
