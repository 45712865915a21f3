// ExistingQuestion: the run's one question about stamped files that are in
// the destination already, asked in a message box.
#pragma once

#include "engine/RunEvents.h"

class QWidget;

// Asks what becomes of the stamped files already in the destination, for the
// rest of the run: keep both (numbered, the default), replace, skip, or
// cancel the run (also Escape). Shown above an always-on-top window of the
// program (the progress window) where one shows, else owned by parent.
TExistingAnswer AskExistingOutputs(QWidget* parent, const TExistingQuestion& question);
