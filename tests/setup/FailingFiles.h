#pragma once

#include "setup/FileOperations.h"

#include <QFile>

namespace setuptest {

// File operations that fail at one chosen step.
class FailingFiles : public mirelto::setup::FileOperations {
public:
    enum Step { Create, Copy, Compare, NameBackup, Replace };
    explicit FailingFiles(Step step) : m_step(step) {}

    bool createCardFile(const QString &path, const QStringList &names, QString *error) override {
        if (m_step != Create)
            return mirelto::setup::FileOperations::createCardFile(path, names, error);
        QFile half(path); // a broken start left behind, as a full disk would
        half.open(QIODevice::WriteOnly);
        half.write("SQLite format 3");
        *error = QStringLiteral("磁盘已满");
        return false;
    }
    bool copyToNew(QFile &from, const QString &to, QString *error) override {
        if (m_step != Copy)
            return mirelto::setup::FileOperations::copyToNew(from, to, error);
        *error = QStringLiteral("没有权限");
        return false;
    }
    bool sameContent(QFile &original, const QString &copy) override {
        if (m_step == Compare)
            return false;
        return mirelto::setup::FileOperations::sameContent(original, copy);
    }
    bool renameToNew(const QString &from, const QString &to, QString *error) override {
        if (m_step != NameBackup)
            return mirelto::setup::FileOperations::renameToNew(from, to, error);
        *error = QStringLiteral("磁盘空间不足");
        return false;
    }
    bool replace(const QString &from, const QString &to, QString *error) override {
        if (m_step != Replace)
            return mirelto::setup::FileOperations::replace(from, to, error);
        *error = QStringLiteral("没有权限");
        return false;
    }

private:
    Step m_step;
};

} // namespace setuptest
