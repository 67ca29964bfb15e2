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

} // namespace

QByteArray field(const QString &text) {
    QByteArray bytes = text.toUtf8();
    // A spreadsheet runs a cell that starts like a formula ("=HYPERLINK(...)"
    // in an address); a leading apostrophe makes it plain text there.
    if (!bytes.isEmpty() && QByteArrayView("=+-@\t\r").contains(bytes.front()))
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
