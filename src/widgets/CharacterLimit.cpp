#include "CharacterLimit.h"

#include "text/CharacterCount.h"

#include <QLineEdit>

namespace mirelto::widgets {

CharacterLimit::CharacterLimit(int limit, QObject *parent) : QValidator(parent), m_limit(limit) {}

QValidator::State CharacterLimit::validate(QString &input, int &) const {
    return text::characters::count(input) <= m_limit ? Acceptable : Invalid;
}

void CharacterLimit::apply(QLineEdit *box, int limit) {
    // Every character may take two units.
    box->setMaxLength(2 * limit);
    box->setValidator(new CharacterLimit(limit, box));
}

} // namespace mirelto::widgets
