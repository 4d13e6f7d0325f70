/*
 * Runs lines through the decoder filter into a string stream and compares what arrives there. The
 * first test feeds whole and split lines from one thread, flushing after every piece, so that
 * holding back, dropping and early release each show. The second has two threads share one filter,
 * each through its own stream.
 */
#include "io/decoder_messages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace trellon {
namespace {

// What a stream with unit buffering (as std::cerr) passes on through the filter, written as
// `pieces`, each flushed as std::cerr flushes after every output.
std::string Passed(const std::vector<std::string>& pieces) {
  std::ostringstream target;
  // The filter keeps a bare pointer to target's buffer, so target is declared first and destroyed
  // last.
  const std::unique_ptr<std::streambuf> filter = MakeDecoderMessageFilter(target.rdbuf());
  std::ostream stream(filter.get());
  stream.setf(std::ios::unitbuf);
  for (const std::string& piece : pieces) stream << piece;
  return target.str();
}

TEST(DecoderMessagesTest, TheDecodersOwnLinesAreDroppedAndEverythingElsePasses) {
  // Ends in a newline, so this piece completes the held line; the "\n" piece after it is then the
  // empty line to drop.
  const std::string opencvError =
      "OpenCV(4.6.0) ./modules/imgcodecs/src/bitstrm.cpp:110: error: (-2:Unspecified error) "
      "Unexpected end of input stream in function 'readBlock'\n";
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string passed;
  };
  const Case cases[] = {
      {"imread's line and the empty line after it",
       {"imread_('", "cut.bmp", "'): can't read data: ", opencvError, "\n",
        "trellon-cli estimate: cannot read picture cut.bmp: damaged\n"},
       "trellon-cli estimate: cannot read picture cut.bmp: damaged\n"},
      {"imdecode's", {"imdecode_('", "<buffer>", "'): can't read header: ", opencvError, "\n"}, ""},
      {"an empty line of our own stays", {"a\n", "\n", "b\n"}, "a\n\nb\n"},
      {"a line that only starts like it", {"im", "age 3 done\n"}, "image 3 done\n"},
      {"a progress line without a newline goes out when flushed",
       {"\r12/24 pictures"},
       "\r12/24 pictures"},
  };
  for (const Case& c : cases) EXPECT_EQ(Passed(c.pieces), c.passed) << c.what;
}

TEST(DecoderMessagesTest, EachThreadsLineIsItsOwn) {
  std::ostringstream target;
  const std::unique_ptr<std::streambuf> filter = MakeDecoderMessageFilter(target.rdbuf());
  constexpr int kLines = 200;
  auto write = [&](const std::string& line) {
    std::ostream stream(filter.get());
    for (int i = 0; i < kLines; ++i) {
      // Left unflushed, so the other thread may write between the halves: with one shared buffer,
      // "imr" and "our line" could join into "imrour line" and pass.
      stream << line.substr(0, 3);
      stream << line.substr(3) << std::flush;
    }
  };
  std::thread decoder(write, std::string("imread_('x'): can't read data\n"));
  std::thread ours(write, std::string("our line\n"));
  // Both threads must end before target is read; the lines that pass are identical, so their order
  // doesn't matter.
  decoder.join();
  ours.join();
  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += "our line\n";
  EXPECT_EQ(target.str(), expected);
}

}  // namespace
}  // namespace trellon
