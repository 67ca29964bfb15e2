#include "FieldDef.h"

#include <QRegularExpression>

namespace mirelto::store {

int TableDef::indexOf(const QString &fieldName) const {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == fieldName)
            return i;
    }
    return -1;
}

QString declaredType(const FieldDef &field) {
    switch (field.type) {
    case FieldType::LongInteger:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
        return QStringLiteral("TEXT(%1)").arg(field.size);
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::YesNo:
        return QStringLiteral("YESNO");
    }
    return {};
}

bool parseDeclaredType(const QString &declared, FieldDef &field) {
    static const QRegularExpression text(QStringLiteral("^TEXT\\((\\d+)\\)$"));
    const QString upper = declared.trimmed().toUpper();
    if (upper == QLatin1String("INTEGER")) {
        field.type = FieldType::LongInteger;
        field.size = 0;
    } else if (const auto m = text.match(upper); m.hasMatch()) {
        field.type = FieldType::Text;
        field.size = m.captured(1).toInt();
    } else if (upper == QLatin1String("DATE")) {
        field.type = FieldType::Date;
        field.size = 0;
    } else if (upper == QLatin1String("YESNO")) {
        field.type = FieldType::YesNo;
        field.size = 0;
    } else {
        return false;
    }
    return true;
}

bool isAcceptableName(const QString &name) {
    if (name.isEmpty() || name.size() > 64 || name != name.trimmed())
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
        if (QStringLiteral(".!`[]\"").contains(c))
            return false;
    }
    return true;
}

QString quoted(const QString &identifier) {
    // Standard SQL quoting, which both engines read the same way; SQLite is
    // told not to take an unknown quoted name for a text.
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString describe(const FieldDef &field) {
    switch (field.type) {
    case FieldType::LongInteger:
        return QStringLiteral("整数");
    case FieldType::Text:
        return QStringLiteral("最多%1个字符的文本").arg(field.size);
    case FieldType::Date:
        return QStringLiteral("日期");
    case FieldType::YesNo:
        return QStringLiteral("是/否");
    }
    return {};
}

} // namespace mirelto::store
