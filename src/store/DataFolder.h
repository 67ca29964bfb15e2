#pragma once

#include <QString>

namespace mirelto::store {

// Where the three data files live: the folder that holds the executable,
// unless MIRELTO_DATA_DIR names another one.
class DataFolder {
public:
    static QString path();
    // The path of a bare file name in the data folder; an existing file whose
    // name differs only in letter case ("NEW.MDB") is the one meant.
    static QString fileFor(const QString &bareName);
    static QString fileIn(const QString &folder, const QString &bareName);
};

inline const QString StartFile = QStringLiteral("Start.sjk");
inline const QString AdjustFile = QStringLiteral("Adjust.mdb");
inline const QString CardFile = QStringLiteral("New.mdb");

} // namespace mirelto::store
