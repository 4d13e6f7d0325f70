// The process-wide debug switch: 1 at program start; the dialog copies its Debug box into it. It
// reaches the stages through the dialog's inspection (GuiInspection::Debug); no other program part
// reads or writes it, so estimators elsewhere decide their debug output by their own inspection.
#ifndef TRELLON_PIPELINE_DEBUG_SWITCH_H_
#define TRELLON_PIPELINE_DEBUG_SWITCH_H_

extern int g_bDebug;

#endif  // TRELLON_PIPELINE_DEBUG_SWITCH_H_
