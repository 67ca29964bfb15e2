// The main window driven as an operator drives it: its size and creation
// state, the start-up fill, the menu looks and panels, help and exit, the
// half-second timer and the home-page picture.
#include "TempFolder.h"

#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/HelpWindow.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace mirelto;
using shell::FrmGen;
using Look = shell::FrmGen::MenuLook;

namespace {

// Records the addresses the window asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// "退出" ends the program; here it only counts.
class CountingFrmGen : public FrmGen {
public:
    using FrmGen::FrmGen;
    int ended = 0;

protected:
    void endProgram() override { ++ended; }
};

// The pointer moving over a widget, delivered as the window system delivers it
// (a control without pointer tracking passes the move on to its parent).
void moveOver(QWidget *widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    qApp->notify(widget, &move);
}

QColor pixel(QWidget *widget, QPoint at) {
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

class TstFrmGen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowAtCreation();
    void gradientOnWindowAndPanels();
    void startupFillWithEmptyCardTable();
    void startupFillRunsOnce();
    void startupFillProposesNextNumber_data();
    void startupFillProposesNextNumber();
    void menuHoverAndReset();
    void menuSwitchesPanels();
    void helpEntryOpensManualAndChangesNothing();
    void helpShowsInTheOwnReaderWhenTheDesktopCannot();
    void homePageTheDesktopCannotOpen();
    void buttonsAreFlatBlue();
    void exitEntryEndsTheProgram();
    void timerDrivesCaptionRingAndPicture();
    void homePagePicture();
    void homePageAddresses_data();
    void homePageAddresses();
    void grabs();

private:
    std::unique_ptr<FrmGen> makeWindow(bool show = true);
    void addCards(const QList<qint64> &numbers);

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
    OpenedUrls m_opened;
};

void TstFrmGen::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
}

void TstFrmGen::cleanupTestCase() {
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TstFrmGen::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    widgets::MessageBox::clear();
    m_opened.urls.clear();
}

void TstFrmGen::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

std::unique_ptr<FrmGen> TstFrmGen::makeWindow(bool show) {
    auto frm = std::make_unique<FrmGen>(m_files);
    frm->Timer1()->stop(); // the tests tick it themselves
    if (show) {
        frm->show();
        if (!QTest::qWaitForWindowExposed(frm.get()))
            qWarning("window not exposed");
    }
    return frm;
}

void TstFrmGen::addCards(const QList<qint64> &numbers) {
    for (qint64 number : numbers) {
        QVERIFY(m_files.cards->exec(
            QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\") VALUES (?, ?)"),
            {number, QStringLiteral("张三")}));
    }
}

