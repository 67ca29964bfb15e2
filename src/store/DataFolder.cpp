/*
 * Picks the data folder by a fixed order of places, then makes it ready for the data files.
 * systemPlaces gathers the environment variable, the Mirelto.conf candidates, the program folder
 * and the user folder; choose applies the order to them without touching the disk beyond a few
 * checks. prepared is the start-up path: it chooses, makes and write-tests the folder, copies data
 * files out of a build folder when the choice fell back to the user folder, and only then applies
 * FolderPrivacy. fileIn resolves a bare file name case-insensitively, and both the adoption and
 * the choice use it.
 */
#include "DataFolder.h"

#include "FolderPrivacy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace mirelto::store {

namespace {

// The three bare names that adoption copies and that mark a folder as already holding data.
const QStringList DataFiles = {StartFile, AdjustFile, CardFile};

// Takes the first listed file that exists and has a non-blank DataFolder= value; a blank value
// falls through to the next file. A relative value is resolved against the settings file's own
// folder, so DataFolder=data in /etc/xdg/Mirelto.conf gives /etc/xdg/data.
QString folderFromSettings(const QStringList &files) {
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile())
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        const QString folder = settings.value(QStringLiteral("DataFolder")).toString().trimmed();
        if (!folder.isEmpty())
            return QDir::cleanPath(QDir(QFileInfo(file).absolutePath())
                                       .absoluteFilePath(QDir::fromNativeSeparators(folder)));
    }
    return {};
}

// Any one of the three files is enough, found in any letter case through fileIn.
bool holdsDataFiles(const QString &folder) {
    for (const QString &name : DataFiles) {
        if (QFileInfo(DataFolder::fileIn(folder, name)).isFile())
            return true;
    }
    return false;
}

} // namespace

DataFolder::Places DataFolder::systemPlaces() {
    Places places;
    places.environment = qEnvironmentVariable("MIRELTO_DATA_DIR");
    // GenericConfigLocation lists the user's folder first, then the system's
    // (XDG_CONFIG_DIRS, /etc/xdg); the clinic's system-wide choice comes first.
    const QStringList configFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // Puts the system folders before the user's: [~/.config, /etc/xdg] becomes
    // /etc/xdg/Mirelto.conf then ~/.config/Mirelto.conf, so the system file wins whenever it names
    // a folder.
    for (qsizetype i = 1; i < configFolders.size(); ++i)
        places.settingsFiles << QDir(configFolders.at(i)).filePath(SettingsFileName);
    if (!configFolders.isEmpty())
        places.settingsFiles << QDir(configFolders.first()).filePath(SettingsFileName);
    // Without an application object there is no program path, so the current directory stands in.
    places.programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    places.userFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                            .filePath(QStringLiteral("Mirelto"));
    return places;
}

// Only the program folder is tested here. An environment or settings folder is taken as given,
// even if it is missing, and prepare makes or rejects it later.
DataFolder::Choice DataFolder::choose(const Places &places) {
    if (!places.environment.isEmpty())
        return {QDir(places.environment).absolutePath(), Source::Environment};
    if (const QString configured = folderFromSettings(places.settingsFiles); !configured.isEmpty())
        return {configured, Source::Settings};
    const QFileInfo program(places.programFolder);
    if (!places.programFolder.isEmpty() && program.isDir() && program.isWritable() &&
        !isBuildFolder(places.programFolder) && !isSystemFolder(places.programFolder))
        return {program.absoluteFilePath(), Source::ProgramFolder};
    return {QDir(places.userFolder).absolutePath(), Source::UserFolder};
}

QString DataFolder::path() {
    return choose(systemPlaces()).path;
}

// Looks one level up as well, so a binary in build/bin under build/CMakeCache.txt counts. Nothing
// higher is checked.
bool DataFolder::isBuildFolder(const QString &folder) {
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
        return true;
    QDir parent(dir);
    return parent.cdUp() && QFileInfo::exists(parent.filePath(QStringLiteral("CMakeCache.txt")));
}

