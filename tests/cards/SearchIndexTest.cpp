// The search indexes of the card table: made with a new card file, added to an
// older one when the program opens its data folder, and used by the queries.
#include "TempFolder.h"

#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

QStringList indexedFields(store::Database &db) {
    QStringList fields;
    QSqlQuery indexes(db.connection());
    indexes.exec(QStringLiteral("PRAGMA index_list(\"儿童建卡数据库\")"));
    QStringList names;
    while (indexes.next())
        names << indexes.value(1).toString();
    for (const QString &name : names) {
        QSqlQuery info(db.connection());
        info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(store::quoted(name)));
        while (info.next())
            fields << info.value(2).toString();
    }
    fields.sort();
    return fields;
}

// The plan SQLite picks for an equality query on one field.
QString planFor(store::Database &db, const QString &field) {
    QSqlQuery plan(db.connection());
    plan.prepare(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM \"儿童建卡数据库\" WHERE %1 = ?")
            .arg(store::quoted(field)));
    plan.addBindValue(QStringLiteral("x"));
    plan.exec();
    QString text;
    while (plan.next())
        text += plan.value(3).toString();
    return text;
}

const QStringList AllIndexed = {QStringLiteral("出生日期"), QStringLiteral("姓名"),
                                QStringLiteral("父名"), QStringLiteral("编号")};

} // namespace

TEST(SearchIndex, NewCardFileHasThem) {
    TempFolder folder;
    QString error;
    ASSERT_TRUE(store::createCardFile(folder.file(QStringLiteral("New.mdb")),
                                      {QStringLiteral("卡介苗")}, &error));
    auto db = store::Database::open(folder.file(QStringLiteral("New.mdb")), &error);
    ASSERT_TRUE(db);
    EXPECT_EQ(indexedFields(*db), AllIndexed);
    for (const QString &field :
         {QStringLiteral("出生日期"), QStringLiteral("姓名"), QStringLiteral("父名")})
        EXPECT_TRUE(planFor(*db, field).contains(QStringLiteral("查询_") + field))
            << planFor(*db, field).toStdString();
    // The unique number stays what the store reads as unique, and nothing else.
    EXPECT_EQ(db->tableDef(store::schema::CardTable)->uniqueFields,
              QStringList{QStringLiteral("编号")});
}

TEST(SearchIndex, OlderCardFileGetsThemWhenOpenedAndKeepsItsCards) {
    TempFolder folder;
    QString error;
    const QString path = folder.file(QStringLiteral("New.mdb"));
    ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("卡介苗")}, &error));
    {
        // A card file made before the search indexes, holding two cards and
        // the per-vaccine due index an earlier version kept.
        auto db = store::Database::open(path, &error);
        for (const QString &field :
             {QStringLiteral("出生日期"), QStringLiteral("姓名"), QStringLiteral("父名")})
            ASSERT_TRUE(
                db->exec(QStringLiteral("DROP INDEX %1").arg(store::quoted("查询_" + field))));
        ASSERT_TRUE(db->exec(QStringLiteral(
            "CREATE INDEX \"应种_1\" ON \"儿童建卡数据库\" (\"卡介苗\", \"接种(1)\", \"编号\", "
            "\"姓名\", \"父名\", \"住址\") WHERE coalesce(\"接种(1)\", '') = ''")));
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\") "
                                            "VALUES (1, '张三'), (2, '李四')")));
        EXPECT_EQ(indexedFields(*db).size(), 7);
    }
    store::DataFiles files;
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(indexedFields(*files.cards), AllIndexed);
    EXPECT_EQ(files.cards->count(store::schema::CardTable).value_or(-1), 2);

    // Opening again changes nothing.
    EXPECT_TRUE(store::ensureSearchIndexes(*files.cards));
    EXPECT_EQ(indexedFields(*files.cards), AllIndexed);
}

TEST(SearchIndex, FileWithoutCardTableIsRefusedWithReason) {
    TempFolder folder;
    QString error;
    auto db = store::Database::create(folder.file(QStringLiteral("Other.mdb")), &error);
    ASSERT_TRUE(db);
    EXPECT_FALSE(store::ensureSearchIndexes(*db, &error));
    EXPECT_EQ(error, QStringLiteral("没有数据表“儿童建卡数据库”。"));
    EXPECT_TRUE(db->tables().isEmpty());
}
