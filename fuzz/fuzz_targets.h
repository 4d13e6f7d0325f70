// The bodies of the fuzz targets, as plain functions so that the crash reproducers kept in
// fuzz/regressions/ run in the ordinary test suite too. Each returns normally for any input and
// aborts only when a result breaks its contract.
#ifndef TRELLON_FUZZ_FUZZ_TARGETS_H_
#define TRELLON_FUZZ_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>

namespace trellon {

// Makes the process-wide settings the targets rely on (decoder size limit, no inspection output).
void PrepareFuzzing();

// Arbitrary bytes as a ground-truth file, read through ReadGroundTruth.
void FuzzGroundTruth(const uint8_t* data, size_t size);
// Arbitrary bytes as a labels or predictions file (CSV or JSON), read through the table, labels and
// predictions readers: every label taken must be finite and above 0, every refusal must say why.
void FuzzLabels(const uint8_t* data, size_t size);
// Arbitrary bytes as the records CSV `report` merges, read through ParseRecordsCsv: every record
// taken names a file inside its folder, has a size of at least 1 x 1 and a time of 0 ms or more,
// and reads back from what the batch writes of it; the bytes as a file name survive the messages
// (one line), JSON and the CSV's formula quote.
void FuzzRecords(const uint8_t* data, size_t size);
// Arbitrary bytes decoded as a picture under a pixel limit (a header declaring more must be
// refused from the header, as too large); whatever decodes (small pictures only) goes to Process.
void FuzzPicture(const uint8_t* data, size_t size);
// Arbitrary bytes as a video file, opened and read, each of its first frames (small ones only)
// through the frame run of the programs: converted to colour, resized to a width of 640 and
// estimated with the method the file's last byte chooses.
void FuzzVideo(const uint8_t* data, size_t size);
// Arbitrary bytes as a picture of 1 to 1024 pixels a side for every estimation method, through
// the method estimator: the first byte chooses the method, the next two the width and two more
// the height (little-endian, minus one, modulo 1024); the rest, repeated, are the BGR pixels. The
// score must be finite, and a picture without an estimate must give the point (0, 0).
void FuzzMethods(const uint8_t* data, size_t size);

}  // namespace trellon

#endif  // TRELLON_FUZZ_FUZZ_TARGETS_H_
