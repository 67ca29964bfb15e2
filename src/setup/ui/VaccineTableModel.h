#pragma once

#include "schedule/DueDates.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace mirelto::setup {

class VaccineEditor;

// The read-only rows of 疫苗名称表 for the setup window's grid.
class VaccineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VaccineTableModel(VaccineEditor &editor, QObject *parent = nullptr);

    // Reads the table again after an operation.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    VaccineEditor &m_editor;
    QList<schedule::VaccineRow> m_rows;
    QStringList m_headings;
};

} // namespace mirelto::setup
