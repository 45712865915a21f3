// CliPipes: the stamp command's list sources, one photo in and out, shards
// and JSON lines.
#include "cli/CliPipes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/PhotoList.h"
#include "engine/RunWording.h"
#include "platform/FileSystem.h"
#include "settings/FolderNames.h"
#include "settings/SettingsBase.h"

namespace {

// Every message here is looked up under the one context "Stamp", so a translation filed under
// another context would not be found.
QString Tr(const char* text) { return QCoreApplication::translate("Stamp", text); }

// An absolute, clean folder text with its delimiter, as the folder arguments are.
QString FolderText(const QString& arg) {
  // Blank input stays empty; otherwise it would pick up the delimiter below and pass for a folder.
  if (arg.trimmed().isEmpty()) return QString();
  QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(arg).absoluteFilePath()));
  // cleanPath drops a trailing slash except on a root, so the test keeps "/" from becoming "//".
  // With /home/u as the current folder, "a/../out/" gives "/home/u/out/".
  if (!path.endsWith(PathDelimiter())) path += PathDelimiter();
  return path;
}

// The list's bytes from FILE or stdin ("-").
QString ReadList(const QString& file, const TPipeIO& io, QByteArray& text) {
  // The returned text is the error, empty on success; the bytes go to text. Without a ReadIn
  // callback the list is simply empty.
  if (file == QLatin1String("-")) {
    text = io.ReadIn ? io.ReadIn() : QByteArray();
    return QString();
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return Tr("cannot read the list %1 (%2)").arg(file, f.errorString());
  text = f.readAll();
  return QString();
}

// The shard is used twice: to build the list of photos, and kept in the job, where RunDone reads
// it for its line.
void UseList(TBatchJob& job, const QList<QByteArray>& entries, const QString& base, const TShard& shard) {
  job.Listed = true;
  job.Source = base;
  job.ListedPhotos = ListedPhotos(entries, base, shard);
  job.Shard = shard;
}

// IN -o OUT: the photo (stdin's bytes waiting in a file of their own) stamped
// into OUT's folder under OUT's name, or into a scratch folder for stdout.
QString ApplyOnePhoto(const QCommandLineParser& p, TBatchJob& job, TSettingsValue& s, const TPipeIO& io,
                      TOnePhoto& one) {
  // Returns an error text, or an empty one on success. The job and the settings change only after
  // every check has passed, but one is filled in earlier, so after an error its Active may already
  // be set.
  const QStringList pos = p.positionalArguments();
  if (pos.size() != 1) return Tr("-o needs one photo IN (- for stdin) and no DESTINATION");
  if (p.isSet("files-from") || p.isSet("base") || p.isSet("shard"))
    return Tr("-o takes one photo: not with --files-from, --base or --shard");
  QString in = pos[0];
  const QString out = p.value("output");
  one.Active = true;
  one.ToStdout = out == QLatin1String("-");
  // Either end may need the folder: for stdin's bytes or for the result bound for stdout.
  // QTemporaryDir deletes it when destroyed, so one must outlive both the run and SendToStdout.
  if (in == QLatin1String("-") || one.ToStdout) {
    one.Scratch = std::make_unique<QTemporaryDir>();
    if (!one.Scratch->isValid()) return Tr("cannot make a temporary folder (%1)").arg(one.Scratch->errorString());
  }
  if (in == QLatin1String("-")) {
    in = one.Scratch->filePath(QStringLiteral("stdin"));
    // The file closes at the end of this block, which flushes the bytes before the run opens it.
    // Empty input writes 0 bytes and is not an error here.
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(io.ReadIn ? io.ReadIn() : QByteArray()) < 0)
      return Tr("cannot keep the photo read from stdin (%1)").arg(f.errorString());
  }
  QString folder = one.ToStdout ? one.Scratch->path() : QFileInfo(out).absolutePath();
  // With "-" at both ends the two files share the scratch folder, so this name must differ from
  // "stdin".
  const QString name = one.ToStdout ? QStringLiteral("stdout") : QFileInfo(out).fileName();
  // "-o web/" has no file name, and "-o web" is refused as well if web is an existing folder.
  if (name.isEmpty() || QFileInfo(out).isDir()) return Tr("-o needs a file name or -, not '%1'").arg(out);
  if (!QFileInfo(folder).isDir()) return Tr("-o: the folder %1 does not exist").arg(folder);
  // Existing output is replaced below, so writing onto IN would destroy the source photo.
  if (!one.ToStdout && SameFile(in, out)) return Tr("-o names the photo itself");
  if (QFileInfo(in).isDir()) return Tr("-o takes one photo, not the folder %1").arg(in);
  job.Listed = true;
  job.Source.clear();
  job.Destination = FolderText(folder);
  job.ListedPhotos = ListedPhotos({QFile::encodeName(in)}, QString());
  // The output takes its name from Relative, not from IN: a/IMG_1.jpg with -o web/x.jpg gets the
  // destination web and the name x.jpg.
  job.ListedPhotos[0].Relative = name;
  // No folders made, no copies, no log file; OUT replaced as a named output is.
  s.Output.StampedDir.clear();
  s.Common.CopySkipped = false;
  s.Log.AutoSave = false;
  s.Common.Existing = exReplace;
  return QString();
}

