// The program as a command: one version wherever it is shown, and nothing on
// the terminal but the program's own output.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

#include "metadata/XMPUtils.h"
#include "tests/support/WidgetApplication.h"
#include "ui/AboutDialog.h"

namespace {

// Runs the built program as a child process and checks its exit code and both output streams. The
// helper adjusts the environment, waits for the end and returns everything in one struct, which
// the first and last tests inspect. The credits test starts no process: it compares the dialog's
// text with an XMP packet written in memory.
struct TRun {
  int Status = -1;
  QString Out, Err;
};

// Runs the built program as a shell would where XDG_RUNTIME_DIR is not set
// (cron, containers, CI).
TRun Corvalen(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("XDG_RUNTIME_DIR");
  env.remove("QT_QPA_PLATFORM");  // the commands choose their own
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(CORVALEN_BINARY_DIR "/corvalen"), args);
  TRun r;
  // A program that does not start, or runs past 60 seconds, leaves Status at -1 and both texts
  // empty, so the callers' checks for 0 fail.
  if (!p.waitForFinished(60000)) return r;
  r.Status = p.exitCode();
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace

TEST(CommandLine, OneVersionForTheCommandAndTheAboutDialog) {
  const TRun r = Corvalen({"--version"});
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Out, "corvalen " CORVALEN_VERSION "\n");
  TAboutDialog about;
  EXPECT_EQ(about.findChild<QLabel*>("Label2")->text(), "version " CORVALEN_VERSION);
  // Section 1 onward is all that follows the first blank, so "corvalen 1.2" and "version 1.2" both
  // give "1.2".
  EXPECT_EQ(r.Out.trimmed().section(' ', 1), about.findChild<QLabel*>("Label2")->text().section(' ', 1));
}

TEST(CommandLine, CreditsNameTheMetadataLibraryVersionItsPacketsRecord) {
  TXMPPacket packet;
  packet.UpdateProperty(xsDublinCore, "description", "x", xpAltArray);
  QBuffer written;
  written.open(QIODevice::WriteOnly);
  packet.SaveToStream(written);
  const QRegularExpressionMatch m =
      QRegularExpression("MirnExifVersion=\"([^\"]+)\"").match(QString::fromUtf8(written.data()));
  ASSERT_TRUE(m.hasMatch());
  // The closing full stop keeps a recorded "1.2" from matching "1.25" in the credits.
  EXPECT_TRUE(TAboutDialog::CreditsText().contains("library version " + m.captured(1) + "."))
      << TAboutDialog::CreditsText().toStdString();
}

TEST(CommandLine, PrintsOnlyItsOwnOutputWithoutARuntimeFolder) {
  const QString photo = QStringLiteral(CORVALEN_SAMPLES_DIR "/cameras/Canon_40D.jpg");
  QTemporaryDir dir;
  const QString settings = dir.filePath("corvalen.conf");
  QFile f(settings);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QDir().mkpath(dir.filePath("src"));
  QFile::copy(photo, dir.filePath("src/a.jpg"));
  const QList<QStringList> commands = {
      {"--version"},
      {"tags", photo},
      {"stamp", "--settings", settings, dir.filePath("src"), dir.filePath("dst")},
  };
  for (const QStringList& args : commands) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const TRun r = Corvalen(args);
    EXPECT_EQ(r.Status, 0);
    // Qt can warn on standard error when XDG_RUNTIME_DIR is unset; such a line would fail here.
    EXPECT_EQ(r.Err, QString());
    EXPECT_FALSE(r.Out.isEmpty());
  }
}
