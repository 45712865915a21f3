// IPTC: a photo's IPTC-IIM datasets held in memory.
//
// The datasets live in the Photoshop resource block 1028 of a JPEG's APP13
// segment (or of a Photoshop file, or in TIFF tag 33723). TIPTCData reads them
// from there, lets callers read and change single datasets, and writes them
// back: as a bare IIM stream (SaveToStream) or by rewriting a whole JPEG
// (SaveToJPEG). The container formats come from BaseUtils.
#pragma once

#include "metadata/container/BaseUtils.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class TIPTCData;
class TIPTCSection;

using TIPTCTagID = quint8;      // dataset number, 0 to 255
using TIPTCSectionID = quint8;  // record number, 1 to 9
using TIPTCTagIDs = std::set<TIPTCTagID>;

// One dataset.
class TIPTCTag {
 public:
  TIPTCTagID ID() const { return FID; }
  void SetID(TIPTCTagID value);
  TIPTCSection *Section() const { return FSection; }
  int Index() const;  // position in its section, -1 without one

  const QByteArray &Data() const { return FData; }
  int DataSize() const { return int(FData.size()); }
  void SetData(const QByteArray &value);
  void SetData(const void *buffer, int size);

  // Numbers for 1:0, 1:20, 1:22, 1:120, 1:122 and 2:0; text for everything else.
  bool IsNumeric() const;
  QString AsString() const;
  void SetAsString(const QString &value);

 private:
  friend class TIPTCSection;
  friend class TIPTCData;
  TIPTCTag(TIPTCSection *section, TIPTCTagID id) : FID(id), FSection(section) {}
  void Changed(bool idChanged = false);

  TIPTCTagID FID;
  TIPTCSection *FSection;
  QByteArray FData;
};

// One record: the datasets of one record number, in list order.
class TIPTCSection {
 public:
  TIPTCSection(const TIPTCSection &) = delete;
  TIPTCSection &operator=(const TIPTCSection &) = delete;
  ~TIPTCSection();

  TIPTCData *Owner() const { return FOwner; }
  TIPTCSectionID ID() const { return FID; }
  int Count() const;
  TIPTCTag *Tag(int index) const;
  TIPTCTag *operator[](int index) const { return Tag(index); }
  int IndexOf(const TIPTCTag *tag) const;

  bool Find(TIPTCTagID id, TIPTCTag *&tag) const;
  TIPTCTag *Add(TIPTCTagID id);     // by dataset number (see the .cpp for ties)
  TIPTCTag *Append(TIPTCTagID id);  // at the end
  TIPTCTag *Insert(int index, TIPTCTagID id);
  TIPTCTag *AddOrUpdate(TIPTCTagID id, int size, const void *buffer);
  void Delete(int index);
  int Remove(TIPTCTagID id);  // every tag with that number; answers how many went
  int Remove(const TIPTCTagIDs &iDs);
  void Clear();
  void Move(int curIndex, int newIndex);
  bool TagExists(TIPTCTagID id, int minSize = 1) const;

  QString GetStringValue(TIPTCTagID id) const;
  void SetStringValue(TIPTCTagID id, const QString &value);  // empty removes
  std::optional<quint16> GetWordValue(TIPTCTagID id) const;
  void SetWordValue(TIPTCTagID id, std::optional<quint32> value);  // missing or > 0xFFFF removes
  // Repeatable datasets: one value per dataset, in list order.
  QStringList GetRepeatableValue(TIPTCTagID id) const;
  void SetRepeatableValue(TIPTCTagID id, const QStringList &values);

  bool Modified() const { return FModified; }
  bool Sorted() const { return FSorted; }  // hint: dataset numbers non-decreasing

  // Range-for over the tags.
  using TagList = std::vector<std::unique_ptr<TIPTCTag>>;
  class Iterator {
   public:
    explicit Iterator(TagList::const_iterator it) : FIt(it) {}
    TIPTCTag *operator*() const { return FIt->get(); }
    Iterator &operator++() {
      ++FIt;
      return *this;
    }
    bool operator!=(const Iterator &other) const { return FIt != other.FIt; }

