#include "SheetFileChooser.h"

#include "widgets/SaveFileDialog.h"

namespace mirelto::doses {

QString chooseSheetPath(QWidget *parent, const QString &title, const QString &baseName) {
    const QString xlsx = QStringLiteral("表格文件 (*.xlsx)");
    const QString csv = QStringLiteral("CSV 文件 (*.csv)");
    QString chosen = xlsx;
    QString path = widgets::saveFileName(parent, title, baseName + QStringLiteral(".xlsx"),
                                         xlsx + QStringLiteral(";;") + csv, &chosen);
    if (path.isEmpty())
        return path;
    const bool asCsv = chosen == csv;
    const QString ending = asCsv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    // The offered name keeps its .xlsx when the operator only switches the
    // kind to CSV; the kind chosen wins then.
    if (asCsv && path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path.chop(5);
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) &&
        !path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += ending;
    return path;
}

} // namespace mirelto::doses
