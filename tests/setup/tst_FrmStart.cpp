#include "FailingFiles.h"
#include "SetupWindows.h"
#include "WindowTests.h"
#include "setup/ui/FrmStart.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace setuptest;
using mirelto::setup::FrmStart;
using mirelto::setup::RebuildOptions;
using mirelto::widgets::MessageBox;

namespace {
const QString Birth = QStringLiteral("出生时");
// The rebuild question, as the clinic has always seen it.
const QString RebuildQuestion = QStringLiteral("数据库数据已经改变，\r\n"
                                               "点击“是”将会删除以前的数据库，\r\n"
                                               "建立最新的空数据库，旧数据将存储为“*.old”文件。\r\n"
                                               "\r\n"
                                               "点击“否”将返回“初始设定”。");
// Fails to put the new file in place the first time only, as a disk that was
// full for a moment would.
class ReplaceFailsOnce : public FailingFiles {
public:
    ReplaceFailsOnce() : FailingFiles(FailingFiles::Replace) {}
    bool replace(const QString &from, const QString &to, QString *error) override {
        if (m_failed)
            return mirelto::setup::FileOperations::replace(from, to, error);
        m_failed = true;
        return FailingFiles::replace(from, to, error);
    }

private:
    bool m_failed = false;
};
const QDateTime Moment(QDate(2003, 9, 26), QTime(23, 59));
const QString Backup = QStringLiteral("2003-9-26 23 59.old");
} // namespace

class TestFrmStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { windowtests::startWindowTests(QStringLiteral("Start")); }

    void init() {
        m_data = freshData();
        QVERIFY(m_data->ok());
        m_data->setVaccines({row("A"), row("B", "A", "二个月"), row("C", "A", "三岁", "星期一")});
        m_oldCards = m_data->read(store::CardFile);
        m_files.reset();
        m_reached = nullptr;
    }

    void cleanup() {
        m_window.reset();
        m_data.reset();
    }

    void looksAsLaidOut() {
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("初始设定"));
        QCOMPARE(m_window->size(), QSize(522, 458));
        QCOMPARE(child<QLineEdit>("TetName")->maxLength(), 15);
        QCOMPARE(child<QPlainTextEdit>("THead")->geometry(), QRect(0, 373, 202, 85));
        QCOMPARE(child<QPushButton>("CodExit")->geometry(), QRect(432, 408, 81, 33));
        QCOMPARE(child<QTableView>("DBGrid1")->geometry(), QRect(0, 71, 420, 286));
        m_window->grab().save(QDir::temp().filePath(QStringLiteral("FrmStart.png")));
    }

    void listsOfferExactlyTheirWords() {
        open();
        QCOMPARE(
            items("CmbDate"),
            QString("零个月 一个月 二个月 三个月 四个月 五个月 六个月 七个月 八个月 九个月 十个月 "
                    "十一个月 十二个月 一岁半 二岁 三岁 四岁 五岁 六岁 七岁")
                .split(' '));
        QStringList days =
            QString("无 星期一 星期二 星期三 星期四 星期五 星期六 星期天").split(' ');
        for (int d = 1; d <= 30; ++d)
            days << QStringLiteral("%1日").arg(d);
        QCOMPARE(items("CmbSum"), days);
        QCOMPARE(items("CmbGether"), (QStringList{Birth, "A", "B", "C"}));
        for (const char *name : {"CmbGether", "CmbDate", "CmbSum"})
            QVERIFY(!child<QComboBox>(name)->isEditable());
    }

    void firstRowIsLoadedAndChoosingARowLoadsIt() {
        open();
        QCOMPARE(entries(),
                 (QStringList{"A", Birth, QStringLiteral("一个月"), QStringLiteral("无")}));
        QCOMPARE(child<QLabel>("LabName")->text(), QStringLiteral("A"));
        QVERIFY(child<QPushButton>("CodAdd")->isEnabled());
        QVERIFY(child<QPushButton>("CodRen")->isEnabled());
        QVERIFY(child<QPushButton>("CodDel")->isEnabled());
        chooseRow(2);
        QCOMPARE(entries(),
                 (QStringList{"C", "A", QStringLiteral("三岁"), QStringLiteral("星期一")}));
        QCOMPARE(child<QLabel>("LabName")->text(), QStringLiteral("C"));
    }

    void aStoredWordOutsideItsListLeavesTheListAsItWas() {
        m_data->setVaccines({row("A", Birth, "二岁"), row("B", Birth, "半年")});
        open();
        chooseRow(1);
        QCOMPARE(entries(),
                 (QStringList{"B", Birth, QStringLiteral("二岁"), QStringLiteral("无")}));
    }

    void answeringNoChangesNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::newRow("添加") << "CodAdd" << QStringLiteral("确实要添加此项吗？");
        QTest::newRow("变更") << "CodRen" << QStringLiteral("确实要更改此项吗？");
        QTest::newRow("删除") << "CodDel" << QStringLiteral("确实要删除此项吗？");
    }

    void answeringNoChangesNothing() {
        QFETCH(QString, button);
        QFETCH(QString, question);
        open();
        const auto before = cells(m_data->vaccines());
        child<QLineEdit>("TetName")->setText(QStringLiteral("新疫苗"));
        MessageBox::setNextAnswer(false);
        click(button.toUtf8().constData());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).text, question);
        QCOMPARE(MessageBox::shown().at(0).caption, QStringLiteral("Start"));
        QCOMPARE(MessageBox::shown().at(0).icon, MessageBox::Icon::Question);
        QCOMPARE(m_window->editCount(), 0);
        QCOMPARE(cells(m_data->vaccines()), before);
        // Nothing to rebuild: leaving asks nothing.
        click("CodExit");
        QVERIFY(m_window->hasEnded());
        QCOMPARE(MessageBox::shown().size(), 1);
    }

    void addAppendsTheEntries() {
        open();
        child<QLineEdit>("TetName")->setText(QStringLiteral("乙脑3"));
        choose("CmbGether", "B");
        choose("CmbDate", "六岁");
        choose("CmbSum", "15日");
        click("CodAdd");
        QCOMPARE(m_window->editCount(), 1);
        QCOMPARE(cells(m_data->vaccines()).last(),
                 (QStringList{QStringLiteral("乙脑3"), "B", QStringLiteral("六岁"),
                              QStringLiteral("15日")}));
        QCOMPARE(items("CmbGether"), (QStringList{Birth, "A", "B", "C", QStringLiteral("乙脑3")}));
        // The first row is current again.
        QCOMPARE(child<QLineEdit>("TetName")->text(), QStringLiteral("A"));
    }

    void changeWritesTheChosenRow() {
        open();
        chooseRow(1);
        choose("CmbDate", "七岁");
        click("CodRen");
        QCOMPARE(m_window->editCount(), 1);
        QCOMPARE(cells(m_data->vaccines()).at(1),
                 (QStringList{"B", "A", QStringLiteral("七岁"), QStringLiteral("无")}));
    }

    void deletingARowSendsItsDependantsToBirth() {
        open();
        chooseRow(0);
        click("CodDel");
        QCOMPARE(m_window->editCount(), 1);
        QCOMPARE(
            cells(m_data->vaccines()),
            cells(QList<VaccineRow>{row("B", Birth, "二个月"), row("C", Birth, "三岁", "星期一")}));
        QCOMPARE(items("CmbGether"), (QStringList{Birth, "B", "C"}));
        QCOMPARE(child<QLineEdit>("TetName")->text(), QStringLiteral("B"));
    }

    void renamingLeavesTheDependantsAtBirth() {
        open();
        chooseRow(0);
        child<QLineEdit>("TetName")->setText(QStringLiteral("A2"));
        click("CodRen");
        QCOMPARE(cells(m_data->vaccines()).at(0).at(0), QStringLiteral("A2"));
        QCOMPARE(cells(m_data->vaccines()).at(1).at(1), Birth);
        QCOMPARE(cells(m_data->vaccines()).at(2).at(1), Birth);
        QCOMPARE(items("CmbGether"), (QStringList{Birth, "A2", "B", "C"}));
    }

    void aChangeMakingALoopIsRefused() {
        open();
        chooseRow(0);
        choose("CmbGether", "C"); // A from C, C from A
        MessageBox::clear();
        click("CodRen");
        QCOMPARE(MessageBox::shown().size(), 2);
        const QString message = MessageBox::shown().at(1).text;
        QVERIFY2(message.contains(QStringLiteral("A → C → A")), qPrintable(message));
        QCOMPARE(cells(m_data->vaccines()).at(0).at(1), Birth);
        // The entries stay for mending.
        QCOMPARE(child<QComboBox>("CmbGether")->currentText(), QStringLiteral("C"));
    }

    void anEmptyTableAndItsButtons() {
        m_data->setVaccines({});
        open();
        QVERIFY(!child<QPushButton>("CodAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("CodRen")->isEnabled());
        QVERIFY(!child<QPushButton>("CodDel")->isEnabled());
        QCOMPARE(items("CmbGether"), QStringList{Birth});
        click("CodRen"); // disabled: nothing happens
        QCOMPARE(m_window->editCount(), 0);

        QTest::keyClicks(child<QLineEdit>("TetName"), "Hib");
        QVERIFY(child<QPushButton>("CodAdd")->isEnabled());
        choose("CmbGether", "出生时");
        choose("CmbDate", "二个月");
        choose("CmbSum", "无");
        click("CodAdd");
        QVERIFY(child<QPushButton>("CodRen")->isEnabled());
        QVERIFY(child<QPushButton>("CodDel")->isEnabled());
        QCOMPARE(items("CmbGether"), (QStringList{Birth, "Hib"}));

        click("CodDel");
        QVERIFY(m_data->vaccines().isEmpty());
        QVERIFY(!child<QPushButton>("CodRen")->isEnabled());
        QVERIFY(!child<QPushButton>("CodDel")->isEnabled());
        QCOMPARE(items("CmbGether"), QStringList{Birth});
        QCOMPARE(m_window->editCount(), 2);
        QVERIFY(child<QLineEdit>("TetName")->text().isEmpty());
        QVERIFY(!child<QPushButton>("CodAdd")->isEnabled());
    }

    void headerAndFooterAreStoredWhenLeaving() {
        open();
        auto *head = child<QPlainTextEdit>("THead");
        head->setPlainText(QStringLiteral("某某卫生院\n预防接种通知"));
        auto *end = child<QPlainTextEdit>("TEnd");
        end->setFocus();
        end->moveCursor(QTextCursor::End);
        QTest::keyClicks(end, " Tel 1234");
        click("CodExit");
        QVERIFY(m_window->hasEnded());
        QVERIFY(MessageBox::shown().isEmpty()); // not an edit of the vaccine table
        store::TableBinding texts(m_data->start(), store::schema::NoticeTable);
        QCOMPARE(texts.text(0), QStringLiteral("某某卫生院\r\n预防接种通知"));
        QVERIFY(texts.text(1).endsWith(QStringLiteral(" Tel 1234")));
        QCOMPARE(m_data->read(store::CardFile), m_oldCards);
    }

    void headerKeepsAtMost255Characters() {
        open();
        auto *head = child<QPlainTextEdit>("THead");
        head->setPlainText(QString(300, QLatin1Char('x')));
        QCOMPARE(head->toPlainText().size(), 255);
        head->setPlainText(QString(200, QLatin1Char('y')) + QStringLiteral("\n") +
                           QString(100, QLatin1Char('z')));
        click("CodExit");
        store::TableBinding texts(m_data->start(), store::schema::NoticeTable);
        QCOMPARE(texts.text(0).size(), 255); // the line break counts two
    }

    void leavingWithoutEditsEndsAtOnce_data() {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("确定") << false;
        QTest::newRow("close") << true;
    }

    void leavingWithoutEditsEndsAtOnce() {
        QFETCH(bool, byCloseBox);
        open();
        QSignalSpy ended(m_window.get(), &FrmStart::ended);
        leave(byCloseBox);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!m_window->isVisible());
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(m_data->read(store::CardFile), m_oldCards);
        QVERIFY(m_data->otherFiles().isEmpty());
    }

    void leavingWithEditsAndNoKeepsEverything_data() { leavingWithoutEditsEndsAtOnce_data(); }

    void leavingWithEditsAndNoKeepsEverything() {
        QFETCH(bool, byCloseBox);
        open();
        child<QLineEdit>("TetName")->setText(QStringLiteral("D"));
        click("CodAdd");
        MessageBox::clear();
        MessageBox::setNextAnswer(false);
        leave(byCloseBox);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).text, RebuildQuestion);
        QCOMPARE(MessageBox::shown().at(0).icon, MessageBox::Icon::Warning);
        QVERIFY(MessageBox::shown().at(0).defaultNo); // a stray Enter does not rebuild
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_window->hasEnded());
        QCOMPARE(m_window->editCount(), 1);
        QCOMPARE(m_data->read(store::CardFile), m_oldCards);
        QVERIFY(m_data->otherFiles().isEmpty());
        // A later 确定 asks again.
        MessageBox::setNextAnswer(false);
        click("CodExit");
        QCOMPARE(MessageBox::shown().size(), 2);
    }

    void yesBacksUpAndRebuilds() {
        open();
        child<QLineEdit>("TetName")->setText(QStringLiteral("D"));
        click("CodAdd");
        MessageBox::clear();
        QSignalSpy ended(m_window.get(), &FrmStart::ended);
        MessageBox::setNextAnswer(true);  // rebuild
        MessageBox::setNextAnswer(false); // without the cards
        click("CodExit");
        QCOMPARE(ended.size(), 1);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(MessageBox::shown().size(), 3);
        QVERIFY(MessageBox::shown().at(1).text.contains(QStringLiteral("转入新数据库")));
        QCOMPARE(MessageBox::shown().at(2).text,
                 QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。"));
        QCOMPARE(MessageBox::shown().at(2).icon, MessageBox::Icon::None);
        QVERIFY(!MessageBox::shown().at(2).question);

        QCOMPARE(m_data->read(Backup), m_oldCards);
        auto cards = store::Database::open(m_data->file(store::CardFile), nullptr);
        QVERIFY(cards);
        const auto def = cards->tableDef(store::schema::CardTable);
        QVERIFY(def);
        QStringList names;
        for (const auto &field : def->fields)
            names << field.name;
        QCOMPARE(names, (QStringList{"编号", "父名", "姓名", "住址", "性别", "出生日期", "A",
                                     "接种(1)", "B", "接种(2)", "C", "接种(3)", "D", "接种(4)"}));
        QCOMPARE(def->uniqueFields, QStringList{"编号"});
        QCOMPARE(cards->count(store::schema::CardTable).value(), 0);
    }

    void aRefusedRebuildKeepsTheWindowAndTheCardFile_data() {
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("mentioned");
        QTest::newRow("repeated name") << "B" << QStringLiteral("第4行“B”");
        QTest::newRow("fixed field") << QStringLiteral("住址") << QStringLiteral("第4行“住址”");
        QTest::newRow("mark field")
            << QStringLiteral("接种(2)") << QStringLiteral("第4行“接种(2)”");
        QTest::newRow("refused by the store") << "D.1" << QStringLiteral("第4行“D.1”");
    }

    // Names the rebuild refuses: Yes goes back to the window to mend them.
    void aRefusedRebuildKeepsTheWindowAndTheCardFile() {
        QFETCH(QString, added);
        QFETCH(QString, mentioned);
        open();
        child<QLineEdit>("TetName")->setText(added);
        click("CodAdd");
        MessageBox::clear();
        click("CodExit");
        QCOMPARE(MessageBox::shown().size(), 3);
        const QString failure = MessageBox::shown().at(2).text;
        QVERIFY2(failure.contains(mentioned), qPrintable(failure));
        QVERIFY(failure.contains(QStringLiteral("点击“是”返回“初始设定”修改疫苗名称表")));
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_window->hasEnded());
        QCOMPARE(m_data->read(store::CardFile), m_oldCards);
        QVERIFY(m_data->otherFiles().isEmpty());
        QCOMPARE(m_window->editCount(), 1);
    }

    // A cause that lasts (Mirelto kept running, a failing disk): No leaves the
    // setup with the card file as it was, and says what that means.
    void aLastingFailureCanBeLeftWithTheCardFileUnchanged_data() {
        QTest::addColumn<bool>("mireltoRunning");
        QTest::newRow("Mirelto running") << true;
        QTest::newRow("new file cannot replace the old") << false;
    }

    void aLastingFailureCanBeLeftWithTheCardFileUnchanged() {
        QFETCH(bool, mireltoRunning);
        store::CardFileLock mirelto(m_data->folder());
        if (mireltoRunning)
            QVERIFY(mirelto.lockShared(0));
        else
            m_files = std::make_shared<FailingFiles>(FailingFiles::Replace);
        open();
        child<QLineEdit>("TetName")->setText(QStringLiteral("D"));
        click("CodAdd");
        MessageBox::clear();
        QSignalSpy ended(m_window.get(), &FrmStart::ended);
        MessageBox::setNextAnswer(true);  // rebuild
        MessageBox::setNextAnswer(true);  // with the cards
        MessageBox::setNextAnswer(true);  // try again
        MessageBox::setNextAnswer(false); // leave
        click("CodExit");
        QCOMPARE(MessageBox::shown().size(), 5);
        for (int i : {2, 3}) {
            QVERIFY(MessageBox::shown().at(i).text.contains(QStringLiteral("点击“是”再试一次")));
            QVERIFY(MessageBox::shown().at(i).text.contains(QStringLiteral("没有改变")));
        }
        if (mireltoRunning)
            QVERIFY(MessageBox::shown().at(2).text.contains(QStringLiteral("Mirelto 正在运行")));
        QVERIFY(MessageBox::shown().at(4).text.contains(
            QStringLiteral("在重建数据库之前，儿童卡片不能保存新疫苗的日期")));
        QCOMPARE(ended.size(), 1);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_data->read(store::CardFile), m_oldCards);
    }

    void tryingAgainAfterAPassingFailureRebuilds() {
        m_files = std::make_shared<ReplaceFailsOnce>();
        open();
        child<QLineEdit>("TetName")->setText(QStringLiteral("D"));
        click("CodAdd");
        MessageBox::clear();
        MessageBox::setNextAnswer(true);  // rebuild
        MessageBox::setNextAnswer(false); // without the cards
        MessageBox::setNextAnswer(true);  // try again
        click("CodExit");
        QCOMPARE(MessageBox::shown().size(), 4);
        QCOMPARE(MessageBox::shown().at(3).text,
                 QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。"));
        QVERIFY(m_window->hasEnded());
        QVERIFY(m_data->read(store::CardFile) != m_oldCards);
    }

    // Yes to keeping the cards: the fixed fields and the vaccines still in the
    // table come over by name, each mark with its vaccine; a deleted vaccine
    // stays in the backup only.
    void keptCardsFollowTheirVaccinesByName() {
        // A card file in step with the vaccine table A, B, C.
        QVERIFY(QFile::remove(m_data->file(store::CardFile)));
        QString error;
        QVERIFY(store::createCardFile(m_data->file(store::CardFile), {"A", "B", "C"}, &error));
        {
            auto cards = store::Database::open(m_data->file(store::CardFile), nullptr);
            QVERIFY(cards);
            QVERIFY(cards->exec(QStringLiteral(
                "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", \"性别\", "
                "\"出生日期\", \"A\", \"接种(1)\", \"B\", \"C\", \"接种(3)\") VALUES (7, '王大明', "
                "'王小明', '东街12号', '男', '2005-03-01', '2005-03-02', '已', "
                "'2005-05-01', '2008-03-03', '补')")));
        }
        m_oldCards = m_data->read(store::CardFile);
        open();
        chooseRow(1); // B
        click("CodDel");
        MessageBox::clear();
        MessageBox::setNextAnswer(true); // rebuild
        MessageBox::setNextAnswer(true); // with the cards
        click("CodExit");
        QVERIFY(m_window->hasEnded());
        QCOMPARE(MessageBox::shown().size(), 3);
        QCOMPARE(MessageBox::shown().at(2).text,
                 QStringLiteral("新数据库已经建立，原有的1张卡片已转入新数据库。\r\n"
                                "旧数据库已存储为“2003-9-26 23 59.old”。\r\n"
                                "疫苗“B”已不在疫苗名称表中，它们的日期只保存在备份文件中。"));
        QCOMPARE(m_data->read(Backup), m_oldCards);

        auto cards = store::Database::open(m_data->file(store::CardFile), nullptr);
        QVERIFY(cards);
        store::TableBinding card(*cards, store::schema::CardTable);
        QCOMPARE(card.recordCount(), 1);
        const QStringList expected = {"7",        "王大明",   "王小明", "东街12号", "男",
                                      "2005-3-1", "2005-3-2", "已",     "2008-3-3", "补"};
        QStringList got;
        for (int i = 0; i < card.definition().fields.size(); ++i)
            got << card.text(i);
        QCOMPARE(card.definition().fields.size(), 10); // A, 接种(1), C, 接种(2)
        QCOMPARE(got, expected);
    }

    // 变更 gives a vaccine a new name: a rebuild keeping the cards takes its
    // dates and marks along to the new name.
    void aRenamedVaccineKeepsItsDatesAndMarks() {
        QVERIFY(QFile::remove(m_data->file(store::CardFile)));
        QString error;
        QVERIFY(store::createCardFile(m_data->file(store::CardFile), {"A", "B", "C"}, &error));
        {
            auto cards = store::Database::open(m_data->file(store::CardFile), nullptr);
            QVERIFY(cards);
            QVERIFY(cards->exec(QStringLiteral(
                "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"A\", \"接种(1)\", \"B\") "
                "VALUES (7, '王小明', '2005-03-02', '已种', '2005-05-01')")));
        }
        open();
        chooseRow(0); // A
        child<QLineEdit>("TetName")->setText(QStringLiteral("A新"));
        click("CodRen");
        MessageBox::clear();
        MessageBox::setNextAnswer(true); // rebuild
        MessageBox::setNextAnswer(true); // with the cards
        click("CodExit");
        QVERIFY(m_window->hasEnded());
        QCOMPARE(MessageBox::shown().size(), 3);
        QCOMPARE(MessageBox::shown().at(2).text,
                 QStringLiteral("新数据库已经建立，原有的1张卡片已转入新数据库。\r\n"
                                "旧数据库已存储为“2003-9-26 23 59.old”。"));
        auto cards = store::Database::open(m_data->file(store::CardFile), nullptr);
        QVERIFY(cards);
        store::TableBinding card(*cards, store::schema::CardTable);
        QCOMPARE(card.recordCount(), 1);
        QCOMPARE(card.definition().fields.at(6).name, QStringLiteral("A新"));
        QCOMPARE(card.text(6), QStringLiteral("2005-3-2"));
        QCOMPARE(card.text(7), QStringLiteral("已种"));
        QCOMPARE(card.text(8), QStringLiteral("2005-5-1")); // B by its name
    }

    // A long rebuild runs beside the window: the cursor is busy at once, the
    // window keeps turning its event loop, and past a second a progress
    // window says what the rebuild is at.
    void aLongRebuildShowsProgressAndNeverFreezes() {
        m_reached = [](mirelto::setup::RebuildStep step) {
            if (step == mirelto::setup::RebuildStep::BackupNamed)
                QThread::msleep(1600);
        };
        open();
        child<QLineEdit>("TetName")->setText(QStringLiteral("D"));
        click("CodAdd");
        MessageBox::clear();
        MessageBox::setNextAnswer(true); // rebuild
        MessageBox::setNextAnswer(true); // with the cards

        QElapsedTimer sinceLastTurn;
        qint64 longestGap = 0;
        bool busyCursor = false;
        QStringList progressTexts;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, sinceLastTurn.restart());
            if (QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor)
                busyCursor = true;
            auto *progress = m_window->findChild<QProgressDialog *>(
                QStringLiteral("RebuildProgress"));
            if (progress && progress->isVisible() && !progressTexts.contains(progress->labelText()))
                progressTexts << progress->labelText();
        });
        QTimer::singleShot(0, this, [&] {
            sinceLastTurn.start();
            ticker.start(20);
        });
        click("CodExit");
        ticker.stop();

        QVERIFY(m_window->hasEnded());
        QVERIFY(busyCursor);
        // Shown during the slow step, which it names.
        QVERIFY2(progressTexts.contains(QStringLiteral("正在转入儿童卡片…")),
                 qPrintable(progressTexts.join(QLatin1Char(' '))));
        QVERIFY2(longestGap <= 200, qPrintable(QString::number(longestGap)));
        QVERIFY(!QApplication::overrideCursor());
    }

    void emptyTableIsRefused() {
        m_data->setVaccines({row("A")});
        open();
        click("CodDel");
        MessageBox::clear();
        m_window->close();
        QCOMPARE(MessageBox::shown().size(), 3);
        QVERIFY(MessageBox::shown().at(2).text.contains(QStringLiteral("没有任何疫苗")));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_data->read(store::CardFile), m_oldCards);
    }

