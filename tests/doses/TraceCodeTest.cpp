#include "doses/TraceCode.h"
#include "doses/DoseCheck.h"

#include <gtest/gtest.h>

using namespace mirelto::doses;

namespace {

const QDate Today(2026, 12, 20);
const QString GS = QString(QChar(0x1D));

struct ReadCase {
    const char *name;
    QString scanned;
    bool ok;
    TraceCode::Kind kind;
    QString text;
    QString gtinOrProduct;
    QDate expiry;
    QString batch;
    QString serial;
};

ReadCase read(const char *name, const QString &scanned, TraceCode::Kind kind, const QString &text,
              const QString &gtinOrProduct, QDate expiry = {}, const QString &batch = {},
              const QString &serial = {}) {
    return {name, scanned, true, kind, text, gtinOrProduct, expiry, batch, serial};
}

// `reason`: a word the refusal must give.
ReadCase refused(const char *name, const QString &scanned, const QString &reason) {
    return {name, scanned, false, TraceCode::Kind::Drug, reason, {}, {}, {}, {}};
}

class TraceCodeReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TraceCodeReadTest, ReadsWhatTheScannerTyped) {
    const ReadCase &c = GetParam();
    const TraceCodeReading reading = readTraceCode(c.scanned, Today);
    ASSERT_EQ(reading.ok, c.ok) << reading.problem.toStdString();
    if (!c.ok) {
        // The message names the code as typed, and the reason.
        EXPECT_TRUE(reading.problem.contains(c.scanned.trimmed())) << reading.problem.toStdString();
        EXPECT_TRUE(reading.problem.contains(c.text)) << reading.problem.toStdString();
        return;
    }
    EXPECT_EQ(reading.code.kind, c.kind);
    EXPECT_EQ(reading.code.text, c.text);
    EXPECT_EQ(c.kind == TraceCode::Kind::Drug ? reading.code.productCode : reading.code.gtin,
              c.gtinOrProduct);
    EXPECT_EQ(reading.code.expiry, c.expiry);
    EXPECT_EQ(reading.code.batch, c.batch);
    EXPECT_EQ(reading.code.serial, c.serial);
}

const auto Drug = TraceCode::Kind::Drug;
const auto Gs1 = TraceCode::Kind::Gs1;
const QString Full = QStringLiteral("(01)04006381333931(17)261200(10)AB-12/3(21)SN001");

