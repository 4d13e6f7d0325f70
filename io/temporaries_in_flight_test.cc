#include "io/temporaries_in_flight.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/atomic_file.h"
#include "io/temporary_file.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

int Entries(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// In a child process: one file written whole, one temporary still being written, then `end`.
// Whatever ends the child, the finished file stays and the temporary goes.
void WriteOneAndEndMidwayThroughAnother(const testing::TempFolder& folder, void (*end)()) {
  RemoveTemporariesOnSignals();
  if (!WriteFileAtomically(folder / "done.txt", "whole\n")) std::_Exit(3);
  TemporaryFile temporary;
  if (!temporary.Create(folder / "video.avi", nullptr)) std::_Exit(4);
  if (write(temporary.fd(), "frames", 6) != 6) std::_Exit(5);
  end();
  std::_Exit(6);  // not reached: each end stops the program
}

TEST(TemporariesInFlightTest, ASignalOrExitRemovesTheTemporariesAndEndsAsItWould) {
  const struct {
    const char* name;
    void (*end)();
    int signal;  // the signal that must end the program, or 0 for exit(7)
  } cases[] = {
      {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM},
      {"SIGINT", [] { raise(SIGINT); }, SIGINT},
      {"SIGHUP", [] { raise(SIGHUP); }, SIGHUP},
      {"SIGPIPE", [] { raise(SIGPIPE); }, SIGPIPE},
      // exit() skips the destructors of what is on the stack, as the line detector's fatal error
      // does.
      {"exit", [] { std::exit(7); }, 0},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    const auto endedAsItWould = [&](int status) {
      return c.signal != 0 ? WIFSIGNALED(status) && WTERMSIG(status) == c.signal
                           : WIFEXITED(status) && WEXITSTATUS(status) == 7;
    };
    EXPECT_EXIT(WriteOneAndEndMidwayThroughAnother(folder, c.end), endedAsItWould, "") << c.name;
    EXPECT_EQ(Entries(folder.path()), 1) << c.name;
    std::ifstream done(folder / "done.txt");
    std::string line;
    EXPECT_TRUE(std::getline(done, line) && line == "whole") << c.name;
  }
}

// A signal the program was started with ignored (nohup's SIGHUP) stays ignored.
TEST(TemporariesInFlightTest, AnIgnoredSignalStaysIgnored) {
  testing::TempFolder folder;
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        RemoveTemporariesOnSignals();
        TemporaryFile temporary;
        if (!temporary.Create(folder / "file", nullptr)) std::_Exit(4);
        raise(SIGHUP);
        std::_Exit(Entries(folder.path()) == 1 ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace trellon
