#include "ColumnWidths.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace mirelto::cards {

namespace {

const QString Group = QStringLiteral("CardGrid");

} // namespace

ColumnWidths::ColumnWidths(QString file) : m_file(std::move(file)) {}

QString ColumnWidths::defaultFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Mirelto-grid.conf"));
}

QHash<QString, int> ColumnWidths::read() const {
    QHash<QString, int> widths;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(Group);
    for (const QString &field : settings.childKeys()) {
        bool ok = false;
        const int width = settings.value(field).toInt(&ok);
        // A hand-edited file with nonsense in it leaves that column at its default.
        if (ok && width > 0 && width <= 2000)
            widths.insert(field, width);
    }
    return widths;
}

void ColumnWidths::remember(const QString &field, int width) {
    if (field.isEmpty() || width <= 0)
        return;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(Group);
    settings.setValue(field, width);
}

} // namespace mirelto::cards
