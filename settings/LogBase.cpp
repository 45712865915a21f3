// LogBase: the log's lines, their time prefix, and the log saved as a whole
// file (see LogBase.h).
#include "settings/LogBase.h"

#include <QMetaObject>
#include <QStringEncoder>
#include <QThread>

#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/SettingsBase.h"

TLogBase::TLogBase(const TSettingsValue& Settings, QObject* owner) : QObject(owner), FSettings(Settings) {}

QString TLogBase::TimePrefix(const QDateTime& Time, QChar TimeSeparator) {
  const QDate d = Time.date();
  const QTime t = Time.time();
  // Built by hand: the pattern's ":" is the run's time separator, not the locale's.
  return QStringLiteral("[%1.%2.%3 %4%5%6] ")
      .arg(d.year(), 4, 10, QChar('0'))
      .arg(d.month(), 2, 10, QChar('0'))
      .arg(d.day(), 2, 10, QChar('0'))
      .arg(t.hour(), 2, 10, QChar('0'))
      .arg(TimeSeparator)
      .arg(t.minute(), 2, 10, QChar('0'));
}

TFormatSettings TLogBase::Format() const {
  const QMutexLocker lock(&FFormatLock);
  return FFormat;
}

void TLogBase::SetFormat(const TFormatSettings& Format) {
  const QMutexLocker lock(&FFormatLock);
  FFormat = Format;
}

bool TLogBase::OffThread() const { return QThread::currentThread() != thread(); }

void TLogBase::AddLine(const QString& Text, bool Force, bool Stamp) {
  const QDateTime time = Stamp ? (Clock ? Clock() : QDateTime::currentDateTime()) : QDateTime();
  if (OffThread()) {
    // In turn, on the log's own thread, where its window listens; the time
    // is the one the line was added at, not the one it is shown at.
    QMetaObject::invokeMethod(
        this, [this, Text, Force, time] { AddLineAt(Text, Force, time); }, Qt::QueuedConnection);
    return;
  }
  AddLineAt(Text, Force, time);
}

void TLogBase::AddLineAt(const QString& Text, bool Force, const QDateTime& Time) {
  if (Force || !FSettings.Log.FailsOnly) {
    const QString shown = VisibleText(Text, true);
    const QString line = Time.isValid() ? TimePrefix(Time, Format().TimeSeparator) + shown : shown;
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

bool TLogBase::SaveToFile(const QString& FileName, QString* Error) const {
  return SaveToFile(FileName, TSafeFileOptions(), Error);
}

bool TLogBase::SaveToFile(const QString& FileName, const TSafeFileOptions& Options, QString* Error,
                          QString* SavedAs) const {
  QByteArray bytes;
  if (OffThread())
    // After every line added before, which wait in the same queue.
    QMetaObject::invokeMethod(
        const_cast<TLogBase*>(this), [this, &bytes] { bytes = SavedBytes(); }, Qt::BlockingQueuedConnection);
  else
    bytes = SavedBytes();
  return WriteSafeFile(FileName, bytes, Options, Error, SavedAs);
}
