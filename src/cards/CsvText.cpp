#include "CsvText.h"

namespace mirelto::cards::csv {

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
    const QByteArray bytes = text.toUtf8();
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

} // namespace mirelto::cards::csv
