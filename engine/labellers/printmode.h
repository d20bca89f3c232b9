// Print mode: what the front end does around a production run (machine
// identity and labeller modes from the settings file, the run's resets,
// the controller's conveyor and pack sensor), and the switches that act on
// the whole run.
#pragma once
#include <windows.h>
#include "qvprtdll.h"

#define PRINT_COND_SECTION "Print Condition"
