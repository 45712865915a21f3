// PhotoDecision: what becomes of one photo, decided from what is known of it
// before its picture is decoded. A run executes the decision; a dry run
// reports it and stops there.
#pragma once

#include <QString>

#include <atomic>

#include "settings/SettingsBase.h"
#include "stamp/StampLayer.h"

struct TSettingsValue;

// The stamped file's name as the destination holds it now. Looked at only by
// a dry run: a real run names its file in the photo's turn, by the same rules
// (TRunContext::StampedFileOptions), since another run may take a name meanwhile.
struct TDestinationFacts {
  bool Looked = false;
  QString Wanted;            // the stamped path the settings give
  bool Taken = false;        // something is there under that name
  bool Replaceable = false;  // it is a regular file that is none of the run's photos
  bool Damaged = false;      // that file is not a whole picture
  QString NextFree;          // the next free name, where Taken
};

// What becomes of the photos whose stamped file is in the destination
// already, for one run: the settings' choice, or where that is to ask, the
// answer once given (open until then). Every worker reads it; only the run's
// own thread answers.
class TExistingChoice {
 public:
  // A dry run asks nothing: an open question keeps both, as numbering does.
  void Start(TExistingOutputs chosen, bool dryRun) {
    FKind = chosen.Kind() == exAsk && dryRun ? exNumber : chosen.Kind();
  }
  TExistingKind Kind() const { return FKind; }
  bool Open() const { return FKind == exAsk; }
  void Answer(TExistingKind kind) { FKind = kind; }

 private:
  std::atomic<TExistingKind> FKind{exNumber};
};

struct TPhotoFacts {
  TPictureFacts Picture;
  bool Marked = false;  // it carries the mark of an earlier run
  TDestinationFacts Destination;
};

enum TSkipReason {
  srNone,            // stamped
  srAlreadyStamped,  // it carries the mark and stamping is not forced
  srMissingData,     // the stamp has nothing to draw for it
  srDoesNotFit,      // the stamp would not lie whole inside it
};

struct TPhotoDecision {
  TSkipReason Skip = srNone;
  TLayerPlan Stamp;      // what the layer planned, where it was asked
  QString OutputName;    // the stamped file's path
  bool Mending = false;  // it takes the place of a damaged file

  bool Stamps() const { return Skip == srNone; }
};

// Draw false: the plan says whether and where only (a dry run).
TPhotoDecision DecidePhoto(const TPhotoFacts& facts, const TSettingsValue& settings, IStampLayer& layer,
                           const TStampCarry& carryIn, bool draw);
