// PhotoSearch: the folders of a run searched for photos.
#include "engine/PhotoSearch.h"

#include <algorithm>
#include <vector>

#include "engine/OutputFiles.h"
#include "engine/RunWording.h"
#include "platform/FileSystem.h"
#include "settings/FolderNames.h"

namespace {

// Entries in a stable order that does not depend on the locale: letter
// case ignored first, then exact.
void SortEntries(std::vector<TFolderEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
    const int c = a.Name.compare(b.Name, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
}

// One search: each real folder is entered once, by identity, so links that
// lead to a folder again (or twice to the next one, level after level) cost
// nothing more; an excluded folder is never entered.
class TSearcher {
 public:
  TSearcher(const QString& pattern, QList<TFoundPhoto>& found, TPhotoSearch& search)
      : FPattern(pattern), FFound(found), FSearch(search) {
    for (const TFileIdentity& id : search.Excluded)
      if (id.Valid) FExcluded.insert(id);
  }

  void Search(const QString& folderText) {
    TFolder root(folderText);
    if (!root.IsOpen()) return;
    FVisited.insert(root.Identity());
    Search(folderText, root, QString());
    FSearch.Visited.unite(FVisited);
  }

 private:
  bool Stopped() {
    if (!FSearch.Stopped && FSearch.Stop && FSearch.Stop()) FSearch.Stopped = true;
    return FSearch.Stopped;
  }

  // problem: why paths below this folder cannot be used (a folder name the
  // encoding cannot hold), handed down to every find.
  void Search(const QString& folderText, const TFolder& folder, const QString& problem) {
    if (Stopped()) return;
    std::vector<TFolderEntry> entries = folder.Entries([this] { return !Stopped(); });
    if (FSearch.Stopped) return;
    SortEntries(entries);
    for (const TFolderEntry& e : entries)
      if (e.Kind != ekFolder && MatchesMask(e.Name, FPattern))
        FFound.append(
            {folderText + e.Name, e.NameValid ? problem : InvalidNameText(), e.Identity, QString(), QString(), e.Size});
    if (!FSearch.Recurse) return;
    for (const TFolderEntry& e : entries) {
      if (e.Kind != ekFolder || e.Name.startsWith(QLatin1Char('.'))) continue;
      if (FVisited.contains(e.Identity) || FExcluded.contains(e.Identity)) continue;
      FVisited.insert(e.Identity);
      const TFolder child(folder, e);
      if (child.IsOpen())
        Search(folderText + e.Name + PathDelimiter(), child, e.NameValid ? problem : InvalidNameText());
      if (FSearch.Stopped) return;
    }
  }

  QString FPattern;
  QList<TFoundPhoto>& FFound;
  TPhotoSearch& FSearch;
  QSet<TFileIdentity> FVisited;
  QSet<TFileIdentity> FExcluded;
};

}  // namespace

// Wildcards with backtracking to the last "*" only, so any pattern takes
// time in proportion to name length times pattern length.
bool MatchesMask(const QString& name, const QString& pattern) {
  qsizetype n = 0, p = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

bool FindPhotos(const QString& mask, QList<TFoundPhoto>& found, TPhotoSearch& search) {
  const QString folder = ExtractFolder(mask);
  if (folder.isEmpty()) return false;
  TSearcher(ExtractFileName(mask), found, search).Search(folder);
  return true;
}

bool FindPhotos(const QString& mask, QStringList& list, bool recurse) {
  TPhotoSearch search;
  search.Recurse = recurse;
  QList<TFoundPhoto> found;
  if (!FindPhotos(mask, found, search)) return false;
  for (const TFoundPhoto& f : found) list.append(f.Path);
  return true;
}
