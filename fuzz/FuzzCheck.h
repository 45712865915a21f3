// Check(condition) for the fuzz targets: a failed check names the condition
// and its line before stopping, so a reproducer explains itself.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void CheckAt(bool Condition, const char *What, int Line) {
  if (Condition) return;
  std::fprintf(stderr, "check failed at line %d: %s\n", Line, What);
  std::abort();
}
#define Check(Condition) CheckAt(Condition, #Condition, __LINE__)
