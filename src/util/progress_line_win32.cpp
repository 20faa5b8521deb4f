#include "util/progress_line.h"

// The Windows console would need its own handling of the line; the program's lines are enough there.
bool StandardErrorIsTerminal() { return false; }

int StandardErrorColumns() { return 0; }
