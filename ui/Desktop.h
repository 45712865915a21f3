// The desktop program's start-up, for main().
#pragma once

// The desktop program (needs a display). Returns the process exit status.
int RunDesktop(int& argc, char** argv);
