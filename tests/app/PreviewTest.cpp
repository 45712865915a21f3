// The preview window: the stamp text as typed, in the stamp's look.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>

#include "app/preview.h"
#include "settings/SettingsBase.h"
#include "tests/support/WidgetApplication.h"

namespace {

// The default stamp font with only its size and letter case changed, so that two pictures in a
// test differ by nothing else.
TSFont Font(const QString& size = "Auto", int characterCase = 0) {
  TSFont font = DefaultSFont();
  font.Size = size;
  font.CharacterCase = characterCase;
  return font;
}

const QColor Fill(0xF0, 0xF0, 0xF0);

// Turns points into pixels at 96 per inch, 72 points to the inch: 16 points give 21.33, rounded to
// 21 pixels. A pixel size keeps the expected metrics apart from the screen's own resolution.
QFont FontAt(const QString& name, int points) {
  QFont f(name);
  f.setPixelSize(qRound(points * 96.0 / 72.0));
  return f;
}

}  // namespace

TEST(Preview, DrawsTheTagsLiterallyAtSixteenPointsUnderAuto) {
  const QImage picture = PreviewPicture("%date% %time%", Font(), Fill);
  const QFontMetrics metrics(FontAt("Arial", 16));
  // Measured over the tags as typed, so a preview that put values in their place would miss this
  // width. The picture is 2 pixels wider than the text's advance.
  EXPECT_EQ(picture.width(), metrics.horizontalAdvance("%date% %time%") + 2);
  EXPECT_EQ(picture.height(), metrics.height());
  EXPECT_EQ(picture, PreviewPicture("%date% %time%", Font("16"), Fill));  // "Auto" is 16 points
  // Guards the check above, which would also pass if the size were ignored: 30 points make 40
  // pixels instead of 21.
  EXPECT_NE(picture.size(), PreviewPicture("%date% %time%", Font("30"), Fill).size());
  EXPECT_TRUE(PreviewPicture("", Font(), Fill).isNull());
}

TEST(Preview, LetterCaseAndLinesFollowTheSettings) {
  struct {
    const char* Text;
    int Case;
    const char* SameAs;
  } cases[] = {
      {"Canon eos", 3, "CANON EOS"},
      {"Canon EOS", 2, "canon eos"},
      {"Canon eos", 7, "Canon eos"},
      {"canon EOS", 1, "Canon Eos"},
      {"a\r\nb", 3, "A\nB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The expected text is drawn with case 0, as it is, so the pictures match only if the
    // conversion took place before drawing. Case 7 is no known setting and must leave the text
    // alone. The last row also shows that a carriage return before the line feed adds nothing to
    // the picture.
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
  // The colour is set while the box is still off, so the first check proves that a colour alone
  // does not fill the background.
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
  TFP preview(&main);
  preview.ShowPreview("%date%", Font());
  ASSERT_TRUE(preview.isVisible());
  EXPECT_EQ(preview.windowTitle(), "Preview");
  const QImage first = preview.Picture();
  EXPECT_EQ(preview.size(), first.size() + QSize(20, 25));
  EXPECT_EQ(preview.findChild<QGroupBox*>("GroupBox")->size(), preview.size() - QSize(10, 10));
  EXPECT_EQ(preview.findChild<QLabel*>("Image")->pos(), QPoint(5, 10));
  EXPECT_EQ(preview.pos().y(), main.frameGeometry().top());
  // A QRect's right() is its last column, not the one after: without a frame, left 100 and width
  // 300 give 399, and the preview starts at 400.
  EXPECT_EQ(preview.pos().x(), main.frameGeometry().right() + 1);

  preview.move(400, 50);  // the user moves it
  // Read back instead of taken as (400, 50), since the window system may have put the window
  // elsewhere.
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
    // A negative MainLeft stands for flush with the right edge. On a screen with columns 0 to 1919
    // the window starts at 1620 and its 300 columns end at 1919.
    const int left = c.MainLeft >= 0 ? screen.left() + c.MainLeft : screen.right() + 1 - 300;
    main.setGeometry(left, screen.top() + 50, 300, 200);
    main.show();
    TFP preview(&main);
    preview.ShowPreview(longText, Font());
    // Without this room neither side of the main window could hold the preview, and the placement
    // checks below would mean nothing.
    ASSERT_LT(preview.width(), screen.width() - 300) << "the text must fit beside the main window";
    EXPECT_TRUE(screen.contains(preview.frameGeometry())) << preview.frameGeometry().x();
    if (c.LeftOfMain)
      EXPECT_EQ(preview.frameGeometry().right() + 1, main.frameGeometry().left());
    else
      EXPECT_EQ(preview.pos().x(), main.frameGeometry().right() + 1);

    // Moved past the edge by the user, a wider text brings it back onto the screen.
    preview.move(screen.right() - preview.width() / 2, screen.top());
    // The move left about half of the window beyond the right edge. Here the user's place is not
    // kept, as the whole frame has to be visible again.
    preview.ShowPreview(longText + " %iso%", Font());
    EXPECT_TRUE(screen.contains(preview.frameGeometry()));
  }
}
