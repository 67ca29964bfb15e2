// The programme window of the setup program: the choice of programme, each
// row's programme vaccine and dose, and the rows whose dates the programme
// does not allow, opened from the setup window and driven by keys and clicks.
#include "SetupWindows.h"
#include "WindowTests.h"
#include "programme/ProgrammeLinks.h"
#include "setup/ui/FrmStart.h"
#include "setup/ui/ProgrammeLinksDialog.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace setuptest;
using mirelto::setup::FrmStart;
using mirelto::setup::ProgrammeLinksDialog;
using mirelto::widgets::MessageBox;
namespace programme = mirelto::programme;

namespace {

const QDate Today(2026, 12, 14);
// A whole table's check takes seconds, more on a loaded machine.
constexpr int CheckTime = 60000;

// Moves a list box to an entry with the arrow keys, as the operator does.
bool chooseByKeys(QComboBox *box, const QString &text) {
    const int target = box->findText(text);
    if (target < 0)
        return false;
    box->setFocus();
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
    return box->currentIndex() == target;
}

int rowOf(const ProgrammeLinksDialog &dialog, const QString &name) {
    for (int r = 0; r < dialog.GrdLinks()->rowCount(); ++r)
        if (dialog.GrdLinks()->item(r, 0)->text() == name)
            return r;
    return -1;
}

QString checkCell(const ProgrammeLinksDialog &dialog, const QString &name) {
    return dialog.GrdLinks()->item(rowOf(dialog, name), 3)->text();
}

} // namespace

class TestProgrammeLinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { windowtests::startWindowTests(QStringLiteral("Start")); }

    void init() {
        m_data = freshData();
        QVERIFY(m_data->ok());
    }

    void cleanup() { m_data.reset(); }

    void aChosenProgrammeAndLinkAreKeptForTheNextOpening() {
        const auto vaccines = m_data->vaccines();
        const QByteArray cards = m_data->read(store::CardFile);
        FrmStart window(m_data->start(), m_data->folder(), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *button = window.findChild<QPushButton *>(QStringLiteral("CodProgramme"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("免疫规划"));

        // First opening: no programme yet; the links stand as proposed.
        bool driven = false;
        drive(button, [&](ProgrammeLinksDialog &d) {
            QCOMPARE(d.CobProgramme()->currentText(), QStringLiteral("不使用"));
            QVERIFY(!d.GrdLinks()->isEnabled());
            QVERIFY(d.TxtCheck()->toPlainText().startsWith(QStringLiteral("不使用免疫规划")));
            const int hepA = rowOf(d, QStringLiteral("甲肝"));
            QVERIFY(hepA >= 0);
            QCOMPARE(d.vaccineBox(hepA)->currentText(), QStringLiteral("甲肝减毒活疫苗"));
            QCOMPARE(d.vaccineBox(rowOf(d, QStringLiteral("脊灰3")))->currentText(),
                     QStringLiteral("二价脊灰减毒活疫苗（bOPV）"));

            QVERIFY(chooseByKeys(d.CobProgramme(), QStringLiteral("国家免疫规划")));
            QVERIFY(d.GrdLinks()->isEnabled());
            QVERIFY(chooseByKeys(d.vaccineBox(hepA), QStringLiteral("甲肝灭活疫苗")));
            // The inactivated vaccine has two doses: the dose box offers both.
            QCOMPARE(d.doseBox(hepA)->count(), 2);
            QVERIFY(chooseByKeys(d.doseBox(hepA), QStringLiteral("第2剂")));
            d.grab().save(QDir::temp().filePath(QStringLiteral("FrmProgramme.png")));
            QTest::mouseClick(d.CodSave(), Qt::LeftButton);
            QCOMPARE(MessageBox::shown().constLast().text,
                     QStringLiteral("免疫规划的设置已保存。"));
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("CodClose")),
                              Qt::LeftButton);
            driven = true;
        });
        QVERIFY(driven);

        driven = false;
        drive(button, [&](ProgrammeLinksDialog &d) {
            QCOMPARE(d.CobProgramme()->currentText(), QStringLiteral("国家免疫规划"));
            const int hepA = rowOf(d, QStringLiteral("甲肝"));
            QCOMPARE(d.vaccineBox(hepA)->currentText(), QStringLiteral("甲肝灭活疫苗"));
            QCOMPARE(d.doseBox(hepA)->currentText(), QStringLiteral("第2剂"));
            QVERIFY(!d.isChanged());
            d.reject();
            driven = true;
        });
        QVERIFY(driven);

        // The vaccine table and the card file are as they were.
        QCOMPARE(m_data->vaccines().size(), vaccines.size());
        for (int i = 0; i < vaccines.size(); ++i)
            QCOMPARE(m_data->vaccines().at(i).interval, vaccines.at(i).interval);
        QCOMPARE(m_data->read(store::CardFile), cards);
    }

    // The button stays out of the Tab walk of the setup window; Alt+P opens it.
    void altPOpensTheProgrammeWindow() {
        FrmStart window(m_data->start(), m_data->folder(), {});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The shortcut clicks the button a moment later, as a click it shows.
        QString title;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&title] {
            if (auto *d = qobject_cast<ProgrammeLinksDialog *>(QApplication::activeModalWidget())) {
                title = d->windowTitle();
                d->reject();
            }
        });
        poll.start(20);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(!title.isEmpty());
        QCOMPARE(title, QStringLiteral("免疫规划"));
    }

    void aRowTooEarlyIsMarkedWithTheProgrammesFigure() {
        m_data->setVaccines(
            {row(QStringLiteral("乙肝1"), QStringLiteral("出生时"), QStringLiteral("零个月")),
             row(QStringLiteral("乙肝2"), QStringLiteral("乙肝1")),
             row(QStringLiteral("麻腮风1"), QStringLiteral("出生时"), QStringLiteral("七个月"))});
        programme::ProgrammeLinks links;
        links.national = true;
        QVERIFY(programme::writeLinks(m_data->start(), links, nullptr));

        ProgrammeLinksDialog d(m_data->start(), nullptr, Today);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.isChecking());
        QCOMPARE(d.TxtCheck()->toPlainText(), QStringLiteral("正在按免疫规划核对本表……"));
        QTRY_VERIFY_WITH_TIMEOUT(!d.isChecking(), CheckTime);
        const int mmr = rowOf(d, QStringLiteral("麻腮风1"));
        QCOMPARE(checkCell(d, QStringLiteral("麻腮风1")), QStringLiteral("偏早：最小月龄8月龄"));
        QCOMPARE(d.GrdLinks()->item(mmr, 3)->foreground().color(), QColor(Qt::red));
        QCOMPARE(checkCell(d, QStringLiteral("乙肝2")), QStringLiteral("符合"));
        const QString said = d.TxtCheck()->toPlainText();
        QVERIFY2(said.contains(QStringLiteral("按2026年和2028年全部731个出生日")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("麻腮风1：未到最小月龄（最小月龄8月龄）")),
                 qPrintable(said));
        d.grab().save(QDir::temp().filePath(QStringLiteral("FrmProgrammeProblem.png")));

        // Taken out of the programme, the row is no longer checked.
        QVERIFY(chooseByKeys(d.vaccineBox(mmr), QStringLiteral("（不属于免疫规划）")));
        QVERIFY(!d.doseBox(mmr)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d.isChecking(), CheckTime);
        QCOMPARE(checkCell(d, QStringLiteral("麻腮风1")), QString());
        QVERIFY(d.TxtCheck()->toPlainText().contains(
            QStringLiteral("各行的日期都不早于免疫规划的最小月龄和最小间隔。")));
    }

    void closingUnsavedAsksAndNoKeepsWhatWasStored() {
        programme::ProgrammeLinks stale;
        stale.links = {{QStringLiteral("旧名称"), QStringLiteral("0201"), 2}};
        QVERIFY(programme::writeLinks(m_data->start(), stale, nullptr));
        ProgrammeLinksDialog d(m_data->start(), nullptr, Today);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(chooseByKeys(d.CobProgramme(), QStringLiteral("国家免疫规划")));
        QTRY_VERIFY_WITH_TIMEOUT(!d.isChecking(), CheckTime);
        QVERIFY(!d.lastCheck().problems.isEmpty()); // the shipped table's month ends
        QCOMPARE(checkCell(d, QStringLiteral("脊灰2")), QStringLiteral("偏早：最小月龄3月龄"));
        d.grab().save(QDir::temp().filePath(QStringLiteral("FrmProgrammeShipped.png")));

        MessageBox::clear();
        MessageBox::setNextAnswer(false);
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).text,
                 QStringLiteral("免疫规划的设置已经改变，是否保存？"));
        programme::ProgrammeLinks back;
        QVERIFY(programme::readLinks(m_data->start(), &back, nullptr));
        QVERIFY(!back.national);
        QCOMPARE(back.links, stale.links);

        // Saved: every row of the table gets its link, and the one of a row no
        // longer in the table stays, unused.
        ProgrammeLinksDialog again(m_data->start(), nullptr, Today);
        QVERIFY(chooseByKeys(again.CobProgramme(), QStringLiteral("国家免疫规划")));
        QVERIFY(again.save());
        QVERIFY(programme::readLinks(m_data->start(), &back, nullptr));
        QVERIFY(back.national);
        QCOMPARE(back.links.size(), m_data->vaccines().size() + 1);
        QCOMPARE(back.links.constLast(), stale.links.at(0));
    }

private:
    // Clicks the button and runs `steps` on the programme window it opens.
    void drive(QPushButton *button, const std::function<void(ProgrammeLinksDialog &)> &steps) {
        QTimer::singleShot(0, this, [steps] {
            auto *d = qobject_cast<ProgrammeLinksDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            steps(*d);
            if (d->isVisible())
                d->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<SetupData> m_data;
};

QTEST_MAIN(TestProgrammeLinks)
#include "tst_programmelinks.moc"
