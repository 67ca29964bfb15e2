// The school-entry check window driven by keys: a school's list with a
// match, a near match resolved by choosing the card, and a pupil without a
// card; the evaluation page printed to PDF and read back; the results and
// the summary exported; the re-check of an exported list; and the desk with
// no programme chosen.
#include "CatchUpCards.h"
#include "TempFolder.h"

#include "doses/ui/SchoolCheckDialog.h"
#include "widgets/BusyWork.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QDateEdit>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QtTest>

using namespace mirelto;
using doses::SchoolCheckDialog;
using widgets::MessageBox;
namespace fixture = catchup_cards;

namespace {

// Alt and a button's underlined letter; the button clicks a moment later, as
// a mnemonic does.
void pressAlt(QWidget *widget, Qt::Key key) {
    QTest::keyClick(widget, key, Qt::AltModifier);
    QTest::qWait(300);
}

// The file choosers, the choice of a card and the preview replaced: the
// document goes to a PDF file.
class RecordingSchoolCheck : public SchoolCheckDialog {
public:
    using SchoolCheckDialog::SchoolCheckDialog;
    QString listPath;
    QString exportPath;
    QString pdfPath;
    int candidate = 0;
    QString printedTitle;

protected:
    QString chooseListFile() override { return listPath; }
    QString chooseExportFile() override { return exportPath; }
    int chooseCandidate(const doses::PupilMatch &) override { return candidate; }
    void runPrint(const QString &html, const QString &title) override {
        printedTitle = title;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdfPath);
        printHtml(html, &printer);
    }
};

programme::ProgrammeLinks national() {
    programme::ProgrammeLinks links;
    links.national = true;
    return links;
}

QString pdfText(const QString &path) {
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace

class TstSchoolCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void schoolListMatchedNearAndMissing();
    void evaluationPagePrinted();
    void resultsAndSummaryExported();
    void recheckSaysWhoCaughtUp();
    void byNumbersTypedOrScanned();
    void byBirthDateRange();
    void withoutProgrammeItSaysSo();
    void grab();

private:
    std::unique_ptr<RecordingSchoolCheck> openDialog(programme::ProgrammeLinks links = national());
    QString cell(const SchoolCheckDialog &dialog, int row, int column) const;
    void importSchoolList(RecordingSchoolCheck &dialog, const QString &text);

    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<store::Database> m_cards;
};

void TstSchoolCheck::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
    MessageBox::setProgramTitle(QStringLiteral("Mirelto"));
    // No progress window on a loaded machine: these tests drive the list, not it.
    widgets::BusyWork::setProgressAfterMs(600000);
}

void TstSchoolCheck::init() {
    m_folder = std::make_unique<TempFolder>();
    const QString error =
        fixture::makeCardFile(m_folder->file(QStringLiteral("New.mdb")), &m_cards);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    MessageBox::clear();
}

void TstSchoolCheck::cleanup() {
    m_cards.reset();
    m_folder.reset();
}

std::unique_ptr<RecordingSchoolCheck> TstSchoolCheck::openDialog(programme::ProgrammeLinks links) {
    auto dialog =
        std::make_unique<RecordingSchoolCheck>(*m_cards, std::move(links), nullptr, fixture::AsOf);
    dialog->pdfPath = m_folder->file(QStringLiteral("评估.pdf"));
    dialog->show();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("window not active");
    return dialog;
}

QString TstSchoolCheck::cell(const SchoolCheckDialog &dialog, int row, int column) const {
    const QTableWidgetItem *item = dialog.GrdPupils()->item(row, column);
    return item ? item->text() : QString();
}

// The school's file, read through 导入学校名单 (Alt+I).
void TstSchoolCheck::importSchoolList(RecordingSchoolCheck &dialog, const QString &text) {
    dialog.listPath = m_folder->file(QStringLiteral("城关小学.csv"));
    m_folder->write(QStringLiteral("城关小学.csv"), text.toUtf8());
    dialog.GrdPupils()->setFocus();
    pressAlt(dialog.GrdPupils(), Qt::Key_I);
}

const char SchoolList[] = "学校,班级,姓名,性别,出生日期,家长姓名\r\n"
                          "城关小学,一(1)班,李二,女,2024-1-31,父2\r\n"
                          "城关小学,一(2)班,赵四,女,2024-2-1,父4\r\n"
                          "城关小学,一(2)班,周七,男,2018-9-5,周父\r\n";

enum { School, Grade, Name, Sex, Birth, Parent, Number, Match, Result, Recheck };

