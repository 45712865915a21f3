// LogWindow: the log window's controls, its save, copy and clear buttons, and its
// place below the main window (see LogWindow.h).
#include "ui/LogWindow.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "ui/SettingsDialog.h"

namespace {

constexpr int kDesignWidth = 460;
constexpr int kDesignHeight = 245;

QString DefaultAskSaveFileName(QWidget* parent, const QString& folder, const QString& preset) {
  QFileDialog dialog(parent);
  // Saved during a run, the dialog must not open behind the progress window.
  if (AlwaysOnTopWindow()) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("txt");
  dialog.setNameFilters({QCoreApplication::translate("TLogWindow", "Text Documents (*.txt)"),
                         QCoreApplication::translate("TLogWindow", "All Files (*.*)")});
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  dialog.selectFile(preset);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

// A rule block holds one "-" (never wrapped) and is marked with this state.
constexpr int kRuleState = 1;

// The log's text box: lines wrap at the window's width, so there is no
// horizontal scrolling; separator lines are drawn as rules across the width.
class TLogMemo : public QPlainTextEdit {
 public:
  explicit TLogMemo(QWidget* parent) : QPlainTextEdit(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPlainTextEdit::paintEvent(e);
    QPainter painter(viewport());
    const QColor line = palette().color(QPalette::Mid);
    const int width = viewport()->width();
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
      const QRectF r = blockBoundingGeometry(b).translated(contentOffset());
      if (r.top() > viewport()->height()) break;
      if (b.userState() != kRuleState) continue;
      // The "-" the block holds is painted over by the rule.
      const QRect row(0, int(r.top()), width, int(r.height()));
      painter.fillRect(row, palette().color(QPalette::Base));
      painter.setPen(QPen(line, 1));
      const int y = row.top() + row.height() / 2;
      painter.drawLine(4, y, width - 4, y);
    }
  }
};

}  // namespace

bool TLogWindow::IsRule(const QString& line) {
  if (line.isEmpty()) return false;
  for (QChar c : line)
    if (c != QChar('-')) return false;
  return true;
}

QString TLogWindow::SaveFolder() const {
  if (!FLastSaveFolder.isEmpty() && QFileInfo(FLastSaveFolder).isDir()) return FLastSaveFolder;
  const QString folder = DefaultSaveFolder ? DefaultSaveFolder() : QString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QString();
}

TLogWindow::TLogWindow(TSettings& settings, TLogBase& log, QWidget* owner)
    : QWidget(owner, Qt::Window), FSettings(settings), FLog(log) {
  setObjectName("FL");
  setWindowTitle(tr("Log"));
  AskSaveFileName = [this](QWidget* parent, const QString& preset) {
    return DefaultAskSaveFileName(parent, SaveFolder(), preset);
  };

  FFrame = new QGroupBox(this);
  FMemo = new TLogMemo(FFrame);
  FMemo->setObjectName("MemoLog");
  FMemo->setReadOnly(true);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lines wrap at the width, so a horizontal scroll bar would never scroll.
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FSave = new QPushButton(tr("Save"), FFrame);
  FSave->setObjectName("ButtonSave");
  FCopy = new QPushButton(tr("Copy"), FFrame);
  FCopy->setObjectName("ButtonCopy");
  FClear = new QPushButton(tr("Clear"), FFrame);
  FClear->setObjectName("ButtonClear");
  FAutoScroll = new QCheckBox(tr("Auto scroll lines"), FFrame);
  FAutoScroll->setObjectName("CheckBoxAutoScroll");
  FAutoScroll->setChecked(FSettings.Log.AutoScroll);

  for (const QString& line : FLog.Lines()) AppendLine(line);

  connect(&FLog, &TLogBase::LineAdded, this, &TLogWindow::AppendLine);
  connect(&FLog, &TLogBase::Cleared, FMemo, &QPlainTextEdit::clear);
  connect(FSave, &QPushButton::clicked, this, &TLogWindow::ButtonSaveClick);
  connect(FCopy, &QPushButton::clicked, this, &TLogWindow::ButtonCopyClick);
  connect(FClear, &QPushButton::clicked, this, &TLogWindow::ButtonClearClick);
  connect(FAutoScroll, &QCheckBox::clicked, this, [this](bool checked) {
    TLog logSettings = FSettings.Log;
    logSettings.AutoScroll = checked;
    FSettings.Log = logSettings;
  });

  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
}

