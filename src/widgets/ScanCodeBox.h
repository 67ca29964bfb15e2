#pragma once

#include <QLineEdit>

namespace mirelto::widgets {

// A text box for what a barcode scanner types. A scanner is a keyboard, so
// its digits must reach the box as typed: the box tells the input method
// it takes no input (a plain QLineEdit says it does whatever its
// WA_InputMethodEnabled attribute is, so Pinyin would catch the digits), and
// it keeps the GS separator (Ctrl+]) that a DataMatrix scanner types between
// variable-length fields, which a plain box drops as unprintable.
class ScanCodeBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ScanCodeBox(QWidget *parent = nullptr);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace mirelto::widgets
