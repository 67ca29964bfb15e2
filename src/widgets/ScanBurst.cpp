#include "ScanBurst.h"

#include "ScanCodeBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace mirelto::widgets {

namespace {

constexpr QChar GroupSeparator(0x1D);

bool isEnter(const QKeyEvent *key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// What a scanner types: visible ASCII and the GS separator, never a blank.
bool isCodeCharacter(const QKeyEvent *key) {
    if (key->isAutoRepeat() || key->text().size() != 1 ||
        (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
        return false;
    const QChar c = key->text().at(0);
    return (c.unicode() > 0x20 && c.unicode() < 0x7F) || c == GroupSeparator;
}

// The widget a burst's keys change: the spin box or list around an inner text box.
QWidget *ownerOf(QWidget *widget) {
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
            return w;
    }
    return widget;
}

class ClickOnMnemonic : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (event->type() != QEvent::Shortcut || !button || !button->isEnabled())
            return false;
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
};

} // namespace

void clickAtOnce(QAbstractButton *button) {
    button->installEventFilter(new ClickOnMnemonic(button));
}

ScanTarget::ScanTarget(QWidget *window, std::function<bool(QWidget *)> ready,
                       std::function<void(const QString &)> take)
    : m_window(window), m_ready(std::move(ready)), m_take(std::move(take)) {
    ScanBurst::instance().add(this);
}

ScanTarget::~ScanTarget() {
    ScanBurst::instance().remove(this);
}

ScanBurst::ScanBurst(QObject *parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

ScanBurst &ScanBurst::instance() {
    static QPointer<ScanBurst> burst;
    if (!burst)
        burst = new ScanBurst(qApp);
    return *burst;
}

void ScanBurst::add(ScanTarget *target) {
    m_targets.append(target);
}

void ScanBurst::remove(ScanTarget *target) {
    m_targets.removeAll(target);
}

ScanTarget *ScanBurst::targetFor(QWidget *widget) const {
    QWidget *window = widget->window();
    for (auto it = m_targets.crbegin(); it != m_targets.crend(); ++it) {
        if ((*it)->window() == window)
            return *it;
    }
    return nullptr;
}

qint64 ScanBurst::timeOf(const QKeyEvent *key) const {
    // The window system's own time of the key, so that keys typed while the
    // program was busy and read together later are not taken for a scan.
    if (key->timestamp() != 0)
        return static_cast<qint64>(key->timestamp());
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool ScanBurst::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || m_undoing)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // A key the focus passes on to its parents comes by again: seen once.
    // Without a focus the window itself has the keys.
    QWidget *focus = QApplication::focusWidget();
    if (!widget || (focus ? widget != focus : !widget->isWindow()))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    ScanTarget *target = targetFor(widget);
    if (!target || qobject_cast<ScanCodeBox *>(widget)) {
        reset();
        return false;
    }
    const qint64 at = timeOf(key);
    // A view that opens a cell's editor on a key hands the same key on to it.
    if (event == m_lastEvent && at == m_last && m_where && m_where->isAncestorOf(widget))
        return false;
    m_lastEvent = event;
    const bool quick = !m_text.isEmpty() && at - m_last <= MaxGapMs && m_where &&
                       m_where->window() == widget->window();
    if (isEnter(key)) {
        const bool scan = quick && m_text.size() >= MinLength && target->ready(m_where);
        const QString code = m_text;
        if (scan) {
            undo();
            QTimer::singleShot(0, target->window(),
                               [target = QPointer<QWidget>(target->window()), code] {
                                   if (!target)
                                       return;
                                   if (ScanTarget *taker = ScanBurst::instance().targetFor(target))
                                       taker->take(code);
                               });
        }
        reset();
        return scan;
    }
    if (!isCodeCharacter(key)) {
        reset();
        return false;
    }
    if (!quick)
        begin(widget);
    m_text += key->text();
    m_last = at;
    return false;
}

void ScanBurst::begin(QWidget *where) {
    m_text.clear();
    where = ownerOf(where);
    m_where = where;
    m_cursor = 0;
    if (auto *date = qobject_cast<QDateTimeEdit *>(where)) {
        m_before = date->dateTime();
    } else if (auto *spin = qobject_cast<QSpinBox *>(where)) {
        m_before = spin->value();
    } else if (auto *combo = qobject_cast<QComboBox *>(where)) {
        m_before =
            combo->isEditable() ? QVariant(combo->currentText()) : QVariant(combo->currentIndex());
    } else if (auto *line = qobject_cast<QLineEdit *>(where)) {
        m_before = line->text();
        m_cursor = line->cursorPosition();
    } else {
        m_before.clear();
    }
}

// Puts back what the burst's keys changed where it began.
void ScanBurst::undo() {
    QWidget *where = m_where;
    if (!where)
        return;
    m_undoing = true;
    if (auto *date = qobject_cast<QDateTimeEdit *>(where)) {
        date->setDateTime(m_before.toDateTime());
    } else if (auto *spin = qobject_cast<QSpinBox *>(where)) {
        spin->setValue(m_before.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(where)) {
        if (combo->isEditable())
            combo->setEditText(m_before.toString());
        else
            combo->setCurrentIndex(m_before.toInt());
    } else if (auto *line = qobject_cast<QLineEdit *>(where)) {
        line->setText(m_before.toString());
        line->setCursorPosition(m_cursor);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(where)) {
        // The first key opened the cell's editor with the burst in it:
        // Escape closes it and leaves the cell as it was.
        QWidget *editor = QApplication::focusWidget();
        if (editor && editor != view && view->isAncestorOf(editor)) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &escape);
        }
    }
    m_undoing = false;
}

void ScanBurst::reset() {
    m_text.clear();
    m_where = nullptr;
    m_before.clear();
}

} // namespace mirelto::widgets
