// ManualWindow: the manual page as the window shows it, drawn from its roff
// text so that the page and the window never say different things.
#include "ui/ManualWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The named characters the page uses, and roff's own escapes.
QString Unescaped(const QString& text) {
  // A name missing from this list is shown as its own two letters: `\(de` gives °, while `\(zz`
  // would give zz.
  static const QList<std::pair<QString, QString>> named{{"aq", "'"}, {"de", "°"}, {"fm", "′"}, {"sd", "″"},
                                                        {"lq", "“"}, {"rq", "”"}, {"mu", "×"}, {"em", "—"},
                                                        {"en", "–"}, {"bu", "•"}};
  QString out;
  QString font;  // the HTML tag of the font in force ("b", "i"), empty for roman
  // Closes the tag in force before opening the next, so bold and italic never nest: `\fBa\fIb`
  // becomes <b>a</b><i>b</i>.
  auto setFont = [&](const QString& next) {
    if (!font.isEmpty()) out += "</" + font + ">";
    font = next;
    if (!font.isEmpty()) out += "<" + font + ">";
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A backslash that ends the text has nothing to escape and is kept as a character. Plain <, >
    // and & are escaped here because the result goes into the page as markup.
    if (c != u'\\' || i + 1 >= text.size()) {
      out += c == u'<' ? QStringLiteral("&lt;") : c == u'>' ? QStringLiteral("&gt;") : c == u'&' ? "&amp;" : QString(c);
      continue;
    }
    // Steps onto the character after the backslash, which the loop's own increment then passes.
    // `\&` has a branch of its own with nothing in it, as it draws nothing.
    const QChar e = text[++i];
    if (e == u'-') {
      out += u'-';
    } else if (e == u'e') {
      out += u'\\';
    } else if (e == u'&') {
    } else if (e == u'(' && i + 2 < text.size()) {
      // With i on the parenthesis of `\(de`, the name is the next two characters, and i ends on
      // the last of them.
      const QString name = text.mid(i + 1, 2);
      i += 2;
      QString shown = name;
      for (const auto& [n, s] : named)
        if (n == name) shown = s;
      out += shown.toHtmlEscaped();
    } else if (e == u'f' && i + 1 < text.size()) {
      // Letters other than B and I, R among them, go back to roman.
      const QChar f = text[++i];
      setFont(f == u'B' ? QStringLiteral("b") : f == u'I' ? QStringLiteral("i") : QString());
    } else {
      out += e;
    }
  }
  // Closes a font still in force, so it cannot run on into the markup of the following line.
  setFont(QString());
  return out;
}

