// The two looks: the colour pairs of both measured with the WCAG formula, the
// high-contrast look put on every window without moving a control, the text
// on the drawn windows readable, and the choice kept per account.
#include "TempFolder.h"

#include "doses/DueListModel.h"
#include "doses/ui/DueListDialog.h"
#include "schedule/VaccineTable.h"
#include "setup/ui/FrmStart.h"
#include "setup/ui/frmLogin1.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/FrmLogin.h"
#include "shell/ui/LunarConverter.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/LookChoice.h"
#include "widgets/LookColours.h"
#include "widgets/LookSwitch.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>

using namespace mirelto;
using widgets::Look;
using widgets::LookColours;

namespace {

// Every child's place and size, by its path of names and classes.
QMap<QString, QRect> placesOf(QWidget *window) {
    QMap<QString, QRect> places;
    const auto children = window->findChildren<QWidget *>();
    for (int i = 0; i < children.size(); ++i) {
        QWidget *child = children.at(i);
        QString path;
        for (QWidget *w = child; w && w != window; w = w->parentWidget())
            path.prepend(w->objectName() + QLatin1Char(':') +
                         QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/'));
        places.insert(path + QString::number(i), child->geometry());
    }
    return places;
}

// A window of the program, made fresh for each look.
struct WindowMaker {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

} // namespace

class TstContrast : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formulaKnownValues_data();
    void formulaKnownValues();
    void highContrastPairsReachTheirRatio();
    void clearLinkReadableInTheNormalLook();
    void everyWindowKeepsItsPlacesInBothLooks();
    void choiceKeptPerAccountAndTakenBack();

private:
    QList<WindowMaker> windows();
    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstContrast::initTestCase() {
    QStandardPaths::setTestModeEnabled(true); // the look file goes to a test folder
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstContrast::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
}

void TstContrast::cleanup() {
    widgets::LookSwitch::instance().apply(Look::Normal);
    m_files = store::DataFiles{};
    m_folder.reset();
}

void TstContrast::formulaKnownValues_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
    QTest::newRow("same colour") << QColor(96, 103, 255) << QColor(96, 103, 255) << 1.0;
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(255, 255, 255) << 8.59;
    QTest::newRow("grey 118 on white") << QColor(118, 118, 118) << QColor(255, 255, 255) << 4.54;
    QTest::newRow("either order") << QColor(255, 255, 255) << QColor(0, 0, 255) << 8.59;
}

void TstContrast::formulaKnownValues() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(LookColours::contrast(a, b) - ratio) < 0.01,
             qPrintable(QString::number(LookColours::contrast(a, b))));
}

// Both looks list the same pairs; every pair of the high-contrast look reaches
// 4.5:1, small text 7:1. The figures of both are printed for the manual.
void TstContrast::highContrastPairsReachTheirRatio() {
    const QList<widgets::ColourPair> normal = LookColours::pairs(Look::Normal);
    const QList<widgets::ColourPair> high = LookColours::pairs(Look::HighContrast);
    QCOMPARE(high.size(), normal.size());
    for (qsizetype i = 0; i < high.size(); ++i) {
        const widgets::ColourPair &n = normal.at(i);
        const widgets::ColourPair &h = high.at(i);
        QCOMPARE(h.name, n.name);
        const double before = LookColours::contrast(n.text, n.back);
        const double after = LookColours::contrast(h.text, h.back);
        qInfo("%s | %s on %s %.1f:1 | %s on %s %.1f:1", qPrintable(n.name),
              qPrintable(n.text.name()), qPrintable(n.back.name()), before,
              qPrintable(h.text.name()), qPrintable(h.back.name()), after);
        QVERIFY2(after >= (h.large ? 4.5 : 7.0),
                 qPrintable(QStringLiteral("%1: %2").arg(h.name).arg(after)));
    }
    // The clinic's own colours are kept: the normal look is not the other.
    QVERIFY(LookColours::contrast(normal.at(0).text, normal.at(0).back) < 4.5);
}

// The 清除 link on the main panel, as the window colours it, at rest and
// under the pointer, against the gradient where its top stands.
void TstContrast::clearLinkReadableInTheNormalLook() {
    shell::FrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    auto *link = frm.findChild<QLabel *>(QStringLiteral("labClear"));
    QVERIFY(link);
    const QColor back =
        widgets::gradientColourAt(link->mapTo(&frm, QPoint(0, 0)).y(), frm.height());
    const auto ratio = [&] {
        return LookColours::contrast(link->palette().color(QPalette::WindowText), back);
    };
    QVERIFY2(ratio() >= 4.5, qPrintable(QString::number(ratio())));
    QTest::mouseMove(link, link->rect().center());
    QVERIFY(link->font().underline());
    QVERIFY2(ratio() >= 4.5, qPrintable(QString::number(ratio())));
}

