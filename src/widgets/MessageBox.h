#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mirelto::widgets {

// Every message box and one-line input box of both programs goes through
// here, so tests can answer them without a person and read what was shown.
class MessageBox {
public:
    enum class Icon { None, Information, Warning, Question, Critical };

    // Shows text with an OK button.
    static void inform(QWidget *parent, const QString &text, Icon icon = Icon::None,
                       const QString &caption = {});
    // A Yes/No question; only Yes returns true.
    static bool ask(QWidget *parent, const QString &text, Icon icon = Icon::Question,
                    const QString &caption = {});
    // The same with No as the default button, for a question whose Yes cannot
    // be taken back: a stray Enter answers No.
    static bool askDefaultNo(QWidget *parent, const QString &text, Icon icon = Icon::Question,
                             const QString &caption = {});
    // A one-line input box; Cancel or closing gives the empty text.
    // defaultText stands in the box at first (headless, with no queued text,
    // it is the answer, as if the operator pressed Enter).
    static QString input(QWidget *parent, const QString &prompt, const QString &caption = {},
                         const QString &defaultText = {});
    // A one-line box for a secret: what is typed is masked; Cancel or closing
    // gives nothing, so it can be told from an empty entry.
    static std::optional<QString> inputSecret(QWidget *parent, const QString &prompt,
                                              const QString &caption = {});

    // The caption of boxes that name none: "Mirelto" or "Start".
    static void setProgramTitle(const QString &title);
    static QString programTitle();

    // Test seam: while set, boxes are not shown. The next question gets the
    // queued answer (Yes when none is queued), the next input box the queued
    // text (when none is queued: a cancel, or the box's default text for
    // input()); every box is recorded.
    struct Shown {
        QString text;
        QString caption;
        Icon icon = Icon::None;
        bool question = false;
        bool defaultNo = false;
        bool masked = false;
    };
    static void setHeadless(bool headless);
    static void setNextAnswer(bool yes);
    static void setNextInput(const QString &text);
    // The next input box is cancelled.
    static void setNextCancel();
    static QList<Shown> &shown();
    static void clear();
};

} // namespace mirelto::widgets
