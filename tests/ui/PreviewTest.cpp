// The preview window: the stamp text as typed, in the stamp's look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

#include "engine/BatchRun.h"
#include "metadata/ExifJPEGImageEx.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/PreviewRender.h"
#include "stamp/StampRender.h"
#include "tests/support/WidgetApplication.h"
#include "ui/PreviewWindow.h"

namespace {

TSFont Font(const QString& size = "Auto", int characterCase = 0) {
  TSFont font = DefaultSFont();
  font.Size = size;
  font.CharacterCase = characterCase;
  return font;
}

const QColor Fill(0xF0, 0xF0, 0xF0);

QFont FontAt(const QString& name, int points) {
  QFont f(name);
  f.setPixelSize(qRound(points * 96.0 / 72.0));
  return f;
}

// A sample photo blown up to a size that the preview decodes scaled, with
// the sample's EXIF data (orientation included), written into the folder.
QString BigPhoto(const QString& sample, const QString& folder, const QString& name, int factor) {
  TJPEGImageEx source;
  source.LoadFromFile(QStringLiteral(CORVALEN_SAMPLES_DIR "/") + sample);
  const QImage small = source.ToImage();
  TJPEGImageEx big;
  big.Assign(small.scaled(small.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  big.SetExifData(source.ExifData());
  big.CompressionQuality = 92;
  const QString path = QDir(folder).filePath(name);
  big.SaveToFile(path);
  return path;
}

// Each pixel the mean of a scale x scale square (the part inside at the edges).
QImage BoxDown(const QImage& full, int scale) {
  QImage out((full.width() + scale - 1) / scale, (full.height() + scale - 1) / scale, QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      int r = 0, g = 0, b = 0, n = 0;
      for (int j = y * scale; j < std::min(full.height(), (y + 1) * scale); ++j)
        for (int i = x * scale; i < std::min(full.width(), (x + 1) * scale); ++i) {
          const QRgb p = full.pixel(i, j);
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
          ++n;
        }
      out.setPixel(x, y, qRgb(r / n, g / n, b / n));
    }
  return out;
}

double MeanDifference(const QImage& a, const QImage& b, const QImage& mask = QImage()) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!mask.isNull() && qRed(mask.pixel(x, y)) == 0) continue;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      n += 3;
    }
  return n ? sum / n : 0;
}

}  // namespace

