// The main panel's given dates of a new card, in a clinic that follows the
// national programme: at the save, the dose entry window checks each typed
// dose for the child of the last preview; one the programme would not count
// is stored only with the operator's reason, kept in its dose record.
#include "TempFolder.h"
#include "WindowTests.h"

#include "doses/DoseRecords.h"
#include "doses/ui/DoseEntryDialog.h"
#include "programme/ProgrammeLinks.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace mirelto;
using widgets::MessageBox;
using windowtests::clearBox;
using windowtests::typeChinese;

namespace {

bool choose(QComboBox *list, const QString &text) {
    const int target = list->findText(text);
    if (target < 0)
        return false;
    list->setFocus();
    for (int guard = 0; list->currentIndex() != target && guard < 200; ++guard)
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == target;
}

// Runs `answer` on the modal dose entry window once the save opened it; a
// window still open after it is closed, so a failed answer fails the test
// instead of hanging it.
void answerTheDoseWindow(std::function<void(doses::DoseEntryDialog *)> answer, int waits = 0) {
    QTimer::singleShot(10, qApp, [answer = std::move(answer), waits]() mutable {
        auto *entry = qobject_cast<doses::DoseEntryDialog *>(QApplication::activeModalWidget());
        if (!entry) {
            if (waits < 500)
                answerTheDoseWindow(std::move(answer), waits + 1);
            return;
        }
        answer(entry);
        if (entry->isVisible()) {
            qWarning("the dose window is still open: closed");
            entry->reject();
        }
    });
}

} // namespace

class TstGivenDoseProgramme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aGivenDoseTooEarlyIsStoredWithTheReason();

private:
    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstGivenDoseProgramme::initTestCase() {
    windowtests::startWindowTests();
}

void TstGivenDoseProgramme::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    programme::ProgrammeLinks links;
    links.national = true; // the table's rows linked as their names propose
    QString error;
    QVERIFY2(programme::writeLinks(*m_files.start, links, &error), qPrintable(error));
    MessageBox::clear();
}

void TstGivenDoseProgramme::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

// 乙肝1 at birth counts; 乙肝2 ten days later is a month too young.
void TstGivenDoseProgramme::aGivenDoseTooEarlyIsStoredWithTheReason() {
    shell::FrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    schedule::MainPanel *panel = frm.mainPanel();
    QTest::keyClicks(panel->Txtborn(), QStringLiteral("2005-3-1"));
    clearBox(panel->Txtjk());
    QTest::keyClicks(panel->Txtjk(), QStringLiteral("2005-3-21"));
    QVERIFY(choose(panel->CmbName(), QStringLiteral("乙肝1")));
    QTest::keyClicks(panel->TxtDid(), QStringLiteral("2005-3-1"));
    QVERIFY(choose(panel->CmbName(), QStringLiteral("乙肝2")));
    QTest::keyClicks(panel->TxtDid(), QStringLiteral("2005-3-11"));
    QTest::mouseClick(panel->CmdPrview(), Qt::LeftButton);
    QVERIFY(MessageBox::shown().isEmpty());
    clearBox(panel->TxtSR(0));
    QTest::keyClicks(panel->TxtSR(0), QStringLiteral("7"));
    typeChinese(panel->TxtSR(1), QStringLiteral("王建国"));
    typeChinese(panel->TxtSR(2), QStringLiteral("王小"));
    typeChinese(panel->TxtSR(3), QStringLiteral("东街1号"));
    QVERIFY(choose(panel->CmbSex(), QStringLiteral("女")));

    QStringList problems;
    answerTheDoseWindow([&](doses::DoseEntryDialog *entry) {
        for (int dose = 0; dose < 2; ++dose) {
            if (entry->TxtGivenBy()->text().isEmpty())
                typeChinese(entry->TxtGivenBy(), QStringLiteral("李护士"));
            QTest::mouseClick(entry->ChkNoCode(), Qt::LeftButton, {}, QPoint(4, 4));
            typeChinese(entry->TxtReason(), QStringLiteral("外院接种"));
            QTest::keyClick(entry->TxtReason(), Qt::Key_Return);
            problems << entry->LabProblem()->text();
        }
        QVERIFY(entry->TxtException()->isVisible());
        typeChinese(entry->TxtException(), QStringLiteral("外院已种，照录"));
        QTest::keyClick(entry->TxtException(), Qt::Key_Return);
    });
    QTest::mouseClick(panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(problems.value(0), QString());
    QCOMPARE(problems.value(1), QStringLiteral("乙肝2：未到最小月龄，2005-4-1起可计为有效剂次。\n"
                                               "如仍要接种，请填写原因，再按“仍然接种”。"));
    QCOMPARE(MessageBox::shown().value(0).text, QStringLiteral("数据输入成功。"));

    const QList<doses::DoseRecord> records = doses::doseRecordsOf(*m_files.cards, 7);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).vaccine, QStringLiteral("乙肝1"));
    QCOMPARE(records.at(0).exception, QString());
    QCOMPARE(records.at(1).vaccine, QStringLiteral("乙肝2"));
    QCOMPARE(records.at(1).givenOn, QDate(2005, 3, 11));
    QCOMPARE(records.at(1).exception, QStringLiteral("外院已种，照录"));
}

QTEST_MAIN(TstGivenDoseProgramme)
#include "tst_givendoseprogramme.moc"
