// Machine: what the machine offers a run of many workers: its processors and
// its memory.
#pragma once

#include <QtGlobal>

// The processors this process may run on; at least 1.
int ProcessorCount();
// The machine's physical memory in bytes; 0 when it cannot be told.
qint64 PhysicalMemoryBytes();
