// PhotoDecision: the mark, the stamp's plan, the name, in that order.
#include "engine/PhotoDecision.h"

#include "settings/SettingsBase.h"

namespace {

// With the skip, a damaged file is no finished work: the stamped file takes
// its place. With replacing, a regular file that is none of the run's
// photos is replaced. Otherwise (numbering, or a question not asked in a dry
// run) a taken name gives way to the next free one.
void Name(const TDestinationFacts& there, const TSettingsValue& settings, TPhotoDecision& d) {
  d.OutputName = there.Wanted;
  if (!there.Looked || !there.Taken) return;
  const TExistingKind existing = settings.Common.Existing.Kind();
  d.Mending = existing == exSkip && there.Replaceable && there.Damaged;
  const bool replaced = (existing == exReplace && there.Replaceable) || d.Mending;
  if (!replaced) d.OutputName = there.NextFree;
}

TSkipReason SkipFor(TLayerAnswer answer) {
  switch (answer) {
    case laNothing:
      return srMissingData;
    case laDoesNotFit:
      return srDoesNotFit;
    case laPlanned:
      break;
  }
  return srNone;
}

}  // namespace

TPhotoDecision DecidePhoto(const TPhotoFacts& facts, const TSettingsValue& settings, IStampLayer& layer,
                           const TStampCarry& carryIn, bool draw) {
  TPhotoDecision d;
  d.Stamp.Carry.In = d.Stamp.Carry.Out = carryIn;
  if (!settings.Common.ForceStamp && facts.Marked) {
    d.Skip = srAlreadyStamped;
    return d;
  }
  d.Stamp = layer.Plan(facts.Picture, carryIn, draw);
  d.Skip = SkipFor(d.Stamp.Answer);
  Name(facts.Destination, settings, d);
  return d;
}
