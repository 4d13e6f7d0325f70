// OpenCV's picture decoders write lines of their own on standard error when a file does not
// decode ("imread_('x.bmp'): can't read data: OpenCV(4.6.0) ..."), beside the program's own
// message naming the picture and why; and its logger warns of files it cannot open. The programs
// keep both off their standard error: the lines through std::cerr are held back by a filter, the
// logger is set to errors only.
#ifndef TRELLON_IO_DECODER_MESSAGES_H_
#define TRELLON_IO_DECODER_MESSAGES_H_

#include <memory>
#include <streambuf>

namespace trellon {

// Sets OpenCV's log level to errors and puts the filter between std::cerr and its buffer. Once
// per process, at start before any thread writes to std::cerr; later calls do nothing.
void KeepDecoderMessagesOffStandardError();

// The filter over `target` (not owned): every line passes unchanged, at once when it is flushed,
// except the decoders' own lines ("imread_(" or "imdecode_(" at the start, and the empty line
// they end with), which are dropped. Thread-safe; each thread's partial line is its own.
std::unique_ptr<std::streambuf> MakeDecoderMessageFilter(std::streambuf* target);

}  // namespace trellon

#endif  // TRELLON_IO_DECODER_MESSAGES_H_
