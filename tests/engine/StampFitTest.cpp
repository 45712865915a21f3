// The stamp lies whole inside the photo, for every orientation, or the photo
// is skipped with a line of its own; and the automatic size follows the photo
// as the viewer sees it.
#include "tests/support/BatchRun.h"

#include <algorithm>
#include <cstdlib>

#include "stamp/StampRender.h"

namespace {

constexpr int kGrey = 128;

// Where the decoded photo differs from the plain grey it was made of, as the
// viewer sees it (luminance, which the chroma subsampling leaves alone).
QRect StampSeen(const QImage& stored, int orientation) {
  const int W = stored.width(), H = stored.height();
  QRect seen;
  for (int y = 0; y < H; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(stored.constScanLine(y));
    for (int x = 0; x < W; ++x) {
      const QRgb p = row[x];
      if (std::abs(qGray(p) - kGrey) <= 40) continue;
      // Where the viewer sees this stored pixel once the orientation is applied.
      QPoint v;
      switch (orientation) {
        case 2:
          v = {W - 1 - x, y};
          break;
        case 3:
          v = {W - 1 - x, H - 1 - y};
          break;
        case 4:
          v = {x, H - 1 - y};
          break;
        case 5:
          v = {y, x};
          break;
        case 6:
          v = {H - 1 - y, x};
          break;
        case 7:
          v = {H - 1 - y, W - 1 - x};
          break;
        case 8:
          v = {y, W - 1 - x};
          break;
        default:
          v = {x, y};
          break;
      }
      seen |= QRect(v, QSize(1, 1));
    }
  }
  return seen;
}

// A plain grey photo of the seen size, stored turned for the orientation.
QByteArray GreyPhoto(QSize seen, int orientation) {
  QImage stored(orientation >= 5 ? seen.transposed() : seen, QImage::Format_RGB32);
  stored.fill(qRgb(kGrey, kGrey, kGrey));
  TJPEGImageEx image;
  image.Assign(stored);
  image.CompressionQuality = 95;
  image.ExifData().SetOrientation(TTiffOrientation(orientation));
  QTemporaryDir dir;
  image.SaveToFile(dir.filePath("p.jpg"));
  return ReadFile(dir.filePath("p.jpg"));
}

void FitSettings(TSettings& s, const QString& size) {
  s.SetDefaults();
  s.Log.FailsOnly = false;
  s.Common.OpenFolder = false;
  s.SFont.Name = "Arial";
  s.SFont.Size = size;
  s.SFont.Background = true;
  s.SFont.ColorText = clWhite;
  s.SFont.ColorBackground = RGBToColor(0, 0, 160);
}

const QString kText = QStringLiteral("Corvalen 2026");

// The block of the text at a fixed size, measured on a photo with room to spare.
QSize BlockAt(const QString& size) {
  TSettings s;
  FitSettings(s, size);
  TStampRenderer renderer;
  renderer.PrepareStampFont(s);
  QImage big(2000, 2000, QImage::Format_RGB32);
  EXPECT_TRUE(renderer.RenderStamp(big, {kText}, scTopLeft, QPoint(0, 0), 1, s));
  return renderer.LastLayout().Block;
}

TEST(StampFit, TheStampLiesWholeInsideOrThePhotoIsSkipped) {
  const QSize b = BlockAt("20");  // the fixed size of the rows at the limit
  enum { drawn, skipped };
  const struct {
    const char* what;
    QSize photo;  // as the viewer sees it
    QPoint offset;
    int corner;
    const char* size;
    int expected;
  } rows[] = {
      {"offset beyond half the photo, room left", {1024, 768}, {560, 20}, scBottomRight, "Auto", drawn},
      {"no room at the automatic size: it shrinks", {1024, 768}, {900, 700}, scTopLeft, "Auto", drawn},
      {"no room at a fixed size", {1024, 768}, {900, 20}, scTopRight, "60", skipped},
      {"at the limit", {1024, 768}, {1024 - b.width(), 768 - b.height()}, scBottomLeft, "20", drawn},
      {"one pixel past the limit across", {1024, 768}, {1024 - b.width() + 1, 0}, scBottomLeft, "20", skipped},
      {"one pixel past the limit down", {1024, 768}, {0, 768 - b.height() + 1}, scTopRight, "20", skipped},
      {"284 x 25 with the default offsets", {284, 25}, {20, 20}, scBottomRight, "Auto", skipped},
      {"284 x 25 without offsets", {284, 25}, {0, 0}, scBottomRight, "Auto", drawn},
      {"284 x 25 at a size taller than the photo", {284, 25}, {0, 0}, scTopLeft, "40", skipped},
      {"64 x 64 with the default offsets", {64, 64}, {20, 20}, scBottomRight, "Auto", skipped},
      {"64 x 64 with small offsets", {64, 64}, {2, 2}, scTopLeft, "Auto", drawn},
      {"64 x 64 at a fixed size", {64, 64}, {2, 2}, scTopLeft, "12", skipped},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QTemporaryDir dir;
    const QString src = dir.path() + "/src/", dst = dir.path() + "/dst/";
    for (int o = 1; o <= 8; ++o) ASSERT_TRUE(WriteFile(src + QString("o%1.jpg").arg(o), GreyPhoto(row.photo, o)));
    TSettings settings;
    FitSettings(settings, row.size);
    TRecordingLog log(settings);
    TFakeWindow window;
    const TBatchJob job{src, dst, {kText}, TStampCorner(row.corner), row.offset};
    const TBatchResult result = RunBatch(job, settings, log, window.Callbacks());
    EXPECT_EQ(result.StampedCount, row.expected == drawn ? 8 : 0);
    EXPECT_EQ(result.FailedCount, 0);

    QRect upright;
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(testing::Message() << "orientation " << o);
      const QString name = QString("o%1.jpg").arg(o);
      int lines = 0;
      for (const TLogCall& c : log.Calls) lines += c.Text.startsWith(src + name);
      EXPECT_EQ(lines, 1);
      if (row.expected == skipped) {
        EXPECT_TRUE(std::any_of(log.Calls.begin(), log.Calls.end(), [&](const TLogCall& c) {
          return c.Text == src + name + " skipped: the stamp does not fit inside the photo" && c.Force && c.Stamp;
        }));
        EXPECT_EQ(ReadFile(dst + "Unstamped/" + name), ReadFile(src + name));  // copied, unmarked
        EXPECT_FALSE(QFileInfo::exists(dst + "Stamped/" + name));
        continue;
      }
      TJPEGImage out;
      out.LoadFromFile(dst + "Stamped/" + name);
      const QRect seen = StampSeen(out.ToImage(), o);
      // Whole and inside: the box sits at the offsets from its corner and
      // keeps clear of the other edges (or meets them exactly, at the limit).
      ASSERT_FALSE(seen.isEmpty());
      EXPECT_TRUE(QRect(QPoint(0, 0), row.photo).contains(seen));
      const bool left = row.corner == scTopLeft || row.corner == scBottomLeft;
      const bool top = row.corner == scTopLeft || row.corner == scTopRight;
      EXPECT_EQ(left ? seen.left() : row.photo.width() - 1 - seen.right(), row.offset.x());
      EXPECT_EQ(top ? seen.top() : row.photo.height() - 1 - seen.bottom(), row.offset.y());
      if (QString(row.size) == "20") EXPECT_EQ(seen.size(), b);  // the block, neither cut nor stretched
      // Every orientation shows what the upright photo shows.
      if (o == 1)
        upright = seen;
      else
        EXPECT_EQ(seen, upright);
    }
  }
}

