#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace mirelto::settings {

// The settings panel's colours and its two kinds of label.
namespace look {

inline const QColor EntryBackground(192, 247, 175);
inline const QColor ButtonBackground(192, 192, 255);
inline const QColor HeadingColour(255, 128, 0);

void paintEntry(QWidget *entry);
void paintButton(QWidget *button);
// A narrow drop-down arrow, so "2030年" fits in a list 57 pixels wide.
void compactList(QWidget *list);
// An orange bold heading or a plain label, sized to its text.
QLabel *heading(QWidget *panel, const QString &name, const QString &text, int x, int y);
QLabel *label(QWidget *panel, const QString &name, const QString &text, int x, int y);

} // namespace look
} // namespace mirelto::settings
