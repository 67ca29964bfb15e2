// The standing window (接种评估) driven as the operator drives it: from the
// card grid's record menu for a card with a dose given too young, from the
// main panel after a preview, refused calmly when no programme is chosen,
// and printed on one A4 page read back from the PDF.
#include "TempFolder.h"
#include "WindowTests.h"

#include "cards/ui/CardPanel.h"
#include "programme/ProgrammeLinks.h"
#include "programme/ui/StandingDialog.h"
#include "programme/ui/StandingPrinter.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "text/DateForms.h"
#include "widgets/LookColours.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace mirelto;
using programme::StandingDialog;
using widgets::MessageBox;

namespace {

QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList rowOf(const QTableWidget *grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return cells;
}

// The row whose first cells are `start`, or -1.
int findRow(const QTableWidget *grid, const QStringList &start) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (rowOf(grid, r).mid(0, start.size()) == start)
            return r;
    return -1;
}

bool choose(QComboBox *list, const QString &text) {
    const int target = list->findText(text);
    if (target < 0)
        return false;
    list->setFocus();
    for (int guard = 0; list->currentIndex() != target && guard < 200; ++guard)
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == target;
}

} // namespace

class TstStanding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fromTheGridShowsADoseNotCountedAndTheNextDose();
    void aLaterDayMarksTheOverdueVaccine();
    void printsOneA4PageWithTheChildAndTheReason();
    void fromTheMainPanelAfterAPreview();
    void withoutAProgrammeItSaysSoAndOpensNothing();
    void grab();

private:
    void chooseProgramme(bool national);
    void openFrm();
    // Opens the card panel, puts the grid on the first card and presses
    // the menu key then G, as the operator does.
    StandingDialog *openFromGrid();

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
    std::unique_ptr<shell::FrmGen> m_frm;
};

void TstStanding::initTestCase() {
    windowtests::startWindowTests(QStringLiteral("Mirelto"));
}

void TstStanding::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    // 乙肝2 at 20 days old: a month is the least age for it.
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"性别\", \"出生日期\", \"乙肝1\", "
        "\"接种(1)\", \"卡介苗\", \"接种(2)\", \"乙肝2\", \"接种(3)\") VALUES "
        "(7, '王小明', '男', '2024-03-05', '2024-03-05', '已种', '2024-03-06', '已种', "
        "'2024-03-25', '已种')")));
    MessageBox::clear();
}

void TstStanding::cleanup() {
    programme::StandingPrinter::setPdfInsteadOfPreview({});
    m_frm.reset();
    m_files = store::DataFiles{};
    m_folder.reset();
}

void TstStanding::chooseProgramme(bool national) {
    programme::ProgrammeLinks links;
    links.national = national;
    QString error;
    QVERIFY2(programme::writeLinks(*m_files.start, links, &error), qPrintable(error));
}

void TstStanding::openFrm() {
    m_frm = std::make_unique<shell::FrmGen>(m_files);
    m_frm->Timer1()->stop();
    m_frm->show();
    QVERIFY(QTest::qWaitForWindowActive(m_frm.get()));
}

StandingDialog *TstStanding::openFromGrid() {
    openFrm();
    m_frm->labSelClick(1);
    QTableView *grid = m_frm->cardDatabase()->DBGView();
    if (grid->model()->rowCount() < 1)
        return nullptr;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    QMenu *menu = m_frm->cardDatabase()->Pop1();
    QTest::keyClick(grid, Qt::Key_Menu);
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return nullptr;
    QTest::keyClick(menu, Qt::Key_G);
    if (!QTest::qWaitFor([this] { return m_frm->findChild<StandingDialog *>() != nullptr; }))
        return nullptr;
    return m_frm->findChild<StandingDialog *>();
}

