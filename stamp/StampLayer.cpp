// StampLayer: the text stamp as the first layer.
#include "stamp/StampLayer.h"

#include "metadata/Exif.h"
#include "settings/SettingsBase.h"
#include "stamp/LogoLayer.h"

namespace {

// Lines held back until the photo's turn tells them.
class TLineRecorder : public ILogSink {
 public:
  explicit TLineRecorder(std::vector<TLoggedLine>& lines) : FLines(lines) {}
  void AddLine(const QString& text, bool force, bool stamp) override { FLines.push_back({text, force, stamp}); }

 private:
  std::vector<TLoggedLine>& FLines;
};

// What a text plan rests on besides its carry-in: the expanded lines and the
// one the block was measured by.
struct TTextBasis {
  QStringList Lines;
  int Longest = 0;
  bool operator==(const TTextBasis&) const = default;
};

}  // namespace

std::unique_ptr<IStampLayer> MakeStampLayer(TStampRenderer& renderer, const TSettingsValue& settings,
                                            TStampRequest request) {
  std::shared_ptr<const TLogoSource> logo = request.Logo;
  if (!logo) logo = LoadLogo(settings.Logo, nullptr);
  const int corner = request.Corner;
  std::unique_ptr<IStampLayer> text;
  if (!logo || LogoLayoutOf(settings.Logo) != llAlone)
    text = std::make_unique<TTextStampLayer>(renderer, settings, std::move(request));
  if (!logo) return text;
  return std::make_unique<TLogoStampLayer>(std::move(text), corner, settings.Logo, std::move(logo));
}

TTextStampLayer::TTextStampLayer(TStampRenderer& renderer, const TSettingsValue& settings, TStampRequest request)
    : FRenderer(renderer), FSettings(settings), FRequest(std::move(request)) {
  FRenderer.PrepareStampFont(settings);
  FFresh = TStampCarry::Of(FRenderer.CarryOver());
}

TLayerPlan TTextStampLayer::Plan(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw) {
  TLayerPlan result;
  result.Carry.In = result.Carry.Out = carryIn;
  TStampValueOptions values = FRequest.Values;
  values.PhotoPath = photo.Path;
  values.Counter = photo.Counter;
  const bool elsewhere = !photo.ValuesSize.isEmpty();
  values.PictureSize = elsewhere ? photo.ValuesSize : photo.Size;
  values.Orientation = elsewhere ? photo.ValuesOrientation : photo.Orientation;
  FLines = FRequest.Text;
  TLineRecorder log(result.Log);
  if (photo.Exif)
    ExpandStampLines(FLines, values, *photo.Exif, FSettings.SFont.CharacterCase, true, log);
  else
    FLines.clear();
  if (FLines.isEmpty()) return result;

  if (const auto* carried = carryIn.As<TStampRenderer::TCarryOver>()) FRenderer.Restore(*carried);
  bool fits = false;
  if (draw) {
    result.Plan =
        FRenderer.PlanStamp(photo.Size, FLines, FRequest.Corner, FRequest.Offset, photo.Orientation, FSettings);
    fits = !result.Plan.Empty();
  } else {
    fits = FRenderer.PlaceStamp(photo.Size, FLines, FRequest.Corner, FRequest.Offset, photo.Orientation, FSettings);
    result.Plan.Layout = FRenderer.LastLayout();  // where it would go, for a layer beside it
  }
  result.Answer = fits ? laPlanned : laDoesNotFit;
  result.Carry.Read = true;
  result.Carry.Out = TStampCarry::Of(FRenderer.CarryOver());
  result.Carry.Basis = TStampCarry::Of(TTextBasis{FLines, FRenderer.LastLayout().LongestLine});
  return result;
}

// What is carried decides only the line the block is measured by and, for a
// place outside the nine, the anchor (TStampRenderer::PlanStandsAfter).
bool TTextStampLayer::Stands(const TCarryRecord& made, const TStampCarry& carried) {
  const auto* from = made.In.As<TStampRenderer::TCarryOver>();
  const auto* to = carried.As<TStampRenderer::TCarryOver>();
  const auto* basis = made.Basis.As<TTextBasis>();
  if (!from || !to || !basis) return false;
  return FRenderer.PlanStandsAfter(*from, basis->Longest, *to, basis->Lines, FRequest.Corner);
}
