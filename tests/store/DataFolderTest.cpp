// The rule that picks the data folder, the folder's checks, and the adoption
// of data files an earlier copy kept in its build folder.
#include "TempFolder.h"

#include "store/DataFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using mirelto::store::DataFolder;
using Source = DataFolder::Source;

namespace {

// A scratch tree: a program folder, a build folder with its cache, settings
// files and a user folder, as the rule's cases need them.
struct Tree {
    TempFolder root;
    QString dir(const QString &name) const {
        const QString path = root.file(name);
        QDir().mkpath(path);
        return path;
    }
    QString settings(const QString &name, const QString &line) const {
        const QString path = root.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(line.toUtf8() + '\n');
        return path;
    }
    QString buildBin() const {
        const QString bin = dir(QStringLiteral("build/bin"));
        QFile cache(root.file(QStringLiteral("build/CMakeCache.txt")));
        cache.open(QIODevice::WriteOnly);
        return bin;
    }
};

} // namespace

TEST(DataFolderRule, EachCaseInTurn) {
    Tree tree;
    const QString program = tree.dir(QStringLiteral("usb/Mirelto"));
    const QString user = tree.root.file(QStringLiteral("home/.local/share/Mirelto"));
    const QString clinic = tree.dir(QStringLiteral("shared/cards"));
    const QString mine = tree.dir(QStringLiteral("mine"));
    const QString system = tree.settings(QStringLiteral("etc/xdg/Mirelto.conf"),
                                         QStringLiteral("DataFolder=") + clinic);
    const QString userConf = tree.settings(QStringLiteral("home/.config/Mirelto.conf"),
                                           QStringLiteral("DataFolder=") + mine);
    const QString emptyConf =
        tree.settings(QStringLiteral("etc/other/Mirelto.conf"), QStringLiteral("[General]"));

    struct Case {
        const char *name;
        DataFolder::Places places;
        QString path;
        Source source;
    };
    const QString env = tree.dir(QStringLiteral("from-env"));
    const Case cases[] = {
        {"environment first", {env, {system, userConf}, program, user}, env, Source::Environment},
        {"system settings before the user's",
         {{}, {system, userConf}, program, user},
         clinic,
         Source::Settings},
        {"user settings when the system names none",
         {{}, {emptyConf, tree.root.file(QStringLiteral("none.conf")), userConf}, program, user},
         mine,
         Source::Settings},
        {"portable copy keeps its data beside it",
         {{}, {emptyConf}, program, user},
         program,
         Source::ProgramFolder},
        {"never in a build folder", {{}, {}, tree.buildBin(), user}, user, Source::UserFolder},
        {"never in a system folder",
         {{}, {}, QStringLiteral("/usr/lib/mirelto"), user},
         user,
         Source::UserFolder},
        {"a program folder that is gone",
         {{}, {}, tree.root.file(QStringLiteral("gone")), user},
         user,
         Source::UserFolder},
    };
    for (const Case &c : cases) {
        const DataFolder::Choice choice = DataFolder::choose(c.places);
        EXPECT_EQ(choice.path.toStdString(), QDir(c.path).absolutePath().toStdString()) << c.name;
        EXPECT_EQ(choice.source, c.source) << c.name;
    }
}

TEST(DataFolderRule, RelativeSettingIsReadFromTheSettingsFile) {
    Tree tree;
    const QString conf = tree.settings(QStringLiteral("etc/xdg/Mirelto.conf"),
                                       QStringLiteral("DataFolder=../../data"));
    const auto choice = DataFolder::choose({{}, {conf}, {}, {}});
    EXPECT_EQ(choice.path.toStdString(), tree.root.file(QStringLiteral("data")).toStdString());
}

TEST(DataFolderRule, ProgramsTakeTheEnvironment) {
    Tree tree;
    const QString env = tree.dir(QStringLiteral("env"));
    qputenv("MIRELTO_DATA_DIR", env.toUtf8());
    QString error;
    QString notice;
    EXPECT_EQ(DataFolder::prepared(&error, &notice).toStdString(), env.toStdString());
    EXPECT_EQ(DataFolder::path().toStdString(), env.toStdString());
    qunsetenv("MIRELTO_DATA_DIR");
}

TEST(DataFolderPrepare, MakesAMissingFolder) {
    Tree tree;
    const QString folder = tree.root.file(QStringLiteral("a/b/c"));
    QString error;
    EXPECT_TRUE(DataFolder::prepare(folder, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The trial file is gone again.
    EXPECT_TRUE(
        QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(DataFolderPrepare, RefusesWhatCannotHoldFiles) {
    Tree tree;
    tree.root.write(QStringLiteral("plain"), "x");
    const QString plain = tree.root.file(QStringLiteral("plain"));
    QString error;
    EXPECT_FALSE(DataFolder::prepare(plain, &error));
    EXPECT_EQ(
        error.toStdString(),
        QStringLiteral("数据文件夹“%1”不是文件夹，程序无法保存数据。").arg(plain).toStdString());
    error.clear();
    EXPECT_FALSE(DataFolder::prepare(plain + QStringLiteral("/sub"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法建立数据文件夹“"))) << error.toStdString();
    EXPECT_EQ(tree.root.read(QStringLiteral("plain")), QByteArray("x"));
}

TEST(DataFolderAdoption, CopiesTheFilesOfTheBuildFolderOnce) {
    Tree tree;
    const QString bin = tree.buildBin();
    const QString user = tree.dir(QStringLiteral("user"));
    for (const char *name : {"Start.sjk", "Adjust.mdb", "NEW.MDB"}) {
        QFile file(QDir(bin).filePath(QString::fromUtf8(name)));
        file.open(QIODevice::WriteOnly);
        file.write(name);
    }
    QString error;
    const QStringList copied = DataFolder::adoptFilesFrom(bin, user, &error);
    EXPECT_EQ(copied, (QStringList{"Start.sjk", "Adjust.mdb", "New.mdb"}));
    EXPECT_TRUE(error.isEmpty());
    QFile cards(QDir(user).filePath(QStringLiteral("New.mdb")));
    ASSERT_TRUE(cards.open(QIODevice::ReadOnly));
    EXPECT_EQ(cards.readAll(), QByteArray("NEW.MDB"));
    // The originals stay, and a folder that holds data is never written again.
    EXPECT_TRUE(QFile::exists(QDir(bin).filePath(QStringLiteral("NEW.MDB"))));
    EXPECT_TRUE(DataFolder::adoptFilesFrom(bin, user, &error).isEmpty());
}

TEST(DataFolderAdoption, LeavesAFolderThatHoldsDataAlone) {
    Tree tree;
    const QString bin = tree.buildBin();
    const QString user = tree.dir(QStringLiteral("user"));
    QFile(QDir(bin).filePath(QStringLiteral("New.mdb"))).open(QIODevice::WriteOnly);
    QFile mine(QDir(user).filePath(QStringLiteral("Start.sjk")));
    mine.open(QIODevice::WriteOnly);
    mine.close();
    QString error;
    EXPECT_TRUE(DataFolder::adoptFilesFrom(bin, user, &error).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(user).filePath(QStringLiteral("New.mdb"))));
}