// What the preview shows is what the run writes: the run's stamped output,
// turned as a viewer turns it and brought down to the preview's scale, is
// the preview's picture but for the rounding of two JPEG codings.
TEST(Preview, ThePhotoPreviewIsTheRunsOutputAtThePreviewsScale) {
  struct {
    const char* Sample;
    int Factor;
    const char* Position;
    bool Effects;
    const char* Logo;  // its layout; null: none
  } cases[] = {
      {"orientation/landscape_1.jpg", 6, "Bottom-Right", false, nullptr},
      {"orientation/portrait_6.jpg", 6, "Top-Left", false, nullptr},
      {"orientation/portrait_6.jpg", 6, "Center", true, nullptr},
      {"orientation/landscape_3.jpg", 6, "Bottom-Center", true, nullptr},
      {"orientation/portrait_6.jpg", 6, "Bottom-Right", false, "Left"},
      {"orientation/landscape_3.jpg", 6, "Top-Left", true, "Above"},
      {"orientation/portrait_8.jpg", 6, "Top-Left", false, "Alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Sample << " " << c.Position << (c.Effects ? " with effects" : "")
                                    << (c.Logo ? " logo " : "") << (c.Logo ? c.Logo : ""));
    QTemporaryDir dir;
    const QString src = dir.filePath("src/"), dst = dir.filePath("dst/");
    ASSERT_TRUE(QDir().mkpath(src));
    const QString photo = BigPhoto(c.Sample, src, "Trip.jpg", c.Factor);

    TSettings settings;
    settings.SetStoreFile(dir.filePath("store.conf"));
    settings.SetDefaults();
    settings.Common.OpenFolder = false;
    settings.Stamp.Position = c.Position;
    TSFont font = settings.SFont;
    font.ColorText = clWhite;
    font.AutoSize = 35;
    if (c.Effects) {
      font.Outline = true;
      font.Shadow = true;
      font.Background = true;
      font.BackgroundOpacity = 40;
      font.ColorBackground = RGBToColor(0, 0, 90);
    }
    settings.SFont = font;
    if (c.Logo) {
      // Opaque blue and translucent yellow halves, at 70 % opacity.
      QImage logo(60, 30, QImage::Format_ARGB32);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) logo.setPixel(x, y, x < 30 ? qRgb(0, 0, 255) : qRgba(255, 255, 0, 120));
      ASSERT_TRUE(logo.save(dir.filePath("logo.png"), "PNG"));
      TLogo l = settings.Logo;
      l.File = dir.filePath("logo.png");
      l.Layout = c.Logo;
      l.Position = scBottomRight;
      l.Opacity = 70;
      l.Size = 15;
      settings.Logo = l;
    }
    const QStringList text{"%filename% #%counter:3%", "Preview"};

    TPreviewWindow preview;
    TPhotoPreviewRequest request{src, dst, text, CornerOfPosition(c.Position), QPoint(40, 30), &settings};
    ASSERT_TRUE(preview.ShowPhotoPreview(request));
    ASSERT_EQ(preview.PhotoOutcome(), poStamped);
    const QImage picture = preview.PhotoPicture();
    const int scale = preview.Photo().Scale;
    EXPECT_GE(scale, 4) << "decoded scaled, not whole";
    // The window takes the proportions of the photo as it is seen.
    EXPECT_EQ(preview.height() > preview.width(), picture.height() > picture.width());

    TBatchJob job;
    job.Source = src;
    job.Destination = dst;
    job.StampText = text;
    job.Corner = CornerOfPosition(c.Position);
    job.Offset = QPoint(40, 30);
    TLogBase log(settings);
    ASSERT_EQ(RunBatch(job, settings, log, TBatchCallbacks()).StampedCount, 1);
    TJPEGImageEx written;
    written.LoadFromFile(dst + "Stamped/Trip.jpg");
    const QImage expected = BoxDown(ViewerOriented(written.ToImage(), preview.Photo().Orientation), scale);
    ASSERT_EQ(picture.size(), expected.size());

    // Where the stamp is: the preview against the same photo without it.
    const QImage plain = ViewerOriented(preview.Photo().Decoded, preview.Photo().Orientation);
    QImage stampMask(picture.size(), QImage::Format_RGB32);
    int stampPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const bool differs = std::abs(qGray(picture.pixel(x, y)) - qGray(plain.pixel(x, y))) > 30;
        stampPixels += differs;
        stampMask.setPixel(x, y, differs ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      }
    EXPECT_GT(stampPixels, 300);
    if (c.Logo) {
      // The logo's opaque half, in both.
      int blue = 0, blueWritten = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          blue += qBlue(picture.pixel(x, y)) > 170 && qRed(picture.pixel(x, y)) < 90;
          blueWritten += qBlue(expected.pixel(x, y)) > 170 && qRed(expected.pixel(x, y)) < 90;
        }
      EXPECT_GT(blue, 20);
      EXPECT_NEAR(blue, blueWritten, blue / 10 + 2);
    }
    EXPECT_LT(MeanDifference(picture, expected), 1.5);
    EXPECT_LT(MeanDifference(picture, expected, stampMask), 3.0);
  }
}

