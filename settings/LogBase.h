// LogBase: the run log without its window.
//
// TLogBase keeps the log's lines and decides, line by line, whether a line is
// kept (failures-only mode) and whether it gets the "[yyyy.mm.dd hh:nn] "
// prefix. Control characters in a line are shown as escapes, so a file name
// cannot split a line in two or drive a terminal. The log window shows these
// lines; it listens to LineAdded and appends the one new line instead of
// re-rendering the whole log. Saving writes every line followed by CR LF,
// UTF-8 without a byte-order mark.
#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/FormatSettings.h"
#include "settings/LogSink.h"

struct TSettingsValue;
struct TSafeFileOptions;

class TLogBase : public QObject, public ILogSink {
  Q_OBJECT
 public:
  // settings: read for Log.FailsOnly on every AddLine; must outlive the log.
  explicit TLogBase(const TSettingsValue& settings, QObject* owner = nullptr);

  // Keeps text (control characters but tabs escaped, platform/VisibleText.h) unless
  // force is false and only failures are kept; with stamp the line starts with
  // the local date and time. Then LineAdded, then the pump. Called from
  // another thread than the log's (a batch run on a thread of its own), the
  // line is added in its turn on the log's thread, which must run its event
  // loop.
  void AddLine(const QString& text, bool force, bool stamp) override;

  const QStringList& Lines() const { return FLines; }
  bool IsEmpty() const { return FLines.isEmpty(); }
  void Clear();

  // Every line followed by CR LF, as saved.
  QString Text() const;
  QByteArray SavedBytes() const;
  // Writes SavedBytes to fileName as a safe file (platform/SafeFile.h): a
  // failed save never leaves a half-written log (nor harms the old file), a
  // regular file of that name is replaced, a link is refused. False with the
  // system's reason in error when it fails. From another thread, the lines
  // are those added before the call, taken on the log's thread.
  bool SaveToFile(const QString& fileName, QString* error = nullptr) const;
  // The same under the given naming rules; savedAs is the name used.
  bool SaveToFile(const QString& fileName, const TSafeFileOptions& options, QString* error,
                  QString* savedAs = nullptr) const;

  // "[2016.03.02 09:05] " for that time, ":" being timeSeparator.
  static QString TimePrefix(const QDateTime& time, QChar timeSeparator);

  // The separators of the time prefix: the system's until a run sets its
  // own, which stay after it and are where the next run starts from. Safe to
  // call from any thread.
  TFormatSettings Format() const;
  void SetFormat(const TFormatSettings& format);

  // Processes pending user-interface messages; called at the end of every
  // AddLine, also for a line that was not kept. Empty: nothing.
  std::function<void()> ProcessMessages;
  // The local time of the prefix; empty: QDateTime::currentDateTime.
  std::function<QDateTime()> Clock;

 Q_SIGNALS:
  void LineAdded(const QString& line);
  void Cleared();

 private:
  bool OffThread() const;
  // AddLine on the log's thread; an invalid time adds no time stamp.
  void AddLineAt(const QString& text, bool force, const QDateTime& time);

  const TSettingsValue& FSettings;
  QStringList FLines;
  mutable QMutex FFormatLock;
  TFormatSettings FFormat = SystemFormatSettings();
};
