// Placeholder until the tags command lands.
#include <cstdio>

#include "app/Cli.h"

int RunTagsCommand(const QStringList&) {
  std::fprintf(stderr, "corvalen tags: not available yet\n");
  return 2;
}
