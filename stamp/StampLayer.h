// StampLayer: what a stamp draws on a photo, behind one interface, so that a
// run, its dry run and the preview ask the same question and get the same
// answer, and a run with several workers can check a plan without knowing
// what kind of stamp made it.
//
// A layer may carry something from one photo to the next (the text stamp
// carries the font size an automatic size ended with, and the anchor). It is
// handed in and out as an opaque, comparable TStampCarry: a plan is made from
// a carry-in and gives a carry-out, so a photo planned beside others from
// another carry-in is found out by comparing carries.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "settings/LogSink.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"

class TCustomExifData;
struct TLogoSource;

// An opaque value that a layer keeps across photos: comparable for equality
// by anyone, read only by the layer that made it.
class TStampCarry {
 public:
  TStampCarry() = default;
  template <class T>
  static TStampCarry Of(T value) {
    TStampCarry carry;
    carry.FHeld = std::make_shared<const THeld<T>>(std::move(value));
    return carry;
  }
  // The value when it is a T; null otherwise (or when empty).
  template <class T>
  const T* As() const {
    const auto* held = dynamic_cast<const THeld<T>*>(FHeld.get());
    return held ? &held->Value : nullptr;
  }
  bool operator==(const TStampCarry& other) const {
    if (!FHeld || !other.FHeld) return !FHeld && !other.FHeld;
    return FHeld->Equals(*other.FHeld);
  }

 private:
  struct IHeld {
    virtual ~IHeld() = default;
    virtual bool Equals(const IHeld& other) const = 0;
  };
  template <class T>
  struct THeld : IHeld {
    explicit THeld(T value) : Value(std::move(value)) {}
    bool Equals(const IHeld& other) const override {
      const auto* same = dynamic_cast<const THeld<T>*>(&other);
      return same && same->Value == Value;
    }
    T Value;
  };
  std::shared_ptr<const IHeld> FHeld;
};

// What a layer may know of a photo before it is decoded.
struct TPictureFacts {
  QString Path;
  int Counter = 0;                        // its number in the run, 1 for the first
  QSize Size;                             // the stored picture's size
  int Orientation = 1;                    // EXIF value as read
  const TCustomExifData* Exif = nullptr;  // its metadata values
  // The photo the values speak of where the stamp is laid out on something
  // else (a frame's strip); empty: Size and Orientation.
  QSize ValuesSize;
  int ValuesOrientation = 1;
};

// What a plan was made from and leaves: all a run needs to check, at its
// turn, a plan made beside other photos. Read: the plan depended on the
// carry-in (false: it leaves the carry as it found it).
struct TCarryRecord {
  bool Read = false;
  TStampCarry In, Out;
  TStampCarry Basis;  // the layer's own note of what the plan rests on
};

enum TLayerAnswer {
  laNothing,     // nothing to draw: the photo lacks what the layer needs
  laDoesNotFit,  // the stamp would not lie whole inside the photo
  laPlanned,     // Plan is what goes onto the photo
};

// A line a layer logged while planning, told when the photo's turn comes.
struct TLoggedLine {
  QString Text;
  bool Force = true, Stamp = true;
};

struct TLayerPlan {
  TLayerAnswer Answer = laNothing;
  TStampPlan Plan;  // drawn only when asked to draw
  TCarryRecord Carry;
  std::vector<TLoggedLine> Log;
};

class IStampLayer {
 public:
  virtual ~IStampLayer() = default;
  // What a run starts from.
  virtual TStampCarry Fresh() const = 0;
  // The plan for one photo after a photo that left carryIn. Draw false: only
  // whether and where (a dry run); the plan's raster stays null.
  virtual TLayerPlan Plan(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw) = 0;
  // Whether a plan made from its record's carry-in is also the plan carried
  // would give, with the same carry-out. Without this a run compares the
  // carries alone: a layer that says nothing is checked by equality.
  virtual bool Stands(const TCarryRecord& /*made*/, const TStampCarry& /*carried*/) { return false; }
  // What the last plan says in words, for a face that shows it; none for a
  // stamp without text.
  virtual QStringList Words() const { return {}; }
};

// What the stamp is asked to be: the typed lines, the place and offsets; the
// values the tags expand with (each photo adds its path and number).
struct TStampRequest {
  QStringList Text;
  int Corner = 3;
  QPoint Offset;
  TStampValueOptions Values;
  // The logo as a run checked it before it started; null: the settings'
  // logo is read when the layer is made (none when they name none).
  std::shared_ptr<const TLogoSource> Logo = nullptr;
};

// The text stamp: the typed lines expanded with the photo's values and drawn
// by the renderer, which keeps its font and glyphs from photo to photo.
class TTextStampLayer : public IStampLayer {
 public:
  // Prepares the renderer's font as a run starts.
  TTextStampLayer(TStampRenderer& renderer, const TSettingsValue& settings, TStampRequest request);
  TStampCarry Fresh() const override { return FFresh; }
  TLayerPlan Plan(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw) override;
  bool Stands(const TCarryRecord& made, const TStampCarry& carried) override;
  // The lines the last plan drew (or would draw), expanded.
  QStringList Words() const override { return FLines; }

 private:
  TStampRenderer& FRenderer;
  const TSettingsValue& FSettings;
  TStampRequest FRequest;
  TStampCarry FFresh;
  QStringList FLines;
};

// The stamp a run (and the preview) draws, drawn by renderer: the one place
// that says which layers there are. Without a logo it is the text alone.
std::unique_ptr<IStampLayer> MakeStampLayer(TStampRenderer& renderer, const TSettingsValue& settings,
                                            TStampRequest request);