// The automatic size of a turned photo is the size of the same photo stored
// upright: a share of the width the viewer sees.
TEST(StampFit, AutomaticSizeFollowsTheWidthAsSeen) {
  TSettings settings;
  FitSettings(settings, "Auto");
  const QStringList lines{QStringLiteral("2016/03/02 10:05:00")};
  auto sizeFor = [&](QSize stored, int orientation) {
    TStampRenderer renderer;
    renderer.PrepareStampFont(settings);
    QImage photo(stored, QImage::Format_RGB32);
    photo.fill(0);
    EXPECT_TRUE(renderer.RenderStamp(photo, lines, scBottomRight, QPoint(20, 20), orientation, settings));
    return renderer.LastLayout();
  };
  for (const QSize seen : {QSize(3000, 2000), QSize(2000, 3000)}) {
    const TStampLayout upright = sizeFor(seen, 1);
    // 20 % of the seen width, as for any upright photo.
    EXPECT_GE(upright.Block.width() - 2, seen.width() / 5);
    EXPECT_LT(upright.Block.width(), seen.width() / 5 + seen.width() / 50);
    for (int o = 5; o <= 8; ++o) {
      SCOPED_TRACE(testing::Message() << seen.width() << " x " << seen.height() << " orientation " << o);
      EXPECT_NEAR(sizeFor(seen.transposed(), o).FontSize, upright.FontSize, 1);
    }
  }
}

}  // namespace