void TstFrmGen::windowAtCreation() {
    auto frm = makeWindow();
    // 623 x 488 is the inside of the window, like every other window's size;
    // the frame comes on top of it.
    QCOMPARE(frm->size(), QSize(623, 488));
    QVERIFY(frm->frameGeometry().width() >= 623 && frm->frameGeometry().height() >= 488);
    QCOMPARE(frm->minimumSize(), frm->maximumSize());
    QVERIFY(frm->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(frm->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(frm->windowTitle(), QStringLiteral("Mirelto"));

    schedule::MainPanel *panel = frm->mainPanel();
    QCOMPARE(panel->Txtjk()->text(), text::forms::shortDate(QDate::currentDate()));
    QCOMPARE(frm->DTPicker1()->date(), QDate::currentDate());
    QVERIFY(frm->DTPicker1()->calendarPopup());
    QVERIFY(!panel->CmdPrview()->isEnabled());
    QVERIFY(!panel->CmdPrint()->isEnabled());
    QVERIFY(!panel->CmdIn()->isEnabled());

    QCOMPARE(frm->visiblePanel(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(frm->Picture1(i)->geometry(), QRect(104, 0, 521, 489));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(frm->LabSel(i)->geometry(), QRect(0, 40 * i, 105, 41));
    QCOMPARE(frm->LabTime()->geometry(), QRect(232, 208, 81, 25));
    QCOMPARE(frm->DTPicker1()->geometry(), QRect(232, 176, 81, 17));
    QCOMPARE(frm->Image3()->geometry(), QRect(256, 296, 32, 32));
    QCOMPARE(frm->Image3()->toolTip(), QStringLiteral("点击进入我的主页"));
    QCOMPARE(frm->Image3()->cursor().shape(), Qt::WhatsThisCursor);
    QVERIFY(frm->Image3()->pixmap().isNull());
    for (int i = 0; i < 8; ++i)
        QVERIFY(!frm->Image1(i)->isVisible());
    QCOMPARE(frm->Image1(0)->pos(), QPoint(216, 280));
    QCOMPARE(frm->Image1(4)->pos(), QPoint(296, 312));

    // Creation colours, one unit off the looks.
    QVERIFY(!frm->LabSel(0)->autoFillBackground());
    QCOMPARE(frm->LabSel(0)->palette().color(QPalette::WindowText), QColor(255, 192, 128));
    for (int i = 1; i < 5; ++i) {
        QVERIFY(frm->hasCreationColours(i));
        QCOMPARE(frm->LabSel(i)->palette().color(QPalette::Window), QColor(192, 192, 255));
        QCOMPARE(frm->LabSel(i)->palette().color(QPalette::WindowText), QColor(128, 128, 255));
    }

    QVERIFY(frm->Timer1());
    QCOMPARE(frm->Timer1()->interval(), 500);
    FrmGen running(m_files);
    QVERIFY(running.Timer1()->isActive());
}

void TstFrmGen::gradientOnWindowAndPanels() {
    auto frm = makeWindow();
    // Row r is painted last by the band of y = r + 1.
    auto expected = [](int row, int height) { return widgets::gradientColourAt(row + 1, height); };
    const int windowHeight = frm->height();
    QCOMPARE(pixel(frm.get(), QPoint(50, 300)), expected(300, windowHeight)); // below the menu
    // The main panel's free right edge, with the panel's own height.
    for (int row : {2, 240, 440})
        QCOMPARE(pixel(frm->Picture1(0), QPoint(515, row)), expected(row, 489));
    frm->labSelClick(1);
    // Right of the card grid.
    QCOMPARE(pixel(frm->Picture1(1), QPoint(516, 300)), expected(300, 489));
}

void TstFrmGen::startupFillWithEmptyCardTable() {
    auto frm = makeWindow();
    QVERIFY(frm->startupFillDone());
    schedule::MainPanel *panel = frm->mainPanel();
    const QStringList names = store::DataFileSetup::defaultVaccineNames();
    QCOMPARE(panel->CmbName()->count(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(panel->CmbName()->itemText(i), names.at(i));
    QCOMPARE(panel->CmbName()->currentIndex(), -1);
    QCOMPARE(panel->givenDates(), QStringList(names.size(), QString()));
    QVERIFY(!panel->CmbDate()->isVisible());
    const QString expected =
        QStringLiteral(" %1").arg(QDate::currentDate().year()) + QStringLiteral("0001");
    QCOMPARE(panel->TxtSR(0)->text(), expected);
    QCOMPARE(expected.size(), 9);
    QVERIFY(frm->LabAll()->text().isEmpty());
}

void TstFrmGen::startupFillRunsOnce() {
    auto frm = makeWindow(false);
    QVERIFY(!frm->startupFillDone());
    QCOMPARE(frm->mainPanel()->CmbName()->count(), 0);
    frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
    const int count = frm->mainPanel()->CmbName()->count();
    QVERIFY(count > 0);
    // A second request to show it, a new activation: the lists stay as they are.
    frm->show();
    frm->hide();
    frm->show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(frm.get(), &activate);
    QCOMPARE(frm->mainPanel()->CmbName()->count(), count);
    QCOMPARE(frm->mainPanel()->CmbDate()->count(), count);
}

void TstFrmGen::startupFillProposesNextNumber_data() {
    QTest::addColumn<QList<qint64>>("cards");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("count");
    QTest::newRow("last card 117")
        << QList<qint64>{116, 117} << QStringLiteral(" 118") << QStringLiteral("共有 2个记录。");
    // The last card in table order, not the largest number.
    QTest::newRow("table order") << QList<qint64>{500, 7} << QStringLiteral(" 8")
                                 << QStringLiteral("共有 2个记录。");
    // The year part is taken only for an empty table.
    QTest::newRow("across a year") << QList<qint64>{20050417} << QStringLiteral(" 20050418")
                                   << QStringLiteral("共有 1个记录。");
}

void TstFrmGen::startupFillProposesNextNumber() {
    QFETCH(QList<qint64>, cards);
    QFETCH(QString, number);
    QFETCH(QString, count);
    addCards(cards);
    auto frm = makeWindow();
    QCOMPARE(frm->mainPanel()->TxtSR(0)->text(), number);
    QCOMPARE(frm->LabAll()->text(), count);
    QCOMPARE(frm->LabAll()->pos(), QPoint(8, 72));
    QCOMPARE(frm->Sjk().position(), 0);
}

void TstFrmGen::menuHoverAndReset() {
    auto frm = makeWindow();
    auto background = [&](int i) { return pixel(frm->LabSel(i), QPoint(4, 4)); };

    moveOver(frm->LabSel(3), QPoint(50, 20));
    QCOMPARE(frm->menuLook(3), Look::Hover);
    QCOMPARE(background(3), QColor(127, 127, 255));
    QCOMPARE(frm->LabSel(3)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    for (int i : {1, 2, 4}) {
        QCOMPARE(frm->menuLook(i), Look::Normal);
        QCOMPARE(background(i), QColor(191, 191, 255));
        QCOMPARE(frm->LabSel(i)->palette().color(QPalette::WindowText), QColor(127, 127, 255));
    }
    // The selected entry is never touched by the hover rule: it keeps its creation colour.
    QVERIFY(frm->hasCreationColours(0));
    QCOMPARE(frm->LabSel(0)->palette().color(QPalette::WindowText), QColor(255, 192, 128));

    // Leaving for the free area below the menu keeps the hover look.
    moveOver(frm.get(), QPoint(50, 300));
    QCOMPARE(frm->menuLook(3), Look::Hover);
    // A move over the selected entry changes only the others.
    moveOver(frm->LabSel(0), QPoint(50, 20));
    QCOMPARE(frm->menuLook(3), Look::Normal);
    QVERIFY(frm->hasCreationColours(0));

    moveOver(frm->LabSel(4), QPoint(50, 20));
    QCOMPARE(frm->menuLook(4), Look::Hover);
    // A control of the panel is not the panel's free area.
    moveOver(frm->mainPanel()->CmdIn(), QPoint(5, 5));
    QCOMPARE(frm->menuLook(4), Look::Hover);
    moveOver(frm->Picture1(0), QPoint(515, 470));
    QCOMPARE(frm->menuLook(4), Look::Normal);
    QCOMPARE(background(4), QColor(191, 191, 255));
}

void TstFrmGen::menuSwitchesPanels() {
    auto frm = makeWindow();
    QSignalSpy grid(frm.get(), &FrmGen::cardPanelOpening);
    QSignalSpy settings(frm.get(), &FrmGen::settingsPanelFirstOpening);

    QTest::mouseClick(frm->LabSel(1), Qt::LeftButton);
    QCOMPARE(frm->visiblePanel(), 1);
    QVERIFY(!frm->Picture1(0)->isVisible() && !frm->Picture1(2)->isVisible());
    QCOMPARE(frm->menuLook(1), Look::Selected);
    QVERIFY(!frm->LabSel(1)->autoFillBackground());
    QCOMPARE(frm->LabSel(1)->palette().color(QPalette::WindowText), QColor(255, 191, 127));
    for (int i : {0, 2, 3, 4}) {
        QCOMPARE(frm->menuLook(i), Look::Normal);
        QVERIFY(!frm->hasCreationColours(i));
    }
    QCOMPARE(pixel(frm->LabSel(0), QPoint(4, 4)), QColor(191, 191, 255));
    QCOMPARE(grid.size(), 1);

    // The entry that is already selected: nothing, no second grid preparation.
    QTest::mouseClick(frm->LabSel(1), Qt::LeftButton);
    QCOMPARE(grid.size(), 1);
    QCOMPARE(frm->visiblePanel(), 1);

    QTest::mouseClick(frm->LabSel(2), Qt::LeftButton);
    QCOMPARE(frm->visiblePanel(), 2);
    QCOMPARE(settings.size(), 1);
    QTest::mouseClick(frm->LabSel(0), Qt::LeftButton);
    QCOMPARE(frm->visiblePanel(), 0);
    QCOMPARE(frm->menuLook(0), Look::Selected);
    QCOMPARE(frm->LabSel(0)->palette().color(QPalette::WindowText), QColor(255, 191, 127));
    QTest::mouseClick(frm->LabSel(2), Qt::LeftButton);
    QCOMPARE(settings.size(), 1); // filled on the first opening only
    QTest::mouseClick(frm->LabSel(1), Qt::LeftButton);
    QCOMPARE(grid.size(), 2); // prepared on every opening
}

void TstFrmGen::helpEntryOpensManualAndChangesNothing() {
    auto frm = makeWindow();
    moveOver(frm->LabSel(3), QPoint(50, 20));
    QTest::mouseClick(frm->LabSel(3), Qt::LeftButton);
    // Our own reader shows the manual; the desktop is not asked (one without
    // a browser says it opened it and shows nothing).
    QCOMPARE(m_opened.urls.size(), 0);
    const QDir program(QCoreApplication::applicationDirPath());
    QVERIFY(frm->helpWindow() && frm->helpWindow()->isVisible());
    QCOMPARE(frm->helpWindow()->browser()->source(),
             QUrl::fromLocalFile(program.filePath(QStringLiteral("help.html"))));
    QVERIFY(QFileInfo::exists(program.filePath(QStringLiteral("help.html"))));
    QCOMPARE(frm->visiblePanel(), 0);
    QCOMPARE(frm->menuLook(3), Look::Hover);
    QVERIFY(frm->hasCreationColours(0));
    QVERIFY(widgets::MessageBox::shown().isEmpty());

    // A clinic's own compiled help in the program folder comes first.
    const QString chm = program.filePath(QStringLiteral("help.chm"));
    {
        QFile file(chm);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto removeChm = qScopeGuard([&] { QFile::remove(chm); });
    QTest::mouseClick(frm->LabSel(3), Qt::LeftButton);
    QCOMPARE(m_opened.urls.last(), QUrl::fromLocalFile(chm));
}

void TstFrmGen::helpShowsInTheOwnReaderWhenTheDesktopCannot() {
    auto frm = makeWindow();
    QList<QUrl> asked;
    frm->setDesktopOpener([&asked](const QUrl &url) {
        asked << url;
        return false; // no program on this desktop opens it
    });
    // A clinic's help.chm that no program of the desktop opens: our manual
    // stands in.
    const QDir program(QCoreApplication::applicationDirPath());
    const QString chm = program.filePath(QStringLiteral("help.chm"));
    {
        QFile file(chm);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto removeChm = qScopeGuard([&] { QFile::remove(chm); });
    QTest::mouseClick(frm->LabSel(3), Qt::LeftButton);
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(chm)});
    shell::HelpWindow *help = frm->helpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(!help->isModal());
    QCOMPARE(help->windowTitle(), QStringLiteral("Mirelto 说明书"));
    QCOMPARE(help->browser()->source(),
             QUrl::fromLocalFile(program.filePath(QStringLiteral("help.html"))));
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("出生日期")));
    QCOMPARE(frm->visiblePanel(), 0);
    QVERIFY(widgets::MessageBox::shown().isEmpty());

    // A second click brings the same reader forward.
    QTest::mouseClick(frm->LabSel(3), Qt::LeftButton);
    QCOMPARE(frm->helpWindow(), help);
    QCOMPARE(frm->findChildren<shell::HelpWindow *>().size(), 1);
}

void TstFrmGen::homePageTheDesktopCannotOpen() {
    auto frm = makeWindow();
    frm->setDesktopOpener([](const QUrl &) { return false; });
    // The default home page is the manual: our own reader shows it.
    QTest::mouseClick(frm->Image3(), Qt::LeftButton);
    QVERIFY(frm->helpWindow() && frm->helpWindow()->isVisible());
    QVERIFY(widgets::MessageBox::shown().isEmpty());
    frm->helpWindow()->close();

    // A web address it cannot show: the operator is told.
    QVERIFY(m_files.start->exec(QStringLiteral("UPDATE \"web\" SET \"web\" = ?"),
                                {QStringLiteral("http://clinic.example/")}));
    QTest::mouseClick(frm->Image3(), Qt::LeftButton);
    QCOMPARE(widgets::MessageBox::shown().size(), 1);
    const widgets::MessageBox::Shown box = widgets::MessageBox::shown().first();
    QVERIFY2(box.text.contains(QStringLiteral("http://clinic.example/")), qPrintable(box.text));
    QCOMPARE(box.icon, widgets::MessageBox::Icon::Warning);
}

void TstFrmGen::buttonsAreFlatBlue() {
    auto frm = makeWindow();
    int checked = 0;
    for (QPushButton *button : frm->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        ++checked;
        const QImage face = button->grab().toImage();
        // The same colour near the top and near the bottom: flat, not a gradient.
        const int x = 4;
        QCOMPARE(face.pixelColor(x, 3), QColor(192, 192, 255));
        QCOMPARE(face.pixelColor(x, face.height() - 4), QColor(192, 192, 255));
    }
    QVERIFY(checked >= 3); // 预览, 打印, 输入数据库
}

void TstFrmGen::exitEntryEndsTheProgram() {
    CountingFrmGen frm(m_files);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QTest::mouseClick(frm.LabSel(4), Qt::LeftButton);
    QCOMPARE(frm.ended, 1);
    QVERIFY(widgets::MessageBox::shown().isEmpty()); // no question
    QCOMPARE(frm.visiblePanel(), 0);
}

void TstFrmGen::timerDrivesCaptionRingAndPicture() {
    auto frm = makeWindow();
    const QStringList captions = {QStringLiteral("Ta"),         QStringLiteral("Talv"),
                                  QStringLiteral("Talven"),     QStringLiteral("Talvendo"),
                                  QStringLiteral("Talvendori"), QStringLiteral("Talvendo"),
                                  QStringLiteral("Talven"),     QStringLiteral("Talv"),
                                  QStringLiteral("Ta"),         QStringLiteral(" ")};
    const QImage drop = frm->Image2(0)->pixmap().toImage();
    const QImage heart = frm->Image2(1)->pixmap().toImage();
    QVERIFY(drop != heart);
    const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d$"));

    for (int tick = 1; tick <= 21; ++tick) {
        frm->timer1Timer();
        QCOMPARE(frm->windowTitle(), captions.at((tick - 1) % 10));
        int visible = -1;
        for (int i = 0; i < 8; ++i) {
            if (frm->Image1(i)->isVisible()) {
                QCOMPARE(visible, -1);
                visible = i;
            }
        }
        QCOMPARE(visible, tick % 8); // Image1(1) at the first tick, clockwise on
        QCOMPARE(frm->Image3()->pixmap().toImage(), tick % 2 == 1 ? heart : drop);
        QVERIFY2(time.match(frm->LabTime()->text()).hasMatch(), qPrintable(frm->LabTime()->text()));
    }

    // The real timer does the same on its own.
    FrmGen running(m_files);
    QCOMPARE(running.windowTitle(), QStringLiteral("Mirelto"));
    QTRY_COMPARE_WITH_TIMEOUT(running.windowTitle(), QStringLiteral("Ta"), 3000);
}

void TstFrmGen::homePagePicture() {
    auto frm = makeWindow();
    QLabel *image = frm->Image3();
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(image->frameShape(), QFrame::Box);
    QCOMPARE(image->lineWidth(), 1);
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(image->frameShape(), QFrame::NoFrame);
    // The default address "help.html" is the manual, shown in our own reader.
    QCOMPARE(m_opened.urls.size(), 0);
    QVERIFY(frm->helpWindow() && frm->helpWindow()->isVisible());
    QCOMPARE(
        frm->helpWindow()->browser()->source(),
        QUrl::fromLocalFile(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help.html"))));

    QVERIFY(m_files.start->exec(QStringLiteral("UPDATE \"web\" SET \"web\" = ?"),
                                {QStringLiteral("http://clinic.example/")}));
    QTest::mouseClick(image, Qt::LeftButton);
    QCOMPARE(m_opened.urls.last(), QUrl(QStringLiteral("http://clinic.example/")));

    // No address: nothing opens and nothing is said.
    QVERIFY(m_files.start->exec(QStringLiteral("DELETE FROM \"web\"")));
    const auto before = m_opened.urls.size();
    QTest::mouseClick(image, Qt::LeftButton);
    QCOMPARE(m_opened.urls.size(), before);
    QVERIFY(widgets::MessageBox::shown().isEmpty());
}

void TstFrmGen::homePageAddresses_data() {
    const QDir program(QCoreApplication::applicationDirPath());
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("web address") << QStringLiteral("https://clinic.example/a?b=1")
                                 << QUrl(QStringLiteral("https://clinic.example/a?b=1"));
    QTest::newRow("file beside the program")
        << QStringLiteral("help.html")
        << QUrl::fromLocalFile(program.filePath(QStringLiteral("help.html")));
    QTest::newRow("host without scheme") << QStringLiteral("www.clinic.example")
                                         << QUrl(QStringLiteral("http://www.clinic.example"));
    QTest::newRow("blank") << QStringLiteral("  ") << QUrl();
}

void TstFrmGen::homePageAddresses() {
    QFETCH(QString, address);
    QFETCH(QUrl, url);
    QCOMPARE(FrmGen::homePageUrl(address), url);
}

void TstFrmGen::grabs() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("set MIRELTO_GRAB_DIR to write the window's pictures");
    auto frm = makeWindow();
    frm->timer1Timer();
    auto save = [&](const QString &name) {
        const QImage image = frm->grab().toImage();
        image.save(out + QStringLiteral("/frmgen-%1.png").arg(name));
        image.copy(0, 0, 130, 210)
            .scaled(390, 630)
            .save(out + QStringLiteral("/zoom-menu-%1.png").arg(name));
        image.copy(320, 150, 140, 200)
            .scaled(420, 600)
            .save(out + QStringLiteral("/zoom-mid-%1.png").arg(name));
    };
    save(QStringLiteral("main"));
    // A visit under way: dates, a given date, the notice, the card fields.
    schedule::MainPanel *panel = frm->mainPanel();
    QTest::keyClicks(panel->Txtborn(), QStringLiteral("2005-3-1"));
    panel->Txtjk()->setText(QStringLiteral("2005-3-21"));
    panel->CmbName()->setCurrentIndex(1);
    QTest::keyClicks(panel->TxtDid(), QStringLiteral("2005-3-5"));
    QTest::mouseClick(panel->CmdPrview(), Qt::LeftButton);
    panel->TxtSR(1)->setText(QStringLiteral("李建国"));
    panel->TxtSR(3)->setText(QStringLiteral("城关镇东街12号"));
    panel->CmbSex()->setCurrentIndex(0);
    frm->timer1Timer();
    save(QStringLiteral("visit"));
    frm->labSelMouseMove(3);
    save(QStringLiteral("hover3"));
    frm->labSelClick(1);
    save(QStringLiteral("cards"));
    frm->labSelClick(2);
    frm->labSelMouseMove(0);
    save(QStringLiteral("settings-hover0"));
    // 说明书 opens the manual in the program's own reader.
    frm->labSelClick(3);
    QVERIFY(frm->helpWindow());
    frm->helpWindow()->grab().save(out + QStringLiteral("/help-window.png"));
}

QTEST_MAIN(TstFrmGen)
#include "tst_frmgen.moc"