QList<WindowMaker> TstContrast::windows() {
    QList<WindowMaker> list;
    for (int panel = 0; panel < 3; ++panel) {
        list << WindowMaker{QStringLiteral("frmgen-%1").arg(panel), [this, panel] {
                                auto frm = std::make_unique<shell::FrmGen>(m_files);
                                frm->Timer1()->stop();
                                frm->timer1Timer();
                                frm->labSelClick(panel);
                                if (panel == 0) // the converter open, as Tab opens it
                                    frm->PicCtoE()->vScroll1GotFocus();
                                return std::unique_ptr<QWidget>(std::move(frm));
                            }};
    }
    list << WindowMaker{QStringLiteral("login"), [this] {
                            auto login = std::make_unique<shell::FrmLogin>(m_files);
                            login->setEndProgram([] {});
                            return std::unique_ptr<QWidget>(std::move(login));
                        }};
    list << WindowMaker{QStringLiteral("duelist"), [this] {
                            return std::unique_ptr<QWidget>(std::make_unique<doses::DueListDialog>(
                                *m_files.cards, schedule::readVaccineRows(*m_files.start),
                                cards::PageSettings{}, nullptr));
                        }};
    list << WindowMaker{QStringLiteral("setup-login"), [this] {
                            return std::unique_ptr<QWidget>(std::make_unique<setup::frmLogin1>(
                                *m_files.start, m_folder->path()));
                        }};
    list << WindowMaker{QStringLiteral("setup"), [this] {
                            return std::unique_ptr<QWidget>(std::make_unique<setup::FrmStart>(
                                *m_files.start, m_folder->path(), setup::RebuildOptions{}));
                        }};
    return list;
}

// Each window made in either look has every control in the same place and
// size; in the high-contrast look the text of every label stands out from
// the background drawn around it.
void TstContrast::everyWindowKeepsItsPlacesInBothLooks() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    for (const WindowMaker &maker : windows()) {
        QMap<QString, QRect> places[2];
        for (const Look look : {Look::Normal, Look::HighContrast}) {
            widgets::LookSwitch::instance().apply(look);
            std::unique_ptr<QWidget> window = maker.make();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            const QImage picture = window->grab().toImage();
            const bool high = look == Look::HighContrast;
            if (!out.isEmpty())
                picture.save(QStringLiteral("%1/look-%2-%3.png")
                                 .arg(out, maker.name,
                                      high ? QStringLiteral("high") : QStringLiteral("normal")));
            places[high ? 1 : 0] = placesOf(window.get());
            if (!high)
                continue;
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (!label->isVisibleTo(window.get()) || label->text().trimmed().isEmpty() ||
                    label->width() < 4 || label->height() < 4)
                    continue;
                // Only what is seen: not a label under the converter's pop-up.
                QWidget *seen = window->childAt(label->mapTo(window.get(), label->rect().center()));
                if (seen != label && !label->isAncestorOf(seen))
                    continue;
                // The background around the text: the colour most of the
                // label's pixels have.
                const QRect area(label->mapTo(window.get(), QPoint(0, 0)) *
                                     picture.devicePixelRatio(),
                                 label->size() * picture.devicePixelRatio());
                QHash<QRgb, int> counts;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        ++counts[picture.pixel(x, y)];
                QRgb most = 0;
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    if (it.value() > counts.value(most))
                        most = it.key();
                const QColor back = QColor::fromRgb(most);
                const QColor text = label->palette().color(QPalette::WindowText);
                const double ratio = LookColours::contrast(text, back);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 %2 “%3”: %4 on %5 = %6")
                                                      .arg(maker.name, label->objectName(),
                                                           label->text(), text.name(), back.name())
                                                      .arg(ratio)));
            }
        }
        QCOMPARE(places[1], places[0]);
    }
}

// The choice is the account's: Space on 高对比度 puts the look on the open
// window and keeps it; the normal look comes back exactly as it was.
void TstContrast::choiceKeptPerAccountAndTakenBack() {
    const QString file = widgets::LookChoice::defaultFile();
    QFile::remove(file);
    QCOMPARE(widgets::LookChoice().read(), Look::Normal);
    shell::FrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.show();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    const QColor panelBefore = frm.Picture1(0)->grab().toImage().pixelColor(2, 2);
    QTest::keyClick(&frm, Qt::Key_3, Qt::AltModifier);
    const QPalette menuBefore = frm.LabSel(1)->palette();
    auto *box = frm.findChild<QCheckBox *>(QStringLiteral("ChkLook"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("高对比度(&H)"));
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
    QCOMPARE(widgets::LookSwitch::current(), Look::HighContrast);
    QCOMPARE(widgets::LookChoice().read(), Look::HighContrast);
    QCOMPARE(frm.Picture1(0)->grab().toImage().pixelColor(2, 2), LookColours::flatBackground());
    QCOMPARE(frm.LabSel(1)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // A look the window gives later (the pointer over an entry) is drawn high too.
    frm.labSelMouseMove(4);
    QCOMPARE(frm.LabSel(4)->palette().color(QPalette::Window), QColor(200, 200, 255));
    QCOMPARE(frm.LabSel(4)->palette().color(QPalette::WindowText), QColor(0, 0, 160));
    frm.panelMouseMove();

    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(widgets::LookSwitch::current(), Look::Normal);
    QCOMPARE(widgets::LookChoice().read(), Look::Normal);
    QCOMPARE(frm.LabSel(1)->palette().color(QPalette::WindowText),
             menuBefore.color(QPalette::WindowText));
    QCOMPARE(frm.LabSel(1)->palette().color(QPalette::Window), menuBefore.color(QPalette::Window));
    QCOMPARE(frm.Picture1(0)->grab().toImage().pixelColor(2, 2), panelBefore);

    // A damaged file gives the normal look.
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("[Look\nHighContrast=\x01\x02");
    damaged.close();
    QCOMPARE(widgets::LookChoice().read(), Look::Normal);
    QFile::remove(file);
}

QTEST_MAIN(TstContrast)
#include "tst_contrast.moc"