// A macro's arguments: blank-separated, a quoted one keeps its blanks.
QStringList Arguments(const QString& text) {
  QStringList args;
  // The quoted form is tried first. Its closing quote is optional, so an unclosed argument runs to
  // the end of the text, and a doubled quote inside stands for one: `"a b" c` gives "a b" and "c".
  static const QRegularExpression argument(R"re("((?:[^"]|"")*)"?|(\S+))re");
  for (auto it = argument.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    // Group 1 has a start even when it is empty, so `""` counts as an empty argument instead of
    // falling to group 2.
    args << (m.capturedStart(1) >= 0 ? m.captured(1).replace("\"\"", "\"") : m.captured(2));
  }
  return args;
}

// .B, .I and the alternating forms (.BR: bold, roman, bold, ...).
QString FontMacro(const QString& macro, const QString& rest) {
  const QStringList args = Arguments(rest);
  if (macro.size() == 1) {
    const QString tag = macro == u"B" ? QStringLiteral("b") : QStringLiteral("i");
    return "<" + tag + ">" + Unescaped(args.join(u' ')) + "</" + tag + ">";
  }
  QString out;
  for (qsizetype k = 0; k < args.size(); ++k) {
    // The macro's two letters take turns, and the pieces join without blanks: `.BR name (1)` gives
    // <b>name</b>(1).
    const QChar f = macro[k % 2];
    const QString tag = f == u'B' ? QStringLiteral("b") : f == u'I' ? QStringLiteral("i") : QString();
    out += tag.isEmpty() ? Unescaped(args[k]) : "<" + tag + ">" + Unescaped(args[k]) + "</" + tag + ">";
  }
  return out;
}

}  // namespace

// One pass over the lines, with the four flags as the state carried between them. The small
// functions below keep tags and flags in step, so blocks are opened and closed through them.
QString ManualHtml(const QString& roff) {
  QString html;
  bool verbatim = false;
  bool inList = false;     // inside a .TP list
  bool termNext = false;   // the next line is a .TP term
  bool paragraph = false;  // a <p> is open
  auto closeParagraph = [&] {
    if (paragraph) html += "</p>";
    paragraph = false;
  };
  // The paragraph goes first because it lies inside the <dd>. With nothing open this adds nothing,
  // so callers need not check.
  auto closeList = [&] {
    closeParagraph();
    if (inList) html += "</dd></dl>";
    inList = false;
  };
  auto text = [&](const QString& piece) {
    // A term inside a list closes only the previous description; the first one also opens the
    // <dl>. The description stays open, and the lines after it land there.
    if (termNext) {
      html += (inList ? "</dd>" : (closeParagraph(), QStringLiteral("<dl>"))) + QStringLiteral("<dt>") + piece +
              "</dt><dd>";
      inList = true;
      termNext = false;
      return;
    }
    // Consecutive lines share one paragraph; the line feed after each is the blank between them in
    // HTML.
    if (!paragraph) html += "<p>";
    paragraph = true;
    html += piece + u'\n';
  };
  for (const QString& line : roff.split(u'\n')) {
    // Until .fi, macro lines are shown as text too, though font and character escapes still work.
    if (verbatim) {
      if (line.startsWith(QLatin1String(".fi"))) {
        html += "</pre>";
        verbatim = false;
      } else {
        html += Unescaped(line) + u'\n';
      }
      continue;
    }
    if (!line.startsWith(u'.')) {
      // An empty line adds nothing and does not break the paragraph; the macros do that.
      if (!line.isEmpty()) text(Unescaped(line));
      continue;
    }
    // For `.SH SEE ALSO` the macro is "SH" and the rest "SEE ALSO".
    const QString macro = line.mid(1).section(u' ', 0, 0);
    const QString rest = line.mid(1 + macro.size()).trimmed();
    if (macro == u"SH" || macro == u"SS") {
      closeList();
      const QString h = macro == u"SH" ? QStringLiteral("h2") : QStringLiteral("h3");
      html += "<" + h + ">" + Unescaped(Arguments(rest).join(u' ')) + "</" + h + ">";
    } else if (macro == u"TH") {
      // value() answers an empty string for an argument that is absent, so a short line is still
      // drawn. `.TH X 1 D S` gives x(1) with "S, D" below it.
      const QStringList args = Arguments(rest);
      html += "<h1>" + Unescaped(args.value(0)).toLower() + "(" + args.value(1) + ")</h1><p><i>" +
              Unescaped(args.value(3)) + ", " + Unescaped(args.value(2)) + "</i></p>";
    } else if (macro == u"PP" || macro == u"P" || macro == u"LP") {
      // Also ends a tagged list, so the text after it stands outside the last description.
      if (inList) closeList();
      closeParagraph();
    } else if (macro == u"TP") {
      // The list stays open here, which lets the next term join it.
      closeParagraph();
      termNext = true;
    } else if (macro == u"br") {
      html += "<br>";
    } else if (macro == u"nf") {
      // A <pre> cannot stand inside a <p>. An open list is left alone, so the block belongs to its
      // description.
      closeParagraph();
      html += "<pre>";
      verbatim = true;
    } else if (macro == u"RS") {
      closeParagraph();
      html += "<blockquote>";
    } else if (macro == u"RE") {
      closeParagraph();
      html += "</blockquote>";
    } else if (QRegularExpression(QStringLiteral("^[BIR]{1,2}$")).match(macro).hasMatch() && macro != u"R") {
      text(FontMacro(macro, rest));
    }
    // Comments (.\"), .nh and other layout requests draw nothing.
  }
  closeList();
  return html;
}

TManualWindow::TManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FManual");
  setWindowTitle(tr("Corvalen Manual"));
  FBrowser = new QTextBrowser;
  FBrowser->setObjectName("BrowserManual");
  // A click on a link must not replace the manual with another page.
  FBrowser->setOpenLinks(false);
  QFile page(QStringLiteral(":/doc/corvalen.1"));
  // A page that cannot be opened and an empty one both end as empty text, and so as the message
  // below.
  const QString roff = page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
  FBrowser->setHtml(roff.isEmpty() ? tr("The manual is missing from this build.").toHtmlEscaped() : ManualHtml(roff));

  FFind = new QLineEdit;
  FFind->setObjectName("EditFind");
  FFind->setPlaceholderText(tr("Find in the manual"));
  auto* findLabel = new QLabel(tr("Find:"));
  findLabel->setBuddy(FFind);
  auto* next = new QPushButton(tr("Next"));
  next->setObjectName("ButtonFindNext");
  auto* close = new QPushButton(tr("Close"));
  close->setObjectName("ButtonClose");
  connect(FFind, &QLineEdit::returnPressed, this, &TManualWindow::FindNext);
  connect(next, &QPushButton::clicked, this, &TManualWindow::FindNext);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  auto* bar = new QHBoxLayout;
  bar->addWidget(findLabel);
  bar->addWidget(FFind, 1);
  bar->addWidget(next);
  bar->addStretch();
  bar->addWidget(close);
  // Setting the layout on this window makes the widgets created without a parent its children, to
  // be deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FBrowser, 1);
  layout->addLayout(bar);
  resize(720, 640);
}

void TManualWindow::FindNext() {
  const QString wanted = FFind->text();
  if (wanted.isEmpty()) return;
  // A find selects its match and the next one goes on from there, so repeated calls walk down the
  // page.
  if (FBrowser->find(wanted)) return;
  // Nothing below: one more try from the top. When that fails too, the cursor stays at the start.
  FBrowser->moveCursor(QTextCursor::Start);
  FBrowser->find(wanted);
}
