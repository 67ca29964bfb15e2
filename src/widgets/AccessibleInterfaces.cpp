#include "AccessibleInterfaces.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>

namespace mirelto::widgets {

namespace {

QAccessibleInterface *comboBoxFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new ComboBoxAccessible(box);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    // The factory list ignores a factory it already holds.
    QAccessible::installFactory(comboBoxFactory);
}

// --- Drop-down lists -----------------------------------------------------------

ComboBoxAccessible::ComboBoxAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {
    addControllingSignal(QStringLiteral("activated(int)"));
}

QComboBox *ComboBoxAccessible::comboBox() const {
    return static_cast<QComboBox *>(object());
}

QString ComboBoxAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return comboBox()->currentText();
    // The name: the accessible name, else the text of the label beside it.
    return QAccessibleWidget::text(t);
}

QAccessible::State ComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    const bool open = comboBox()->view() && comboBox()->view()->isVisible();
    state.expanded = open;
    state.collapsed = !open;
    state.editable = comboBox()->isEditable();
    return state;
}

// The list of entries first, then the typing box of a list one may type in.
int ComboBoxAccessible::childCount() const {
    return comboBox()->isEditable() && comboBox()->lineEdit() ? 2 : 1;
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const {
    if (index == 0)
        return QAccessible::queryAccessibleInterface(comboBox()->view());
    if (index == 1 && comboBox()->isEditable() && comboBox()->lineEdit())
        return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const {
    if (!child)
        return -1;
    if (child->object() == comboBox()->view())
        return 0;
    if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
        return 1;
    return -1;
}

QAccessibleInterface *ComboBoxAccessible::focusChild() const {
    if (comboBox()->view() && comboBox()->view()->isVisible())
        return child(0);
    return comboBox()->isEditable() ? child(1) : nullptr;
}

QStringList ComboBoxAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString &actionName) {
    if (actionName != showMenuAction() && actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    if (comboBox()->view() && comboBox()->view()->isVisible())
        comboBox()->hidePopup();
    else
        comboBox()->showPopup();
}

// --- Painted text ------------------------------------------------------------

PaintedTextAccessible::PaintedTextAccessible(QWidget *widget, TextSource text)
    : QAccessibleWidget(widget, QAccessible::StaticText), m_text(std::move(text)) {}

void *PaintedTextAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString PaintedTextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return m_text();
    return QAccessibleWidget::text(t);
}

void PaintedTextAccessible::selection(int, int *startOffset, int *endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString PaintedTextAccessible::text(int startOffset, int endOffset) const {
    const QString shown = m_text();
    startOffset = qBound(0, startOffset, static_cast<int>(shown.size()));
    endOffset = endOffset < 0 ? static_cast<int>(shown.size())
                              : qBound(startOffset, endOffset, static_cast<int>(shown.size()));
    return shown.mid(startOffset, endOffset - startOffset);
}

int PaintedTextAccessible::characterCount() const {
    return static_cast<int>(m_text().size());
}

// Where the characters stand is the painter's business; a reader that asks
// gets the whole control, which is where the text is.
QRect PaintedTextAccessible::characterRect(int) const {
    return rect();
}

int PaintedTextAccessible::offsetAtPoint(const QPoint &) const {
    return -1;
}

QString PaintedTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void PaintedTextAccessible::announceTextChange(QWidget *widget, const QString &before,
                                               const QString &after) {
    if (!QAccessible::isActive() || before == after)
        return;
    QAccessibleTextUpdateEvent event(widget, 0, before, after);
    QAccessible::updateAccessibility(&event);
}

} // namespace mirelto::widgets