void TstSchoolCheck::schoolListMatchedNearAndMissing() {
    auto dialog = openDialog();
    importSchoolList(*dialog, QString::fromUtf8(SchoolList));
    QCOMPARE(dialog->GrdPupils()->rowCount(), 3);
    QCOMPARE(cell(*dialog, 0, Number), QStringLiteral("2"));
    QCOMPARE(cell(*dialog, 0, Match), QStringLiteral("已对上"));
    QVERIFY2(cell(*dialog, 0, Result).startsWith(QStringLiteral("需补种：乙肝疫苗第2剂、")),
             qPrintable(cell(*dialog, 0, Result)));
    QCOMPARE(cell(*dialog, 1, Match), QStringLiteral("相近，待选择"));
    QCOMPARE(cell(*dialog, 1, Result), QStringLiteral("无卡"));
    QCOMPARE(cell(*dialog, 2, Match), QStringLiteral("未找到"));
    QCOMPARE(cell(*dialog, 2, Result), QStringLiteral("无卡"));
    QCOMPARE(dialog->LabCount()->text(),
             QStringLiteral("共 3人：全程完成 0人，需补种 1人，无卡 2人"
                            "（其中 1人有相近的卡片，请选中后按“选择卡片”）。"));

    // The operator takes card 4 for 赵四, whose birth date differs by a day.
    dialog->GrdPupils()->selectRow(1);
    pressAlt(dialog->GrdPupils(), Qt::Key_S);
    QCOMPARE(cell(*dialog, 1, Number), QStringLiteral("4"));
    QCOMPARE(cell(*dialog, 1, Match), QStringLiteral("已对上"));
    QVERIFY2(cell(*dialog, 1, Result).startsWith(QStringLiteral("需补种：乙肝疫苗第3剂")),
             qPrintable(cell(*dialog, 1, Result)));
    QCOMPARE(dialog->LabCount()->text(),
             QStringLiteral("共 3人：全程完成 0人，需补种 2人，无卡 1人。"));
}

void TstSchoolCheck::evaluationPagePrinted() {
    auto dialog = openDialog();
    importSchoolList(*dialog, QString::fromUtf8(SchoolList));
    dialog->GrdPupils()->selectRow(0);
    pressAlt(dialog->GrdPupils(), Qt::Key_P);
    QCOMPARE(dialog->printedTitle, QStringLiteral("预防接种完成情况评估"));
    const QString text = pdfText(dialog->pdfPath);
    QVERIFY2(text.contains(QStringLiteral("预防接种完成情况评估")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("李二")));
    QVERIFY(text.contains(QStringLiteral("城关小学")));
    QVERIFY(text.contains(QStringLiteral("需补种")));
    QVERIFY(text.contains(QStringLiteral("乙肝疫苗")));
    QVERIFY(text.contains(QStringLiteral("第2剂")));
    QVERIFY(text.contains(QStringLiteral("查验日期：2026年12月14日")));
    // One child, one page: no other pupil on it.
    QVERIFY(!text.contains(QStringLiteral("周七")));
    QCOMPARE(text.count(QChar(u'\f')), 1);
}

void TstSchoolCheck::resultsAndSummaryExported() {
    auto dialog = openDialog();
    importSchoolList(*dialog, QString::fromUtf8(SchoolList));
    dialog->exportPath = m_folder->file(QStringLiteral("结果.csv"));
    pressAlt(dialog->GrdPupils(), Qt::Key_E);
    const QStringList lines = QString::fromUtf8(m_folder->read(QStringLiteral("结果.csv")))
                                  .remove(QChar(0xFEFF))
                                  .split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), QStringLiteral("学校,班级,姓名,性别,出生日期,家长姓名,编号,查验结果"));
    QVERIFY(lines.value(1).startsWith(
        QStringLiteral("城关小学,一(1)班,李二,女,2024-1-31,父2,2,需补种：乙肝疫苗第2剂、")));
    QCOMPARE(lines.value(3), QStringLiteral("城关小学,一(2)班,周七,男,2018-9-5,周父,,无卡"));
    const QStringList summary = QString::fromUtf8(m_folder->read(QStringLiteral("结果汇总.csv")))
                                    .remove(QChar(0xFEFF))
                                    .split(QStringLiteral("\r\n"));
    QVERIFY2(summary.value(0).startsWith(QStringLiteral(
                 "学校,班级,查验人数,无卡人数,全程完成人数,需补种人数,乙肝疫苗第2剂")),
             qPrintable(summary.value(0)));
    QVERIFY(summary.value(1).startsWith(QStringLiteral("城关小学,一(1)班,1,0,0,1,1")));
    QVERIFY(summary.value(2).startsWith(QStringLiteral("城关小学,一(2)班,2,2,0,0,0")));
    QVERIFY(summary.value(3).startsWith(QStringLiteral("合计,,3,2,0,1,1")));
}