INSTANTIATE_TEST_SUITE_P(
    Codes, TraceCodeReadTest,
    ::testing::Values(
        read("drug_plain", "81234561234567890123", Drug, "81234561234567890123", "8123456"),
        read("drug_blank", "8123456 1234567890123\r\n", Drug, "81234561234567890123", "8123456"),
        read("drug_hyphen", "8123456-1234567890123", Drug, "81234561234567890123", "8123456"),
        refused("drug_19_digits", "8123456123456789012", "19位"),
        refused("drug_21_digits", "812345612345678901234", "21位"),
        refused("drug_letters", "8123456ABC4567890123", "GS1"),
        read("gs1_brackets", Full, Gs1, Full, "04006381333931", QDate(2026, 12, 31), "AB-12/3",
             "SN001"),
        read("gs1_separators",
             "]d2" +
                 QString("0104006381333931"
                         "17261200"
                         "10AB-12/3") +
                 GS + "21SN001",
             Gs1, Full, "04006381333931", QDate(2026, 12, 31), "AB-12/3", "SN001"),
        read("gs1_no_separator_batch_last", "01040063813339311702020010Lot.7_%", Gs1,
             "(01)04006381333931(17)020200(10)Lot.7_%", "04006381333931", QDate(2002, 2, 28),
             "Lot.7_%"),
        read("gs1_gtin_13_in_14", "0104006381333931", Gs1, "(01)04006381333931", "04006381333931"),
        refused("gs1_wrong_check_digit", "0104006381333932", "校验位"),
        refused("gs1_bad_month", "(01)04006381333931(17)261300", "不是日期"),
        refused("gs1_batch_with_blank", "(01)04006381333931(10)AB 12", "不允许"),
        refused("gs1_unknown_identifier", "(01)04006381333931(99)X", "(99)"),
        refused("gs1_without_gtin", "(10)AB12", "(01)"), refused("empty", "   ", "没有读到"),
        // Which (21) is the serial? Neither is guessed.
        refused("gs1_identifier_twice", "(01)04006381333931(10)A(21)B(21)C", "两次"),
        // what an input method in full-width mode types
        read("drug_full_width",
             QString::fromUtf8("８１２３４５６\xE3\x80\x80１２３４５６７８９０１２３"), Drug,
             "81234561234567890123", "8123456"),
        read("gs1_full_width",
             QString::fromUtf8("（０１）０４００６３８１３３３９３１（２１）ＳＮ１"), Gs1,
             "(01)04006381333931(21)SN1", "04006381333931", {}, {}, "SN1")),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// Two packages whose batch and serial hold brackets: the bracket form of both
// is "(01)…(10)A(21)B(21)C". Each keeps a code of its own, and what is kept
// reads back as the same package.
TEST(TraceCodeKept, ReadsOneWayAndBackAsItself) {
    const QString gtin = QStringLiteral("0104006381333931");
    const struct {
        QString scanned;
        const char *batch;
        const char *serial;
    } packages[] = {
        {gtin + QStringLiteral("10A(21)B") + GS + QStringLiteral("21C"), "A(21)B", "C"},
        {gtin + QStringLiteral("10A") + GS + QStringLiteral("21B(21)C"), "A", "B(21)C"},
        {gtin + QStringLiteral("17261200") + QStringLiteral("10(X)") + GS + QStringLiteral("21)"),
         "(X)", ")"},
        {Full, "AB-12/3", "SN001"}};
    QStringList kept;
    for (const auto &package : packages) {
        const TraceCodeReading first = readTraceCode(package.scanned, Today);
        ASSERT_TRUE(first.ok) << first.problem.toStdString();
        EXPECT_EQ(first.code.batch, QLatin1String(package.batch));
        EXPECT_EQ(first.code.serial, QLatin1String(package.serial));
        const TraceCodeReading again = readTraceCode(first.code.text, Today);
        ASSERT_TRUE(again.ok) << again.problem.toStdString();
        EXPECT_EQ(again.code.text, first.code.text);
        EXPECT_EQ(again.code.gtin, first.code.gtin);
        EXPECT_EQ(again.code.expiry, first.code.expiry);
        EXPECT_EQ(again.code.batch, first.code.batch);
        EXPECT_EQ(again.code.serial, first.code.serial);
        kept << first.code.text;
    }
    EXPECT_NE(kept.at(0), kept.at(1));
    // A code without brackets in its data is kept as it always was.
    EXPECT_EQ(kept.at(3), Full);
}

// Doses written while the code was kept in the bracket form still count
// against the package.
TEST(TraceCodeKept, DosesKeptInTheOlderFormCount) {
    const QList<VaccineBatch> batches = {{QStringLiteral("乙肝2"),
                                          QStringLiteral("某生物"),
                                          QStringLiteral("A(21)B"),
                                          QDate(2027, 1, 1),
                                          1,
                                          {},
                                          QStringLiteral("4006381333931"),
                                          {}}};
    DoseEntry entry;
    entry.vaccine = QStringLiteral("乙肝2");
    entry.givenOn = QDate(2026, 12, 1);
    entry.scanned = QStringLiteral("0104006381333931") + QStringLiteral("10A(21)B") + GS +
                    QStringLiteral("21C");
    const QString older = QStringLiteral("(01)04006381333931(10)A(21)B(21)C");
    QStringList asked;
    const auto uses = [&](const QString &text) {
        asked << text;
        return text == older ? 1 : 0;
    };
    const DoseCheck check = checkDose(entry, batches, uses, Today);
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.problem.contains(QStringLiteral("只有1剂"))) << check.problem.toStdString();
    EXPECT_TRUE(asked.contains(older));
}

TEST(GtinCheckDigit, ModTen) {
    EXPECT_TRUE(gtinCheckDigitOk(QStringLiteral("4006381333931")));
    EXPECT_FALSE(gtinCheckDigitOk(QStringLiteral("4006381333932")));
    EXPECT_TRUE(gtinCheckDigitOk(QStringLiteral("04006381333931")));
    EXPECT_TRUE(gtinCheckDigitOk(QStringLiteral("96385074"))); // GTIN-8
    EXPECT_FALSE(gtinCheckDigitOk(QStringLiteral("400638133393")));
    EXPECT_FALSE(gtinCheckDigitOk(QStringLiteral("400638133393a")));
}

