#include "LookSwitch.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace mirelto::widgets {

namespace {

// What a widget was given by its window, and what this look made of it.
const char *const NormalPalette = "mireltoNormalPalette";
const char *const LookPalette = "mireltoLookPalette";

const QColor DisabledText(80, 80, 96);

QPalette &normalApplicationPalette() {
    static QPalette palette;
    return palette;
}

QPalette highContrastApplicationPalette(QPalette palette) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? DisabledText : QColor(Qt::black);
        palette.setColor(group, QPalette::Window, LookColours::flatBackground());
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, Qt::white);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, QColor(225, 225, 255));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, LookColours::selectionBack());
        palette.setColor(group, QPalette::HighlightedText, LookColours::selectionText());
        palette.setColor(group, QPalette::ToolTipBase, Qt::white);
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, DisabledText);
    }
    return palette;
}

// The background a widget's own text stands on: its own, where it fills it,
// else the first filled one behind it, else the window's flat background.
QColor backBehind(const QWidget *widget, const QPalette &own) {
    if (widget->autoFillBackground())
        return own.color(QPalette::Window);
    for (const QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (w->autoFillBackground())
            return w->palette().color(QPalette::Window);
    }
    return LookColours::flatBackground();
}

} // namespace

LookSwitch &LookSwitch::instance() {
    static LookSwitch *the = new LookSwitch; // lives as long as the program
    return *the;
}

Look LookSwitch::current() {
    return instance().m_look;
}

void LookSwitch::apply(Look look) {
    if (look == m_look)
        return;
    m_look = look;
    if (look == Look::HighContrast) {
        normalApplicationPalette() = QApplication::palette();
        QApplication::setPalette(highContrastApplicationPalette(QApplication::palette()));
        qApp->installEventFilter(this);
        for (QWidget *widget : QApplication::allWidgets())
            adapt(widget);
    } else {
        qApp->removeEventFilter(this);
        QApplication::setPalette(normalApplicationPalette());
        for (QWidget *widget : QApplication::allWidgets())
            restore(widget);
    }
    emit lookChanged(look);
    for (QWidget *window : QApplication::topLevelWidgets())
        window->update();
}

bool LookSwitch::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    if (!m_adapting && watched->isWidgetType() &&
        (type == QEvent::Polish || type == QEvent::PaletteChange || type == QEvent::StyleChange))
        adapt(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void LookSwitch::adapt(QWidget *widget) {
    if (m_look != Look::HighContrast)
        return;
    // Style sheets are left alone: every pair they draw (black on the button
    // face and on the entry green) reads at 12:1 or more already, and a sheet
    // set again would put back palettes as they were when it was first set.
    const QScopedValueRollback<bool> guard(m_adapting, true);
    if (!widget->testAttribute(Qt::WA_SetPalette))
        return;
    const QPalette now = widget->palette();
    if (widget->property(LookPalette).value<QPalette>() == now &&
        widget->property(LookPalette).isValid())
        return;
    widget->setProperty(NormalPalette, QVariant::fromValue(now));
    QPalette high = now;
    const QPalette::ColorRole backs[] = {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                                         QPalette::Button};
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : backs)
            high.setColor(group, role, LookColours::highContrastBack(now.color(group, role)));
    }
    const std::pair<QPalette::ColorRole, QColor> texts[] = {
        {QPalette::WindowText, backBehind(widget, high)},
        {QPalette::Text, high.color(QPalette::Base)},
        {QPalette::ButtonText, high.color(QPalette::Button)}};
    for (const auto &[role, back] : texts) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            high.setColor(group, role,
                          LookColours::readableOn(
                              LookColours::highContrastText(now.color(group, role)), back));
        }
        high.setColor(QPalette::Disabled, role, LookColours::readableOn(DisabledText, back));
    }
    widget->setPalette(high);
    widget->setProperty(LookPalette, QVariant::fromValue(widget->palette()));
}

void LookSwitch::restore(QWidget *widget) {
    const QScopedValueRollback<bool> guard(m_adapting, true);
    const QVariant palette = widget->property(NormalPalette);
    if (palette.isValid()) {
        widget->setPalette(palette.value<QPalette>());
        widget->setProperty(NormalPalette, {});
        widget->setProperty(LookPalette, {});
    }
}

} // namespace mirelto::widgets
