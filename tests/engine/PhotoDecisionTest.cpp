// The decision for one photo: the mark, the layer's answer and the stamped
// file's name, from the photo's facts and the settings alone.

#include "engine/PhotoDecision.h"

#include "settings/SettingsBase.h"

#include <gtest/gtest.h>

namespace {

// A layer that answers as told and counts how often it was asked.
class TToldLayer : public IStampLayer {
 public:
  explicit TToldLayer(TLayerAnswer answer) : FAnswer(answer) {}
  TStampCarry Fresh() const override { return TStampCarry::Of(0); }
  // Hands out a carry one higher than the one that came in, so a single call starting from Fresh()
  // turns 0 into 1 and shows up in the decision. As<int>() is dereferenced unchecked, so carryIn
  // must hold an int.
  TLayerPlan Plan(const TPictureFacts&, const TStampCarry& carryIn, bool) override {
    ++Asked;
    TLayerPlan plan;
    plan.Answer = FAnswer;
    plan.Carry = {true, carryIn, TStampCarry::Of(*carryIn.As<int>() + 1), {}};
    return plan;
  }
  int Asked = 0;

 private:
  TLayerAnswer FAnswer;
};

enum TThere { thNothing, thWhole, thDamaged, thNotAFile, thNotLooked };

// Only thWhole and thDamaged may be replaced; thNotAFile is taken but must be left alone.
// thNotLooked reports the name as not taken, like thNothing, and only Looked tells the two apart.
// NextFree is filled only when the name is taken.
TDestinationFacts There(TThere there) {
  TDestinationFacts d;
  d.Looked = there != thNotLooked;
  d.Wanted = QStringLiteral("/out/Stamped/a.jpg");
  d.Taken = there != thNothing && there != thNotLooked;
  d.Replaceable = there == thWhole || there == thDamaged;
  d.Damaged = there == thDamaged;
  if (d.Taken) d.NextFree = QStringLiteral("/out/Stamped/a (2).jpg");
  return d;
}

TEST(PhotoDecision, TheMarkThePlanAndTheName) {
  struct TCase {
    const char* name;
    bool marked, force;
    TExistingKind existing;
    TLayerAnswer answer;
    TThere there;
    TSkipReason skip;
    // False only for the marked photo without force: the mark settles it before the layer is
    // asked.
    bool asked;
    // The last part of the output path. A photo skipped by the layer's answer still gets a name;
    // one skipped for its mark gets none.
    const char* output;
    // True only when a damaged file meets exSkip. Under exReplace the same file is overwritten
    // without counting as mended.
    bool mending;
  } cases[] = {
      {"fresh photo", false, false, exNumber, laPlanned, thNothing, srNone, true, "a.jpg", false},
      {"marked", true, false, exNumber, laPlanned, thNothing, srAlreadyStamped, false, "", false},
      {"marked, forced", true, true, exNumber, laPlanned, thNothing, srNone, true, "a.jpg", false},
      {"missing data", false, false, exNumber, laNothing, thNothing, srMissingData, true, "a.jpg", false},
      {"does not fit", false, false, exNumber, laDoesNotFit, thNothing, srDoesNotFit, true, "a.jpg", false},
      {"name taken", false, false, exNumber, laPlanned, thWhole, srNone, true, "a (2).jpg", false},
      {"overwritten", false, false, exReplace, laPlanned, thWhole, srNone, true, "a.jpg", false},
      {"a folder is not overwritten", false, false, exReplace, laPlanned, thNotAFile, srNone, true, "a (2).jpg", false},
      {"damaged, mended", false, false, exSkip, laPlanned, thDamaged, srNone, true, "a.jpg", true},
      {"damaged, overwritten", false, false, exReplace, laPlanned, thDamaged, srNone, true, "a.jpg", false},
      {"skipping keeps a whole file", false, false, exSkip, laPlanned, thWhole, srNone, true, "a (2).jpg", false},
      {"a question is not asked in a dry run", false, false, exAsk, laPlanned, thWhole, srNone, true, "a (2).jpg",
       false},
      {"named in its turn", false, false, exNumber, laPlanned, thNotLooked, srNone, true, "a.jpg", false},
  };
  // Settings, facts and layer are made anew for each row, so Asked starts at 0 and no row can
  // affect the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSettings settings;
    settings.Common.ForceStamp = c.force;
    settings.Common.Existing = c.existing;
    TPhotoFacts facts;
    facts.Marked = c.marked;
    facts.Destination = There(c.there);
    TToldLayer layer(c.answer);
    const TPhotoDecision d = DecidePhoto(facts, settings, layer, layer.Fresh(), false);
    EXPECT_EQ(d.Skip, c.skip);
    EXPECT_EQ(d.Stamps(), c.skip == srNone);
    EXPECT_EQ(layer.Asked, c.asked ? 1 : 0);
    EXPECT_EQ(d.Stamp.Carry.Read, c.asked);
    // An unasked layer must leave the carry as it came in, 0; an asked one gives 0 + 1 = 1.
    EXPECT_EQ(d.Stamp.Carry.Out, TStampCarry::Of(c.asked ? 1 : 0));
    EXPECT_EQ(d.OutputName.section('/', -1), QString::fromUtf8(c.output));
    EXPECT_EQ(d.Mending, c.mending);
  }
}

}  // namespace
