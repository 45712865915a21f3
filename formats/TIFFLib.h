// TIFFLib: libtiff over bytes held in memory, its errors raised as
// exceptions, and the pieces the TIFF codec and container share: a page's
// layout, and a page copied from one file to another as it is coded.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

typedef struct tiff TIFF;

class ETIFFError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The byte order a file is written in.
enum class TTIFFOrder { LittleEndian, BigEndian };

// An open libtiff file over bytes: read from a view (which must outlive it)
// or written into a byte array (grown as libtiff writes; what it holds
// already stays where libtiff does not write).
class TTIFFFile {
 public:
  // Reading, no single allocation beyond maxAlloc bytes (0: libtiff's own bound).
  TTIFFFile(QByteArrayView bytes, qint64 maxAlloc);
  // Writing into out.
  TTIFFFile(QByteArray& out, TTIFFOrder order);
  ~TTIFFFile();
  TTIFFFile(const TTIFFFile&) = delete;
  TTIFFFile& operator=(const TTIFFFile&) = delete;

  TIFF* Handle() const { return FTIFF; }
  // Throws libtiff's reason (or what) unless ok.
  void Check(bool ok, const char* what) const;
  // Writes the last directory and closes the file (written files only).
  void Finish();

  struct TMemory;  // the bytes and the position libtiff is at

 private:
  void Open(const char* mode, qint64 maxAlloc);
  std::unique_ptr<TMemory> FMemory;
  TIFF* FTIFF = nullptr;
};

// How a page's picture is stored.
struct TTIFFLayout {
  uint32_t Width = 0, Height = 0;
  uint16_t Bits = 8, Samples = 3, Photometric = 2, Planar = 1, Compression = 5, Predictor = 1, SampleFormat = 1;
  uint16_t SubsamplingH = 2, SubsamplingV = 2;
  bool Tiled = false;
  uint32_t RowsPerStrip = 0, TileWidth = 0, TileLength = 0;
  std::vector<uint16_t> ExtraSamples;
  bool BigEndian = false;
};

TTIFFLayout ReadTIFFLayout(TIFF* tiff);

// Copies the current page of in to out as it is coded (its strips or tiles
// as they are), with the tags that describe its picture and, when
// withDescription, the texts, resolution, page number and profiles it has.
void CopyTIFFPage(TIFF* in, const TTIFFFile& out, bool withDescription);
