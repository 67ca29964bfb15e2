// Two desks saving cards into one card table at the same moment: every card
// a desk was told is saved is there, and no number is taken twice.
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>

using namespace mirelto;

namespace {

TEST(TwoDesks, SavingAtOnceLosesNoCardAndTakesNoNumberTwice) {
    TempFolder folder;
    const QString cardPath = store::DataFolder::fileIn(folder.path(), store::CardFile);
    QString error;
    ASSERT_TRUE(store::createCardFile(cardPath, {QStringLiteral("卡介苗")}, &error))
        << error.toStdString();

    constexpr int CardsPerDesk = 60;
    const QString worker =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("desk_worker"));
    QProcess desks[2];
    for (int i = 0; i < 2; ++i) {
        QStringList args = {folder.path(), QStringLiteral("desk%1").arg(i),
                            QString::number(CardsPerDesk)};
        if (store::Engine::onServer())
            args << store::Engine::server().schemaPrefix;
        desks[i].start(worker, args);
    }
    std::map<qint64, QString> reported; // number -> desk
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(desks[i].waitForFinished(300000));
        const QByteArray said = desks[i].readAllStandardError();
        EXPECT_EQ(desks[i].exitCode(), 0) << said.toStdString();
        std::fputs(said.constData(), stderr);
        for (const QByteArray &line : desks[i].readAllStandardOutput().split('\n')) {
            if (!line.startsWith("saved "))
                continue;
            const qint64 number = line.mid(6).toLongLong();
            EXPECT_EQ(reported.count(number), 0u) << "number " << number << " reported twice";
            reported[number] = QStringLiteral("desk%1").arg(i);
        }
    }
    EXPECT_EQ(reported.size(), 2u * CardsPerDesk);

    auto db = store::Database::open(cardPath, &error);
    ASSERT_TRUE(db) << error.toStdString();
    QSqlQuery stored(db->connection());
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT %1, %2 FROM %3")
                                .arg(store::quoted(store::schema::CardNumber),
                                     store::quoted(store::schema::CardFather),
                                     store::quoted(store::schema::CardTable))));
    std::map<qint64, QString> inTable;
    while (stored.next()) {
        const qint64 number = stored.value(0).toLongLong();
        EXPECT_EQ(inTable.count(number), 0u) << "number " << number << " stored twice";
        inTable[number] = stored.value(1).toString();
    }
    EXPECT_EQ(inTable, reported); // each card where its desk was told, and nothing else
}

} // namespace
