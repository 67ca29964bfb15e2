#include "CardRebuild.h"

#include "BackupName.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QFileInfo>

namespace mirelto::setup {

namespace schema = store::schema;

namespace {

RebuildResult refused(const QString &message) {
    return {RebuildResult::Status::Refused, message, {}, {}};
}

RebuildResult failed(const QString &message) {
    return {RebuildResult::Status::Failed, message, {}, {}};
}

QString unchanged(const QString &cardName) {
    return QStringLiteral("\r\n原有数据库“%1”没有改变。").arg(cardName);
}

QString withReason(const QString &reason) {
    return reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：%1").arg(reason);
}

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

RebuildResult CardRebuild::run(const QStringList &vaccineNames) {
    FileOperations &files = *m_options.files;

    if (const auto problems = store::checkVaccineNames(vaccineNames); !problems.isEmpty())
        return refused(QStringLiteral("疫苗名称表不能用来建立新数据库，请先修改下列各项：\r\n") +
                       store::describeProblems(problems) + unchanged(store::CardFile));

    // Held until the new file is in place, so Mirelto cannot open the card file
    // half way through.
    store::CardFileLock lock(m_folder);
    QString lockError;
    if (!lock.tryLockExclusive(&lockError))
        return refused(lockError + unchanged(store::CardFile));

    const QString cardPath = store::DataFolder::fileIn(m_folder, store::CardFile);
    const QString cardName = QFileInfo(cardPath).fileName();
    if (!QFileInfo(cardPath).isFile())
        return refused(QStringLiteral("找不到原有的数据库“%1”，数据库没有重建。").arg(cardName));

    const QString temporary = temporaryPath();
    files.remove(temporary); // left over from a rebuild that was cut off
    QString error;
    if (!files.createCardFile(temporary, vaccineNames, &error)) {
        files.remove(temporary);
        return failed(QStringLiteral("无法建立新数据库") + withReason(error) + unchanged(cardName));
    }

    const QString backupName = BackupName::unusedIn(m_folder, m_options.now());
    const QString backupPath = store::DataFolder::fileIn(m_folder, backupName);
    error.clear();
    if (!files.copyToNew(cardPath, backupPath, &error)) {
        files.remove(temporary);
        return failed(QStringLiteral("无法把原有数据库复制为备份文件“%1”").arg(backupName) +
                      withReason(error) + unchanged(cardName));
    }
    if (!files.sameContent(cardPath, backupPath)) {
        // Not a true copy, so no backup: it goes, the card file stays.
        files.remove(backupPath);
        files.remove(temporary);
        return failed(
            QStringLiteral("备份文件“%1”与原有数据库不一致，数据库没有重建。").arg(backupName) +
            unchanged(cardName));
    }

    error.clear();
    if (!files.replace(temporary, cardPath, &error)) {
        files.remove(temporary);
        return failed(QStringLiteral("无法用新数据库替换“%1”").arg(cardName) + withReason(error) +
                      unchanged(cardName) +
                      QStringLiteral("\r\n备份文件“%1”已经保留。").arg(backupName));
    }
    lock.unlock();

    RebuildResult result{RebuildResult::Status::Done, {}, backupPath, {}};
    const QString adjustPath = store::DataFolder::fileIn(m_folder, store::AdjustFile);
    if (QFileInfo::exists(adjustPath)) {
        QStringList fields;
        for (const store::FieldDef &field : schema::cardTable(vaccineNames).fields)
            fields << field.name;
        QString viewError;
        if (!extendColumnView(adjustPath, fields, &viewError))
            result.note =
                QStringLiteral("无法在“%1”中加入新字段的显示设置").arg(store::AdjustFile) +
                withReason(viewError);
    }
    return result;
}

bool CardRebuild::extendColumnView(const QString &adjustPath, const QStringList &cardFields,
                                   QString *error) {
    auto adjust = store::Database::open(adjustPath, error);
    if (!adjust)
        return false;
    const auto present = adjust->count(schema::ColumnViewTable);
    if (!present) {
        if (error)
            *error = adjust->errorText();
        return false;
    }
    if (*present >= cardFields.size())
        return true;
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
            .arg(store::quoted(schema::ColumnViewTable), store::quoted(schema::ColumnViewName),
                 store::quoted(schema::ColumnViewShown));
    bool ok = adjust->transaction();
    for (qsizetype i = *present; ok && i < cardFields.size(); ++i)
        ok = adjust->exec(insert, {cardFields.at(i), true});
    ok = ok && adjust->commit();
    if (!ok) {
        if (error)
            *error = adjust->errorText();
        adjust->rollback();
    }
    return ok;
}

} // namespace mirelto::setup
