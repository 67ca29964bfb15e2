#pragma once

#include <QValidator>

class QLineEdit;

namespace mirelto::widgets {

// A text box's limit in characters. QLineEdit's maxLength counts UTF-16
// units, so a name with a character outside the Basic Multilingual Plane (a
// rare 汉字 such as 𠮷, an emoji) would be refused one character early, or
// cut inside one. The box's maxLength makes room for such characters and
// this validator refuses an edit that would make the text longer.
class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    CharacterLimit(int limit, QObject *parent);

    State validate(QString &input, int &position) const override;
    int limit() const { return m_limit; }

    // Puts a limit of `limit` characters on box.
    static void apply(QLineEdit *box, int limit);

private:
    int m_limit;
};

} // namespace mirelto::widgets
