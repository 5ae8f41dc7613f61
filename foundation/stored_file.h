#pragma once

#include "result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pemika {

// Every text file and the settings file are stored in CP932. A file saved by an editor on the
// other platform may instead be UTF-8 that starts with the byte order mark: every reader of
// stored text takes a file's bytes through DecodeStoredFile, so that such a file is read as what
// it is, and the next write of it stores CP932.

// The three bytes EF BB BF that begin a UTF-8 file written with the byte order mark.
bool StartsWithUtf8Mark(QByteArrayView bytes);

// The CP932 form of the stored file `name`'s bytes. Bytes without the mark are CP932 already and
// come back as they are. With the mark, the rest is converted when it is UTF-8 and every
// character in it has a CP932 form, and the log says once per file that it was read as UTF-8.
// Otherwise the error names the file and why (the first byte that is not UTF-8, or the first
// character CP932 cannot hold): guessing would garble it, and a later save would lose it.
Result<QByteArray> DecodeStoredFile(QByteArray bytes, const QString& name);

// ReadFileBytes, then DecodeStoredFile. A missing file holds no bytes.
Result<QByteArray> ReadStoredFile(const QString& path);

} // namespace pemika
