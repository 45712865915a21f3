// CliPipes: what the stamp command offers pipelines and clusters: photos from
// a list or the arguments, one photo in and one out (stdin and stdout too),
// shards of a source, and one JSON object per photo and per run.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "engine/BatchRun.h"
#include "engine/RunEvents.h"

class QCommandLineParser;

// The version of the JSON lines' schema (the man page documents it).
constexpr int kJsonLinesVersion = 1;

// The pipeline's streams beside the lines of text.
struct TPipeIO {
  std::function<QByteArray()> ReadIn;               // all of stdin
  std::function<bool(const QByteArray&)> WriteOut;  // bytes to stdout; false when they could not go
};

// One photo in, one out (-o): where the photo read from stdin and the output
// for stdout wait, and the output the run wrote.
struct TOnePhoto {
  bool Active = false;
  bool ToStdout = false;
  std::unique_ptr<QTemporaryDir> Scratch;
  QString Written;
};

void AddPipeOptions(QCommandLineParser& p);

// The job's source and destination from the arguments: SOURCE DEST, PHOTO...
// DEST, --files-from LIST DEST, or IN -o OUT; the settings changed as one
// photo in and out needs. An error text for bad arguments, else empty.
QString ApplySource(const QCommandLineParser& p, TBatchJob& job, TSettingsValue& s, const TPipeIO& io, TOnePhoto& one);

// True for --log-format jsonl (an error text in error for another value).
bool JsonLinesWanted(const QCommandLineParser& p, QString& error);

// The stamped photo sent to stdout; false when it could not go.
bool SendToStdout(const TOnePhoto& one, const TPipeIO& io, QString& error);

// The run's JSON lines, one per photo as it is committed and one for the
// run, each to line (an empty one when not wanted); it keeps what one photo
// in and out needs of the run too.
class TPipeFace : public IRunObserver {
 public:
  TPipeFace(std::function<void(const QString&)> line, const TBatchJob& job, TOnePhoto& one)
      : FLine(std::move(line)), FJob(job), FOne(one) {}
  void PhotoDone(const TPhotoDone& done) override;
  void RunDone(const TRunDone& done) override;

 private:
  std::function<void(const QString&)> FLine;
  const TBatchJob& FJob;
  TOnePhoto& FOne;
};

// The stable code of a reason, as the JSON lines name it.
QString ReasonCode(TPhotoReason reason);
QString KindCode(TPhotoKind kind);
