#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading the comma-separated lists other programs write: UTF-8 with or
// without a byte-order mark, or GB18030 (what a spreadsheet program on a
// Chinese desktop saves), quoted fields with doubled quotes and line breaks
// inside, records ended by CR LF or LF.
namespace mirelto::doses::csv {

// The text of the bytes in whichever of those encodings they are.
QString decode(const QByteArray &bytes);
// The records of the text, each a list of fields; a blank line is a record
// of one empty field, so records count as the lines do.
QList<QStringList> parse(const QString &text);
// Reads and parses a file; false with a Chinese *error when it cannot be read.
bool readFile(const QString &path, QList<QStringList> *records, QString *error);

} // namespace mirelto::doses::csv
