// SettingsBase: the settings record every part of Corvalen reads, and its
// persistence in the per-user store.
//
// TSettingsValue holds six records and is copied whole (a run takes its own
// copy); TSettings is that value with its store. Each record is read and
// written as a whole value: a writer copies a record out, changes the copy and
// assigns it back. A freshly constructed object is empty, zero and false
// everywhere; Load fills the defaults for values the store lacks.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

#include "platform/Color.h"

// The places a stamp is put at, as Stamp.Position stores them and the window
// and the command line offer them. A place's number is its place in the list:
// the four corners first, numbered as they always were ("Top-Left",
// "Top-Right", "Bottom-Left", "Bottom-Right"), then "Top-Center",
// "Center-Left", "Center", "Center-Right" and "Bottom-Center".
const QStringList& StampCornerNames();

// Those places by number, and "keep": the stamp stays where the last one was
// put (a stored name that is none of the places means that too).
enum TStampCorner {
  scKeep = -1,
  scTopLeft = 0,
  scTopRight = 1,
  scBottomLeft = 2,
  scBottomRight = 3,
  scTopCenter = 4,
  scCenterLeft = 5,
  scCenter = 6,
  scCenterRight = 7,
  scBottomCenter = 8,
  scPlacementCount = 9
};

// Stamp.Position: the place, read once from its stored name. A name that is
// none of the places is kept as it was read, so that saving writes it back.
class TStampPosition {
 public:
  TStampPosition() = default;
  TStampPosition(TStampCorner corner);
  TStampPosition(const QString& name);
  TStampPosition(const char* name) : TStampPosition(QString::fromUtf8(name)) {}
  TStampCorner Corner() const { return FCorner; }
  QString Name() const { return FName; }
  bool operator==(const TStampPosition&) const = default;
  bool operator==(const QString& name) const { return FName == name; }
  bool operator==(const char* name) const { return FName == QString::fromUtf8(name); }

 private:
  TStampCorner FCorner = scKeep;
  QString FName;  // as stored
};

// The place number of a stored position name, scKeep when it is none of StampCornerNames().
TStampCorner CornerOfPosition(const QString& position);

// SFont.Size: "Auto" (the size is chosen photo by photo) or a size in points,
// read once from its stored text. A text that is neither (only a hand-edited
// store gives one) is kept as it was read and gives no size.
class TFontSize {
 public:
  TFontSize() = default;
  TFontSize(const QString& text);
  TFontSize(const char* text) : TFontSize(QString::fromUtf8(text)) {}
  static TFontSize Automatic() { return TFontSize(QStringLiteral("Auto")); }
  static TFontSize InPoints(int points) { return TFontSize(QString::number(points)); }
  bool IsAutomatic() const { return FAutomatic; }
  // The fixed size in points, above 0; none when automatic or not a size.
  std::optional<int> Points() const { return FPoints; }
  QString Text() const { return FText; }
  bool operator==(const TFontSize&) const = default;
  bool operator==(const QString& text) const { return FText == text; }
  bool operator==(const char* text) const { return FText == QString::fromUtf8(text); }

 private:
  bool FAutomatic = false;
  std::optional<int> FPoints;
  QString FText;  // as stored
};

// The side of the photo, as it is shown (its orientation applied), that
// automatic sizing takes its share of and per cent offsets are measured on:
// "short", "long", "width" or "height". A stored text that is none of them
// reads as "width", what automatic sizing always took.
enum TPhotoSideKind { psShort, psLong, psWidth, psHeight };

class TPhotoSide {
 public:
  TPhotoSide() = default;
  TPhotoSide(TPhotoSideKind kind) : FKind(kind) {}
  TPhotoSide(const QString& text);
  // The stored names, in the order of TPhotoSideKind.
  static const QStringList& Names();
  TPhotoSideKind Kind() const { return FKind; }
  QString Text() const { return Names().at(FKind); }
  // The side's length in pixels for a photo of that size as it is shown.
  int LengthIn(QSize shown) const;
  bool operator==(const TPhotoSide&) const = default;

 private:
  TPhotoSideKind FKind = psWidth;
};

