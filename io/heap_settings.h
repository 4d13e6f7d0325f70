// Process-wide settings of the C library's allocator for work on pictures. Called once at program
// start, before any thread is made.
#ifndef TRELLON_IO_HEAP_SETTINGS_H_
#define TRELLON_IO_HEAP_SETTINGS_H_

namespace trellon {

// Every picture's run allocates and frees the same few megabyte-sized images. By default the
// allocator hands such blocks back to the system after each picture and faults them in again for
// the next (about 1200 page faults a picture at 640 x 480), and with parallel workers those faults
// queue on the one address space. Keeping blocks up to 32 MB in the heap, and up to 128 MB of
// free heap before giving it back, removes most of them; the resident set stays within a few
// percent of what it was.
void KeepPictureBuffersInTheHeap();

// Gives the heap's free memory back to the system now. Each of a batch's workers calls it once its
// estimators are gone, so that the workers return their memory side by side rather than the
// process's exit unmapping all of it on one core.
void GiveFreeHeapBack();

}  // namespace trellon

#endif  // TRELLON_IO_HEAP_SETTINGS_H_
