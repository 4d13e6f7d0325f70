// The batch and compare pages opened in a real browser: headless Chromium (Debian's chromium,
// installed by scripts/install-deps.sh; TRELLON_CHROMIUM names another) renders the page the
// command line wrote, its script runs, and its screenshot shows the thumbnails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "cli/test_support.h"

namespace trellon::cli {
namespace {

using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;

// Long enough for a cold start on a loaded machine; a browser that hangs is a failure.
constexpr auto kBrowserTimeLimit = std::chrono::seconds(120);

std::string Browser() {
  const char* chosen = std::getenv("TRELLON_CHROMIUM");
  return chosen != nullptr && *chosen != '\0' ? chosen : "chromium";
}

// Runs the browser headless on `page` with `mode` ("--dump-dom", "--screenshot=FILE"), standard
// output into `outPath`. A fresh profile each time, and nothing that reaches the network. Returns
// the exit status, or -1 when it could not be started or ran too long.
int RunBrowser(const std::string& page, const std::string& mode, const std::string& profile,
               const std::string& outPath, const std::string& errPath) {
  std::vector<std::string> args = {Browser(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile,
                                   "--window-size=1280,1600",
                                   mode,
                                   "file://" + page};
  // Chromium refuses to start as root with its sandbox; users are not root, so it keeps it then.
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its helpers end with it
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (started != 0) return -1;

  const auto deadline = std::chrono::steady_clock::now() + kBrowserTimeLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A gallery item as the browser left it.
struct Item {
  int order = -1;
  double error = -1;  // -1: none
  bool hidden = false;
};

std::string Attribute(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const size_t begin = at + name.size() + 3;
  return tag.substr(begin, tag.find('"', begin) - begin);
}

// The items of the DOM's galleries, in the DOM's order.
std::vector<Item> Items(const std::string& dom, const std::string& tagStart) {
  std::vector<Item> items;
  for (size_t at = dom.find(tagStart); at != std::string::npos; at = dom.find(tagStart, at + 1)) {
    const std::string tag = dom.substr(at, dom.find('>', at) - at);
    Item item;
    item.order = std::stoi(Attribute(tag, "data-order"));
    const std::string error = Attribute(tag, "data-error");
    if (!error.empty()) item.error = std::stod(error);
    item.hidden = tag.find(" hidden") != std::string::npos;
    items.push_back(item);
  }
  return items;
}

class HtmlPageBrowserTest : public ::testing::Test {
 protected:
  // The DOM after the page's script ran; `page` may end in "#sort=name&above=0.1".
  std::string DumpDom(const std::string& page) {
    const std::string dom = folder_ / "dom.html";
    const int status =
        RunBrowser(page, "--dump-dom", folder_ / "profile-dom", dom, folder_ / "dom-err.txt");
    EXPECT_EQ(status, 0) << Browser() << " did not render " << page << " (is chromium installed? "
                         << "scripts/install-deps.sh installs it): "
                         << ReadFile(folder_ / "dom-err.txt");
    return ReadFile(dom);
  }

  TempFolder folder_;
};

TEST_F(HtmlPageBrowserTest, TheBatchPageRendersItsGalleryAndThumbnails) {
  const std::string page = folder_ / "batch.html";
  const auto batch =
      RunInProcess({"batch", "--output", folder_.path(), "--html", page, testing::DemoSceneDir()});
  ASSERT_EQ(batch.status, 0) << batch.err;

  const std::string dom = DumpDom(page);
  EXPECT_NE(dom.find("id=\"gallery\""), std::string::npos) << dom.substr(0, 2000);
  EXPECT_EQ(Count(dom, "<figure class=\"item"), 24u);
  // The script ran: it showed the controls and counted what they show.
  EXPECT_NE(dom.find("<span id=\"shown\">24 of 24 shown</span>"), std::string::npos);
  EXPECT_EQ(dom.find("id=\"controls\" hidden"), std::string::npos);

  // The script sorts by name and hides the errors at or below the one asked for.
  std::vector<double> errors;
  for (const Item& item : Items(dom, "<figure class=\"item")) errors.push_back(item.error);
  ASSERT_EQ(errors.size(), 24u);
  EXPECT_TRUE(std::is_sorted(errors.rbegin(), errors.rend())) << "worst first";
  // A limit the page's script reads back as the same number.
  char limitText[32];
  std::snprintf(limitText, sizeof limitText, "%.9g", errors[5]);
  const double limit = std::stod(limitText);
  const auto above = static_cast<size_t>(
      std::count_if(errors.begin(), errors.end(), [limit](double e) { return e > limit; }));
  const std::string sorted = DumpDom(page + "#sort=name&above=" + limitText);
  const std::vector<Item> byName = Items(sorted, "<figure class=\"item");
  ASSERT_EQ(byName.size(), 24u);
  size_t shown = 0;
  for (size_t i = 0; i < byName.size(); ++i) {
    EXPECT_EQ(byName[i].order, static_cast<int>(i)) << "in the list's order";
    EXPECT_EQ(byName[i].hidden, !(byName[i].error > limit)) << i;
    shown += byName[i].hidden ? 0 : 1;
  }
  EXPECT_EQ(shown, above);
  EXPECT_NE(sorted.find(">" + std::to_string(above) + " of 24 shown<"), std::string::npos);

  const std::string screenshot = folder_ / "batch.png";
  ASSERT_EQ(RunBrowser(page, "--screenshot=" + screenshot, folder_ / "profile-shot",
                       folder_ / "shot-out.txt", folder_ / "shot-err.txt"),
            0)
      << ReadFile(folder_ / "shot-err.txt");
  const cv::Mat shot = cv::imread(screenshot, cv::IMREAD_COLOR);
  ASSERT_EQ(shot.size(), cv::Size(1280, 1600));
  cv::Scalar mean, deviation;
  cv::meanStdDev(shot, mean, deviation);
  EXPECT_GT(deviation[0] + deviation[1] + deviation[2], 60) << "a blank screenshot";
  // The thumbnails decoded: the pictures' sky and grass, and the estimates' green discs.
  int green = 0;
  shot.forEach<cv::Vec3b>([&green](const cv::Vec3b& p, const int*) {
    if (p[1] > 200 && p[0] < 70 && p[2] < 70) ++green;
  });
  EXPECT_GT(green, 100) << "no estimate's disc is visible";
}

TEST_F(HtmlPageBrowserTest, TheComparePageRendersEachMethodsRow) {
  const std::string page = folder_ / "compare.html";
  const auto compare = RunInProcess(
      {"compare", "--methods", "edges,fused", "--html", page, testing::DemoSceneDir()});
  ASSERT_EQ(compare.status, 0) << compare.err;
  const std::string dom = DumpDom(page);
  EXPECT_EQ(Count(dom, "<tr class=\"item\""), 24u) << dom.substr(0, 2000);
  EXPECT_EQ(Count(dom, "<img src=\"data:image/jpeg;base64,"), 48u);
  EXPECT_NE(dom.find("<span id=\"shown\">24 of 24 shown</span>"), std::string::npos);
}

}  // namespace
}  // namespace trellon::cli