void TstStanding::fromTheGridShowsADoseNotCountedAndTheNextDose() {
    chooseProgramme(true);
    StandingDialog *dialog = openFromGrid();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("接种评估"));
    QCOMPARE(dialog->LabChild()->text(),
             QStringLiteral("编号：7　姓名：王小明　性别：男　出生日期：2024-3-5"));
    QCOMPARE(dialog->DatAsOf()->date(), QDate::currentDate());
    // A fixed day, so that what is due does not move with the calendar.
    dialog->DatAsOf()->setDate(QDate(2024, 5, 1));

    QTableWidget *doses = dialog->GrdDoses();
    QCOMPARE(doses->rowCount(), 3);
    const int late = findRow(doses, {QStringLiteral("2024-3-25")});
    QVERIFY(late >= 0);
    QCOMPARE(rowOf(doses, late), (QStringList{QStringLiteral("2024-3-25"), QStringLiteral("乙肝2"),
                                              QStringLiteral("乙肝疫苗"), QStringLiteral("不计"),
                                              QStringLiteral("未到最小月龄")}));
    // The row stands out in colour as well as in words; a counted one does not.
    QCOMPARE(doses->item(late, 4)->background().color(), QColor(255, 221, 221));
    const int first = findRow(doses, {QStringLiteral("2024-3-5")});
    QCOMPARE(rowOf(doses, first).at(3), QStringLiteral("第1剂"));
    QCOMPARE(doses->item(first, 0)->background().style(), Qt::NoBrush);

    // The second dose is still to come, counted from the one that did not count.
    QTableWidget *vaccines = dialog->GrdVaccines();
    const int hepB = findRow(vaccines, {QStringLiteral("乙肝疫苗")});
    QVERIFY(hepB >= 0);
    QCOMPARE(rowOf(vaccines, hepB).mid(1, 2),
             (QStringList{QStringLiteral("待种第2剂"), QStringLiteral("2024-4-22")}));
    const int bcg = findRow(vaccines, {QStringLiteral("卡介苗")});
    QCOMPARE(rowOf(vaccines, bcg).at(1), QStringLiteral("已完成"));
    QVERIFY(dialog->LabSummary()->text().startsWith(
        QStringLiteral("已接种规划疫苗 3剂，其中不计 1剂")));

    // F7 on the grid opens it too.
    dialog->close();
    QTRY_VERIFY(!m_frm->findChild<StandingDialog *>());
    m_frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frm.get()));
    m_frm->cardDatabase()->DBGView()->setFocus();
    QTest::keyClick(m_frm->cardDatabase()->DBGView(), Qt::Key_F7);
    QTRY_VERIFY(m_frm->findChild<StandingDialog *>());
}

void TstStanding::aLaterDayMarksTheOverdueVaccine() {
    chooseProgramme(true);
    StandingDialog *dialog = openFromGrid();
    QVERIFY(dialog);
    // At 11 months the first 麻腮风 dose is not yet late (due before 12 months) …
    dialog->DatAsOf()->setFocus();
    dialog->DatAsOf()->setDate(QDate(2025, 2, 4));
    QTableWidget *vaccines = dialog->GrdVaccines();
    int mmr = findRow(vaccines, {QStringLiteral("麻腮风疫苗")});
    QVERIFY(mmr >= 0);
    QCOMPARE(rowOf(vaccines, mmr).at(1), QStringLiteral("待种第1剂"));
    QCOMPARE(vaccines->item(mmr, 1)->background().style(), Qt::NoBrush);
    // … and on the day the child turns one it is, in words and in colour.
    dialog->DatAsOf()->setDate(QDate(2025, 3, 5));
    mmr = findRow(vaccines, {QStringLiteral("麻腮风疫苗")});
    QCOMPARE(rowOf(vaccines, mmr).at(1), QStringLiteral("待种第1剂（已逾期）"));
    QCOMPARE(rowOf(vaccines, mmr).at(4), QStringLiteral("2025-3-5"));
    QCOMPARE(vaccines->item(mmr, 1)->background().color(), QColor(255, 221, 221));
    QCOMPARE(vaccines->item(mmr, 1)->foreground().color(), QColor(Qt::black));
    // Readable as small text, in both looks of the desk.
    QVERIFY(widgets::LookColours::contrast(vaccines->item(mmr, 1)->foreground().color(),
                                           vaccines->item(mmr, 1)->background().color()) >= 7.0);
}

void TstStanding::printsOneA4PageWithTheChildAndTheReason() {
    for (const QString &tool : {QStringLiteral("pdfinfo"), QStringLiteral("pdftotext")})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("poppler-utils not installed");
    chooseProgramme(true);
    StandingDialog *dialog = openFromGrid();
    QVERIFY(dialog);
    const QString pdf = m_folder->file(QStringLiteral("standing.pdf"));
    programme::StandingPrinter::setPdfInsteadOfPreview(pdf);
    QTest::mouseClick(dialog->CmdPrint(), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(pdf));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &expected :
         {QStringLiteral("预防接种评估"), QStringLiteral("王小明"), QStringLiteral("2024-3-25"),
          QStringLiteral("不计"), QStringLiteral("未到最小月龄"), QStringLiteral("待种第2剂"),
          QStringLiteral("评估日期：") + text::forms::shortDate(QDate::currentDate()),
          QStringLiteral("评估人（签名）")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n") + text));
    // The title is printed at its size (16 pt) at the head of the sheet,
    // not shrunk into a corner.
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                                          "yMax=\"([\\d.]+)\">预防接种评估<"))
            .match(runTool(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    QVERIFY(title.hasMatch());
    const double top = title.captured(1).toDouble();
    const double height = title.captured(2).toDouble() - top;
    QVERIFY2(height > 12 && height < 24 && top < 100, qPrintable(title.captured(0)));
    // The dose and its reason stand on one line of the page.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("2024-3-25.*不计.*未到最小月龄"))),
             qPrintable(text));
}