// A run that resizes stamps the resized picture: with a font of fixed size
// the stamp is larger against the photo, and the preview shows it so. The
// preview is the resized output, turned for viewing and brought to the
// preview's size, whether the resized picture is larger than the decode or
// smaller.
TEST(Preview, AResizedPhotoPreviewIsTheRunsResizedOutput) {
  const struct {
    const char* Sample;
    const char* Resize;
  } cases[] = {
      {"orientation/landscape_1.jpg", "long:1200"},
      {"orientation/portrait_6.jpg", "short:900"},
      {"orientation/landscape_3.jpg", "fit:400x400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Sample << " " << c.Resize);
    QTemporaryDir dir;
    const QString src = dir.filePath("src/"), dst = dir.filePath("dst/");
    ASSERT_TRUE(QDir().mkpath(src));
    BigPhoto(c.Sample, src, "Trip.jpg", 6);
    TSettings settings;
    settings.SetStoreFile(dir.filePath("store.conf"));
    settings.SetDefaults();
    settings.Common.OpenFolder = false;
    settings.Stamp.Position = "Bottom-Right";
    TSFont font = Font("24");
    font.ColorText = clWhite;
    font.Background = true;
    font.ColorBackground = RGBToColor(0, 0, 90);
    settings.SFont = font;
    settings.Output.Resize = TOutputResize(c.Resize);
    const QStringList text{"Corvalen"};

    TPreviewWindow preview;
    TPhotoPreviewRequest request{src, dst, text, scBottomRight, QPoint(20, 20), &settings};
    ASSERT_TRUE(preview.ShowPhotoPreview(request));
    ASSERT_EQ(preview.PhotoOutcome(), poStamped);
    const QImage picture = preview.PhotoPicture().convertToFormat(QImage::Format_RGB32);

    TBatchJob job{src, dst, text, scBottomRight, QPoint(20, 20)};
    TLogBase log(settings);
    ASSERT_EQ(RunBatch(job, settings, log, TBatchCallbacks()).StampedCount, 1);
    TJPEGImageEx written;
    written.LoadFromFile(dst + "Stamped/Trip.jpg");
    const QImage shown = ViewerOriented(written.ToImage(), preview.Photo().Orientation);
    ASSERT_NEAR(double(picture.width()) / picture.height(), double(shown.width()) / shown.height(), 0.01);
    const QImage expected = shown.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The stamp's box, in both.
    int box = 0, boxWritten = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        box += qBlue(picture.pixel(x, y)) > 60 && qRed(picture.pixel(x, y)) < 40 && qGreen(picture.pixel(x, y)) < 40;
        boxWritten +=
            qBlue(expected.pixel(x, y)) > 60 && qRed(expected.pixel(x, y)) < 40 && qGreen(expected.pixel(x, y)) < 40;
      }
    EXPECT_GT(box, 100);
    EXPECT_NEAR(box, boxWritten, boxWritten / 8 + 10);
    // Within a JPEG coding, and the two reductions' different paths (the
    // run's from the photo, the preview's from its decode).
    EXPECT_LT(MeanDifference(picture, expected), 5.0);
  }
}

