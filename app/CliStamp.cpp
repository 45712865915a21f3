// Placeholder until the stamp command lands.
#include <cstdio>

#include "app/Cli.h"

int RunStampCommand(const QStringList&) {
  std::fprintf(stderr, "corvalen stamp: not available yet\n");
  return 2;
}