bool DataFolder::isSystemFolder(const QString &folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const QString &system : {QStringLiteral("/usr"), QStringLiteral("/bin"),
                                  QStringLiteral("/sbin"), QStringLiteral("/lib")}) {
        // The trailing slash keeps /usrdata from matching /usr, while /usr/local/bin does match.
        if (path == system || path.startsWith(system + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The path is first turned into native separators so the messages show it the way the operator
// types it.
bool DataFolder::prepare(const QString &folder, QString *error) {
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        if (error)
            *error = QStringLiteral("数据文件夹“%1”不是文件夹，程序无法保存数据。").arg(shown);
        return false;
    }
    // mkpath also makes any missing parent folders.
    if (!info.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法建立数据文件夹“%1”，请检查是否有权限或磁盘空间是否足够。")
                         .arg(shown);
        return false;
    }
    // The files and the lock beside them are made here, so the folder itself
    // must take new files; a trial file says so better than the permission bits.
    QTemporaryFile trial(QDir(folder).filePath(QStringLiteral(".mirelto-write-check-XXXXXX")));
    // The trial file is removed again when trial goes out of scope.
    if (!trial.open()) {
        if (error)
            *error =
                QStringLiteral("数据文件夹“%1”不能写入，程序无法保存数据。请让管理员给予写入权限，"
                               "或在 Mirelto.conf 中用 DataFolder= 指定另一个文件夹。")
                    .arg(shown);
        return false;
    }
    return true;
}

// Returns an empty list, with no error, when both names point at the same folder, when the new
// folder already holds any data file, or when the old one holds none. Callers tell failure from
// "nothing to do" by *error.
QStringList DataFolder::adoptFilesFrom(const QString &oldFolder, const QString &newFolder,
                                       QString *error) {
    QStringList copied;
    if (QDir(oldFolder) == QDir(newFolder) || holdsDataFiles(newFolder) ||
        !holdsDataFiles(oldFolder))
        return copied;
    for (const QString &name : DataFiles) {
        const QString from = fileIn(oldFolder, name);
        if (!QFileInfo(from).isFile())
            continue;
        // Under a temporary name first: a copy cut short never passes for a data file.
        const QString to = QDir(newFolder).filePath(name);
        const QString partial = to + QStringLiteral(".copying");
        // Clears a leftover from an earlier copy that was cut short, since QFile::copy will not
        // overwrite a file.
        QFile::remove(partial);
        if (!QFile::copy(from, partial) || !QFile::rename(partial, to)) {
            QFile::remove(partial);
            // All or nothing: a half-adopted folder would not be adopted again.
            for (const QString &done : copied)
                QFile::remove(QDir(newFolder).filePath(done));
            copied.clear();
            if (error)
                *error =
                    QStringLiteral("无法把数据文件“%1”复制到“%2”。")
                        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(newFolder));
            return copied;
        }
        copied << name;
    }
    return copied;
}

// Returns an empty path with *error whenever preparing or adopting fails. *notice is set only when
// something was actually copied.
QString DataFolder::prepared(QString *error, QString *notice) {
    const Places places = systemPlaces();
    const Choice choice = choose(places);
    if (!prepare(choice.path, error))
        return {};
    // Adoption happens only when the program folder was passed over because it is a build folder
    // and the choice fell to the user folder.
    if (choice.source == Source::UserFolder && isBuildFolder(places.programFolder)) {
        QString copyError;
        const QStringList copied = adoptFilesFrom(places.programFolder, choice.path, &copyError);
        if (!copyError.isEmpty()) {
            if (error)
                *error = copyError;
            return {};
        }
        if (!copied.isEmpty() && notice)
            *notice = QStringLiteral("数据文件 %1 已从“%2”复制到“%3”，程序以后使用这里的文件。")
                          .arg(copied.join(QStringLiteral("、")),
                               QDir::toNativeSeparators(places.programFolder),
                               QDir::toNativeSeparators(choice.path));
    }
    // After the adoption: a copy keeps the old file's permissions.
    FolderPrivacy::apply(choice.path);
    return choice.path;
}

// Runs the whole choice again on each call, rereading the environment and the settings files.
QString DataFolder::fileFor(const QString &bareName) {
    return fileIn(path(), bareName);
}

// An exact match comes first. Otherwise the folder is scanned, hidden files included, for a name
// that differs only in case. If neither exists, the canonical name is returned, so a file about to
// be created gets the expected spelling.
QString DataFolder::fileIn(const QString &folder, const QString &bareName) {
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(bareName)))
        return dir.filePath(bareName);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(bareName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(bareName);
}

} // namespace mirelto::store
