#include "CardRebuild.h"

#include "BackupName.h"
#include "CardCarryOver.h"
#include "RebuildOutcome.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Logging.h"
#include "store/Schema.h"

#include <QFile>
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

// The old card file, held for the length of the rebuild: the store's exclusive
// lock keeps every writer out, and the one handle the copy reads through.
// The handle is closed only after the store's connection, as closing a
// handle of a locked file would drop the lock.
struct HeldCardFile {
    QFile bytes;
    std::unique_ptr<store::Database> db;

    explicit HeldCardFile(const QString &path) : bytes(path) {}
    ~HeldCardFile() {
        db.reset();
        bytes.close();
    }

    // Opens the file under the exclusive lock, which also rolls back what a
    // save cut off by a crash left half written, and checks it whole.
    //
    // In the exclusive locking mode the lock outlives the transaction that
    // took it and lasts until the connection closes, so the cards can be
    // copied out through this connection, with the new file attached, while
    // no one else can read or write the old file.
    //
    // The check is quick_check: it walks every page of every table and index
    // (b-tree structure, cell and record formats, overflow chains, the free
    // list, NOT NULL and CHECK constraints), which is where a torn write, a
    // truncated file or a page of garbage shows. The full check adds only
    // that each index agrees with its table, and the old indexes are never
    // carried over: the new file's are built from the cards themselves.
    bool take(QString *error) {
        const QString name = QFileInfo(bytes.fileName()).fileName();
        db = store::Database::open(bytes.fileName(), error);
        if (!db)
            return false;
        QSqlDatabase connection = db->connection();
        QSqlQuery query(connection);
        if (!query.exec(QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE")) ||
            !query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            *error = store::describeSqlError(query.lastError().text(), nullptr, name);
            return false;
        }
        if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
            *error = store::describeSqlError(query.lastError().text(), nullptr, name);
            return false;
        }
        if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
            // What the check found is for whoever reads the log.
            qCWarning(lcSetup, "%s: %s", qUtf8Printable(name),
                     qUtf8Printable(query.value(0).toString()));
            *error = QStringLiteral("数据文件“%1”已损坏，没有通过完整性检查。").arg(name);
            return false;
        }
        query.finish();
        if (!query.exec(QStringLiteral("COMMIT"))) {
            *error = store::describeSqlError(query.lastError().text(), nullptr, name);
            return false;
        }
        if (!bytes.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法读取“%1”").arg(name);
            return false;
        }
        return true;
    }
};

} // namespace

CardRebuild::CardRebuild(const QString &dataFolder, RebuildOptions options)
    : m_folder(dataFolder), m_options(std::move(options)) {
    if (!m_options.files)
        m_options.files = std::make_shared<FileOperations>();
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
}

QString CardRebuild::temporaryPath() const {
    return store::DataFolder::fileIn(m_folder, store::CardFile + QStringLiteral(".rebuilding"));
}

QString CardRebuild::temporaryBackupPath() const {
    return store::DataFolder::fileIn(m_folder, store::CardFile + QStringLiteral(".backing-up"));
}

void CardRebuild::reached(RebuildStep step) const {
    if (m_options.reached)
        m_options.reached(step);
}

void CardRebuild::removeLeftovers() const {
    // What a rebuild cut off by a crash left: never a card file or a backup.
    FileOperations &files = *m_options.files;
    for (const QString &path : {temporaryPath(), temporaryBackupPath()}) {
        files.remove(path);
        files.remove(path + QStringLiteral("-journal"));
    }
}