// A framed photo's preview is the framed output at the preview's scale: the
// strip under the photo (or all around it) as a viewer sees it, the stamp in it.
TEST(Preview, AFramedPhotoPreviewIsTheRunsFramedOutput) {
  const struct {
    const char* Sample;
    const char* Where;
    const char* Position;
  } cases[] = {{"orientation/landscape_1.jpg", "bottom", "Bottom-Right"},
               {"orientation/portrait_6.jpg", "around", "Top-Left"},
               {"orientation/landscape_3.jpg", "bottom", "Center"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Sample << " " << c.Where << " " << c.Position);
    QTemporaryDir dir;
    const QString src = dir.filePath("src/"), dst = dir.filePath("dst/");
    ASSERT_TRUE(QDir().mkpath(src));
    BigPhoto(c.Sample, src, "Trip.jpg", 6);
    TSettings settings;
    settings.SetStoreFile(dir.filePath("store.conf"));
    settings.SetDefaults();
    settings.Common.OpenFolder = false;
    settings.Stamp.Position = c.Position;
    settings.Frame = TFrame{true, c.Where, "102030", 8};
    TSFont font = settings.SFont;
    font.ColorText = clWhite;
    settings.SFont = font;
    const QStringList text{"%filename% %width%x%height%"};

    TPreviewWindow preview;
    TPhotoPreviewRequest request{src, dst, text, CornerOfPosition(c.Position), QPoint(40, 30), &settings};
    ASSERT_TRUE(preview.ShowPhotoPreview(request));
    ASSERT_EQ(preview.PhotoOutcome(), poStamped);
    const QImage picture = preview.PhotoPicture();
    const int scale = preview.Photo().Scale;

    TBatchJob job;
    job.Source = src;
    job.Destination = dst;
    job.StampText = text;
    job.Corner = CornerOfPosition(c.Position);
    job.Offset = QPoint(40, 30);
    TLogBase log(settings);
    ASSERT_EQ(RunBatch(job, settings, log, TBatchCallbacks()).StampedCount, 1);
    TJPEGImageEx written;
    written.LoadFromFile(dst + "Stamped/Trip.jpg");
    const QImage expected = BoxDown(ViewerOriented(written.ToImage(), preview.Photo().Orientation), scale);
    ASSERT_EQ(picture.size(), expected.size());
    EXPECT_LT(MeanDifference(picture, expected), 2.0);
    // The strip's text, in both: the pixels far from the strip's colour below the photo.
    const QSize shown = ViewerOriented(preview.Photo().Decoded, preview.Photo().Orientation).size();
    auto textPixels = [&](const QImage& image) {
      int n = 0;
      for (int y = image.height() - 1; y > image.height() - 1 - (image.height() - shown.height()) / 2; --y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 128;
      return n;
    };
    EXPECT_GT(textPixels(picture), 10);
    EXPECT_NEAR(textPixels(picture), textPixels(expected), textPixels(expected) / 5 + 2);
  }
}

TEST(Preview, StepsThroughTheFolderAndFollowsTheText) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src/");
  ASSERT_TRUE(QDir().mkpath(src));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpeg"})
    QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/orientation/landscape_1.jpg"), src + name);
  TSettings settings;
  settings.SetStoreFile(dir.filePath("store.conf"));
  settings.SetDefaults();
  TPreviewWindow preview;
  TPhotoPreviewRequest request{src,       dir.filePath("dst/"), {"%filename% %counter%"},
                               scTopLeft, QPoint(10, 10),       &settings};

  // An empty folder has nothing to show: the caller falls back to the text.
  TPhotoPreviewRequest empty = request;
  empty.SourceFolder = dir.filePath("none/");
  EXPECT_FALSE(preview.ShowPhotoPreview(empty));
  EXPECT_FALSE(preview.isVisible());

  ASSERT_TRUE(preview.ShowPhotoPreview(request));
  EXPECT_TRUE(preview.ShowsPhoto());
  EXPECT_EQ(preview.Photos(), QStringList({src + "a.jpg", src + "b.jpg", src + "c.jpeg"}));
  auto* previous = preview.findChild<QPushButton*>("ButtonPrevious");
  auto* next = preview.findChild<QPushButton*>("ButtonNext");
  auto* label = preview.findChild<QLabel*>("LabelPhoto");
  ASSERT_TRUE(previous && next && label);
  EXPECT_EQ(preview.PhotoIndex(), 0);
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_EQ(label->text(), "a.jpg  (1 of 3)");
  const QImage first = preview.PhotoPicture();

  next->click();
  next->click();
  EXPECT_EQ(preview.PhotoIndex(), 2);
  EXPECT_FALSE(next->isEnabled());
  EXPECT_EQ(label->text(), "c.jpeg  (3 of 3)");
  EXPECT_NE(preview.PhotoPicture(), first) << "another name and number";
  previous->click();
  EXPECT_EQ(preview.PhotoIndex(), 1);

  // A change of text is drawn a moment later, once; the photo stays.
  const QImage before = preview.PhotoPicture();
  request.StampText = {"something else entirely"};
  preview.UpdatePhotoPreview(request);
  EXPECT_EQ(preview.PhotoPicture(), before);
  QTRY_VERIFY_WITH_TIMEOUT(preview.PhotoPicture() != before, 30000);
  EXPECT_EQ(preview.PhotoIndex(), 1);
  // The same again through the placement: moved, same photo.
  const QImage moved = preview.PhotoPicture();
  request.Corner = scBottomRight;
  preview.UpdatePhotoPreview(request);
  preview.FlushUpdate();
  EXPECT_NE(preview.PhotoPicture(), moved);

  // Shown again (the Preview button, the font dialog), it keeps its photo.
  ASSERT_TRUE(preview.ShowPhotoPreview(request));
  EXPECT_EQ(preview.PhotoIndex(), 1);

  // A photo that lacks the data, or that the stamp does not fit, says so.
  request.StampText = {"%model%"};
  preview.UpdatePhotoPreview(request);
  preview.FlushUpdate();
  EXPECT_EQ(preview.PhotoOutcome(), poMissingData);
  EXPECT_FALSE(preview.findChild<QLabel*>("LabelNote")->text().isEmpty());
  request.StampText = {"x"};
  request.Offset = QPoint(2000, 10);
  preview.UpdatePhotoPreview(request);
  preview.FlushUpdate();
  EXPECT_EQ(preview.PhotoOutcome(), poDoesNotFit);
  // A logo that cannot be drawn says why, as the run refuses it.
  settings.Logo.File = dir.filePath("no-logo.png");
  request.Offset = QPoint(10, 10);
  preview.UpdatePhotoPreview(request);
  preview.FlushUpdate();
  EXPECT_TRUE(preview.findChild<QLabel*>("LabelNote")->text().contains("no-logo.png' cannot be used"));
  settings.Logo.File.clear();

  // The text preview takes the window back.
  preview.ShowPreview("%date%", Font());
  EXPECT_FALSE(preview.ShowsPhoto());
  EXPECT_EQ(preview.size(), preview.Picture().size() + QSize(20, 25));
}

