// LogBase: the log's lines, their time prefix, and the log saved as a whole
// file (see LogBase.h).
#include "settings/LogBase.h"

#include <QStringEncoder>

#include "platform/FormatSettings.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/SettingsBase.h"

TLogBase::TLogBase(TSettings& Settings, QObject* owner) : QObject(owner), FSettings(Settings) {}

QString TLogBase::TimePrefix(const QDateTime& Time) {
  const QDate d = Time.date();
  const QTime t = Time.time();
  // Built by hand: the pattern's ":" is the process-wide time separator, which
  // the batch run may have changed, not the locale's.
  return QStringLiteral("[%1.%2.%3 %4%5%6] ")
      .arg(d.year(), 4, 10, QChar('0'))
      .arg(d.month(), 2, 10, QChar('0'))
      .arg(d.day(), 2, 10, QChar('0'))
      .arg(t.hour(), 2, 10, QChar('0'))
      .arg(FormatSettings().TimeSeparator)
      .arg(t.minute(), 2, 10, QChar('0'));
}

void TLogBase::AddLine(const QString& Text, bool Force, bool Stamp) {
  if (Force || !FSettings.Log.FailsOnly) {
    const QString shown = VisibleText(Text, true);
    const QString line = Stamp ? TimePrefix(Clock ? Clock() : QDateTime::currentDateTime()) + shown : shown;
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
  return WriteSafeFile(FileName, SavedBytes(), Options, Error, SavedAs);
}
