#include "doses/TraceCode.h"

#include <QRegularExpression>

#include <optional>

namespace mirelto::doses {

namespace {

constexpr QChar GroupSeparator(0x1D);
constexpr int DrugCodeLength = 20;
constexpr int ProductCodeLength = 7;

bool allDigits(const QString &text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// GS1's character set 82, which batches and serials are written in.
bool inSet82(const QString &text) {
    static const QString punctuation = QStringLiteral("!\"%&'()*+,-./:;<=>?_");
    for (const QChar c : text) {
        const bool letterOrDigit =
            (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!letterOrDigit && !punctuation.contains(c))
            return false;
    }
    return true;
}

} // namespace

QString halfWidthForms(const QString &text) {
    QString result = text;
    for (QChar &c : result) {
        const char16_t code = c.unicode();
        if (code >= 0xFF01 && code <= 0xFF5E)
            c = QChar(char16_t(code - 0xFF01 + 0x21));
        else if (code == 0x3000)
            c = QLatin1Char(' ');
    }
    return result;
}

namespace {

// What a scanner may put around the data: the symbology identifier (]d2 for
// a DataMatrix, ]C1 for GS1-128, ]Q3 for QR), the Enter that ends the scan,
// and a leading FNC1.
QString withoutWrapping(const QString &scanned) {
    QString text = halfWidthForms(scanned).trimmed();
    static const QRegularExpression symbology(QStringLiteral("^\\][A-Za-z][0-9]"));
    text.remove(symbology);
    while (text.startsWith(GroupSeparator))
        text.remove(0, 1);
    while (text.endsWith(GroupSeparator))
        text.chop(1);
    return text;
}

// The length of each application identifier's data; 0 for the variable ones,
// which end at a GS or at the end of the text.
struct Identifier {
    const char *ai;
    int fixedLength;
    int maxLength;
};
constexpr Identifier Identifiers[] = {
    {"01", 14, 14}, {"11", 6, 6}, {"13", 6, 6},  {"15", 6, 6},
    {"16", 6, 6},   {"17", 6, 6}, {"10", 0, 20}, {"21", 0, 20},
};

const Identifier *identifierAt(const QString &text, int position) {
    for (const Identifier &identifier : Identifiers) {
        if (text.mid(position, 2) == QLatin1String(identifier.ai))
            return &identifier;
    }
    return nullptr;
}

const Identifier *identifierNamed(const QString &ai) {
    for (const Identifier &identifier : Identifiers) {
        if (ai == QLatin1String(identifier.ai))
            return &identifier;
    }
    return nullptr;
}

// A two-digit year put in the century that GS1 prescribes: no more than 50
// years ahead of today, else in the past.
int fullYear(int twoDigits, QDate today) {
    const int century = today.year() - today.year() % 100;
    const int difference = twoDigits - today.year() % 100;
    if (difference >= 51)
        return century - 100 + twoDigits;
    if (difference <= -50)
        return century + 100 + twoDigits;
    return century + twoDigits;
}

// YYMMDD; a day of 00 stands for the month's last day.
QDate gs1Date(const QString &digits, QDate today) {
    if (digits.size() != 6 || !allDigits(digits))
        return {};
    const int year = fullYear(digits.left(2).toInt(), today);
    const int month = digits.mid(2, 2).toInt();
    const int day = digits.mid(4, 2).toInt();
    if (month < 1 || month > 12)
        return {};
    if (day == 0)
        return QDate(year, month, 1).addMonths(1).addDays(-1);
    return QDate(year, month, day);
}

using Fields = QList<std::pair<QString, QString>>;

std::optional<Fields> bracketFields(const QString &text, QString *why) {
    static const QRegularExpression field(
        QStringLiteral("\\((\\d{2,4})\\)([^()\\x{1D}]*)\\x{1D}?"));
    Fields fields;
    int position = 0;
    while (position < text.size()) {
        const auto match = field.match(text, position, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch()) {
            *why = QStringLiteral("括号写法不完整");
            return std::nullopt;
        }
        fields.append({match.captured(1), match.captured(2)});
        position = match.capturedEnd();
    }
    return fields;
}

std::optional<Fields> rawFields(const QString &text, QString *why) {
    Fields fields;
    int position = 0;
    while (position < text.size()) {
        const Identifier *identifier = identifierAt(text, position);
        if (!identifier) {
            *why = QStringLiteral("第%1位起的“%2”不是认得的应用标识符")
                       .arg(position + 1)
                       .arg(text.mid(position, 2));
            return std::nullopt;
        }
        position += 2;
        int end = identifier->fixedLength ? position + identifier->fixedLength
                                          : text.indexOf(GroupSeparator, position);
        if (end < 0)
            end = int(text.size());
        fields.append({QLatin1String(identifier->ai), text.mid(position, end - position)});
        position = end;
        if (position < text.size() && text.at(position) == GroupSeparator)
            ++position;
    }
    return fields;
}

TraceCodeReading refused(const QString &scanned, const QString &reason) {
    TraceCodeReading reading;
    reading.problem = QStringLiteral("追溯码“%1”不能用：%2。").arg(scanned.trimmed(), reason);
    return reading;
}

// The forms a GS1 code is kept in, its fields in one order so that the same
// package reads the same however it was typed. The bracket form is kept
// while no batch or serial holds a bracket: only then does it read one way
// ("(10)A(21)B(21)C" is batch "A(21)B" with serial "C" as well as batch "A"
// with serial "B(21)C"). Otherwise the element string is kept, a GS ending
// each variable field but the last, which reads one way whatever the data.
void keptForms(TraceCode *code, const QString &expiryDigits) {
    QList<std::pair<QString, QString>> fields{{QStringLiteral("01"), code->gtin}};
    if (code->expiry.isValid())
        fields.append({QStringLiteral("17"), expiryDigits});
    if (!code->batch.isEmpty())
        fields.append({QStringLiteral("10"), code->batch});
    if (!code->serial.isEmpty())
        fields.append({QStringLiteral("21"), code->serial});
    QString brackets;
    QString elements;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto &[ai, data] = fields.at(i);
        brackets += QLatin1Char('(') + ai + QLatin1Char(')') + data;
        elements += ai + data;
        if (identifierNamed(ai)->fixedLength == 0 && i + 1 < fields.size())
            elements += GroupSeparator;
    }
    const bool bracketInData = code->batch.contains(u'(') || code->batch.contains(u')') ||
                               code->serial.contains(u'(') || code->serial.contains(u')');
    code->text = bracketInData ? elements : brackets;
    code->olderText = brackets;
}

TraceCodeReading readGs1(const QString &scanned, const QString &text, QDate today) {
    QString why;
    const auto fields = text.startsWith(u'(') ? bracketFields(text, &why) : rawFields(text, &why);
    if (!fields)
        return refused(scanned, why);

    TraceCode code;
    code.kind = TraceCode::Kind::Gs1;
    QString expiryDigits;
    QStringList seen;
    for (const auto &[ai, data] : *fields) {
        const Identifier *identifier = identifierNamed(ai);
        if (!identifier)
            return refused(scanned, QStringLiteral("不认得应用标识符(%1)").arg(ai));
        // Which of two values would be the package's? Neither is taken.
        if (seen.contains(ai))
            return refused(scanned, QStringLiteral("(%1)出现了两次").arg(ai));
        seen << ai;
        const int length = int(data.size());
        if (identifier->fixedLength ? length != identifier->fixedLength
                                    : (length < 1 || length > identifier->maxLength))
            return refused(scanned, QStringLiteral("(%1)的长度不对").arg(ai));
        if (ai == u"01") {
            if (!allDigits(data))
                return refused(scanned, QStringLiteral("商品条码(01)应全是数字"));
            if (!gtinCheckDigitOk(data))
                return refused(scanned, QStringLiteral("商品条码(01)%1的校验位不对").arg(data));
            code.gtin = data;
        } else if (ai == u"17") {
            expiryDigits = data;
            code.expiry = gs1Date(data, today);
            if (!code.expiry.isValid())
                return refused(scanned, QStringLiteral("有效期(17)“%1”不是日期").arg(data));
        } else if (ai == u"10" || ai == u"21") {
            if (!inSet82(data))
                return refused(scanned,
                               QStringLiteral("(%1)“%2”含有条码不允许的字符").arg(ai, data));
            (ai == u"10" ? code.batch : code.serial) = data;
        } else if (!gs1Date(data, today).isValid()) {
            return refused(scanned, QStringLiteral("(%1)“%2”不是日期").arg(ai, data));
        }
    }
    if (code.gtin.isEmpty())
        return refused(scanned, QStringLiteral("没有商品条码(01)"));

    keptForms(&code, expiryDigits);
    return {true, code, {}};
}

} // namespace

QString readableCode(const QString &kept) {
    if (!kept.contains(GroupSeparator))
        return kept;
    QString why;
    const auto fields = rawFields(kept, &why);
    if (!fields) // not an element string: its separators shown as blanks
        return QString(kept).replace(GroupSeparator, u' ');
    QString brackets;
    for (const auto &[ai, data] : *fields)
        brackets += QLatin1Char('(') + ai + QLatin1Char(')') + data;
    return brackets;
}

bool gtinCheckDigitOk(const QString &digits) {
    const int length = int(digits.size());
    if (!allDigits(digits) || (length != 8 && length != 12 && length != 13 && length != 14))
        return false;
    // Weights 3, 1, 3, … from the digit left of the check digit.
    int sum = 0;
    for (int i = length - 2, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += digits.at(i).digitValue() * weight;
    return (10 - sum % 10) % 10 == digits.at(length - 1).digitValue();
}

TraceCodeReading readTraceCode(const QString &scanned, QDate today) {
    const QString text = withoutWrapping(scanned);
    if (text.isEmpty())
        return refused(scanned, QStringLiteral("没有读到内容"));

    // The drug code is printed with a blank or hyphen between its product
    // code and the rest; its last digits are a check whose rule is not
    // public, so they are not checked.
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[ -]")));
    if (allDigits(digits) && !text.contains(u'(')) {
        if (digits.size() == DrugCodeLength) {
            TraceCode code;
            code.text = digits;
            code.productCode = digits.left(ProductCodeLength);
            return {true, code, {}};
        }
        // All digits and not 20 of them: a GS1 string without brackets, which
        // begins with its GTIN's identifier, or a drug code mistyped.
        if (digits.startsWith(QLatin1String("01")))
            return readGs1(scanned, digits, today);
        return refused(scanned,
                       QStringLiteral("有%1位数字，药品追溯码应为20位").arg(digits.size()));
    }
    if (text.startsWith(u'(') || text.startsWith(QLatin1String("01")))
        return readGs1(scanned, text, today);
    return refused(scanned, QStringLiteral("既不是20位药品追溯码，也不是GS1条码"));
}

} // namespace mirelto::doses
