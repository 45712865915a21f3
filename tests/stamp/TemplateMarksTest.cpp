// The template's marks: a text for an empty tag, parts left out when a tag in
// them is empty, required tags, escaped brackets; lines without marks as before.
#include <gtest/gtest.h>

#include "settings/LogSink.h"
#include "stamp/StampTemplate.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingLogSink.h"

namespace {

// A photo with a model, an f-number and a counter, and nothing else.
QString Value(int index) {
  const QString tag = StampTagNames().at(index);
  if (tag == "%model%") return "EOS 40D";
  if (tag == "%fstop%") return "2.8";
  if (tag == "%counter%") return "7";
  if (tag == "%author%") return "%model%";  // a value holding the text of a later tag
  return QString();
}

TEST(TemplateMarks, Expansion) {
  const struct {
    const char* what;
    QStringList lines;
    QStringList expected;
  } cases[] = {
      {"a text for an empty tag", {"%lens|unknown lens%"}, {"unknown lens"}},
      {"not for one that is there", {"%model|no camera%"}, {"EOS 40D"}},
      {"an empty text for an empty tag", {"%model%%lens|%"}, {"EOS 40D"}},
      {"a part left out for an empty tag", {"f/%fstop%[ ISO %iso%]"}, {"f/2.8"}},
      {"kept when its tags are there", {"%model%[ f/%fstop%]"}, {"EOS 40D f/2.8"}},
      {"one empty tag of two leaves the part out", {"[%model% %iso%]!"}, {"!"}},
      {"a tag with its text keeps the part", {"[ISO %iso|?%]"}, {"ISO ?"}},
      {"a part of text only stays", {"[Holiday] %model%"}, {"Holiday EOS 40D"}},
      {"several parts", {"%model%[ ISO %iso%][ f/%fstop%][ %lens%]"}, {"EOS 40D f/2.8"}},
      {"a line of empty parts is dropped", {"[ISO %iso%]", "%model%"}, {"EOS 40D"}},
      {"every part empty: missing data", {"[ISO %iso%][%lens%]"}, {}},
      {"a required tag there", {"%!model% %lens%"}, {"EOS 40D "}},
      {"a required tag missing: missing data, whatever else", {"%model%", "%!lens%"}, {}},
      {"a required tag with a text never misses", {"%!lens|none%"}, {"none"}},
      {"escaped brackets", {"[[%model%]] [[x]]"}, {"[EOS 40D] [x]"}},
      {"escaped brackets in a part", {"[ [[%iso%]]]%model%"}, {"EOS 40D"}},
      {"a bracket without its pair stays", {"%model% [ISO %iso%"}, {"EOS 40D [ISO "}},
      {"a closing one alone too", {"%model%] %iso|-%"}, {"EOS 40D] -"}},
      {"parts do not nest: an inner [ is text", {"[a [b %model%]"}, {"a [b EOS 40D"}},
      {"the counter's width with a text", {"#%counter:3|?% %lens|-%"}, {"#007 -"}},
      {"letter case of tags is free", {"%LENS|x% %!Model%"}, {"x EOS 40D"}},
      {"a marked line takes values as they are", {"%author% [%model%]"}, {"%model% EOS 40D"}},
      {"an unmarked line as before: a value's tag text replaced too", {"%author%"}, {"EOS 40D"}},
      {"an unknown name with a text is text", {"%nothing|x% %model%"}, {"%nothing|x% EOS 40D"}},
      {"a percent sign in text", {"100% [%model%]"}, {"100% EOS 40D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList lines = c.lines;
    TRecordingLogSink log;
    ExpandStampLinesWith(lines, Value, 0, true, log);
    EXPECT_EQ(lines, c.expected);
    EXPECT_TRUE(log.lines.empty());
  }
}

// The letter case applies to the texts of empty tags as to the values.
TEST(TemplateMarks, LetterCaseCoversTheTexts) {
  QStringList lines{"%model% %lens|no lens%"};
  TRecordingLogSink log;
  ExpandStampLinesWith(lines, Value, 3, true, log);
  EXPECT_EQ(lines, QStringList{"EOS 40D NO LENS"});
}

// A value that cannot be read fails the marked line as it fails any other.
TEST(TemplateMarks, FailingValueIsLogged) {
  QStringList lines{"[%model%]", "%model%"};
  TRecordingLogSink log;
  ExpandStampLinesWith(
      lines, [](int index) -> QString { throw std::runtime_error(std::to_string(index)); }, 0, true, log);
  EXPECT_EQ(lines, (QStringList{"[%model%]", "%model%"}));
  EXPECT_EQ(log.lines.size(), 2u);
}

}  // namespace
