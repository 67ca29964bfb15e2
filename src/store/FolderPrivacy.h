#pragma once

#include <QString>

namespace mirelto::store {

// Who may read the children's cards. A data folder belongs to the account
// that uses it: the folder is 0700 and every file the programs make in it
// 0600. A clinic whose accounts share one folder marks it by its
// set-group-ID bit (a folder of the clinic's group, chmod 2770): there new
// files are 0660 and, by the kernel's rule for such folders, take the
// folder's group, so every account of the group can open them and the lock.
//
// The rule works through the process's file-creation mask, so it reaches
// every file the program makes, SQLite's journals and the backups included,
// without each writer having to know it.
class FolderPrivacy {
public:
    enum class Sharing { Private, Group };

    static Sharing sharingOf(const QString &folder);
    // The permission bits of a new file under the sharing: 0600 or 0660.
    static unsigned fileMode(Sharing sharing);
    // The file-creation mask for it: 077 or 007.
    static unsigned creationMask(Sharing sharing);

    // What both programs do once the data folder is chosen: sets the mask,
    // makes a private folder 0700 and gives the data files this account owns
    // in it the mode of the sharing (an earlier version left them readable
    // by every account; in a shared folder they also get the folder's group).
    // What cannot be changed (a folder of another account, a disk without
    // permissions) is left as it is and logged.
    static Sharing apply(const QString &folder);

    // A file the programs make in a data folder: the three data files, their
    // journals, the card-file lock and the backups of the card file.
    static bool isDataFileName(const QString &name);
};

} // namespace mirelto::store
