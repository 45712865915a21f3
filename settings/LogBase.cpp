// LogBase: the log's lines, their time prefix, and the log saved as a whole
// file (see LogBase.h).
#include "settings/LogBase.h"

#include <QMetaObject>
#include <QStringEncoder>
#include <QThread>

#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/SettingsBase.h"

TLogBase::TLogBase(const TSettingsValue& settings, QObject* owner) : QObject(owner), FSettings(settings) {}

QString TLogBase::TimePrefix(const QDateTime& time, QChar timeSeparator) {
  const QDate d = time.date();
  const QTime t = time.time();
  // Built by hand: the pattern's ":" is the run's time separator, not the locale's.
  return QStringLiteral("[%1.%2.%3 %4%5%6] ")
      .arg(d.year(), 4, 10, QChar('0'))
      .arg(d.month(), 2, 10, QChar('0'))
      .arg(d.day(), 2, 10, QChar('0'))
      .arg(t.hour(), 2, 10, QChar('0'))
      .arg(timeSeparator)
      .arg(t.minute(), 2, 10, QChar('0'));
}

TFormatSettings TLogBase::Format() const {
  const QMutexLocker lock(&FFormatLock);
  return FFormat;
}

void TLogBase::SetFormat(const TFormatSettings& format) {
  const QMutexLocker lock(&FFormatLock);
  FFormat = format;
}

bool TLogBase::OffThread() const { return QThread::currentThread() != thread(); }

void TLogBase::AddLine(const QString& text, bool force, bool stamp) {
  const QDateTime time = stamp ? (Clock ? Clock() : QDateTime::currentDateTime()) : QDateTime();
  if (OffThread()) {
    // In turn, on the log's own thread, where its window listens; the time
    // is the one the line was added at, not the one it is shown at.
    QMetaObject::invokeMethod(
        this, [this, text, force, time] { AddLineAt(text, force, time); }, Qt::QueuedConnection);
    return;
  }
  AddLineAt(text, force, time);
}

void TLogBase::AddLineAt(const QString& text, bool force, const QDateTime& time) {
  if (force || !FSettings.Log.FailsOnly) {
    const QString shown = VisibleText(text, true);
    const QString line = time.isValid() ? TimePrefix(time, Format().TimeSeparator) + shown : shown;
    FLines.append(line);
    Q_EMIT LineAdded(line);
  }
  if (ProcessMessages) ProcessMessages();
}

void TLogBase::Clear() {
  FLines.clear();
  Q_EMIT Cleared();
}

QString TLogBase::Text() const {
  QString text;
  for (const QString& line : FLines) text += line + QStringLiteral("\r\n");
  return text;
}

QByteArray TLogBase::SavedBytes() const {
#ifdef Q_OS_WIN
  // The system's 8-bit code page, as other Windows tools expect of a text file.
  QStringEncoder encoder(QStringConverter::System);
  return encoder.encode(Text());
#else
  return Text().toUtf8();
#endif
}

bool TLogBase::SaveToFile(const QString& fileName, QString* error) const {
  return SaveToFile(fileName, TSafeFileOptions(), error);
}

bool TLogBase::SaveToFile(const QString& fileName, const TSafeFileOptions& options, QString* error,
                          QString* savedAs) const {
  QByteArray bytes;
  if (OffThread())
    // After every line added before, which wait in the same queue.
    QMetaObject::invokeMethod(
        const_cast<TLogBase*>(this), [this, &bytes] { bytes = SavedBytes(); }, Qt::BlockingQueuedConnection);
  else
    bytes = SavedBytes();
  return WriteSafeFile(fileName, bytes, options, error, savedAs);
}