void TLogWindow::AppendLine(const QString& line) {
  const bool rule = IsRule(line);
  QTextDocument* doc = FMemo->document();
  if (rule && doc->lastBlock().userState() == kRuleState) return;
  const QString shown = rule ? QStringLiteral("-") : line;
  auto append = [&] {
    FMemo->appendPlainText(shown);
    doc->lastBlock().setUserState(rule ? kRuleState : -1);
  };
  if (FSettings.Log.AutoScroll) {
    append();
    QScrollBar* bar = FMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
    return;
  }
  // Without auto-scroll the view stays where the user left it.
  QScrollBar* vbar = FMemo->verticalScrollBar();
  const int v = vbar->value();
  FMemo->setUpdatesEnabled(false);
  append();
  vbar->setValue(v);
  FMemo->setUpdatesEnabled(true);
}

void TLogWindow::ButtonSaveClick() {
  if (FLog.IsEmpty()) return;
  const QString preset = QDateTime::currentDateTime().toString("yyyyMMddHHmm") + ".txt";
  const QString name = AskSaveFileName(this, preset);
  if (name.isEmpty()) return;
  FLastSaveFolder = QFileInfo(name).absolutePath();
  QString error;
  if (!FLog.SaveToFile(name, &error))
    ShowMessageAbove(this, QMessageBox::Critical,
                     error.isEmpty() ? tr("Cannot save %1").arg(QDir::toNativeSeparators(name)) : error);
}

void TLogWindow::ButtonCopyClick() {
  if (FLog.IsEmpty()) return;
  FMemo->selectAll();
  QApplication::clipboard()->setText(FLog.Text());  // CR LF after each line, as Save writes it
  Q_EMIT Told(tr("Log copied to the clipboard."));
}

void TLogWindow::ButtonClearClick() {
  if (!FLog.IsEmpty()) {
    const auto answer = ShowMessageAbove(this, QMessageBox::Question, tr("Do you really want to clear the log?"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
  }
  FLog.Clear();
  FMemo->clear();
}

void TLogWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (FFirstShown) return;
  FFirstShown = true;
  // The first time it opens, the log sits just below the main window. The
  // window manager may add its title bar only after the window is mapped, so
  // the place is set again once the frame is known.
  PlaceBelowOwner();
  QTimer::singleShot(0, this, &TLogWindow::PlaceBelowOwner);
  QTimer::singleShot(150, this, &TLogWindow::PlaceBelowOwner);
}

void TLogWindow::PlaceBelowOwner() {
  QWidget* owner = parentWidget();
  if (!owner) return;
  // Some window managers report the owner's frame without its decorations;
  // its client area is always known.
  const QRect o = owner->frameGeometry();
  const int top = std::max(o.bottom(), owner->geometry().bottom()) + 1;
  move(o.center().x() - frameGeometry().width() / 2, top);
}

void TLogWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int W = width(), H = height();
  FFrame->setGeometry(5, 5, W - 10, H - 10);
  // Geometry inside the frame; the frame starts at (5, 5) of the window.
  const int memoLeft = 10, memoTop = 10;
  FMemo->setGeometry(memoLeft, memoTop, W - 30, H - 65);
  const int below = memoTop + FMemo->height();
  const int memoRight = memoLeft + FMemo->width();
  const int bw = 75, bh = 25;
  FClear->setGeometry(memoRight - 100, below + 5, bw, bh);
  FCopy->setGeometry(FClear->x() - bw - 5, below + 5, bw, bh);
  FSave->setGeometry(FCopy->x() - bw - 5, below + 5, bw, bh);
  FAutoScroll->setGeometry(memoLeft, below + 10, qMax(140, FSave->x() - memoLeft - 10), 20);
}
