#pragma once

#include <QHash>
#include <QString>

namespace mirelto::cards {

// The widths the operator dragged the grid's columns to, kept per field name
// (so a rebuilt card table with other vaccines keeps the widths of the fields
// it still has) in an INI file of the user's configuration. Free of widgets.
class ColumnWidths {
public:
    explicit ColumnWidths(QString file = defaultFile());

    // ~/.config/Mirelto-grid.conf (the user's configuration folder).
    static QString defaultFile();

    // Field name -> width in pixels; fields never dragged are absent.
    QHash<QString, int> read() const;
    // Keeps one field's width; widths of 0 or less (a hidden column) are ignored.
    void remember(const QString &field, int width);

    QString file() const { return m_file; }

private:
    QString m_file;
};

} // namespace mirelto::cards
