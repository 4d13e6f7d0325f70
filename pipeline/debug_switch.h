// The process-wide debug switch: 1 at program start; the dialog copies its Debug box into it. Only
// the line-evidence stage and the line extension read it, to decide whether to show their windows,
// write their debug-only bitmaps and print the segment count.
#ifndef TRELLON_PIPELINE_DEBUG_SWITCH_H_
#define TRELLON_PIPELINE_DEBUG_SWITCH_H_

extern int g_bDebug;

#endif  // TRELLON_PIPELINE_DEBUG_SWITCH_H_
