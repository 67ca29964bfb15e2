// Mirelto and the setup program's rebuild meeting at the card file: Mirelto
// takes its lock before it opens the file, waits (visibly) for a rebuild, and
// goes on without the card file, saying so, when the lock cannot be had.
#include "TempFolder.h"
#include "schedule/CardSave.h"
#include "setup/CardRebuild.h"
#include "shell/ui/CardFileGate.h"
#include "shell/ui/FrmGen.h"
#include "store/CardFileAccess.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Schema.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace mirelto;
using shell::CardFileGate;
using widgets::MessageBox;

class TstCardFileGate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        widgets::installFontSubstitutes();
        MessageBox::setHeadless(true);
    }

    void init() {
        m_folder = std::make_unique<TempFolder>();
        QStringList errors;
        store::DataFiles files;
        QVERIFY(store::DataFileSetup::prepare(m_folder->path(), &files, &errors));
        MessageBox::clear();
        store::CardFileAccess::allow();
    }

    void cleanup() {
        store::CardFileAccess::allow();
        m_folder.reset();
    }

    // Mirelto first: it holds the card file, and a rebuild is refused.
    void mireltoFirstKeepsTheRebuildOut() {
        const CardFileGate::Result gate = CardFileGate::take(m_folder->path(), 1000);
        QVERIFY(gate.held());
        QVERIFY(gate.problem.isEmpty());
        const setup::RebuildResult rebuild =
            setup::CardRebuild(m_folder->path()).run({QStringLiteral("甲")});
        QCOMPARE(rebuild.status, setup::RebuildResult::Status::Refused);
        QVERIFY(rebuild.message.contains(QStringLiteral("Mirelto 正在运行")));
    }

    // The rebuild first: Mirelto waits with a box saying so, and once the
    // rebuild is over it opens the new card file.
    void aRebuildFirstIsWaitedForAndTheNewFileOpened() {
        store::CardFileLock setupLock(m_folder->path());
        QVERIFY(setupLock.tryLockExclusive());
        QString shownText;
        bool shown = false;
        QTimer::singleShot(300, this, [&] {
            QWidget *box = waitBox();
            shown = box && box->isVisible() && box->isModal();
            if (box)
                shownText = box->findChild<QLabel *>(QStringLiteral("LabWait"))->text();
            setupLock.unlock();
            // The setup program finishes: the new file has other vaccines.
            QVERIFY(setup::CardRebuild(m_folder->path()).run({QStringLiteral("甲")}).done());
        });
        const CardFileGate::Result gate = CardFileGate::take(m_folder->path(), 20000);
        QVERIFY(shown);
        QCOMPARE(shownText, QStringLiteral("初始设置程序正在重建数据库“New.mdb”，请稍候……\n"
                                           "重建完成后，Mirelto 会自动继续启动。"));
        QVERIFY(gate.held());
        QVERIFY(!waitBox() || !waitBox()->isVisible());

        store::DataFiles files;
        QStringList errors;
        QVERIFY(store::DataFileSetup::prepare(m_folder->path(), &files, &errors));
        const auto def = files.cards->tableDef(store::schema::CardTable);
        QVERIFY(def);
        QVERIFY(def->indexOf(QStringLiteral("甲")) >= 0);
    }

    void aLockHeldLongerThanTheWaitIsGivenUp() {
        store::CardFileLock setupLock(m_folder->path());
        QVERIFY(setupLock.tryLockExclusive());
        const CardFileGate::Result gate = CardFileGate::take(m_folder->path(), 300);
        QVERIFY(!gate.held());
        QVERIFY2(gate.problem.contains(QStringLiteral("时间太长")), qPrintable(gate.problem));
        QVERIFY(!waitBox() || !waitBox()->isVisible());
    }

    void aLockFileThatCannotBeOpenedIsSaid() {
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("New.mdb.lock")));
        const CardFileGate::Result gate = CardFileGate::take(m_folder->path(), 300);
        QVERIFY(!gate.held());
        QVERIFY2(gate.problem.contains(QStringLiteral("无法使用锁定文件")),
                 qPrintable(gate.problem));
        QVERIFY(!waitBox());
    }

    // Without the lock: New.mdb is never opened, no card is saved and the
    // card database panel stays closed, each saying why.
    void withoutTheLockNoCardIsSavedAndTheCardPanelStaysShut() {
        const QByteArray before = m_folder->read(store::CardFile);
        store::CardFileAccess::refuse(CardFileGate::withoutCardsText(QStringLiteral("测试")));
        store::DataFiles files;
        QStringList errors;
        QVERIFY(store::DataFileSetup::prepare(m_folder->path(), &files, &errors,
                                              store::DataFileSetup::CardFileUse::StandIn));
        QVERIFY(files.cards->path() != m_folder->file(store::CardFile));

        schedule::CardInput card;
        card.numberText = QStringLiteral("1");
        card.born = QDate(2005, 3, 1);
        const schedule::CardSaveResult saved =
            schedule::CardSave::save(m_folder->file(store::CardFile), card);
        QVERIFY(!saved.ok);
        QVERIFY(saved.error.contains(QStringLiteral("本次运行不能保存儿童卡片")));

        shell::FrmGen frm(files);
        frm.Timer1()->stop();
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QTest::mouseClick(frm.LabSel(1), Qt::LeftButton);
        QVERIFY(frm.Picture1(1)->isHidden());
        QVERIFY(!frm.Picture1(0)->isHidden());
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().at(0).text.contains(QStringLiteral("也不能打开“数据库”面板")));
        frm.grab().save(QDir::temp().filePath(QStringLiteral("frmgen-without-cards.png")));
        QCOMPARE(m_folder->read(store::CardFile), before);
    }

private:
    static QWidget *waitBox() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("CardFileWait"))
                return w;
        }
        return nullptr;
    }

    std::unique_ptr<TempFolder> m_folder;
};

QTEST_MAIN(TstCardFileGate)
#include "tst_cardfilegate.moc"
