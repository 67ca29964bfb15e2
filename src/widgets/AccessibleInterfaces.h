#pragma once

#include <QAccessibleWidget>

#include <functional>

class QComboBox;

namespace mirelto::widgets {

// What a screen reader is told about our controls beyond what Qt tells it.
// Call once the application object exists (the programs' start does); later
// calls do nothing. Installed after Qt's own, these are asked first.
void installAccessibleInterfaces();

// A drop-down list named like every other control: by its accessible name or
// the label whose buddy it is. Qt 6.4 on Linux names a list by its current
// entry instead, so a reader said "编号" where it should say "查询项目".
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox *box);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *comboBox() const;
};

// A control that paints its text itself (a pop-up's printed lines): its
// accessible name is the control's, and what it shows is read through the
// text interface, as a label's is.
class PaintedTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    using TextSource = std::function<QString()>;
    PaintedTextAccessible(QWidget *widget, TextSource text);

    void *interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    // Read-only text: no cursor to move, nothing to select.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Tells a listening reader that the shown text changed.
    static void announceTextChange(QWidget *widget, const QString &before, const QString &after);

private:
    TextSource m_text;
};

} // namespace mirelto::widgets
