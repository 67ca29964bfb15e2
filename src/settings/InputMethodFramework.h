#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::settings {

// One keyboard layout or input method as the framework lists it.
struct InputMethod {
    QString name;        // the framework's own name, e.g. "keyboard-us" or "pinyin"
    QString description; // what the framework calls it, for the operator
    bool isInputMethod = false;

    bool operator==(const InputMethod &) const = default;
};

// What the program needs of the desktop's input-method framework: the
// installed layouts and input methods in the framework's order, the current
// one, activating one, and putting an order in place. Every call returns
// quickly: a framework that does not answer counts as a failed call.
class InputMethodFramework {
public:
    virtual ~InputMethodFramework() = default;

    // A short name for messages and tests ("fcitx5", "ibus", "none").
    virtual QString kind() const = 0;
    virtual QList<InputMethod> installed() = 0;
    // Just the names, in order: what switching needs, and cheaper to ask.
    virtual QStringList order();
    // The active one's name; empty when the framework cannot say.
    virtual QString current() = 0;
    virtual bool activate(const QString &name) = 0;
    // Puts the named entries first, in the given order; the others follow.
    virtual bool applyOrder(const QStringList &names) = 0;

    // The entry step places after current in the order, going round; with
    // an unknown current the first entry counts as current.
    static QString neighbour(const QStringList &order, const QString &current, int step);
};

// No framework running: one plain US keyboard, and switching does nothing.
class NoInputMethods : public InputMethodFramework {
public:
    QString kind() const override { return QStringLiteral("none"); }
    QList<InputMethod> installed() override;
    QString current() override { return QStringLiteral("keyboard-us"); }
    bool activate(const QString &) override { return true; }
    bool applyOrder(const QStringList &) override { return true; }
};

} // namespace mirelto::settings
