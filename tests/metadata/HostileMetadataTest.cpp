// Inputs the fuzzers found, kept as files in data/ ("fuzz-<target>-*"): each
// must now pass what its fuzzer checks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "metadata/XMPUtils.h"
#include "metadata/container/BaseUtils.h"

namespace {

QStringList Inputs(const QString& target) {
  QDir dir(QStringLiteral(CORVALEN_TEST_DATA));
  QStringList out;
  for (const QString& n : dir.entryList({"fuzz-" + target + "-*"}, QDir::Files, QDir::Name)) out << dir.filePath(n);
  return out;
}

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Regenerate(TXMPPacket& packet) {
  packet.ResetRawXMLCache();
  return packet.SaveToBytes();
}

// A packet either fails to load (and, held lazily, is written back as it came)
// or loads, and then what the writer makes of it loads again and is stable.
TEST(HostileMetadata, XmpPacketsRoundTripOrAreKeptUnchanged) {
  const QStringList inputs = Inputs("xmp");
  ASSERT_FALSE(inputs.isEmpty());
  for (const QString& file : inputs) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray input = ReadAll(file);
    ASSERT_FALSE(input.isEmpty());

    TXMPPacket lazy;
    lazy.SetDataToLazyLoad(std::make_shared<TUserJPEGSegment>(jmApp1, input));
    const QByteArray expected = input.startsWith(XMPSegmentHeader) ? input.mid(XMPSegmentHeader.size()) : input;
    EXPECT_EQ(lazy.SaveToBytes(), expected);

    TXMPPacket packet;
    if (!packet.TryLoadFromBytes(input)) continue;
    const QByteArray first = Regenerate(packet);
    TXMPPacket second;
    ASSERT_TRUE(second.TryLoadFromBytes(first)) << first.left(2000).toStdString();
    const QByteArray secondBytes = Regenerate(second);
    TXMPPacket third;
    ASSERT_TRUE(third.TryLoadFromBytes(secondBytes));
    EXPECT_EQ(Regenerate(third), secondBytes);
  }
}

}  // namespace
