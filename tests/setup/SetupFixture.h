#pragma once

// A data folder for the setup program's tests: the three files made as on a
// first run, with the vaccine table replaced by the rows a test needs.
#include "TempFolder.h"
#include "schedule/DueDates.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace setuptest {

using mirelto::schedule::VaccineRow;
namespace store = mirelto::store;

inline VaccineRow row(const QString &name, const QString &reference = QStringLiteral("出生时"),
                      const QString &interval = QStringLiteral("一个月"),
                      const QString &day = QStringLiteral("无")) {
    return {name, reference, interval, day};
}

class SetupData {
public:
    SetupData() {
        QStringList errors;
        m_ok = store::DataFileSetup::prepare(m_folder.path(), &m_files, &errors);
        m_errors = errors.join(QLatin1Char('\n'));
        // As the setup program does: it keeps only Start.sjk open.
        m_files.cards.reset();
        m_files.adjust.reset();
    }

    bool ok() const { return m_ok; }
    QString errors() const { return m_errors; }
    QString folder() const { return m_folder.path(); }
    QString file(const QString &name) const { return m_folder.file(name); }
    QByteArray read(const QString &name) const { return m_folder.read(name); }
    void write(const QString &name, const QByteArray &bytes) const { m_folder.write(name, bytes); }
    store::Database &start() { return *m_files.start; }

    void setVaccines(const QList<VaccineRow> &rows) {
        const QString table = store::quoted(store::schema::VaccineTable);
        start().exec(QStringLiteral("DELETE FROM %1").arg(table));
        for (const VaccineRow &r : rows)
            start().exec(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(table),
                         {r.name, r.reference, r.interval, r.day});
    }

    QList<VaccineRow> vaccines() {
        QList<VaccineRow> rows;
        QSqlQuery query(start().connection());
        query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid")
                       .arg(store::quoted(store::schema::VaccineTable)));
        while (query.next())
            rows << VaccineRow{query.value(0).toString(), query.value(1).toString(),
                               query.value(2).toString(), query.value(3).toString()};
        return rows;
    }

    // The files of the folder other than the three data files and the lock.
    QStringList otherFiles() const {
        QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(store::StartFile);
        names.removeAll(store::AdjustFile);
        names.removeAll(store::CardFile);
        names.removeAll(QStringLiteral("New.mdb.lock"));
        return names;
    }

private:
    TempFolder m_folder;
    store::DataFiles m_files;
    bool m_ok = false;
    QString m_errors;
};

// The schemas of this test's prefix on the server, by name; not the table
// of running desks beside the card-file lock (<prefix>cards.lock), which
// holds no card data and changes while a desk runs.
inline QStringList serverSchemas() {
    store::ServerConnection admin(store::Engine::server());
    if (!admin.open(nullptr))
        return {QStringLiteral("(no server)")};
    QSqlQuery list(admin.connection());
    list.prepare(QStringLiteral(
        "SELECT nspname FROM pg_namespace WHERE starts_with(nspname, ?) ORDER BY nspname"));
    list.addBindValue(store::Engine::server().schemaPrefix);
    QStringList names;
    if (list.exec()) {
        while (list.next()) {
            if (!list.value(0).toString().endsWith(QLatin1String(".lock")))
                names << list.value(0).toString();
        }
    }
    return names;
}

// Every record of a server schema's tables with their fields, in order, and
// its indexes: one line each.
inline QStringList serverSchemaContent(const QString &schema) {
    store::ServerConnection admin(store::Engine::server(), schema);
    if (!admin.open(nullptr))
        return {QStringLiteral("(no server)")};
    QStringList lines;
    QSqlQuery tables(admin.connection());
    tables.prepare(
        QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = ? ORDER BY tablename"));
    tables.addBindValue(schema);
    tables.exec();
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString &table : names) {
        QSqlQuery rows(admin.connection());
        rows.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoted(table)));
        QStringList fields;
        for (int c = 0; c < rows.record().count(); ++c)
            fields << rows.record().fieldName(c);
        lines << table + QStringLiteral(": ") + fields.join(QLatin1Char(','));
        while (rows.next()) {
            QStringList values;
            for (int c = 0; c < fields.size(); ++c)
                values << (rows.isNull(c) ? QStringLiteral("NULL") : rows.value(c).toString());
            lines << values.join(QLatin1Char('|'));
        }
    }
    QSqlQuery indexes(admin.connection());
    indexes.prepare(
        QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = ? ORDER BY indexname"));
    indexes.addBindValue(schema);
    indexes.exec();
    while (indexes.next())
        lines << QStringLiteral("index ") + indexes.value(0).toString();
    return lines;
}

// All the card data of a folder, to tell "as it was" from any change: on the
// server every schema of the test with all it holds, on files the card
// file's bytes and the names of the other files.
inline QStringList cardState(const SetupData &data) {
    if (!store::Engine::onServer()) {
        QStringList state{QString::fromLatin1(
            QCryptographicHash::hash(data.read(store::CardFile), QCryptographicHash::Sha256)
                .toHex())};
        return state + data.otherFiles();
    }
    QStringList state = data.otherFiles();
    for (const QString &schema : serverSchemas())
        state << QStringLiteral("schema ") + schema << serverSchemaContent(schema);
    return state;
}

// A row as its four texts, for comparisons.
inline QStringList cells(const VaccineRow &r) {
    return {r.name, r.reference, r.interval, r.day};
}
inline QList<QStringList> cells(const QList<VaccineRow> &rows) {
    QList<QStringList> result;
    for (const VaccineRow &r : rows)
        result << cells(r);
    return result;
}

} // namespace setuptest