// Stamp.OffsetUnit: offsets in pixels ("px", every store from before the
// choice) or in per cent ("percent") of the side SFont.AutoSide names. A
// stored text that is neither reads as pixels.
class TOffsetUnit {
 public:
  TOffsetUnit() = default;
  TOffsetUnit(const QString& text) : FPercent(text.compare(QLatin1String("percent"), Qt::CaseInsensitive) == 0) {}
  static TOffsetUnit Percent() { return TOffsetUnit(QStringLiteral("percent")); }
  bool IsPercent() const { return FPercent; }
  QString Text() const { return FPercent ? QStringLiteral("percent") : QStringLiteral("px"); }
  bool operator==(const TOffsetUnit&) const = default;

 private:
  bool FPercent = false;
};

// What a run does with a photo whose stamped file is in the destination
// already: keeps both, the new one under the next free name ("number"),
// replaces the old one ("replace"), keeps the old one and skips the photo
// ("skip"), or asks once per run ("ask"). A stored text that is none of them
// reads as "number".
enum TExistingKind { exNumber, exReplace, exSkip, exAsk };

class TExistingOutputs {
 public:
  TExistingOutputs() = default;
  TExistingOutputs(TExistingKind kind) : FKind(kind) {}
  TExistingOutputs(const QString& text);
  // The stored names, in the order of TExistingKind.
  static const QStringList& Names();
  TExistingKind Kind() const { return FKind; }
  QString Text() const { return Names().at(FKind); }
  bool operator==(const TExistingOutputs&) const = default;

 private:
  TExistingKind FKind = exNumber;
};

// Where the mark of a stamped photo goes: the program's own XMP property
// corvalen:Stamped ("xmp"), or " (stamped)" after the description
// ("description", what every store from before the choice writes). A stored
// text that is neither reads as "description".
enum TMarkPlaceKind { mlDescription, mlXMP };

class TMarkPlace {
 public:
  TMarkPlace() = default;
  TMarkPlace(TMarkPlaceKind kind) : FKind(kind) {}
  TMarkPlace(const QString& text)
      : FKind(text.trimmed().compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0 ? mlXMP : mlDescription) {}
  TMarkPlaceKind Kind() const { return FKind; }
  QString Text() const { return FKind == mlXMP ? QStringLiteral("xmp") : QStringLiteral("description"); }
  bool operator==(const TMarkPlace&) const = default;

 private:
  TMarkPlaceKind FKind = mlDescription;
};

// Offsets in per cent go up to this (half the side: beyond it no stamp fits).
constexpr int kMaxStampOffsetPercent = 50;

// The format stamped photos are written in: each photo's own ("same"), or
// JPEG ("jpeg") whatever the photo's. A stored text that is neither reads as
// "same", the default of every store.
class TOutputFormat {
 public:
  TOutputFormat() = default;
  TOutputFormat(const QString& text) : FJPEG(text.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0) {}
  static TOutputFormat JPEG() { return TOutputFormat(QStringLiteral("jpeg")); }
  bool IsJPEG() const { return FJPEG; }
  QString Text() const { return FJPEG ? QStringLiteral("jpeg") : QStringLiteral("same"); }
  bool operator==(const TOutputFormat&) const = default;

 private:
  bool FJPEG = false;
};

// The resize of "export for the web": none (the default of every store), the
// longer or the shorter side of the picture as shown brought down to a number
// of pixels, or the whole picture fitted into a width x height box. A picture
// is never enlarged. Stored and typed as "none", "long:2048", "short:1080" or
// "fit:1920x1080"; any other text reads as none.
class TOutputResize {
 public:
  enum TKind { orNone, orLong, orShort, orFit };
  TOutputResize() = default;
  TOutputResize(const QString& text);
  TOutputResize(const char* text) : TOutputResize(QString::fromUtf8(text)) {}
  // A text that is none of the forms above (a bare "none" included) reads as
  // none; Valid tells a typed one apart.
  static bool Valid(const QString& text);
  TKind Kind() const { return FKind; }
  bool Active() const { return FKind != orNone; }
  int Width() const { return FWidth; }    // long, short: the side; fit: the box's width
  int Height() const { return FHeight; }  // fit: the box's height
  QString Text() const;
  // The size a picture shown at shown gets: its proportions kept, each side
  // rounded, at least one pixel, never larger than shown.
  QSize SizeFor(QSize shown) const;
  // The same for a picture stored at stored with an EXIF orientation (5 to
  // 8 turn it a quarter): the resize is of the picture as shown, the answer
  // as stored.
  QSize StoredSizeFor(QSize stored, int orientation) const;
  bool operator==(const TOutputResize&) const = default;