void TstStanding::fromTheMainPanelAfterAPreview() {
    chooseProgramme(true);
    openFrm();
    schedule::MainPanel *panel = m_frm->mainPanel();
    // Before a preview there is no child to judge.
    panel->Txtborn()->setFocus();
    const qsizetype before = MessageBox::shown().size();
    QTest::keyClick(panel->Txtborn(), Qt::Key_F7);
    QCOMPARE(MessageBox::shown().size(), before + 1);
    QVERIFY(MessageBox::shown().last().text.contains(QStringLiteral("预览")));
    QVERIFY(!m_frm->findChild<StandingDialog *>());

    QTest::keyClicks(panel->Txtborn(), QStringLiteral("2024-3-5"));
    windowtests::clearBox(panel->Txtjk());
    QTest::keyClicks(panel->Txtjk(), QStringLiteral("2024-3-5"));
    QVERIFY(choose(panel->CmbName(), QStringLiteral("乙肝1")));
    QTest::keyClicks(panel->TxtDid(), QStringLiteral("2024-3-5"));
    QVERIFY(choose(panel->CmbName(), QStringLiteral("乙肝2")));
    QTest::keyClicks(panel->TxtDid(), QStringLiteral("2024-3-25"));
    windowtests::typeChinese(panel->TxtSR(2), QStringLiteral("张小"));
    QVERIFY(choose(panel->CmbSex(), QStringLiteral("女")));
    QTest::mouseClick(panel->CmdPrview(), Qt::LeftButton);
    QVERIFY(panel->dateDone());
    // A date typed after the preview is not the preview's.
    QVERIFY(choose(panel->CmbName(), QStringLiteral("卡介苗")));
    QTest::keyClicks(panel->TxtDid(), QStringLiteral("2024-3-6"));

    QTest::keyClick(panel->CmdPrview(), Qt::Key_F7);
    QTRY_VERIFY(m_frm->findChild<StandingDialog *>());
    StandingDialog *dialog = m_frm->findChild<StandingDialog *>();
    QCOMPARE(dialog->LabChild()->text(),
             QStringLiteral("姓名：张小　性别：女　出生日期：2024-3-5"));
    dialog->DatAsOf()->setDate(QDate(2024, 7, 1));
    QTableWidget *doses = dialog->GrdDoses();
    QCOMPARE(doses->rowCount(), 2);
    QCOMPARE(rowOf(doses, findRow(doses, {QStringLiteral("2024-3-25")})).mid(3),
             (QStringList{QStringLiteral("不计"), QStringLiteral("未到最小月龄")}));
    // 卡介苗 was typed after the preview: still due, and late since three months.
    QVERIFY(findRow(dialog->GrdVaccines(),
                    {QStringLiteral("卡介苗"), QStringLiteral("待种第1剂（已逾期）")}) >= 0);
}

void TstStanding::withoutAProgrammeItSaysSoAndOpensNothing() {
    // A fresh start-up file follows no programme.
    openFrm();
    m_frm->labSelClick(1);
    QTableView *grid = m_frm->cardDatabase()->DBGView();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    const qsizetype before = MessageBox::shown().size();
    QTest::keyClick(grid, Qt::Key_F7);
    QCOMPARE(MessageBox::shown().size(), before + 1);
    QCOMPARE(MessageBox::shown().last().text,
             QStringLiteral("尚未选择免疫规划，请在设置程序中选择。"));
    QVERIFY(!m_frm->findChild<StandingDialog *>());
    // Nothing of the card changed.
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("7"));
}

void TstStanding::grab() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("MIRELTO_GRAB_DIR not set");
    chooseProgramme(true);
    StandingDialog *dialog = openFromGrid();
    QVERIFY(dialog);
    dialog->DatAsOf()->setDate(QDate(2025, 3, 5));
    QVERIFY(dialog->grab().save(QDir(out).filePath(QStringLiteral("standing.png"))));
    programme::StandingPrinter::setPdfInsteadOfPreview(
        QDir(out).filePath(QStringLiteral("standing.pdf")));
    dialog->CmdPrint()->click();
}

QTEST_MAIN(TstStanding)
#include "tst_standing.moc"
