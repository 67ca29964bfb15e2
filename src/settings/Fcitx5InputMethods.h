#pragma once

#include "DBusCaller.h"
#include "InputMethodFramework.h"

namespace mirelto::settings {

// Fcitx5 through its controller on the session bus: the entries of the
// current group in the group's order, the current input method, switching,
// and the group's order.
class Fcitx5InputMethods : public InputMethodFramework {
public:
    static const QString Service;

    explicit Fcitx5InputMethods(const QDBusConnection &bus, int timeoutMs = 1000);
    static bool isRunning(QDBusConnection &bus, int timeoutMs = 1000);

    QString kind() const override { return QStringLiteral("fcitx5"); }
    QList<InputMethod> installed() override;
    QStringList order() override;
    QString current() override;
    bool activate(const QString &name) override;
    bool applyOrder(const QStringList &names) override;

private:
    struct Group {
        QString name;
        QString layout;
        QList<QPair<QString, QString>> items; // input method, layout
    };
    bool readGroup(Group *group);
    QHash<QString, QString> descriptions();

    DBusCaller m_controller;
};

} // namespace mirelto::settings