 private:
  TKind FKind = orNone;
  int FWidth = 0, FHeight = 0;
};

// A resized side is at most this (a picture of this much is larger than any
// camera's).
constexpr int kMaxResizeSide = 65535;

// The stamp's offset from its corner, in pixels: at most this much each way,
// and this much where none is given (or none that is a number).
constexpr int kMaxStampOffset = 2000;
constexpr int kDefaultStampOffset = 20;

// The most photos a run works on at once.
constexpr int kMaxWorkers = 64;

struct TStamp {
  QString Text;  // template lines separated by CR LF
  TStampPosition Position;
  QPoint Offset;  // from the place's edges, in OffsetUnit: stored as OffsetX and OffsetY
  // The main window's folder texts at its last exit (empty: none chosen);
  // restored at start-up while the folders exist.
  QString SourceFolder;
  QString DestinationFolder;
  TOffsetUnit OffsetUnit = TOffsetUnit();
  bool operator==(const TStamp&) const = default;
};

struct TSFont {
  QString Name;
  QString Style;  // style name; "Bold"/"Italic" substrings decide the style
  TFontSize Size;
  int AutoSize = 0;  // per cent of AutoSide the longest line spans under "Auto"
  int CharacterCase = 0;
  bool Background = false;
  TColor ColorText = 0;
  TColor ColorBackground = 0;
  // Legibility on any background. Off and fully opaque draw exactly as the
  // stamp always was drawn; the opacities start at 100 even in a record
  // never loaded, so that such a record never draws an invisible stamp.
  bool Outline = false;
  TColor OutlineColor = 0;
  int OutlineWidth = 0;  // pixels; 0 or less: automatic, a share of the font size
  bool Shadow = false;
  TColor ShadowColor = 0;
  int TextOpacity = 100;        // percent, 0..100
  int BackgroundOpacity = 100;  // percent, 0..100, of the box behind the text
  // The side "Auto" takes its share of: the width for stores from before the
  // choice, the shorter side for new stores, so portrait and landscape
  // photos get stamps of one size.
  TPhotoSide AutoSide = TPhotoSide();
  bool operator==(const TSFont&) const = default;
};

struct TOutput {
  int Quality = 0;
  QString RootDir;
  QString StampedDir;
  QString UnstampedDir;
  // "Smaller files": Huffman tables fitted to each photo (same pixels).
  bool Optimize = false;
  // "Keep the photo's own compression outside the stamp": only the blocks
  // under the stamp are encoded again, with the photo's own tables; Quality
  // then applies only to photos that have to be encoded whole. Off by
  // default: stores without it keep today's outputs.
  bool Lossless = false;
  // Photos worked on at once: 0 chooses (one per processor, fewer when memory
  // is short), 1 is one photo after the other. The outputs and the log are the
  // same whatever the number.
  int Workers = 0;
  // "Same as the source": each photo is written at the quality estimated
  // from its own tables, Quality only where it has none. New stores start
  // with it; stores from before it keep their fixed Quality.
  bool SameQuality = false;
  // "Keep the camera's previews unchanged": the EXIF thumbnail, the MPF
  // previews and maker-note previews are carried as the camera made them
  // (showing the photo without its stamp) instead of made again from the
  // stamped picture. On for stores that lack the value, off for new stores.
  bool KeepPreviews = true;
  // The format photos of other formats than JPEG are written in; JPEG photos
  // stay JPEG whatever it says.
  TOutputFormat OutputFormat = TOutputFormat();
  // Export for the web: the resize (none by default), and whether the
  // outputs go without the photo's location (its EXIF GPS directory and the
  // XMP GPS properties). Resizing turns Lossless off for the run.
  TOutputResize Resize = TOutputResize();
  bool StripGPS = false;
  bool operator==(const TOutput&) const = default;
};

// An offset from UTC in seconds, typed or stored as "+02:00", "-05:30", "+2",
// "+0530", "Z" or "UTC"; none for any other text or beyond 18 hours.
std::optional<int> ParseUTCOffset(QStringView text);
// "+02:00", "-05:30", "+00:00".
QString UTCOffsetText(int seconds);

