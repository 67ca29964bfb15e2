#include "SheetExport.h"

#include "CsvText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace mirelto::doses::sheet {

namespace {

QString writeError(const QString &path, const QString &reason) {
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

// A date as the program shows or stores it (2005-3-1, 2005-03-01); invalid
// for anything else. A spreadsheet's dates start in 1900.
QDate dateOf(const QString &text) {
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return date.isValid() && date.year() >= 1900 ? date : QDate();
}

// Whole numbers only: the lists' numbers are counts and card numbers, and a
// longer run of digits than a double holds exactly stays text.
bool numberOf(const QString &text, double *value) {
    if (text.size() > 15)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    *value = static_cast<double>(number);
    if (ok)
        return true;
    // A rate as the reports show it (66.7): digits, a point, digits; nothing
    // a spreadsheet would read otherwise (1e5, 0x10, 1,5).
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (!decimal.match(text).hasMatch())
        return false;
    *value = text.toDouble(&ok);
    return ok;
}

// The workbook libxlsxwriter builds, closed (and so written) exactly once.
class Workbook {
public:
    Workbook(const QByteArray &path, const lxw_workbook_options &options)
        : m_book(workbook_new_opt(path.constData(), const_cast<lxw_workbook_options *>(&options))) {
    }
    ~Workbook() {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    lxw_workbook *get() const { return m_book; }
    lxw_error close() {
        const lxw_error result = workbook_close(m_book);
        m_book = nullptr;
        return result;
    }

private:
    lxw_workbook *m_book;
};

// How wide a column is drawn: its longest text in the first rows, counting
// a Chinese character twice, as a spreadsheet's widths count.
double widthOf(const Table &table, qsizetype column) {
    const auto wide = [](const QString &text) {
        double width = 0;
        for (const QChar c : text)
            width += c.unicode() < 0x2E80 ? 1.0 : 2.0;
        return width;
    };
    double width = wide(table.columns.at(column).caption);
    const qsizetype sample = std::min<qsizetype>(table.rows.size(), 1000);
    for (qsizetype r = 0; r < sample; ++r)
        width = std::max(width, wide(table.rows.at(r).value(column)));
    return std::clamp(width + 2, 6.0, 60.0);
}

lxw_error writeRows(lxw_workbook *book, const Table &table) {
    lxw_worksheet *sheet = workbook_add_worksheet(book, table.name.toUtf8().constData());
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@"); // a cell typed into later stays text too
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const qsizetype count = table.columns.size();
    for (qsizetype j = 0; j < count; ++j) {
        const auto col = static_cast<lxw_col_t>(j);
        const Kind kind = table.columns.at(j).kind;
        worksheet_set_column(sheet, col, col, widthOf(table, j),
                             kind == Kind::Text ? text : (kind == Kind::Date ? date : nullptr));
    }
    // The header stays in sight while the rows scroll; written before any row
    // below it, as the constant-memory mode asks.
    worksheet_freeze_panes(sheet, 1, 0);
    for (qsizetype j = 0; j < count; ++j) {
        const lxw_error result =
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(j),
                                   table.columns.at(j).caption.toUtf8().constData(), header);
        if (result != LXW_NO_ERROR)
            return result;
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        const auto at = static_cast<lxw_row_t>(r + 1);
        for (qsizetype j = 0; j < count; ++j) {
            const QString value = row.value(j);
            if (value.isEmpty())
                continue;
            const auto col = static_cast<lxw_col_t>(j);
            lxw_error result = LXW_NO_ERROR;
            double number = 0;
            const Kind kind = table.columns.at(j).kind;
            if (const QDate day = kind == Kind::Date ? dateOf(value) : QDate(); day.isValid()) {
                lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0.0};
                result = worksheet_write_datetime(sheet, at, col, &when, date);
            } else if (kind == Kind::Number && numberOf(value, &number)) {
                result = worksheet_write_number(sheet, at, col, number, nullptr);
            } else {
                result = worksheet_write_string(sheet, at, col, value.toUtf8().constData(), text);
            }
            if (result != LXW_NO_ERROR)
                return result;
        }
    }
    return LXW_NO_ERROR;
}

bool writeXlsx(const QString &path, const Table &table, QString *error) {
    if (table.rows.size() > MaxXlsxRows) {
        *error = QStringLiteral("共有 %1 行，超过了表格文件（.xlsx）一页最多的 %2 "
                                "行。请缩小范围，或者导出为CSV文件。")
                     .arg(table.rows.size())
                     .arg(MaxXlsxRows);
        return false;
    }
    // Built under a name of its own beside the file and moved over it at the
    // end, so the older file stays whole until the new one is.
    const QFileInfo target(path);
    QTemporaryFile part(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!part.open()) {
        *error = writeError(path, part.errorString());
        return false;
    }
    part.close();
    const QByteArray partName = QFile::encodeName(part.fileName());
    QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    // Row by row to the disc: a list of a million rows would otherwise be
    // held as cells in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    Workbook book(partName, options);
    lxw_error result = book.get() ? writeRows(book.get(), table) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    const lxw_error closed = book.close();
    if (result == LXW_NO_ERROR)
        result = closed;
    if (result != LXW_NO_ERROR) {
        *error = writeError(path, result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED
                                      ? QStringLiteral("有一格的内容超过了表格文件一格的长度。")
                                      : QStringLiteral("文件无法创建或写满（%1）。")
                                            .arg(QString::fromUtf8(lxw_strerror(result))));
        return false;
    }
    if (std::rename(partName.constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        *error = writeError(path, QStringLiteral("无法替换原有的文件。"));
        return false;
    }
    part.setAutoRemove(false); // it is the file now
    return true;
}

} // namespace

Format formatOf(const QString &path) {
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? Format::Xlsx : Format::Csv;
}

bool writeFile(const QString &path, const Table &table, QString *error) {
    QString ignored;
    QString &message = error ? *error : ignored;
    if (formatOf(path) == Format::Xlsx)
        return writeXlsx(path, table, &message);
    QStringList header;
    for (const Column &column : table.columns)
        header << column.caption;
    return csv::writeFile(path, header, table.rows, &message);
}

} // namespace mirelto::doses::sheet