private:
    void open() {
        m_window = std::make_unique<FrmStart>(m_data->start(), m_data->folder(),
                                              RebuildOptions{m_files, [] { return Moment; }, m_reached});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    template <typename T> T *child(const char *name) {
        T *found = m_window->findChild<T *>(QString::fromUtf8(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    void click(const char *button) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }

    void leave(bool byCloseBox) {
        if (byCloseBox)
            m_window->close();
        else
            click("CodExit");
    }

    void choose(const char *list, const char *entry) {
        auto *box = child<QComboBox>(list);
        const int index = box->findText(QString::fromUtf8(entry));
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
    }

    void chooseRow(int row) {
        auto *grid = child<QTableView>("DBGrid1");
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QStringList items(const char *list) {
        auto *box = child<QComboBox>(list);
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result << box->itemText(i);
        return result;
    }

    QStringList entries() {
        return {child<QLineEdit>("TetName")->text(), child<QComboBox>("CmbGether")->currentText(),
                child<QComboBox>("CmbDate")->currentText(),
                child<QComboBox>("CmbSum")->currentText()};
    }

    std::unique_ptr<SetupData> m_data;
    std::unique_ptr<FrmStart> m_window;
    std::shared_ptr<mirelto::setup::FileOperations> m_files;
    std::function<void(mirelto::setup::RebuildStep)> m_reached;
    QByteArray m_oldCards;
};

QTEST_MAIN(TestFrmStart)
#include "tst_FrmStart.moc"