// Format.TimeZone: the zone stamped dates are shown in, read once from its
// stored text. "none" (the default, and what any text that is none of these
// reads as): each date as it was recorded; "photo": in the photo's own zone
// (its OffsetTimeOriginal); or a fixed offset from UTC ("+02:00"). A date is
// moved only when its own zone is known (an EXIF offset tag, an XMP date's
// zone, the file's time); one of unknown zone is shown as recorded.
class TStampTimeZone {
 public:
  enum TKind { tzNone, tzPhoto, tzFixed };
  TStampTimeZone() = default;
  TStampTimeZone(const QString& text);
  TStampTimeZone(const char* text) : TStampTimeZone(QString::fromUtf8(text)) {}
  static TStampTimeZone Fixed(int seconds);
  TKind Kind() const { return FKind; }
  int OffsetSeconds() const { return FOffset; }  // for tzFixed
  // "none", "photo" or the offset as UTCOffsetText writes it.
  QString Text() const;
  bool operator==(const TStampTimeZone&) const = default;

 private:
  TKind FKind = tzNone;
  int FOffset = 0;
};

// The clock correction's bounds, in seconds either way (9999 days).
constexpr int kMaxClockOffset = 9999 * 86400;

// A clock correction typed as a signed sum of days, hours, minutes and seconds
// ("+1h", "-1d 2h 30m", "+90s", "-0:30", "+1:02:03"); none when it is not one
// or beyond kMaxClockOffset.
std::optional<int> ParseClockOffset(const QString& text);
// "+1d 2h 30m", "-45s", "0".
QString ClockOffsetText(int seconds);

struct TFormat {
  QString Date;
  QString DateSeparator;
  QString Time;
  QString TimeSeparator;
  // Dates that are there: a photo without any date of its own may take its
  // file's modification time. Off in every store unless chosen: that time is
  // mostly when the file was copied, and a wrong date stamped looks right.
  bool FileTime = false;
  // The camera's clock corrected by this many seconds in what is stamped only
  // (never in the photo's metadata); 0 in stores without it.
  int ClockOffset = 0;
  TStampTimeZone TimeZone = TStampTimeZone();
  bool operator==(const TFormat&) const = default;
};

struct TCommon {
  bool EXIFWarning = false;
  bool ScanSubfolders = false;
  bool CopySkipped = false;
  bool TrimSpaces = false;
  bool MarkStamped = false;
  bool ForceStamp = false;
  bool KeepMETA = false;
  bool OpenFolder = false;
  bool Shutdown = false;
  // Stored as "Existing"; a store without it takes what its older switches
  // OverwriteExisting and SkipExisting (the skip winning) chose, which are
  // still written for older versions; a new store asks.
  TExistingOutputs Existing;
  TMarkPlace MarkIn;  // where MarkStamped puts the mark; a new store: XMP
  // The window's language: "system" (the system's, when the window speaks it),
  // or "en", "de", "fr", "es". Read at start-up.
  QString Language;
  // With Existing skip: finished work is an output made from the same source
  // bytes with the same settings, as the digests in its XMP say, whatever
  // its name; outputs then take free names. Off in stores without it.
  bool SkipByContent = false;
  bool operator==(const TCommon&) const = default;
};

struct TLog {
  bool AutoScroll = false;
  bool FailsOnly = false;
  bool AutoSave = false;
  bool operator==(const TLog&) const = default;
};

// A picture stamped beside the text or alone: a PNG (with its alpha) or an
// SVG file, drawn at a share of a side of the photo as it is seen. No file:
// no logo, and the stamp is drawn as it always was.
struct TLogo {
  QString File;
  int Size = 0;             // percent of the side, for the logo's longer side
  QString Side;             // "Shorter", "Longer", "Width" or "Height" of the photo as seen
  TStampPosition Position;  // where the logo alone goes
  QPoint Offset;            // pixels from that place's edges: stored as OffsetX and OffsetY
  int Opacity = 100;        // percent, 0..100
  QString Layout;           // "Left" of the text, "Above" it (one block at the text's place), or "Alone"
  bool operator==(const TLogo&) const = default;
};

