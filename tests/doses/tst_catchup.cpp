// The catch-up list window driven by keys: the list found as of a day under
// an age, sorted by a header's click, exported as CSV and read back; a desk
// with no programme chosen; and the record menu entry that opens it.
#include "CatchUpCards.h"
#include "TempFolder.h"

#include "cards/ui/CardPanel.h"
#include "doses/CatchUpModel.h"
#include "doses/ui/CatchUpDialog.h"
#include "programme/ProgrammeLinks.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "widgets/BusyWork.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace mirelto;
using doses::CatchUpDialog;
using widgets::MessageBox;
namespace fixture = catchup_cards;

namespace {

// Alt and a button's underlined letter; the button clicks a moment later, as
// a mnemonic does.
void pressAlt(QWidget *widget, Qt::Key key) {
    QTest::keyClick(widget, key, Qt::AltModifier);
    QTest::qWait(300);
}

// Writes the export where the test says instead of asking.
class RecordingCatchUp : public CatchUpDialog {
public:
    using CatchUpDialog::CatchUpDialog;
    QString sheetPath;

protected:
    QString chooseSheetFile() override { return sheetPath; }
};

class PlainFrmGen : public shell::FrmGen {
public:
    using FrmGen::FrmGen;
};

programme::ProgrammeLinks national() {
    programme::ProgrammeLinks links;
    links.national = true;
    return links;
}

} // namespace

class TstCatchUp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findsByKeysAndCounts();
    void youngerAgeLeavesOlderChildrenOut();
    void headerSortsAndComesBack();
    void exportWritesTheRowsShown();
    void withoutProgrammeItSaysSo();
    void recordMenuOpensIt();
    void modelPassesTester();
    void grab();

private:
    std::unique_ptr<RecordingCatchUp> openDialog(programme::ProgrammeLinks links = national());
    QStringList shownRows(const CatchUpDialog &dialog);
    void find(CatchUpDialog &dialog, int years);

    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<store::Database> m_cards;
};

void TstCatchUp::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
    MessageBox::setProgramTitle(QStringLiteral("Mirelto"));
    // No progress window on a loaded machine: these tests drive the list, not it.
    widgets::BusyWork::setProgressAfterMs(600000);
}

void TstCatchUp::init() {
    m_folder = std::make_unique<TempFolder>();
    const QString error =
        fixture::makeCardFile(m_folder->file(QStringLiteral("New.mdb")), &m_cards);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    MessageBox::clear();
}

void TstCatchUp::cleanup() {
    m_cards.reset();
    m_folder.reset();
}

std::unique_ptr<RecordingCatchUp> TstCatchUp::openDialog(programme::ProgrammeLinks links) {
    auto dialog =
        std::make_unique<RecordingCatchUp>(*m_cards, std::move(links), nullptr, fixture::AsOf);
    dialog->show();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("window not active");
    return dialog;
}

