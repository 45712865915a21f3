// ContentDigest: finished work told by content. Every output of a run that
// skips by content carries, in its XMP, the SHA-256 of its source's bytes and
// of the settings that decide it; a later run counts a photo as done when the
// destination holds an output with both, under any name.
#pragma once

#include <QHash>
#include <QString>

class TXMPPacket;
struct TBatchJob;
struct TSettingsValue;

struct TContentDigests {
  QString Source;    // lower-case hex
  QString Settings;  // lower-case hex
  bool Valid() const { return !Source.isEmpty() && !Settings.isEmpty(); }
  bool operator==(const TContentDigests&) const = default;
};

// The SHA-256 of the file's bytes; empty when it cannot be read.
QString SourceDigestOf(const QString& path);
// The SHA-256 of the values that decide an output (the stamp's text, place
// and offset as the job gives them, the font, the dates' formats, the logo
// and its file's bytes, the frame, the output's format and quality, the
// mark and what metadata goes along), one "Key/Name=value" line each in a
// fixed order; where outputs go, how many workers, the log and the skip
// rules are left out.
QString SettingsDigestOf(const TBatchJob& job, const TSettingsValue& settings);

// corvalen:SourceDigest and corvalen:SettingsDigest written into the packet
// (replacing earlier ones), and read back (invalid when either is missing).
void WriteContentDigests(TXMPPacket& packet, const TContentDigests& digests);
TContentDigests ReadContentDigests(TXMPPacket& packet);

// The outputs below a folder (its sub-folders included) by the digests they
// carry. Files that are no pictures, or carry none, are left out.
class TContentIndex {
 public:
  static TContentIndex Of(const QString& folder);
  // The output made from that source with those settings; empty: none.
  QString Find(const TContentDigests& digests) const { return FOutputs.value(Key(digests)); }
  int Size() const { return int(FOutputs.size()); }

 private:
  static QString Key(const TContentDigests& d) { return d.Source + QChar('/') + d.Settings; }
  QHash<QString, QString> FOutputs;
};
