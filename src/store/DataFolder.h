#pragma once

#include <QString>
#include <QStringList>

namespace mirelto::store {

// Where the three data files live. One rule for both programs, so Mirelto and
// the setup program always see the same files:
//  1. the folder named by MIRELTO_DATA_DIR;
//  2. DataFolder= in Mirelto.conf, the system's configuration folders first
//     (/etc/xdg), then the user's (~/.config), so a clinic can point every
//     operator account at one shared folder;
//  3. the program's own folder, when it can be written and is neither a build
//     folder (deleting it would delete the cards) nor a system folder: a copy
//     on a USB disk keeps its data beside it;
//  4. the user's data folder (~/.local/share/Mirelto).
class DataFolder {
public:
    enum class Source { Environment, Settings, ProgramFolder, UserFolder };

    // What the rule looks at; the program takes them from the system, tests
    // give their own.
    struct Places {
        QString environment;       // MIRELTO_DATA_DIR, empty when unset
        QStringList settingsFiles; // Mirelto.conf files, the first that names a folder wins
        QString programFolder;
        QString userFolder;
    };
    struct Choice {
        QString path;
        Source source = Source::UserFolder;
    };

    static Places systemPlaces();
    static Choice choose(const Places &places);
    static QString path();

    // Makes the folder when it is missing and checks that files can be
    // written in it; false with a Chinese message naming the folder.
    static bool prepare(const QString &folder, QString *error);

    // The data files an earlier version kept beside the program in its build
    // folder are copied (never moved) into a chosen folder that has none yet.
    // Returns the names of the files copied.
    static QStringList adoptFilesFrom(const QString &oldFolder, const QString &newFolder,
                                      QString *error);

    // What both programs call at start: the folder by the rule, made and
    // checked, with the files of an earlier copy in the build folder adopted
    // (*notice then says so), and its privacy applied (FolderPrivacy). Empty,
    // with *error, when it cannot be used.
    static QString prepared(QString *error, QString *notice);

    // A build folder of this project: it, or the folder above it, holds CMakeCache.txt.
    static bool isBuildFolder(const QString &folder);
    static bool isSystemFolder(const QString &folder);

    // The path of a bare file name in the data folder; an existing file whose
    // name differs only in letter case ("NEW.MDB") is the one meant.
    static QString fileFor(const QString &bareName);
    static QString fileIn(const QString &folder, const QString &bareName);
};

inline const QString StartFile = QStringLiteral("Start.sjk");
inline const QString AdjustFile = QStringLiteral("Adjust.mdb");
inline const QString CardFile = QStringLiteral("New.mdb");
inline const QString SettingsFileName = QStringLiteral("Mirelto.conf");

} // namespace mirelto::store
