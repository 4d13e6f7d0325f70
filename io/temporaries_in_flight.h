// The temporary files being written right now (a report before its rename, a video while its
// frames go in), so that a program stopped by a signal removes them rather than leaving
// "NAME.tmp-XXXXXX" files behind. A fixed table that the signal handler can read without taking a
// lock or allocating: what a handler may do is unlink the names and end the program.
//
// Nothing here installs a handler by itself: a program (the command line, the dialog) asks for it
// once at start. A library loaded into someone else's process (the Python module) never does:
// there an interruption unwinds through the writers, which remove their own temporaries.
#ifndef TRELLON_IO_TEMPORARIES_IN_FLIGHT_H_
#define TRELLON_IO_TEMPORARIES_IN_FLIGHT_H_

namespace trellon {

// Notes `path` as a temporary that a signal must remove, before the file is made. Returns the slot
// to forget it by, or -1 when the table is full or the path too long (the file is then made all
// the same; only a signal could leave it behind). Safe from any thread.
int RememberTemporary(const char* path);

// The temporary of `slot` was renamed into place or removed; -1 does nothing.
void ForgetTemporary(int slot);

// Makes SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE remove the temporaries in flight and then end
// the program as the signal would have (same exit status, a core for SIGQUIT where cores are on),
// and exit() remove them too. A signal that the program was started with ignored (nohup, a
// background job) stays ignored. Once per process; later calls do nothing.
void RemoveTemporariesOnSignals();

}  // namespace trellon

#endif  // TRELLON_IO_TEMPORARIES_IN_FLIGHT_H_
