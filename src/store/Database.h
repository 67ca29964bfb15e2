#pragma once

#include "EngineErrors.h"
#include "FieldDef.h"
#include "StoredText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlQuery;

#include <memory>
#include <optional>

namespace mirelto::store {

class ServerConnection;

// One open record-store file. Every instance has its own connection, so two
// windows (or two programs) can have the same file open; writers wait for one
// another through SQLite's locking instead of failing.
//
// When the engine is a PostgreSQL server (Engine::onServer()), a data file is
// a schema of the clinic's database (Engine::schemaFor()) and the same calls
// reach it: tables keep their names, fields their types and sizes, records
// their order through a hidden key column "rowid" that no definition shows.
class Database {
public:
    // Opens a file that exists and is one of ours. A missing file, a file that
    // is not an SQLite database (an old Access file, an empty or damaged file)
    // gives nothing and a Chinese text in *error saying why. The file is never
    // created or changed by opening it.
    static std::unique_ptr<Database> open(const QString &path, QString *error);
    // Creates a new, empty file. Fails when the path already exists.
    static std::unique_ptr<Database> create(const QString &path, QString *error);
    // The same on an SQLite file whichever engine the store follows, for
    // copies of the server's data kept as files.
    static std::unique_ptr<Database> openFile(const QString &path, QString *error);
    static std::unique_ptr<Database> createFile(const QString &path, QString *error);

    // On the server, several data files changed in one transaction: the file
    // is reached through a connection the caller holds (and has begun the
    // transaction on), which this object neither commits nor closes.
    // createWithin makes the schema, with our mark and types, in that
    // transaction. Each points the connection's search_path at its schema,
    // so use one at a time.
    static std::unique_ptr<Database> openWithin(const QSqlDatabase &connection, const QString &path,
                                                QString *error);
    static std::unique_ptr<Database> createWithin(const QSqlDatabase &connection,
                                                  const QString &path, QString *error);

    // A data file's existence, removal and renaming, on either engine. On a
    // server only schemas that carry our mark are removed; a rename never
    // replaces an existing file or schema.
    static bool exists(const QString &path);
    static bool remove(const QString &path);
    static bool rename(const QString &from, const QString &to, QString *error = nullptr);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const { return m_path; }
    QSqlDatabase connection() const;
    // Whether this file is a schema on the server rather than an SQLite file.
    bool onServer() const { return m_onServer; }
    QString schema() const { return m_schema; }

    // The tables in the order made. A read that fails gives none, *ok false
    // and the reason in errorText().
    QStringList tables(bool *ok = nullptr) const;
    bool hasTable(const QString &table, bool retried = false) const;
    // The fields of a table with their types and sizes, as the file declares them.
    std::optional<TableDef> tableDef(const QString &table) const;

    // Defines a table with typed, sized fields; sizes and ranges are enforced
    // by the file itself as well as by the bindings.
    bool createTable(const TableDef &def);
    bool createUniqueIndex(const QString &indexName, const QString &table, const QString &field);
    // Adds a field to a table that has records, typed and checked as
    // createTable() would; the records keep their values and have none in it.
    bool addField(const QString &table, const FieldDef &field);
    // Runs one statement with bound values.
    bool exec(const QString &sql, const QVariantList &values = {});
    // The number of records of a table, or of those meeting a condition.
    std::optional<qint64> count(const QString &table, const QString &where = {},
                                const QVariantList &values = {});

    // On SQLite a transaction takes the file's write lock at once, waiting
    // for it as long as for any lock, so two writers that both read first
    // never find each other holding the file and give up.
    bool transaction();
    bool commit();
    void rollback();
    // Whether a transaction is open on this file's connection (one begun
    // through this object, or the caller's around a borrowed connection).
    bool inTransaction() const;

    QString errorText() const { return m_error; }
    void setErrorText(const QString &error) { m_error = error; }
    // The text for a table this file lacks, unless the last look for it
    // failed for want of the server: then that is what is said.
    QString tableProblem(const QString &missing) const { return m_unreachable ? m_error : missing; }
    // On the server, a connection the server dropped (a restart, an ended
    // process, a broken network) is opened again between transactions,
    // never inside one. This counts the openings, so that a query prepared
    // before one is prepared again.
    int connectionGeneration() const { return m_generation; }

    // Whether the file at path starts like an SQLite database.
    static bool looksLikeDatabase(const QString &path);

    // The name of the column that keeps a server table's records in order.
    static QString hiddenKey() { return QStringLiteral("rowid"); }
    // The text our schemas carry as their comment on the server.
    static QString serverMark();

private:
    Database(const QString &path, const QString &connectionName);
    bool openConnection(QString *error);
    static std::unique_ptr<Database> openOnServer(const QString &path, QString *error);
    static std::unique_ptr<Database> createOnServer(const QString &path, QString *error);
    static std::unique_ptr<Database> borrowing(const QSqlDatabase &connection, const QString &path);
    QString serverColumn(const FieldDef &field) const;
    bool reconnect() const;
    // Keeps the text of a failed statement, and whether the server was lost.
    void noteFailure(const QSqlError &error) const;

    QString m_path;
    QString m_connectionName;
    bool m_onServer = false;
    QString m_schema;
    std::unique_ptr<ServerConnection> m_server;
    bool m_borrowed = false; // the connection is the caller's
    bool m_inTransaction = false;
    mutable QString m_error;
    mutable bool m_unreachable = false;
    mutable int m_generation = 0;
    mutable qint64 m_failedReconnect = 0; // ms since the epoch of the last failed try
};

} // namespace mirelto::store