// The preview steps through the run's list: a picture the run names but
// cannot stamp says why when shown; other files are not in it.
TEST(Preview, APictureThatCannotBeStampedSaysWhy) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src/");
  ASSERT_TRUE(QDir().mkpath(src));
  QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/orientation/landscape_1.jpg"), src + "a.jpg");
  for (const auto& [name, bytes] : {std::pair{"shot.nef", QByteArray("MM\0*\0\0\0\x08\0\0\0\0", 12)},
                                    std::pair{"notes.txt", QByteArray("a day at the lake")}}) {
    QFile f(src + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TSettings settings;
  settings.SetStoreFile(dir.filePath("store.conf"));
  settings.SetDefaults();
  TPreviewWindow preview;
  const TPhotoPreviewRequest request{src, dir.filePath("dst/"), {"x"}, scTopLeft, QPoint(10, 10), &settings};
  ASSERT_TRUE(preview.ShowPhotoPreview(request));
  EXPECT_EQ(preview.Photos(), QStringList({src + "a.jpg", src + "shot.nef"}));
  preview.findChild<QPushButton*>("ButtonNext")->click();
  EXPECT_TRUE(preview.findChild<QLabel*>("LabelNote")->text().contains("RAW photos are not supported"))
      << preview.findChild<QLabel*>("LabelNote")->text().toStdString();
}

TEST(Preview, DrawsTheTagsLiterallyAtSixteenPointsUnderAuto) {
  const QImage picture = PreviewPicture("%date% %time%", Font(), Fill);
  const QFontMetrics metrics(FontAt("Arial", 16));
  EXPECT_EQ(picture.width(), metrics.horizontalAdvance("%date% %time%") + 2);
  EXPECT_EQ(picture.height(), metrics.height());
  EXPECT_EQ(picture, PreviewPicture("%date% %time%", Font("16"), Fill));  // "Auto" is 16 points
  EXPECT_NE(picture.size(), PreviewPicture("%date% %time%", Font("30"), Fill).size());
  EXPECT_TRUE(PreviewPicture("", Font(), Fill).isNull());
}

TEST(Preview, LetterCaseAndLinesFollowTheSettings) {
  struct {
    const char* Text;
    int Case;
    const char* SameAs;
  } cases[] = {
      {"Canon eos", 3, "CANON EOS"}, {"Canon EOS", 2, "canon eos"}, {"Canon eos", 7, "Canon eos"},
      {"canon EOS", 1, "Canon Eos"}, {"a\r\nb", 3, "A\nB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(PreviewPicture(c.Text, Font("Auto", c.Case), Fill), PreviewPicture(c.SameAs, Font(), Fill));
  }
  // One row per line, as wide as the widest.
  const QFontMetrics metrics(FontAt("Arial", 16));
  const QImage two = PreviewPicture("short\r\nthe longer line", Font(), Fill);
  EXPECT_EQ(two.height(), 2 * metrics.height());
  EXPECT_EQ(two.width(), metrics.horizontalAdvance("the longer line") + 2);
}

TEST(Preview, FillIsTheBackgroundOnlyWhenTheBoxIsOn) {
  TSFont font = Font();
  font.ColorBackground = RGBToColor(0, 0, 0x80);
  font.Background = false;
  EXPECT_EQ(PreviewPicture("x", font, Fill).pixelColor(0, 0), Fill);
  font.Background = true;
  EXPECT_EQ(PreviewPicture("x", font, Fill).pixelColor(0, 0), QColor(0, 0, 0x80));
}

TEST(Preview, SecondPressResizesTheWindowAndKeepsItsPlace) {
  QWidget main;
  main.setGeometry(100, 120, 300, 200);
  main.show();
  TPreviewWindow preview(&main);
  preview.ShowPreview("%date%", Font());
  ASSERT_TRUE(preview.isVisible());
  EXPECT_EQ(preview.windowTitle(), "Preview");
  const QImage first = preview.Picture();
  EXPECT_EQ(preview.size(), first.size() + QSize(20, 25));
  EXPECT_EQ(preview.findChild<QGroupBox*>("GroupBox")->size(), preview.size() - QSize(10, 10));
  EXPECT_EQ(preview.findChild<QLabel*>("Image")->pos(), QPoint(5, 10));
  EXPECT_EQ(preview.pos().y(), main.frameGeometry().top());
  EXPECT_EQ(preview.pos().x(), main.frameGeometry().right() + 1);

  preview.move(400, 50);  // the user moves it
  const QPoint placed = preview.pos();
  preview.ShowPreview("%date% %time%\r\nsecond line", Font());
  EXPECT_EQ(preview.Picture().height(), 2 * first.height());
  EXPECT_EQ(preview.size(), preview.Picture().size() + QSize(20, 25));
  EXPECT_EQ(preview.pos(), placed);

  preview.ShowPreview("", Font());  // an empty text changes nothing
  EXPECT_EQ(preview.size(), preview.Picture().size() + QSize(20, 25));
}

TEST(Preview, StaysOnTheMainWindowsScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QString longText = "%date% %time% %model%";
  struct {
    const char* Case;
    int MainLeft;  // left edge of the main window, from the screen's left edge
    bool LeftOfMain;
  } cases[] = {
      {"room to the right", 0, false},
      {"main window at the right edge", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    QWidget main;
    const int left = c.MainLeft >= 0 ? screen.left() + c.MainLeft : screen.right() + 1 - 300;
    main.setGeometry(left, screen.top() + 50, 300, 200);
    main.show();
    TPreviewWindow preview(&main);
    preview.ShowPreview(longText, Font());
    ASSERT_LT(preview.width(), screen.width() - 300) << "the text must fit beside the main window";
    EXPECT_TRUE(screen.contains(preview.frameGeometry())) << preview.frameGeometry().x();
    if (c.LeftOfMain)
      EXPECT_EQ(preview.frameGeometry().right() + 1, main.frameGeometry().left());
    else
      EXPECT_EQ(preview.pos().x(), main.frameGeometry().right() + 1);

    // Moved past the edge by the user, a wider text brings it back onto the screen.
    preview.move(screen.right() - preview.width() / 2, screen.top());
    preview.ShowPreview(longText + " %iso%", Font());
    EXPECT_TRUE(screen.contains(preview.frameGeometry()));
  }
}

// The keys step through the folder as the buttons do; the buttons stay where
// they are when a note appears under the photo; the window keeps the size the
// user gave it through a change of folder, a text preview and a reopening.
TEST(Preview, StepsByKeyKeepsItsButtonsStillAndItsSize) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src/"), more = dir.filePath("more/");
  ASSERT_TRUE(QDir().mkpath(src));
  ASSERT_TRUE(QDir().mkpath(more));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
    QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/orientation/landscape_1.jpg"), src + name);
  QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/orientation/portrait_6.jpg"), more + "p.jpg");
  TSettings settings;
  settings.SetStoreFile(dir.filePath("store.conf"));
  settings.SetDefaults();
  TPreviewWindow preview;
  TPhotoPreviewRequest request{src, dir.filePath("dst/"), {"x"}, scTopLeft, QPoint(10, 10), &settings};
  ASSERT_TRUE(preview.ShowPhotoPreview(request));

  const struct {
    Qt::Key Key;
    int Index;
  } keys[] = {{Qt::Key_Right, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_End, 3},  {Qt::Key_Right, 3},
              {Qt::Key_Left, 2},  {Qt::Key_PageUp, 1},   {Qt::Key_Home, 0}, {Qt::Key_Left, 0}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Key);
    QTest::keyClick(&preview, k.Key);
    EXPECT_EQ(preview.PhotoIndex(), k.Index);
  }
  EXPECT_EQ(preview.findChild<QLabel*>("LabelPhoto")->text(), "a.jpg  (1 of 4)");

  auto* next = preview.findChild<QPushButton*>("ButtonNext");
  auto* note = preview.findChild<QLabel*>("LabelNote");
  QApplication::processEvents();
  const QRect before = next->geometry();
  ASSERT_TRUE(note->text().isEmpty());
  request.StampText = {"%model%"};  // the photo lacks it: a note
  preview.UpdatePhotoPreview(request);
  preview.FlushUpdate();
  QApplication::processEvents();
  ASSERT_FALSE(note->text().isEmpty());
  EXPECT_EQ(next->geometry(), before);

  const QSize chosen = preview.size() + QSize(90, 40);
  preview.resize(chosen);
  request.SourceFolder = more;
  ASSERT_TRUE(preview.ShowPhotoPreview(request));
  EXPECT_EQ(preview.size(), chosen) << "another folder";
  preview.ShowPreview("%date%", Font());
  preview.hide();
  ASSERT_TRUE(preview.ShowPhotoPreview(request));
  EXPECT_EQ(preview.size(), chosen) << "back from the text, reopened";
}
