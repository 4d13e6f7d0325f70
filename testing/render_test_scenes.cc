// Renders every test scene set that is not rendered yet, or the sets named on the command line,
// and prints each set's folder. The test fixture of the same name runs it once per build.
#include <exception>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "testing/test_scenes.h"

int main(int argc, char** argv) {
  std::vector<std::string> sets(argv + 1, argv + argc);
  if (sets.empty()) sets = trellon::testing::SceneSetNames();
  // One set per thread: the sets are independent and the largest takes a second or two.
  std::vector<std::future<std::string>> folders;
  folders.reserve(sets.size());
  for (const std::string& set : sets) {
    folders.push_back(std::async(std::launch::async,
                                 [set] { return trellon::testing::SceneFolder(set).string(); }));
  }
  int status = 0;
  for (auto& folder : folders) {
    try {
      std::cout << folder.get() << "\n";
    } catch (const std::exception& error) {
      std::cerr << "render_test_scenes: " << error.what() << "\n";
      status = 1;
    }
  }
  return status;
}
