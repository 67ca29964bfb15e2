#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Comma-separated text for spreadsheet programs: UTF-8 with a byte-order mark
// (without it they guess a local code page and garble the Chinese), fields
// quoted where they hold a comma, a quote or a line break, inner quotes
// doubled, records ended by CR LF. A field that a spreadsheet would take for
// a formula is written with a leading apostrophe.
namespace mirelto::doses::csv {

// Whether a spreadsheet would take the text for a formula: one starting with
// a tab or a carriage return, or whose first character after the blanks,
// line breaks and byte-order marks it drops is =, +, -, @ or their
// full-width forms.
bool looksLikeFormula(const QString &text);

QByteArray field(const QString &text);
QByteArray document(const QStringList &header, const QList<QStringList> &rows);
// Writes the document to path: beside it first and moved into place, so a
// failed export leaves an older file whole. False with a Chinese *error.
bool writeFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error);

} // namespace mirelto::doses::csv
