#pragma once

#include "result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace pemika {

// The record form every text file of both programs uses.
//
// Reading: spaces before a record are skipped; a record that then begins with a double quote
// runs to the next double quote (commas and line breaks included) and reading goes on after
// the next comma or line end; any other record runs to the next comma or line end. A line end
// is CR LF, a lone LF or a lone CR; CRs directly before CR LF belong to it (a converter doubled
// them). An empty line is an empty record. A comma directly before a line end ends the record
// and the line together. The end of the file ends a record; a final line end does not start
// another.
//
// Writing: each record as a double quote, its text, a double quote and CR LF.

// The records of CP932 bytes, each still in CP932. A file's bytes go through DecodeStoredFile
// (stored_file.h) first.
QList<QByteArray> SplitRecords(QByteArrayView bytes);
// The records of CP932 bytes, as text.
QStringList ParseRecords(QByteArrayView bytes);
// The records of a device read to its end, in pieces of `piece` bytes; `name` names it in the
// error. A device whose bytes begin with the UTF-8 byte order mark is read as DecodeStoredFile
// reads it.
Result<QStringList> ReadRecords(QIODevice& device, const QString& name, qsizetype piece = 256 * 1024);
// The records of a file; a missing file holds none. `path` is a filesystem path.
Result<QStringList> ReadRecordFile(const QString& path);

// A comment record begins with ";".
bool IsCommentRecord(QStringView record);
bool IsCommentRecord(QByteArrayView record);

// The bytes of a file holding `records`. A record that holds a double quote cannot be stored
// (it would end the record early): the result names it and holds no bytes.
Result<QByteArray> FormatRecords(const QStringList& records);
// The same for records still in CP932: no conversion on the way, for merges of whole files.
Result<QByteArray> FormatRecordBytes(const QList<QByteArray>& records);
// Replaces the file with `records` (atomically). Returns the description of a failure.
QString WriteRecordFile(const QString& path, const QStringList& records);

} // namespace pemika
