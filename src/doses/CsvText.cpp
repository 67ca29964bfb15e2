#include "CsvText.h"

#include <QSaveFile>

namespace mirelto::doses::csv {

namespace {

QByteArray record(const QStringList &fields) {
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += field(fields.at(i));
    }
    return line + "\r\n";
}

// What a spreadsheet drops before it reads a cell: blanks (the full-width
// one too), line breaks and a byte-order mark.
bool droppedBefore(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x3000) ||
           c == QChar(0xFEFF);
}

bool formulaSign(QChar c) {
    static const QString signs = QStringLiteral("=+-@\uFF1D\uFF0B\uFF0D\uFF20");
    return signs.contains(c);
}

} // namespace

bool looksLikeFormula(const QString &text) {
    if (text.isEmpty())
        return false;
    // A leading tab or carriage return is itself taken as a formula's start.
    if (text.front() == u'\t' || text.front() == u'\r')
        return true;
    for (const QChar c : text) {
        if (!droppedBefore(c))
            return formulaSign(c);
    }
    return false;
}

QByteArray field(const QString &text) {
    QByteArray bytes = text.toUtf8();
    // A spreadsheet runs a cell that starts like a formula ("=HYPERLINK(...)"
    // in an address); a leading apostrophe makes it plain text there.
    if (looksLikeFormula(text))
        bytes.prepend('\'');
    const bool needsQuotes =
        bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n');
    if (!needsQuotes)
        return bytes;
    QByteArray escaped = bytes;
    escaped.replace("\"", "\"\"");
    return '"' + escaped + '"';
}

QByteArray document(const QStringList &header, const QList<QStringList> &rows) {
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += record(header);
    for (const QStringList &row : rows)
        bytes += record(row);
    return bytes;
}

bool writeFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(document(header, rows)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
    return false;
}

} // namespace mirelto::doses::csv
