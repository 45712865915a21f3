// `corvalen stamp --existing`: number, replace or skip, its two older
// spellings, settings that say ask (numbered here: no one is asked), and
// the refusals.
#include "cli/CliStamp.h"
#include "tests/support/BatchRun.h"

namespace {

// Runs the stamp command inside the test process, on a temporary folder with its own settings
// file, and collects what it prints.
class CliExisting : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  QString Src() const { return FDir.path() + "/src/"; }
  QString Dst() const { return FDir.path() + "/dst/"; }
  QString Stamped(const QString& name) const { return Dst() + "Stamped/" + name; }
  // The stamped file an earlier run left behind. It is made anew at each call, so comparing with
  // it relies on SmallPhoto giving equal bytes for equal colours.
  static QByteArray Earlier() { return SmallPhoto(QColor(200, 30, 30)); }

  int Stamp(const QByteArray& store, const QStringList& options) {
    Out.clear();
    Err.clear();
    const QString settings = FDir.filePath("corvalen.conf");
    // The store is appended below the [Log] section, so it has to begin with a section header of
    // its own; otherwise its keys would count as log settings.
    EXPECT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n" + store));
    TStampCommandIO io;
    io.Out = [this](const QString& s) { Out << s; };
    io.Err = [this](const QString& s) { Err << s; };
    io.Progress = [](const QString&) {};
    return RunStampCommand(
        QStringList{"--settings", settings, Src(), Dst(), "--text", "Corvalen", "--verbose"} + options, io);
  }
  QTemporaryDir FDir;
  QStringList Out, Err;
};

TEST_F(CliExisting, EachChoiceAndItsOlderSpellings) {
  const struct {
    QByteArray store;
    QStringList options;
    TExistingKind applied;
  } cases[] = {
      {"", {}, exNumber},
      {"[Common]\nExisting = \"ask\"\n", {}, exNumber},
      {"[Common]\nExisting = \"skip\"\n", {}, exSkip},
      {"", {"--existing", "number"}, exNumber},
      {"[Common]\nOverwriteExisting = 1\n", {"--existing", "number"}, exNumber},
      {"", {"--existing", "replace"}, exReplace},
      {"", {"--overwrite"}, exReplace},
      {"", {"--existing", "Skip"}, exSkip},
      {"", {"--skip-existing"}, exSkip},
      {"", {"--existing", "skip", "--skip-existing"}, exSkip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.store + c.options.join(' ').toUtf8()).toStdString());
    // Removes the temporary folder itself, so no "b (2).jpg" of the case before is counted.
    // WriteFile creates the folders again.
    QDir(FDir.path()).removeRecursively();
    ASSERT_TRUE(WriteFile(Src() + "a.jpg", SmallPhoto()) && WriteFile(Src() + "b.jpg", SmallPhoto()));
    ASSERT_TRUE(WriteFile(Stamped("b.jpg"), Earlier()));
    EXPECT_EQ(Stamp(c.store, c.options), 0) << Err.join('\n').toStdString();
    QStringList files{"Stamped/a.jpg", "Stamped/b.jpg"};
    // Only b has a file in its way. The numbered name comes before "b.jpg" in the sorted list
    // because a blank sorts before a dot.
    if (c.applied == exNumber) files.insert(1, "Stamped/b (2).jpg");
    EXPECT_EQ(FilesBelow(Dst()), files);
    // Checks both directions at once: the earlier bytes must be gone after a replace and must
    // still be there after a number or a skip.
    EXPECT_EQ(ReadFile(Stamped("b.jpg")) == Earlier(), c.applied != exReplace);
    EXPECT_EQ(Out.filter(Src() + "b.jpg already stamped in the destination").size(), c.applied == exSkip ? 1 : 0)
        << Out.join('\n').toStdString();
  }
}

TEST_F(CliExisting, AskAndWhatIsNoChoiceAreRefused) {
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", SmallPhoto()));
  const struct {
    QStringList options;
    const char* message;
  } cases[] = {
      {{"--existing", "ask"}, "--existing needs number, replace or skip, not 'ask'"},
      {{"--existing", "sideways"}, "--existing needs number, replace or skip, not 'sideways'"},
      {{"--existing", "replace", "--skip-existing"}, "--existing replace and --skip-existing exclude each other"},
      {{"--existing", "number", "--overwrite"}, "--existing number and --overwrite exclude each other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Exit code 2 marks a refused command line. The destination must not exist afterwards, which
    // shows that the refusal comes before anything is written.
    EXPECT_EQ(Stamp("", c.options), 2);
    EXPECT_TRUE(Err.join('\n').contains(c.message)) << Err.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dst()));
  }
}

}  // namespace
