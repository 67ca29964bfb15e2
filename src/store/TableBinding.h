#pragma once

// Why the program keeps a table binding of its own instead of Qt's table
// models: the windows need a lazy read (only the row ids up front, records
// fetched around the current one) together with the record moves and the
// write-on-move semantics of bound boxes. QSqlQueryModel and QSqlTableModel
// keep every row they have fetched: reaching the end of 1,000,000 cards
// through them took 2.8 GB and 26 s. Do not "simplify" this into one of them
// without measuring the card grid on a million cards again.

#include "Database.h"
#include "FieldDef.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

#include <vector>

class QTimer;

namespace mirelto::store {

class WorkPacer;

// What a binding reads: a whole table, or the records of it that meet a
// condition. The condition is SQL built by the program's own query builders
// (names checked and quoted, every value bound), never text an operator typed.
struct RecordSource {
    QString table;
    QString where;
    QVariantList values;
};

// A window's link to one table or query result, with a current record.
// Records stand in table order (the order they were added). A change made to
// the current record, or a new record started, is written when the binding
// moves, is refreshed or is destroyed, as bound boxes expect; update() writes
// it at once and reports a refusal.
class TableBinding : public QObject {
    Q_OBJECT
public:
    TableBinding(Database &db, const QString &table, QObject *parent = nullptr);
    ~TableBinding() override;

    bool isOpen() const { return m_open; }
    Database &database() const { return m_db; }
    const TableDef &definition() const { return m_def; }
    const RecordSource &source() const { return m_source; }

    // Navigation. Past the last record eof() is true; on an empty result it is
    // true at once. Moving writes a pending change first.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(int records); // forward (or back) from the current record
    bool setPosition(int row);
    bool eof() const;
    bool bof() const;
    int position() const { return m_position; } // 0-based; -1 before the first
    int recordCount() const { return m_count; }

    // Fields of the current record.
    int fieldCount() const { return static_cast<int>(m_def.fields.size()); }
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const { return m_def.indexOf(name); }
    QVariant value(int index) const;
    QVariant value(const QString &name) const { return value(fieldIndex(name)); }
    // As text: numbers in decimal, dates in the short date form, empty for none.
    QString text(int index) const;
    QString text(const QString &name) const { return text(fieldIndex(name)); }
    // The values of every record of the result for one field, in order. A
    // read that fails gives none, and the reason in *error.
    QVariantList column(int index, QString *error = nullptr) const;

    // Editing. setValue checks the value against the field's type and size and
    // refuses it (returning false, errorText() naming the field) when it does
    // not fit; nothing is stored until the change is written.
    void addNew();
    bool setValue(int index, const QVariant &value);
    bool setValue(const QString &name, const QVariant &value) {
        return setValue(fieldIndex(name), value);
    }
    bool update();
    void cancelUpdate();
    bool isEditing() const { return m_adding || !m_pending.isEmpty(); }
    bool isAdding() const { return m_adding; }
    bool remove();

    // Writes a pending change, reads the source again and stands on the first record.
    bool refresh();
    // A new source; refused, it leaves the previous result in place. With a
    // pacer the reading gives the window's event loop its turns (and stops,
    // refused, when a turn says so).
    bool setSource(const RecordSource &source, WorkPacer *pacer = nullptr);

    QString errorText() const { return m_error; }

    // The row id of the current record (for the program's own grids).
    qint64 currentRowId() const;
    // The place in the result of the record with this row id, or -1.
    int rowOf(qint64 rowId) const;
    // Reads one record of the result by its place without moving the binding.
    QVariantList recordAt(int row) const;
    // The statement that reads the ids of the source's records (its plan
    // decides whether a query walks an index or the whole table).
    QString idStatement() const;

    // Checks a value against a field; on success *stored is what the file keeps.
    static bool convertForField(const FieldDef &field, const QVariant &value, QVariant *stored,
                                QString *error);
    static QVariant fromStored(const FieldDef &field, const QVariant &stored);
    static QString asText(const FieldDef &field, const QVariant &value);

signals:
    // The current record changed (a move, a refresh, a new record).
    void currentChanged();
    // The records of the result were read again (a new source, a refresh, a
    // new record that made the binding read its query again).
    void resultChanged();
    // A pending change could not be written when the binding moved on.
    void writeFailed(const QString &error);

private:
    bool reload(WorkPacer *pacer = nullptr);
    // The ids of a result in table order: all of them, or of a whole table
    // with gaps the count and the last id, the rest read later.
    struct IdList {
        std::vector<qint64> ids;
        int count = 0;
        qint64 lastId = -1;
        bool complete = true;
    };
    bool readIds(IdList *list, QString *driverError, WorkPacer *pacer) const;
    // A whole table from its count and its ends; false when they cannot be had.
    bool readWholeTable(IdList *list) const;
    // Reads ids of a whole table on, in table order, until `rows` are known
    // (or the time budget, when not negative, is spent).
    bool readMoreIds(int rows, int budgetMs) const;
    void readIdSlice();
    // The id of a row of the result (-1 when there is none).
    qint64 idAt(int row) const;
    void loadCurrent() const;
    bool flushPending();
    void goTo(int row);
    QString selectList() const;
    QString writeStatement(bool adding, const QList<int> &indexes) const;
    QSqlQuery &rowQuery() const;
    // Cards keep the pinyin initials of their names beside them, written in
    // the card's own transaction (one begun here unless the caller has one).
    bool keepsInitials(bool adding, const QList<int> &indexes) const;
    bool writeInitials(qint64 cardId, bool removed, bool ownTransaction);

    Database &m_db;
    TableDef m_def;
    RecordSource m_source;
    bool m_open = false;
    mutable std::vector<qint64> m_rowIds; // in table order; of a whole table maybe the first ones
    mutable bool m_idsComplete = true;
    int m_count = 0;
    qint64 m_lastId = -1; // the last record's id while not every id is read
    QTimer *m_idLoader = nullptr;
    int m_position = -1;
    mutable QVariantList m_current;
    mutable bool m_currentLoaded = false;
    QHash<int, QVariant> m_pending; // field index -> stored form
    QHash<QByteArray, QSqlQuery> m_statements;
    int m_statementsGeneration = 0;
    mutable QSqlQuery m_rowQuery;
    mutable int m_rowQueryGeneration = 0;
    mutable bool m_rowQueryReady = false;
    bool m_adding = false;
    QString m_error;
};

} // namespace mirelto::store
