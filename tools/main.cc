// trellon-scenes: renders synthetic walkway pictures with an exactly known vanishing point.
#include <iostream>
#include <string>
#include <vector>

#include "tools/scenes_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return trellon::scenes::RunScenesTool(arguments, std::cout, std::cerr);
}