void TstSchoolCheck::recheckSaysWhoCaughtUp() {
    auto dialog = openDialog();
    // The export of an earlier check: 张一 has caught up since, 李二 not yet.
    importSchoolList(
        *dialog,
        QStringLiteral("学校,班级,姓名,性别,出生日期,家长姓名,编号,查验结果\r\n"
                       "城关小学,一(1)班,张一,男,%1,父1,1,需补种：乙肝疫苗第1剂\r\n"
                       "城关小学,一(1)班,李二,女,2024-1-31,父2,2,需补种：乙肝疫苗第2剂\r\n")
            .arg(fixture::AsOf.addDays(-14).toString(Qt::ISODate)));
    QCOMPARE(cell(*dialog, 0, Recheck), QStringLiteral("已补种"));
    QCOMPARE(cell(*dialog, 1, Recheck), QStringLiteral("仍需补种"));
    QVERIFY(dialog->LabCount()->text().endsWith(QStringLiteral("；复查：已补种 1人。")));
}

void TstSchoolCheck::byNumbersTypedOrScanned() {
    auto dialog = openDialog();
    dialog->TxtNumbers()->setFocus();
    QTest::keyClicks(dialog->TxtNumbers(), QStringLiteral("1 2,77"));
    QTest::keyClick(dialog->TxtNumbers(), Qt::Key_Return);
    QCOMPARE(dialog->GrdPupils()->rowCount(), 3);
    QCOMPARE(cell(*dialog, 0, Result), QStringLiteral("全程完成"));
    QCOMPARE(cell(*dialog, 1, Name), QStringLiteral("李二"));
    QCOMPARE(cell(*dialog, 2, Name), QStringLiteral("（编号77）"));
    QCOMPARE(cell(*dialog, 2, Result), QStringLiteral("无卡"));
}

// The cohort entering: every card born in the range, both ends included.
void TstSchoolCheck::byBirthDateRange() {
    auto dialog = openDialog();
    dialog->DatFrom()->setDate(QDate(2024, 1, 31));
    dialog->DatTo()->setDate(QDate(2024, 12, 31));
    dialog->GrdPupils()->setFocus();
    pressAlt(dialog->GrdPupils(), Qt::Key_B);
    QCOMPARE(dialog->GrdPupils()->rowCount(), 2);
    QCOMPARE(cell(*dialog, 0, Number), QStringLiteral("2"));
    QCOMPARE(cell(*dialog, 1, Number), QStringLiteral("4"));
    QCOMPARE(cell(*dialog, 1, Parent), QStringLiteral("父4"));
    QVERIFY(cell(*dialog, 1, Result).startsWith(QStringLiteral("需补种：乙肝疫苗第3剂")));
    // A reversed range is refused and the list kept.
    dialog->DatFrom()->setDate(QDate(2025, 1, 1));
    pressAlt(dialog->GrdPupils(), Qt::Key_B);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("日期范围不正确：起始日期不能晚于结束日期。"));
    QCOMPARE(dialog->GrdPupils()->rowCount(), 2);
}

void TstSchoolCheck::withoutProgrammeItSaysSo() {
    auto dialog = openDialog(programme::ProgrammeLinks{});
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("尚未选择免疫规划，请在设置程序中选择。"));
    QVERIFY(!dialog->CmdImport()->isEnabled());
    QVERIFY(!dialog->CmdByNumbers()->isEnabled());
    QVERIFY(!dialog->importList(m_folder->file(QStringLiteral("none.csv"))));
    QCOMPARE(dialog->GrdPupils()->rowCount(), 0);
}

void TstSchoolCheck::grab() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("MIRELTO_GRAB_DIR not set");
    auto dialog = openDialog();
    importSchoolList(*dialog, QString::fromUtf8(SchoolList));
    QVERIFY(dialog->grab().save(QDir(out).filePath(QStringLiteral("schoolcheck.png"))));
    // The printouts, to look at: the first child's page and the summary.
    dialog->GrdPupils()->selectRow(0);
    dialog->pdfPath = QDir(out).filePath(QStringLiteral("evaluation.pdf"));
    pressAlt(dialog->GrdPupils(), Qt::Key_P);
    dialog->pdfPath = QDir(out).filePath(QStringLiteral("summary.pdf"));
    pressAlt(dialog->GrdPupils(), Qt::Key_T);
    QVERIFY(QFile::exists(dialog->pdfPath));
}

QTEST_MAIN(TstSchoolCheck)
#include "tst_schoolcheck.moc"
