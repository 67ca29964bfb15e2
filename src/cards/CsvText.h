#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Comma-separated text for spreadsheet programs: UTF-8 with a byte-order mark
// (without it they guess a local code page and garble the Chinese), fields
// quoted where they hold a comma, a quote or a line break, inner quotes
// doubled, records ended by CR LF.
namespace mirelto::cards::csv {

QByteArray field(const QString &text);
QByteArray document(const QStringList &header, const QList<QStringList> &rows);

} // namespace mirelto::cards::csv