TEST(TraceCodeExpiry, DayZeroIsTheMonthsLastDayAndTheCenturyFollowsToday) {
    const struct {
        const char *digits;
        QDate expected;
    } cases[] = {{"270200", QDate(2027, 2, 28)},
                 {"280200", QDate(2028, 2, 29)},
                 {"271231", QDate(2027, 12, 31)},
                 {"760101", QDate(2076, 1, 1)},
                 {"770101", QDate(1977, 1, 1)}};
    for (const auto &c : cases) {
        const auto reading = readTraceCode(
            QStringLiteral("(01)04006381333931(17)") + QLatin1String(c.digits), Today);
        ASSERT_TRUE(reading.ok) << c.digits;
        EXPECT_EQ(reading.code.expiry, c.expected) << c.digits;
    }
}

// The clinic's batches: a ten-dose vial of 乙肝 with its outer box listed,
// and a single-dose 卡介苗.
const QList<VaccineBatch> Batches = {
    {QStringLiteral("乙肝2"),
     QStringLiteral("某生物"),
     QStringLiteral("B2026"),
     QDate(2026, 12, 13),
     10,
     QStringLiteral("8123456"),
     QStringLiteral("4006381333931"),
     {QStringLiteral("8123499")}},
    {QStringLiteral("卡介苗"),
     QStringLiteral("另一生物"),
     QStringLiteral("K01"),
     QDate(2027, 6, 30),
     1,
     QStringLiteral("8765432"),
     {},
     {}},
};

struct CheckCase {
    const char *name;
    DoseEntry entry;
    int usedBefore;
    bool ok;
    const char *inProblem; // a word the refusal must name
};

class DoseCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DoseCheckTest, RefusesWhatMustNotBeWritten) {
    const CheckCase &c = GetParam();
    const DoseCheck check = checkDose(
        c.entry, Batches, [&](const QString &) { return c.usedBefore; }, Today);
    EXPECT_EQ(check.ok, c.ok) << check.problem.toStdString();
    if (c.ok)
        EXPECT_TRUE(check.problem.isEmpty());
    else
        EXPECT_TRUE(check.problem.contains(QString::fromUtf8(c.inProblem)))
            << check.problem.toStdString();
}

DoseEntry dose(const char *vaccine, QDate on, const char *scanned) {
    DoseEntry entry;
    entry.vaccine = QString::fromUtf8(vaccine);
    entry.givenOn = on;
    entry.scanned = QString::fromUtf8(scanned);
    return entry;
}

DoseEntry noCode(const char *reason) {
    DoseEntry entry = dose("乙肝2", QDate(2026, 12, 1), "");
    entry.noCode = true;
    entry.noCodeReason = QString::fromUtf8(reason);
    return entry;
}

const char *HepB = "81234561234567890123";

INSTANTIATE_TEST_SUITE_P(
    Doses, DoseCheckTest,
    ::testing::Values(
        CheckCase{"expires_on_the_day_given", dose("乙肝2", QDate(2026, 12, 13), HepB), 0, true,
                  ""},
        CheckCase{"expired_the_day_before", dose("乙肝2", QDate(2026, 12, 14), HepB), 0, false,
                  "有效期"},
        CheckCase{"tenth_dose_of_ten", dose("乙肝2", QDate(2026, 12, 1), HepB), 9, true, ""},
        CheckCase{"eleventh_dose_of_ten", dose("乙肝2", QDate(2026, 12, 1), HepB), 10, false,
                  "10剂"},
        CheckCase{"code_of_another_vaccine",
                  dose("乙肝2", QDate(2026, 12, 1), "87654321234567890123"), 0, false, "卡介苗"},
        CheckCase{"outer_level_code", dose("乙肝2", QDate(2026, 12, 1), "81234991234567890123"), 0,
                  false, "外包装"},
        CheckCase{"unknown_product", dose("乙肝2", QDate(2026, 12, 1), "81111111234567890123"), 0,
                  false, "批次"},
        CheckCase{"gs1_expiry_outranks_batch",
                  dose("乙肝2", QDate(2026, 12, 10), "(01)04006381333931(17)261209(10)B2026"), 0,
                  false, "2026-12-09"},
        CheckCase{"gs1_of_the_batch",
                  dose("乙肝2", QDate(2026, 12, 10), "(01)04006381333931(17)261231(10)B2026(21)1"),
                  0, true, ""},
        CheckCase{"given_in_the_future", dose("乙肝2", QDate(2026, 12, 21), HepB), 0, false,
                  "今天之后"},
        CheckCase{"no_code_without_reason", noCode("  "), 0, false, "原因"},
        CheckCase{"no_code_with_reason", noCode("追溯码污损"), 0, true, ""}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