   private:
    TagList::const_iterator FIt;
  };
  Iterator begin() const;
  Iterator end() const;

 private:
  friend class TIPTCData;
  friend class TIPTCTag;
  TIPTCSection(TIPTCData *owner, TIPTCSectionID id) : FOwner(owner), FID(id) {}
  TIPTCTag *InsertAt(int index, TIPTCTagID id);
  void Changed() { FModified = true; }
  void UpdateSortedHint();
  const TagList &Tags() const;  // parses pending lazy data first
  TagList &TagsForChange();

  TIPTCData *FOwner;
  TIPTCSectionID FID;
  TagList FTags;
  bool FModified = false;
  bool FSorted = true;
};

// All IPTC data of one photo: nine records, created with the object.
class TIPTCData {
 public:
  TIPTCData();
  ~TIPTCData();
  TIPTCData(const TIPTCData &) = delete;
  TIPTCData &operator=(const TIPTCData &) = delete;

  void Clear();
  bool Empty() const;
  bool Modified() const;
  // Copies the source's datasets, keeping the source's order among datasets that
  // share a number, and its UTF8Encoded state. Null clears.
  void Assign(const TIPTCData *source);

  void LoadFromStream(QIODevice &stream);
  void AddFromStream(QIODevice &stream);
  // Writing first brings the UTF-8 mark (1:90) in line with UTF8Encoded.
  void SaveToStream(QIODevice &stream);
  QByteArray SaveToBytes();

  // JPEG, Photoshop or TIFF; false only when the stream is none of them.
  bool LoadFromGraphic(QIODevice &stream);
  bool LoadFromGraphic(const QString &fileName);
  // Raises EInvalidJPEGHeader "JPEG header is not valid" without FF D8.
  void LoadFromJPEG(QIODevice &stream);
  void LoadFromJPEG(const QString &fileName);

  // Rewrites the JPEG read from inStream's position into outStream with this
  // object's data in the Photoshop APP13 segment.
  void SaveToJPEG(QIODevice &inStream, QIODevice &outStream);
  // Rewrites a JPEG file in place (written to a temporary name, then renamed).
  void SaveToJPEG(const QString &fileName);
  // JPEG, Photoshop or TIFF from inStream into outStream; raises
  // EUnsupportedGraphicFormat for anything else.
  void SaveToGraphic(QIODevice &inStream, QIODevice &outStream);
  void SaveToGraphic(const QString &fileName);

  std::shared_ptr<IMetadataBlock> DataToLazyLoad() const { return FDataToLazyLoad; }
  void SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &value);

  bool UTF8Encoded() const;
  void SetUTF8Encoded(bool value);
  bool AlwaysAssumeUTF8Encoding() const { return FAlwaysAssumeUTF8Encoding; }
  void SetAlwaysAssumeUTF8Encoding(bool value) { FAlwaysAssumeUTF8Encoding = value; }

  // Record 1 to 9; anything else raises std::out_of_range.
  TIPTCSection &Section(TIPTCSectionID id) const;
  TIPTCSection &EnvelopeSection() const { return Section(1); }
  TIPTCSection &ApplicationSection() const { return Section(2); }
  TIPTCSection &FirstDescriptorSection() const { return Section(7); }
  TIPTCSection &ObjectDataSection() const { return Section(8); }
  TIPTCSection &SecondDescriptorSection() const { return Section(9); }

  // Range-for over the nine records in record order.
  class Iterator {
   public:
    Iterator(const TIPTCData *data, int index) : FData(data), FIndex(index) {}
    TIPTCSection &operator*() const { return FData->Section(TIPTCSectionID(FIndex)); }
    Iterator &operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const Iterator &other) const { return FIndex != other.FIndex; }

   private:
    const TIPTCData *FData;
    int FIndex;
  };
  Iterator begin() const;
  Iterator end() const { return Iterator(this, 10); }

  // Typed properties (record:dataset in the comments).
