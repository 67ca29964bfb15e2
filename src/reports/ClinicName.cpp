/*
 * Reads the stored notice texts and takes the first non-blank line of their header, trimmed, as
 * the clinic's name. A read error, or a header with only blank lines, gives an empty name.
 */
#include "ClinicName.h"

#include "schedule/VaccineTable.h"

#include <QRegularExpression>

namespace mirelto::reports {

QString clinicNameOf(const QString &noticeHeader) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]+"));
    for (const QString &line : noticeHeader.split(lineBreak)) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            return name;
    }
    return {};
}

QString clinicName(store::Database &start) {
    QString error;
    const schedule::NoticeTexts texts = schedule::readNoticeTexts(start, &error);
    return error.isEmpty() ? clinicNameOf(texts.header) : QString();
}

} // namespace mirelto::reports
