#pragma once

#include "schedule/DueDates.h"
#include "store/TableBinding.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

// What one confirmed add, change or delete did.
struct EditOutcome {
    bool stored = false;  // the vaccine table was changed
    bool refused = false; // turned down before anything was touched (a reference loop)
    QString message;      // for the operator when something was refused; empty otherwise
};

// The rules of the vaccine table editor, free of widgets: the table binding on
// 疫苗名称表 with its current row, the reference list offered for 参照时间, the
// count of confirmed operations, and the three operations with the reference
// repair that follows a change or a delete.
class VaccineEditor {
public:
    explicit VaccineEditor(store::Database &startFile);

    store::TableBinding &binding() { return m_data1; }
    const store::TableBinding &binding() const { return m_data1; }
    bool isOpen() const { return m_data1.isOpen(); }
    bool hasRows() const { return m_data1.recordCount() > 0; }

    // The rows in table order.
    QList<schedule::VaccineRow> rows() const;
    QStringList names() const;
    // The names as the file holds them now, in table order, for the rebuild;
    // none and the reason in *error when they could not all be read.
    std::optional<QStringList> storedNames(QString *error) const;
    // The current row, or nothing when the table is empty.
    std::optional<schedule::VaccineRow> currentRow() const;

    // The window's first showing: "出生时" then every name in table order, and
    // the first row made current.
    void fillReferenceList();
    const QStringList &referenceList() const { return m_referenceList; }

    // Counts every operation the operator confirmed, whatever it then found.
    int editCount() const { return m_editCount; }

    // The vaccines renamed by a change since the editor opened: each present
    // name with the name its row had when the editor opened, which is the
    // name of its columns in the card file. A row only counts as renamed when
    // a change gave it a new name; a vaccine deleted and another added is a
    // new vaccine. Renamed back to where it started, a row is no longer here.
    const QHash<QString, QString> &renamedFrom() const { return m_renamedFrom; }

    // The operations, run after the operator answered Yes. Each raises the edit
    // count; add and change refuse an entry that would make the references run
    // in a circle.
    EditOutcome add(const schedule::VaccineRow &entry);
    EditOutcome change(const schedule::VaccineRow &entry);
    EditOutcome remove();

    // Sets every reference that names no row of the table to "出生时" and
    // rebuilds the reference list from the table.
    bool repairReferences(QString *error = nullptr);

    // The loop the table would have with row `row` (or a new last row, when
    // row == rows.size()) replaced by entry, when that loop runs through the
    // edited row or the table had none before; empty when the entry is fine.
    static QStringList loopCreatedBy(const QList<schedule::VaccineRow> &before, int row,
                                     const schedule::VaccineRow &entry);
    static QString loopMessage(const QStringList &loop);

private:
    bool writeEntry(const schedule::VaccineRow &entry);
    void noteRename(const QString &oldName, const QString &newName);

    store::TableBinding m_data1;
    QStringList m_referenceList;
    int m_editCount = 0;
    QHash<QString, QString> m_renamedFrom;
};

} // namespace mirelto::setup