#define CORVALEN_IPTC_TEXT(Name, Rec, DS)                          \
  QString Name() const { return Section(Rec).GetStringValue(DS); } \
  void Set##Name(const QString &value) { Section(Rec).SetStringValue(DS, value); }
#define CORVALEN_IPTC_WORD(Name, Rec, DS)                                       \
  std::optional<quint16> Name() const { return Section(Rec).GetWordValue(DS); } \
  void Set##Name(std::optional<quint32> value) { Section(Rec).SetWordValue(DS, value); }
#define CORVALEN_IPTC_LIST(Name, Rec, DS)                                  \
  QStringList Name() const { return Section(Rec).GetRepeatableValue(DS); } \
  void Set##Name(const QStringList &value) { Section(Rec).SetRepeatableValue(DS, value); }
#define CORVALEN_IPTC_DATE(Name, Rec, DS)              \
  QDate Name() const { return GetDateValue(Rec, DS); } \
  void Set##Name(const QDate &value) { SetDateValue(Rec, DS, value); }
#define CORVALEN_IPTC_DATETIME(Name, Rec, DDS, TDS)                  \
  QDateTime Name() const { return GetDateTimeValue(Rec, DDS, TDS); } \
  void Set##Name(const QDateTime &value) { SetDateTimeValue(Rec, DDS, TDS, value); }

  CORVALEN_IPTC_WORD(ModelVersion, 1, 0)
  CORVALEN_IPTC_LIST(Destination, 1, 5)
  CORVALEN_IPTC_WORD(FileFormat, 1, 20)
  CORVALEN_IPTC_WORD(FileFormatVersion, 1, 22)
  CORVALEN_IPTC_TEXT(ServiceIdentifier, 1, 30)
  CORVALEN_IPTC_TEXT(EnvelopeNumberString, 1, 40)
  CORVALEN_IPTC_LIST(ProductID, 1, 50)
  CORVALEN_IPTC_TEXT(EnvelopePriority, 1, 60)
  CORVALEN_IPTC_DATE(DateSent, 1, 70)
  CORVALEN_IPTC_TEXT(TimeSent, 1, 80)
  CORVALEN_IPTC_DATETIME(DateTimeSent, 1, 70, 80)
  CORVALEN_IPTC_TEXT(UNOCode, 1, 100)
  CORVALEN_IPTC_WORD(ARMIdentifier, 1, 120)
  CORVALEN_IPTC_WORD(ARMVersion, 1, 122)

  CORVALEN_IPTC_WORD(RecordVersion, 2, 0)
  CORVALEN_IPTC_TEXT(ObjectTypeRef, 2, 3)
  CORVALEN_IPTC_LIST(ObjectAttributeRef, 2, 4)
  CORVALEN_IPTC_TEXT(ObjectName, 2, 5)
  CORVALEN_IPTC_TEXT(EditStatus, 2, 7)
  CORVALEN_IPTC_TEXT(Urgency, 2, 10)
  CORVALEN_IPTC_LIST(SubjectRefs, 2, 12)
  CORVALEN_IPTC_TEXT(CategoryCode, 2, 15)
  CORVALEN_IPTC_LIST(SupplementaryCategories, 2, 20)
  CORVALEN_IPTC_TEXT(FixtureIdentifier, 2, 22)
  CORVALEN_IPTC_LIST(Keywords, 2, 25)
  CORVALEN_IPTC_LIST(ContentLocationCodes, 2, 26)
  CORVALEN_IPTC_LIST(ContentLocationNames, 2, 27)
  CORVALEN_IPTC_DATE(ReleaseDate, 2, 30)
  CORVALEN_IPTC_DATE(ExpirationDate, 2, 37)
  CORVALEN_IPTC_TEXT(SpecialInstructions, 2, 40)
  CORVALEN_IPTC_TEXT(ActionAdvised, 2, 42)
  CORVALEN_IPTC_DATE(DateCreated, 2, 55)
  CORVALEN_IPTC_DATETIME(DateTimeCreated, 2, 55, 60)
  CORVALEN_IPTC_DATE(DigitalCreationDate, 2, 62)
  CORVALEN_IPTC_TEXT(OriginatingProgram, 2, 65)
  CORVALEN_IPTC_TEXT(ProgramVersion, 2, 70)
  CORVALEN_IPTC_TEXT(ObjectCycleCode, 2, 75)
  CORVALEN_IPTC_LIST(Bylines, 2, 80)
  CORVALEN_IPTC_LIST(BylineTitles, 2, 85)
  CORVALEN_IPTC_TEXT(City, 2, 90)
  CORVALEN_IPTC_TEXT(SubLocation, 2, 92)
  CORVALEN_IPTC_TEXT(ProvinceOrState, 2, 95)
  CORVALEN_IPTC_TEXT(CountryCode, 2, 100)
  CORVALEN_IPTC_TEXT(CountryName, 2, 101)
  CORVALEN_IPTC_TEXT(OriginalTransmissionRef, 2, 103)
  CORVALEN_IPTC_TEXT(Headline, 2, 105)
  CORVALEN_IPTC_TEXT(Credit, 2, 110)
  CORVALEN_IPTC_TEXT(Source, 2, 115)
  CORVALEN_IPTC_TEXT(CopyrightNotice, 2, 116)
  CORVALEN_IPTC_LIST(Contacts, 2, 118)
  CORVALEN_IPTC_TEXT(CaptionOrAbstract, 2, 120)
  CORVALEN_IPTC_LIST(WritersOrEditors, 2, 122)
  CORVALEN_IPTC_TEXT(ImageTypeCode, 2, 130)
  CORVALEN_IPTC_TEXT(LanguageIdentifier, 2, 135)
  CORVALEN_IPTC_TEXT(AudioTypeCode, 2, 150)

  CORVALEN_IPTC_TEXT(PSDocumentTitle, 2, 5)
  CORVALEN_IPTC_TEXT(PSCopyrightNotice, 2, 116)
  CORVALEN_IPTC_TEXT(PSDescription, 2, 120)
  CORVALEN_IPTC_LIST(PSCreator, 2, 80)
  CORVALEN_IPTC_LIST(PSCreatorJobTitle, 2, 85)

