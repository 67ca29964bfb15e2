// The card-file rebuild on the PostgreSQL server: one transaction.
#include "BackupExport.h"
#include "BackupName.h"
#include "CardCarryOver.h"
#include "CardRebuild.h"
#include "RebuildOutcome.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::setup {

namespace schema = store::schema;
using rebuild::failed;
using rebuild::refused;
using rebuild::unchanged;
using rebuild::withReason;

namespace {

// Rolls back whatever the transaction did unless it was committed; the
// server does the same when the connection ends without a commit.
class OpenTransaction {
public:
    explicit OpenTransaction(QSqlDatabase db) : m_db(std::move(db)) {}
    ~OpenTransaction() {
        if (!m_done)
            m_db.rollback();
    }
    OpenTransaction(const OpenTransaction &) = delete;
    OpenTransaction &operator=(const OpenTransaction &) = delete;

    bool begin() { return m_db.transaction(); }
    bool commit() {
        m_done = m_db.commit();
        return m_done;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

bool execute(const QSqlDatabase &db, const QString &statement, QString *error) {
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    const QString text = query.lastError().text();
    if (text.contains(QLatin1String("lock timeout")))
        *error = QStringLiteral("数据库“%1”正被另一处使用，请稍后再试。").arg(store::CardFile);
    else
        *error = store::describeSqlError(text, nullptr, store::CardFile);
    return false;
}

// An export cut off by a crash leaves its temporary file, never a backup.
void removeUnfinishedExports(const QString &folder, FileOperations &files) {
    const QDir dir(folder);
    const QString pattern = BackupExport::temporaryFor(QStringLiteral("*.old"));
    for (const QString &name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        files.remove(dir.filePath(name));
        files.remove(dir.filePath(name + QStringLiteral("-journal")));
    }
}

} // namespace

RebuildResult CardRebuild::runOnServer(const QStringList &vaccineNames, KeepCards keep,
                                       const VaccineRenames &renamedFrom) {
    FileOperations &files = *m_options.files;
    const QString cardName = store::CardFile;
    const QString cardPath = QDir(m_folder).filePath(cardName);

    // Held until the backup is exported, so no Mirelto opens the card table
    // half way through.
    store::CardFileLock lock(m_folder);
    QString error;
    if (!lock.tryLockExclusive(&error))
        return refused(error + unchanged(cardName));

    // A schema an older rebuild left under the temporary name (only ours are
    // dropped; another stays and makes the rebuild fail below).
    const QString temporary = temporaryPath();
    store::Database::remove(temporary);
    removeUnfinishedExports(m_folder, files);

    store::ServerConnection server(store::Engine::server());
    error.clear();
    if (!server.open(&error))
        return refused(QStringLiteral("无法重建数据库。%1").arg(error) + unchanged(cardName));
    const QSqlDatabase db = server.connection();
    OpenTransaction transaction(db);
    if (!transaction.begin())
        return failed(QStringLiteral("无法重建数据库") +
                      withReason(store::describeSqlError(db.lastError().text())) +
                      unchanged(cardName));
    // A desk's five-minute limit is not the rebuild's: carrying a big card
    // file over and making its indexes may take longer, runs beside the
    // window, and is all or nothing. A network that goes away still ends it
    // (keepalives); waits for another's lock keep their 10 s limit below.
    if (!execute(db, QStringLiteral("SET LOCAL statement_timeout = 0"), &error))
        return failed(QStringLiteral("无法重建数据库") + withReason(error) + unchanged(cardName));

    const QString cardSchema = store::Engine::schemaFor(cardPath);
    if (!store::schemaExists(db, cardSchema))
        return refused(QStringLiteral("找不到原有的数据库“%1”，数据库没有重建。").arg(cardName));
    std::optional<store::TableDef> oldTable;
    {
        auto old = store::Database::openWithin(db, cardPath, &error);
        if (!old)
            return refused(QStringLiteral("无法重建数据库。%1").arg(error) + unchanged(cardName));
        // Any other writer of the cards waits; one that holds them too long
        // makes the rebuild give up rather than the desk wait.
        if (old->hasTable(schema::CardTable)) {
            if (!execute(db, QStringLiteral("SET LOCAL lock_timeout = '10s'"), &error) ||
                !execute(db,
                         QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")
                             .arg(store::quoted(schema::CardTable)),
                         &error))
                return refused(QStringLiteral("无法重建数据库。%1").arg(error) +
                               unchanged(cardName));
            oldTable = old->tableDef(schema::CardTable);
        }
    }
    reached(RebuildStep::Locked);

    {
        auto fresh = store::Database::createWithin(db, temporary, &error);
        if (!fresh || !store::defineCardTable(*fresh, vaccineNames, &error))
            return failed(QStringLiteral("无法建立新数据库") + withReason(error) +
                          unchanged(cardName));
    }
    reached(RebuildStep::NewFileMade);

    // The backup's name is free both as a schema and as a file, as it
    // becomes both.
    const QString backupName =
        BackupName::unusedIn(m_folder, m_options.now(), [&db](const QString &path) {
            return BackupName::entryAt(path) ||
                   store::schemaExists(db, store::Engine::schemaFor(path));
        });
    const QString backupPath = QDir(m_folder).filePath(backupName);
    const QString backupSchema = store::Engine::schemaFor(backupPath);
    if (!execute(db,
                 QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                     .arg(store::quoted(cardSchema), store::quoted(backupSchema)),
                 &error))
        return failed(QStringLiteral("无法把原有数据库保存为备份“%1”").arg(backupName) +
                      withReason(error) + unchanged(cardName));
    reached(RebuildStep::BackupNamed);

    RebuildResult result{RebuildResult::Status::Done, {}, backupPath, {}, false, 0, {}};
    const QString temporarySchema = store::Engine::schemaFor(temporary);
    if (keep == KeepCards::Yes) {
        CarryPlan plan;
        if (oldTable)
            plan = planCarryOver(*oldTable, vaccineNames, renamedFrom);
        result.droppedVaccines = plan.dropped;
        if (!carryCardsBetweenSchemas(db, backupSchema, temporarySchema, plan, &result.cardsCarried,
                                      &error))
            return failed(QStringLiteral("无法把原有的卡片转入新数据库") + withReason(error) +
                          unchanged(cardName));
        reached(RebuildStep::CardsCarried);
    }

    if (!execute(db,
                 QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                     .arg(store::quoted(temporarySchema), store::quoted(cardSchema)),
                 &error))
        return failed(QStringLiteral("无法用新数据库替换“%1”").arg(cardName) + withReason(error) +
                      unchanged(cardName));

    // The column choice grows with the rest; should it fail, the rebuild
    // still stands, as with the files.
    QStringList notes;
    const QString adjustPath = QDir(m_folder).filePath(store::AdjustFile);
    if (store::schemaExists(db, store::Engine::schemaFor(adjustPath))) {
        QString viewError;
        bool extended = execute(db, QStringLiteral("SAVEPOINT column_view"), &error);
        if (extended) {
            auto adjust = store::Database::openWithin(db, adjustPath, &viewError);
            extended =
                adjust && addColumnViewRecords(*adjust, cardFieldNames(vaccineNames), &viewError);
            if (!extended)
                execute(db, QStringLiteral("ROLLBACK TO SAVEPOINT column_view"), &error);
        }
        if (!extended)
            notes << QStringLiteral("无法在“%1”中加入新字段的显示设置").arg(store::AdjustFile) +
                         withReason(viewError);
    }

    if (!transaction.commit())
        return failed(
            QStringLiteral("无法保存重建的数据库") +
            withReason(store::describeSqlError(db.lastError().text(), nullptr, cardName)) +
            unchanged(cardName));
    reached(RebuildStep::Replaced);

    QString exportError;
    if (!BackupExport::write(backupPath, backupPath, files, &exportError))
        notes << QStringLiteral("旧数据库已作为“%1”保存在数据库服务器上，但无法另存为数据文件夹中的"
                                "同名文件")
                         .arg(backupName) +
                     withReason(exportError);
    // Backups of earlier rebuilds cut off before their export.
    if (const QString late = BackupExport::writeMissing(m_folder, files); !late.isEmpty())
        notes << late;
    lock.unlock();
    result.note = notes.join(QStringLiteral("\r\n"));
    return result;
}

} // namespace mirelto::setup
