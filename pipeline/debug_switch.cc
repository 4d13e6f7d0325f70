/*
 * Defines the storage for the debug flag, on at start.
 */
#include "pipeline/debug_switch.h"

int g_bDebug = 1;
