#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One table written for other programs: a spreadsheet file (.xlsx) whose
// cells keep their kinds, or comma-separated text (any other name), by the
// file name's ending. Every list the desk exports goes through here, so a
// new list only says what its columns hold.
namespace mirelto::doses::sheet {

// What a column's cells are in the spreadsheet file. Text stays text
// whatever it looks like (a 20-digit code, a card number with leading
// zeros); a number or a date that does not read as one is kept as text.
enum class Kind { Text, Number, Date };

struct Column {
    QString caption;
    Kind kind = Kind::Text;
};

struct Table {
    QString name; // the worksheet's name
    QList<Column> columns;
    QList<QStringList> rows; // the texts as shown; dates in the program's forms
};

enum class Format { Csv, Xlsx };
Format formatOf(const QString &path);

// The rows a worksheet holds under its header row.
constexpr qsizetype MaxXlsxRows = 1048575;

// Writes the table to path in the format its name says: beside it first and
// moved into place, so a failed export leaves an older file whole. False
// with a Chinese *error.
bool writeFile(const QString &path, const Table &table, QString *error);

} // namespace mirelto::doses::sheet
