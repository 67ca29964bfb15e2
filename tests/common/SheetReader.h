#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Reads a spreadsheet file back the way another program does, through
// python3's openpyxl, so a test sees what a spreadsheet would: the sheet's
// name, the frozen corner ("A2": the header row stays) and each row's cells
// as "kind:value", kind s (text), n (number), d (date, as yyyy-mm-dd) or f
// (a formula); an empty cell is "".
struct ReadSheet {
    bool ok = false;
    QString error; // what python said when it could not read the file
    QString name;
    QString frozen;
    QList<QStringList> rows;
};

inline ReadSheet readSheet(const QString &path) {
    static const char script[] = R"(
import datetime, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print(sheet.title)
print(sheet.freeze_panes or '')
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        value = cell.value
        if value is None:
            cells.append('')
        elif isinstance(value, datetime.datetime):
            cells.append('d:' + value.date().isoformat())
        elif cell.data_type == 'f':
            cells.append('f:' + str(value))
        elif isinstance(value, (int, float)):
            cells.append('n:' + repr(value))
        else:
            cells.append('s:' + str(value).replace('\n', '\\n'))
    print('\t'.join(cells))
)";
    ReadSheet sheet;
    QProcess python;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(environment);
    // Debian's python, where python3-openpyxl is installed, before any other
    // python3 a PATH names first.
    const QString program = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                ? QStringLiteral("/usr/bin/python3")
                                : QStringLiteral("python3");
    python.start(program, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        sheet.error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return sheet;
    }
    QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 2) {
        sheet.error = QStringLiteral("no sheet");
        return sheet;
    }
    sheet.name = lines.takeFirst();
    sheet.frozen = lines.takeFirst();
    for (const QString &line : std::as_const(lines))
        sheet.rows << line.split(u'\t');
    sheet.ok = true;
    return sheet;
}
