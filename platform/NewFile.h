// NewFile: a file written whole from buffers in memory, with one sync.
//
// The parts are written, in order, with one gathered write into a temporary
// file in the target's folder; the file is synced once and then renamed to
// the target. A failure at any point removes the temporary file and leaves
// the target as it was. No buffer is copied on the way.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

bool WriteNewFile(const QString& Path, std::initializer_list<QByteArrayView> Parts, QString* Error = nullptr);