QStringList TstCatchUp::shownRows(const CatchUpDialog &dialog) {
    QStringList rows;
    const QAbstractItemModel *model = dialog.GrdCatchUp()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Types the age into its box and presses Enter, as the operator does.
void TstCatchUp::find(CatchUpDialog &dialog, int years) {
    dialog.SpnAge()->setFocus();
    QTest::keyClick(dialog.SpnAge(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.SpnAge(), QString::number(years));
    QTest::keyClick(dialog.SpnAge(), Qt::Key_Return);
    // A progress window shown meanwhile (a slow machine) leaves the
    // activation to the window manager, which offscreen there is none of.
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        qWarning("window not active after the search");
}

void TstCatchUp::findsByKeysAndCounts() {
    auto dialog = openDialog();
    QCOMPARE(dialog->DatAsOf()->text(), QStringLiteral("2026-12-14"));
    QCOMPARE(dialog->SpnAge()->value(), 18);
    QCOMPARE(dialog->model()->rowCount(), 0); // nothing read before 查询
    QVERIFY(!dialog->CmdExport()->isEnabled());
    find(*dialog, 18);
    const QStringList rows = shownRows(*dialog);
    // Card 2's second hepatitis B dose (the one at 20 days did not count),
    // card 6 a day short of 18; never cards 1 (nothing missed), 3 and 5 (18 and over).
    QVERIFY2(std::any_of(rows.begin(), rows.end(),
                         [](const QString &r) {
                             return r.startsWith(
                                 QStringLiteral("2|李二|女|2024-1-31|父2|城关镇2号|乙肝疫苗|2|"));
                         }),
             qPrintable(rows.join(QLatin1Char('\n'))));
    QSet<QString> numbers;
    for (const QString &row : rows)
        numbers.insert(row.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(numbers, (QSet<QString>{"2", "4", "6"}));
    const doses::CatchUpEntries &list = dialog->model()->list();
    QCOMPARE(dialog->LabCount()->text(),
             QStringLiteral("截至2026年12月14日，18岁以下需补种的儿童共 3人，需补种 %1剂。")
                 .arg(list.entries.size()));
    QCOMPARE(rows.size(), int(list.entries.size()));
    QVERIFY(dialog->CmdExport()->isEnabled());
    // In the list's own order: by 编号.
    QVERIFY(rows.first().startsWith(QStringLiteral("2|")));
    QVERIFY(rows.last().startsWith(QStringLiteral("6|")));
}

void TstCatchUp::youngerAgeLeavesOlderChildrenOut() {
    auto dialog = openDialog();
    find(*dialog, 6);
    QCOMPARE(dialog->SpnAge()->value(), 6);
    QSet<QString> numbers;
    for (const QString &row : shownRows(*dialog))
        numbers.insert(row.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(numbers, (QSet<QString>{"2", "4"}));
    QVERIFY(dialog->LabCount()->text().contains(QStringLiteral("6岁以下需补种的儿童共 2人")));
}

void TstCatchUp::headerSortsAndComesBack() {
    auto dialog = openDialog();
    find(*dialog, 18);
    const QStringList own = shownRows(*dialog);
    QHeaderView *header = dialog->GrdCatchUp()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // 姓名 by pinyin: 李 (li) before 孙 (sun) before 赵 (zhao).
    clickHeader(1);
    QCOMPARE(dialog->model()->sortColumn(), 1);
    QStringList rows = shownRows(*dialog);
    QVERIFY(rows.first().startsWith(QStringLiteral("2|李二")));
    QVERIFY(rows.last().startsWith(QStringLiteral("4|赵四")));
    // The second click the other way.
    clickHeader(1);
    rows = shownRows(*dialog);
    QVERIFY(rows.first().startsWith(QStringLiteral("4|赵四")));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // 出生日期: the oldest first.
    clickHeader(3);
    QVERIFY(shownRows(*dialog).first().startsWith(QStringLiteral("6|孙六")));
    // The third click on the same column: the list's own order again.
    clickHeader(3);
    clickHeader(3);
    QCOMPARE(dialog->model()->sortColumn(), -1);
    QCOMPARE(shownRows(*dialog), own);
}

void TstCatchUp::exportWritesTheRowsShown() {
    auto dialog = openDialog();
    find(*dialog, 6);
    dialog->sheetPath = m_folder->file(QStringLiteral("需补种.csv"));
    // From the list, as the operator goes on from it.
    dialog->GrdCatchUp()->setFocus();
    pressAlt(dialog->GrdCatchUp(), Qt::Key_E);
    QVERIFY(MessageBox::shown().isEmpty());
    const QByteArray bytes = m_folder->read(QStringLiteral("需补种.csv"));
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // the mark spreadsheets read UTF-8 by
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeLast(), QString()); // the last line ends too
    QCOMPARE(lines.takeFirst(),
             QStringLiteral("编号,姓名,性别,出生日期,父名,住址,疫苗,剂次,最早可种,逾期自"));
    QStringList shown = shownRows(*dialog);
    for (QString &row : shown)
        row.replace(QLatin1Char('|'), QLatin1Char(','));
    QCOMPARE(lines, shown);
}

void TstCatchUp::withoutProgrammeItSaysSo() {
    auto dialog = openDialog(programme::ProgrammeLinks{});
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("尚未选择免疫规划，请在设置程序中选择。"));
    QVERIFY(!dialog->CmdFind()->isEnabled());
    QVERIFY(!dialog->SpnAge()->isEnabled());
    pressAlt(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_Q);
    QCOMPARE(dialog->model()->rowCount(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TstCatchUp::recordMenuOpensIt() {
    m_cards.reset();
    store::DataFiles files;
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    QString error;
    QVERIFY2(programme::writeLinks(*files.start, national(), &error), qPrintable(error));
    {
        PlainFrmGen frm(files);
        frm.Timer1()->stop();
        frm.show();
        frm.labSelClick(1);
        cards::CardPanel *panel = frm.cardDatabase();
        const QList<QAction *> actions = panel->Pop1()->actions();
        const int due = static_cast<int>(actions.indexOf(panel->popDueList()));
        QCOMPARE(actions.value(due + 1)->text(), QStringLiteral("需补种名单(&B)"));
        panel->popCatchUp()->trigger();
        auto *dialog = frm.findChild<CatchUpDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("需补种名单"));
        // The programme chosen in the start-up file: the list can be asked for.
        QVERIFY(dialog->CmdFind()->isEnabled());
        dialog->close();
    }
}

void TstCatchUp::modelPassesTester() {
    auto dialog = openDialog();
    QAbstractItemModelTester tester(dialog->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    find(*dialog, 18);
    QVERIFY(dialog->model()->rowCount() > 0);
}

void TstCatchUp::grab() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("MIRELTO_GRAB_DIR not set");
    auto dialog = openDialog();
    find(*dialog, 18);
    QVERIFY(dialog->grab().save(QDir(out).filePath(QStringLiteral("catchup.png"))));
}

QTEST_MAIN(TstCatchUp)
#include "tst_catchup.moc"