RebuildResult CardRebuild::run(const QStringList &vaccineNames, KeepCards keep,
                               const VaccineRenames &renamedFrom) {
    FileOperations &files = *m_options.files;

    if (const auto problems = store::checkVaccineNames(vaccineNames); !problems.isEmpty()) {
        RebuildResult result =
            refused(QStringLiteral("疫苗名称表不能用来建立新数据库，请先修改下列各项：\r\n") +
                    store::describeProblems(problems) + unchanged(store::CardFile));
        result.namesRefused = true;
        return result;
    }

    if (store::Engine::onServer())
        return runOnServer(vaccineNames, keep, renamedFrom);

    // Held until the new file is in place, so Mirelto cannot open the card file
    // half way through.
    store::CardFileLock lock(m_folder);
    QString lockError;
    if (!lock.tryLockExclusive(&lockError))
        return refused(lockError + unchanged(store::CardFile));

    const QString cardPath = store::DataFolder::fileIn(m_folder, store::CardFile);
    const QString cardName = QFileInfo(cardPath).fileName();
    if (QFileInfo(cardPath).isDir())
        return refused(QStringLiteral("“%1”是一个文件夹，不是数据库文件，数据库没有重建。\r\n"
                                      "请把这个文件夹改名或移走，再重建数据库。")
                           .arg(cardName));
    if (!QFileInfo(cardPath).isFile())
        return refused(QStringLiteral("找不到原有的数据库“%1”，数据库没有重建。").arg(cardName));

    removeLeftovers();

    HeldCardFile old(cardPath);
    QString error;
    if (!old.take(&error))
        return refused(
            QStringLiteral("无法重建数据库。%1").arg(error) + unchanged(cardName) +
            QStringLiteral("\r\n请把“%1”复制到安全的地方保存，再请技术人员检查。").arg(cardName));
    reached(RebuildStep::Locked);

    const QString temporary = temporaryPath();
    error.clear();
    if (!files.createCardFile(temporary, vaccineNames, &error)) {
        removeLeftovers();
        return failed(QStringLiteral("无法建立新数据库") + withReason(error) + unchanged(cardName));
    }
    reached(RebuildStep::NewFileMade);

    const QString backupName = BackupName::unusedIn(m_folder, m_options.now());
    const QString backupPath = store::DataFolder::fileIn(m_folder, backupName);
    const QString backupTemporary = temporaryBackupPath();
    error.clear();
    if (!files.copyToNew(old.bytes, backupTemporary, &error)) {
        removeLeftovers();
        return failed(QStringLiteral("无法把原有数据库复制为备份文件“%1”").arg(backupName) +
                      withReason(error) + unchanged(cardName));
    }
    reached(RebuildStep::BackupWritten);
    if (!files.sameContent(old.bytes, backupTemporary)) {
        // Not a true copy, so no backup: it goes, the card file stays.
        removeLeftovers();
        return failed(
            QStringLiteral("备份文件“%1”与原有数据库不一致，数据库没有重建。").arg(backupName) +
            unchanged(cardName));
    }
    reached(RebuildStep::BackupCompared);
    error.clear();
    if (!files.renameToNew(backupTemporary, backupPath, &error)) {
        removeLeftovers();
        return failed(QStringLiteral("无法把备份文件命名为“%1”").arg(backupName) +
                      withReason(error) + unchanged(cardName));
    }
    reached(RebuildStep::BackupNamed);

    RebuildResult result{RebuildResult::Status::Done, {}, backupPath, {}, false, 0, {}};
    const QString keptBackup = QStringLiteral("\r\n备份文件“%1”已经保留。").arg(backupName);
    if (keep == KeepCards::Yes) {
        const auto oldTable = old.db->tableDef(schema::CardTable);
        CarryPlan plan;
        if (oldTable)
            plan = planCarryOver(*oldTable, vaccineNames, renamedFrom);
        result.droppedVaccines = plan.dropped;
        if (!carryCards(*old.db, temporary, plan, &result.cardsCarried, &error)) {
            removeLeftovers();
            return failed(QStringLiteral("无法把原有的卡片转入新数据库") + withReason(error) +
                          unchanged(cardName) + keptBackup);
        }
        reached(RebuildStep::CardsCarried);
    }

    // The old file's journal, should the store have left one after rolling it
    // back, must not meet the new file under the same name.
    const QString oldJournal = cardPath + QStringLiteral("-journal");
    if (QFileInfo::exists(oldJournal))
        files.remove(oldJournal);
    error.clear();
    if (!files.replace(temporary, cardPath, &error)) {
        removeLeftovers();
        return failed(QStringLiteral("无法用新数据库替换“%1”").arg(cardName) + withReason(error) +
                      unchanged(cardName) + keptBackup);
    }
    reached(RebuildStep::Replaced);
    old.db.reset();
    old.bytes.close();
    lock.unlock();

    const QString adjustPath = store::DataFolder::fileIn(m_folder, store::AdjustFile);
    if (QFileInfo::exists(adjustPath)) {
        QString viewError;
        if (!extendColumnView(adjustPath, cardFieldNames(vaccineNames), &viewError))
            result.note =
                QStringLiteral("无法在“%1”中加入新字段的显示设置").arg(store::AdjustFile) +
                withReason(viewError);
    }
    return result;
}

QStringList CardRebuild::cardFieldNames(const QStringList &vaccineNames) {
    QStringList fields;
    for (const store::FieldDef &field : schema::cardTable(vaccineNames).fields)
        fields << field.name;
    return fields;
}

bool CardRebuild::extendColumnView(const QString &adjustPath, const QStringList &cardFields,
                                   QString *error) {
    auto adjust = store::Database::open(adjustPath, error);
    if (!adjust)
        return false;
    bool ok = adjust->transaction() && addColumnViewRecords(*adjust, cardFields, error);
    ok = ok && adjust->commit();
    if (!ok) {
        if (error && error->isEmpty())
            *error = adjust->errorText();
        adjust->rollback();
    }
    return ok;
}

bool CardRebuild::addColumnViewRecords(store::Database &adjust, const QStringList &cardFields,
                                       QString *error) {
    const auto present = adjust.count(schema::ColumnViewTable);
    if (!present) {
        if (error)
            *error = adjust.errorText();
        return false;
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
            .arg(store::quoted(schema::ColumnViewTable), store::quoted(schema::ColumnViewName),
                 store::quoted(schema::ColumnViewShown));
    // A yes/no field takes 1, not true: the server refuses a bool for it.
    for (qsizetype i = *present; i < cardFields.size(); ++i) {
        if (!adjust.exec(insert, {cardFields.at(i), 1})) {
            if (error)
                *error = adjust.errorText();
            return false;
        }
    }
    return true;
}

} // namespace mirelto::setup
