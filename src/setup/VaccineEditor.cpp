/*
 * Holds the rules for editing the vaccine table without any widgets. Rows are read through the
 * m_data1 binding. An add or a change is checked with schedule::findReferenceLoop before anything
 * is written. After a change or a delete, any reference left pointing at a missing name is set
 * back to the birth reference. Each operation raises m_editCount before anything else, so a
 * refused or failed one still counts toward the rebuild. Renames made by a change are folded into
 * m_renamedFrom. m_referenceList is kept as the birth reference followed by the table's names:
 * fillReferenceList and repairReferences rebuild it, and a stored add appends to it.
 */
#include "VaccineEditor.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlQuery>

namespace mirelto::setup {

namespace schema = store::schema;

namespace {

// Field positions in 疫苗名称表.
constexpr int NameField = 0;
constexpr int ReferenceField = 1;
constexpr int IntervalField = 2;
constexpr int DayField = 3;

} // namespace

// Until fillReferenceList reads the table, the reference list holds only the birth reference.
VaccineEditor::VaccineEditor(store::Database &startFile)
    : m_data1(startFile, schema::VaccineTable) {
    m_referenceList << schema::BirthReference;
}

QList<schedule::VaccineRow> VaccineEditor::rows() const {
    QList<schedule::VaccineRow> result;
    for (int row = 0; row < m_data1.recordCount(); ++row) {
        const QVariantList record = m_data1.recordAt(row);
        // A record with fewer fields than a position asks for gives an empty string for the
        // missing fields instead of failing.
        auto at = [&record](int field) {
            return field < record.size() ? record.at(field).toString() : QString();
        };
        result << schedule::VaccineRow{at(NameField), at(ReferenceField), at(IntervalField),
                                       at(DayField)};
    }
    return result;
}

QStringList VaccineEditor::names() const {
    QStringList result;
    for (const schedule::VaccineRow &row : rows())
        result << row.name;
    return result;
}

std::optional<QStringList> VaccineEditor::storedNames(QString *error) const {
    QStringList result;
    // The names are read through the database connection itself in rowid order, not through the
    // binding's rows.
    QSqlQuery query(m_data1.database().connection());
    query.setForwardOnly(true);
    if (query.exec(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                .arg(store::quoted(schema::VaccineName), store::quoted(schema::VaccineTable)))) {
        while (query.next())
            result << query.value(0).toString();
    }
    // A rebuild on part of the names would leave the others' columns out.
    if (query.lastError().isValid()) {
        // The error text is written only when the caller passed a pointer. A failed exec and a
        // failed step through the results both show up in lastError.
        if (error)
            *error = store::describeSqlError(query.lastError(), nullptr, {},
                                             m_data1.database().connection());
        return std::nullopt;
    }
    return result;
}

std::optional<schedule::VaccineRow> VaccineEditor::currentRow() const {
    // Off either end of the table, which includes an empty table, there is no current row to show.
    if (m_data1.eof() || m_data1.bof())
        return std::nullopt;
    return schedule::VaccineRow{m_data1.text(NameField), m_data1.text(ReferenceField),
                                m_data1.text(IntervalField), m_data1.text(DayField)};
}

void VaccineEditor::fillReferenceList() {
    // The list is replaced as a whole, so calling this again never repeats a name.
    m_referenceList = QStringList{schema::BirthReference} + names();
    m_data1.refresh();
}

QStringList VaccineEditor::loopCreatedBy(const QList<schedule::VaccineRow> &before, int row,
                                         const schedule::VaccineRow &entry) {
    // Only the edited row's references changed, so a loop this edit makes runs
    // through it. Walking from the edited row first finds exactly that loop; a
    // loop elsewhere that was already there is left for the operator to mend.
    QList<schedule::VaccineRow> edited{entry};
    // The entry goes first and the row it replaces is dropped. When row equals before.size() (an
    // add), nothing is dropped. For example, rows A, B, C with row 1 and entry B2 give B2, A, C.
    for (int i = 0; i < before.size(); ++i) {
        if (i != row)
            edited << before.at(i);
    }
    const QStringList loop = schedule::findReferenceLoop(edited);
    // A loop without the entry's name did not come from this edit, so it does not block the entry.
    if (!loop.contains(entry.name))
        return {};
    return loop;
}

QString VaccineEditor::loopMessage(const QStringList &loop) {
    QStringList path = loop;
    // The first name is repeated to close the path, so loop A, B reads A → B → A.
    if (!loop.isEmpty())
        path << loop.first();
    return QStringLiteral("不能保存：疫苗的参照时间会形成循环（%1），"
                          "这些疫苗的接种日期将无法计算。\r\n请为其中一种疫苗选择别的参照时间。")
        .arg(path.join(QStringLiteral(" → ")));
}

bool VaccineEditor::writeEntry(const schedule::VaccineRow &entry) {
    // The chain stops at the first field that cannot be set, and update is reached only when all
    // four were set. On false, the caller calls cancelUpdate.
    return m_data1.setValue(NameField, entry.name) &&
           m_data1.setValue(ReferenceField, entry.reference) &&
           m_data1.setValue(IntervalField, entry.interval) &&
           m_data1.setValue(DayField, entry.day) && m_data1.update();
}

EditOutcome VaccineEditor::add(const schedule::VaccineRow &entry) {
    ++m_editCount;
    EditOutcome outcome;
    // The rows are taken before addNew, so the loop check sees the table without the new row, and
    // before.size() marks the entry as an appended row.
    const QList<schedule::VaccineRow> before = rows();
    if (const QStringList loop = loopCreatedBy(before, static_cast<int>(before.size()), entry);
        !loop.isEmpty()) {
        outcome.refused = true;
        outcome.message = loopMessage(loop);
        return outcome;
    }
    m_data1.addNew();
    if (writeEntry(entry)) {
        outcome.stored = true;
        // A name joins the reference list only once it is stored. An add removes no name, so no
        // reference can be left dangling and no repair is needed.
        m_referenceList << entry.name;
    } else {
        const QString error = m_data1.errorText();
        m_data1.cancelUpdate();
        outcome.message = QStringLiteral("无法添加疫苗“%1”：%2").arg(entry.name, error);
    }
    m_data1.refresh();
    return outcome;
}

EditOutcome VaccineEditor::change(const schedule::VaccineRow &entry) {
    ++m_editCount;
    EditOutcome outcome;
    if (!hasRows())
        return outcome;
    // The binding's current row is the row being changed. A position outside the table returns an
    // outcome with nothing stored and no message.
    const int row = m_data1.position();
    if (row < 0 || row >= m_data1.recordCount())
        return outcome;
    if (const QStringList loop = loopCreatedBy(rows(), row, entry); !loop.isEmpty()) {
        outcome.refused = true;
        outcome.message = loopMessage(loop);
        return outcome;
    }
    // The old name is read before the write so that noteRename can map the new name back to it.
    const QString oldName = m_data1.text(NameField);
    if (writeEntry(entry)) {
        outcome.stored = true;
        noteRename(oldName, entry.name);
    } else {
        const QString error = m_data1.errorText();
        m_data1.cancelUpdate();
        outcome.message = QStringLiteral("无法保存疫苗“%1”的变更：%2").arg(entry.name, error);
    }
    // Repair runs even when the write failed, because a rename can leave other rows naming a
    // vaccine that no longer exists. Its error is reported only when the write raised none.
    QString repairError;
    if (!repairReferences(&repairError) && outcome.message.isEmpty())
        outcome.message = repairError;
    m_data1.refresh();
    return outcome;
}

EditOutcome VaccineEditor::remove() {
    ++m_editCount;
    EditOutcome outcome;
    if (!hasRows())
        return outcome;
    const QString name = m_data1.text(NameField);
    if (!m_data1.remove()) {
        outcome.message = QStringLiteral("无法删除疫苗“%1”：%2").arg(name, m_data1.errorText());
        m_data1.refresh();
        return outcome;
    }
    outcome.stored = true;
    // A deleted vaccine leaves the rename map, so adding a vaccine under the same name later
    // counts as a new vaccine.
    m_renamedFrom.remove(name);
    QString repairError;
    if (!repairReferences(&repairError))
        outcome.message = repairError;
    m_data1.refresh();
    return outcome;
}

void VaccineEditor::noteRename(const QString &oldName, const QString &newName) {
    if (oldName == newName)
        return;
    // Renamed twice, a row still goes back to its first name; two rows that
    // swap names through a third each keep their own.
    const QString first = m_renamedFrom.contains(oldName) ? m_renamedFrom.take(oldName) : oldName;
    if (first != newName)
        m_renamedFrom.insert(newName, first);
}

bool VaccineEditor::repairReferences(QString *error) {
    const QStringList present = names();
    bool ok = true;
    // The walk moves the binding's current row through the whole table, which is why callers
    // refresh afterwards. Only the first failure's text is kept, and the remaining rows are still
    // tried.
    for (m_data1.moveFirst(); !m_data1.eof(); m_data1.moveNext()) {
        const QString reference = m_data1.text(ReferenceField);
        if (reference == schema::BirthReference || present.contains(reference))
            continue;
        if (!m_data1.setValue(ReferenceField, schema::BirthReference) || !m_data1.update()) {
            if (ok && error)
                *error = QStringLiteral("无法修改疫苗“%1”的参照时间：%2")
                             .arg(m_data1.text(NameField), m_data1.errorText());
            m_data1.cancelUpdate();
            ok = false;
        }
    }
    // The names were read before the walk. Repair changes only references, never names, so the
    // list still matches the table.
    m_referenceList = QStringList{schema::BirthReference} + present;
    return ok;
}

} // namespace mirelto::setup