// Empty text becomes JSON null, so the key is present in each line whether or not there is a
// value.
QJsonValue NullOr(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

// Compact JSON has no line breaks of its own and escapes those inside strings, so one object stays
// on one line.
QString JsonLine(QJsonObject o) {
  o.insert(QStringLiteral("version"), kJsonLinesVersion);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// Must run before the command line is parsed; ApplySource and JsonLinesWanted ask for the options
// by these names. -0 has no value name, which makes it a switch; the others take a value.
void AddPipeOptions(QCommandLineParser& p) {
  p.addOptions({
      {"files-from", "", "FILE"},
      {{"0", "null"}, ""},
      {"base", "", "DIR"},
      {"shard", "", "K/N"},
      {"log-format", "", "text|jsonl"},
      {{"o", "output"}, "", "OUT"},
  });
}

// Picks one of four forms: one photo with -o, a list with --files-from, a SOURCE folder, or photos
// named as arguments. Returns an error text, or an empty one once the job is filled in.
QString ApplySource(const QCommandLineParser& p, TBatchJob& job, TSettingsValue& s, const TPipeIO& io, TOnePhoto& one) {
  if (p.isSet("output")) return ApplyOnePhoto(p, job, s, io, one);
  TShard shard;
  if (p.isSet("shard")) {
    const std::optional<TShard> given = ParseShard(p.value("shard"));
    if (!given) return Tr("--shard needs K/N with K from 0 to N-1, such as 0/4, not '%1'").arg(p.value("shard"));
    shard = *given;
  }
  const QString base = p.isSet("base") ? FolderText(p.value("base")) : QString();
  // A blank --base turns into empty text, which is no folder, so it is refused instead of counting
  // as no base.
  if (p.isSet("base") && !QFileInfo(base).isDir()) return Tr("--base needs a folder, not '%1'").arg(p.value("base"));
  const QStringList pos = p.positionalArguments();
  if (p.isSet("files-from")) {
    if (pos.size() != 1) return Tr("--files-from needs DESTINATION alone");
    QByteArray text;
    if (const QString why = ReadList(p.value("files-from"), io, text); !why.isEmpty()) return why;
    UseList(job, SplitPhotoList(text, p.isSet("null")), base, shard);
  } else if (p.isSet("null")) {
    return Tr("-0 goes with --files-from");
  } else if (pos.size() < 2) {
    return Tr("needs SOURCE and DESTINATION folders, or PHOTO... and DESTINATION");
  } else if (pos.size() == 2 && !QFileInfo(pos[0]).isFile()) {
    // With two arguments the first decides: an existing file goes to the list branch below, while
    // a folder or a path that does not exist is taken as SOURCE. The shard is only noted in the
    // job here, as no photos have been listed yet.
    if (p.isSet("base")) return Tr("--base goes with photos or a list, not a SOURCE folder");
    job.Source = FolderText(pos[0]);
    job.Shard = shard;
  } else {
    QList<QByteArray> entries;
    for (const QString& photo : pos.mid(0, pos.size() - 1)) {
      if (QFileInfo(photo).isDir())
        return Tr("needs SOURCE and DESTINATION folders, or PHOTO... and DESTINATION; %1 is a folder").arg(photo);
      // Encoded to bytes so that arguments and entries split from a list file take the same path
      // through UseList.
      entries << QFile::encodeName(photo);
    }
    UseList(job, entries, base, shard);
  }
  // Each branch that gets here has at least one positional argument, and DESTINATION is the last
  // in all of them.
  job.Destination = FolderText(pos.last());
  return QString();
}

// False means either text or a bad value; only a filled error tells them apart, so the caller has
// to look at it. Case and outer spaces are ignored.
bool JsonLinesWanted(const QCommandLineParser& p, QString& error) {
  const QString v = p.value("log-format").trimmed().toLower();
  if (v.isEmpty() || v == QLatin1String("text")) return false;
  if (v == QLatin1String("jsonl")) return true;
  error = Tr("--log-format needs text or jsonl, not '%1'").arg(p.value("log-format"));
  return false;
}

bool SendToStdout(const TOnePhoto& one, const TPipeIO& io, QString& error) {
  // Nothing to send counts as success: Written stays empty when the photo was not stamped or the
  // run was dry.
  if (!one.ToStdout || one.Written.isEmpty()) return true;
  QFile f(one.Written);
  if (!f.open(QIODevice::ReadOnly)) {
    error = f.errorString();
    return false;
  }
  while (!f.atEnd()) {
    // Sent in pieces of 1 MiB, so a large photo is not held in memory whole; 2.5 MiB takes three.
    // If a later piece fails, the earlier ones have already gone out.
    const QByteArray chunk = f.read(1 << 20);
    if (chunk.isEmpty() && f.error() != QFile::NoError) {
      error = f.errorString();
      return false;
    }
    if (!io.WriteOut || !io.WriteOut(chunk)) {
      error = Tr("stdout could not take the photo");
      return false;
    }
  }
  return true;
}

// These codes bypass Tr so that programs reading the JSON can match on them in any language;
// renaming one changes the output format. A value without a case falls through to "other".
QString ReasonCode(TPhotoReason reason) {
  switch (reason) {
    case prNone:
      return QStringLiteral("none");
    case prInDestination:
      return QStringLiteral("in-destination");
    case prMarked:
      return QStringLiteral("marked");
    case prMissingData:
      return QStringLiteral("missing-data");
    case prDoesNotFit:
      return QStringLiteral("does-not-fit");
    case prLoading:
      return QStringLiteral("loading");
    case prDecoding:
      return QStringLiteral("decoding");
    case prSaving:
      return QStringLiteral("saving");
    case prAssigning:
      return QStringLiteral("assigning");
    case prNoMemory:
      return QStringLiteral("no-memory");
    case prMetadata:
      return QStringLiteral("metadata");
    case prCopy:
      return QStringLiteral("copy");
    case prUnsupported:
      return QStringLiteral("unsupported");
  }
  return QStringLiteral("other");
}

QString KindCode(TPhotoKind kind) {
  switch (kind) {
    case pkStamped:
      return QStringLiteral("stamped");
    case pkKept:
      return QStringLiteral("kept");
    case pkSkipped:
      return QStringLiteral("skipped");
    case pkFailed:
      return QStringLiteral("failed");
  }
  return QStringLiteral("other");
}

void TPipeFace::PhotoDone(const TPhotoDone& done) {
  // Stands before the FLine test because -o needs the path even when no JSON lines are wanted.
  if (FOne.Active && done.Kind == pkStamped && !FJob.DryRun) FOne.Written = done.Output;
  if (!FLine) return;
  TPhotoLine line = PhotoLine(done.Reason, done.SystemReason);
  line.DryRun = FJob.DryRun;
  line.Path = done.Output;
  QString text = PhotoLogLine(QString(), line).trimmed();
  // If the log wording comes out blank, the system's own reason stands in.
  if (text.isEmpty()) text = done.SystemReason;
  // A negative Bytes means no figure and becomes null, while 0 stays a number.
  QJsonObject o{{"type", "photo"},
                {"index", done.Index},
                {"source", done.Photo},
                {"output", NullOr(done.Output)},
                {"copy", NullOr(done.Copy)},
                {"outcome", KindCode(done.Kind)},
                {"reason", ReasonCode(done.Reason)},
                {"reason_text", text},
                {"system_reason", NullOr(done.SystemReason)},
                {"bytes", done.Bytes < 0 ? QJsonValue() : QJsonValue(done.Bytes)},
                {"ms", done.WorkMs},
                {"dry_run", FJob.DryRun}};
  // A rectangle with zero width and height means no stamp position, written as null instead of
  // four zeros.
  const QRect r = done.StampRect;
  o.insert("stamp", r.isNull() ? QJsonValue()
                               : QJsonObject{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
  FLine(JsonLine(o));
}

void TPipeFace::RunDone(const TRunDone& done) {
  if (!FLine) return;
  const TRunCounts& c = done.Counts;
  const TShard& shard = FJob.Shard;
  // An undivided run has a null shard; otherwise index and count let a reader tell the lines of
  // parallel shards apart.
  FLine(JsonLine(
      {{"type", "run"},
       {"photos", done.PhotoCount},
       {"visited", c.Visited},
       {"written", c.Written},
       {"stamped", c.Stamped},
       {"kept", c.Kept},
       {"skipped", c.Skipped},
       {"failed", c.Failed},
       {"ms", done.ElapsedMs},
       {"stopped", done.Stopped},
       {"dry_run", done.DryRun},
       {"shard", shard.Whole() ? QJsonValue() : QJsonObject{{"index", shard.Index}, {"count", shard.Count}}}}));
}
