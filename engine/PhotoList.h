// PhotoList: a run's photos named by a list (a file, stdin, the command's
// arguments, a selection in the window) rather than found by a search, and
// the shard of a run's photos that one of several calls takes.
//
// A list source yields what the search yields (TFoundPhoto), so the run goes
// on as for a folder; each entry's Relative says where its stamped file goes
// below the stamped folder.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "engine/PhotoSearch.h"

// Shard Index of Count (0 <= Index < Count): the photos whose key hashes there.
struct TShard {
  int Index = 0;
  int Count = 1;
  bool Whole() const { return Count <= 1; }
  bool operator==(const TShard&) const = default;
};

// "K/N" with 0 <= K < N; nothing for anything else.
std::optional<TShard> ParseShard(const QString& text);
// The stable hash of a key: 64-bit FNV-1a of its bytes.
quint64 ShardHash(const QByteArray& key);
// The key of a path below the source: its bytes in the system's encoding
// (UTF-8 on POSIX), "/" between folders.
QByteArray ShardKey(const QString& relative);
bool InShard(const QByteArray& key, const TShard& shard);

// A list's text split into its entries: at NUL bytes (nul), else at line
// ends (a CR before the LF dropped). Empty entries are no entries.
QList<QByteArray> SplitPhotoList(const QByteArray& text, bool nul);

// The photos the entries name (file names in the system's bytes, relative
// to the working folder or absolute), in list order. With base (a folder text
// ending with the delimiter) each stamped file mirrors the entry's path below
// base; an entry outside base gets its line as a failure. Without base the
// destination is flat: each entry's file name, a name an earlier entry took
// numbered "name (2).ext" as a clash in the destination would be. An entry
// listed again is the same photo, taken once. Only the shard's photos are
// kept; the key is the entry's path below base, or without base the entry
// as listed.
QList<TFoundPhoto> ListedPhotos(const QList<QByteArray>& entries, const QString& base, const TShard& shard = {});

// The photos of a folder search that fall into the shard, keyed by their
// path below the source folder.
QList<TFoundPhoto> TakeShard(const QList<TFoundPhoto>& found, const QString& source, const TShard& shard);

// What a run's header shows as the source of a list without a base folder.
QString ListSourceText();
// " Shard K/N.", after a summary; empty for the whole.
QString ShardNote(const TShard& shard);
