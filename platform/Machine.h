// Machine: what the machine offers a run of many workers: its processors and
// its memory.
#pragma once

#include <QString>
#include <QtGlobal>

// The processors this process may run on; at least 1.
int ProcessorCount();
// The machine's physical memory in bytes; 0 when it cannot be told.
qint64 PhysicalMemoryBytes();
// The memory this process can count on, in bytes: the least of the physical
// memory, the room its address-space limit leaves beside what it has mapped
// already, its data limit and its control group's memory limit. 0 when none
// can be told.
qint64 AvailableMemoryBytes();
// The memory limit of the control group that procCgroup (the text of
// /proc/self/cgroup) names, with the control groups' file system mounted at
// root: cgroup v2's memory.max, or v1's memory.limit_in_bytes, of the group
// and every group above it, the least one. 0: no limit ("max").
qint64 ControlGroupMemoryLimit(const QString& procCgroup, const QString& root);

// Under an address-space limit (ulimit -v), has the allocator keep few
// arenas: each thread's own arena reserves 64 MB of address space, so that
// a dozen workers had used up a 1 GB limit before holding any photo, and
// libraries that take a failed allocation for granted (fontconfig) then
// crashed. Called once at the start, before any thread.
void FitAllocatorToLimits();

// How a failure for want of memory is logged.
inline constexpr char kNoMemoryText[] = "not enough memory";
