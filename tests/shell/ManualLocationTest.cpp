// Where the manual is found: beside the program first (a build folder or a
// portable copy), then in the installed manual's folder, which is not the
// documentation folder (minimal installs leave that out).
#include "TempFolder.h"

#include "shell/ManualLocation.h"

#include <QDir>

#include <gtest/gtest.h>

using mirelto::shell::ManualLocation;

namespace {

QString touch(const TempFolder &root, const QString &name) {
    const QString path = root.file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    root.write(name, "x");
    return path;
}

} // namespace

TEST(ManualLocation, InstalledManualIsFoundFromThePrograms) {
    TempFolder root;
    const QString programs = root.file(QStringLiteral("usr/lib/mirelto"));
    QDir().mkpath(programs);
    EXPECT_EQ(ManualLocation::installedFolder(programs).toStdString(),
              root.file(QStringLiteral("usr/share/mirelto")).toStdString());
    touch(root, QStringLiteral("usr/share/doc/mirelto/help.html"));
    EXPECT_TRUE(ManualLocation::manual(programs).isEmpty());

    const QString installed = touch(root, QStringLiteral("usr/share/mirelto/help.html"));
    EXPECT_EQ(ManualLocation::manual(programs).toStdString(), installed.toStdString());
    EXPECT_EQ(ManualLocation::find(programs, QStringLiteral("help.html")).toStdString(),
              installed.toStdString());

    // A manual beside the program wins, and a clinic's own help.chm before it.
    const QString beside = touch(root, QStringLiteral("usr/lib/mirelto/help.html"));
    EXPECT_EQ(ManualLocation::manual(programs).toStdString(), beside.toStdString());
    const QString chm = touch(root, QStringLiteral("usr/lib/mirelto/HELP.CHM"));
    EXPECT_EQ(ManualLocation::manual(programs).toStdString(), chm.toStdString());
    EXPECT_TRUE(ManualLocation::find(programs, QStringLiteral("nothing.html")).isEmpty());
}
