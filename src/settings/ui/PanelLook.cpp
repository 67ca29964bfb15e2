#include "PanelLook.h"

#include "widgets/Fonts.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

// The arrow picture lives in this static library's resources.
static void initSettingsResources() {
    Q_INIT_RESOURCE(settings);
}

namespace mirelto::settings::look {

void paintEntry(QWidget *entry) {
    QPalette palette = entry->palette();
    palette.setColor(QPalette::Base, EntryBackground);
    palette.setColor(QPalette::Button, EntryBackground);
    entry->setPalette(palette);
}

void paintButton(QWidget *button) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, ButtonBackground);
    button->setPalette(palette);
}

void compactList(QWidget *list) {
    static const bool registered = (initSettingsResources(), true);
    Q_UNUSED(registered)
    list->setStyleSheet(
        QStringLiteral("QComboBox { background-color: rgb(192, 247, 175); border: 1px solid "
                       "rgb(128, 128, 128); padding: 0px 0px 0px 2px; }"
                       "QComboBox::drop-down { width: 12px; border-left: 1px solid "
                       "rgb(160, 160, 160); background-color: rgb(224, 224, 224); }"
                       "QComboBox::down-arrow { image: url(:/settings/down-arrow.png); }"));
}

namespace {

QLabel *makeLabel(QWidget *panel, const QString &name, const QString &text, int x, int y,
                  bool bold) {
    auto *label = new QLabel(text, panel);
    label->setObjectName(name);
    label->setFont(widgets::songti(9, bold));
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

QLabel *heading(QWidget *panel, const QString &name, const QString &text, int x, int y) {
    QLabel *label = makeLabel(panel, name, text, x, y, true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, HeadingColour);
    label->setPalette(palette);
    return label;
}

QLabel *label(QWidget *panel, const QString &name, const QString &text, int x, int y) {
    return makeLabel(panel, name, text, x, y, false);
}

} // namespace mirelto::settings::look