#undef CORVALEN_IPTC_TEXT
#undef CORVALEN_IPTC_WORD
#undef CORVALEN_IPTC_LIST
#undef CORVALEN_IPTC_DATE
#undef CORVALEN_IPTC_DATETIME

 private:
  friend class TIPTCSection;
  friend class TIPTCTag;
  void ParseLazyData() const;
  QDate GetDateValue(TIPTCSectionID rec, TIPTCTagID ds) const;
  void SetDateValue(TIPTCSectionID rec, TIPTCTagID ds, const QDate &value);
  QDateTime GetDateTimeValue(TIPTCSectionID rec, TIPTCTagID dateDs, TIPTCTagID timeDs) const;
  void SetDateTimeValue(TIPTCSectionID rec, TIPTCTagID dateDs, TIPTCTagID timeDs, const QDateTime &value);
  void LoadFromBytes(const QByteArray &bytes);

  std::unique_ptr<TIPTCSection> FSections[9];
  // Lazy data is parsed on first look, even from const accessors.
  mutable std::shared_ptr<IMetadataBlock> FDataToLazyLoad;
  mutable QByteArray FLazyBytes;
  mutable bool FUTF8Encoded = true;
  bool FAlwaysAssumeUTF8Encoding = false;
};

// The Photoshop resource that holds the MD5 digest of the IPTC block's data,
// by which readers tell whether the IPTC data was changed behind the XMP.
inline constexpr uint16_t AdobeIPTCDigestTypeID = 1061;  // 0x0425

// The data of an Adobe APP13 segment with IIM as its IPTC block: the new
// block first (none when IIM is empty), then every other resource block in
// order, the IPTC digest brought up to date, or removed with the IPTC data. A digest that
// was already stale in the segment stays as it was. A segment that neither
// held IPTC data nor gets any comes back unchanged.
QByteArray AdobeApp13WithIPTC(IJPEGSegment &segment, const QByteArray &iim);