// A strip of one colour added under the photo (or all around it) as it is
// seen, the stamp laid out in it; the picture itself is kept whole. Off in
// every store unless chosen: the photo is stamped as it always was.
struct TFrame {
  bool Enabled = false;
  QString Where;  // "bottom" or "around"
  QString Color;  // RRGGBB
  int Size = 0;   // percent of the photo's shorter side as seen, the strip's thickness
  bool operator==(const TFrame&) const = default;
};

// The frame's colour; white where the stored text is no RRGGBB.
TColor FrameColor(const TFrame& frame);
// A colour as the Frame record stores it: RRGGBB.
QString FrameColorText(TColor color);
// Whether the strip goes all around the photo (else under it).
bool FrameAround(const TFrame& frame);

// The defaults that Load gives each field whose stored value is missing.
TStamp DefaultStamp();
TSFont DefaultSFont();
TOutput DefaultOutput();
TFormat DefaultFormat();
TCommon DefaultCommon();
TLog DefaultLog();
TLogo DefaultLogo();
TFrame DefaultFrame();

// The settings as a value: the six records, copied as a whole. A run, the
// preview and the commands read one of these; its fields are parsed when
// they are read from the store, the command line or a window.
struct TSettingsValue {
  TStamp Stamp;
  TSFont SFont;
  TOutput Output;
  TFormat Format;
  TCommon Common;
  TLog Log;
  TLogo Logo;
  TFrame Frame;

  // Every record set to the defaults a store without the values gives (a new,
  // empty store gives some values a newer default: see TSettings::Load).
  void SetDefaults();
  bool operator==(const TSettingsValue&) const = default;
};

// The stored values by "Key/Name" ("Output/Quality", "Font/Name", ...), in store order.
QStringList StoredValueNames();
// A value as Save writes it: a text, or a number for numbers and switches (the
// date and time patterns with "$" for their separators); invalid for a name
// that is none of StoredValueNames().
QVariant StoredValueOf(const TSettingsValue& value, const QString& name);
// Sets a value from that form, as Load reads it (before Load keeps it within
// its bounds); false for an unknown name.
bool SetStoredValue(TSettingsValue& value, const QString& name, const QVariant& stored);

// The settings value in the per-user store (or a settings file).
// Every stored value as "Key/Name=value", in the store's order: what a
// digest of the settings is made from.
QStringList StoredValueTexts(const TSettingsValue& settings);

class TSettings : public TSettingsValue {
 public:
  TSettings();
  ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // Load fills every field from the store (defaults for values it lacks; a store that
  // holds no value at all is a new one, whose values take their new-store defaults,
  // written by the first Save); Save writes
  // every field to it. Both answer false when an error stopped them part-way and never
  // throw. After a Load that failed part-way, the fields it never reached hold their
  // defaults, and Save leaves those stored values as they are unless the program has
  // changed the fields since. A value newer than the store that a store holding other
  // values lacks takes what such a store did before the value existed (SameQuality
  // off, KeepPreviews on); only a new store, one that holds no value yet, gets the new default.
  // Load keeps Output.Quality within 1..100 and replaces a
  // folder name that IsValidFolderName refuses by its default; folder names it keeps
  // end with the path delimiter.
  bool Load();
  bool Save();

  // Which store Load and Save use. Empty (the default): the user's own store, see
  // UserSettingsStore() in settings/SettingsStore.h. Otherwise that file, in the
  // settings text format. Tests point this at a temporary file.
  void SetStoreFile(const QString& fileName);
  QString StoreFile() const { return FStoreFile; }
  // The key the records are under: empty (the default) for the store's root,
  // "Presets/Web/" for a preset kept in the store.
  void SetKeyPrefix(const QString& prefix) { FKeyPrefix = prefix; }

  // A read-only object never writes: Save answers false and leaves the store alone
  // (the command line reads a settings file but must not change it).
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool ReadOnly() const { return FReadOnly; }

  // The store file that objects constructed from now on start with (empty: the
  // user's store). Lets tests of windows that create their own TSettings keep away
  // from the user's settings.
  static void SetDefaultStoreFile(const QString& fileName);

 private:
  QString FStoreFile;
  QString FKeyPrefix;
  bool FReadOnly = false;
  // What the last Load left in memory, and which stored values it read or defaulted
  // (indexed in store order). Values it never reached are only written once changed.
  struct TLoadState;
  std::unique_ptr<TLoadState> FLoadState;
};
